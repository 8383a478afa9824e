// A program chosen or loaded from the editor is announced to the host
// through its program list, so that the host's own program display follows.

#include <gtest/gtest.h>

#include <algorithm>

#include "IKitVST3.h"
#include "IKitVST3_Parameter.h"
#include "host_fakes.h"

namespace
{
// Two parameters and four presets, so index 2 is a real program slot.
Config ProgramsConfig()
{
  Config config;
  config.nParams = 2;
  config.nPresets = 4;
  config.channelIOStr = "0-2";
  config.plugType = 1;
  return config;
}

class ProgramsPlugin : public IKitVST3
{
public:
  ProgramsPlugin() : IKitVST3(ProgramsConfig())
  {
    for (int i = 0; i < NParams(); ++i)
      GetParam(i)->InitDouble("P", 0.5, 0, 1, 0.01);
  }
};

int count(const std::vector<std::string>& calls, const std::string& call)
{
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}
} // namespace

TEST(ProgramNotice, AProgramFileLoadedIntoTheCurrentSlotIsAnnounced)
{
  // The handler call expected: a program-list notice for the preset parameter's id and program 2.
  const std::string notice = "program list " + std::to_string(IKitVST3PresetParameter::kID) + " 2";
  // Runs once with a handler that offers units and once without; only the first should receive the
  // notice.
  for (const bool listens : {true, false})
  {
    SCOPED_TRACE(listens ? "a host with a unit handler" : "a host without one");
    auto* plugin = new ProgramsPlugin;
    fakes::ComponentHandler handler;
    handler.offersUnits = listens;
    plugin->setComponentHandler(handler.get());
    ASSERT_TRUE(plugin->RestorePreset(2));
    IByteChunk file;
    plugin->MakePresetFXPChunk(file);

    // Cleared so that only the load is counted, not whatever RestorePreset sent.
    handler.calls.clear();
    ASSERT_TRUE(plugin->LoadPresetFromFXPChunk(file));
    EXPECT_EQ(count(handler.calls, notice), listens ? 1 : 0);

    // Detaching the handler must give back every reference the plug-in took on it.
    plugin->setComponentHandler(nullptr);
    EXPECT_EQ(handler.totalRefs(), 0);
    plugin->release();
  }
}
