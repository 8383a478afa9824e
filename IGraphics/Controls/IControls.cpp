/*
 * Implements the stock knob, slider, switch, button, bitmap, text and corner-resizer controls on
 * top of IControl. The knob and slider bases share two file-local helpers. DragRelative turns
 * pointer movement into a value, adding it to the control's mDragValue, which OnMouseDown seeds
 * from the current value. WheelStep nudges the value for each wheel notch. Pointer handlers store
 * values with SetValue and then call SetDirty(true), which clamps them into 0..1 and sends any
 * bound parameter, while SetDirty(false) only redraws. Bitmap controls mix in IBitmapBase for
 * frame drawing and reload their bitmaps in OnRescale, which does nothing before a graphics
 * context is attached.
 */
#include "IControls.h"

#include <algorithm>

#include "IGraphics.h"
#include "IKitParameter.h"

namespace
{
// Counts only a stepped parameter with a positive step, so a stepped parameter whose step is 0 is
// handled as continuous here.
bool IsSteppedParam(const IParam* param)
{
  return param && param->GetStepped() && param->GetStep() > 0.;
}

// Relative dragging for knobs and sliders: the movement over the bounds,
// divided by the gearing (ten times finer with Shift or Control).
void DragRelative(IControl& control, double& dragValue, float dX, float dY, EDirection direction,
                  const IRECT& bounds, double gearing, const IMouseMod& mod)
{
  // With gearing 4 on a knob 100 units high, a 10-unit downward drag adds 10 / -100 / 4 = -0.025,
  // and with Shift or Control it adds -0.0025.
  const double gear = (mod.S || mod.C) ? gearing * 10. : gearing;
  if (gear <= 0.)
    return;
  // T - B is the negative height, so a downward drag lowers the value while a rightward drag
  // raises it; an axis of zero size changes nothing.
  if (direction == EDirection::Vertical && bounds.H() > 0.f)
    dragValue += dY / static_cast<double>(bounds.T - bounds.B) / gear;
  else if (direction == EDirection::Horizontal && bounds.W() > 0.f)
    dragValue += dX / static_cast<double>(bounds.R - bounds.L) / gear;
  dragValue = std::clamp(dragValue, 0., 1.);
  // A stepped parameter shows only the values it can take.
  const IParam* param = control.GetParam();
  // dragValue keeps the unquantised sum, so small drags on a stepped parameter add up until they
  // reach the next value.
  control.SetValue(IsSteppedParam(param) ? param->ToNormalized(param->FromNormalized(dragValue)) : dragValue);
  control.SetDirty(true);
}

void WheelStep(IControl& control, float d, const IMouseMod& mod)
{
  const IParam* param = control.GetParam();
  double value = control.GetValue();
  if (IsSteppedParam(param))
  {
    // Only the sign of d counts here: any upward notch moves exactly one step.
    if (d == 0.f)
      return;
    const double plain = param->FromNormalized(value) + (d > 0.f ? param->GetStep() : -param->GetStep());
    value = param->ToNormalized(plain);
  }
  else
    value += d * ((mod.S || mod.C) ? 0.001 : 0.01);
  control.SetValue(value);
  control.SetDirty(true);
}

// Knobs and sliders hide the pointer while dragged, when they are asked to.
void HideCursorForDrag(IControl& control, bool wanted, bool hide)
{
  if (wanted && control.GetUI())
    control.GetUI()->HideMouseCursor(hide, true);
}

IRECT FrameAt(float x, float y, const IBitmap& bitmap)
{
  return IRECT::MakeXYWH(x, y, static_cast<float>(bitmap.FW()), static_cast<float>(bitmap.FH()));
}
} // namespace

// --- Knob base ---

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction, double gearing)
  : IControl(bounds, paramIdx), mDirection(direction), mGearing(gearing)
{
}

void IKnobControlBase::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDown = true;
  // Seeding from the current value makes a drag continue from where the knob is, including values
  // the host has set.
  mDragValue = GetValue();
  HideCursorForDrag(*this, mHideCursorOnDrag, true);
  IControl::OnMouseDown(x, y, mod);
}

void IKnobControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  HideCursorForDrag(*this, mHideCursorOnDrag, false);
  mMouseDown = false;
  SetDirty(false);
}

