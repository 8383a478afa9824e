#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "IBitmap.h"
#include "IGraphicsStructs.h"
#include "IKitKeyPress.h"
#include "IKitMidi.h"

class IGraphics;
class IGEditorDelegate;
class IParam;
class IPopupMenu;

// Every visible or clickable element of the editor: a rectangle, value slots
// (normalised 0..1, each bound to a parameter or not), a drawing routine and
// pointer handlers. A control draws only inside its rectangle and only when
// dirty, and changes its parameters through SetDirty(true), which sends the
// values through the graphics context to the delegate. Owned by the graphics
// context. Main thread only.
class IControl
{
public:
  using IActionFunction = std::function<void(IControl*)>;
  using IAnimationFunction = std::function<void(IControl*)>;

  static constexpr int kNoParameter = -1;
  // The slot argument meaning "every slot".
  static constexpr int kNoValIdx = -1;

  // Ends the animation once its duration has passed.
  static const IAnimationFunction DefaultAnimationFunc;
  // Shows the pressed state: starts a 100 ms animation ended by
  // DefaultAnimationFunc.
  static const IActionFunction DefaultClickActionFunc;

  // One slot bound to paramIdx (or none), value 0.
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr);
  // One slot per parameter index.
  IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction action = nullptr);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // --- Pointer and keys (editor units) ---

  // A right button prompts for the value of the slot under the pointer.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseDrag(float /*x*/, float /*y*/, float /*dX*/, float /*dY*/, const IMouseMod& /*mod*/) {}
  // Resets the slot under the pointer to its parameter's default.
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  virtual void OnMouseWheel(float /*x*/, float /*y*/, const IMouseMod& /*mod*/, float /*d*/) {}
  virtual bool OnKeyDown(float /*x*/, float /*y*/, const IKeyPress& /*key*/) { return false; }
  virtual bool OnKeyUp(float /*x*/, float /*y*/, const IKeyPress& /*key*/) { return false; }
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  virtual void OnDrop(const char* /*str*/) {}

  // --- Life ---

  // The screen scale changed: bitmaps are reloaded for it.
  virtual void OnRescale() {}
  // The rectangle or the editor's size changed.
  virtual void OnResize() {}
  // Attached: the context and the delegate are known.
  virtual void OnInit() {}
  virtual void OnAttached() {}
  virtual void OnMsgFromDelegate(int /*msgTag*/, int /*dataSize*/, const void* /*pData*/) {}
  virtual void OnMidi(const IMidiMsg& /*msg*/) {}
  virtual void OnGUIIdle() {}

  // --- Menus and text ---

  // Adds the control's own entries to a host context menu.
  virtual void CreateContextMenu(IPopupMenu& /*contextMenu*/) {}
  // A prompt menu's choice: the chosen index as a plain value of the bound
  // parameter. Controls that open menus of their own replace it.
  virtual void OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx);
  virtual void OnTextEntryCompletion(const char* /*str*/, int /*valIdx*/) {}
  // An entry this control added to a host context menu was chosen.
  virtual void OnContextSelection(int /*itemSelected*/) {}

  // --- Drawing ---

  virtual void Draw(IGraphics& g) = 0;

  // --- Values ---

  virtual void SetParamIdx(int paramIdx, int valIdx = 0);
  // The slot under (x, y): 0 for a one-slot control, else -1.
  virtual int GetValIdxForPos(float x, float y) const;
  // From the delegate: ignored while the pointer holds this control;
  // otherwise a changed value is stored and drawn.
  virtual void SetValueFromDelegate(double value, int valIdx = 0);
  // From a prompt: a changed value is stored and sent.
  virtual void SetValueFromUserInput(double value, int valIdx = 0);
  // The bound parameter's default, stored and sent; kNoValIdx: every slot.
  virtual void SetValueToDefault(int valIdx = kNoValIdx);
  // Stores the value, nothing else. NaN is ignored.
  virtual void SetValue(double value, int valIdx = 0);
  virtual void SetText(const IText& text) { mText = text; }
  // Moves the top-left corner to (max(x, 0), max(y, 0)).
  virtual void SetPosition(float x, float y);
  virtual void SetSize(float width, float height);
  virtual void Hide(bool hide);
  // A disabled control is drawn at a quarter weight and takes no events.
  virtual void SetDisabled(bool disable);
  // L <= x < R and T <= y < B of the target rectangle, which must not be
  // empty.
  virtual bool IsHit(float x, float y) const;
  // Clamps the slot's value (kNoValIdx: every slot) into 0..1 and marks the
  // control dirty; with triggerAction, sends bound values to the delegate,
  // updates peers and runs the action function.
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  virtual void SetClean() { mDirty = false; }
  // True while an animation runs, else the dirty flag.
  virtual bool IsDirty() const { return mAnimationFunc ? true : mDirty; }
  // Sets the slot's value from the pointer's position on `bounds` (the top
  // or right end is 1), quantised to 0.001 and clamped into [minClip,
  // maxClip], then SetDirty(true, valIdx).
  virtual void SnapToMouse(float x, float y, EDirection direction, const IRECT& bounds, int valIdx = kNoValIdx,
                           double minClip = 0., double maxClip = 1.);
  // Clears the animation, redraws, then runs the end action.
  virtual void OnEndAnimation();

  // --- Non-virtual state ---

  double GetValue(int valIdx = 0) const;
  int GetParamIdx(int valIdx = 0) const;
  int NVals() const { return static_cast<int>(mVals.size()); }
  // The first slot bound to paramIdx, or -1.
  int LinkedToParam(int paramIdx) const;
  // The parameter bound to slot 0, or null.
  const IParam* GetParam(int valIdx = 0) const;

  const IRECT& GetRECT() const { return mRECT; }
  void SetRECT(const IRECT& bounds) { mRECT = bounds; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
  void SetTargetAndDrawRECTs(const IRECT& bounds) { mRECT = mTargetRECT = bounds; }
  const IText& GetText() const { return mText; }
  const IBlend& GetBlend() const { return mBlend; }
  const std::string& GetGroup() const { return mGroup; }
  void SetGroup(const char* group) { mGroup = group ? group : ""; }
  const std::string& GetTooltip() const { return mTooltip; }
  void SetTooltip(const char* tooltip) { mTooltip = tooltip ? tooltip : ""; }

  bool IsHidden() const { return mHide; }
  bool IsDisabled() const { return mDisabled; }
  bool GetMouseIsOver() const { return mMouseIsOver; }
  bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }
  void SetMouseDblAsSingleClick(bool single) { mDblAsSingleClick = single; }
  bool GetMouseOverWhenDisabled() const { return mMouseOverWhenDisabled; }
  void SetMouseOverWhenDisabled(bool allow) { mMouseOverWhenDisabled = allow; }
  bool GetMouseEventsWhenDisabled() const { return mMouseEventsWhenDisabled; }
  void SetMouseEventsWhenDisabled(bool allow) { mMouseEventsWhenDisabled = allow; }
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool GetWantsMidi() const { return mWantsMidi; }
  void SetWantsMidi(bool wants) { mWantsMidi = wants; }
  bool GetWantsMultiTouch() const { return mWantsMultiTouch; }
  void SetWantsMultiTouch(bool wants) { mWantsMultiTouch = wants; }
  bool GetPromptDisabled() const { return mPromptDisabled; }
  // Right-click prompts are off unless a control turns them on.
  void DisablePrompt(bool disable) { mPromptDisabled = disable; }
  int GetTextEntryLength() const { return mTextEntryLength; }
  void SetTextEntryLength(int length) { mTextEntryLength = length; }

  void SetActionFunction(IActionFunction func) { mActionFunc = std::move(func); }
  const IActionFunction& GetActionFunction() const { return mActionFunc; }
  void SetAnimation(IAnimationFunction func) { mAnimationFunc = std::move(func); }
  // Sets the animation and starts it with the given duration.
  void SetAnimation(IAnimationFunction func, double durationMs);
  void SetAnimationEndActionFunction(IActionFunction func) { mAnimationEndActionFunc = std::move(func); }
  const IAnimationFunction& GetAnimationFunction() const { return mAnimationFunc; }
  // Records the start time (now) and the duration.
  void StartAnimation(double durationMs);
  // Elapsed time over duration: past 1 the animation is over.
  double GetAnimationProgress() const;
  // Runs the animation function, when set; the context calls it every frame.
  void Animate();

  // Opens a prompt for the slot's parameter (nothing when the slot is not
  // bound or prompts are off), then redraws.
  void PromptUserInput(int valIdx);

  IGraphics* GetUI() const { return mGraphics; }
  IGEditorDelegate* GetDelegate() const { return mDelegate; }
  // Given by the context when the control is attached.
  void SetGraphicsAndDelegate(IGraphics* graphics, IGEditorDelegate* delegate);

