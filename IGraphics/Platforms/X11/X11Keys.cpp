/*
 * Turns X key events into the editor's IKeyPress and keeps a key from being handled twice.
 * VirtualKeyOf maps a key symbol to a virtual-key code, using ranges first and then the kKeys
 * table. TextOf derives the typed character as UTF-8. TranslateKeyEvent combines both with the
 * Shift, Control and Alt state. KeyDeduplicator holds a deque of recent keys in arrival order:
 * Record appends one, IsCopy looks for and consumes a matching key from the other source, and both
 * first drop entries older than kWindowMs.
 */
#include "X11Keys.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

namespace x11
{
namespace
{
// One row of the lookup table: a key symbol and the virtual-key code it yields. Several symbols
// may share one code.
struct KeyCode
{
  KeySym keysym;
  int vk;
};

// Virtual-key codes as the editor counts them (the same codes the VST 3
// view's key translation yields).
constexpr KeyCode kKeys[] = {
  {XK_BackSpace, 8},    {XK_Tab, 9},          {XK_ISO_Left_Tab, 9}, {XK_Clear, 12},      {XK_Return, 13},
  {XK_KP_Enter, 13},    {XK_Pause, 19},       {XK_Escape, 27},      {XK_space, 32},      {XK_Prior, 33},
  {XK_Next, 34},        {XK_End, 35},         {XK_Home, 36},        {XK_Left, 37},       {XK_Up, 38},
  {XK_Right, 39},       {XK_Down, 40},        {XK_Select, 41},      {XK_Print, 42},      {XK_Execute, 43},
  {XK_Insert, 45},      {XK_Delete, 46},      {XK_Help, 47},        {XK_KP_0, 96},       {XK_KP_1, 97},
  {XK_KP_2, 98},        {XK_KP_3, 99},        {XK_KP_4, 100},       {XK_KP_5, 101},      {XK_KP_6, 102},
  {XK_KP_7, 103},       {XK_KP_8, 104},       {XK_KP_9, 105},       {XK_KP_Multiply, 106}, {XK_KP_Add, 107},
  {XK_KP_Separator, 108}, {XK_KP_Subtract, 109}, {XK_KP_Decimal, 110}, {XK_KP_Divide, 111}, {XK_Num_Lock, 144},
  {XK_Scroll_Lock, 145}, {XK_Shift_L, 16},    {XK_Shift_R, 16},     {XK_Control_L, 17},  {XK_Control_R, 17},
  {XK_Alt_L, 18},       {XK_Alt_R, 18},       {XK_Meta_L, 18},      {XK_Meta_R, 18},
  // The keypad's keys with Num Lock off are the navigation keys.
  {XK_KP_Prior, 33},    {XK_KP_Next, 34},     {XK_KP_End, 35},      {XK_KP_Home, 36},    {XK_KP_Left, 37},
  {XK_KP_Up, 38},       {XK_KP_Right, 39},    {XK_KP_Down, 40},     {XK_KP_Insert, 45},  {XK_KP_Delete, 46},
};

// Encodes one code point as 1 to 4 UTF-8 bytes, chosen by its size; for example U+00E9 becomes
// 0xC3 0xA9. TextOf only passes values up to 0x10FFFF.
void AppendUTF8(char32_t c, std::string& out)
{
  if (c < 0x80)
    out += static_cast<char>(c);
  else if (c < 0x800)
  {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  else if (c < 0x10000)
  {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  else
  {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The two ways may disagree on the text of keys that type no character
// (a host may pass Return as "\r"): a virtual key, when there is one, names
// the key alone.
bool SameKey(const IKeyPress& a, const IKeyPress& b)
{
  // Keys with different codes are never the same key, whatever their text.
  if (a.VK != b.VK)
    return false;
  // When both codes are 0, only identical text makes two keys match.
  return a.VK != 0 || std::strcmp(a.utf8, b.utf8) == 0;
}
} // namespace

int VirtualKeyOf(KeySym keysym)
{
  // Digits and letters yield the ASCII code of the digit or capital letter, so XK_b and XK_B both
  // give 'B' (66).
  if (keysym >= XK_0 && keysym <= XK_9)
    return static_cast<int>(keysym - XK_0) + '0';
  if (keysym >= XK_a && keysym <= XK_z)
    return static_cast<int>(keysym - XK_a) + 'A';
  if (keysym >= XK_A && keysym <= XK_Z)
    return static_cast<int>(keysym - XK_A) + 'A';
  // The function keys follow each other: F1 gives 112 and F24 gives 135.
  if (keysym >= XK_F1 && keysym <= XK_F24)
    return static_cast<int>(keysym - XK_F1) + 112;
  // Linear scan of the table; the first entry with this symbol wins.
  for (const KeyCode& key : kKeys)
    if (key.keysym == keysym)
      return key.vk;
  // 0 means the key has no virtual-key code; TranslateKeyEvent treats 0 as a cue to try the typed
  // symbol.
  return 0;
}

std::string TextOf(KeySym keysym)
{
  // A c of 0 means no character, and the returned string stays empty.
  char32_t c = 0;
  // Latin-1 symbols are their characters; the Unicode range is offset.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    c = static_cast<char32_t>(keysym);
  else if (keysym >= 0x1000100 && keysym <= 0x110FFFF)
    c = static_cast<char32_t>(keysym - 0x1000000);
  else if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    c = static_cast<char32_t>(keysym - XK_KP_0) + U'0';
  else if (keysym == XK_KP_Decimal)
    c = U'.';
  else if (keysym == XK_KP_Add)
    c = U'+';
  else if (keysym == XK_KP_Subtract)
    c = U'-';
  else if (keysym == XK_KP_Multiply)
    c = U'*';
  else if (keysym == XK_KP_Divide)
    c = U'/';
  else if (keysym == XK_KP_Space)
    c = U' ';
  std::string text;
  if (c != 0)
    AppendUTF8(c, text);
  return text;
}

IKeyPress TranslateKeyEvent(XKeyEvent& event)
{
  // Only the keysym that XLookupString reports is used; the bytes it writes into buffer are
  // ignored.
  char buffer[16];
  KeySym typed = NoSymbol;
  XLookupString(&event, buffer, sizeof(buffer), &typed, nullptr);
  // XLookupString applies the modifiers (Shift, Num Lock), while index 0 of XLookupKeysym is the
  // key's unshifted symbol.
  const KeySym unshifted = XLookupKeysym(&event, 0);

  IKeyPress key;
  // The code comes from the unshifted symbol so that Shift+1 still gives '1' (49) while typing
  // '!'. Only when that symbol has no code is the typed one tried.
  key.VK = VirtualKeyOf(unshifted);
  if (key.VK == 0)
    key.VK = VirtualKeyOf(typed);
  const std::string text = TextOf(typed);
  // The copy includes the terminator, so text must be shorter than the buffer; longer text is left
  // out of key.utf8.
  if (!text.empty() && text.size() < sizeof(key.utf8))
    std::memcpy(key.utf8, text.c_str(), text.size() + 1);
  key.S = (event.state & ShiftMask) != 0;
  key.C = (event.state & ControlMask) != 0;
  // Mod1 is taken as Alt.
  key.A = (event.state & Mod1Mask) != 0;
  return key;
}

void KeyDeduplicator::Forget(double nowMs)
{
  // Entries were appended with their times, so the oldest are at the front. An entry stamped 1000
  // goes when nowMs is 1301 but stays at 1300, because the test is strictly greater.
  while (!mSeen.empty() && nowMs - mSeen.front().timeMs > kWindowMs)
    mSeen.pop_front();
}

bool KeyDeduplicator::IsCopy(Source source, const IKeyPress& key, bool up, double nowMs, bool& handled)
{
  Forget(nowMs);
  // The scan runs oldest first, so the earliest matching key is paired.
  for (auto seen = mSeen.begin(); seen != mSeen.end(); ++seen)
  {
    // Only a key from the other source, in the same direction (down or up), can be the copy; two
    // presses from one source are both real.
    if (seen->source != source && seen->up == up && SameKey(seen->key, key))
    {
      handled = seen->handled;
      // Erasing the match lets the next repeat of a held key pair with the next record rather than
      // this one again.
      mSeen.erase(seen);
      return true;
    }
  }
  return false;
}

void KeyDeduplicator::Record(Source source, const IKeyPress& key, bool up, double nowMs, bool handled)
{
  Forget(nowMs);
  // The time stored here is what Forget later compares against kWindowMs.
  mSeen.push_back({source, key, up, nowMs, handled});
}
} // namespace x11
