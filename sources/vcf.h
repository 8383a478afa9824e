#pragma once

#include "guarded.h"
#include "silence.h"

// Resonant four-pole filter of the synthesizer section, "Lowpass" (mode 0) or
// "Bandpass" (mode 1); any other mode passes the signal unchanged. The cutoff
// is a pitch index (1/128 semitone) so that modulation adds linearly in pitch.
class VCF
{
public:
  static constexpr int kMaxIndex = 17280;

  int mode = 0;            // 0 lowpass, 1 bandpass, other: bypass
  double freq = 0;         // cutoff base, pitch index
  double reso = 0;         // resonance 0..1
  double* mod = nullptr;   // cutoff modulation in pitch-index units, not owned; null reads as 0
  double a = 0;            // 1 / (2 + w)
  double loopGain = 0;
  double g = 0;       // low-pass stage gain
  double hpGain = 0;  // high-pass stage gain (bandpass only)
  double m = 0;       // stage pole coefficient
  double k = 0;       // feedback amount 3.5 * reso
  double norm = 0;    // solution of the feedback loop
  int lastIndex = 0;  // cutoff index of the last coefficient computation
  double s1 = 1, s2 = 0, s3 = -1, s4 = 0;
  double dn = 1e-13;  // anti-denormal offset, sign flips every sample

  // Shared by all filters: angular frequency per sample of every pitch index.
  static double sampleRate;
  static double freq2rad[kMaxIndex + 1];

  VCF();
  // Audio thread: clears the stage states (not to zero, see vcf.cpp).
  void reset();
  // Audio thread: reset, and rebuild freq2rad when the rate changed.
  void init(double sampleRate);
  // Audio thread, once per control period: coefficients from freq, *mod, reso.
  void update();
  // Audio thread: filter in place.
  void process(double* buffer, int count);
  // Audio thread: the stage states hold nothing above kSilenceLevel.
  bool isSilent() const { return allSilent({s1, s2, s3, s4}); }

  // Audio thread: process, one sample at a time, for loops that run the
  // filter beside other work: local copies of the states and coefficients
  // (which the compiler keeps in registers), a step per sample, and the
  // states handed back with finish. The steps are process's own.
  struct Steps
  {
    double s1, s2, s3, s4, dn;
    double g, hpGain, m, k, loopGain, norm;

    explicit Steps(const VCF& f)
      : s1(f.s1), s2(f.s2), s3(f.s3), s4(f.s4), dn(f.dn), g(f.g), hpGain(f.hpGain), m(f.m), k(f.k),
        loopGain(f.loopGain), norm(f.norm)
    {
    }
    // Mode 0: four low-pass stages in a negative feedback loop.
    double lowpass(double in);
    // Mode 1: low-pass, high-pass, low-pass, high-pass with positive feedback.
    double bandpass(double in);
    void finish(VCF& f) const
    {
      f.s1 = s1;
      f.s2 = s2;
      f.s3 = s3;
      f.s4 = s4;
      f.dn = dn;
    }

  private:
    void guard(double& x);
    // y < -1 ? -1 : (y > 1 ? 1 : y): the loop's only non-linearity.
    static double clampUnit(double y) { return y < -1.0 ? -1.0 : (y > 1.0 ? 1.0 : y); }
  };
};

inline void VCF::Steps::guard(double& x)
{
  guardStep(dn, x, s1, s2, s3, s4);
}

inline double VCF::Steps::lowpass(double x)
{
  guard(x);
  // The loop is solved for the fourth stage's output y without a unit delay;
  // only the fed-back estimate is clipped.
  const double S = ((s1 * g + s2) * g + s3) * g + s4;
  const double y = (loopGain * x + S) * norm;
  const double u = x - k * clampUnit(y);

  double v = g * u;
  const double y1 = s1 + v;
  s1 = v - m * y1;
  v = g * y1;
  const double y2 = s2 + v;
  s2 = v - m * y2;
  v = g * y2;
  const double y3 = s3 + v;
  s3 = v - m * y3;
  v = g * y3;
  const double y4 = s4 + v;
  s4 = v - m * y4;
  return y;
}

inline double VCF::Steps::bandpass(double x)
{
  guard(x);
  // The band-pass output is taken after the second stage.
  const double S = ((s1 * hpGain + s2) * g + s3) * hpGain + s4;
  const double y = (loopGain * x + S) * norm;
  const double u = x + k * clampUnit(y);

  double v = g * u;
  const double y1 = s1 + v;
  s1 = v - m * y1;
  v = hpGain * y1;
  const double y2 = s2 + v;
  s2 = -v - m * y2;
  v = g * y2;
  const double y3 = s3 + v;
  s3 = v - m * y3;
  v = hpGain * y3;
  const double y4 = s4 + v;
  s4 = -v - m * y4;
  return y2;
}
