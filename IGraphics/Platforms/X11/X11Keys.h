#pragma once

#include <X11/Xlib.h>

#include <deque>
#include <string>

#include "IKitKeyPress.h"

namespace x11
{
// The key of an X key event in the editor's terms: the virtual-key code of
// its unshifted symbol, the text it types (UTF-8, empty for keys that type
// none) and Shift, Control and Alt.
IKeyPress TranslateKeyEvent(XKeyEvent& event);
// The virtual-key code of a key symbol; 0 for keys without one.
int VirtualKeyOf(KeySym keysym);
// The character a key symbol types, as UTF-8; empty for none.
std::string TextOf(KeySym keysym);

// A host may pass a key on through the view while the X server also delivers
// it to our window. Each key is handled once: a key that matches one which
// came the other way moments before is that key's copy.
class KeyDeduplicator
{
public:
  enum class Source
  {
    Host,
    Window,
  };

  // Keys further apart than this are different key strokes.
  static constexpr double kWindowMs = 300.0;

  // True when the key is the copy of one that came the other way within the
  // window; `handled` is then what handling the first one gave. A copy
  // consumes the first one's record, so a held key's repeats pair up.
  bool IsCopy(Source source, const IKeyPress& key, bool up, double nowMs, bool& handled);
  // A key that was handled (or offered and refused) now.
  void Record(Source source, const IKeyPress& key, bool up, double nowMs, bool handled);

private:
  struct Seen
  {
    Source source;
    IKeyPress key;
    bool up;
    double timeMs;
    bool handled;
  };
  void Forget(double nowMs);

  std::deque<Seen> mSeen;
};
} // namespace x11
