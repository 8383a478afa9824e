/*
 * Implements the editor's own controls. Each control reaches the instrument by casting its
 * delegate to Synth, and does or draws nothing when that cast fails. The program display rebuilds
 * its menu from the program list on each click and maps a chosen submenu item back to a program
 * index. The option menu and the size menu depend on the order in which they add items: a chosen
 * position becomes a File::Command for runCommand or a size index for resizeUI. The switches work
 * out their value from where the click lands, and the resizer draws its own grip.
 */
#include "kelva.controls.h"

#include <cmath>
#include <cstdio>

#include "IGraphics.h"
#include "kelva.commands.h"
#include "synth.h"

namespace
{
constexpr const char* kFont = "Roboto-Regular.ttf";

// dynamic_cast yields nullptr when the delegate is not a Synth, and every caller below returns
// early in that case.
Synth* SynthOf(const IControl& control)
{
  return dynamic_cast<Synth*>(control.GetDelegate());
}
} // namespace

// --- Program display and menu ---

IOVPresetMenu::IOVPresetMenu(const IRECT& numberRect, const IRECT& nameRect)
  : IButtonControlBase(numberRect.Union(nameRect), nullptr), mNumberRect(numberRect), mNameRect(nameRect)
{
  mTextEntryLength = 253;
  mText = IText(28.f, IColor(224, 255, 255, 255), kFont, EAlign::Center, EVAlign::Middle);
}

Synth* IOVPresetMenu::GetSynth() const
{
  return SynthOf(*this);
}

void IOVPresetMenu::Draw(IGraphics& g)
{
  const Synth* synth = GetSynth();
  if (!synth)
    return;
  const int current = synth->GetCurrentPresetIdx();
  char number[16];
  // "%02d" pads to two digits, so program 7 shows "07" and 123 shows "123"; 16 bytes hold any int.
  std::snprintf(number, sizeof(number), "%02d", current);
  mNumberText = number;
  // cutUTF8 counts bytes, so a name shows at most 32 bytes and never half a character.
  mNameText = cutUTF8(synth->GetPresetName(current), kMaxShownChars);

  g.FillRect(COLOR_TRANSPARENT, mNumberRect, &mBlend);
  g.FillRect(COLOR_TRANSPARENT, mNameRect, &mBlend);
  g.DrawText(mText, mNumberText.c_str(), mNumberRect, &mBlend);
  // The text field over the name shows it while it is edited.
  if (g.GetControlInTextEntry() != this)
    g.DrawText(mText, mNameText.c_str(), mNameRect, &mBlend);
}

void IOVPresetMenu::OnMouseDown(float x, float y, const IMouseMod&)
{
  Synth* synth = GetSynth();
  IGraphics* ui = GetUI();
  if (!synth || !ui)
    return;
  // Only the name rectangle opens the text field; a click on the number, or anywhere else inside
  // the union of the two rectangles, opens the program menu.
  if (mNameRect.Contains(x, y))
    ui->CreateTextEntry(*this, mText, mNameRect, synth->GetPresetName(synth->GetCurrentPresetIdx()), 0);
  else
  {
    BuildMenu(*synth);
    ui->CreatePopupMenu(*this, mMenu, mRECT, 0);
  }
  // Draw hides the name only while this control is in text entry, so every control is redrawn to
  // show or hide it at once.
  ui->SetAllControlsDirty();
}

void IOVPresetMenu::BuildMenu(const Synth& synth)
{
  // The menu is rebuilt on each open, so added programs and renamed ones always appear.
  mMenu.Clear();
  const int current = synth.GetCurrentPresetIdx();
  IPopupMenu* submenu = nullptr;
  for (int i = 0; i < synth.NPresets(); ++i)
  {
    // A new submenu starts every 16 programs: i = 0 gives "00 - 15" and i = 16 gives "16 - 31".
    // Because i starts at 0, submenu is set before its first use.
    if (i % kProgramsPerSubmenu == 0)
    {
      char title[32];
      std::snprintf(title, sizeof(title), "%02d - %02d", i, i + kProgramsPerSubmenu - 1);
      submenu = new IPopupMenu(title);
      mMenu.AddItem(title, submenu);
    }
    char entry[300];
    // The number prefix counts toward the 32 bytes, so "05: " leaves 28 bytes for the name.
    std::snprintf(entry, sizeof(entry), "%02u: %s", static_cast<unsigned>(i), synth.GetPresetName(i));
    submenu->AddItem(cutUTF8(entry, kMaxShownChars).c_str(), IPopupMenu::kAppend,
                     i == current ? IPopupMenu::kChecked : IPopupMenu::kNoFlags);
  }
}

