#include "ensemble.h"

#include <cmath>
#include <new>

Ensemble::Ensemble()
{
  reset(44100);
}

Ensemble::~Ensemble()
{
  cleanUp();
}

void Ensemble::cleanUp()
{
  delete[] line1;
  delete[] line2;
  line1 = nullptr;
  line2 = nullptr;
}

void Ensemble::reset(double rate)
{
  sampleRate = rate;
  glide = 999 / sampleRate;

  cleanUp();
  // 24 ms holds the longest delay (3 ms + 21 ms of depth) with one spare sample.
  const double size = sampleRate * 0.024 + 1;
  length = size >= 1 && size < 1.0e8 ? (int)size : 0;
  if (length > 0)
  {
    line1 = new (std::nothrow) double[length]();
    line2 = new (std::nothrow) double[length]();
    if (!line1 || !line2)
    {
      cleanUp();
      length = 0;
    }
  }
  silentWrites = length;
  depth1 = 0.021 * dly1;
  depth2 = 0.021 * dly2;

  write1 = 0;
  write2 = 0;
  delay1 = 0;
  delay2 = 0;
  inc1 = 0;
  inc2 = 0;
  lfo1.init();
  lfo2.init();
  inputFilter.reset(sampleRate);
}

void Ensemble::update()
{
  lfo1.update();
  lfo2.update();
  const double L1 = lfo1.uni1;
  const double L2 = lfo2.uni1;

  // Rising LFOs shorten the delays from their longest, 3 ms + depth.
  double m1 = 1 - (amt11 * L1 + amt21 * L2);
  double m2 = 1 - (amt12 * L1 + amt22 * L2);
  m1 = m1 < 0 ? 0 : (m1 > 1 ? 1 : m1);
  m2 = m2 < 0 ? 0 : (m2 > 1 ? 1 : m2);

  const double target1 = sampleRate * (depth1 * m1 + 0.003);
  const double target2 = sampleRate * (depth2 * m2 + 0.003);
  inc1 = glide * (target1 - delay1);
  inc2 = glide * (target2 - delay2);
}

void Ensemble::rest(int count)
{
  if (length <= 0 || count <= 0)
    return;
  write1 = static_cast<int>((write1 + static_cast<long long>(count)) % length);
  write2 = static_cast<int>((write2 + static_cast<long long>(count)) % length);
  // One addition per sample, as process makes them: the sum of count
  // increments rounds differently from count times the increment.
  double d1 = delay1, d2 = delay2;
  for (int i = 0; i < count; ++i)
  {
    d1 = d1 + inc1;
    d2 = d2 + inc2;
  }
  delay1 = d1;
  delay2 = d2;
}

void Ensemble::process(double* buffer, int count)
{
  if (length <= 0)
    return;
  Steps steps(*this);
  for (int i = 0; i < count; ++i)
    buffer[i] = steps.step(buffer[i]);
  steps.finish(*this);
}
