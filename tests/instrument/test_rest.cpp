// The block loop rests while nothing sounds: once every voice, envelope and
// effect tail has died away below kSilenceLevel it writes exact zeros and only
// keeps time. Each case plays the same timeline into an instance that rests
// and into one that never does, and compares what they render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "kelva_fixture.h"
#include "silence.h"

namespace
{
constexpr double kRate = 48000;

// What one instance rendered, and the stretches [begin, end) in which it
// rested.
struct Take
{
  std::vector<double> left, right;
  std::vector<std::pair<size_t, size_t>> rests;

  size_t size() const { return left.size(); }
};

// Renders frames in host blocks and notes where the instance rested. Resting
// is decided at control ticks, so a stretch begins after the last sample of
// its first block that is not zero, and ends with the block after which the
// instance was awake again.
void render(KelvaRig& rig, int frames, int block, Take& take)
{
  while (frames > 0)
  {
    const int n = std::min(frames, block);
    const size_t at = take.size();
    const bool wasResting = !take.rests.empty() && take.rests.back().second == at;
    rig.render(n, n, take.left, take.right);
    if (rig.kelva.isResting())
    {
      if (wasResting)
        take.rests.back().second = take.size();
      else
      {
        size_t begin = take.size();
        while (begin > at && take.left[begin - 1] == 0 && take.right[begin - 1] == 0)
          --begin;
        take.rests.emplace_back(begin, take.size());
      }
    }
    frames -= n;
  }
}

// Plays the same timeline into a resting and a never-resting instance; the
// noise generator is shared by every instance, so each starts from the same
// state.
void takeBoth(const std::function<void(KelvaRig&, Take&)>& timeline, Take& resting, Take& awake)
{
  for (Take* take : {&resting, &awake})
  {
    KelvaRig rig(kRate);
    for (int i = 0; i < kParamCount; ++i)
      rig.setPlain(i, rig.kelva.GetParam(i)->GetDefault());
    rig.kelva.setRestWhenSilent(take == &resting);
    OscBank::randSeed = 1;
    timeline(rig, *take);
  }
}

double largestDifference(const Take& a, const Take& b, size_t from, size_t to)
{
  double m = 0;
  for (size_t i = from; i < to; ++i)
    m = std::max({m, std::fabs(a.left[i] - b.left[i]), std::fabs(a.right[i] - b.right[i])});
  return m;
}

double peak(const Take& a, size_t from, size_t to)
{
  double m = 0;
  for (size_t i = from; i < to; ++i)
    m = std::max({m, std::fabs(a.left[i]), std::fabs(a.right[i])});
  return m;
}

size_t firstDifference(const Take& a, const Take& b)
{
  for (size_t i = 0; i < a.size(); ++i)
    if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
      return i;
  return a.size();
}
} // namespace

