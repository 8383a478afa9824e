#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IGraphicsCairo.h"
#include "IGraphicsPlatform.h"
#include "IKitRunLoop.h"

// Xlib's types as its header declares them; the header itself stays in the
// back end's sources (its macros, Bool and None among them, would break any
// code that includes this one).
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace x11
{
class KeyDeduplicator;
class ModalClient;
class TextField;
class WindowSurface;
} // namespace x11

// The editor's window on X11: a child window of the host's parent window,
// on an X connection of its own, driven by the host's run loop (the
// delegate's GetRunLoop): an event handler on the connection's descriptor,
// and a timer at the editor's frame rate that also reads the connection
// (some hosts never signal the descriptor) and redraws. Frames are drawn by
// Cairo on an off-screen surface and only the rectangles that changed are
// copied to the window; a frame that drew nothing costs no copy and no
// request to the server.
//
// Menus, the text field and, where neither zenity nor kdialog is installed,
// message boxes and file prompts are drawn by the back end. A menu or a
// dialog holds the main thread in a modal loop of its own that keeps
// redrawing and keeps every timer of the run loop (the 20 ms UI timer among
// them) running. Main thread only.
class IGraphicsX11 : public IGraphicsPlatform
{
public:
  // Makes the platform of every graphics context made from now on this one.
  static void Install();
  // The X11 platform of `graphics`, or null when it has another one.
  static IGraphicsX11* Of(IGraphics& graphics);

  explicit IGraphicsX11(IGraphics& graphics);
  ~IGraphicsX11() override;

  void* OpenWindow(void* parent) override;
  void CloseWindow() override;
  bool WindowIsOpen() const override { return mWindow != 0; }
  void PlatformResize(int windowWidth, int windowHeight, bool parentHasResized) override;
  IGraphicsDrawing& Drawing() override { return mDrawing; }

  IPopupMenu* CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds) override;
  void CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                               const char* str) override;
  void EndPlatformTextEntry() override;
  EMsgBoxResult ShowMessageBox(const char* text, const char* caption, EMsgBoxType type) override;
  bool PromptForFile(std::string& fileName, std::string& folder, EFileAction action, const char* extension) override;
  bool OpenURL(const char* url) override;

  void HideMouseCursor(bool hide, bool lock) override;
  ECursor SetMouseCursor(ECursor cursor) override;

  bool HostKeyDown(const IKeyPress& key) override { return HostKey(key, false); }
  bool HostKeyUp(const IKeyPress& key) override { return HostKey(key, true); }

  bool InModalLoop() const override { return !mModal.empty(); }
  void EndModalLoop() override;

private:
  // Xlib's window, cursor, time and key-symbol IDs.
  using XID = unsigned long;

  // Reads and handles every event the connection holds.
  void DrainEvents();
  void Dispatch(XEvent& event);
  void HandleWindowEvent(XEvent& event);
  void OnFrameTimer();
  void Redraw();
  void CopyToWindow(const IRECTList& pixels);
  void OnKeyEvent(XEvent& event, bool up);
  bool HostKey(const IKeyPress& key, bool up);
  // Holds the main thread until `client` is done; `fd` (when it gives a
  // descriptor) is watched too and `onWake` runs on every turn.
  void RunModal(x11::ModalClient& client, const std::function<int()>& fd = {},
                const std::function<void()>& onWake = {});
  // Ends the text field with what was typed, or cancels it.
  void CloseTextField(bool commit);
  void FieldKey(XID keysym, const std::string& text, unsigned state);
  // Whether a key (from the host, else from the X server) is the field's to
  // act on: false for a release and for the copy of a key that came the
  // other way.
  bool TakeFieldKey(bool fromHost, const IKeyPress& key, bool up);
  void FieldKeyEvent(XEvent& event, bool up);
  IMouseMod ModsOf(unsigned state) const;
  // Where the window's (0, 0) is on the screen.
  void RootOrigin(int& x, int& y) const;
  float PixelScale() const;

  IGraphicsCairo mDrawing;
  Display* mDisplay = nullptr;
  XID mParent = 0;
  XID mWindow = 0;
  void* mVisual = nullptr;
  int mDepth = 0;
  std::unique_ptr<x11::WindowSurface> mWindowSurface;
  // Our window died with the host's: nothing may be drawn into it any more.
  bool mWindowGone = false;
  // The surface holds nothing yet (just opened or resized).
  bool mNeedsFullRedraw = true;

  std::unique_ptr<IKitRunLoop::Handle> mEventWatch;
  std::unique_ptr<IKitRunLoop::Handle> mFrameTimer;

  // Double clicks are two presses of a button close in time and place.
  XID mLastPressTime = 0;
  unsigned mLastPressButton = 0;
  int mLastPressX = 0;
  int mLastPressY = 0;
  bool mCursorHidden = false;
  bool mPointerLocked = false;
  int mLockX = 0;
  int mLockY = 0;
  bool mHasXFixes = false;
  XID mBlankCursor = 0;
  ECursor mCursor = ECursor::ARROW;
  std::map<ECursor, XID> mCursors;

  std::unique_ptr<x11::KeyDeduplicator> mKeys;

  std::vector<x11::ModalClient*> mModal;
  bool mEndModal = false;

  std::unique_ptr<x11::TextField> mField;
  int mFieldParam = -1;
  int mFieldLength = 0;
};
