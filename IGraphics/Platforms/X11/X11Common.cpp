#include "X11Common.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <vector>

namespace x11
{
namespace
{
struct OpenDisplay
{
  Display* display;
  unsigned long lastErrorSerial;
  bool hadError;
};

std::vector<OpenDisplay>& OpenDisplays()
{
  static std::vector<OpenDisplay> displays;
  return displays;
}

XErrorHandler gPreviousHandler = nullptr;

OpenDisplay* Find(Display* display)
{
  for (OpenDisplay& open : OpenDisplays())
    if (open.display == display)
      return &open;
  return nullptr;
}

int OnXError(Display* display, XErrorEvent* error)
{
  if (OpenDisplay* open = Find(display))
  {
    open->lastErrorSerial = error->serial;
    open->hadError = true;
    return 0;
  }
  return gPreviousHandler ? gPreviousHandler(display, error) : 0;
}
} // namespace

void AddDisplay(Display* display)
{
  if (OpenDisplays().empty())
    gPreviousHandler = XSetErrorHandler(OnXError);
  OpenDisplays().push_back({display, 0, false});
}

void RemoveDisplay(Display* display)
{
  std::erase_if(OpenDisplays(), [&](const OpenDisplay& open) { return open.display == display; });
  if (OpenDisplays().empty())
  {
    // Put back what we replaced, unless someone has replaced us since: then
    // their handler stays, and ours keeps forwarding.
    XErrorHandler current = XSetErrorHandler(gPreviousHandler);
    if (current != OnXError)
      XSetErrorHandler(current);
  }
}

ErrorTrap::ErrorTrap(Display* display) : mDisplay(display), mFirstSerial(NextRequest(display)) {}

bool ErrorTrap::Failed()
{
  XSync(mDisplay, False);
  OpenDisplay* open = Find(mDisplay);
  return open && open->hadError && open->lastErrorSerial >= mFirstSerial;
}

Atom InternAtom(Display* display, const char* name)
{
  return XInternAtom(display, name, False);
}

void SetUIFont(cairo_t* cr, double size)
{
  // Roboto ships with the editor's resources and in Debian's fonts-roboto;
  // fontconfig falls back to the desktop's sans font without it.
  cairo_select_font_face(cr, "Roboto", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

void SetColor(cairo_t* cr, unsigned rgb, double alpha)
{
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

double TextWidth(cairo_t* cr, const std::string& text)
{
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

void DrawTextLine(cairo_t* cr, const std::string& text, double x, double y, double h)
{
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  const double baseline = y + (h - (font.ascent + font.descent)) / 2.0 + font.ascent;
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, text.c_str());
}

void ScreenSize(Display* display, int& width, int& height)
{
  const int screen = DefaultScreen(display);
  width = DisplayWidth(display, screen);
  height = DisplayHeight(display, screen);
}

Window CreatePopupWindow(Display* display, int x, int y, int width, int height, long eventMask)
{
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.save_under = True;
  attributes.event_mask = eventMask;
  attributes.background_pixmap = None;
  const Window window =
    XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(std::max(width, 1)),
                  static_cast<unsigned>(std::max(height, 1)), 0, CopyFromParent, InputOutput, CopyFromParent,
                  CWOverrideRedirect | CWSaveUnder | CWEventMask | CWBackPixmap, &attributes);
  // Compositors and screen readers tell popups apart by their type.
  const Atom type = InternAtom(display, "_NET_WM_WINDOW_TYPE");
  const Atom popup = InternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
  XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&popup),
                  1);
  return window;
}
} // namespace x11