protected:
  struct ValueSlot
  {
    int paramIdx;
    double value;
  };

  // Slot 0 when the control has one slot.
  int ClampValIdx(int valIdx) const { return NVals() == 1 ? 0 : valIdx; }
  ValueSlot* Slot(int valIdx);
  const ValueSlot* Slot(int valIdx) const;

  IRECT mRECT;
  IRECT mTargetRECT;
  std::string mGroup;
  std::vector<ValueSlot> mVals;
  IText mText;
  IBlend mBlend;
  std::string mTooltip;
  bool mDirty = true;
  bool mHide = false;
  bool mDisabled = false;
  bool mPromptDisabled = true;
  bool mDblAsSingleClick = false;
  bool mMouseOverWhenDisabled = false;
  bool mMouseEventsWhenDisabled = false;
  bool mIgnoreMouse = false;
  bool mWantsMidi = false;
  bool mWantsMultiTouch = false;
  bool mMouseIsOver = false;
  int mTextEntryLength = 7;
  IActionFunction mActionFunc;
  IAnimationFunction mAnimationFunc;
  IActionFunction mAnimationEndActionFunc;
  double mAnimationStartTime = 0.;
  double mAnimationDuration = 0.;
  IGraphics* mGraphics = nullptr;
  IGEditorDelegate* mDelegate = nullptr;
};

// A mix-in for controls that draw one bitmap: the frame for the control's
// value, centred in its rectangle.
class IBitmapBase
{
public:
  IBitmapBase(const IBitmap& bitmap, IControl& control) : mBitmap(bitmap), mControl(control) {}
  virtual ~IBitmapBase() = default;

  // Frame int((N - 1) * value + 0.5) + 1 of an N-frame bitmap, centred in
  // the control's rectangle with the control's blend.
  void DrawBitmap(IGraphics& g);
  // The bitmap reloaded for the context's screen scale.
  void RescaleBitmap(IGraphics& g);
  const IBitmap& GetBitmap() const { return mBitmap; }
  void SetBitmap(const IBitmap& bitmap) { mBitmap = bitmap; }

protected:
  IBitmap mBitmap;
  IControl& mControl;
};
