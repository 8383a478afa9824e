#pragma once

#include <atomic>
#include <thread>

#include "IGraphicsEditorDelegate.h"
#include "IKitAPIBase.h"
#include "IKitQueue.h"
#include "IKitRunLoop.h"
#include "IKitVST3_ControllerBase.h"
#include "IKitVST3_ProcessorBase.h"
#include "VST3SingleComponentEffect.h"

namespace VST3
{
class PluginView;
class RunLoop;
}

// The plug-in object as a VST 3 host sees it: one object that is component,
// audio processor, edit controller, MIDI mapping and channel-context listener,
// and at the same time the framework's API base (with the program store),
// the graphics editor's delegate and the processor.
class IKitVST3 : public IKitAPIBase,
                 public IGEditorDelegate,
                 public IKitVST3ProcessorBase,
                 public IKitVST3ControllerBase,
                 public VST3::SingleComponentEffect
{
public:
  explicit IKitVST3(const Config& config);
  ~IKitVST3() override;

  // Both framework bases carry the configuration's flags; they agree.
  using IKitProcessor::DoesMIDIIn;
  using IKitProcessor::DoesMIDIOut;
  using IKitProcessor::DoesMPE;
  using IKitProcessor::GetLatency;
  using IKitProcessor::IsInstrument;

  // Component and processor (host's main thread, except where said).
  int32_t initialize(v3_funknown** context) override;
  int32_t terminate() override;
  int32_t setBusArrangements(const VST3::SpeakerArrangement* inputs, int32_t numInputs,
                             const VST3::SpeakerArrangement* outputs, int32_t numOutputs) override;
  // Main thread, while not active.
  int32_t setupProcessing(const VST3::ProcessSetup& setup) override;
  // From activation to deactivation the audio thread owns the engine:
  // changes made on other threads wait for its next process call.
  int32_t setActive(bool state) override;
  // Either thread, never during process.
  int32_t setProcessing(bool state) override;
  // Audio thread: first the changes that other threads left for the engine,
  // then the host's parameter changes, MIDI and audio.
  int32_t process(v3_process_data& data) override;
  int32_t canProcessSampleSize(int32_t symbolicSampleSize) override;
  uint32_t getLatencySamples() override;
  uint32_t getTailSamples() override;
  // The context fields process() copies into the time information.
  uint32_t getProcessContextRequirements() override;
  int32_t getState(VST3::Stream& stream) override;
  int32_t setState(VST3::Stream& stream) override;

  // Controller (host's main thread). A program chosen through the program
  // parameter, like a state restored above, is heard from the audio
  // thread's next block while the host processes.
  int32_t setComponentState(VST3::Stream& stream) override;
  int32_t setEditorState(VST3::Stream& stream) override;
  int32_t getEditorState(VST3::Stream& stream) override;
  int32_t setParamNormalized(uint32_t id, double normalized) override;
  // An IKitVST3View for "editor" when the plug-in has an editor; null
  // otherwise.
  v3_plugin_view** createView(const char* name) override;
  int32_t getMidiControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller,
                                      uint32_t& id) override;
  int32_t getProgramListCount() override;
  int32_t getProgramListInfo(int32_t index, VST3::ProgramListInfo& info) override;
  int32_t getProgramName(int32_t listId, int32_t index, std::u16string& name) override;
  int32_t setChannelContextInfos(VST3::AttributeList& list) override;

  // Framework operations the adapter performs for the instrument. The host
  // is told on the main thread through the component handler; a change made
  // on another thread travels with the next block's output parameter
  // changes, and the gesture brackets are dropped there.
  void BeginInformHostOfParamChange(int paramIdx) override;
  // Either thread.
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void DirtyParametersFromUI() override;
  void InformHostOfPresetChange() override;
  void InformHostOfParameterDetailsChange();
  void SetLatency(int latency) override;
  // Main thread: asks the host's frame to resize the open view when the size
  // differs from the one last sent; remembers it. False without an editor.
  bool EditorResize(int width, int height) override;
  void GetTrackColor(int& r, int& g, int& b) override;
  void GetTrackName(std::string& str) override;
  int GetTrackIndex() override;
  void GetTrackNamespace(std::string& str) override;
  int GetTrackNamespaceIndex() override;

  // The program selector's normalised value follows a program change made
  // by the instrument (main thread).
  void SetProgramParameterFromUI(double normalized);

  // Main thread, after a program or a state is restored: the editor and the
  // host's view of every parameter follow the values now playing.
  void OnRestoreState() override;
  // True on the host's main thread outside process(): only there may the
  // component handler be called and the editor be touched.
  bool IsMainThread() const override { return onMainThread(); }

  // Editor (main thread). The configured size limits; the host's context
  // menu for a parameter, asked for the editor's view.
  void GetEditorSizeLimits(int& minWidth, int& maxWidth, int& minHeight, int& maxHeight) const override;
  bool PopupHostContextMenuForParam(IControl& control, int paramIdx, const IPopupMenu& entries, float x,
                                    float y) override;
  // The editor's view while the host shows it, else null.
  void SetHostView(VST3::PluginView* view) { mHostView = view; }
  VST3::PluginView* GetHostView() const { return mHostView; }

  // Run loops (main thread). The editor is driven by the loop of the view's
  // frame, else by the one the host context offers; the 20 ms UI timer runs
  // on the host context's loop for the object's whole life, else on the
  // frame's while there is one, and not at all while neither is known.
  IKitRunLoop* GetRunLoop() override;
  // The view's frame loop came or went (null).
  void SetFrameRunLoop(VST3::RunLoop* loop);

protected:
  void OnPresetRestored() override;

private:
  void addBuses(ERoute direction, int configIdx);
  void processParameterChanges(v3_process_data& data);
  void processInputEvents(v3_process_data& data);
  void processAudio(v3_process_data& data);
  void processOutputEvents(v3_process_data& data);
  // The host's parameters follow the IParams: on the main thread by a
  // restart request, on the audio thread through the block's output
  // parameter changes.
  void syncHostParameters();
  bool onMainThread() const;
  // Registers the UI timer on the loop that should carry it, if it moved.
  void updateUITimer();
  std::thread::id mMainThread;

  VST3::ProcessContext mProcessContext;
  // Parameter changes the instrument makes on the audio thread (a learned
  // controller): the host hears of them through the block's output
  // parameter changes, never through the component handler.
  IKitQueue<ParamTuple, 512> mAudioThreadParamChanges;
  // SysEx records handed to the host stay valid until the next block.
  SysExData mOutgoingSysEx[4];
  VST3::PluginView* mHostView = nullptr;
  // Declared before the timer's handle, which must go first.
  std::unique_ptr<VST3::RunLoop> mHostRunLoop;
  VST3::RunLoop* mFrameRunLoop = nullptr;
  IKitRunLoop* mUITimerLoop = nullptr;
  std::unique_ptr<IKitRunLoop::Handle> mUITimer;
};
