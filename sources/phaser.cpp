#include "phaser.h"

#include "guarded.h"

namespace
{
// 2 pi * 12000 Hz: the first stage's corner at the top of the sweep.
constexpr double kMaxOmega = 75398.22368615503;
}

Phaser::Phaser()
  : wmax(kMaxOmega / 44100)
{
  lfo.init();
  clear();
}

void Phaser::clear()
{
  loopGain = 0;
  c1 = 0;
  c2 = 0;
  c3 = 0;
  c4 = 0;
  norm = 0;
  for (int i = 0; i < 4; ++i)
  {
    stateL[i] = 0;
    stateR[i] = 0;
  }
}

void Phaser::reset(float sampleRate)
{
  lfo.init();
  wmax = kMaxOmega / sampleRate;
  clear();
}

void Phaser::setMode(int mode)
{
  if (mode == 1)
  {
    spread = 0.65;
    fbSign = -1;
  }
  else
  {
    spread = 1.0;
    fbSign = 1;
  }
}

void Phaser::update()
{
  lfo.update();
  const double u = lfo.uni1;
  // The squared sweep spends more time at low corners, where the ear hears
  // the notches move.
  const double p = (u * u - 0.5) * modDepth + center;
  double w;
  if (!(p >= 0))
    w = 0;
  else if (p >= 1)
    w = wmax;
  else
    w = wmax * p;

  // Bilinear first-order all-pass with corner wi: (r + z^-1) / (1 + r z^-1).
  double wi = w;
  c1 = (wi - 2) / (wi + 2);
  wi = wi * spread;
  c2 = (wi - 2) / (wi + 2);
  wi = wi * spread;
  c3 = (wi - 2) / (wi + 2);
  wi = wi * spread;
  c4 = (wi - 2) / (wi + 2);

  loopGain = c1 * c2 * c3 * c4;
  fb = fbSign * 0.999 * feedback;
  norm = 1 / (1 + fb * loopGain);
}

void Phaser::processChannel(double* buffer, int count, int lane)
{
  // One channel alone: its lane of the stereo steps. The other lane runs on
  // silence and its channel's state is put back afterwards.
  const double* other = lane == 0 ? stateR : stateL;
  const double kept[4] = {other[0], other[1], other[2], other[3]};
  const double keptDn = lane == 0 ? dnR : dnL;

  StereoSteps steps(*this);
  for (int i = 0; i < count; ++i)
  {
    const __m128d in = lane == 0 ? _mm_setr_pd(buffer[i], 0) : _mm_setr_pd(0, buffer[i]);
    const __m128d out = steps.step(in);
    buffer[i] = _mm_cvtsd_f64(lane == 0 ? out : _mm_unpackhi_pd(out, out));
  }
  steps.finish(*this);

  double* restored = lane == 0 ? stateR : stateL;
  for (int k = 0; k < 4; ++k)
    restored[k] = kept[k];
  (lane == 0 ? dnR : dnL) = keptDn;
}

void Phaser::process(double* left, double* right, int count)
{
  // Both at once unless the channels share samples, which the one-after-
  // the-other order defines.
  if (left && right && (left + count <= right || right + count <= left))
  {
    // Both channels at once: the two recursions share the wait for their
    // results instead of running one after the other.
    StereoSteps steps(*this);
    for (int i = 0; i < count; ++i)
    {
      const __m128d out = steps.step(_mm_setr_pd(left[i], right[i]));
      _mm_storel_pd(left + i, out);
      _mm_storeh_pd(right + i, out);
    }
    steps.finish(*this);
    return;
  }
  if (left)
    processChannel(left, count, 0);
  if (right)
    processChannel(right, count, 1);
}
