#pragma once

#include "lfo.h"
#include "lowpass.h"
#include "silence.h"

#include <algorithm>

// Chorus of the strings section: the low-passed mono signal is summed with two
// copies read from short delay lines whose delays two triangle LFOs move.
class Ensemble
{
public:
  double sampleRate = 44100;
  double glide = 999.0 / 44100;   // fraction of the way to the target delay per sample
  double* line1 = nullptr;        // owned, length samples
  double* line2 = nullptr;        // owned, length samples
  double depth1 = 0.021, depth2 = 0.021;  // modulation range in seconds
  int length = 0;                 // 0 disables the effect
  int write1 = 0, write2 = 0;
  double delay1 = 0, delay2 = 0;  // current delays in samples
  double inc1 = 0, inc2 = 0;      // per-sample change until the next update
  LowPass inputFilter;            // 8000 Hz
  LFO lfo1, lfo2;
  double dly1 = 1, dly2 = 1;      // "Ens1 Dly", "Ens2 Dly", 0..1
  double amt11 = 0.3, amt12 = 0.03, amt21 = 0.03, amt22 = 0.3;  // LFO j -> line k
  // Samples written to the lines since the last one above kSilenceLevel, up
  // to length: at length the lines hold nothing audible.
  int silentWrites = 0;

  Ensemble();
  ~Ensemble();
  Ensemble(const Ensemble&) = delete;
  Ensemble& operator=(const Ensemble&) = delete;

  // Audio thread (or the owner's destructor), never during process: frees both lines.
  void cleanUp();
  // Audio thread: reallocates the lines for the rate and restarts everything.
  void reset(double sampleRate);
  // Audio thread, once per control period: new delay targets from the LFOs.
  void update();
  // Audio thread: in place on the mono strings bus.
  void process(double* buffer, int count);
  // Audio thread: neither the lines nor the input filter hold anything
  // above kSilenceLevel, so that silence in gives silence out.
  bool isSilent() const { return length <= 0 || (silentWrites >= length && inputFilter.isSilent()); }
  // Audio thread: count samples of silence that the owner does not process.
  // The write positions and the gliding delays move on exactly as process
  // would move them; the lines and the filter keep what they hold.
  void rest(int count);

  // Audio thread: process one sample at a time, for loops that run the
  // ensemble beside other work: local copies of the input filter, positions,
  // delays and increments (the stores to the lines could alias the members,
  // which the compiler would otherwise reload after each one), a step per
  // sample, and the state handed back with finish. Without lines (length 0)
  // a step passes the sample unchanged, as process leaves the buffer.
  struct Steps
  {
    LowPass filter;
    double* line1;
    double* line2;
    int length;
    int write1, write2;
    double delay1, delay2;
    double inc1, inc2;
    int written = 0;
    bool silent = true;  // nothing written so far was above kSilenceLevel

    explicit Steps(const Ensemble& e)
      : filter(e.inputFilter), line1(e.line1), line2(e.line2), length(e.length), write1(e.write1),
        write2(e.write2), delay1(e.delay1), delay2(e.delay2), inc1(e.inc1), inc2(e.inc2)
    {
    }
    double step(double in);
    void finish(Ensemble& e) const;

  private:
    double tap(const double* line, int write, double delay) const;
  };
};

// Linearly interpolated tap delay - 1 samples behind the sample just written
// at write. The delay is held inside the line so that the two read positions
// always lie within it, even if the delay was driven past its range.
inline double Ensemble::Steps::tap(const double* line, int write, double delay) const
{
  double d = delay;
  if (!(d >= 0))
    d = 0;
  else if (d > length - 1)
    d = length - 1;

  // d is not negative here, so truncation is its floor.
  const int D = (int)d;
  const double f = d - D;
  // write and D both lie in 0..length-1, so one wrap brings p and p + 1 back.
  int p = write - D;
  if (p < 0)
    p += length;
  int q = p + 1;
  if (q >= length)
    q -= length;

  const double A = line[q];
  const double B = line[p];
  return A + (B - A) * f;
}

inline double Ensemble::Steps::step(double in)
{
  if (length <= 0)
    return in;
  // The dry part of the output is the filtered signal too.
  const double x = filter.process(in);
  line1[write1] = x;
  line2[write2] = x;
  silent = silent && std::fabs(x) < kSilenceLevel;
  ++written;

  const double tap1 = tap(line1, write1, delay1);
  const double tap2 = tap(line2, write2, delay2);

  if (++write1 >= length)
    write1 = 0;
  if (++write2 >= length)
    write2 = 0;
  delay1 = delay1 + inc1;
  delay2 = delay2 + inc2;
  return (tap1 + x + tap2) * 0.333;
}

inline void Ensemble::Steps::finish(Ensemble& e) const
{
  if (length <= 0)
    return;
  e.inputFilter.takeHistory(filter);
  e.write1 = write1;
  e.write2 = write2;
  e.delay1 = delay1;
  e.delay2 = delay2;
  // A loud sample may have been the last one written: count from the end.
  e.silentWrites = silent ? std::min(e.silentWrites + written, length) : 0;
}
