/*
 * Edits one line of UTF-8 text with a cursor and an anchor, both byte offsets; the selection lies
 * between them. Key turns an X key symbol, its typed text and the modifier state into moves,
 * deletions, insertions, Commit or Cancel. Movement skips UTF-8 continuation bytes so the cursor
 * never splits a character. Insertions are checked by the optional Accepts filter against the
 * whole resulting text; deletions are not.
 */
#include "X11TextEdit.h"

#include <X11/keysym.h>

#include <algorithm>

namespace x11
{
namespace
{
bool IsContinuation(char c)
{
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
} // namespace

// The cursor starts at the end and the anchor at 0, so the whole initial text starts selected and
// typing replaces it.
TextEdit::TextEdit(std::string initial, Accepts accepts)
  : mText(std::move(initial)), mCursor(mText.size()), mAnchor(0), mAccepts(std::move(accepts))
{
}

// Steps back to the lead byte of the previous character. For "aé" (61 C3 A9), position 3 goes to
// 2, which is a continuation byte, and then to 1.
size_t TextEdit::Previous(size_t pos) const
{
  if (pos == 0)
    return 0;
  --pos;
  while (pos > 0 && IsContinuation(mText[pos]))
    --pos;
  return pos;
}

size_t TextEdit::Next(size_t pos) const
{
  if (pos >= mText.size())
    return mText.size();
  ++pos;
  while (pos < mText.size() && IsContinuation(mText[pos]))
    ++pos;
  return pos;
}

void TextEdit::SetCursor(size_t pos, bool extend)
{
  pos = std::min(pos, mText.size());
  // A position inside a multi-byte character moves back to that character's lead byte.
  while (pos > 0 && pos < mText.size() && IsContinuation(mText[pos]))
    --pos;
  mCursor = pos;
  if (!extend)
    mAnchor = pos;
}

bool TextEdit::Insert(const std::string& text)
{
  std::string candidate = mText;
  const size_t from = SelectionStart();
  candidate.replace(from, SelectionEnd() - from, text);
  // A refused insertion leaves text, cursor and selection unchanged, and Key reports Nothing.
  if (mAccepts && !mAccepts(candidate))
    return false;
  mText = std::move(candidate);
  // After an insertion the cursor sits just past the inserted bytes, with no selection.
  mCursor = mAnchor = from + text.size();
  return true;
}

void TextEdit::Erase(size_t from, size_t to)
{
  std::string candidate = mText;
  candidate.erase(from, to - from);
  // Deleting may leave what a filter would refuse as typed ("+" alone, say);
  // it is filtered again when the field ends, so deleting is never refused.
  mText = std::move(candidate);
  mCursor = mAnchor = from;
}

TextEdit::Action TextEdit::Key(KeySym keysym, const std::string& text, unsigned state)
{
  const bool shift = (state & ShiftMask) != 0;
  const bool control = (state & ControlMask) != 0;
  switch (keysym)
  {
    case XK_Return:
    case XK_KP_Enter:
      return Action::Commit;
    case XK_Escape:
      return Action::Cancel;
    case XK_Left:
    case XK_KP_Left:
      if (HasSelection() && !shift)
        SetCursor(SelectionStart(), false);
      else
        SetCursor(Previous(mCursor), shift);
      return Action::Changed;
    case XK_Right:
    case XK_KP_Right:
      if (HasSelection() && !shift)
        SetCursor(SelectionEnd(), false);
      else
        SetCursor(Next(mCursor), shift);
      return Action::Changed;
    case XK_Home:
    case XK_KP_Home:
    // In a single line, Up and Down act like Home and End.
    case XK_Up:
      SetCursor(0, shift);
      return Action::Changed;
    case XK_End:
    case XK_KP_End:
    case XK_Down:
      SetCursor(mText.size(), shift);
      return Action::Changed;
    case XK_BackSpace:
      if (HasSelection())
        Erase(SelectionStart(), SelectionEnd());
      else if (mCursor > 0)
        Erase(Previous(mCursor), mCursor);
      else
        return Action::Nothing;
      return Action::Changed;
    case XK_Delete:
    case XK_KP_Delete:
      if (HasSelection())
        Erase(SelectionStart(), SelectionEnd());
      else if (mCursor < mText.size())
        Erase(mCursor, Next(mCursor));
      else
        return Action::Nothing;
      return Action::Changed;
    default:
      break;
  }
  // Only Ctrl+A is understood, and it selects everything. Any other Ctrl key returns Nothing and
  // is never inserted as text.
  if (control)
  {
    if (keysym == XK_a || keysym == XK_A)
    {
      mAnchor = 0;
      mCursor = mText.size();
      return Action::Changed;
    }
    return Action::Nothing;
  }
  // Keys that type no text and are not handled above change nothing.
  if (text.empty())
    return Action::Nothing;
  return Insert(text) ? Action::Changed : Action::Nothing;
}
} // namespace x11
