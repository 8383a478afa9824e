#include "vcf.h"

#include "synth.pitch.h"

#include <cmath>
#include <numbers>

double VCF::sampleRate = 0;
double VCF::freq2rad[VCF::kMaxIndex + 1] = {};

VCF::VCF()
{
  reset();
}

void VCF::reset()
{
  // The states start away from zero so that a freshly reset filter rings
  // briefly instead of starting from exact silence.
  s1 = 1;
  s2 = 0;
  s3 = -1;
  s4 = 0;
  lastIndex = 0;
  norm = 0;
  loopGain = 0;
  g = 0;
  hpGain = 0;
  m = 0;
}

void VCF::init(double rate)
{
  reset();
  if (rate != VCF::sampleRate)
  {
    VCF::sampleRate = rate;
    for (int i = 0; i <= kMaxIndex; ++i)
      freq2rad[i] = 2.0 * std::numbers::pi * SynthPitch::convert2Hz(i) / VCF::sampleRate;
  }
}

void VCF::update()
{
  // Bound the sum before truncating so that the cast is always defined; every
  // value beyond the bounds clamps to the same table end anyway.
  double cutoff = freq + (mod ? *mod : 0.0);
  if (!(cutoff > -1.0e9))
    cutoff = -1.0e9;
  else if (cutoff > 1.0e9)
    cutoff = 1.0e9;
  const int idx = (int)cutoff;

  if (idx != lastIndex)
  {
    lastIndex = idx;
    const int i = idx < 0 ? 0 : (idx > kMaxIndex ? kMaxIndex : idx);
    const double w = freq2rad[i];
    a = 1 / (2 + w);
    g = w * a;
    m = (w - 2) * a;
  }

  k = 3.5 * reso;

  if (mode == 0)
  {
    hpGain = 0;
    loopGain = g * g * g * g;
    norm = 1 / (1 + k * loopGain);
  }
  else
  {
    hpGain = 2 * a;
    const double stage = hpGain * g;
    loopGain = stage * stage;
    norm = 1 / (1 - k * loopGain);
  }
}

void VCF::process(double* buffer, int count)
{
  // Any mode but lowpass and bandpass is a bypass and leaves the states
  // alone.
  if (mode != 0 && mode != 1)
    return;
  // On local copies: the stores to buffer[i] could alias the members, so
  // the compiler would otherwise reload every one of them after each sample.
  Steps steps(*this);
  if (mode == 0)
    for (int i = 0; i < count; ++i)
      buffer[i] = steps.lowpass(buffer[i]);
  else
    for (int i = 0; i < count; ++i)
      buffer[i] = steps.bandpass(buffer[i]);
  steps.finish(*this);
}
