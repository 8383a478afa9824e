#include "delay.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// The two channels are stepped together: lane 0 of every register is the
// left channel, lane 1 the right, and each lane does the scalar arithmetic
// of one channel in the same order.
using Stereo = __m128d;

inline Stereo both(double v)
{
  return _mm_set1_pd(v);
}

// The right channel in lane 0 and the left in lane 1.
inline Stereo swapped(Stereo v)
{
  return _mm_shuffle_pd(v, v, 1);
}

// Catmull-Rom spline through p[1] (t = 0) and p[2] (t = 1).
inline Stereo cubic(const Stereo* p, Stereo t)
{
  const Stereo t2 = t * t;
  const Stereo t3 = t2 * t;
  return p[1] + both(0.5) * (p[2] - p[0]) * t
       + (p[0] - both(2.5) * p[1] + both(2) * p[2] - both(0.5) * p[3]) * t2
       + (both(0.5) * (p[3] - p[0]) + both(1.5) * (p[1] - p[2])) * t3;
}

inline void push(Stereo* h, Stereo v)
{
  h[0] = h[1];
  h[1] = h[2];
  h[2] = h[3];
  h[3] = v;
}

// The echo is fed back through a hard limit so the loop stays bounded at any
// feedback setting: v < -3 ? -3 : (v > 3 ? 3 : v), a NaN passing through.
inline Stereo limit(Stereo v)
{
  return _mm_max_pd(both(-3), _mm_min_pd(both(3), v));
}

// LowPass::process of the left and the right filter at once.
struct LowPassPair
{
  Stereo b0, b1, fb1, fb2;
  Stereo x1, x2, y1, y2, dn;

  LowPassPair(const LowPass& l, const LowPass& r)
    : b0(_mm_setr_pd(l.b0, r.b0)), b1(_mm_setr_pd(l.b1, r.b1)), fb1(_mm_setr_pd(l.fb1, r.fb1)),
      fb2(_mm_setr_pd(l.fb2, r.fb2)), x1(_mm_setr_pd(l.x1, r.x1)), x2(_mm_setr_pd(l.x2, r.x2)),
      y1(_mm_setr_pd(l.y1, r.y1)), y2(_mm_setr_pd(l.y2, r.y2)), dn(_mm_setr_pd(l.dn, r.dn))
  {
  }

  Stereo process(Stereo x)
  {
    guardStep(dn, x, x1, x2, y1, y2);

    const Stereo y = b0 * (x + x2) + b1 * x1 + fb1 * y1 + fb2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

  // The history and offset go back; the settings stay the filters' own.
  void giveBack(LowPass& l, LowPass& r) const
  {
    _mm_storel_pd(&l.x1, x1);
    _mm_storeh_pd(&r.x1, x1);
    _mm_storel_pd(&l.x2, x2);
    _mm_storeh_pd(&r.x2, x2);
    _mm_storel_pd(&l.y1, y1);
    _mm_storeh_pd(&r.y1, y1);
    _mm_storel_pd(&l.y2, y2);
    _mm_storeh_pd(&r.y2, y2);
    _mm_storel_pd(&l.dn, dn);
    _mm_storeh_pd(&r.dn, dn);
  }
};
}

BBDelay::BBDelay()
{
  reset(44100);
}

BBDelay::~BBDelay()
{
  cleanUp();
}

void BBDelay::cleanUp()
{
  delete[] bufL;
  delete[] bufR;
  bufL = nullptr;
  bufR = nullptr;
}

void BBDelay::reset(double sampleRate)
{
  cleanUp();
  const double size = 0.5 * sampleRate;
  length = size >= 1 && size < 1.0e8 ? (int)size : 0;
  if (length > 0)
  {
    bufL = new (std::nothrow) double[length]();
    bufR = new (std::nothrow) double[length]();
    if (!bufL || !bufR)
    {
      cleanUp();
      length = 0;
    }
  }
  pos = 0;
  clock = 0;
  silentTicks = length;
  // The stored "Dly Time" returns with the next setDelay.
  step = 1;
  invStep = 1;
  inL.reset(sampleRate);
  inR.reset(sampleRate);
  outL.reset(sampleRate);
  outR.reset(sampleRate);
}

void BBDelay::setDelay(double x)
{
  // Holding x in 0..1 keeps step at or above 0.125: at most 8 ticks per
  // sample, and never a clock that stops advancing.
  if (!(x >= 0))
    x = 0;
  else if (x > 1)
    x = 1;
  delayParam = x;
  step = 0.875 * x + 0.125;
  invStep = 1 / step;
}

void BBDelay::setLPFreq(double hz)
{
  inL.setCutOff(hz);
  inR.setCutOff(hz);
  outL.setCutOff(hz);
  outR.setCutOff(hz);
}

void BBDelay::setMix(double x)
{
  dryGain = std::sqrt(1 - x);
  wetGain = std::sqrt(x);
}

void BBDelay::clearDelayLine()
{
  for (int i = 0; i < length && bufL && bufR; ++i)
  {
    bufL[i] = 0;
    bufR[i] = 0;
  }
  silentTicks = length;
}

