#include "ensemble.h"
#include "fx_signals.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
const double kRates[] = {22050, 44100, 48000, 96000, 192000};

// Runs the ensemble as the instrument does: one update per control period of
// rate / 1000 samples.
std::vector<double> run(Ensemble& e, std::vector<double> x)
{
  const int period = (int)e.sampleRate / 1000;
  for (size_t at = 0; at < x.size(); at += period)
  {
    e.update();
    e.process(x.data() + at, (int)std::min<size_t>(period, x.size() - at));
  }
  return x;
}

int peakIndex(const std::vector<double>& y, int from)
{
  int best = from;
  for (int i = from; i < (int)y.size(); ++i)
    if (std::fabs(y[i]) > std::fabs(y[best]))
      best = i;
  return best;
}
}

TEST(Ensemble, LinesHoldTwentyFourMillisecondsPlusOneSample)
{
  struct Case { double rate; int length; };
  for (const Case& c : {Case{22050, 530}, Case{44100, 1059}, Case{48000, 1153}, Case{96000, 2305},
                        Case{192000, 4609}})
  {
    auto e = std::make_unique<Ensemble>();
    e->reset(c.rate);
    EXPECT_EQ(e->length, c.length) << c.rate;
  }
}

TEST(Ensemble, ReadsStayInsideTheLinesAtEveryRateAndSetting)
{
  // Settings from the tamest to beyond the instrument's ranges; ASan flags
  // any read outside the lines.
  struct Setting { double dly1, dly2, amt; double speed; };
  const Setting settings[] = {{1, 1, 0.1, 1}, {0, 0, 0, 0}, {1, 0, 1, 1}, {1, 1, 5, 1}};
  for (double rate : kRates)
  {
    for (const Setting& s : settings)
    {
      auto e = std::make_unique<Ensemble>();
      e->dly1 = s.dly1;
      e->dly2 = s.dly2;
      e->amt11 = e->amt12 = e->amt21 = e->amt22 = s.amt;
      e->reset(rate);
      e->lfo1.setRate(s.speed);
      e->lfo2.setRate(s.speed);

      // The very first samples after a reset, before any update.
      auto first = fx::noise(64);
      e->process(first.data(), (int)first.size());
      EXPECT_TRUE(fx::allFinite(first));

      const auto y = run(*e, fx::noise((int)rate / 2));
      EXPECT_TRUE(fx::allFinite(y)) << rate;

      // A block far longer than a control period drives the delay past its
      // target; the reads still stay inside.
      e->update();
      auto longBlock = fx::noise((int)rate);
      e->process(longBlock.data(), (int)longBlock.size());
      EXPECT_TRUE(fx::allFinite(longBlock)) << rate;
    }
  }
}

TEST(Ensemble, EchoesSitAtThreeMillisecondsPlusDepth)
{
  // Without modulation the two taps settle at 3 ms + depth: here 3 ms for
  // line 1 ("Ens1 Dly" 0) and 24 ms for line 2. A tap reads delay - 1
  // samples back.
  auto e = std::make_unique<Ensemble>();
  e->dly1 = 0;
  e->dly2 = 1;
  e->amt11 = e->amt12 = e->amt21 = e->amt22 = 0;
  e->reset(44100);
  run(*e, std::vector<double>(44100, 0.0));

  const auto y = run(*e, fx::impulse(2205));
  const int early = peakIndex(std::vector<double>(y.begin(), y.begin() + 500), 20);
  const int late = peakIndex(y, 500);
  EXPECT_NEAR(early, 0.003 * 44100 - 1, 3);
  EXPECT_NEAR(late, 0.024 * 44100 - 1, 3);
  EXPECT_GT(std::fabs(y[early]), 0.1);
  EXPECT_GT(std::fabs(y[late]), 0.1);
}

TEST(Ensemble, NotANumberInputNeverReachesTheLines)
{
  auto e = std::make_unique<Ensemble>();
  e->lfo1.setRate(0.5);
  auto x = fx::noise(4410);
  x[10] = std::numeric_limits<double>::quiet_NaN();
  x[2000] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(fx::allFinite(run(*e, x)));
  for (int i = 0; i < e->length; ++i)
    ASSERT_TRUE(std::isfinite(e->line1[i]) && std::isfinite(e->line2[i])) << i;
}

// A rest in place of processing silence moves the write positions and the
// gliding delays to the very bits that processing would give, however the
// periods are cut, so the chorus goes on where it would have been.
TEST(Ensemble, RestKeepsTheChorusMovingAsProcessingSilenceWould)
{
  for (const double rate : {44100.0, 48000.0})
  {
    Ensemble processed, rested;
    for (Ensemble* e : {&processed, &rested})
    {
      e->reset(rate);
      e->lfo1.setRate(0.3);
      e->lfo2.setRate(0.7);
      e->amt11 = e->amt22 = 0.1;
      run(*e, fx::noise(4800, 0.5));
    }
    const int period = (int)rate / 1000;
    for (int t = 0; t < 500; ++t)
    {
      const int n = t % 5 == 4 ? t % period + 1 : period;
      std::vector<double> silence(n, 0.0);
      processed.update();
      processed.process(silence.data(), n);
      rested.update();
      rested.rest(n);
    }
    EXPECT_EQ(rested.write1, processed.write1) << rate;
    EXPECT_EQ(rested.write2, processed.write2) << rate;
    EXPECT_EQ(rested.delay1, processed.delay1) << rate;
    EXPECT_EQ(rested.delay2, processed.delay2) << rate;
  }
}

// The ensemble counts as silent only once nothing audible is left in its
// lines: a loud sample written keeps it from that until a whole line of
// quiet samples has followed.
TEST(Ensemble, SilentOnlyOnceALineOfQuietSamplesFollowedTheLastLoudOne)
{
  Ensemble e;
  e.reset(48000);
  EXPECT_TRUE(e.isSilent());
  double x = 0.5;
  e.update();
  e.process(&x, 1);
  int silentAt = -1;
  for (int i = 1; i < 4 * e.length && silentAt < 0; ++i)
  {
    x = 0;
    e.process(&x, 1);
    if (e.isSilent())
      silentAt = i;
  }
  EXPECT_GT(silentAt, e.length);
  EXPECT_LT(silentAt, e.length + 200);
}
