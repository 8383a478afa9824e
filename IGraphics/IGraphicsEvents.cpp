// Pointer and key events, their routing to controls, the pointer capture and
// the host gestures (begin edit ... end edit) around what controls change.

#include <algorithm>

#include "IControls.h"
#include "IGraphics.h"
#include "IGraphicsEditorDelegate.h"

// Resolves which control a pointer event at (x, y) belongs to. A control already captured for
// touchID wins wherever the pointer is. Otherwise a shown corner resizer under the point comes
// before any control. Only then are the controls searched, and a hover search runs only when
// mouse-over is enabled. With capture, the result is bound to touchID until released. A captured
// control is returned early, so it is never pushed twice.
IControl* IGraphics::GetMouseControl(float x, float y, bool capture, bool mouseOver, int touchID)
{
  if (IControl* captured = GetCapturedControl(touchID))
    return captured;

  IControl* found = nullptr;
  int foundIdx = -1;
  if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->GetRECT().Contains(x, y))
    found = mCornerResizer.get();
  else if (!mouseOver || mEnableMouseOver)
  {
    // The background (index 0) never takes mouse-over.
    const int lowest = mouseOver ? 1 : 0;
    // Later controls are drawn on top, so the search runs from the end. With 5 controls, index 4
    // is tested first, and the first hit stops the search.
    for (int i = NControls() - 1; i >= lowest; --i)
    {
      IControl& control = *mControls[static_cast<size_t>(i)];
      if (control.IsHidden() || control.GetIgnoreMouse())
        continue;
      // A disabled control still takes the event when its flag for this kind of event (hover or
      // mouse events) allows it.
      if (control.IsDisabled() &&
          !(mouseOver ? control.GetMouseOverWhenDisabled() : control.GetMouseEventsWhenDisabled()))
        continue;
      if (control.IsHit(x, y))
      {
        found = &control;
        foundIdx = i;
        break;
      }
    }
  }
  if (capture && found)
    mCaptured.push_back({touchID, found});
  // Stays -1 when the resizer or nothing was found, since foundIdx is only set in the control
  // loop.
  if (mouseOver)
    mMouseOverIdx = foundIdx;
  return found;
}

IControl* IGraphics::GetCapturedControl(int touchID) const
{
  for (const Capture& capture : mCaptured)
    if (capture.touchID == touchID)
      return capture.control;
  return nullptr;
}

bool IGraphics::ControlIsCaptured(const IControl& control) const
{
  return std::any_of(mCaptured.begin(), mCaptured.end(),
                     [&](const Capture& capture) { return capture.control == &control; });
}

// Ends the gesture of every captured control except keepGestureOf, whose gesture stays open for
// the caller to end. It also shows a hidden cursor again.
void IGraphics::ReleaseMouseCapture(const IControl* keepGestureOf)
{
  // Moved out first: ending a gesture calls into the delegate, which may
  // come back here.
  std::vector<Capture> released;
  released.swap(mCaptured);
  for (const Capture& capture : released)
    if (capture.control != keepGestureOf)
      EndGesture(*capture.control);
  if (mCursorHidden)
    HideMouseCursor(false, true);
}

// --- Gestures ---

bool IGraphics::InGesture(int paramIdx) const
{
  return std::find(mOpenGestures.begin(), mOpenGestures.end(), paramIdx) != mOpenGestures.end();
}

// Each bound value slot (paramIdx >= 0) opens one host gesture. A parameter already open, through
// another slot or another touch, is not begun twice, so every begin has exactly one end.
void IGraphics::BeginGesture(const IControl& control)
{
  for (int v = 0; v < control.NVals(); ++v)
  {
    const int paramIdx = control.GetParamIdx(v);
    if (paramIdx >= 0 && !InGesture(paramIdx))
    {
      mOpenGestures.push_back(paramIdx);
      mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
    }
  }
}

