/*
 * These tests cover BBDelay: echo timing against the delay-time setting, pingpong crossing,
 * channel separation, boundedness at full feedback, clearing the line, bucket reads at many sample
 * rates, rest() matching silent processing, and when isSilent() turns true. makeDelay sets up a
 * delay with reset(rate) first, then a 6000 Hz low-pass, mode, time, feedback and mix. firstAbove
 * and peakIndex locate echoes in the output buffers.
 */
#include "delay.h"
#include "fx_signals.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr int kPingpong = 1;
constexpr int kOn = 2;

std::unique_ptr<BBDelay> makeDelay(double rate, int mode, double time, double feedback, double mix)
{
  auto d = std::make_unique<BBDelay>();
  d->reset(rate);
  d->setLPFreq(6000);
  d->mode = mode;
  d->setDelay(time);
  d->feedback = feedback;
  d->setMix(mix);
  return d;
}

// Returns -1 when no sample from `from` onwards exceeds the level.
int firstAbove(const std::vector<double>& y, double level, int from = 0)
{
  for (int i = from; i < (int)y.size(); ++i)
    if (std::fabs(y[i]) > level)
      return i;
  return -1;
}

// Ties keep the earliest index; `from` must be a valid index.
int peakIndex(const std::vector<double>& y, int from, int to)
{
  int best = from;
  for (int i = from; i < to; ++i)
    if (std::fabs(y[i]) > std::fabs(y[best]))
      best = i;
  return best;
}
}

TEST(BBDelay, EchoArrivesAfterHalfASecondTimesStep)
{
  struct Case { double time; double echo; };
  // The expected echo positions fit 22050 × (0.125 + 0.875 × time). For example, time 0.6 gives
  // 0.65 × 22050 = 14332.5, and time 0 gives 22050 / 8 = 2756.25.
  for (const Case& c : {Case{1.0, 22050}, Case{0.0, 2756.25}, Case{0.6, 14332.5}})
  {
    auto d = makeDelay(44100, kOn, c.time, 0.0, 1.0);
    auto l = fx::impulse(30000, 0, 1.0), r = std::vector<double>(30000, 0.0);
    d->processAudio(l.data(), r.data(), (int)l.size());
    // The search starts at 1, so the input impulse at sample 0 is not taken for the echo.
    const int at = peakIndex(l, 1, (int)l.size());
    EXPECT_GE(at, c.echo) << c.time;
    // The echo may arrive up to 8 samples after the nominal position.
    EXPECT_LE(at, c.echo + 8) << c.time;
    EXPECT_GT(l[at], 0.05) << c.time;
  }
}

TEST(BBDelay, PingpongCrossesEachEchoToTheOtherSide)
{
  auto d = makeDelay(44100, kPingpong, 0.0, 0.7, 1.0);
  // Room for three echoes at about 2757 samples each (time 0), plus 100 samples.
  const int n = 3 * 2757 + 100;
  auto l = fx::impulse(n), r = std::vector<double>(n, 0.0);
  d->processAudio(l.data(), r.data(), n);

  // The impulse went in on the left, yet the first echo must appear on the right.
  const int firstRight = firstAbove(r, 0.01);
  const int firstLeft = firstAbove(l, 0.01);
  ASSERT_GT(firstRight, 2700);
  EXPECT_LT(firstRight, 2770);
  // The second echo comes back on the left one delay time later.
  EXPECT_GT(firstLeft, firstRight + 2700);
  EXPECT_LT(firstLeft, firstRight + 2770);
}

TEST(BBDelay, PlainModeKeepsTheChannelsApart)
{
  // Even at full feedback, in plain mode nothing from the left input may reach the right output.
  auto d = makeDelay(44100, kOn, 0.2, 1.0, 0.5);
  auto l = fx::noise(44100), r = std::vector<double>(44100, 0.0);
  d->processAudio(l.data(), r.data(), 44100);
  EXPECT_LT(fx::peakAbs(r), 1e-9);
  EXPECT_GT(fx::peakAbs(l), 0.5);
}

TEST(BBDelay, FullFeedbackWithLoudInputStaysBounded)
{
  for (int mode : {kPingpong, kOn})
  {
    for (double time : {0.0, 1.0})
    {
      auto d = makeDelay(44100, mode, time, 1.0, 1.0);
      // Noise at 20 times the other tests' levels, different on each side. The output must stay
      // finite and below 60 in every mode and at both extreme times.
      auto l = fx::noise(3 * 44100, 20.0, 7), r = fx::noise(3 * 44100, 20.0, 8);
      d->processAudio(l.data(), r.data(), (int)l.size());
      EXPECT_TRUE(fx::allFinite(l) && fx::allFinite(r));
      EXPECT_LT(std::max(fx::peakAbs(l), fx::peakAbs(r)), 60.0) << mode << " " << time;
    }
  }
}

