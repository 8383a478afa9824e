#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "IBitmap.h"
#include "IControl.h"
#include "IGraphicsPlatform.h"
#include "IGraphicsStructs.h"
#include "IKitKeyPress.h"
#include "IPopupMenu.h"

class IGEditorDelegate;
class IGraphicsDrawing;
class ICornerResizerControl;

// The editor window's model: it owns the controls, knows the editor's size in
// its own units with the draw scale (window points per unit) and the screen
// scale (device pixels per point), decides what must be redrawn, routes
// pointer and key events to the controls and runs menus and text fields for
// them. It draws and asks through its platform (IGraphicsPlatform). Created
// by the delegate for every opening of the editor. Main thread only.
class IGraphics
{
public:
  using IKeyHandlerFunc = std::function<bool(const IKeyPress& key, bool isUp)>;
  using MsgBoxCompletionHandlerFunc = std::function<void(EMsgBoxResult result)>;
  using IFileDialogCompletionHandlerFunc = std::function<void(const std::string& fileName, const std::string& path)>;

  // Every graphics context made from now on gets its platform from this
  // factory: the plug-in module installs the windowed one, tests the
  // headless one. An empty factory leaves MakeGraphics without a platform.
  static void SetPlatformFactory(PlatformFactory factory);
  static bool HasPlatformFactory();