void IKnobControlBase::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  DragRelative(*this, mDragValue, dX, dY, mDirection, mRECT, mGearing, mod);
}

void IKnobControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  WheelStep(*this, d, mod);
}

// --- Slider base ---

ISliderControlBase::ISliderControlBase(const IRECT& bounds, int paramIdx, EDirection direction, double gearing,
                                       float handleSize)
  : IControl(bounds, paramIdx), mDirection(direction), mGearing(gearing), mHandleSize(handleSize),
    mTrackBounds(bounds)
{
}

bool ISliderControlBase::ParamIsStepped() const
{
  const IParam* param = GetParam();
  // Unlike IsSteppedParam, a step of 0 counts as stepped here, so such a slider neither jumps on
  // click nor follows the pointer.
  return param && param->GetStepped();
}

void ISliderControlBase::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDown = true;
  // A click jumps an unstepped value to the pointer and sends it; a stepped one keeps its value
  // until it is dragged.
  if (!ParamIsStepped())
    SnapToMouse(x, y, mDirection, mTrackBounds, kNoValIdx, 0., 1.);
  // Read after the snap so that a relative drag continues from the snapped value.
  mDragValue = GetValue();
  HideCursorForDrag(*this, mHideCursorOnDrag, true);
  IControl::OnMouseDown(x, y, mod);
}

void ISliderControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  HideCursorForDrag(*this, mHideCursorOnDrag, false);
  mMouseDown = false;
  SetDirty(false);
}

void ISliderControlBase::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  // The handle follows the pointer absolutely when the cursor stays visible, or for touches with
  // touchID > 0.
  if ((!mHideCursorOnDrag || mod.touchID > 0) && !ParamIsStepped())
  {
    SnapToMouse(x, y, mDirection, mTrackBounds, kNoValIdx, 0., 1.);
    return;
  }
  DragRelative(*this, mDragValue, dX, dY, mDirection, mTrackBounds, mGearing, mod);
}

void ISliderControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  WheelStep(*this, d, mod);
}

void ISliderControlBase::OnResize()
{
  mTrackBounds = mRECT;
  SetDirty(false);
}

// --- Switch base ---

ISwitchControlBase::ISwitchControlBase(const IRECT& bounds, int paramIdx, IActionFunction action, int numStates)
  : IControl(bounds, paramIdx, std::move(action)), mNumStates(numStates)
{
}

void ISwitchControlBase::OnInit()
{
  if (const IParam* param = GetParam())
    mNumStates = static_cast<int>(param->GetMax() - param->GetMin()) + 1;
}

void ISwitchControlBase::OnMouseDown(float, float, const IMouseMod&)
{
  if (mNumStates <= 2)
    SetValue(GetValue() < 0.5 ? 1. : 0.);
  else
  {
    // With 4 states the values run 0, 0.333, 0.667, 1; the next click gives 1.333, which wraps to
    // 0.
    double value = GetValue() + 1. / (mNumStates - 1);
    // Room for the rounding of repeated additions of 1 / (N - 1).
    if (value > 1.0000000000000002)
      value = 0.;
    SetValue(value);
  }
  mMouseDown = true;
  SetDirty(true);
}

void ISwitchControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  mMouseDown = false;
  SetDirty(false);
}

void ISwitchControlBase::SetStateDisabled(int state, bool disabled)
{
  if (state < 0)
    return;
  if (static_cast<size_t>(state) >= mDisabledStates.size())
    mDisabledStates.resize(static_cast<size_t>(state) + 1, false);
  mDisabledStates[static_cast<size_t>(state)] = disabled;
  SetDirty(false);
}

bool ISwitchControlBase::GetStateDisabled(int state) const
{
  // Negative states and states beyond the list read as enabled.
  return state >= 0 && static_cast<size_t>(state) < mDisabledStates.size() &&
         mDisabledStates[static_cast<size_t>(state)];
}

// --- Button base ---

IButtonControlBase::IButtonControlBase(const IRECT& bounds, IActionFunction action)
  : IControl(bounds, kNoParameter, std::move(action))
{
  mDblAsSingleClick = true;
}