TEST(BBDelay, ClearingTheLineSilencesPendingEchoes)
{
  auto d = makeDelay(44100, kOn, 0.5, 0.8, 1.0);
  auto l = fx::impulse(2000), r = fx::impulse(2000);
  d->processAudio(l.data(), r.data(), 2000);
  // Clearing after the input and echoes were written must leave nothing to come back. The 60000
  // silent samples span more than the 22050-sample line.
  d->clearDelayLine();
  std::vector<double> sl(60000, 0.0), sr(60000, 0.0);
  d->processAudio(sl.data(), sr.data(), 60000);
  EXPECT_LT(std::max(fx::peakAbs(sl), fx::peakAbs(sr)), 1e-9);
}

TEST(BBDelay, ReadsStayInsideTheBucketsAtEveryRate)
{
  // ASan flags any bucket access outside the lines.
  for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
  {
    auto d = std::make_unique<BBDelay>();
    d->reset(rate);
    auto l = fx::noise(512, 4.0), r = fx::noise(512, 4.0, 9);
    // Processing straight after reset, before any setter runs, must also stay inside the buckets.
    d->processAudio(l.data(), r.data(), 512);  // right after reset, step 1
    // The line holds half a second of samples, e.g. 22050 at 44100.
    EXPECT_EQ(d->length, (int)(0.5 * rate));
    for (double time : {0.0, 1.0, 0.37})
    {
      d->mode = kPingpong;
      d->setDelay(time);
      d->feedback = 1;
      d->setMix(1);
      auto bl = fx::noise((int)rate, 4.0), br = fx::noise((int)rate, 4.0, 5);
      d->processAudio(bl.data(), br.data(), (int)rate);
      EXPECT_TRUE(fx::allFinite(bl) && fx::allFinite(br)) << rate << " " << time;
    }
  }
}

// A rest in place of processing silence moves the bucket clock and position
// to the very bits that processing would give, at every delay time (one to
// eight clock ticks per sample), so echoes after the rest keep their timing.
TEST(BBDelay, RestMovesTheBucketClockAsProcessingSilenceWould)
{
  for (const double time : {0.0, 0.37, 0.85, 1.0})
  {
    auto processed = makeDelay(48000, kPingpong, time, 0.5, 0.5);
    auto rested = makeDelay(48000, kPingpong, time, 0.5, 0.5);
    for (BBDelay* d : {processed.get(), rested.get()})
    {
      auto l = fx::noise(1000, 0.5), r = fx::noise(1000, 0.5, 99);
      d->processAudio(l.data(), r.data(), 1000);
    }
    for (int t = 0; t < 2000; ++t)
    {
      // Block sizes cycle through 1 to 48, so rest() must agree with processing across every block
      // length.
      const int n = 1 + t % 48;
      std::vector<double> l(n, 0.0), r(n, 0.0);
      processed->processAudio(l.data(), r.data(), n);
      rested->rest(n);
    }
    // Exact equality, not nearness: rest() must yield the same values as processing.
    EXPECT_EQ(rested->clock, processed->clock) << time;
    EXPECT_EQ(rested->pos, processed->pos) << time;
  }
}

// The delay counts as silent only once its last echo has left the buckets
// and its filters: between a sound and its echo the output is quiet, but the
// echo still waits in the line.
TEST(BBDelay, SilentOnlyOnceTheLastEchoHasBeenHeard)
{
  // Time 1 puts the echo about 24000 samples after the impulse at 48000.
  auto d = makeDelay(48000, kOn, 1.0, 0.0, 1.0);
  EXPECT_TRUE(d->isSilent());
  auto l = fx::impulse(48000, 0, 1.0), r = std::vector<double>(48000, 0.0);
  int silentAt = -1;
  for (int at = 0; at < 48000; at += 48)
  {
    d->processAudio(l.data() + at, r.data() + at, 48);
    if (silentAt < 0 && d->isSilent())
      silentAt = at + 48;
  }
  const int echo = firstAbove(l, 1e-3, 1);
  ASSERT_GT(echo, 23000);
  ASSERT_GT(silentAt, 0);
  double after = 0;
  for (int i = silentAt; i < 48000; ++i)
    after = std::max(after, std::fabs(l[i]));
  EXPECT_LT(after, kSilenceLevel);
  // Silence must be reported within 4800 samples of the echo's start.
  EXPECT_LT(silentAt, echo + 4800);
}
