// The editor's parameter menu through the host: a right-clicked parameter
// gets the host's context menu for the editor's view, with the entries the
// control adds, and a chosen entry comes back to the control.

#include <gtest/gtest.h>

#include "IControl.h"
#include "IKitVST3.h"
#include "IPopupMenu.h"
#include "VST3PluginView.h"
#include "host_fakes.h"

namespace
{
Config MenuConfig()
{
  Config config;
  config.nParams = 4;
  config.channelIOStr = "0-2";
  config.plugType = 1;
  config.plugHasUI = true;
  config.plugMinWidth = 440;
  config.plugMaxWidth = 1760;
  config.plugMinHeight = 256;
  config.plugMaxHeight = 1024;
  return config;
}

class MenuPlugin : public IKitVST3
{
public:
  MenuPlugin() : IKitVST3(MenuConfig()) {}
};

class Knob : public IControl
{
public:
  Knob() : IControl(IRECT(0, 0, 10, 10), 2) {}
  void Draw(IGraphics&) override {}
  void OnContextSelection(int item) override { chosen.push_back(item); }
  std::vector<int> chosen;
};
} // namespace

TEST(EditorMenu, TheHostMenuOfAParameterCarriesTheControlsEntries)
{
  auto* plugin = new MenuPlugin;
  fakes::ComponentHandler handler;
  plugin->setComponentHandler(handler.get());
  Knob knob;
  IPopupMenu entries;
  entries.AddItem("Learn MIDI");
  entries.AddSeparator();
  entries.AddItem("Forget MIDI", IPopupMenu::kAppend, IPopupMenu::kDisabled);

  // Without the editor's view there is nothing to ask for.
  EXPECT_FALSE(plugin->PopupHostContextMenuForParam(knob, 2, entries, 10.f, 20.f));

  auto* view = new VST3::PluginView;
  plugin->SetHostView(view);
  handler.menu.chooseOnPopup = 0;
  EXPECT_TRUE(plugin->PopupHostContextMenuForParam(knob, 2, entries, 10.f, 20.5f));
  EXPECT_EQ(handler.menuView, view->asPluginView());
  EXPECT_EQ(handler.menuParam, 2u);
  ASSERT_EQ(handler.menu.entries.size(), 3u);
  EXPECT_EQ(handler.menu.entries[0].name, u"Learn MIDI");
  EXPECT_EQ(handler.menu.entries[1].flags, VST3::ContextMenu::kIsSeparator);
  EXPECT_EQ(handler.menu.entries[2].tag, 2);
  EXPECT_EQ(handler.menu.entries[2].flags, VST3::ContextMenu::kIsDisabled);
  EXPECT_EQ(handler.menu.popupX, 10);
  EXPECT_EQ(handler.menu.popupY, 20);
  EXPECT_EQ(knob.chosen, std::vector<int>{0});
  // The menu went back to the host.
  EXPECT_EQ(handler.menu.refs, 0);

  // A host without menus: nothing shows.
  handler.offersMenus = false;
  EXPECT_FALSE(plugin->PopupHostContextMenuForParam(knob, 2, entries, 10.f, 20.f));

  int minW = 0, maxW = 0, minH = 0, maxH = 0;
  plugin->GetEditorSizeLimits(minW, maxW, minH, maxH);
  EXPECT_EQ(maxW, 1760);
  EXPECT_EQ(minH, 256);

  plugin->SetHostView(nullptr);
  view->release();
  plugin->setComponentHandler(nullptr);
  plugin->release();
}
