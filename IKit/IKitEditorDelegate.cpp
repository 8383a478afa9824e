/*
 * Provides the default editor-side delegate. It owns one IParam per parameter and bounds-checks
 * every lookup. Most hooks do nothing, and the From-Delegate sends route to the UI callbacks
 * (OnParamChangeUI, OnMidiMsgUI, OnSysexMsgUI, OnMessage). MIDI and SysEx from the UI go to
 * DeferMidiMsg and DeferSysexMsg, which do nothing here, so only a subclass that queues them
 * delivers anything.
 */
#include "IKitEditorDelegate.h"

#include "IKitByteChunk.h"
#include "IKitParameter.h"

IEditorDelegate::IEditorDelegate(int nParams)
{
  AddParams(nParams);
}

void IEditorDelegate::AddParams(int nParams)
{
  // Appends, so a second call adds parameters after the existing indices.
  for (int i = 0; i < nParams; ++i)
    mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

void* IEditorDelegate::OpenWindow(void*)
{
  return nullptr;
}

void IEditorDelegate::CloseWindow()
{
}

void IEditorDelegate::OnParentWindowResize(int, int)
{
}

void IEditorDelegate::OnUIOpen()
{
  // Sends every parameter's normalised value through the delegate path, so a freshly opened editor
  // shows the current values.
  for (int i = 0; i < NParams(); ++i)
    SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
}

void IEditorDelegate::OnUIClose()
{
}

void IEditorDelegate::OnParamChange(int paramIdx, EParamSource, int)
{
  // Drops the source and the sample offset and forwards to the one-argument hook.
  OnParamChange(paramIdx);
}

void IEditorDelegate::OnParamChange(int)
{
}

void IEditorDelegate::OnParamChangeUI(int, EParamSource)
{
}

void IEditorDelegate::OnParamReset(EParamSource source)
{
  for (int i = 0; i < NParams(); ++i)
  {
    // For each parameter in ascending order, the engine side runs first, then the UI side.
    OnParamChange(i, source, -1);
    OnParamChangeUI(i, source);
  }
}

void IEditorDelegate::OnMidiMsgUI(const IMidiMsg&)
{
}

void IEditorDelegate::OnSysexMsgUI(const ISysEx&)
{
}

bool IEditorDelegate::OnMessage(int, int, int, const void*)
{
  return false;
}

void IEditorDelegate::OnRestoreState()
{
  for (int i = 0; i < NParams(); ++i)
    SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
}

bool IEditorDelegate::OnKeyDown(const IKeyPress&)
{
  return false;
}

bool IEditorDelegate::OnKeyUp(const IKeyPress&)
{
  return false;
}

void IEditorDelegate::SendControlValueFromDelegate(int, double)
{
}

void IEditorDelegate::SendControlMsgFromDelegate(int, int, int, const void*)
{
}

void IEditorDelegate::SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* pData)
{
  // Passes -1 as the control tag.
  OnMessage(msgTag, -1, dataSize, pData);
}

void IEditorDelegate::SendMidiMsgFromDelegate(const IMidiMsg& msg)
{
  OnMidiMsgUI(msg);
}

void IEditorDelegate::SendSysexMsgFromDelegate(const ISysEx& msg)
{
  OnSysexMsgUI(msg);
}

void IEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double, bool)
{
  // Ignores the value and the flag; only OnParamChangeUI with kDelegate follows.
  OnParamChangeUI(paramIdx, kDelegate);
}

void IEditorDelegate::DirtyParametersFromUI()
{
}

void IEditorDelegate::BeginInformHostOfParamChangeFromUI(int)
{
}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  // An unknown index skips the store but still reaches OnParamChangeUI.
  if (IParam* param = GetParam(paramIdx))
    param->SetNormalized(normalizedValue);
  OnParamChangeUI(paramIdx, kUI);
}

void IEditorDelegate::EndInformHostOfParamChangeFromUI(int)
{
}

bool IEditorDelegate::EditorResizeFromUI(int, int, bool needsPlatformResize)
{
  // Without a platform to resize, the base succeeds only when no platform resize is asked for.
  return !needsPlatformResize;
}

void IEditorDelegate::SendMidiMsgFromUI(const IMidiMsg& msg)
{
  DeferMidiMsg(msg);
}

void IEditorDelegate::SendSysexMsgFromUI(const ISysEx& msg)
{
  DeferSysexMsg(msg);
}

void IEditorDelegate::SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* pData)
{
  OnMessage(msgTag, ctrlTag, dataSize, pData);
}

void IEditorDelegate::DeferMidiMsg(const IMidiMsg&)
{
}

void IEditorDelegate::DeferSysexMsg(const ISysEx&)
{
}

bool IEditorDelegate::SerializeEditorState(IByteChunk&) const
{
  // Writes nothing and reports success.
  return true;
}

int IEditorDelegate::UnserializeEditorState(const IByteChunk&, int startPos)
{
  // Reads nothing and returns startPos, so the next reader starts at the same position.
  return startPos;
}

void IEditorDelegate::SetScreenScale(float)
{
}

IParam* IEditorDelegate::GetParam(int idx)
{
  // A negative or too-large index gives null.
  if (idx < 0 || idx >= NParams())
    return nullptr;
  return mParams[static_cast<size_t>(idx)].get();
}

const IParam* IEditorDelegate::GetParam(int idx) const
{
  if (idx < 0 || idx >= NParams())
    return nullptr;
  return mParams[static_cast<size_t>(idx)].get();
}
