/*
 * Implements the base control: value slots, parameter lookup through the delegate, default pointer
 * handling, geometry, timed animation and the frame drawing of IBitmapBase. Values change in two
 * steps. SetValue only stores a value, and SetDirty clamps it into 0..1, marks the control for
 * redraw and, when asked, sends bound values and runs the action function. Parameter lookup and
 * prompts need SetGraphicsAndDelegate first; until then GetParam returns null and timing uses the
 * steady clock.
 */
#include "IControl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "IGraphics.h"
#include "IGraphicsEditorDelegate.h"
#include "IKitParameter.h"

const IControl::IAnimationFunction IControl::DefaultAnimationFunc = [](IControl* control) {
  // A duration of 0 or less gives infinite progress, so the animation ends on its first frame.
  if (control->GetAnimationProgress() > 1.)
    control->OnEndAnimation();
};

const IControl::IActionFunction IControl::DefaultClickActionFunc = [](IControl* control) {
  control->SetAnimation(DefaultAnimationFunc, 100.);
};

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
  : mRECT(bounds), mTargetRECT(bounds), mVals{{paramIdx, 0.}}, mActionFunc(std::move(action))
{
}

IControl::IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction action)
  : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(action))
{
  for (int paramIdx : params)
    mVals.push_back({paramIdx, 0.});
  if (mVals.empty())
    mVals.push_back({kNoParameter, 0.});
}

void IControl::SetGraphicsAndDelegate(IGraphics* graphics, IGEditorDelegate* delegate)
{
  mGraphics = graphics;
  mDelegate = delegate;
}

// --- Pointer ---

void IControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (mod.R)
    PromptUserInput(GetValIdxForPos(x, y));
}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod&)
{
  SetValueToDefault(GetValIdxForPos(x, y));
}

void IControl::OnMouseOver(float, float, const IMouseMod&)
{
  if (!mMouseIsOver)
  {
    mMouseIsOver = true;
    SetDirty(false);
  }
}

void IControl::OnMouseOut()
{
  if (mMouseIsOver)
  {
    mMouseIsOver = false;
    SetDirty(false);
  }
}

void IControl::OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx)
{
  const IParam* param = GetParam(valIdx);
  if (!selectedMenu || valIdx < 0 || !param || mPromptDisabled || selectedMenu->GetChosenItemIdx() < 0)
    return;
  // The chosen item index is treated as a plain parameter value and sent as user input; a negative
  // index, meaning no choice, is ignored.
  SetValueFromUserInput(param->ToNormalized(selectedMenu->GetChosenItemIdx()), valIdx);
}

void IControl::PromptUserInput(int valIdx)
{
  const IParam* param = GetParam(valIdx);
  if (valIdx < 0 || !param || mPromptDisabled || !mGraphics)
    return;
  // A list of texts gets a menu over the control; a number a small field.
  const IRECT bounds = param->NDisplayTexts() > 0 ? mRECT : mRECT.GetCentredInside(40.f, 16.f);
  mGraphics->PromptUserInput(*this, bounds, valIdx);
  SetDirty(false);
}

// --- Values ---

IControl::ValueSlot* IControl::Slot(int valIdx)
{
  valIdx = ClampValIdx(valIdx);
  // A one-slot control maps every index to slot 0; with several slots, -1 and indices past the end
  // give null, so GetValue returns 0 and GetParamIdx returns kNoParameter for them.
  return valIdx >= 0 && valIdx < NVals() ? &mVals[static_cast<size_t>(valIdx)] : nullptr;
}

const IControl::ValueSlot* IControl::Slot(int valIdx) const
{
  return const_cast<IControl*>(this)->Slot(valIdx);
}

double IControl::GetValue(int valIdx) const
{
  const ValueSlot* slot = Slot(valIdx);
  return slot ? slot->value : 0.;
}

int IControl::GetParamIdx(int valIdx) const
{
  const ValueSlot* slot = Slot(valIdx);
  return slot ? slot->paramIdx : kNoParameter;
}

