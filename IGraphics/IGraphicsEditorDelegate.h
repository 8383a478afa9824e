#pragma once

#include <functional>
#include <memory>

#include "IGraphics.h"
#include "IKitEditorDelegate.h"

class IKitRunLoop;

// The editor delegate for an IGraphics editor: it creates the graphics context
// on demand through the editor factory function, lays it out through the
// layout function, owns it while the editor is open and forwards values and
// messages to its controls. Main thread only.
//
// A plug-in object is this delegate and the plug-in base at once; both share
// IEditorDelegate as a virtual base, and each adds the parameters it is given
// (the plug-in base those of its declaration, this one none there).
class IGEditorDelegate : public virtual IEditorDelegate
{
public:
  using MakeGraphicsFunc = std::function<std::unique_ptr<IGraphics>()>;
  using LayoutFunc = std::function<void(IGraphics* pGraphics)>;

  // Adds nParams default parameters.
  explicit IGEditorDelegate(int nParams = 0);
  ~IGEditorDelegate() override;

  // Creates a context when none exists (resized to the size and scale last
  // seen at close, when there is one) and opens it; null without a context.
  void* OpenWindow(void* pParent) override;
  // Calls OnUIClose, remembers the context's size and scale, closes and
  // destroys it. Re-entry while closing does nothing.
  void CloseWindow() override;

  // Keys the host forwards, offered to the context (through its platform)
  // at the current pointer position; false without a context.
  bool OnKeyDown(const IKeyPress& key) override;
  bool OnKeyUp(const IKeyPress& key) override;

  void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) override;
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize = 0, const void* pData = nullptr) override;
  // Every control that wants MIDI receives OnMidi, in list order; then
  // OnMidiMsgUI.
  void SendMidiMsgFromDelegate(const IMidiMsg& msg) override;
  // Every value slot bound to paramIdx receives the (normalised) value; then
  // OnParamChangeUI(paramIdx, kDelegate).
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

  // Width (int32), height (int32) and draw scale (float32), from the open
  // context or the values remembered at the last close.
  bool SerializeEditorState(IByteChunk& chunk) const override;
  int UnserializeEditorState(const IByteChunk& chunk, int startPos) override;
  void SetScreenScale(float scale) override;

  // A new context from the editor factory function; null when none is set.
  virtual std::unique_ptr<IGraphics> CreateGraphics();
  // Runs the layout function on the context, when one is set.
  virtual void LayoutUI(IGraphics* pGraphics);

  // The smallest and largest editor size in editor units; a maximum of 0
  // leaves that side unlimited, as the base does.
  virtual void GetEditorSizeLimits(int& minWidth, int& maxWidth, int& minHeight, int& maxHeight) const;
  // Asks the host for its context menu of parameter paramIdx, appends
  // `entries` (choosing entry i calls control.OnContextSelection(i)) and
  // shows it at (x, y) in view pixels, returning when it closed. False when
  // the host offers no menu, as the base does.
  virtual bool PopupHostContextMenuForParam(IControl& control, int paramIdx, const IPopupMenu& entries, float x,
                                            float y);

  // The main thread's run loop that drives the editor's window, while the
  // host offers one; null otherwise, as the base has none.
  virtual IKitRunLoop* GetRunLoop() { return nullptr; }

  // The open context, or null.
  IGraphics* GetUI() { return mGraphics.get(); }
  const IGraphics* GetUI() const { return mGraphics.get(); }

  void SetMakeGraphicsFunc(MakeGraphicsFunc func) { mMakeGraphicsFunc = std::move(func); }
  void SetLayoutFunc(LayoutFunc func) { mLayoutFunc = std::move(func); }

  int GetLastWidth() const { return mLastWidth; }
  int GetLastHeight() const { return mLastHeight; }
  float GetLastScale() const { return mLastScale; }

protected:
  std::unique_ptr<IGraphics> mGraphics;
  int mLastWidth = 0;
  int mLastHeight = 0;
  float mLastScale = 0.f;
  bool mClosing = false;
  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;
};