void IButtonControlBase::OnMouseDown(float, float, const IMouseMod&)
{
  // The button has no parameter, so SetDirty(true) only redraws and runs the action, which by
  // default starts the 100 ms animation of DefaultClickActionFunc.
  SetValue(1.);
  SetDirty(true);
}

void IButtonControlBase::OnEndAnimation()
{
  SetValue(0.);
  IControl::OnEndAnimation();
}

// --- Bitmap controls ---

IBKnobControl::IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
  : IKnobControlBase(FrameAt(x, y, bitmap), paramIdx, direction, gearing), IBitmapBase(bitmap, *this)
{
}

void IBKnobControl::OnRescale()
{
  if (GetUI())
    RescaleBitmap(*GetUI());
}

// A vertical slider at (10, 20) with trackLength 200 and a 30 x 20 handle frame gets the rectangle
// (10, 20, 40, 220) and a handle size of 20.
IBSliderControl::IBSliderControl(float x, float y, float trackLength, const IBitmap& handleBitmap,
                                 const IBitmap& trackBitmap, int paramIdx, EDirection direction, double gearing)
  : ISliderControlBase(direction == EDirection::Vertical
                         ? IRECT(x, y, x + handleBitmap.FW(), y + trackLength)
                         : IRECT(x, y, x + trackLength, y + handleBitmap.FH()),
                       paramIdx, direction, gearing,
                       static_cast<float>(direction == EDirection::Vertical ? handleBitmap.FH() : handleBitmap.FW())),
    IBitmapBase(handleBitmap, *this), mTrackBitmap(trackBitmap)
{
}

void IBSliderControl::OnResize()
{
  const float handleW = static_cast<float>(mBitmap.FW());
  const float handleH = static_cast<float>(mBitmap.FH());
  // A valid track bitmap makes the track its own size, centred in the rectangle; without one, the
  // track is a strip of the handle's breadth that spans the full length.
  if (mTrackBitmap.IsValid())
    mTrackBounds = mRECT.GetCentredInside(static_cast<float>(mTrackBitmap.FW()), static_cast<float>(mTrackBitmap.FH()));
  else if (mDirection == EDirection::Vertical)
    mTrackBounds = IRECT(mRECT.MW() - 0.5f * handleW, mRECT.T, mRECT.MW() + 0.5f * handleW, mRECT.B);
  else
    mTrackBounds = IRECT(mRECT.L, mRECT.MH() - 0.5f * handleH, mRECT.R, mRECT.MH() + 0.5f * handleH);
  SetDirty(false);
}

void IBSliderControl::Draw(IGraphics& g)
{
  if (mTrackBitmap.IsValid())
    g.DrawBitmap(mTrackBitmap,
                 mRECT.GetCentredInside(static_cast<float>(mTrackBitmap.FW()), static_cast<float>(mTrackBitmap.FH())),
                 1, &mBlend);
  const float handleW = static_cast<float>(mBitmap.FW());
  const float handleH = static_cast<float>(mBitmap.FH());
  const float value = static_cast<float>(GetValue());
  float x = mTrackBounds.L;
  float y = mTrackBounds.T;
  if (mDirection == EDirection::Vertical)
    y += (mTrackBounds.H() - handleH) * (1.f - value);
  else
    x += (mTrackBounds.W() - handleW) * value;
  g.DrawBitmap(mBitmap, IRECT::MakeXYWH(x, y, handleW, handleH), 1, &mBlend);
}

void IBSliderControl::OnRescale()
{
  if (!GetUI())
    return;
  RescaleBitmap(*GetUI());
  mTrackBitmap = GetUI()->GetScaledBitmap(mTrackBitmap);
}

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
  : ISwitchControlBase(FrameAt(x, y, bitmap), paramIdx, nullptr, bitmap.N()), IBitmapBase(bitmap, *this)
{
}

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod&)
{
  // Steps by the bitmap's frame count, not by mNumStates: with 3 frames the values run 0, 0.5, 1,
  // then 1.5 wraps to 0, and a single frame toggles between 0 and 1.
  const int n = mBitmap.N();
  double value = GetValue() + (n < 2 ? 1. : 1. / (n - 1));
  if (value > 1.001)
    value = 0.;
  SetValue(value);
  mMouseDown = true;
  SetDirty(true);
}

