// Which thread changes the plug-in's engine: while the audio thread owns it,
// changes made elsewhere wait for its next process call; the caller's own
// reactions (the editor, the host) do not.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "IKitAPIBase.h"
#include "IKitParameter.h"

namespace
{
using Log = std::vector<std::string>;

// More parameters than one 64-bit word of marks holds.
constexpr int kParams = 70;

Config MakeConfig()
{
  Config c;
  c.nParams = kParams;
  c.nPresets = 2;
  c.channelIOStr = "0-2";
  c.plugType = 1;
  c.plugHasUI = true;
  return c;
}

class EnginePlug : public IKitAPIBase
{
public:
  using IKitAPIBase::OnParamChange;

  EnginePlug() : IKitAPIBase(MakeConfig()) {}

  void OnParamChange(int idx) override { log.push_back("change " + std::to_string(idx)); }
  void OnParamChangeUI(int idx, EParamSource source) override
  {
    if (source == kDelegate)
      log.push_back("editor " + std::to_string(idx));
  }
  void InformHostOfParamChange(int idx, double) override { log.push_back("host " + std::to_string(idx)); }
  void OnPresetsModified() override { log.push_back("presets modified"); }

  void process()
  {
    ProcessCall call(*this);
  }
  // A process call on a thread of its own, as a host's audio thread makes it.
  void processOnAnotherThread()
  {
    std::thread([this] { process(); }).join();
  }
  void tick() { static_cast<ManualTimer*>(GetTimer())->Tick(); }

  Log take()
  {
    Log taken;
    taken.swap(log);
    return taken;
  }

  Log log;
};

Log changes(std::initializer_list<int> indexes)
{
  Log l;
  for (int i : indexes)
    l.push_back("change " + std::to_string(i));
  return l;
}
} // namespace

TEST(EngineThread, ChangesMadeWhileTheHostProcessesWaitForTheNextProcessCall)
{
  EnginePlug plug;
  plug.SetParameterValue(3, 0.5);
  EXPECT_EQ(plug.take(), (Log{"host 3", "change 3"}));  // not processing: at once

  plug.SetAudioThreadOwnsEngine(true);
  plug.SetParameterValue(66, 0.2);
  plug.SetParameterValue(2, 0.3);
  plug.SetParameterValue(66, 0.4);
  EXPECT_EQ(plug.take(), (Log{"host 66", "host 2", "host 66"}));  // the host hears at once

  // Once each, in ascending order, whatever the order they came in.
  plug.processOnAnotherThread();
  EXPECT_EQ(plug.take(), changes({2, 66}));
  EXPECT_DOUBLE_EQ(plug.GetParam(66)->GetNormalized(), 0.4);
  plug.processOnAnotherThread();
  EXPECT_TRUE(plug.take().empty());

  // Inside a process call the audio thread applies its own changes at once.
  std::thread([&] {
    EnginePlug::ProcessCall call(plug);
    plug.SetParameterValue(5, 1.0);
    EXPECT_EQ(plug.log, (Log{"host 5", "change 5"}));
  }).join();
}

TEST(EngineThread, HandingTheEngineBackAppliesWhatStillWaits)
{
  EnginePlug plug;
  plug.SetAudioThreadOwnsEngine(true);
  plug.OnParamChange(1, kUI);
  plug.OnParamChange(65, kUI);
  EXPECT_TRUE(plug.take().empty());
  plug.SetAudioThreadOwnsEngine(false);
  EXPECT_EQ(plug.take(), changes({1, 65}));
  plug.process();
  EXPECT_TRUE(plug.take().empty());
}

TEST(EngineThread, ARestoreWhileTheHostProcessesIsAppliedWholeInOneProcessCall)
{
  EnginePlug plug;
  plug.SetAudioThreadOwnsEngine(true);
  plug.OnParamReset(kPresetRecall);
  EXPECT_TRUE(plug.take().empty());

  plug.processOnAnotherThread();
  Log all;
  for (int i = 0; i < kParams; ++i)
    all.push_back("change " + std::to_string(i));
  EXPECT_EQ(plug.take(), all);
}

TEST(EngineThread, ABatchIsHandedToTheAudioThreadOnlyWhenItEnds)
{
  EnginePlug plug;
  plug.SetAudioThreadOwnsEngine(true);
  {
    IKitAPIBase::ParamChangeBatch batch(plug);
    plug.SetParameterValue(4, 0.1);
    {
      IKitAPIBase::ParamChangeBatch nested(plug);
      plug.SetParameterValue(0, 0.1);
    }
    plug.processOnAnotherThread();
    EXPECT_EQ(plug.take(), (Log{"host 4", "host 0"}));
  }
  plug.processOnAnotherThread();
  EXPECT_EQ(plug.take(), changes({0, 4}));

  // Without the audio thread owning the engine a batch changes nothing.
  plug.SetAudioThreadOwnsEngine(false);
  IKitAPIBase::ParamChangeBatch batch(plug);
  plug.SetParameterValue(7, 0.1);
  EXPECT_EQ(plug.take(), (Log{"host 7", "change 7"}));
}

TEST(EngineThread, TheEditorFollowsAProgramRestoredInsideProcessAtTheNextTimerTick)
{
  EnginePlug plug;
  plug.SetAudioThreadOwnsEngine(true);
  std::thread([&] {
    EnginePlug::ProcessCall call(plug);
    EXPECT_TRUE(plug.RestorePreset(1));
  }).join();
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 1);
  EXPECT_TRUE(plug.take().empty());

  plug.tick();
  const Log followed = plug.take();
  ASSERT_EQ(followed.size(), 1u + kParams);
  EXPECT_EQ(followed.front(), "presets modified");
  EXPECT_EQ(followed.back(), "editor " + std::to_string(kParams - 1));
  plug.tick();
  EXPECT_TRUE(plug.take().empty());

  // On the main thread the editor follows at once.
  EXPECT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(plug.take().size(), 1u + kParams);
}