  // A context of width x height editor units at draw scale `scale`, redrawn
  // fps times per second, on the given platform (the installed factory's
  // when `platform` is empty).
  IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale,
            const PlatformFactory& platform = {});
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // --- Window ---

  // Builds the window inside the host's parent, takes the screen's scale,
  // lays the editor out and shows every parameter's value; returns the
  // platform's handle, or null when the window could not be made.
  void* OpenWindow(void* parent);
  // Ends open gestures and text fields, releases the pointer and closes the
  // window. The controls live on until the context is destroyed.
  void CloseWindow();
  bool WindowIsOpen() const;

  // --- Controls ---

  // Takes ownership of `control`, gives it this context and the delegate,
  // runs OnInit, OnResize, OnRescale, appends it and runs OnAttached.
  // Returns it, or null when `tag` (>= 0) is taken: the control is then
  // destroyed.
  IControl* AttachControl(IControl* control, int tag = -1, const char* group = "");
  // A bitmap control of the named image at (0, 0), inserted as control 0.
  void AttachBackground(const char* fileName);
  // Keeps the resizer outside the control list, hit before every control;
  // only the first call counts, later resizers are destroyed.
  void AttachCornerResizer(ICornerResizerControl* control, EUIResizerMode mode, bool layoutOnResize = false);

  int NControls() const { return static_cast<int>(mControls.size()); }
  // Null outside the list.
  IControl* GetControl(int idx) const;
  IControl* GetControlWithTag(int tag) const;
  int GetControlIdx(const IControl* control) const;
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  void ForAllControls(const std::function<void(IControl&)>& func);
  // Every control, the corner resizer included, SetDirty(false).
  void SetAllControlsDirty();
  void SetAllControlsClean();
  // Every other control whose first slot bound to the caller's parameter of
  // slot valIdx takes the caller's value.
  void UpdatePeers(IControl* caller, int valIdx);

  // --- Size ---

  // Clamps the size to the delegate's limits and the scale to the minimum
  // and maximum scale; when anything changed, releases the pointer, stores
  // them, tells the delegate and the platform, resizes every control, marks
  // all dirty and resizes the surface.
  void Resize(int width, int height, float scale, bool needsPlatformResize = true);
  void SetScreenScale(float scale);
  void SetScaleConstraints(float minScale, float maxScale);
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  float GetDrawScale() const { return mDrawScale; }
  float GetScreenScale() const { return mScreenScale; }
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }
  int FPS() const { return mFPS; }
  IRECT GetBounds() const { return IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)); }
  // The window's size in points.
  int WindowWidth() const;
  int WindowHeight() const;

  // --- Redraw ---

  // One frame, called by the platform at the frame rate: runs the controls'
  // animations, gathers the dirty controls' rectangles and draws them.
  // Returns the device-pixel rectangles drawn (none when nothing was dirty),
  // valid until the next call.
  const IRECTList& RedrawCycle();
  // The rectangles of dirty controls, each grown by 0.75 units; true when
  // there is any. Runs the animations first.
  bool IsDirty(IRECTList& rects);
  // Draws every control touching the rectangles, clipped to them.
  void Draw(const IRECTList& rects);
  // When set, all dirty rectangles are drawn as one.
  void SetStrictDrawing(bool strict) { mStrictDrawing = strict; }

  // --- Drawing, for controls' Draw ---

  // Frame numbers start at 1; a multi-frame bitmap clamps it to 1 .. N.
  void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame = 1, const IBlend* blend = nullptr);
  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr);
  void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                    const IBlend* blend = nullptr);
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend = nullptr,
                float thickness = 1.f);
  void DrawArc(const IColor& color, float cx, float cy, float r, float fromDeg, float toDeg,
               const IBlend* blend = nullptr, float thickness = 1.f);
  void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend = nullptr);
  // Nothing for an empty string or a font that was not loaded.
  void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend = nullptr);
  // Sets `bounds` to where the text would be drawn; returns its width.
  float MeasureText(const IText& text, const char* str, IRECT& bounds);

  // --- Events, from the platform, in editor units ---

  void OnMouseDown(const std::vector<IMouseInfo>& points);
  void OnMouseUp(const std::vector<IMouseInfo>& points);
  void OnMouseDrag(const std::vector<IMouseInfo>& points);
  bool OnMouseDblClick(float x, float y, const IMouseMod& mod);
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float delta);
  bool OnMouseOver(float x, float y, const IMouseMod& mod);
  void OnMouseOut();
  // Offered to the control under the pointer (not the background), then to
  // the key handler; true when one of them handled it.
  bool OnKeyDown(float x, float y, const IKeyPress& key) { return OnKey(x, y, key, false); }
  bool OnKeyUp(float x, float y, const IKeyPress& key) { return OnKey(x, y, key, true); }
  void SetKeyHandlerFunc(IKeyHandlerFunc func) { mKeyHandlerFunc = std::move(func); }

  void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
  bool MouseOverEnabled() const { return mEnableMouseOver; }
  // Tooltips are not shown on this platform; turning them on still turns
  // mouse-over on.
  void EnableTooltips(bool enable);
  bool TooltipsEnabled() const { return mEnableTooltips; }
  void EnableMultiTouch(bool enable) { mEnableMultiTouch = enable; }
  IControl* GetMouseOverControl() const { return mMouseOver; }
  int GetMouseOverIdx() const { return mMouseOverIdx; }
  // The control holding the pointer `touchID`, or null.
  IControl* GetCapturedControl(int touchID = 0) const;
  bool ControlIsCaptured(const IControl& control) const;
  // Forgets every captured control and shows a hidden pointer. The host
  // gestures of the captured controls end, except keepGestureOf's.
  void ReleaseMouseCapture(const IControl* keepGestureOf = nullptr);
  bool IsResizingInProcess() const { return mResizingInProcess; }
  // The corner resizer's drag.
  void StartDragResize();
  void EndDragResize();

  // --- Parameter values from controls ---

  // A control's new value for a parameter: inside the parameter's open host
  // gesture, else wrapped in a gesture of its own, so that the host always
  // sees begin, values, end.
  void SendParameterValueFromUI(int paramIdx, double normalizedValue);

  // --- Prompts ---

  // A menu of the bound parameter's display texts, or a text field for its
  // value.
  void PromptUserInput(IControl& control, const IRECT& bounds, int valIdx);
  // Modal: returns when the menu closed, after the control received the
  // choice. Null when nothing was chosen.
  IPopupMenu* CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx = -1);
  // Delivers a menu choice to the control the menu was opened for, and ends
  // its gesture.
  void SetControlValueAfterPopupMenu(IPopupMenu* menu);
  void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str = "",
                       int valIdx = -1);
  // The platform's text field ended with `str`.
  void SetControlValueAfterTextEdit(const char* str);
  // The platform's text field was cancelled.
  void DismissTextEntry();
  IControl* GetControlInTextEntry() const { return mInTextEntry; }
  // What a text field for paramIdx may hold of `typed`: for a parameter, at
  // most `length` characters out of "0123456789.-+" (no "." unless it takes
  // fractions); free text (-1) unchanged.
  std::string FilterTextEntry(int paramIdx, int length, std::string_view typed) const;
  // A right-click on a control bound to paramIdx: the host's menu for the
  // parameter, with the control's own entries; nothing without a host menu.
  void PopupHostContextMenuForParam(IControl& control, int paramIdx, float x, float y);

  EMsgBoxResult ShowMessageBox(const char* text, const char* caption, EMsgBoxType type,
                               const MsgBoxCompletionHandlerFunc& completion = nullptr);
  // fileName and path come in as the suggestion and go out as the choice;
  // the completion runs after a choice only.
  bool PromptForFile(std::string& fileName, std::string& path, EFileAction action = EFileAction::Open,
                     const char* extension = "", const IFileDialogCompletionHandlerFunc& completion = nullptr);
  bool OpenURL(const char* url);

  // --- Pointer ---

  void HideMouseCursor(bool hide = true, bool lock = true);
  bool IsCursorHidden() const { return mCursorHidden; }
  ECursor SetMouseCursor(ECursor cursor = ECursor::ARROW);
  void GetMouseLocation(float& x, float& y) const;
  double NowMs() const;

  // --- Resources (process-wide caches) ---

  // The named image cut into nStates frames, made for targetScale (0: the
  // screen's). Searched as "name", "name@2x", "name@3x" in the bundle's
  // resources, the shared folder and as a full path; an empty bitmap, with
  // a line on stderr, when nothing can be loaded.
  IBitmap LoadBitmap(const char* name, int nStates = 1, bool framesAreHorizontal = false, int targetScale = 0);
  // The same bitmap made for the current screen scale.
  IBitmap GetScaledBitmap(const IBitmap& bitmap);
  // Loads a font file under an id for text styles; false when it cannot.
  bool LoadFont(const char* fontID, const char* fileName);
  // Where resources are searched: the bundle's resources folder, and the
  // name of the shared folder in the user's music folder.
  void SetResourceLocations(std::string bundleResourcesPath, std::string sharedResourcesSubPath);
  const std::string& GetBundleResourcesPath() const { return mBundleResourcesPath; }
  const std::string& GetSharedResourcesSubPath() const { return mSharedResourcesSubPath; }
  // 0 when not found; 1 bundle, 2 shared folder, 3 full path, with the file
  // in `path`.
  int LocateResource(const char* fileName, const char* extension, std::string& path) const;
  int SearchImageResource(const char* name, const char* extension, std::string& path, int targetScale,
                          int& foundScale) const;
  static bool BitmapExtSupported(const char* extension);

  // --- Access ---

  IGEditorDelegate* GetDelegate() const { return &mDelegate; }
  IGraphicsPlatform& GetPlatform() const { return *mPlatform; }
  IGraphicsDrawing& GetDrawing() const;
  // The menu reused for parameter prompts and host context menus.
  IPopupMenu& GetPromptMenu() { return mPromptMenu; }

