#pragma once

// An X server of the test's own and a hand on its pointer and keyboard. The
// server is an Xvfb on a display number it picks itself (-displayfd), so
// tests running side by side never meet; DISPLAY points at it while it
// runs. Input goes through XTest on a connection of its own, which one
// other thread may use while the main thread is held in a modal loop.
//
// No X11 header here: its macros (Bool, None, Status) would break the
// framework's headers in the tests that include both.

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace xtest
{
class XSession
{
public:
  // Starts the server and points DISPLAY at it.
  XSession();
  // Stops the server and restores DISPLAY.
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ready() const { return !displayName.empty(); }
  const std::string& display() const { return displayName; }

private:
  pid_t server = -1;
  std::string displayName;
  std::string previousDisplay;
  bool hadDisplay = false;
};

// Pointer and keys through XTest, on a connection of its own. One thread
// at a time.
class XInput
{
public:
  XInput();
  ~XInput();
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  bool ready() const { return connection != nullptr; }

  // Screen coordinates.
  void move(int x, int y);
  // Relative to where the pointer is, as a mouse moves it.
  void moveBy(int dx, int dy);
  void press(int button = 1);
  void release(int button = 1);
  void click(int x, int y, int button = 1);
  // Press at the start, move there in steps, release at the end.
  void drag(int x0, int y0, int x1, int y1, int steps = 8);
  // A key by its X name ("a", "Return", "Escape", "Down", "slash").
  void keyDown(const char* name);
  void keyUp(const char* name);
  void key(const char* name);
  // Each character of `text`, as the unshifted keys that type it.
  void type(const std::string& text);

  // The first popup window (menu or drawn dialog) that shows within
  // timeoutMs: its place and size on the screen.
  bool waitForPopup(int& x, int& y, int& width, int& height, int timeoutMs = 5000);
  // True when no popup is on the screen.
  bool noPopup();
  // A screen pixel as 0xRRGGBB.
  uint32_t pixel(int x, int y);
  // A part of the screen as a PNG file.
  bool saveScreen(const std::string& path, int x, int y, int width, int height);
  // A top-level window of `width` x `height` at the screen's origin, mapped;
  // a parent for an editor opened without a host window.
  unsigned long makeWindow(int width, int height);

private:
  void sync();
  void* connection = nullptr;
};

// Polls `done` up to timeoutMs, sleeping between polls; returns done().
bool waitFor(const std::function<bool()>& done, int timeoutMs);
} // namespace xtest
