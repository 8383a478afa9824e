/*
 * These tests drive the editor's controls through an EditorRig: they click, right-click and drag
 * controls in the headless window and check the Kelva instance, its parameters and the rig's log.
 * Menu choices and text-entry answers come from queues in editor.script(). Each answer must be
 * pushed before the click that opens its menu or prompt. The two helpers name every program slot
 * and drag a control in window points, so the tests can refer to programs and positions in panel
 * units.
 */
#include <gtest/gtest.h>

#include "IKitParameter.h"
#include "editor_fixture.h"

namespace
{
// Restores each slot, then renames it "Program N". The loop runs from the last slot down to 0, so
// slot 0 is the last one restored.
void nameSlots(Kelva& kelva)
{
  for (int i = kelva.NPresets() - 1; i >= 0; --i)
  {
    kelva.RestorePreset(i);
    kelva.ModifyCurrentPreset(("Program " + std::to_string(i)).c_str());
  }
}

// Drags a control by dy units, as the mouse does.
void drag(EditorRig& editor, const IControl& c, float dy)
{
  // Control rects are in panel units, but the window takes points, so positions and the drag
  // distance are multiplied by the draw scale. At scale 0.5, for example, a dy of -20 moves the
  // pointer 10 points up.
  const float s = editor.ui().GetDrawScale();
  const float x = c.GetRECT().MW() * s;
  const float y = c.GetRECT().MH() * s;
  editor.window().MouseDown(x, y);
  // The move carries the left-button modifier, so the control treats it as a drag and not as a
  // hover.
  editor.window().MouseMove(x, y + dy * s, IMouseMod(true, false));
  editor.window().MouseUp(x, y + dy * s);
}
} // namespace

TEST(EditorControls, ProgramMenuOffersEveryProgramInSubmenusOfSixteen)
{
  EditorRig editor;
  Kelva& kelva = editor.kelva();
  nameSlots(kelva);
  kelva.changePreset(5);
  kelva.ModifyCurrentPreset("A name far longer than one line of the menu shows");
  auto& display = editor.controlOfKind<IOVPresetMenu>(panel::Kind::kPresetMenu);

  // The fourth entry of "32 - 47".
  editor.script().menus.push_back({2, 3});
  // Clicking the centre of the number area opens the program menu.
  editor.click(display.GetNumberRect().MW(), display.GetNumberRect().MH());
  EXPECT_EQ(kelva.GetCurrentPresetIdx(), 35);

  // As it was shown: program 5 checked, every entry numbered and cut to 32
  // characters.
  const IPopupMenu& menu = display.GetMenu();
  // Four submenus of 16 entries cover the 64 programs.
  ASSERT_EQ(menu.NItems(), 4);
  const char* titles[] = {"00 - 15", "16 - 31", "32 - 47", "48 - 63"};
  for (int s = 0; s < 4; ++s)
  {
    EXPECT_STREQ(menu.GetItemText(s), titles[s]);
    ASSERT_EQ(menu.GetSubmenu(s)->NItems(), 16);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(menu.GetSubmenu(s)->GetItem(i)->GetChecked(), s == 0 && i == 5);
  }
  // The "05: " prefix takes 4 characters, leaving 28 of the long name, so the entry is 32
  // characters in all.
  EXPECT_STREQ(menu.GetSubmenu(0)->GetItemText(5), "05: A name far longer than one l");
  EXPECT_STREQ(menu.GetSubmenu(3)->GetItemText(15), "63: Program 63");

  // Dismissed: nothing changes.
  editor.script().menus.push_back({});
  editor.click(display.GetNumberRect().MW(), display.GetNumberRect().MH());
  EXPECT_EQ(kelva.GetCurrentPresetIdx(), 35);
}

TEST(EditorControls, ClickingTheNameRenamesTheProgramInPlace)
{
  const struct
  {
    std::string typed;
    std::string stored;
  } cases[] = {
    {"Warm Pad", "Warm Pad"},
    {"", ""},
    {std::string(300, 'x'), std::string(255, 'x')},
    // Cut before a character that would not fit whole.
    {std::string(254, 'x') + "\xC3\xA9", std::string(254, 'x')},
  };
  for (const auto& c : cases)
  {
    // A fresh rig for each case, so every case starts from the same slot names.
    EditorRig editor;
    Kelva& kelva = editor.kelva();
    nameSlots(kelva);
    kelva.changePreset(7);
    auto& display = editor.controlOfKind<IOVPresetMenu>(panel::Kind::kPresetMenu);
    editor.script().texts.push_back(c.typed);
    editor.click(display.GetNameRect().MW(), display.GetNameRect().MH());
    // The last log entry shows that the prompt opened with the program's current name as its
    // starting text.
    EXPECT_EQ(editor.log().back(), "text -1 Program 7");
    EXPECT_EQ(std::string(kelva.GetPresetName(7)), c.stored);
    EXPECT_EQ(kelva.GetCurrentPresetIdx(), 7);
  }
  // Cancelled: the name stays.
  EditorRig editor;
  nameSlots(editor.kelva());
  auto& display = editor.controlOfKind<IOVPresetMenu>(panel::Kind::kPresetMenu);
  // std::nullopt answers the prompt as cancelled.
  editor.script().texts.push_back(std::nullopt);
  editor.click(display.GetNameRect().MW(), display.GetNameRect().MH());
  EXPECT_STREQ(editor.kelva().GetPresetName(0), "Program 0");
}