bool BBDelay::isSilent() const
{
  if (length <= 0 || !bufL || !bufR)
    return true;
  return silentTicks >= length && inL.isSilent() && inR.isSilent() && outL.isSilent() && outR.isSilent() &&
         allSilent({histInL[0], histInL[1], histInL[2], histInL[3], histInR[0], histInR[1], histInR[2], histInR[3],
                    histOutL[0], histOutL[1], histOutL[2], histOutL[3], histOutR[0], histOutR[1], histOutR[2],
                    histOutR[3]});
}

void BBDelay::rest(int count)
{
  if (length <= 0 || !bufL || !bufR || count <= 0)
    return;
  // The clock's additions one by one, as processAudio makes them: their
  // roundings decide on which sample each tick falls.
  double phase = clock;
  const double advance = step;
  long long ticks = 0;
  for (int i = 0; i < count; ++i)
  {
    while (phase < 1)
    {
      phase = phase + advance;
      ++ticks;
    }
    phase = phase - 1;
  }
  clock = phase;
  pos = static_cast<int>(((pos - ticks) % length + length) % length);
}

void BBDelay::processAudio(double* left, double* right, int count)
{
  if (length <= 0 || !bufL || !bufR || !left || !right || count <= 0)
    return;
  if (countSilence)
    processBuckets<true>(left, right, count);
  else
  {
    processBuckets<false>(left, right, count);
    silentTicks = 0;
  }
}

template <bool CountSilence>
void BBDelay::processBuckets(double* left, double* right, int count)
{
  // The filters, histories, clock and settings run in registers for the
  // whole call: every store to the buckets or to the outputs could alias the
  // members, which the compiler would otherwise reload after each one. The
  // states go back at the end; the settings are read once per call.
  LowPassPair in(inL, inR), out(outL, outR);
  Stereo hIn[4], hOut[4];
  for (int k = 0; k < 4; ++k)
  {
    hIn[k] = _mm_setr_pd(histInL[k], histInR[k]);
    hOut[k] = _mm_setr_pd(histOutL[k], histOutR[k]);
  }
  double* const bucketsL = bufL;
  double* const bucketsR = bufR;
  const int n = length;
  int p = pos;
  double phase = clock;
  const double advance = step, invAdvance = invStep;
  const Stereo fbGain = both(feedback), dry = both(dryGain), wet = both(wetGain);
  const bool pingpong = mode == 1;
  // Lanes set where a bucket was written at or above kSilenceLevel (or not
  // a number); the sign bit cleared gives the magnitude.
  [[maybe_unused]] const Stereo silenceLevel = both(kSilenceLevel);
  [[maybe_unused]] const Stereo magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  [[maybe_unused]] Stereo loud = _mm_setzero_pd();

  for (int i = 0; i < count; ++i)
  {
    const Stereo x = _mm_setr_pd(left[i], right[i]);
    push(hIn, in.process(x));

    // One pass per bucket clock tick; a shorter delay means more ticks per
    // output sample.
    while (phase < 1)
    {
      p = p == 0 ? n - 1 : p - 1;
      // The bucket written length ticks ago.
      const Stereo read = out.process(_mm_setr_pd(bucketsL[p], bucketsR[p]));
      const Stereo input = cubic(hIn, both(phase));
      push(hOut, read);

      // Pingpong feeds each channel's echo into the other line.
      const Stereo fb = pingpong ? swapped(read) : read;
      const Stereo bucket = input + limit(fb) * fbGain;
      _mm_storel_pd(bucketsL + p, bucket);
      _mm_storeh_pd(bucketsR + p, bucket);
      if constexpr (CountSilence)
        loud = _mm_or_pd(loud, _mm_cmpnlt_pd(_mm_and_pd(bucket, magnitude), silenceLevel));
      phase = phase + advance;
    }
    phase = phase - 1;

    const Stereo y = cubic(hOut, both(1 - phase * invAdvance));
    const Stereo wetY = pingpong ? swapped(y) : y;
    const Stereo result = x * dry + wetY * wet;
    _mm_storel_pd(left + i, result);
    _mm_storeh_pd(right + i, result);
  }

  in.giveBack(inL, inR);
  out.giveBack(outL, outR);
  for (int k = 0; k < 4; ++k)
  {
    _mm_storel_pd(&histInL[k], hIn[k]);
    _mm_storeh_pd(&histInR[k], hIn[k]);
    _mm_storel_pd(&histOutL[k], hOut[k]);
    _mm_storeh_pd(&histOutR[k], hOut[k]);
  }
  if constexpr (CountSilence)
  {
    // The ticks of this call, from how far the position moved: at least one
    // per sample, so a call of length samples or more went round the whole
    // line; a shorter one that went round it (at up to eight ticks per
    // sample) is undercounted, which only delays the silence. A loud bucket
    // may have been the last one written: the count starts from the end.
    const int ticks = count >= n ? n : (pos - p + n) % n;
    silentTicks = _mm_movemask_pd(loud) == 0 ? std::min(silentTicks + ticks, length) : 0;
  }
  pos = p;
  clock = phase;
}