// Only parameters found in mOpenGestures are ended, so an EndGesture with no matching begin, or a
// second one, sends nothing to the host.
void IGraphics::EndGesture(const IControl& control)
{
  for (int v = 0; v < control.NVals(); ++v)
  {
    const int paramIdx = control.GetParamIdx(v);
    const auto open = std::find(mOpenGestures.begin(), mOpenGestures.end(), paramIdx);
    if (paramIdx >= 0 && open != mOpenGestures.end())
    {
      mOpenGestures.erase(open);
      mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
    }
  }
}

void IGraphics::EndAllGestures()
{
  // Swapped out first, so the list is already empty if ending a gesture calls back into the
  // context.
  std::vector<int> open;
  open.swap(mOpenGestures);
  for (int paramIdx : open)
    mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
}

void IGraphics::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  // A value outside any pointer gesture (wheel, double-click, menu, text
  // field, key) still reaches the host as one begin, the value, one end.
  if (InGesture(paramIdx))
  {
    // Inside an open gesture the value goes alone; the gesture's end comes with EndGesture.
    mDelegate.SendParameterValueFromUI(paramIdx, normalizedValue);
    return;
  }
  mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
  mDelegate.SendParameterValueFromUI(paramIdx, normalizedValue);
  mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
}

// --- Pointer events ---

void IGraphics::OnMouseDown(const std::vector<IMouseInfo>& points)
{
  // Only a single-point press is remembered; scale-mode drag resizing measures from it.
  if (points.size() == 1)
  {
    mMouseDownX = points[0].x;
    mMouseDownY = points[0].y;
  }
  for (const IMouseInfo& point : points)
  {
    IControl* control = GetMouseControl(point.x, point.y, true, false, point.ms.touchID);
    if (!control)
      continue;
    const int valIdx = control->GetValIdxForPos(point.x, point.y);
    // A position that maps to no value slot (negative valIdx) falls back to slot 0's parameter.
    const int paramIdx = control->GetParamIdx(std::max(valIdx, 0));
    // A bound control's right-click belongs to the host's parameter menu.
    if (point.ms.R && paramIdx >= 0)
    {
      // The capture just taken is dropped before the blocking menu, and any remaining points of
      // this event are not processed.
      ReleaseMouseCapture();
      PopupHostContextMenuForParam(*control, paramIdx, point.x, point.y);
      return;
    }
    // The gesture opens before the control's own OnMouseDown, so values it sends at once fall
    // inside it instead of each getting a separate begin and end.
    BeginGesture(*control);
    control->OnMouseDown(point.x, point.y, point.ms);
  }
}

void IGraphics::OnMouseUp(const std::vector<IMouseInfo>& points)
{
  for (const IMouseInfo& point : points)
  {
    IControl* control = GetCapturedControl(point.ms.touchID);
    if (!control)
      continue;
    control->OnMouseUp(point.x, point.y, point.ms);
    // Ended after the control's OnMouseUp, so a value sent on release still lies inside the
    // gesture.
    EndGesture(*control);
    // OnMouseUp may have released the capture already (a menu, a resize).
    mCaptured.erase(std::remove_if(mCaptured.begin(), mCaptured.end(),
                                   [&](const Capture& c) { return c.touchID == point.ms.touchID; }),
                    mCaptured.end());
  }
  if (mResizingInProcess)
    EndDragResize();
  // Hover is re-evaluated for the primary pointer, since with the capture gone another control may
  // now be under it.
  if (points.size() == 1 && points[0].ms.touchID == 0)
    OnMouseOver(points[0].x, points[0].y, points[0].ms);
}