void IOVPresetMenu::OnPopupMenuSelection(IPopupMenu* menu, int)
{
  Synth* synth = GetSynth();
  if (!menu || !synth)
    return;
  for (int s = 0; s < mMenu.NItems(); ++s)
    if (mMenu.GetSubmenu(s) == menu)
    {
      const int chosen = menu->GetChosenItemIdx();
      // This relies on every top-level item being a submenu of 16, in order. For example, item 3
      // of the third submenu (s = 2) gives program 35.
      const int index = s * kProgramsPerSubmenu + chosen;
      // A negative chosen index means nothing was picked.
      if (chosen >= 0 && index < synth->NPresets())
        synth->changePreset(index);
      return;
    }
}

void IOVPresetMenu::OnTextEntryCompletion(const char* str, int)
{
  Synth* synth = GetSynth();
  if (!synth)
    return;
  // Cut here rather than by the store, which counts bytes and could end a
  // name inside a character.
  const std::string name = cutUTF8(str ? str : "", IPreset::kMaxNameLen);
  // The name is cut to IPreset::kMaxNameLen bytes first, so the store never has to cut it itself.
  synth->ModifyCurrentPreset(name.c_str());
  // The store keeps the old name for an empty one; a user who cleared the
  // field asked for no name.
  if (name.empty())
    if (IPreset* preset = synth->GetPreset(synth->GetCurrentPresetIdx()))
      preset->name[0] = '\0';
  // Redraws without triggering the control's action.
  SetDirty(false);
}

// --- Previous and next program ---

IOVUtilityKick::IOVUtilityKick(float x, float y, int identifier, const IBitmap& bitmap)
  : IButtonControlBase(IRECT::MakeXYWH(x, y, static_cast<float>(bitmap.FW()), static_cast<float>(bitmap.FH())),
                       nullptr),
    IBitmapBase(bitmap, *this), mIdentifier(identifier)
{
}

void IOVUtilityKick::OnInit()
{
  // The delegate is cached once the control is attached. Without it, clicks still animate the
  // button but change no program.
  mSynth = SynthOf(*this);
}

void IOVUtilityKick::OnMouseDown(float, float, const IMouseMod&)
{
  // Value 1 shows the pressed frame until OnMouseUp sets 0 again, with or without an instrument.
  SetValue(1.);
  SetDirty(true);
  if (!mSynth)
    return;
  // Wrap-around with 64 programs: last is 63, so next from 63 goes to 0 and previous from 0 goes
  // to 63. Any other identifier only animates.
  const int last = mSynth->NPresets() - 1;
  const int current = mSynth->GetCurrentPresetIdx();
  if (mIdentifier == kNext)
    mSynth->changePreset(current >= last ? 0 : current + 1);
  else if (mIdentifier == kPrevious)
    mSynth->changePreset(current <= 0 ? last : current - 1);
}

void IOVUtilityKick::OnMouseUp(float, float, const IMouseMod&)
{
  SetValue(0.);
  SetDirty(true);
}

void IOVUtilityKick::OnRescale()
{
  if (GetUI())
    RescaleBitmap(*GetUI());
}

// --- Option menu ---

IOVOptionMenu::IOVOptionMenu(const IRECT& bounds, int identifier) : IControl(bounds, identifier) {}

Synth* IOVOptionMenu::GetSynth() const
{
  return SynthOf(*this);
}

void IOVOptionMenu::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  // The cursor changes on entering, not on every movement over the button.
  const bool entering = !mMouseIsOver;
  IControl::OnMouseOver(x, y, mod);
  if (entering && GetUI())
    GetUI()->SetMouseCursor(ECursor::HAND);
}

void IOVOptionMenu::OnMouseOut()
{
  // Read before the base call clears mMouseIsOver, so the arrow is restored only when the pointer
  // was really over the button.
  const bool leaving = mMouseIsOver;
  IControl::OnMouseOut();
  if (leaving && GetUI())
    GetUI()->SetMouseCursor(ECursor::ARROW);
}

