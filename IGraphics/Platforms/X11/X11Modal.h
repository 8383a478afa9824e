#pragma once

#include <X11/Xlib.h>

namespace x11
{
// Something that holds the main thread in the platform's modal loop (a menu,
// a dialog). The loop offers it every X event first. Main thread.
class ModalClient
{
public:
  virtual ~ModalClient() = default;
  // True when the event was one of this client's.
  virtual bool HandleEvent(XEvent& event) = 0;
  // A button press on the editor's own window while this client is up.
  virtual void OnClickOutside() {}
  // A key that reached the editor's window instead of this client's (before
  // the client held the keyboard, or where it cannot hold it).
  virtual void OnKeyOutside(XEvent&) {}
  // Ends as if the user had dismissed it.
  virtual void Dismiss() = 0;
  virtual bool Done() const = 0;
};
} // namespace x11
