/*
 * Routes Xlib errors on the back end's own connections into a per-display record instead of the
 * process-wide handler, and holds the small Cairo helpers its menus and dialogs draw with. A
 * display registered with AddDisplay has its errors recorded by OnXError while at least one
 * ErrorScope lives. ErrorTrap notes the next request serial when it is built and, after an XSync,
 * reports whether a recorded error came at or after that serial. Painting goes through an
 * in-memory image made by BeginPaint and handed to a WindowSurface by EndPaint. LoadUIFont looks
 * up the UI font, and SetUIFont applies it or falls back to fontconfig's sans-serif.
 */
#include "X11Common.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "CairoFont.h"
#include "X11Surface.h"

namespace x11
{
namespace
{
// One registered connection; only the latest error's serial is kept, and hadError stays set once
// any error has arrived.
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
// Nesting depth of live ErrorScopes; the handler is swapped only when this goes from 0 to 1 and
// back.
int gScopes = 0;

OpenDisplay* Find(Display* display)
{
  for (OpenDisplay& open : OpenDisplays())
    if (open.display == display)
      return &open;
  return nullptr;
}

int OnXError(Display* display, XErrorEvent* error)
{
  // Errors on registered displays are recorded and go no further; those of other connections go to
  // the replaced handler, or are dropped when there was none.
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
  OpenDisplays().push_back({display, 0, false});
}

void RemoveDisplay(Display* display)
{
  std::erase_if(OpenDisplays(), [&](const OpenDisplay& open) { return open.display == display; });
}

ErrorScope::ErrorScope()
{
  // Post-increment: only the outermost scope installs OnXError and remembers the handler it
  // replaced.
  if (gScopes++ == 0)
    gPreviousHandler = XSetErrorHandler(OnXError);
}

ErrorScope::~ErrorScope()
{
  if (--gScopes == 0)
  {
    XSetErrorHandler(gPreviousHandler);
    gPreviousHandler = nullptr;
  }
}

// mScope is declared before mDisplay, so the handler is installed before the first serial is read.
ErrorTrap::ErrorTrap(Display* display) : mDisplay(display), mFirstSerial(NextRequest(display)) {}

bool ErrorTrap::Failed()
{
  XSync(mDisplay, False);
  OpenDisplay* open = Find(mDisplay);
  // Serials rise with each request, so only an error at or past mFirstSerial came from this trap's
  // requests: with a trap begun at serial 100, an older error at 95 gives false.
  return open && open->hadError && open->lastErrorSerial >= mFirstSerial;
}

Atom InternAtom(Display* display, const char* name)
{
  return XInternAtom(display, name, False);
}

namespace
{
std::shared_ptr<CairoFont>& UIFont()
{
  static std::shared_ptr<CairoFont> font;
  return font;
}
} // namespace

void LoadUIFont(const std::string& resourcesFolder)
{
  static bool searched = false;
  // Returns once a font is loaded, or when a search already ran and no folder is given; a later
  // call with a folder searches again.
  if (UIFont() || (searched && resourcesFolder.empty()))
    return;
  searched = true;
  std::vector<std::string> candidates;
  if (!resourcesFolder.empty())
    candidates.push_back(resourcesFolder + "/Roboto-Regular.ttf");
  candidates.push_back("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf");
  candidates.push_back("/usr/share/fonts/truetype/roboto/hinted/Roboto-Regular.ttf");
  for (const std::string& path : candidates)
  {
    std::error_code error;
    // The error_code overload does not throw; a candidate that exists but fails to load leaves
    // UIFont null and the next path is tried.
    if (std::filesystem::is_regular_file(path, error) && (UIFont() = LoadCairoFont(path)))
      return;
  }
}

void SetUIFont(cairo_t* cr, double size)
{
  if (UIFont())
    cairo_set_font_face(cr, UIFont()->Face());
  else
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

void SetColor(cairo_t* cr, unsigned rgb, double alpha)
{
  // Each byte becomes a 0..1 channel: for 0x3C78D8, 0x3C/255 ≈ 0.235, 0x78/255 ≈ 0.471 and
  // 0xD8/255 ≈ 0.847.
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
  // The ascent-plus-descent box is centred in h: with h 18, ascent 12 and descent 3, the baseline
  // sits at y + 1.5 + 12 = y + 13.5.
  const double baseline = y + (h - (font.ascent + font.descent)) / 2.0 + font.ascent;
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, text.c_str());
}

cairo_t* BeginPaint(int width, int height)
{
  // Sizes below 1 are raised to 1 so the surface can be created; the context holds its own
  // reference, so destroying the image here leaves the context as its only owner.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
  cairo_t* cr = cairo_create(image);
  cairo_surface_destroy(image);
  return cr;
}

void EndPaint(cairo_t* cr, WindowSurface& window)
{
  // The extra reference keeps the image alive after cairo_destroy, until it has been copied to the
  // window.
  cairo_surface_t* image = cairo_surface_reference(cairo_get_target(cr));
  cairo_destroy(cr);
  window.Put(image, 0, 0, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image));
  cairo_surface_destroy(image);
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
  // Override-redirect keeps the window manager from placing or decorating the window; sizes below
  // 1 are raised to 1, as X rejects zero-sized windows.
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
