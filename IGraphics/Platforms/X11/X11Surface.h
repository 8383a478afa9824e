#pragma once

#include <X11/Xlib.h>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_device cairo_device_t;

namespace x11
{
// What we draw into one of our windows: frames are drawn off screen on RGB
// image surfaces and copied here. Where the window's visual takes those
// pixels as they are (24-bit true colour, the usual case) the copy is one
// XPutImage of the changed rectangle straight from the image; elsewhere it
// goes through Cairo's Xlib surface, which converts. Main thread.
class WindowSurface
{
public:
  WindowSurface(Display* display, Window window, Visual* visual, int depth, int width, int height);
  ~WindowSurface();
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;

  void Resize(int width, int height);
  // Copies the rectangle of `image` (RGB24, the window's size) to the same
  // place in the window.
  void Put(cairo_surface_t* image, int x, int y, int width, int height);
  // Cairo's device for the connection when the copy goes through Cairo,
  // else null; it must be finished before the connection closes.
  cairo_device_t* Device() const;

private:
  Display* mDisplay;
  Window mWindow;
  Visual* mVisual;
  int mDepth;
  int mWidth;
  int mHeight;
  bool mDirect = false;
  GC mGC = nullptr;
  cairo_surface_t* mXlib = nullptr;
};
} // namespace x11