// The top-level positions here, separators included, must match File::Command and the submenu
// constants: Copy 0, separator 3, Reload 9, Default Path 15, MIDI submenu 16, Window Size 18, Go
// Online 21. Adding or moving an item shifts every command after it.
void IOVOptionMenu::BuildMenu(Synth& synth)
{
  const auto disabledUnless = [](bool enabled) { return enabled ? IPopupMenu::kNoFlags : IPopupMenu::kDisabled; };
  const auto checkedIf = [](bool on) { return on ? IPopupMenu::kChecked : IPopupMenu::kNoFlags; };
  // Loading and unselecting the startup bank are offered only when one is selected.
  const bool startupBank = !synth.getStartupBank().empty();

  mMenu.AddItem("Copy Program");
  mMenu.AddItem("Paste Program", IPopupMenu::kAppend, disabledUnless(!synth.clipboardIsEmpty()));
  mMenu.AddItem("Init Program");
  mMenu.AddSeparator();
  mMenu.AddItem("Load Program");
  mMenu.AddItem("Save Program");
  mMenu.AddItem("Load Bank");
  mMenu.AddItem("Save Bank");
  mMenu.AddSeparator();
  mMenu.AddItem("Reload Configuration");
  mMenu.AddItem("Save Configuration");
  mMenu.AddItem("Select Startup Bank");
  mMenu.AddItem("Load Startup Bank", IPopupMenu::kAppend, disabledUnless(startupBank));
  mMenu.AddItem("Unselect Startup Bank", IPopupMenu::kAppend, disabledUnless(startupBank));
  mMenu.AddSeparator();
  mMenu.AddItem("Default Path for Program Files");

  auto* midi = new IPopupMenu("Global MIDI Settings...");
  midi->AddItem("MIDI Thru", IPopupMenu::kAppend, checkedIf(synth.getMidiThru()));
  midi->AddItem("Ignore Program Change", IPopupMenu::kAppend, checkedIf(synth.getIgnoreProgramChange()));
  mMenu.AddItem("Global MIDI Settings...", midi);
  mMenu.AddSeparator();

  auto* sizes = new IPopupMenu("Window Size");
  // The position of each label is the GUI::GUISize index that OnPopupMenuSelection passes to
  // resizeUI.
  for (const char* size : {"50%", "75%", "100%", "200%", "400%", "800%"})
    sizes->AddItem(size);
  mMenu.AddItem("Window Size", sizes);
  mMenu.AddItem("Save Window Size");
  mMenu.AddSeparator();

  auto* online = new IPopupMenu("Go Online...");
  online->AddItem("Check Online for Update");
  online->AddItem(("Visit " + synth.getVersionCheckSettings().webDomain).c_str());
  mMenu.AddItem("Go Online...", online);
}

void IOVOptionMenu::OnMouseDown(float x, float y, const IMouseMod&)
{
  Synth* synth = GetSynth();
  IGraphics* ui = GetUI();
  if (!synth || !ui)
    return;
  // Cleared first so that each open shows the current state. A control given another identifier
  // opens an empty menu.
  mMenu.Clear();
  if (GetParamIdx() == kIdentifier)
    BuildMenu(*synth);
  // A zero-size rectangle at the pointer makes the menu open where the click landed.
  ui->CreatePopupMenu(*this, mMenu, IRECT(x, y, x, y), 0);
  ui->SetAllControlsDirty();
}

void IOVOptionMenu::OnPopupMenuSelection(IPopupMenu* menu, int)
{
  Synth* synth = GetSynth();
  if (!menu || !synth || GetParamIdx() != kIdentifier)
    return;
  const int k = menu->GetChosenItemIdx();
  if (k < 0)
    return;

  int command = k;
  // In the size submenu the chosen position is the size itself; positions from GUI::kNumSizes on
  // are ignored.
  if (menu == mMenu.GetSubmenu(kWindowSizeItem))
  {
    if (k < GUI::kNumSizes)
      synth->resizeUI(static_cast<GUI::GUISize>(k));
    return;
  }
  // Submenu positions are offset into File::Command: MIDI Thru 0 becomes 22, Ignore Program Change
  // 1 becomes 23, Check 0 becomes 24 and Visit 1 becomes 25.
  if (menu == mMenu.GetSubmenu(kMidiSettingsItem))
    command = k + File::kToggleMidiThru;
  else if (menu == mMenu.GetSubmenu(kGoOnlineItem))
    command = k + File::kCheckForUpdate;

  // The website is opened here through the UI, with the home page from the version-check settings,
  // rather than through runCommand.
  if (command == File::kVisitWebsite)
  {
    if (GetUI())
      GetUI()->OpenURL(synth->getVersionCheckSettings().homePage.c_str());
    return;
  }
  runCommand(*synth, *this, command);
}

// --- Window size on the empty panel ---

IOVSizeContextControl::IOVSizeContextControl(const IRECT& bounds, int identifier) : IControl(bounds, identifier) {}

void IOVSizeContextControl::OnInit()
{
  // Built once: positions 0 to 5 are the sizes, 6 is the separator and 7 is kSaveWindowSizeItem.
  mMenu.Clear();
  for (const char* size : {"50%", "75%", "100%", "200%", "400%", "800%"})
    mMenu.AddItem((std::string("Set Windows Size to ") + size).c_str());
  mMenu.AddSeparator();
  mMenu.AddItem("Save Window Size");
}

void IOVSizeContextControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  // Only right clicks open the menu; because other controls lie above this one, it receives only
  // clicks that no other control takes.
  if (!mod.R || GetParamIdx() != kIdentifier || !GetUI())
    return;
  GetUI()->CreatePopupMenu(*this, mMenu, IRECT(x, y, x, y), 0);
  SetDirty(true);
}