// Every section and effect on, vibrato, noise and a moving chorus, so that
// each piece of time-keeping state (oscillator phases, noise generator, the
// LFOs, the chorus delays, the bucket clock, the control counter) is heard in
// the phrase after the pause. During the pause the wheels, a few parameters
// and the filter mode change while the instance rests; the filter mode
// change rings the filter, which must die away again before the next rest.
TEST(KelvaRest, ThePhraseAfterAPauseSoundsAsIfTheInstrumentHadNeverRested)
{
  struct Case
  {
    const char* name;
    bool god;
    int block;
    size_t rests;  // the filter mode change wakes the shared filter only
  };
  const Case cases[] = {
    {"paraphonic, blocks of 512", false, 512, 2},
    {"GOD Mode, blocks of 37", true, 37, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    size_t pauseEnds = 0;
    auto timeline = [&](KelvaRig& rig, Take& take) {
      rig.setPlain(kGODMode, c.god);
      rig.setBusyPatch();
      rig.setPlain(kVCAMode, 1);
      rig.setPlain(kMGVib, 200);
      rig.setNormalized(kDelay, 0.5);   // "Pingpong"
      rig.setPlain(kDlyFeed, 0.3);
      rig.setPlain(kDlyTime, 0.85);
      rig.setPlain(kEnsSpd1, 0.3);
      rig.setPlain(kEQLow, 15);
      rig.setPlain(kEQHigh, 15);

      for (int note : {48, 55, 64})
        rig.noteOn(note);
      render(rig, 24000, c.block, take);
      for (int note : {48, 55, 64})
        rig.noteOff(note);
      render(rig, 12 * 48000, c.block, take);
      rig.midi(0xE0, 0, 90);   // pitch wheel up
      rig.midi(0xB0, 1, 100);  // modulation wheel
      render(rig, 4800, c.block, take);
      rig.setPlain(kDlyTime, 0.4);
      rig.setPlain(kMGSpeed, 0.5);
      rig.setPlain(kVCFMode, 1);  // a reset that rings the shared filter
      rig.setPlain(kVCFFreq, 0.2);
      rig.setPlain(kVCFReso, 0.9);
      render(rig, 4 * 48000, c.block, take);
      pauseEnds = take.size();
      rig.noteOn(60, 100, 11);
      rig.noteOn(67, 100, 300);
      render(rig, 48000, c.block, take);
    };
    Take resting, awake;
    takeBoth(timeline, resting, awake);

    // Rests begin only once the chord's tail has died away, hold exact
    // zeros where the other instance renders residues below kSilenceLevel,
    // and end with the pause.
    ASSERT_EQ(resting.rests.size(), c.rests);
    EXPECT_EQ(firstDifference(resting, awake), resting.rests.front().first);
    for (const auto& [begin, end] : resting.rests)
    {
      EXPECT_EQ(peak(resting, begin, end), 0.0);
      EXPECT_LT(peak(awake, begin, end), kSilenceLevel);
      EXPECT_LE(end, pauseEnds);
    }
    // The rest kept time exactly; only what the filters and lines held below
    // kSilenceLevel when it began stood still, and it changes the next
    // phrase by less than that.
    EXPECT_GT(peak(awake, pauseEnds, awake.size()), 0.01);
    EXPECT_LT(largestDifference(resting, awake, pauseEnds, awake.size()), kSilenceLevel);
  }
}

// Half-second echoes fed back at 0.7 ring for half a minute, and between two
// echoes the output falls far below the level of the next one still in the
// line. The rest waits for the last echo to pass under kSilenceLevel, and
// until then the output is the same bit for bit.
TEST(KelvaRest, ALongEchoTailRingsOutFullyBeforeTheRest)
{
  auto timeline = [](KelvaRig& rig, Take& take) {
    rig.setNormalized(kDelay, 1);  // "On"
    rig.setPlain(kDlyTime, 1);
    rig.setPlain(kDlyFeed, 0.7);
    rig.noteOn(69);
    render(rig, 2400, 512, take);
    rig.noteOff(69);
    render(rig, 45 * 48000, 512, take);
  };
  Take resting, awake;
  takeBoth(timeline, resting, awake);

  ASSERT_EQ(resting.rests.size(), 1u);
  const size_t rest = resting.rests[0].first;
  EXPECT_EQ(firstDifference(resting, awake), rest);
  EXPECT_EQ(peak(resting, rest, resting.size()), 0.0);
  // The tail was long and reached far down before the rest began...
  EXPECT_GT(peak(awake, 20 * 48000, 21 * 48000), 1e-8);
  EXPECT_GT(rest, size_t{25 * 48000});
  // ...and whatever the other instance still renders after it is silent,
  // from soon after its last sample at that level: an echo leaves the line
  // half a second before it is heard.
  size_t lastAudible = 0;
  for (size_t i = 0; i < awake.size(); ++i)
    if (std::fabs(awake.left[i]) >= kSilenceLevel || std::fabs(awake.right[i]) >= kSilenceLevel)
      lastAudible = i;
  EXPECT_GT(rest, lastAudible);
  EXPECT_LT(rest, lastAudible + 3 * 48000 / 2);
  EXPECT_LT(peak(awake, rest, awake.size()), kSilenceLevel);
}

// An effect switched off while sound goes through it keeps what it held;
// switched on again while the instrument rests, between two host blocks that
// cut a control period, it gives that out (here as an echo) from the very
// sample it would have without the rest.
TEST(KelvaRest, AnEffectSwitchedOnWhileRestingSoundsAtOnce)
{
  auto timeline = [](KelvaRig& rig, Take& take) {
    rig.setNormalized(kDelay, 1);  // "On"
    rig.setPlain(kDlyFeed, 0.5);
    rig.noteOn(69);
    render(rig, 4800, 37, take);
    rig.setNormalized(kDelay, 0);
    rig.noteOff(69);
    render(rig, 4800 + 48000 + 13, 37, take);  // ends inside a period
    rig.setNormalized(kDelay, 1);
    render(rig, 24000, 37, take);
  };
  Take resting, awake;
  takeBoth(timeline, resting, awake);

  ASSERT_FALSE(resting.rests.empty());
  EXPECT_GT(peak(awake, 4800 + 48000 + 13, awake.size()), 1e-3);
  EXPECT_LT(largestDifference(resting, awake, 0, awake.size()), kSilenceLevel);
}
