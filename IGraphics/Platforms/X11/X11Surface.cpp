#include "X11Surface.h"

#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <bit>

namespace x11
{
namespace
{
// True when pixels of `depth` on this display are 32 bits wide: then an
// RGB24 image is already the server's pixel format for a 24-bit true-colour
// visual with 8-bit channels.
bool ThirtyTwoBitPixels(Display* display, int depth)
{
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  bool found = false;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth)
      found = formats[i].bits_per_pixel == 32;
  if (formats)
    XFree(formats);
  return found;
}
} // namespace

WindowSurface::WindowSurface(Display* display, Window window, Visual* visual, int depth, int width, int height)
  : mDisplay(display), mWindow(window), mVisual(visual), mDepth(depth), mWidth(std::max(width, 1)),
    mHeight(std::max(height, 1))
{
  // A 32-bit visual wants alpha, which RGB24 pixels leave undefined.
  mDirect = visual && visual->c_class == TrueColor && depth == 24 && visual->red_mask == 0xFF0000 &&
            visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF && ThirtyTwoBitPixels(display, depth);
  if (mDirect)
    mGC = XCreateGC(display, window, 0, nullptr);
  else
    mXlib = cairo_xlib_surface_create(display, window, visual, mWidth, mHeight);
}

WindowSurface::~WindowSurface()
{
  if (mGC)
    XFreeGC(mDisplay, mGC);
  if (mXlib)
    cairo_surface_destroy(mXlib);
}

cairo_device_t* WindowSurface::Device() const
{
  return mXlib ? cairo_surface_get_device(mXlib) : nullptr;
}

void WindowSurface::Resize(int width, int height)
{
  mWidth = std::max(width, 1);
  mHeight = std::max(height, 1);
  if (mXlib)
    cairo_xlib_surface_set_size(mXlib, mWidth, mHeight);
}

void WindowSurface::Put(cairo_surface_t* image, int x, int y, int width, int height)
{
  if (!image)
    return;
  cairo_surface_flush(image);
  const int imageW = cairo_image_surface_get_width(image);
  const int imageH = cairo_image_surface_get_height(image);
  x = std::clamp(x, 0, imageW);
  y = std::clamp(y, 0, imageH);
  width = std::min(width, imageW - x);
  height = std::min(height, imageH - y);
  if (width <= 0 || height <= 0)
    return;
  if (mDirect)
  {
    // The image's own pixels, described for Xlib without a copy: XPutImage
    // has sent them when it returns.
    XImage* picture = XCreateImage(mDisplay, mVisual, static_cast<unsigned>(mDepth), ZPixmap, 0,
                                   reinterpret_cast<char*>(cairo_image_surface_get_data(image)),
                                   static_cast<unsigned>(imageW), static_cast<unsigned>(imageH), 32,
                                   cairo_image_surface_get_stride(image));
    if (!picture)
      return;
    // Cairo keeps each pixel as a native 32-bit word.
    picture->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(mDisplay, mWindow, mGC, picture, x, y, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    picture->data = nullptr;
    XDestroyImage(picture);
    return;
  }
  cairo_t* cr = cairo_create(mXlib);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(mXlib);
}
} // namespace x11
