#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

#include <memory>
#include <string>

#include "IGraphicsStructs.h"
#include "X11Surface.h"
#include "X11TextEdit.h"

namespace x11
{
// The inline text field: a child window of the editor's window over the
// control being edited, in the control's text-entry colours, holding one
// TextEdit. It takes the keyboard focus while it is open and gives it back
// when it closes. Main thread.
class TextField
{
public:
  // `bounds` in the parent window's pixels; `fontSize` in pixels.
  TextField(Display* display, Window parent, Visual* visual, int depth, const IRECT& bounds, const IText& style,
            double fontSize, std::string initial, TextEdit::Accepts accepts);
  ~TextField();
  TextField(const TextField&) = delete;
  TextField& operator=(const TextField&) = delete;

  Window GetWindow() const { return mWindow; }
  const std::string& Text() const { return mEdit.Text(); }

  // A key for the field; redraws when it changed anything.
  TextEdit::Action Key(KeySym keysym, const std::string& text, unsigned state);
  // Expose and clicks (which place the cursor) on the field's window.
  void HandleEvent(const XEvent& event);
  void Paint();

private:
  size_t OffsetAt(double x) const;
  // The x of the text's first character in the field.
  double TextOrigin(cairo_t* cr) const;

  Display* mDisplay;
  Window mWindow = 0;
  std::unique_ptr<WindowSurface> mSurface;
  int mWidth;
  int mHeight;
  IText mStyle;
  double mFontSize;
  TextEdit mEdit;
  Window mPreviousFocus = None;
  int mPreviousRevert = RevertToParent;
};
} // namespace x11