private:
  struct Capture
  {
    int touchID;
    IControl* control;
  };

  bool OnKey(float x, float y, const IKeyPress& key, bool isUp);
  void DrawResize();
  void DrawControl(IControl& control, const IRECT& bounds, bool alwaysShow);
  // The control under (x, y): the captured one, else the corner resizer,
  // else the topmost listed control that takes events.
  IControl* GetMouseControl(float x, float y, bool capture, bool mouseOver = false, int touchID = 0);
  void BeginGesture(const IControl& control);
  void EndGesture(const IControl& control);
  void EndAllGestures();
  bool InGesture(int paramIdx) const;
  void Attach(IControl& control);
  std::shared_ptr<const APIBitmap> SearchBitmapInCache(const std::string& name, int targetScale, int& foundScale);
  std::shared_ptr<const APIBitmap> ScaleBitmap(const std::shared_ptr<const APIBitmap>& image,
                                               const std::string& name, int targetScale);
  const APIFont* FindFont(const std::string& fontID) const;

  IGEditorDelegate& mDelegate;
  std::unique_ptr<IGraphicsPlatform> mPlatform;

  std::vector<std::unique_ptr<IControl>> mControls;
  std::map<int, IControl*> mControlTags;
  int mWidth;
  int mHeight;
  int mFPS;
  float mScreenScale = 1.f;
  float mDrawScale;
  float mMinScale;
  float mMaxScale;
  float mMouseDownX = 0.f;
  float mMouseDownY = 0.f;
  IControl* mMouseOver = nullptr;
  int mMouseOverIdx = -1;
  bool mEnableMouseOver = false;
  bool mEnableTooltips = false;
  bool mStrictDrawing = false;
  bool mResizingInProcess = false;
  bool mLayoutOnResize = false;
  bool mEnableMultiTouch = false;
  EUIResizerMode mResizerMode = EUIResizerMode::Scale;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  std::vector<Capture> mCaptured;
  bool mCursorHidden = false;
  IControl* mInPopup = nullptr;
  int mPopupValIdx = -1;
  IControl* mInTextEntry = nullptr;
  int mTextEntryValIdx = -1;
  IPopupMenu mPromptMenu;
  std::string mBundleResourcesPath;
  std::string mSharedResourcesSubPath;
  IKeyHandlerFunc mKeyHandlerFunc;
  // Parameters whose host gesture (begin edit) is open.
  std::vector<int> mOpenGestures;
  IRECTList mDrawnPixels;
};

// The editor factory's way to make a context: on the installed platform,
// null when no platform factory is installed.
std::unique_ptr<IGraphics> MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps = 60,
                                        float scale = 1.f);