void IOVSizeContextControl::OnPopupMenuSelection(IPopupMenu* menu, int)
{
  Synth* synth = SynthOf(*this);
  if (!menu || !synth || GetParamIdx() != kIdentifier)
    return;
  const int k = menu->GetChosenItemIdx();
  if (k >= 0 && k < GUI::kNumSizes)
    synth->resizeUI(static_cast<GUI::GUISize>(k));
  else if (k == kSaveWindowSizeItem)
    runCommand(*synth, *this, File::kSaveWindowSize);
}

// --- Switches ---

IOVSwitchControl::IOVSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx, bool horizontal)
  : IBSwitchControl(x, y, bitmap, paramIdx), mHorizontal(horizontal)
{
}

void IOVSwitchControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  // With fewer than three frames the value steps by one: 0 becomes 1, and 1 becomes 2, which the
  // range check below turns back to 0.
  const int n = mBitmap.N();
  double value;
  if (n < 3)
    value = GetValue() + 1.;
  else
  {
    // When the click axis matches the direction in which the frames are laid out, the bitmap's
    // length spans all frames, so one frame (the control's size) is that length divided by n.
    const bool framesAlong = mHorizontal == mBitmap.GetFramesAreHorizontal();
    const float position = mHorizontal ? x - mRECT.L : y - mRECT.T;
    float size = static_cast<float>(mHorizontal ? mBitmap.W() : mBitmap.H());
    if (framesAlong)
      size /= static_cast<float>(n);
    // Three frames on a 30-point control: a click at 10 gives floor(1) / 2 = 0.5, and a click at
    // 25 gives floor(2.5) / 2 = 1.
    value = size > 0.f ? std::floor(n * position / size) / (n - 1) : 0.;
  }
  // The 1.001 limit keeps a value just over 1 from rounding, while anything past it, or below 0,
  // starts again at 0.
  if (value > 1.001 || value < 0.)
    value = 0.;
  SetValue(value);
  mMouseDown = true;
  SetDirty(true);
}

IOVSwitchMidiLearn::IOVSwitchMidiLearn(float x, float y, const IBitmap& bitmap, int identifier)
  : IBSwitchControl(x, y, bitmap, identifier)
{
  // Every click toggles learning: a double click's second click must reach
  // the instrument too, or the switch and the gesture would disagree.
  mDblAsSingleClick = true;
}

void IOVSwitchMidiLearn::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  Synth* synth = SynthOf(*this);
  if (mod.R)
  {
    // The mode changes only while the switch is off, and it loads the two-frame bitmap that
    // matches the new mode.
    if (GetValue() != 0. || !GetUI())
      return;
    mLearnMode = !mLearnMode;
    SetBitmap(GetUI()->LoadBitmap(mLearnMode ? "midilearn.png" : "midiunlearn.png", 2));
    SetDirty(true);
    return;
  }
  // The base class toggles the value first, and then the instrument is told to start or stop
  // learning or unlearning according to that value.
  IBSwitchControl::OnMouseDown(x, y, mod);
  if (!synth)
    return;
  if (mLearnMode)
    synth->doMidiLearn(GetValue() > 0.);
  else
    synth->doMidiUnlearn(GetValue() > 0.);
}

// --- Slider ---

IOVSliderControl::IOVSliderControl(float x, float y, float trackLength, const IBitmap& handleBitmap, int paramIdx,
                                   EDirection direction, double gearing)
  : IBSliderControl(x, y, trackLength, handleBitmap, IBitmap(), paramIdx, direction, gearing)
{
  // The cursor stays visible while the handle is dragged.
  mHideCursorOnDrag = false;
}

// --- Corner resizer ---

IOVCornerResizer::IOVCornerResizer(const IRECT& graphicsBounds, float size)
  : ICornerResizerControl(graphicsBounds, size)
{
  // The target is inset one point from the right and bottom edges: bounds of 880 x 512 with size
  // 20 give (861, 493) to (879, 511).
  SetTargetAndDrawRECTs(IRECT(graphicsBounds.R - size + 1.f, graphicsBounds.B - size + 1.f, graphicsBounds.R - 1.f,
                              graphicsBounds.B - 1.f));
}

void IOVCornerResizer::Draw(IGraphics& g)
{
  // Drawn inside the control's own square, which follows every rescale, so
  // that a redraw of the control repaints all of the grip.
  const float inset = 0.2f * mRECT.W();
  const IRECT r(mRECT.L + inset, mRECT.T + inset, mRECT.R - inset, mRECT.B - inset);
  const bool active = mMouseIsOver || g.IsResizingInProcess();
  // The right angle sits at the bottom-right corner. The fill uses alpha 128 instead of 32 while
  // the pointer is over the grip or a resize is under way.
  g.FillTriangle(active ? kActiveColor : kIdleColor, r.L, r.B, r.R, r.T, r.R, r.B, &mBlend);
}
