#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "IGraphics.h"
#include "IGraphicsHeadless.h"
#include "IKitTimer.h"
#include "config_home.h"
#include "kelva.controls.h"
#include "kelva.panel.h"
#include "kelva_fixture.h"

// The headless platform, also noting where each file prompt started and
// what it proposed: "<folder>|<file name>".
class PromptRecorder : public IGraphicsHeadless
{
public:
  using IGraphicsHeadless::IGraphicsHeadless;

  bool PromptForFile(std::string& fileName, std::string& folder, EFileAction action, const char* extension) override
  {
    prompts.push_back(folder + "|" + fileName);
    return IGraphicsHeadless::PromptForFile(fileName, folder, action, extension);
  }

  std::vector<std::string> prompts;
};

// A fresh home whose configuration file holds `ini` (none when empty), and
// whose shared resources folder (~/Music/Kelva/Resources) is the build's
// bundle resources: the editor finds its artwork there as an installed
// plug-in finds it in its bundle.
struct EditorHome : ConfigHome
{
  explicit EditorHome(const std::string& ini)
  {
    if (!ini.empty())
      writeIni(ini);
    std::filesystem::create_directories(root + "/Music/Kelva");
    std::filesystem::create_directory_symlink(KELVA_RESOURCES_PATH, root + "/Music/Kelva/Resources");
    IGraphics::SetPlatformFactory([](IGraphics& g) { return std::make_unique<PromptRecorder>(g); });
  }
};

inline std::string FactoryBankPath()
{
  return std::string(KELVA_RESOURCES_PATH) + "/init.fxb";
}

inline std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Kelva with its editor open headless, played as a host plays it.
class EditorRig
{
public:
  explicit EditorRig(const std::string& ini = "") : home(ini) { Open(); }

  void Open() { ASSERT_NE(kelva().OpenWindow(nullptr), nullptr); }
  void Close() { kelva().CloseWindow(); }

  Kelva& kelva() { return rig.kelva; }
  IGraphics& ui() { return *kelva().GetUI(); }
  PromptRecorder& window() { return *static_cast<PromptRecorder*>(IGraphicsHeadless::Of(ui())); }
  IGraphicsHeadless::Script& script() { return window().GetScript(); }
  const std::vector<std::string>& log() { return window().GetLog(); }

  // The control the layout made from entry i of the panel table.
  IControl& control(int i) { return *ui().GetControl(i + kFirstPanelControl); }
  template <class T>
  T& controlOfKind(panel::Kind kind)
  {
    for (int i = 0; i < static_cast<int>(std::size(panel::kControls)); ++i)
      if (panel::kControls[i].kind == kind)
        return dynamic_cast<T&>(control(i));
    throw std::logic_error("no such control");
  }
  IControl& controlFor(int paramIdx)
  {
    for (int i = 0; i < static_cast<int>(std::size(panel::kControls)); ++i)
      if (panel::kControls[i].param == paramIdx)
        return control(i);
    throw std::logic_error("no such control");
  }

  // Pointer events at editor units, sent in window points as a window sends
  // them.
  void click(float x, float y, bool right = false)
  {
    const float s = ui().GetDrawScale();
    const IMouseMod mod(!right, right);
    window().MouseDown(x * s, y * s, mod);
    window().MouseUp(x * s, y * s, mod);
  }
  void click(const IControl& c, bool right = false) { click(c.GetRECT().MW(), c.GetRECT().MH(), right); }
  void doubleClick(const IControl& c)
  {
    const float s = ui().GetDrawScale();
    window().DoubleClick(c.GetRECT().MW() * s, c.GetRECT().MH() * s);
    window().MouseUp(c.GetRECT().MW() * s, c.GetRECT().MH() * s);
  }

  // Opens the option menu and chooses the item at `path` (through submenus).
  void choose(std::vector<int> path)
  {
    script().menus.push_back(std::move(path));
    click(controlOfKind<IOVOptionMenu>(panel::Kind::kOptionMenu));
  }

  void tick() { static_cast<ManualTimer*>(kelva().GetTimer())->Tick(); }

  // Background and window-size menu lie below the panel's controls.
  static constexpr int kFirstPanelControl = 2;

  EditorHome home;
  KelvaRig rig;
};
