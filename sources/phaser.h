#pragma once

#include "guarded.h"
#include "lfo.h"
#include "silence.h"

#include <emmintrin.h>

// Stereo four-stage all-pass phaser; the stages sit in a feedback loop that
// is solved without a unit delay, and a triangle LFO sweeps their corners.
class Phaser
{
public:
  LFO lfo;                    // sweep, rate from "Ph Speed"
  double spread = 1.0;        // frequency ratio between successive stages
  double fbSign = 1;          // -1 "Type 1", +1 otherwise
  double center = 0;          // "Ph Freq", 0..1
  double feedback = 0;        // "Ph Feed", 0..1
  double modDepth = 0;        // "Ph Mod", 0..1
  double mix = 0;             // "Ph Mix", 0 dry .. 1 all-pass chain only
  double wmax;                // 2 pi * 12 kHz per sample: the highest stage corner
  double loopGain = 0;        // product of the four stage coefficients
  double c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  double fb = 0;              // fbSign * 0.999 * feedback
  double norm = 0;            // 1 / (1 + fb * loopGain)
  double stateL[4] = {};
  double stateR[4] = {};
  double dnL = 1e-13, dnR = 1e-13;  // anti-denormal offsets, sign flips every sample

  Phaser();
  // Audio thread: LFO back to rate 0, coefficients and states cleared.
  void reset(float sampleRate);
  // Either thread: 1 "Type 1", anything else "Type 2".
  void setMode(int mode);
  // Audio thread, once per control period while the phaser is on.
  void update();
  // Audio thread: both channels in place.
  void process(double* left, double* right, int count);
  // Audio thread: neither channel's stages hold anything above
  // kSilenceLevel.
  bool isSilent() const
  {
    return allSilent({stateL[0], stateL[1], stateL[2], stateL[3], stateR[0], stateR[1], stateR[2], stateR[3]});
  }

  // Audio thread: process on both channels, one sample at a time, for
  // loops that run the phaser beside other work. Lane 0 of each register is
  // the left channel, lane 1 the right, each lane doing what the one-channel
  // loop does, in the same order. Local copies of the coefficients and
  // states (which the compiler keeps in registers), a step per sample, and
  // the states handed back with finish.
  struct StereoSteps
  {
    __m128d c1, c2, c3, c4, loopGain, norm, fb, mix;
    __m128d s1, s2, s3, s4, dn;

    explicit StereoSteps(const Phaser& p);
    __m128d step(__m128d x);
    void finish(Phaser& p) const;
  };

private:
  void clear();
  // lane 0 is the left channel, 1 the right.
  void processChannel(double* buffer, int count, int lane);
};

inline Phaser::StereoSteps::StereoSteps(const Phaser& p)
  : c1(_mm_set1_pd(p.c1)), c2(_mm_set1_pd(p.c2)), c3(_mm_set1_pd(p.c3)), c4(_mm_set1_pd(p.c4)),
    loopGain(_mm_set1_pd(p.loopGain)), norm(_mm_set1_pd(p.norm)), fb(_mm_set1_pd(p.fb)), mix(_mm_set1_pd(p.mix)),
    s1(_mm_setr_pd(p.stateL[0], p.stateR[0])), s2(_mm_setr_pd(p.stateL[1], p.stateR[1])),
    s3(_mm_setr_pd(p.stateL[2], p.stateR[2])), s4(_mm_setr_pd(p.stateL[3], p.stateR[3])),
    dn(_mm_setr_pd(p.dnL, p.dnR))
{
}

inline __m128d Phaser::StereoSteps::step(__m128d x)
{
  using V = __m128d;
  guardStep(dn, s1, s2, s3, s4, x);

  // Output of the fourth stage with the feedback loop solved.
  const V S = ((s1 * c2 + s2) * c3 + s3) * c4 + s4;
  const V y = (loopGain * x + S) * norm;

  V t = x - fb * y;
  V v = c1 * t + s1;
  s1 = t - c1 * v;
  t = v;
  v = c2 * t + s2;
  s2 = t - c2 * v;
  t = v;
  v = c3 * t + s3;
  s3 = t - c3 * v;
  t = v;
  v = c4 * t + s4;
  s4 = t - c4 * v;

  return x + (y - x) * mix;
}

inline void Phaser::StereoSteps::finish(Phaser& p) const
{
  _mm_storel_pd(&p.stateL[0], s1);
  _mm_storeh_pd(&p.stateR[0], s1);
  _mm_storel_pd(&p.stateL[1], s2);
  _mm_storeh_pd(&p.stateR[1], s2);
  _mm_storel_pd(&p.stateL[2], s3);
  _mm_storeh_pd(&p.stateR[2], s3);
  _mm_storel_pd(&p.stateL[3], s4);
  _mm_storeh_pd(&p.stateR[3], s4);
  _mm_storel_pd(&p.dnL, dn);
  _mm_storeh_pd(&p.dnR, dn);
}