void IBSwitchControl::OnRescale()
{
  if (GetUI())
    RescaleBitmap(*GetUI());
}

IBitmapControl::IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx, EBlend blend)
  : IControl(FrameAt(x, y, bitmap), paramIdx), IBitmapBase(bitmap, *this)
{
  mBlend.mMethod = blend;
}

void IBitmapControl::OnRescale()
{
  if (GetUI())
    RescaleBitmap(*GetUI());
}

// --- Text ---

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& background,
                           bool setBoundsBasedOnStr)
  : IControl(bounds), mStr(str ? str : ""), mBGColor(background), mSetBoundsBasedOnStr(setBoundsBasedOnStr)
{
  mText = text;
}

void ITextControl::OnInit()
{
  // Measuring needs the graphics context, which is known only once the control is attached, so
  // sizing waits for OnInit.
  if (mSetBoundsBasedOnStr)
    SetBoundsBasedOnStr();
}

void ITextControl::Draw(IGraphics& g)
{
  if (mBGColor.A > 0)
    g.FillRect(mBGColor, mRECT, &mBlend);
  // The text field over this control shows the string while it is edited.
  if (!mStr.empty() && g.GetControlInTextEntry() != this)
    g.DrawText(mText, mStr.c_str(), mRECT, &mBlend);
}

void ITextControl::SetStr(const char* str)
{
  const std::string next = str ? str : "";
  if (next == mStr)
    return;
  mStr = next;
  if (mSetBoundsBasedOnStr)
    SetBoundsBasedOnStr();
  SetDirty(false);
}

void ITextControl::SetBoundsBasedOnStr()
{
  if (!GetUI())
    return;
  // MeasureText fills the copy with the text's extent; a rectangle of that size is centred on the
  // old one, so repeated calls keep the centre in place.
  IRECT measured = mRECT;
  GetUI()->MeasureText(mText, mStr.c_str(), measured);
  SetTargetAndDrawRECTs(mRECT.GetCentredInside(measured.W(), measured.H()));
}

// --- Corner resizer ---

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size)
  : IControl(IRECT(graphicsBounds.R - size, graphicsBounds.B - size, graphicsBounds.R, graphicsBounds.B)),
    mSize(size), mInitialGraphicsBounds(graphicsBounds)
{
}

void ICornerResizerControl::OnRescale()
{
  if (!GetUI())
    return;
  // Dividing by the draw scale keeps the square at mSize window points: a size of 20 at scale 2 is
  // 10 editor units.
  const float side = mSize / GetUI()->GetDrawScale();
  const float w = static_cast<float>(GetUI()->Width());
  const float h = static_cast<float>(GetUI()->Height());
  SetTargetAndDrawRECTs(IRECT(w - side, h - side, w, h));
}

void ICornerResizerControl::OnMouseDown(float, float, const IMouseMod&)
{
  if (GetUI())
    GetUI()->StartDragResize();
}

void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  if (GetUI())
    GetUI()->Resize(static_cast<int>(mInitialGraphicsBounds.W()), static_cast<int>(mInitialGraphicsBounds.H()), 1.f,
                    true);
}

void ICornerResizerControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  // The cursor is swapped only on entry, which is checked before the base call sets mMouseIsOver,
  // and the previous cursor is kept for OnMouseOut.
  if (!mMouseIsOver && GetUI())
    mPrevCursor = GetUI()->SetMouseCursor(ECursor::SIZENWSE);
  IControl::OnMouseOver(x, y, mod);
}

void ICornerResizerControl::OnMouseOut()
{
  if (mMouseIsOver && GetUI())
    GetUI()->SetMouseCursor(mPrevCursor);
  IControl::OnMouseOut();
}

void ICornerResizerControl::Draw(IGraphics& g)
{
  // The triangle is brighter (alpha 160 against 64) while hovered or during a drag resize, and it
  // covers the lower-right half of the square.
  const bool active = mMouseIsOver || g.IsResizingInProcess();
  g.FillTriangle(active ? IColor(160, 255, 255, 255) : IColor(64, 255, 255, 255), mRECT.L, mRECT.B, mRECT.R, mRECT.T,
                 mRECT.R, mRECT.B, &mBlend);
}
