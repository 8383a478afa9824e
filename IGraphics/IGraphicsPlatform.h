#pragma once

#include <functional>
#include <memory>
#include <string>

#include "IGraphicsStructs.h"
#include "IKitKeyPress.h"

class IGraphics;
class IGraphicsDrawing;
class IPopupMenu;

// Everything the graphics context asks of the platform: the window in the
// host's parent, the drawing surface, popup menus, the text field, message
// boxes, file prompts, the browser, the cursor and the pointer's position.
// One implementation per platform (X11, headless); nothing above this
// interface sees a window-system type. Main thread.
//
// The platform drives the context: at the frame rate it calls
// IGraphics::RedrawCycle and shows the pixel rectangles that returns; it
// turns its pointer and key events into editor units with the helpers below,
// which call the context's event handlers.
class IGraphicsPlatform
{
public:
  explicit IGraphicsPlatform(IGraphics& graphics) : mGraphics(graphics) {}
  virtual ~IGraphicsPlatform() = default;
  IGraphicsPlatform(const IGraphicsPlatform&) = delete;
  IGraphicsPlatform& operator=(const IGraphicsPlatform&) = delete;

  // --- Window ---

  // Builds the window inside the host's parent (an opaque handle: an X11
  // window id on X11); returns the platform's own handle, null on failure.
  virtual void* OpenWindow(void* parent) = 0;
  virtual void CloseWindow() = 0;
  virtual bool WindowIsOpen() const = 0;
  // The window is now windowWidth x windowHeight points; parentHasResized
  // says whether the host accepted that size.
  virtual void PlatformResize(int windowWidth, int windowHeight, bool parentHasResized) = 0;
  // Device pixels per point of the screen the window is on.
  virtual float GetScreenScale() const { return 1.f; }
  // Points per window unit the host counts in; 1 on this platform.
  virtual float GetPlatformWindowScale() const { return 1.f; }

  // --- Drawing ---

  virtual IGraphicsDrawing& Drawing() = 0;

  // --- Modal prompts ---

  // Shows `menu` at `bounds` and returns when the user chose or dismissed:
  // the menu holding the chosen item, its chosen index set, or null.
  virtual IPopupMenu* CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds) = 0;
  // Opens a text field over `bounds`. When editing ends the platform calls
  // IGraphics::SetControlValueAfterTextEdit with the text, or
  // IGraphics::DismissTextEntry when it was cancelled. FilterTextEntry says
  // what the field may hold.
  virtual void CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                                       const char* str) = 0;
  // Ends an open text field as if the user had finished typing.
  virtual void EndPlatformTextEntry() {}
  virtual EMsgBoxResult ShowMessageBox(const char* text, const char* caption, EMsgBoxType type) = 0;
  // A file dialog: fileName and folder come in as the suggestion and go out
  // as the choice; false when the user cancelled. For EFileAction::Save with
  // an empty extension the dialog chooses a folder.
  virtual bool PromptForFile(std::string& fileName, std::string& folder, EFileAction action,
                             const char* extension) = 0;
  virtual bool OpenURL(const char* url) = 0;

  // --- Pointer ---

  // Hides or shows the pointer; with lock, it stays where it was hidden and
  // only its movement is reported.
  virtual void HideMouseCursor(bool hide, bool lock) = 0;
  // Returns the cursor shown before.
  virtual ECursor SetMouseCursor(ECursor cursor) = 0;
  // The pointer's last position in editor units.
  virtual void GetMouseLocation(float& x, float& y) const;

  // --- Keys the host forwards ---

  // A key the host passed on through its own calls rather than the window
  // system; true when it was handled. A platform that also receives keys
  // from its window system handles each key once, whichever way it came.
  virtual bool HostKeyDown(const IKeyPress& key) { return ViewKeyDown(key); }
  virtual bool HostKeyUp(const IKeyPress& key) { return ViewKeyUp(key); }

  // --- Modal loops ---

  // True while the platform holds the main thread in a loop of its own (a
  // menu, a dialog): the context must not be closed or destroyed until the
  // loop has returned.
  virtual bool InModalLoop() const { return false; }
  // Ends every modal loop as if the user had dismissed it.
  virtual void EndModalLoop() {}

  // --- Clock ---

  // Milliseconds of a steady clock; animations run on it.
  virtual double NowMs() const;

protected:
  // Event helpers for implementations: positions in window points, turned
  // into editor units by the draw scale. While the pointer is locked the
  // reported position stays where it was locked and only dX, dY move.
  void ViewMouseDown(float px, float py, const IMouseMod& mod);
  void ViewMouseUp(float px, float py, const IMouseMod& mod);
  // A move with a button held is a drag, else a hover.
  void ViewMouseMove(float px, float py, const IMouseMod& mod);
  void ViewMouseDblClick(float px, float py, const IMouseMod& mod);
  void ViewMouseWheel(float px, float py, const IMouseMod& mod, float delta);
  void ViewMouseLeave();
  bool ViewKeyDown(const IKeyPress& key);
  bool ViewKeyUp(const IKeyPress& key);
  // Called by HideMouseCursor implementations, so that the reported
  // position freezes while locked.
  void SetPointerLocked(bool locked) { mPointerLocked = locked; }
  // After the platform moved the pointer itself (a locked pointer put back),
  // the next movement counts from here, in window points.
  void SetPointerOrigin(float px, float py)
  {
    mLastPX = px;
    mLastPY = py;
  }

  IGraphics& mGraphics;

private:
  // Editor units of the point, and the movement since the last event.
  IMouseInfo Translate(float px, float py, const IMouseMod& mod);

  float mLastX = 0.f;   // editor units
  float mLastY = 0.f;
  float mLastPX = 0.f;  // window points
  float mLastPY = 0.f;
  bool mPointerLocked = false;
};

// Makes the platform of a new graphics context.
using PlatformFactory = std::function<std::unique_ptr<IGraphicsPlatform>(IGraphics& graphics)>;
