#pragma once

// The instrument's own editor controls: the program display with its menu,
// the previous/next program buttons, the option menu, the window-size menu
// on the empty panel, the switches, the MIDI-learn switch, the sliders and
// the corner resizer. Main thread only, like every control.

#include <string>

#include "IControls.h"
#include "IPopupMenu.h"

class Synth;

// Shows the current program's number and name. A click on the name opens a
// text field that renames the program; anywhere else, the program menu in
// submenus of 16.
class IOVPresetMenu : public IButtonControlBase
{
public:
  // Names longer than this are cut in the display and the menu.
  static constexpr int kMaxShownChars = 32;
  static constexpr int kProgramsPerSubmenu = 16;

  IOVPresetMenu(const IRECT& numberRect, const IRECT& nameRect);

  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;

  const IRECT& GetNumberRect() const { return mNumberRect; }
  const IRECT& GetNameRect() const { return mNameRect; }
  // The program menu as last opened.
  const IPopupMenu& GetMenu() const { return mMenu; }

private:
  Synth* GetSynth() const;
  void BuildMenu(const Synth& synth);

  IPopupMenu mMenu;
  std::string mNumberText;
  std::string mNameText;
  IRECT mNumberRect;
  IRECT mNameRect;
};

// The previous (-58) or next (-59) program button: pressed while held,
// wrapping around at the ends. The second click of a double click counts.
class IOVUtilityKick : public IButtonControlBase, public IBitmapBase
{
public:
  static constexpr int kPrevious = -58;
  static constexpr int kNext = -59;

  IOVUtilityKick(float x, float y, int identifier, const IBitmap& bitmap);

  void OnInit() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override { DrawBitmap(g); }
  void OnRescale() override;

  int GetIdentifier() const { return mIdentifier; }

private:
  int mIdentifier;
  Synth* mSynth = nullptr;
};

// The invisible button over the background's menu symbol: the program,
// bank, configuration, window and online commands.
class IOVOptionMenu : public IControl
{
public:
  static constexpr int kIdentifier = -61;
  // Top-level positions of the submenus.
  static constexpr int kMidiSettingsItem = 16;
  static constexpr int kWindowSizeItem = 18;
  static constexpr int kGoOnlineItem = 21;

  IOVOptionMenu(const IRECT& bounds, int identifier = kIdentifier);

  void Draw(IGraphics&) override {}
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;

  // The menu as last opened.
  const IPopupMenu& GetMenu() const { return mMenu; }

private:
  Synth* GetSynth() const;
  void BuildMenu(Synth& synth);

  IPopupMenu mMenu;
};

// Lies over the whole panel below every other control: a right click where
// no control takes it offers the window sizes.
class IOVSizeContextControl : public IControl
{
public:
  static constexpr int kIdentifier = -62;
  static constexpr int kSaveWindowSizeItem = 7;

  IOVSizeContextControl(const IRECT& bounds, int identifier = kIdentifier);

  void Draw(IGraphics&) override {}
  void OnInit() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
  // It draws nothing: the pointer entering or leaving it redraws nothing
  // (it would be the whole panel).
  void OnMouseOver(float, float, const IMouseMod&) override {}
  void OnMouseOut() override {}

private:
  IPopupMenu mMenu;
};

// Every switch of the panel. Two states toggle; with three or more, the
// third of the switch that is clicked selects the state.
class IOVSwitchControl : public IBSwitchControl
{
public:
  IOVSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx, bool horizontal = false);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;

private:
  bool mHorizontal;
};

// Switches MIDI learn (or, after a right click while off, unlearn) on and
// off. The instrument turns it off when a gesture completes.
class IOVSwitchMidiLearn : public IBSwitchControl
{
public:
  static constexpr int kIdentifier = -60;

  IOVSwitchMidiLearn(float x, float y, const IBitmap& bitmap, int identifier = kIdentifier);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  bool IsLearnMode() const { return mLearnMode; }

private:
  bool mLearnMode = true;
};

// A slider whose handle jumps to the pointer on a click and follows it
// while dragged.
class IOVSliderControl : public IBSliderControl
{
public:
  IOVSliderControl(float x, float y, float trackLength, const IBitmap& handleBitmap, int paramIdx,
                   EDirection direction, double gearing = 1.);
};

// The corner resizer, drawn as a yellow grip.
class IOVCornerResizer : public ICornerResizerControl
{
public:
  IOVCornerResizer(const IRECT& graphicsBounds, float size);

  void Draw(IGraphics& g) override;

  static constexpr IColor kIdleColor{32, 255, 255, 0};
  static constexpr IColor kActiveColor{128, 255, 255, 0};
};