TEST(EditorControls, PreviousAndNextWrapAroundAndADoubleClickCountsTwice)
{
  const struct
  {
    int from;
    int kickId;
    bool doubleClick;
    int to;
  } cases[] = {
    {10, IOVUtilityKick::kNext, false, 11},
    {63, IOVUtilityKick::kNext, false, 0},
    {0, IOVUtilityKick::kPrevious, false, 63},
    {10, IOVUtilityKick::kNext, true, 12},
    {1, IOVUtilityKick::kPrevious, true, 63},
  };
  // One rig serves every case; each case first sets its own starting program.
  EditorRig editor;
  for (const auto& c : cases)
  {
    editor.kelva().changePreset(c.from);
    IControl* kick = nullptr;
    // A kick button is found by scanning the panel table for the entry whose param field holds the
    // kick's identifier, then taking the control built for that entry.
    for (int i = 0; i < static_cast<int>(std::size(panel::kControls)); ++i)
      if (panel::kControls[i].param == c.kickId)
        kick = &editor.control(i);
    ASSERT_NE(kick, nullptr);
    editor.click(*kick);
    if (c.doubleClick)
      editor.doubleClick(*kick);
    EXPECT_EQ(editor.kelva().GetCurrentPresetIdx(), c.to) << c.from << (c.doubleClick ? " double" : "");
    // A kick returns to 0 once the click is over, so the next case starts from a released button.
    EXPECT_EQ(kick->GetValue(), 0.0);  // released
  }
}

TEST(EditorControls, SwitchesToggleOrSelectTheClickedPosition)
{
  EditorRig editor;
  IParam& phaser = *editor.kelva().GetParam(kPhaser);
  const IControl& selector = editor.controlFor(kPhaser);
  ASSERT_EQ(selector.GetRECT().H(), 72);
  // Thirds of the 72-unit switch, from the top: "Off", "Type 1", "Type 2".
  for (const auto& [below, plain] : {std::pair{50.f, 2.0}, {5.f, 0.0}, {30.f, 1.0}, {71.f, 2.0}})
  {
    editor.click(selector.GetRECT().MW(), selector.GetRECT().T + below);
    EXPECT_EQ(phaser.Value(), plain) << below;
  }
  IParam& octave = *editor.kelva().GetParam(kOctave);
  // Each click toggles the octave switch from its current value, so three clicks from 0 give 1, 0,
  // 1.
  for (const double plain : {1.0, 0.0, 1.0})
  {
    editor.click(editor.controlFor(kOctave));
    EXPECT_EQ(octave.Value(), plain);
  }
}

TEST(EditorControls, SliderHandleJumpsToThePointer)
{
  EditorRig editor;
  const IControl& slider = editor.controlFor(kSG16);
  const IRECT r = slider.GetRECT();
  // The expected values follow 1 - below / 180. For example, 45 units below the top gives 1 - 0.25
  // = 0.75, and 179.95 gives 0 within the tolerance.
  for (const auto& [below, normalized] : {std::pair{45.f, 0.75}, {0.f, 1.0}, {179.95f, 0.0}, {90.f, 0.5}})
  {
    editor.click(r.MW(), r.T + below);
    EXPECT_NEAR(editor.kelva().GetParam(kSG16)->GetNormalized(), normalized, 1e-9) << below;
  }
  // While dragged the handle follows the pointer, not the distance moved.
  drag(editor, slider, -45.f);
  EXPECT_NEAR(editor.kelva().GetParam(kSG16)->GetNormalized(), 0.75, 1e-9);
}