int IControl::LinkedToParam(int paramIdx) const
{
  for (int v = 0; v < NVals(); ++v)
    if (mVals[static_cast<size_t>(v)].paramIdx == paramIdx)
      return v;
  return -1;
}

const IParam* IControl::GetParam(int valIdx) const
{
  const int paramIdx = GetParamIdx(valIdx);
  // Null before the delegate is set and for unbound slots.
  return paramIdx >= 0 && mDelegate ? mDelegate->GetParam(paramIdx) : nullptr;
}

void IControl::SetParamIdx(int paramIdx, int valIdx)
{
  if (ValueSlot* slot = Slot(valIdx))
    slot->paramIdx = paramIdx;
  SetDirty(false);
}

int IControl::GetValIdxForPos(float, float) const
{
  return NVals() == 1 ? 0 : kNoValIdx;
}

void IControl::SetValueFromDelegate(double value, int valIdx)
{
  // The user's hand wins over the host while the pointer holds the control.
  if (mGraphics && mGraphics->ControlIsCaptured(*this))
    return;
  const ValueSlot* slot = Slot(valIdx);
  // An equal value causes no redraw, and SetDirty(false) redraws without sending the value back to
  // the delegate it came from.
  if (slot && value != slot->value)
  {
    SetValue(value, valIdx);
    SetDirty(false);
  }
}

void IControl::SetValueFromUserInput(double value, int valIdx)
{
  const ValueSlot* slot = Slot(valIdx);
  if (slot && value != slot->value)
  {
    SetValue(value, valIdx);
    // Unlike a value from the delegate, this one is sent on and runs the action function.
    SetDirty(true, valIdx);
  }
}

void IControl::SetValueToDefault(int valIdx)
{
  valIdx = ClampValIdx(valIdx);
  for (int v = 0; v < NVals(); ++v)
  {
    // kNoValIdx resets every bound slot; unbound slots keep their values.
    if (valIdx >= 0 && v != valIdx)
      continue;
    if (const IParam* param = GetParam(v))
      mVals[static_cast<size_t>(v)].value = param->GetDefault(true);
  }
  SetDirty(true, valIdx);
}

void IControl::SetValue(double value, int valIdx)
{
  // A value computed from a degenerate rectangle must not poison the slot.
  if (std::isnan(value))
    return;
  valIdx = ClampValIdx(valIdx);
  for (int v = 0; v < NVals(); ++v)
    if (valIdx < 0 || v == valIdx)
      mVals[static_cast<size_t>(v)].value = value;
}

void IControl::SetDirty(bool triggerAction, int valIdx)
{
  valIdx = ClampValIdx(valIdx);
  mDirty = true;
  for (int v = 0; v < NVals(); ++v)
  {
    if (valIdx >= 0 && v != valIdx)
      continue;
    ValueSlot& slot = mVals[static_cast<size_t>(v)];
    // Clamping happens even without triggerAction, so a plain redraw also brings a stored 1.2 back
    // to 1.
    slot.value = std::clamp(slot.value, 0., 1.);
    if (triggerAction && slot.paramIdx >= 0)
    {
      // Through the context, UpdatePeers also runs for this slot; without a context, the value
      // goes straight to the delegate.
      if (mGraphics)
      {
        mGraphics->SendParameterValueFromUI(slot.paramIdx, slot.value);
        mGraphics->UpdatePeers(this, v);
      }
      else if (mDelegate)
        mDelegate->SendParameterValueFromUI(slot.paramIdx, slot.value);
    }
  }
  // The action function runs once per call, after all slots are handled, and also for unbound
  // controls.
  if (triggerAction && mActionFunc)
    mActionFunc(this);
}

