#pragma once

#include <string>
#include <vector>

#include "IControl.h"

// The standard controls: bases for knobs, sliders, switches and buttons, and
// the bitmap knob, slider, switch, plain bitmap, text and corner resizer built
// on them. Main thread only.

// Turns vertical (or horizontal) pointer movement into a value: moving down
// lowers it; Shift or Control makes the movement ten times finer. A gearing
// of 4 sweeps the range over four times the control's height.
class IKnobControlBase : public IControl
{
public:
  IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter, EDirection direction = EDirection::Vertical,
                   double gearing = 4.);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  // One step of a stepped parameter per notch, else 0.01 (0.001 fine).
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

  void SetGearing(double gearing) { mGearing = gearing; }
  double GetGearing() const { return mGearing; }
  void SetHideCursorOnDrag(bool hide) { mHideCursorOnDrag = hide; }
  bool IsMouseDown() const { return mMouseDown; }

protected:
  EDirection mDirection;
  double mGearing;
  bool mHideCursorOnDrag = true;
  bool mMouseDown = false;
  double mDragValue = 0.;
};

// A handle on a track. A click puts an unstepped value where the pointer is;
// dragging is relative like a knob's while the cursor hides, else the handle
// follows the pointer.
class ISliderControlBase : public IControl
{
public:
  ISliderControlBase(const IRECT& bounds, int paramIdx = kNoParameter, EDirection direction = EDirection::Vertical,
                     double gearing = 1., float handleSize = 0.f);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  // The track is the whole rectangle.
  void OnResize() override;

  void SetHideCursorOnDrag(bool hide) { mHideCursorOnDrag = hide; }
  const IRECT& GetTrackBounds() const { return mTrackBounds; }
  bool IsMouseDown() const { return mMouseDown; }

protected:
  bool ParamIsStepped() const;

  EDirection mDirection;
  double mGearing;
  bool mHideCursorOnDrag = true;
  float mHandleSize;
  IRECT mTrackBounds;
  bool mMouseDown = false;
  double mDragValue = 0.;
};

// Steps through numStates values on every click; a bound parameter decides
// the number of states.
class ISwitchControlBase : public IControl
{
public:
  ISwitchControlBase(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr,
                     int numStates = 2);

  void OnInit() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;

  int GetNumStates() const { return mNumStates; }
  void SetStateDisabled(int state, bool disabled);
  bool GetStateDisabled(int state) const;

protected:
  int mNumStates;
  std::vector<bool> mDisabledStates;
  bool mMouseDown = false;
};

// Shows its pressed state for the length of its click animation; a double
// click counts as another click.
class IButtonControlBase : public IControl
{
public:
  explicit IButtonControlBase(const IRECT& bounds, IActionFunction action = DefaultClickActionFunc);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnEndAnimation() override;
};

// A film-strip knob: the frame for its value, one frame's size at (x, y).
class IBKnobControl : public IKnobControlBase, public IBitmapBase
{
public:
  IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction = EDirection::Vertical,
                double gearing = 4.);

  void Draw(IGraphics& g) override { DrawBitmap(g); }
  void OnRescale() override;
};

// A handle bitmap on an optional track bitmap; trackLength units long.
class IBSliderControl : public ISliderControlBase, public IBitmapBase
{
public:
  IBSliderControl(float x, float y, float trackLength, const IBitmap& handleBitmap, const IBitmap& trackBitmap,
                  int paramIdx, EDirection direction = EDirection::Vertical, double gearing = 1.);

  void Draw(IGraphics& g) override;
  // The track: the track bitmap centred, else the full length and the
  // handle's breadth, centred.
  void OnResize() override;
  void OnRescale() override;
  const IBitmap& GetTrackBitmap() const { return mTrackBitmap; }

protected:
  IBitmap mTrackBitmap;
};

// A switch with one bitmap frame per state.
class IBSwitchControl : public ISwitchControlBase, public IBitmapBase
{
public:
  IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);

  // The next frame's value; past the last frame back to 0.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override { DrawBitmap(g); }
  void OnRescale() override;
};

// A bitmap showing the frame for its value.
class IBitmapControl : public IControl, public IBitmapBase
{
public:
  IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter,
                 EBlend blend = EBlend::Default);

  void Draw(IGraphics& g) override { DrawBitmap(g); }
  void OnRescale() override;
};

// A string on a background colour.
class ITextControl : public IControl
{
public:
  ITextControl(const IRECT& bounds, const char* str = "", const IText& text = IText(),
               const IColor& background = COLOR_TRANSPARENT, bool setBoundsBasedOnStr = false);

  void Draw(IGraphics& g) override;
  void OnInit() override;
  // Stores a different string (re-measured when the bounds follow it).
  void SetStr(const char* str);
  const char* GetStr() const { return mStr.c_str(); }
  void SetBoundsBasedOnStr();

protected:
  std::string mStr;
  IColor mBGColor;
  bool mSetBoundsBasedOnStr;
};

// Drags the editor's scale (or size) from the bottom-right corner; a double
// click returns to the size and scale it was made with. Kept outside the
// control list and hit first.
class ICornerResizerControl : public IControl
{
public:
  ICornerResizerControl(const IRECT& graphicsBounds, float size);

  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  // A square of `size` window points in the editor's corner.
  void OnRescale() override;

protected:
  float mSize;
  IRECT mInitialGraphicsBounds;
  ECursor mPrevCursor = ECursor::ARROW;
};
