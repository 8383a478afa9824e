#pragma once

#include "guarded.h"
#include "silence.h"

#include <cmath>

// Second-order low or high shelving equaliser (Q = 1/sqrt(2), bilinear
// transform with pre-warping); a cut is the exact inverse of the same boost.
class ShelfEQ
{
public:
  double sampleRate = 44100;
  bool isLowShelf = true;     // false: high shelf
  double frequency = 300;     // Hz
  double gain = 0;            // dB
  double a1 = 0, a2 = 0;      // feedback coefficients, subtracted
  double b0 = 1, b1 = 0, b2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double dn = 1e-13;          // anti-denormal offset, sign flips every sample

  // Either thread: store, then recompute the coefficients.
  void setSampleRate(double rate);
  void setFrequency(double hz);
  void setGain(double dB);
  // Either thread.
  void calcCoeff();
  // Audio thread: in place.
  void processAudio(double* buffer, int count);
  // Audio thread: the history holds nothing above kSilenceLevel.
  bool isSilent() const { return allSilent({x1, x2, y1, y2}); }

  // Audio thread: processAudio one sample at a time, for loops that run the
  // equaliser beside other work: local copies of the coefficients and
  // history (which the compiler keeps in registers), a step per sample, and
  // the history handed back with finish. A gain set meanwhile from the other
  // thread takes effect with the next copy, never with half of its
  // coefficients.
  struct Steps
  {
    double b0, b1, b2, a1, a2;
    double x1, x2, y1, y2, dn;

    explicit Steps(const ShelfEQ& eq)
      : b0(eq.b0), b1(eq.b1), b2(eq.b2), a1(eq.a1), a2(eq.a2), x1(eq.x1), x2(eq.x2), y1(eq.y1), y2(eq.y2),
        dn(eq.dn)
    {
    }
    double step(double in);
    void finish(ShelfEQ& eq) const;
  };
};

inline double ShelfEQ::Steps::step(double x)
{
  guardStep(dn, x, x1, x2, y1, y2);

  // A result that is not a number is output and kept as 0. The state may
  // carry the NaN to the next sample, whose guard turns it into 0 + dn just
  // as it would a stored 0; so the test stays off the recursion's path.
  const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return std::isnan(y) ? 0.0 : y;
}

inline void ShelfEQ::Steps::finish(ShelfEQ& eq) const
{
  eq.x1 = x1;
  eq.x2 = x2;
  eq.y1 = std::isnan(y1) ? 0.0 : y1;
  eq.y2 = y2;
  eq.dn = dn;
}