void IGraphics::OnMouseDrag(const std::vector<IMouseInfo>& points)
{
  if (mResizingInProcess && points.size() == 1)
  {
    const IMouseInfo& point = points[0];
    // Size mode: the pointer's position becomes the new width and height.
    if (mResizerMode == EUIResizerMode::Size)
      Resize(static_cast<int>(point.x), static_cast<int>(point.y), mDrawScale, true);
    else if (mMouseDownX > 0.f && mMouseDownY > 0.f)
    {
      // The point grabbed at mouse down follows the pointer.
      const float scale =
        std::min(point.x * mDrawScale / mMouseDownX, point.y * mDrawScale / mMouseDownY);
      // point.x times the draw scale is the pointer in window points. With a press at (200, 100)
      // and the pointer now at (300, 120), the scale is min(1.5, 1.2) = 1.2. The guard above
      // avoids dividing by zero.
      Resize(mWidth, mHeight, scale, true);
    }
    return;
  }
  if (mInTextEntry)
    return;
  for (const IMouseInfo& point : points)
  {
    IControl* control = GetCapturedControl(point.ms.touchID);
    // Events without movement do not reach the control.
    if (control && (point.dX != 0.f || point.dY != 0.f))
      control->OnMouseDrag(point.x, point.y, point.dX, point.dY, point.ms);
  }
}

bool IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  IControl* control = GetMouseControl(x, y, true, false, mod.touchID);
  if (!control)
    return false;
  // Here the double click is replayed as a press. OnMouseDown finds the control just captured
  // through GetCapturedControl, so it is not captured twice.
  if (control->GetMouseDblAsSingleClick())
  {
    IMouseInfo point;
    point.x = x;
    point.y = y;
    point.ms = mod;
    OnMouseDown({point});
  }
  else
  {
    control->OnMouseDblClick(x, y, mod);
    // The capture taken for the hit test lasts only for this call, since no mouse up will follow
    // for it.
    ReleaseMouseCapture();
  }
  return true;
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float delta)
{
  if (IControl* control = GetMouseControl(x, y, false))
    control->OnMouseWheel(x, y, mod, delta);
}

bool IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  // With neither mouse-over nor a resizer, nothing can hover.
  if (!mEnableMouseOver && !mCornerResizer)
    return false;
  IControl* control = GetMouseControl(x, y, false, true);
  if (control != mMouseOver)
  {
    // The old control gets OnMouseOut before the new one gets OnMouseOver.
    if (mMouseOver)
      mMouseOver->OnMouseOut();
    mMouseOver = control;
  }
  if (control)
    control->OnMouseOver(x, y, mod);
  return control != nullptr;
}

void IGraphics::OnMouseOut()
{
  SetMouseCursor(ECursor::ARROW);
  // Every control is told, not only the hovered one. The resizer is not in the list and is told
  // separately.
  ForAllControls([](IControl& control) { control.OnMouseOut(); });
  if (mCornerResizer)
    mCornerResizer->OnMouseOut();
  mMouseOver = nullptr;
  mMouseOverIdx = -1;
}

void IGraphics::EnableTooltips(bool enable)
{
  mEnableTooltips = enable;
  // Tooltips need hover tracking. Turning them off leaves mouse-over as it was.
  if (enable)
    mEnableMouseOver = true;
}

void IGraphics::StartDragResize()
{
  mResizingInProcess = true;
}

void IGraphics::EndDragResize()
{
  mResizingInProcess = false;
  // In scale mode, controls rescale once when the drag ends rather than at every step, and are
  // then all redrawn.
  if (mResizerMode == EUIResizerMode::Scale)
  {
    ForAllControls([](IControl& control) { control.OnRescale(); });
    SetAllControlsDirty();
  }
}

// --- Keys ---

bool IGraphics::OnKey(float x, float y, const IKeyPress& key, bool isUp)
{
  IControl* control = GetMouseControl(x, y, false);
  bool handled = false;
  // The background at index 0 never takes keys. Unhandled keys go to the key handler function.
  if (control && control != GetControl(0))
    handled = isUp ? control->OnKeyUp(x, y, key) : control->OnKeyDown(x, y, key);
  if (!handled && mKeyHandlerFunc)
    handled = mKeyHandlerFunc(key, isUp);
  return handled;
}