TEST(EditorControls, MidiLearnSwitchLearnsUnlearnsAndTurnsOffWhenDone)
{
  EditorRig editor;
  Kelva& kelva = editor.kelva();
  auto& learn = editor.controlOfKind<IOVSwitchMidiLearn>(panel::Kind::kMidiLearn);
  const IControl& volume = editor.controlFor(kVolume);

  // The first left click turns learning on.
  editor.click(learn);
  EXPECT_TRUE(kelva.isMidiLearnOn());
  EXPECT_EQ(learn.GetValue(), 1.0);
  // While on, the right button does nothing.
  editor.click(learn, true);
  EXPECT_TRUE(learn.IsLearnMode());
  // Moving a control while learning is on marks it as the one to tie. The controller number that
  // then arrives (CC 20) is bound to that control's parameter.
  drag(editor, volume, -20.f);
  editor.rig.midi(0xB0, 20, 64);
  EXPECT_EQ(kelva.getCCParam(20), kVolume);
  // The timer tick notices that learning has completed and turns the switch's lamp off.
  editor.tick();
  EXPECT_EQ(learn.GetValue(), 0.0);

  // Switched off before the gesture completes: nothing is tied.
  editor.click(learn);
  editor.rig.midi(0xB0, 21, 64);
  editor.click(learn);
  EXPECT_FALSE(kelva.isMidiLearnOn());
  drag(editor, editor.controlFor(kMGVib), -20.f);
  EXPECT_EQ(kelva.getCCParam(21), -1);

  // The right button while off: unlearn mode and its lamp.
  editor.click(learn, true);
  EXPECT_FALSE(learn.IsLearnMode());
  EXPECT_EQ(learn.GetBitmap().GetResourceName(), "midiunlearn.png");
  // In unlearn mode, moving the volume control removes its CC 20 binding.
  editor.click(learn);
  drag(editor, volume, 20.f);
  EXPECT_EQ(kelva.getCCParam(20), -1);
  editor.tick();
  EXPECT_EQ(learn.GetValue(), 0.0);
  // Another right click while off returns to learn mode and its bitmap.
  editor.click(learn, true);
  EXPECT_TRUE(learn.IsLearnMode());
  EXPECT_EQ(learn.GetBitmap().GetResourceName(), "midilearn.png");
}

TEST(EditorControls, LearnCompletedAfterTheEditorClosedTouchesNoControl)
{
  EditorRig editor;
  Kelva& kelva = editor.kelva();
  editor.click(editor.controlOfKind<IOVSwitchMidiLearn>(panel::Kind::kMidiLearn));
  // With the editor closed, the learn gesture completes through a host parameter change. The
  // binding must still happen, and must not touch any control.
  editor.Close();
  // The controller arrives on the audio side; the knob is moved by the host.
  editor.rig.midi(0xB0, 30, 64);
  editor.rig.setNormalized(kDlyMix, 0.2);
  editor.tick();
  EXPECT_EQ(kelva.getCCParam(30), kDlyMix);

  // On reopening, the switch shows off and in learn mode, because the completed learn was taken
  // into account while no controls existed.
  editor.Open();
  auto& learn = editor.controlOfKind<IOVSwitchMidiLearn>(panel::Kind::kMidiLearn);
  EXPECT_EQ(learn.GetValue(), 0.0);
  EXPECT_TRUE(learn.IsLearnMode());
}

TEST(EditorControls, EmptyPanelTakesOnlyTheRightButtonForTheWindowSize)
{
  EditorRig editor;
  // Records every parameter's value, so each click on empty panel can be compared against it.
  const std::vector<double> before = [&] {
    std::vector<double> v;
    for (int i = 0; i < kParamCount; ++i)
      v.push_back(editor.kelva().GetParam(i)->Value());
    return v;
  }();
  // Between the sections and on a frame's caption.
  for (const auto& [x, y] : {std::pair{12.f, 500.f}, {40.f, 110.f}, {600.f, 1000.f}})
  {
    editor.click(x, y);
    for (int i = 0; i < kParamCount; ++i)
      EXPECT_EQ(editor.kelva().GetParam(i)->Value(), before[static_cast<size_t>(i)]) << x << "," << y;
  }
  // Left clicks on empty areas open no menu and show no message.
  EXPECT_TRUE(editor.log().empty());

  editor.script().menus.push_back({IOVSizeContextControl::kSaveWindowSizeItem});
  editor.click(12, 500, true);
  // The right click logs the size menu first, then the message confirming the save.
  ASSERT_EQ(editor.log().size(), 2u);
  EXPECT_EQ(editor.log()[0], "menu ");
  EXPECT_EQ(editor.log()[1], "message Save Window Size: The current window size was saved to the INI configuration "
                             "file:\n" + editor.home.iniPath());
  // The saved scale is 0.5, the editor's default scale.
  EXPECT_NE(editor.home.readIni().find("[Editor]\nScale=0.500000\n"), std::string::npos);
}