void IControl::SnapToMouse(float x, float y, EDirection direction, const IRECT& bounds, int valIdx,
                           double minClip, double maxClip)
{
  // Vertical bounds with T = 0 and B = 100 and y = 25 give 1 - 25 / 100 = 0.75, quantised to
  // 0.001; a pointer outside the bounds is clamped to the edge first, and an axis of zero size
  // gives 0.
  x = std::clamp(x, bounds.L, bounds.R);
  y = std::clamp(y, bounds.T, bounds.B);
  double value = 0.;
  if (direction == EDirection::Horizontal)
    value = bounds.W() > 0.f ? (x - bounds.L) / bounds.W() : 0.;
  else
    value = bounds.H() > 0.f ? 1. - (y - bounds.T) / bounds.H() : 0.;
  value = std::round(value / 0.001) * 0.001;
  SetValue(std::clamp(value, minClip, maxClip), valIdx);
  SetDirty(true, valIdx);
}

// --- Geometry and visibility ---

void IControl::SetPosition(float x, float y)
{
  // Both rectangles move by the same delta, so a target rectangle that differs from the drawn one
  // keeps its offset.
  const float dx = std::max(x, 0.f) - mRECT.L;
  const float dy = std::max(y, 0.f) - mRECT.T;
  mRECT = mRECT.GetTranslated(dx, dy);
  mTargetRECT = mTargetRECT.GetTranslated(dx, dy);
  OnResize();
}

void IControl::SetSize(float width, float height)
{
  mRECT = IRECT::MakeXYWH(mRECT.L, mRECT.T, std::max(width, 0.f), std::max(height, 0.f));
  mTargetRECT = mRECT;
  OnResize();
}

void IControl::Hide(bool hide)
{
  mHide = hide;
  SetDirty(false);
}

void IControl::SetDisabled(bool disable)
{
  mDisabled = disable;
  mBlend.mWeight = disable ? 0.25f : 1.f;
  SetDirty(false);
}

bool IControl::IsHit(float x, float y) const
{
  return !mTargetRECT.Empty() && mTargetRECT.Contains(x, y);
}

// --- Animation ---

namespace
{
double SteadyNowMs()
{
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

void IControl::SetAnimation(IAnimationFunction func, double durationMs)
{
  mAnimationFunc = std::move(func);
  StartAnimation(durationMs);
}

void IControl::StartAnimation(double durationMs)
{
  mAnimationStartTime = mGraphics ? mGraphics->NowMs() : SteadyNowMs();
  mAnimationDuration = durationMs;
}

double IControl::GetAnimationProgress() const
{
  if (mAnimationDuration <= 0.)
    return std::numeric_limits<double>::infinity();
  const double now = mGraphics ? mGraphics->NowMs() : SteadyNowMs();
  return (now - mAnimationStartTime) / mAnimationDuration;
}

void IControl::Animate()
{
  if (!mAnimationFunc)
    return;
  // The function may end the animation, which clears the member it runs in.
  const IAnimationFunction func = mAnimationFunc;
  func(this);
}

void IControl::OnEndAnimation()
{
  // Clearing the function makes IsDirty fall back to the dirty flag, which SetDirty(false) sets
  // for one last redraw.
  mAnimationFunc = nullptr;
  SetDirty(false);
  if (mAnimationEndActionFunc)
    mAnimationEndActionFunc(this);
}

// --- Bitmap mix-in ---

void IBitmapBase::DrawBitmap(IGraphics& g)
{
  const int n = mBitmap.N();
  int frame = 1;
  // Frames are 1-based: with 5 frames and value 0.6, int(4 * 0.6 + 0.5) + 1 = 3, and a bitmap with
  // one frame uses frame 1.
  if (n >= 2)
    frame = std::clamp(static_cast<int>((n - 1) * mControl.GetValue() + 0.5) + 1, 1, n);
  const IRECT bounds = mControl.GetRECT().GetCentredInside(static_cast<float>(mBitmap.FW()),
                                                            static_cast<float>(mBitmap.FH()));
  g.DrawBitmap(mBitmap, bounds, frame, &mControl.GetBlend());
}

void IBitmapBase::RescaleBitmap(IGraphics& g)
{
  mBitmap = g.GetScaledBitmap(mBitmap);
}
