#pragma once

// What the X11 back end's parts share: the routing of X errors on our own
// connections, and the look of what the back end draws itself (menus, the
// text field, the fallback dialogs). Main thread.

#include <X11/Xlib.h>

#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace x11
{
// Our connections' X errors (a window the host destroyed under us, say)
// must never reach the host's error handler, which may end the process.
// Xlib reports a connection's errors from inside calls on that connection,
// all of which the back end makes on the main thread within an ErrorScope:
// our handler is installed only for that long, keeps our connections'
// errors and passes any other to the handler it replaced. Nothing of ours
// stays installed when the module is unloaded.
void AddDisplay(Display* display);
void RemoveDisplay(Display* display);

// Our error handler, for as long as the outermost scope lives.
class ErrorScope
{
public:
  ErrorScope();
  ~ErrorScope();
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;
};

// Catches the errors of the requests made on `display` while it lives.
class ErrorTrap
{
public:
  explicit ErrorTrap(Display* display);
  // Waits for the server's answer to every request so far; true when one of
  // those made since construction failed.
  bool Failed();

private:
  ErrorScope mScope;
  Display* mDisplay;
  unsigned long mFirstSerial;
};

// An atom by name, created when missing.
Atom InternAtom(Display* display, const char* name);

// The back end's own widgets: one font, a few colours. The font is Roboto,
// read with FreeType from the editor's resources or Debian's fonts-roboto;
// only without either does fontconfig choose one.
constexpr double kUIFontSize = 13.0;
// Main thread, before drawing: looks for the font file, once per process
// (again when a resources folder is given and none was found yet).
void LoadUIFont(const std::string& resourcesFolder);
void SetUIFont(cairo_t* cr, double size = kUIFontSize);
// Sets the source to 0xRRGGBB.
void SetColor(cairo_t* cr, unsigned rgb, double alpha = 1.0);
double TextWidth(cairo_t* cr, const std::string& text);
// Draws `text` with its baseline vertically centred on the line from y to y + h.
void DrawTextLine(cairo_t* cr, const std::string& text, double x, double y, double h);

// Drawing for one of our windows, buffered: BeginPaint gives a context on an
// image of the window's size, EndPaint copies it to the window's surface in
// one go and frees it. Text is drawn on the image, so it never reaches
// Cairo's glyph caches for the X server, which would outlive our connection.
class WindowSurface;
cairo_t* BeginPaint(int width, int height);
void EndPaint(cairo_t* cr, WindowSurface& window);

// The screen's size in pixels.
void ScreenSize(Display* display, int& width, int& height);

// An override-redirect window at root coordinates, drawn by us: menus and the
// fallback dialogs.
Window CreatePopupWindow(Display* display, int x, int y, int width, int height, long eventMask);
} // namespace x11
