#pragma once

// What the X11 back end's parts share: the routing of X errors on our own
// connections, and the look of what the back end draws itself (menus, the
// text field, the fallback dialogs). Main thread.

#include <X11/Xlib.h>

#include <string>

typedef struct _cairo cairo_t;

namespace x11
{
// Our connections' X errors (a window the host destroyed under us, say)
// must never reach the host's error handler, which may end the process. The
// handler that keeps them is installed while any of our connections is open
// and passes every other connection's errors to the handler it replaced.
void AddDisplay(Display* display);
void RemoveDisplay(Display* display);

// Catches the errors of the requests made on `display` while it lives.
class ErrorTrap
{
public:
  explicit ErrorTrap(Display* display);
  // Waits for the server's answer to every request so far; true when one of
  // those made since construction failed.
  bool Failed();

private:
  Display* mDisplay;
  unsigned long mFirstSerial;
};

// An atom by name, created when missing.
Atom InternAtom(Display* display, const char* name);

// The back end's own widgets: one font, a few colours.
constexpr double kUIFontSize = 13.0;
void SetUIFont(cairo_t* cr, double size = kUIFontSize);
// Sets the source to 0xRRGGBB.
void SetColor(cairo_t* cr, unsigned rgb, double alpha = 1.0);
double TextWidth(cairo_t* cr, const std::string& text);
// Draws `text` with its baseline vertically centred on the line from y to y + h.
void DrawTextLine(cairo_t* cr, const std::string& text, double x, double y, double h);

// The screen's size in pixels.
void ScreenSize(Display* display, int& width, int& height);

// An override-redirect window at root coordinates, drawn by us: menus and the
// fallback dialogs.
Window CreatePopupWindow(Display* display, int x, int y, int width, int height, long eventMask);
} // namespace x11
