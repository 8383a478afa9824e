/*
 * Turns the platform's window events, given in window points, into editor units and passes them to
 * the graphics context's handlers. Translate alone tracks the last position, both in window points
 * (for movement) and in editor units (the reported position). That reported position freezes while
 * the pointer is locked. Key events carry no position, so they use the last reported one.
 */
#include "IGraphicsPlatform.h"

#include <chrono>

#include "IGraphics.h"

void IGraphicsPlatform::GetMouseLocation(float& x, float& y) const
{
  x = mLastX;
  y = mLastY;
}

double IGraphicsPlatform::NowMs() const
{
  // Steady clock with an arbitrary epoch; only differences between readings mean anything.
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Call once per event, since it updates the last positions. At draw scale 2, a move from 100 to
// 110 points gives dX 5 and x 55 editor units.
IMouseInfo IGraphicsPlatform::Translate(float px, float py, const IMouseMod& mod)
{
  const float scale = mGraphics.GetDrawScale();
  IMouseInfo info;
  info.ms = mod;
  info.dX = (px - mLastPX) / scale;
  info.dY = (py - mLastPY) / scale;
  mLastPX = px;
  mLastPY = py;
  // A locked pointer stays where it was hidden; only its movement counts.
  if (!mPointerLocked)
  {
    mLastX = px / scale;
    mLastY = py / scale;
  }
  info.x = mLastX;
  info.y = mLastY;
  return info;
}

void IGraphicsPlatform::ViewMouseDown(float px, float py, const IMouseMod& mod)
{
  IMouseInfo info = Translate(px, py, mod);
  // A press or release carries no movement; otherwise the jump since the last hover would be
  // reported.
  info.dX = info.dY = 0.f;
  mGraphics.OnMouseDown({info});
}

void IGraphicsPlatform::ViewMouseUp(float px, float py, const IMouseMod& mod)
{
  IMouseInfo info = Translate(px, py, mod);
  info.dX = info.dY = 0.f;
  mGraphics.OnMouseUp({info});
}

void IGraphicsPlatform::ViewMouseMove(float px, float py, const IMouseMod& mod)
{
  const IMouseInfo info = Translate(px, py, mod);
  if (mod.L || mod.R)
    mGraphics.OnMouseDrag({info});
  else
    mGraphics.OnMouseOver(info.x, info.y, mod);
}

void IGraphicsPlatform::ViewMouseDblClick(float px, float py, const IMouseMod& mod)
{
  const IMouseInfo info = Translate(px, py, mod);
  mGraphics.OnMouseDblClick(info.x, info.y, mod);
}

void IGraphicsPlatform::ViewMouseWheel(float px, float py, const IMouseMod& mod, float delta)
{
  // Scrolling ends an open text field first, as typing elsewhere would.
  if (mGraphics.GetControlInTextEntry())
    EndPlatformTextEntry();
  const IMouseInfo info = Translate(px, py, mod);
  mGraphics.OnMouseWheel(info.x, info.y, mod, delta);
}

void IGraphicsPlatform::ViewMouseLeave()
{
  mGraphics.OnMouseOut();
}

bool IGraphicsPlatform::ViewKeyDown(const IKeyPress& key)
{
  float x = 0.f;
  float y = 0.f;
  // Keys are routed to the control under the last known pointer position.
  GetMouseLocation(x, y);
  return mGraphics.OnKeyDown(x, y, key);
}

bool IGraphicsPlatform::ViewKeyUp(const IKeyPress& key)
{
  float x = 0.f;
  float y = 0.f;
  GetMouseLocation(x, y);
  return mGraphics.OnKeyUp(x, y, key);
}
