/*
 * Implements the inline text field on top of one TextEdit. The constructor creates a child window
 * at the rounded bounds, gives it a cairo surface, maps it, saves the current focus, takes the
 * keyboard focus and paints. Keys go through TextEdit, and only a Changed result repaints. A click
 * is turned into a byte offset by OffsetAt, which measures text from the same TextOrigin that
 * Paint draws from, so the cursor lands where the text is shown. The destructor gives the focus
 * back, frees the surface, then destroys the window.
 */
#include "X11TextField.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "X11Common.h"

namespace x11
{
namespace
{
constexpr double kPadX = 3.0;

unsigned RGB(const IColor& color)
{
  // Packs the 8-bit channels as 0xRRGGBB; for example, R=255, G=128, B=0 gives 0xFF8000.
  return static_cast<unsigned>((color.R & 0xFF) << 16 | (color.G & 0xFF) << 8 | (color.B & 0xFF));
}
} // namespace

// Width and height are rounded and clamped to at least 1, so XCreateWindow and the surface never
// get a zero size.
TextField::TextField(Display* display, Window parent, Visual* visual, int depth, const IRECT& bounds, const IText& style,
                     double fontSize, std::string initial, TextEdit::Accepts accepts)
  : mDisplay(display), mWidth(std::max(1, static_cast<int>(std::round(bounds.W())))),
    mHeight(std::max(1, static_cast<int>(std::round(bounds.H())))), mStyle(style), mFontSize(fontSize),
    mEdit(std::move(initial), std::move(accepts))
{
  XSetWindowAttributes attributes{};
  attributes.event_mask = ExposureMask | ButtonPressMask | KeyPressMask;
  // With no background, the server leaves the window's contents alone on exposure, and Paint
  // covers every pixel itself.
  attributes.background_pixmap = None;
  mWindow = XCreateWindow(mDisplay, parent, static_cast<int>(std::round(bounds.L)),
                          static_cast<int>(std::round(bounds.T)), static_cast<unsigned>(mWidth),
                          static_cast<unsigned>(mHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWEventMask | CWBackPixmap, &attributes);
  mSurface = std::make_unique<WindowSurface>(mDisplay, mWindow, visual, depth, mWidth, mHeight);
  XMapRaised(mDisplay, mWindow);
  // Saved before the focus changes so that the destructor can restore it.
  XGetInputFocus(mDisplay, &mPreviousFocus, &mPreviousRevert);
  // Typing goes to the field. A host or window manager that refuses us the
  // focus still has the keys reach the editor's window, which hands them
  // over.
  ErrorTrap trap(mDisplay);
  XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
  // The result is not used; the field works without the focus.
  trap.Failed();
  Paint();
}

TextField::~TextField()
{
  Window focus = None;
  int revert = 0;
  XGetInputFocus(mDisplay, &focus, &revert);
  {
    ErrorTrap trap(mDisplay);
    // The focus is returned only when the field still holds it, so a focus the user moved
    // elsewhere is not taken back; None is replaced by PointerRoot.
    if (focus == mWindow)
      XSetInputFocus(mDisplay, mPreviousFocus == None ? PointerRoot : mPreviousFocus, mPreviousRevert, CurrentTime);
    trap.Failed();
  }
  // The surface draws into mWindow, so it goes before the window does.
  mSurface.reset();
  XDestroyWindow(mDisplay, mWindow);
  XFlush(mDisplay);
}

TextEdit::Action TextField::Key(KeySym keysym, const std::string& text, unsigned state)
{
  const TextEdit::Action action = mEdit.Key(keysym, text, state);
  if (action == TextEdit::Action::Changed)
    Paint();
  return action;
}

size_t TextField::OffsetAt(double x) const
{
  // A 1x1 scratch surface lets text be measured without touching the window.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  SetUIFont(cr, mFontSize);
  const std::string& text = mEdit.Text();
  const double origin = TextOrigin(cr);
  size_t best = 0;
  // Starts from offset 0, and only a strictly closer boundary replaces it, so a tie keeps the
  // earlier offset. For "ab" with prefix widths 0, 6 and 12, origin 3 and x=10, the distances are
  // 7, 1 and 5, which gives offset 1.
  double bestDistance = std::abs(x - origin);
  for (size_t i = 1; i <= text.size(); ++i)
  {
    // Skips UTF-8 continuation bytes (10xxxxxx), so the offset never splits a character.
    if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      continue;
    const double distance = std::abs(x - origin - TextWidth(cr, text.substr(0, i)));
    if (distance < bestDistance)
    {
      best = i;
      bestDistance = distance;
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return best;
}

double TextField::TextOrigin(cairo_t* cr) const
{
  // Text that fits sits where the control it edits shows it, so that the
  // field opens over the text without moving it; longer text scrolls so
  // that the cursor stays in view.
  const std::string& text = mEdit.Text();
  // Leaves the padding on both sides plus one pixel for the cursor bar; for example, a width of
  // 100 gives 93.
  const double room = mWidth - 2 * kPadX - 1;
  const double width = TextWidth(cr, text);
  if (width <= room)
  {
    switch (mStyle.mAlign)
    {
      case EAlign::Center:
        return kPadX + std::floor((room - width) / 2);
      case EAlign::Far:
        return kPadX + room - width;
      case EAlign::Near:
        break;
    }
    return kPadX;
  }
  const double cursorAt = TextWidth(cr, text.substr(0, mEdit.CursorPos()));
  // Shifts the text left just enough to keep the cursor at the right edge: with room 93 and the
  // cursor at 120, the origin is 3 - 27 = -24.
  return kPadX - std::max(0.0, cursorAt - room);
}

void TextField::HandleEvent(const XEvent& event)
{
  // Repaints only on the last Expose of a series.
  if (event.type == Expose && event.xexpose.count == 0)
    Paint();
  else if (event.type == ButtonPress && event.xbutton.button == Button1)
  {
    mEdit.SetCursor(OffsetAt(event.xbutton.x), (event.xbutton.state & ShiftMask) != 0);
    Paint();
  }
}

void TextField::Paint()
{
  cairo_t* cr = BeginPaint(mWidth, mHeight);
  SetColor(cr, RGB(mStyle.mTextEntryBGColor));
  cairo_paint(cr);
  SetUIFont(cr, mFontSize);
  const std::string& text = mEdit.Text();
  const double cursorAt = TextWidth(cr, text.substr(0, mEdit.CursorPos()));
  const double origin = TextOrigin(cr);
  if (mEdit.HasSelection())
  {
    const double from = TextWidth(cr, text.substr(0, mEdit.SelectionStart()));
    const double to = TextWidth(cr, text.substr(0, mEdit.SelectionEnd()));
    // The selection is drawn translucent and before the text, so the text stays readable on top of
    // it.
    SetColor(cr, 0x3C78D8, 0.35);
    cairo_rectangle(cr, origin + from, 2, to - from, mHeight - 4);
    cairo_fill(cr);
  }
  SetColor(cr, RGB(mStyle.mTextEntryFGColor));
  DrawTextLine(cr, text, origin, 0, mHeight);
  cairo_rectangle(cr, std::floor(origin + cursorAt), 2, 1, mHeight - 4);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1);
  // The half-pixel offset makes the 1-pixel border, in the text colour, fall exactly on pixels.
  cairo_rectangle(cr, 0.5, 0.5, mWidth - 1, mHeight - 1);
  cairo_stroke(cr);
  EndPaint(cr, *mSurface);
  XFlush(mDisplay);
}
} // namespace x11
