/*
 * These tests check that the editor builds what the panel table describes: the control count and
 * order, each control's class, rect and parameter binding, and the preset display's sub-areas.
 * They also check the window sizes and scales set from either size menu or read from the INI file,
 * resizing by dragging the corner and saving the result, and which GOD-mode control is shown.
 * Other tests cover the modulation lamps following the LFO and PNG pictures of the panel at menu
 * sizes. Panel controls follow EditorRig::kFirstPanelControl fixed controls, in table order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include "IKitParameter.h"
#include "editor_fixture.h"
#include "temp_home.h"

namespace
{
// Copies the table's left, top, right and bottom edges into an IRECT.
IRECT ToIRECT(const panel::Rect& r)
{
  return IRECT(r.L, r.T, r.R, r.B);
}

// What the layout builds for each kind of entry of the panel table.
bool IsMadeAs(const IControl& c, panel::Kind kind)
{
  switch (kind)
  {
    case panel::Kind::kPresetMenu: return dynamic_cast<const IOVPresetMenu*>(&c);
    case panel::Kind::kUtilityKick: return dynamic_cast<const IOVUtilityKick*>(&c);
    case panel::Kind::kOptionMenu: return dynamic_cast<const IOVOptionMenu*>(&c);
    case panel::Kind::kMidiLearn: return dynamic_cast<const IOVSwitchMidiLearn*>(&c);
    case panel::Kind::kText: return dynamic_cast<const ITextControl*>(&c);
    case panel::Kind::kLed:
    case panel::Kind::kDuctTape: return typeid(c) == typeid(IBitmapControl);
    case panel::Kind::kSwitch:
    case panel::Kind::kSwitch3: return dynamic_cast<const IOVSwitchControl*>(&c);
    case panel::Kind::kKnob: return typeid(c) == typeid(IBKnobControl);
    case panel::Kind::kVSlider:
    case panel::Kind::kHSlider: return dynamic_cast<const IOVSliderControl*>(&c);
  }
  // Reached only for a kind value that no case handles.
  return false;
}
} // namespace

TEST(EditorLayout, EveryControlSitsAtItsPlaceBoundToItsParameter)
{
  EditorRig editor;
  IGraphics& ui = editor.ui();
  // The total is the fixed controls plus one control per table entry.
  ASSERT_EQ(ui.NControls(), EditorRig::kFirstPanelControl + static_cast<int>(std::size(panel::kControls)));

  const IControl& background = *ui.GetControl(0);
  EXPECT_EQ(background.GetRECT(), IRECT(0, 0, 1760, 1024));
  const IControl& sizeMenu = *ui.GetControl(1);
  EXPECT_TRUE(dynamic_cast<const IOVSizeContextControl*>(&sizeMenu));
  EXPECT_EQ(sizeMenu.GetRECT(), IRECT(0, 0, 1760, 1024));
  EXPECT_EQ(sizeMenu.GetParamIdx(), -62);
  EXPECT_NE(ui.GetCornerResizer(), nullptr);

  for (int i = 0; i < static_cast<int>(std::size(panel::kControls)); ++i)
  {
    const panel::Control& expected = panel::kControls[i];
    const IControl& c = editor.control(i);
    SCOPED_TRACE(testing::Message() << "entry " << i << " (" << expected.label << ")");
    EXPECT_TRUE(IsMadeAs(c, expected.kind)) << typeid(c).name();
    EXPECT_EQ(c.GetRECT(), ToIRECT(expected.rect));
    // Kick buttons take the table's param as their identifier and are bound to no parameter (-1).
    if (const auto* kick = dynamic_cast<const IOVUtilityKick*>(&c))
    {
      EXPECT_EQ(kick->GetIdentifier(), expected.param);
      EXPECT_EQ(c.GetParamIdx(), -1);
    }
    else
    {
      EXPECT_EQ(c.GetParamIdx(), expected.param);
    }
    // A bound control must start out showing its parameter's normalized value.
    if (expected.param >= 0)
    {
      EXPECT_DOUBLE_EQ(c.GetValue(), editor.kelva().GetParam(expected.param)->GetNormalized());
    }
    // The preset display splits its rect into a number area and a name area. These are the two
    // areas the program-menu and rename clicks aim at.
    if (const auto* display = dynamic_cast<const IOVPresetMenu*>(&c))
    {
      EXPECT_EQ(display->GetNumberRect(), ToIRECT(expected.numberRect));
      EXPECT_EQ(display->GetNameRect(), ToIRECT(expected.nameRect));
    }
  }
  EXPECT_STREQ(editor.controlOfKind<ITextControl>(panel::Kind::kText).GetStr(), "Version 1.3.1");
}

TEST(EditorLayout, WindowSizeChoicesGiveTheirWindowAndScaleAndReopeningKeepsIt)
{
  const struct
  {
    int choice;
    float scale;
    int windowW, windowH;
    int editorW, editorH;
  } cases[] = {
    {0, 0.25f, 440, 256, 1760, 1024},
    {1, 0.375f, 660, 384, 1760, 1024},
    {2, 0.5f, 880, 512, 1760, 1024},
    {3, 0.70710677f, 1244, 724, 1760, 1024},
    {4, 1.f, 1760, 1024, 1760, 1024},
    // The panel's top-left quarter at double size.
    {5, 2.f, 1760, 1024, 880, 512},
  };
  EditorRig editor;
  // The default window is 880 × 512, the panel at scale 0.5.
  EXPECT_EQ(editor.window().WindowWidth(), 880);
  EXPECT_EQ(editor.window().WindowHeight(), 512);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.choice);
    // Both menus offer the sizes: the option menu's "Window Size" submenu
    // and the one a right click on the empty panel opens.
    if (c.choice % 2 == 0)
      editor.choose({IOVOptionMenu::kWindowSizeItem, c.choice});
    else
    {
      editor.script().menus.push_back({c.choice});
      editor.click(20, 500, true);
    }
    // The same checks run before and after closing and reopening, so the chosen size must survive
    // a reopen.
    for (int reopened = 0; reopened < 2; ++reopened)
    {
      EXPECT_EQ(editor.kelva().getGuiScale(), c.scale);
      EXPECT_EQ(editor.ui().GetDrawScale(), c.scale);
      EXPECT_EQ(editor.window().WindowWidth(), c.windowW);
      EXPECT_EQ(editor.window().WindowHeight(), c.windowH);
      EXPECT_EQ(editor.ui().Width(), c.editorW);
      EXPECT_EQ(editor.ui().Height(), c.editorH);
      editor.Close();
      editor.Open();
    }
  }
  // A scale the editor cannot show, from a hand-edited file, falls back to
  // the default window instead of a corner of the panel.
  const struct
  {
    const char* stored;
    int windowW, editorW;
  } odd[] = {{"0", 880, 1760}, {"-1", 880, 1760}, {"nonsense", 880, 1760}, {"0.1", 440, 1760}, {"4", 1760, 880}};
  for (const auto& c : odd)
  {
    EditorRig reopened(std::string("[Editor]\nScale=") + c.stored + "\n");
    EXPECT_EQ(reopened.window().WindowWidth(), c.windowW) << c.stored;
    EXPECT_EQ(reopened.ui().Width(), c.editorW) << c.stored;
    // Read again while the editor is open: the same window.
    reopened.kelva().loadConfig();
    EXPECT_EQ(reopened.window().WindowWidth(), c.windowW) << c.stored;
    EXPECT_EQ(reopened.ui().Width(), c.editorW) << c.stored;
  }
}

TEST(EditorLayout, CornerDragScalesOnlyTheOpenEditorUntilTheSizeIsSaved)
{
  EditorRig editor;
  IGraphicsHeadless& window = editor.window();
  // Grab the corner at (879, 511) points and drag it to (1319, 767).
  window.MouseDown(879, 511);
  window.MouseMove(1319, 767, IMouseMod(true, false));
  window.MouseUp(1319, 767);
  const float dragged = editor.ui().GetDrawScale();
  EXPECT_NEAR(dragged, 0.75f, 0.001f);
  // The corner drag changes only the open editor's draw scale; the instrument's stored scale stays
  // at 0.5.
  EXPECT_EQ(editor.kelva().getGuiScale(), 0.5f);

  editor.choose({19});  // "Save Window Size"
  EXPECT_NE(editor.home.readIni().find("[Editor]\nScale=0.75"), std::string::npos) << editor.home.readIni();
  editor.Close();
  editor.Open();
  // Reopening uses the instrument's scale, which saving did not change. Only reading the
  // configuration again picks up the saved 0.75.
  EXPECT_EQ(editor.ui().GetDrawScale(), 0.5f);
  editor.kelva().loadConfig();
  EXPECT_NEAR(editor.ui().GetDrawScale(), dragged, 1e-6);
}

TEST(EditorLayout, ForcedGodModeShowsTheTapeInsteadOfTheSwitch)
{
  for (const bool forced : {false, true})
  {
    EditorRig editor(forced ? "[Kelva]\nForceGODMode=true\n" : "");
    const IControl& tape = editor.controlOfKind<IBitmapControl>(panel::Kind::kDuctTape);
    const IControl& godSwitch = editor.controlFor(kGODMode);
    EXPECT_EQ(tape.IsHidden(), !forced);
    EXPECT_EQ(godSwitch.IsHidden(), forced);
    // The tape sits at the same place whether it is shown or hidden.
    EXPECT_EQ(tape.GetRECT().L, 1104);
    EXPECT_EQ(tape.GetRECT().T, 114);
    // A hidden switch is not hit: the click lands on the tape or the panel.
    editor.click(godSwitch);
    EXPECT_EQ(editor.kelva().GetParam(kGODMode)->Value(), forced ? 0.0 : 1.0);
  }
}

TEST(EditorLayout, ModulationLampFollowsTheLfoAndSwapsInGodMode)
{
  EditorRig editor;
  Kelva& kelva = editor.kelva();
  const IControl* lamp = nullptr;
  const IControl* godLamp = nullptr;
  // The two lamp entries are told apart by their bitmap: the one with the GOD bitmap is the GOD
  // lamp, the other the normal lamp.
  for (int i = 0; i < static_cast<int>(std::size(panel::kControls)); ++i)
    if (panel::kControls[i].kind == panel::Kind::kLed)
      (panel::kControls[i].bitmap == panel::Bitmap::kLedGod ? godLamp : lamp) = &editor.control(i);
  ASSERT_TRUE(lamp && godLamp);
  EXPECT_TRUE(lamp->IsHidden());
  EXPECT_TRUE(godLamp->IsHidden());

  // A fast MG (about 12 Hz) seen by the 20 ms timer: every tick one block
  // of 20 ms; the lamp is lit exactly while the LFO is positive.
  editor.rig.setNormalized(kMGSpeed, 0.7);
  int changes = 0;
  bool wasLit = false;
  for (int tick = 0; tick < 40; ++tick)
  {
    editor.rig.renderLeft(960);
    editor.tick();
    const bool positive = kelva.getMG().out1 > 0;
    EXPECT_EQ(lamp->IsHidden(), !positive) << tick;
    EXPECT_TRUE(godLamp->IsHidden()) << tick;
    // A change is counted whenever the lamp's state differs from the previous tick. 40 ticks of 20
    // ms cover 0.8 s, about 9 or 10 cycles at about 12 Hz, so about 19 changes; at least 10 are
    // required.
    changes += lamp->IsHidden() == wasLit;
    wasLit = !lamp->IsHidden();
  }
  EXPECT_GE(changes, 10);

  // GOD mode switched on while the LFO is positive: the other lamp at the
  // next tick.
  editor.click(editor.controlFor(kGODMode));
  // Renders 48 samples at a time until the LFO is positive, so the next tick must light the GOD
  // lamp.
  while (kelva.getMG().out1 <= 0)
    editor.rig.renderLeft(48);
  editor.tick();
  EXPECT_TRUE(lamp->IsHidden());
  EXPECT_FALSE(godLamp->IsHidden());
}

TEST(EditorLayout, PicturesAtTheMenuSizes)
{
  const struct
  {
    const char* name;
    int choice;
    const char* ini;
  } pictures[] = {
    {"editor-50", 0, ""},
    {"editor-100", 2, ""},
    {"editor-200", 3, ""},
    {"editor-100-god", 2, "[Kelva]\nForceGODMode=true\n"},
  };
  for (const auto& p : pictures)
  {
    EditorRig editor(p.ini);
    // The pictures show the factory bank's first program, not the default settings.
    ASSERT_TRUE(editor.kelva().LoadBankFromFXB(FactoryBankPath().c_str()));
    editor.kelva().resizeUI(static_cast<GUI::GUISize>(p.choice));
    // The modulation lamp lit.
    while (editor.kelva().getMG().out1 <= 0)
      editor.rig.renderLeft(48);
    editor.tick();
    // Draws one frame so the surface holds the current state before it is written out.
    editor.window().RunFrame();
    const std::string folder = std::string(KELVA_BUILD_DIR) + "/tests/editor-artefacts";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(editor.window().WritePNG((folder + "/" + p.name + ".png").c_str()));
    // The drawn surface must match the window size chosen above.
    EXPECT_EQ(editor.window().SurfaceWidth(), editor.window().WindowWidth());
  }
}
