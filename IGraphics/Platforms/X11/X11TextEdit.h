#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <functional>
#include <string>

namespace x11
{
// One line of text being edited: the text (UTF-8), the cursor and the other
// end of the selection, and what keys do to them. Used by the inline text
// field and by the typed-path prompt. Main thread.
class TextEdit
{
public:
  enum class Action
  {
    Nothing,  // the key changed nothing
    Changed,  // text, cursor or selection moved: redraw
    Commit,   // Enter
    Cancel,   // Escape
  };
  // Whether the field may hold `candidate`; typing that would make it hold
  // anything else is refused.
  using Accepts = std::function<bool(const std::string& candidate)>;

  // Starts with all of `initial` selected, so that typing replaces it.
  TextEdit(std::string initial, Accepts accepts = {});

  // A key: `text` is what it types (UTF-8, empty for none), `state` the X
  // modifier mask.
  Action Key(KeySym keysym, const std::string& text, unsigned state);

  const std::string& Text() const { return mText; }
  size_t CursorPos() const { return mCursor; }
  size_t SelectionStart() const { return std::min(mCursor, mAnchor); }
  size_t SelectionEnd() const { return std::max(mCursor, mAnchor); }
  bool HasSelection() const { return mCursor != mAnchor; }
  // Moves the cursor to byte `pos` (snapped to a character), extending the
  // selection or collapsing it.
  void SetCursor(size_t pos, bool extend);

private:
  size_t Previous(size_t pos) const;
  size_t Next(size_t pos) const;
  // Replaces the selection with `text` when the result is accepted.
  bool Insert(const std::string& text);
  void Erase(size_t from, size_t to);

  std::string mText;
  size_t mCursor = 0;
  size_t mAnchor = 0;
  Accepts mAccepts;
};
} // namespace x11
