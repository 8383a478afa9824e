#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IGraphics.h"
#include "IGraphicsEditorDelegate.h"
#include "IGraphicsHeadless.h"
#include "IKitParameter.h"
#include "graphics_panel.h"

// A folder of its own for each test program's files, removed at exit.
inline const std::string& ScratchFolder()
{
  struct Folder
  {
    Folder()
    {
      char pattern[] = "/tmp/kelva-graphics-XXXXXX";
      if (const char* made = mkdtemp(pattern))
        path = made;
    }
    ~Folder()
    {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::string path;
  };
  static Folder folder;
  return folder.path;
}

// The test panel's artwork, drawn once per program.
inline const std::string& ArtworkFolder()
{
  static const std::string folder = [] {
    const std::string path = ScratchFolder() + "/artwork";
    EXPECT_TRUE(panel::WriteArtwork(path));
    return path;
  }();
  return folder;
}

inline std::string ArtefactPath(const std::string& name)
{
  const std::string folder = std::string(KELVA_BUILD_DIR) + "/tests/graphics-artefacts";
  std::filesystem::create_directories(folder);
  return folder + "/" + name + ".png";
}

// Writes the window as it is now to the artefact `name`.
inline void Keep(IGraphicsHeadless& window, const std::string& name)
{
  EXPECT_TRUE(window.WritePNG(ArtefactPath(name).c_str())) << name;
}

inline std::string RobotoPath()
{
  return KELVA_ROBOTO_TTF;
}

// A delegate as a host adapter would be, recording what reaches the host:
// "begin P", "value P V", "end P", "resize WxH", "host menu P at X,Y".
class TestDelegate : public IGEditorDelegate
{
public:
  using Layout = std::function<void(IGraphics*)>;

  explicit TestDelegate(int nParams) : IGEditorDelegate(nParams)
  {
    IGraphicsHeadless::Install();
    SetMakeGraphicsFunc([this] {
      auto g = MakeGraphics(*this, width, height, 60, scale);
      if (g)
      {
        g->SetResourceLocations(resources, "");
        IGraphicsHeadless::Of(*g)->SetScreenScale(screenScale);
      }
      return g;
    });
  }

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override { host.push_back("begin " + std::to_string(paramIdx)); }
  void SendParameterValueFromUI(int paramIdx, double value) override
  {
    IGEditorDelegate::SendParameterValueFromUI(paramIdx, value);
    char text[64];
    snprintf(text, sizeof(text), "value %d %.3f", paramIdx, value);
    host.push_back(text);
  }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { host.push_back("end " + std::to_string(paramIdx)); }
  bool EditorResizeFromUI(int w, int h, bool needsPlatformResize) override
  {
    if (needsPlatformResize)
      host.push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
    return true;
  }
  void GetEditorSizeLimits(int& minW, int& maxW, int& minH, int& maxH) const override
  {
    minW = limits[0];
    maxW = limits[1];
    minH = limits[2];
    maxH = limits[3];
  }
  bool PopupHostContextMenuForParam(IControl&, int paramIdx, const IPopupMenu&, float x, float y) override
  {
    host.push_back("host menu " + std::to_string(paramIdx) + " at " + std::to_string(static_cast<int>(x)) + "," +
                   std::to_string(static_cast<int>(y)));
    return hostOffersMenu;
  }

  // Opens the editor; its headless platform.
  IGraphicsHeadless& Open()
  {
    EXPECT_NE(OpenWindow(nullptr), nullptr);
    return *IGraphicsHeadless::Of(*GetUI());
  }
  IGraphics& UI() { return *GetUI(); }

  int width = panel::kWidth;
  int height = panel::kHeight;
  float scale = 1.f;
  float screenScale = 1.f;
  std::string resources = ArtworkFolder();
  int limits[4] = {0, 0, 0, 0};
  bool hostOffersMenu = false;
  std::vector<std::string> host;
};

// A delegate laid out with the test panel.
class PanelDelegate : public TestDelegate
{
public:
  PanelDelegate() : TestDelegate(panel::kParams)
  {
    panel::InitParams(*this);
    SetLayoutFunc([](IGraphics* g) { panel::Layout(g, RobotoPath()); });
  }
};

// The control of the test panel bound to paramIdx.
inline IControl* ControlFor(IGraphics& g, int paramIdx)
{
  for (int i = 0; i < g.NControls(); ++i)
    if (g.GetControl(i)->GetParamIdx() == paramIdx)
      return g.GetControl(i);
  return nullptr;
}

// A control that records what reaches it and draws a plain colour.
class Probe : public IControl
{
public:
  Probe(const IRECT& bounds, std::initializer_list<int> params, IColor color = IColor(255, 200, 60, 60))
    : IControl(bounds, params), color(color)
  {
  }

  void Draw(IGraphics& g) override
  {
    ++draws;
    g.FillRect(color, mRECT, &mBlend);
  }
  void OnMouseDown(float x, float y, const IMouseMod& mod) override
  {
    events.push_back(mod.R ? "right down" : "down");
    IControl::OnMouseDown(x, y, mod);
  }
  void OnMouseUp(float, float, const IMouseMod&) override { events.push_back("up"); }
  void OnMouseDrag(float, float, float dX, float dY, const IMouseMod&) override
  {
    events.push_back("drag " + std::to_string(static_cast<int>(dX)) + "," + std::to_string(static_cast<int>(dY)));
  }
  void OnMouseWheel(float, float, const IMouseMod&, float) override { events.push_back("wheel"); }
  bool OnKeyDown(float, float, const IKeyPress& key) override
  {
    events.push_back("key " + std::to_string(key.VK));
    return true;
  }
  void OnMidi(const IMidiMsg& msg) override { midi.push_back(msg); }
  void OnMsgFromDelegate(int msgTag, int, const void*) override { msgs.push_back(msgTag); }
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override
  {
    chosen = menu ? menu->GetChosenItemIdx() : -1;
    chosenMenu = menu;
    IControl::OnPopupMenuSelection(menu, valIdx);
  }
  void OnTextEntryCompletion(const char* str, int) override { typed = str; }

  IColor color;
  int draws = 0;
  std::vector<std::string> events;
  std::vector<IMidiMsg> midi;
  std::vector<int> msgs;
  int chosen = -2;
  IPopupMenu* chosenMenu = nullptr;
  std::string typed;
};

// A 200 x 100 editor: a black probe bound to nothing covers it, a white one
// bound to parameter 0 lies over its middle (50, 25 .. 150, 75).
class LayeredEditor : public TestDelegate
{
public:
  // prepareFront runs on the white probe right after it is attached.
  explicit LayeredEditor(std::function<void(Probe&)> prepareFront = nullptr) : TestDelegate(1)
  {
    width = 200;
    height = 100;
    SetLayoutFunc([this, prepareFront](IGraphics* g) {
      g->EnableMouseOver(true);
      back = static_cast<Probe*>(g->AttachControl(new Probe(IRECT(0, 0, 200, 100), {-1}, COLOR_BLACK)));
      front = static_cast<Probe*>(g->AttachControl(new Probe(IRECT(50, 25, 150, 75), {0}, COLOR_WHITE)));
      if (prepareFront)
        prepareFront(*front);
    });
  }
  Probe* back = nullptr;
  Probe* front = nullptr;
};
