#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "IGraphicsCairo.h"
#include "IGraphicsPlatform.h"

// A platform without a window: frames are drawn with Cairo on an image
// surface that can be written as PNG; popup menus, text fields, message boxes
// and file prompts are answered from a script the caller sets; pointer and
// key events are sent in window points as a window would send them; the
// clock can be set by hand. Used by the tests and by anything that wants the
// editor's pictures without a display. Main thread.
class IGraphicsHeadless : public IGraphicsPlatform
{
public:
  // Answers, consumed one per prompt in the order the prompts come.
  struct Script
  {
    // Per menu: the item indexes leading to the chosen item (through
    // submenus); empty: dismissed. A disabled item, a separator or a
    // submenu's own item cannot be chosen and dismisses the menu.
    std::deque<std::vector<int>> menus;
    // Per text field: the typed text, or nullopt: cancelled. With no answer
    // left the field stays open until TypeText or CancelText.
    std::deque<std::optional<std::string>> texts;
    // Per message box: the button. With no answer left: OK for a box with
    // OK alone, else Cancel (No where there is no Cancel).
    std::deque<EMsgBoxResult> messageBoxes;
    // Per file prompt: the chosen full path, or nullopt: cancelled.
    std::deque<std::optional<std::string>> files;
  };

  // A text field as it was opened.
  struct TextField
  {
    int paramIdx = -1;
    IRECT bounds;
    int length = 0;
    std::string initial;
  };

  // Makes the platform of every graphics context made from now on headless.
  static void Install();
  // The headless platform of `graphics`, or null when it has another one.
  static IGraphicsHeadless* Of(IGraphics& graphics);

  explicit IGraphicsHeadless(IGraphics& graphics);

  void* OpenWindow(void* parent) override;
  void CloseWindow() override;
  bool WindowIsOpen() const override { return mOpen; }
  void PlatformResize(int windowWidth, int windowHeight, bool parentHasResized) override;
  float GetScreenScale() const override { return mScreenScale; }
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
  double NowMs() const override;

  // --- Script and record ---

  Script& GetScript() { return mScript; }
  // Every prompt and request, in order: "menu <root title>", "text <param>
  // <initial>", "message <caption>: <text>", "file open|save <extension>",
  // "url <address>".
  const std::vector<std::string>& GetLog() const { return mLog; }
  // The open text field, or null.
  const TextField* GetTextField() const { return mTextField ? &*mTextField : nullptr; }
  // Ends the open text field with `text` (filtered as a field would), or
  // cancels it.
  void TypeText(const std::string& text);
  void CancelText();

  // --- Frames ---

  // One redraw cycle; the device-pixel rectangles it drew.
  const IRECTList& RunFrame();
  bool WritePNG(const char* path) { return mDrawing.WriteSurfacePNG(path); }
  // The surface's pixel as 0xRRGGBB; 0 outside it.
  uint32_t PixelAt(int x, int y) const;
  int SurfaceWidth() const { return mDrawing.SurfaceWidth(); }
  int SurfaceHeight() const { return mDrawing.SurfaceHeight(); }

  // --- Pointer and keys, in window points ---

  void MouseDown(float x, float y, const IMouseMod& mod = IMouseMod(true, false));
  void MouseUp(float x, float y, const IMouseMod& mod = IMouseMod(true, false));
  // A move with a button held in `mod` drags.
  void MouseMove(float x, float y, const IMouseMod& mod = IMouseMod());
  void DoubleClick(float x, float y, const IMouseMod& mod = IMouseMod(true, false));
  void Wheel(float x, float y, float delta, const IMouseMod& mod = IMouseMod());
  void MouseLeave();
  bool KeyDown(const IKeyPress& key) { return ViewKeyDown(key); }
  bool KeyUp(const IKeyPress& key) { return ViewKeyUp(key); }

  // --- Screen, clock, cursor, window ---

  // The scale the next OpenWindow reports for the screen.
  void SetScreenScale(float scale) { mScreenScale = scale; }
  // From now on NowMs is this value, until set again.
  void SetClockMs(double ms) { mClockMs = ms; }
  bool IsCursorHidden() const { return mCursorHidden; }
  bool IsPointerLocked() const { return mLocked; }
  ECursor GetCursor() const { return mCursor; }
  int WindowWidth() const { return mWindowWidth; }
  int WindowHeight() const { return mWindowHeight; }

private:
  IGraphicsCairo mDrawing;
  Script mScript;
  std::vector<std::string> mLog;
  std::optional<TextField> mTextField;
  bool mOpen = false;
  float mScreenScale = 1.f;
  std::optional<double> mClockMs;
  bool mCursorHidden = false;
  bool mLocked = false;
  ECursor mCursor = ECursor::ARROW;
  int mWindowWidth = 0;
  int mWindowHeight = 0;
};
