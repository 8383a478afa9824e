/*
 * Binds the plug-in to a VST3 host as one component that is both audio processor and edit
 * controller. initialize builds the audio and event buses from the channel layouts, and
 * setupProcessing and setActive prepare the engine. Each process call copies the transport,
 * applies parameter changes, turns host events into MIDI, renders the audio in block-sized pieces,
 * then hands MIDI, SysEx and audio-thread parameter changes back to the host. Parameter edits
 * reach the host directly only on the main thread recorded at initialize, and only outside a
 * process call; otherwise they are queued in mAudioThreadParamChanges and leave with the next
 * block's output parameter changes. Saved state is the serialized chunk followed by a 32-bit
 * bypass flag.
 */
#include "IKitVST3.h"

#include <travesty/audio_processor.h>
#include <travesty/events.h>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "IKitByteChunk.h"
#include "IKitParameter.h"
#include "IKitVST3_Parameter.h"
#include "IKitVST3_View.h"
#include "VST3RunLoop.h"
#include "VST3Strings.h"

namespace
{
// Maps a bus's channel count to the fixed speaker arrangement reported to the host; a count
// without an entry, such as 11 or the wildcard's negative count, yields 0.
VST3::SpeakerArrangement arrangementForChannels(int channels)
{
  switch (channels)
  {
    case 1: return 0x80000;
    case 2: return 0x3;
    case 3: return 0x7;
    case 4: return 0xF00000;
    case 5: return 0x37;
    case 6: return 0x3F;
    case 7: return 0xF7;
    case 8: return 0x63F;
    case 9: return 0x7C000F00000ull;
    case 10: return 0x300063Full;
    case 16: return 0x3FFC000F00000ull;
    default: return 0;
  }
}

// Sets ok to whether the value is finite. A finite value is clamped to 0..1, so 1.7 gives 1; a NaN
// or infinity gives 0, and callers drop it when ok is false.
double finite01(double value, bool& ok)
{
  ok = std::isfinite(value);
  return ok ? std::clamp(value, 0.0, 1.0) : 0.0;
}

// Scales 0..1 to a 7-bit MIDI data byte by truncation: 0.5 gives 63 and 1.0 gives 127.
uint8_t toDataByte(double normalized)
{
  return static_cast<uint8_t>(std::clamp(static_cast<int>(normalized * 127), 0, 127));
}

// True when every sample is 0 (either sign). The samples are read 64 bytes at
// a time: their bits, shifted past the sign, or-ed together. A sounding
// channel usually ends the scan at its first 64 bytes.
template <typename Sample>
bool isSilentChannel(const Sample* samples, int count)
{
  // kRun samples fill 64 bytes, which is 8 doubles or 16 floats, read as four unaligned 128-bit
  // loads.
  constexpr int kRun = 64 / sizeof(Sample);
  int i = 0;
  for (; i + kRun <= count; i += kRun)
  {
    const auto* wide = reinterpret_cast<const __m128i*>(samples + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(wide), _mm_loadu_si128(wide + 1)),
                                     _mm_or_si128(_mm_loadu_si128(wide + 2), _mm_loadu_si128(wide + 3)));
    // Shifting each lane left by one drops its sign bit, so -0.0 counts as silent; any other set
    // bit survives and makes a byte compare unequal.
    const __m128i bits = sizeof(Sample) == 8 ? _mm_slli_epi64(any, 1) : _mm_slli_epi32(any, 1);
    // The byte mask is 0xFFFF only when all 16 bytes compared equal to zero.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) != 0xFFFF)
      return false;
  }
  // The tail that is shorter than kRun is compared one sample at a time.
  for (; i < count; ++i)
    if (samples[i] != 0)
      return false;
  return true;
}
} // namespace

// mMainThread holds the constructing thread until initialize records the host's main thread; the
// framework timer created here is ticked by updateUITimer's callback when it is a ManualTimer.
IKitVST3::IKitVST3(const Config& config)
  : IKitAPIBase(config)
  , IKitVST3ProcessorBase(config, *this)
  , mMainThread(std::this_thread::get_id())
{
  CreateTimer();
}

IKitVST3::~IKitVST3()
{
  // The UI timer handle is released before the run loop that issued it.
  mUITimer.reset();
  mHostRunLoop.reset();
}

// Registers every bus of one direction from the given layout; bus 0 is the main, default-active
// bus and the rest are aux buses with no flags. An index outside the layout list adds nothing.
void IKitVST3::addBuses(ERoute direction, int configIdx)
{
  const IOConfig* config = GetIOConfig(configIdx);
  if (!config)
    return;
  const int nBuses = config->NBuses(direction);
  for (int i = 0; i < nBuses; ++i)
  {
    std::string name;
    GetBusName(direction, i, nBuses, name);
    const VST3::SpeakerArrangement arrangement =
      arrangementForChannels(config->GetBusInfo(direction, i)->NChannels());
    const int32_t type = i == 0 ? VST3::kMain : VST3::kAux;
    const uint32_t flags = i == 0 ? static_cast<uint32_t>(VST3::kDefaultActive) : 0u;
    if (direction == kInput)
      addAudioInput(VST3::toUTF16(name), arrangement, type, flags);
    else
      addAudioOutput(VST3::toUTF16(name), arrangement, type, flags);
  }
}

int32_t IKitVST3::initialize(v3_funknown** context)
{
  if (SingleComponentEffect::initialize(context) != VST3::kOk)
    return VST3::kFalse;

  // Each direction takes the layout with the most buses of that direction.
  int inputConfig = 0;
  // MaxNBuses reports the last layout with the most buses. With "2-2 2.2-2" the inputs come from
  // layout 1, which has two input buses, and the outputs, one bus in both, also from layout 1.
  if (MaxNBuses(kInput, &inputConfig) > 0)
    addBuses(kInput, inputConfig);
  int outputConfig = 0;
  if (MaxNBuses(kOutput, &outputConfig) > 0)
    addBuses(kOutput, outputConfig);
  else if (GetPlugType() == 2)
    addAudioOutput(u"Dummy Output", VST3::kSpeakerEmpty);

  if (DoesMIDIIn())
    addEventInput(u"MIDI Input", 1);
  if (DoesMIDIOut())
    addEventOutput(u"MIDI Output", 1);

  IKitVST3ControllerBase::Initialize(*this, *this, GetPlugType() == 1, DoesMIDIIn());

  if (GetHost() == kHostUninit)
  {
    std::string name;
    if (getHostApplicationName(name))
    {
      // A host name longer than 128 characters is cut to 128 before SetHost.
      if (name.size() > 128)
        name.resize(128);
      SetHost(name.c_str(), 0);
    }
  }
  // The host is identified before the parameter reset, and the SDK parameters are then updated
  // together with the current bypass state.
  OnHostIdentified();
  OnParamReset(kReset);
  UpdateParams(*this, GetBypassed() ? 1.0 : 0.0);
  // The host's run loop is read from the context and may be absent; updateUITimer then moves the
  // UI timer onto it.
  mHostRunLoop = VST3::RunLoop::queryFrom(context);
  updateUITimer();
  // The host initialises on its main thread: the one thread on which the
  // component handler may be called. (Until then, the thread that built the
  // instance stands in for it.)
  mMainThread = std::this_thread::get_id();
  return VST3::kOk;
}

int32_t IKitVST3::terminate()
{
  // The host context, and its run loop, are valid until here only.
  mUITimer.reset();
  // Clearing mUITimerLoop makes updateUITimer rebuild. With the host loop gone, the timer goes
  // onto the frame run loop when one is set, and otherwise no timer remains.
  mUITimerLoop = nullptr;
  mHostRunLoop.reset();
  updateUITimer();
  // The bypass parameter pointer and the groups are dropped before the base terminate runs.
  mBypassParameter = nullptr;
  mGroups.clear();
  return SingleComponentEffect::terminate();
}

int32_t IKitVST3::setBusArrangements(const VST3::SpeakerArrangement* inputs, int32_t numInputs,
                                     const VST3::SpeakerArrangement* outputs, int32_t numOutputs)
{
  // These two hosts get every arrangement accepted, and the channel connections and buses stay as
  // they are.
  if (GetHost() == kHostArdour || GetHost() == kHostMixbus)
    return VST3::kTrue;

  // Every channel is disconnected first, so a refused arrangement leaves none connected until
  // processAudio reconnects them for a block.
  SetChannelConnections(kInput, 0, NChannels(kInput), false);
  SetChannelConnections(kOutput, 0, NChannels(kOutput), false);

  // Negative bus counts, counts above any layout's maximum, and null arrays with a positive count
  // are refused.
  if (numInputs < 0 || numOutputs < 0 || numInputs > MaxNBuses(kInput) || numOutputs > MaxNBuses(kOutput))
    return VST3::kFalse;
  if ((numInputs > 0 && !inputs) || (numOutputs > 0 && !outputs))
    return VST3::kFalse;

  std::vector<int> inCounts, outCounts;
  for (int32_t i = 0; i < numInputs; ++i)
    inCounts.push_back(VST3::channelCount(inputs[i]));
  for (int32_t i = 0; i < numOutputs; ++i)
    outCounts.push_back(VST3::channelCount(outputs[i]));
  // Only a layout whose bus channel counts match exactly is taken; inputs {2} and outputs {2}
  // against "1-1 2-2" pick index 1. Its buses then replace the ones initialize added.
  const int configIdx = GetIOConfigWithChanCounts(inCounts, outCounts);
  if (configIdx < 0)
    return VST3::kFalse;

  removeAudioBusses();
  addBuses(kInput, configIdx);
  addBuses(kOutput, configIdx);
  return VST3::kTrue;
}

int32_t IKitVST3::setupProcessing(const VST3::ProcessSetup& setup)
{
  // Only 32- or 64-bit samples, a positive finite sample rate and a positive block size are
  // accepted; a refused setup leaves the previous one in place.
  if (setup.symbolicSampleSize != VST3::kSample32 && setup.symbolicSampleSize != VST3::kSample64)
    return VST3::kFalse;
  if (!(setup.sampleRate > 0) || !std::isfinite(setup.sampleRate) || setup.maxSamplesPerBlock <= 0)
    return VST3::kFalse;
  SingleComponentEffect::setupProcessing(setup);
  SetSampleRate(setup.sampleRate);
  // SetBlockSize reallocates the scratch buffers and the MIDI output queue is resized to the block
  // size. OnReset runs last, so it sees the new rate and size.
  SetBlockSize(setup.maxSamplesPerBlock);
  mMidiOutputQueue.Resize(setup.maxSamplesPerBlock);
  OnReset();
  return VST3::kTrue;
}

int32_t IKitVST3::setActive(bool state)
{
  // The host never processes while it (de)activates, and it does both on its
  // main thread; setProcessing may come on either thread, and some hosts
  // never call it, so activation alone hands the engine over.
  if (state)
  {
    // OnActivate(true) runs before the audio thread takes the engine, and the engine is taken back
    // before OnActivate(false), so both calls run while the main thread owns it.
    OnActivate(true);
    SetAudioThreadOwnsEngine(true);
  }
  else
  {
    SetAudioThreadOwnsEngine(false);
    OnActivate(false);
  }
  return VST3::kOk;
}

int32_t IKitVST3::setProcessing(bool state)
{
  // Stopping processing resets the plug-in; starting does nothing.
  if (!state)
    OnReset();
  return VST3::kOk;
}

int32_t IKitVST3::canProcessSampleSize(int32_t symbolicSampleSize)
{
  return symbolicSampleSize == VST3::kSample32 || symbolicSampleSize == VST3::kSample64 ? VST3::kTrue
                                                                                        : VST3::kFalse;
}

uint32_t IKitVST3::getLatencySamples()
{
  return static_cast<uint32_t>(GetLatency());
}

uint32_t IKitVST3::getProcessContextRequirements()
{
  // Requests exactly the transport fields that process copies into ITimeInfo: project time, bar
  // position, cycle, tempo, time signature and transport state.
  return V3_PROCESS_CTX_NEED_PROJECT_TIME | V3_PROCESS_CTX_NEED_BAR_POSITION | V3_PROCESS_CTX_NEED_CYCLE |
         V3_PROCESS_CTX_NEED_TEMPO | V3_PROCESS_CTX_NEED_TIME_SIG | V3_PROCESS_CTX_NEED_TRANSPORT_STATE;
}

uint32_t IKitVST3::getTailSamples()
{
  // A tail of the largest int is reported as the largest unsigned value; any other tail passes
  // through unchanged.
  return GetTailSize() == 0x7FFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(GetTailSize());
}

int32_t IKitVST3::process(v3_process_data& data)
{
  // Changes that other threads left for the engine come first.
  ProcessCall call(*this);

  // Without a context, the values mProcessContext kept from an earlier block are used again.
  if (data.ctx)
    VST3::copyProcessContext(*data.ctx, mProcessContext);
  ITimeInfo& timeInfo = GetTimeInfo();
  timeInfo.mTempo = mProcessContext.tempo;
  // The sample position is given only when the host flags its musical time as valid; otherwise it
  // is -1.
  timeInfo.mSamplePos = (mProcessContext.state & VST3::kProjectTimeMusicValid)
                          ? static_cast<double>(mProcessContext.projectTimeSamples)
                          : -1.0;
  timeInfo.mPPQPos = mProcessContext.projectTimeMusic;
  timeInfo.mLastBar = mProcessContext.barPositionMusic;
  timeInfo.mCycleStart = mProcessContext.cycleStartMusic;
  timeInfo.mCycleEnd = mProcessContext.cycleEndMusic;
  timeInfo.mNumerator = mProcessContext.timeSigNumerator;
  timeInfo.mDenominator = mProcessContext.timeSigDenominator;
  timeInfo.mTransportIsRunning = (mProcessContext.state & VST3::kPlaying) != 0;
  timeInfo.mTransportLoopEnabled = (mProcessContext.state & VST3::kCycleActive) != 0;
  // Offline rendering follows the process mode given at setup.
  SetRenderingOffline(getProcessSetup().processMode == VST3::kOffline);

  // Parameter changes and input MIDI are applied before the audio renders, so they affect this
  // block. Output events go last, so they include whatever rendering sent.
  processParameterChanges(data);
  if (DoesMIDIIn())
    processInputEvents(data);
  processAudio(data);
  processOutputEvents(data);
  return VST3::kOk;
}

void IKitVST3::processParameterChanges(v3_process_data& data)
{
  if (!data.input_params)
    return;
  VST3::ParameterChanges changes(data.input_params);
  const int32_t count = changes.getParameterCount();
  for (int32_t i = 0; i < count; ++i)
  {
    VST3::ParamValueQueue queue = changes.getParameterData(i);
    if (!queue.isValid())
      continue;
    const int32_t points = queue.getPointCount();
    int32_t offset = 0;
    double raw = 0;
    // Only the last point of a queue counts.
    if (points <= 0 || !queue.getPoint(points - 1, offset, raw))
      continue;
    // A non-finite value drops the change, and a negative sample offset becomes 0.
    bool ok = false;
    const double value = finite01(raw, ok);
    if (!ok)
      continue;
    offset = std::max(offset, 0);
    const uint32_t id = queue.getParameterId();

    // Bypass switches above half: 0.5 keeps processing and 0.51 bypasses.
    if (id == IKitVST3BypassParameter::kID)
      SetBypassed(value > 0.5);
    else if (id < static_cast<uint32_t>(NParams()))
    {
      // A plug-in parameter is set in the model first, and the plug-in is then told of it with the
      // point's sample offset.
      GetParam(static_cast<int>(id))->SetNormalized(value);
      mPlug.OnParamChange(static_cast<int>(id), kHost, offset);
    }
    else if (id >= kMidiCCParamBase)
    {
      const uint32_t n = id - kMidiCCParamBase;
      const int channel = static_cast<int>(n / kMidiCCParamsPerChannel) & 0x0F;
      const int number = static_cast<int>(n % kMidiCCParamsPerChannel);
      IMidiMsg msg;
      msg.mOffset = offset;
      if (number == kPitchBendCC)
      {
        // Maps 0..1 to a 14-bit bend. 0.5 gives 0 + 8192 = 8192, sent as data1 0 and data2 64; 1.0
        // clamps to 8191, giving 16383, sent as 127 and 127.
        const int v = std::clamp(static_cast<int>((value * 2 - 1) * 8192), -8192, 8191) + 8192;
        msg.mStatus = static_cast<uint8_t>(0xE0 | channel);
        msg.mData1 = static_cast<uint8_t>(v & 0x7F);
        msg.mData2 = static_cast<uint8_t>(v >> 7);
      }
      else if (number == kChannelAftertouchCC)
      {
        msg.mStatus = static_cast<uint8_t>(0xD0 | channel);
        msg.mData1 = toDataByte(value);
      }
      else
      {
        msg.mStatus = static_cast<uint8_t>(0xB0 | channel);
        msg.mData1 = static_cast<uint8_t>(number);
        msg.mData2 = toDataByte(value);
      }
      // Here the message is queued on mMidiMsgsFromProcessor before the plug-in processes it.
      mMidiMsgsFromProcessor.Push(msg);
      ProcessMidiMsg(msg);
    }
  }
}

void IKitVST3::processInputEvents(v3_process_data& data)
{
  if (data.input_events)
  {
    VST3::EventList events(data.input_events);
    const int32_t count = events.getEventCount();
    for (int32_t i = 0; i < count; ++i)
    {
      v3_event event;
      // The event is zeroed first, so fields the host leaves unfilled read as zero.
      std::memset(&event, 0, sizeof(event));
      if (!events.getEvent(i, event))
        continue;
      IMidiMsg msg;
      // A negative sample offset is clamped to the start of the block.
      msg.mOffset = std::max(event.sample_offset, 0);
      bool ok = false;
      switch (event.type)
      {
        case V3_EVENT_NOTE_ON:
        {
          // An event with a pitch outside 0..127 is dropped, as is any event type this switch does
          // not map.
          if (event.note_on.pitch < 0 || event.note_on.pitch > 127)
            continue;
          // A velocity of 0.005 truncates to data byte 0 and is raised to 1 below; a NaN velocity
          // gives 0.
          const double velocity = finite01(event.note_on.velocity, ok);
          msg.mStatus = static_cast<uint8_t>(0x90 | (event.note_on.channel & 0x0F));
          msg.mData1 = static_cast<uint8_t>(event.note_on.pitch);
          // A soft note-on must stay a note-on: velocity 0 would end the note.
          msg.mData2 = velocity > 0 ? std::max<uint8_t>(toDataByte(velocity), 1) : 0;
          break;
        }
        case V3_EVENT_NOTE_OFF:
          if (event.note_off.pitch < 0 || event.note_off.pitch > 127)
            continue;
          msg.mStatus = static_cast<uint8_t>(0x80 | (event.note_off.channel & 0x0F));
          msg.mData1 = static_cast<uint8_t>(event.note_off.pitch);
          break;
        case V3_EVENT_POLY_PRESSURE:
          if (event.poly_pressure.pitch < 0 || event.poly_pressure.pitch > 127)
            continue;
          msg.mStatus = static_cast<uint8_t>(0xA0 | (event.poly_pressure.channel & 0x0F));
          msg.mData1 = static_cast<uint8_t>(event.poly_pressure.pitch);
          msg.mData2 = toDataByte(finite01(event.poly_pressure.pressure, ok));
          break;
        case V3_EVENT_DATA:
          // Data events from 1 byte up to just under 16 MiB go to ProcessSysEx; they never reach
          // ProcessMidiMsg or mMidiMsgsFromProcessor.
          if (event.data.bytes && event.data.size > 0 && event.data.size < (1u << 24))
            ProcessSysEx(ISysEx(msg.mOffset, event.data.bytes, static_cast<int>(event.data.size)));
          continue;
        default:
          continue;
      }
      // Here the plug-in sees the message before it is queued on mMidiMsgsFromProcessor, the
      // reverse of the order used for controller parameters.
      ProcessMidiMsg(msg);
      mMidiMsgsFromProcessor.Push(msg);
    }
  }

  // Messages the editor queued run after the host's events, and only through ProcessMidiMsg; they
  // are not queued on mMidiMsgsFromProcessor.
  IMidiMsg fromEditor;
  while (mMidiMsgsFromEditor.Pop(fromEditor))
    ProcessMidiMsg(fromEditor);
}

void IKitVST3::processAudio(v3_process_data& data)
{
  const int32_t sampleSize = data.symbolic_sample_size;
  if (sampleSize != VST3::kSample32 && sampleSize != VST3::kSample64)
    return;
  // Nothing renders before setupProcessing has set a block size, or for an empty block.
  const int blockSize = GetBlockSize();
  if (data.nframes <= 0 || blockSize <= 0)
    return;
  const bool is64 = sampleSize == VST3::kSample64;

  // Inputs (the instrument has none; effects connect their host buffers).
  if (data.inputs && data.num_input_buses > 0 && NChannels(kInput) > 0)
  {
    const v3_audio_bus_buffers& main = data.inputs[0];
    // Only the host's first input bus is connected, up to the processor's input count; the other
    // inputs read their scratch buffers.
    const int n = std::clamp(main.num_channels, 0, NChannels(kInput));
    SetChannelConnections(kInput, 0, NChannels(kInput), false);
    const bool buffers = is64 ? main.channel_buffers_64 != nullptr : main.channel_buffers_32 != nullptr;
    if (buffers)
      SetChannelConnections(kInput, 0, n, true);
  }

  // Outputs: each bus connects the next channels while the host bus is active.
  SetChannelConnections(kOutput, 0, NChannels(kOutput), false);
  // channel advances past every host bus, active or not, so each bus keeps a fixed channel range.
  // With two 2-channel buses and 4 output channels, bus 1 always maps to channels 2..3, even when
  // bus 0 is inactive.
  int channel = 0;
  struct Binding { int bus; int first; int count; void* buffers; };
  // At most 8 output buses are bound; buses after those are left untouched.
  Binding bindings[8];
  int nBindings = 0;
  if (data.outputs)
    for (int32_t b = 0; b < data.num_output_buses && nBindings < 8; ++b)
    {
      const v3_audio_bus_buffers& bus = data.outputs[b];
      const int n = std::clamp(bus.num_channels, 0, std::max(NChannels(kOutput) - channel, 0));
      void* buffers = is64 ? static_cast<void*>(bus.channel_buffers_64) : static_cast<void*>(bus.channel_buffers_32);
      const VST3::Bus* sdkBus = getBus(VST3::kAudio, VST3::kOutput, b);
      // A bus the SDK does not list counts as active.
      const bool active = sdkBus ? sdkBus->active : true;
      if (n > 0 && buffers && active)
      {
        SetChannelConnections(kOutput, channel, n, true);
        bindings[nBindings++] = {b, channel, n, buffers};
      }
      channel += n;
    }

  // A host block longer than the prepared block size is rendered in pieces:
  // the scratch buffers hold one prepared block.
  for (int done = 0; done < data.nframes;)
  {
    // Each piece is at most the block size, so a 1024-frame block with block size 256 renders as
    // four pieces; every host pointer is advanced by done.
    const int frames = std::min(blockSize, data.nframes - done);
    if (data.inputs && data.num_input_buses > 0 && NChannels(kInput) > 0)
    {
      const v3_audio_bus_buffers& main = data.inputs[0];
      const int n = std::clamp(main.num_channels, 0, NChannels(kInput));
      if (is64 && main.channel_buffers_64)
      {
        double* ptrs[64] = {};
        // A null host channel stays null, and AttachBuffers is handed at most 64 channels.
        for (int c = 0; c < n && c < 64; ++c)
          ptrs[c] = main.channel_buffers_64[c] ? main.channel_buffers_64[c] + done : nullptr;
        AttachBuffers(kInput, 0, std::min(n, 64), ptrs, frames);
      }
      else if (!is64 && main.channel_buffers_32)
      {
        float* ptrs[64] = {};
        for (int c = 0; c < n && c < 64; ++c)
          ptrs[c] = main.channel_buffers_32[c] ? main.channel_buffers_32[c] + done : nullptr;
        AttachBuffers(kInput, 0, std::min(n, 64), ptrs, frames);
      }
    }
    for (int i = 0; i < nBindings; ++i)
    {
      const Binding& binding = bindings[i];
      if (is64)
      {
        double** host = static_cast<double**>(binding.buffers);
        double* ptrs[64] = {};
        // Each binding's host pointers are moved to the start of the current piece.
        for (int c = 0; c < binding.count && c < 64; ++c)
          ptrs[c] = host[c] + done;
        AttachBuffers(kOutput, binding.first, std::min(binding.count, 64), ptrs, frames);
      }
      else
      {
        float** host = static_cast<float**>(binding.buffers);
        float* ptrs[64] = {};
        for (int c = 0; c < binding.count && c < 64; ++c)
          ptrs[c] = host[c] + done;
        AttachBuffers(kOutput, binding.first, std::min(binding.count, 64), ptrs, frames);
      }
    }

    // Bypass is read again for each piece, so a change made on another thread can take effect
    // partway through a block.
    if (GetBypassed())
    {
      if (is64)
        PassThroughBuffers(0.0, frames);
      else
        PassThroughBuffers(0.0f, frames);
    }
    else if (is64)
      ProcessBuffers(0.0, frames);
    else
      ProcessBuffers(0.0f, frames);
    done += frames;
  }

  // Each channel that carries nothing but zeros in this block is flagged
  // silent, so that the host may skip the work downstream of it; every other
  // channel's flag is cleared.
  for (int i = 0; i < nBindings; ++i)
  {
    const Binding& binding = bindings[i];
    // Bit c stands for the bus's channel c. Only the first 64 channels are checked, and the scan
    // covers the whole host block, not only the last piece.
    uint64_t silent = 0;
    for (int c = 0; c < binding.count && c < 64; ++c)
    {
      // A null host channel pointer is never flagged silent.
      const double* d = is64 ? static_cast<double**>(binding.buffers)[c] : nullptr;
      const float* f = is64 ? nullptr : static_cast<float**>(binding.buffers)[c];
      if (d ? isSilentChannel(d, data.nframes) : f && isSilentChannel(f, data.nframes))
        silent |= uint64_t{1} << c;
    }
    data.outputs[binding.bus].channel_silence_bitset = silent;
  }
}

void IKitVST3::processOutputEvents(v3_process_data& data)
{
  if (DoesMIDIOut())
  {
    // Each queued MIDI message is converted and then removed, whether or not the host gave an
    // output event list; status kinds without a mapping are dropped.
    VST3::EventList events(data.output_events);
    while (!mMidiOutputQueue.Empty())
    {
      const IMidiMsg& msg = mMidiOutputQueue.Peek();
      v3_event event;
      std::memset(&event, 0, sizeof(event));
      event.bus_index = 0;
      event.sample_offset = msg.mOffset;
      event.ppq_position = 0;
      const int16_t channel = static_cast<int16_t>(msg.Channel());
      bool emit = true;
      switch (msg.mStatus >> 4)
      {
        // Note-offs and note-ons carry their velocity divided by 127, so 127 gives 1.0.
        case 0x8:
          event.type = V3_EVENT_NOTE_OFF;
          event.note_off.channel = channel;
          event.note_off.pitch = msg.mData1;
          event.note_off.velocity = static_cast<float>(msg.mData2) / 127.0f;
          event.note_off.note_id = 0;
          break;
        case 0x9:
          event.type = V3_EVENT_NOTE_ON;
          event.note_on.channel = channel;
          event.note_on.pitch = msg.mData1;
          event.note_on.tuning = 0;
          event.note_on.velocity = static_cast<float>(msg.mData2) / 127.0f;
          event.note_on.length = 0;
          event.note_on.note_id = 0;
          break;
        case 0xA:
        case 0xB:
        case 0xC:
        case 0xD:
        case 0xE:
        {
          // Poly pressure, controller, program change, channel aftertouch and pitch bend are sent
          // as legacy controller events. A controller keeps its own number; each of the others
          // takes a fixed number above 127, with its data bytes as the values.
          event.type = V3_EVENT_LEGACY_MIDI_CC_OUT;
          auto& cc = event.midi_cc_out;
          cc.channel = static_cast<int8_t>(channel);
          switch (msg.mStatus >> 4)
          {
            case 0xA: cc.cc_number = 131; cc.value = static_cast<int8_t>(msg.mData1); cc.value2 = static_cast<int8_t>(msg.mData2); break;
            case 0xB: cc.cc_number = msg.mData1; cc.value = static_cast<int8_t>(msg.mData2); cc.value2 = 0; break;
            case 0xC: cc.cc_number = 130; cc.value = static_cast<int8_t>(msg.mData1); cc.value2 = 0; break;
            case 0xD: cc.cc_number = 128; cc.value = static_cast<int8_t>(msg.mData1); cc.value2 = static_cast<int8_t>(msg.mData2); break;
            default: cc.cc_number = 129; cc.value = static_cast<int8_t>(msg.mData1); cc.value2 = static_cast<int8_t>(msg.mData2); break;
          }
          break;
        }
        default:
          emit = false;
          break;
      }
      if (emit && events.isValid())
        events.addEvent(event);
      mMidiOutputQueue.Remove();
    }
    mMidiOutputQueue.Flush(std::max(data.nframes, 0));

    int nSysEx = 0;
    SysExData sysEx;
    // At most four SysEx messages leave per block, and the rest stay queued. Each is copied into
    // mOutgoingSysEx because the event points at its bytes, and the next Pop overwrites the local
    // copy.
    while (nSysEx < 4 && mSysExDataFromEditor.Pop(sysEx))
    {
      mOutgoingSysEx[nSysEx] = sysEx;
      v3_event event;
      std::memset(&event, 0, sizeof(event));
      event.type = V3_EVENT_DATA;
      event.sample_offset = sysEx.mOffset;
      event.data.type = 0;
      // The size is kept within 0..SysExData::kMaxSize.
      event.data.size = static_cast<uint32_t>(std::clamp(sysEx.mSize, 0, SysExData::kMaxSize));
      event.data.bytes = mOutgoingSysEx[nSysEx].mData;
      if (events.isValid())
        events.addEvent(event);
      ++nSysEx;
    }
  }

  // Parameter changes made on the audio thread reach the host here.
  ParamTuple change;
  VST3::ParameterChanges outParams(data.output_params);
  while (mAudioThreadParamChanges.Pop(change))
  {
    // The controller's own copy of the parameter is updated even when the host gave no output
    // changes; the host then gets a single point at offset 0.
    if (VST3::Parameter* parameter = getParameters().getParameter(static_cast<uint32_t>(change.idx)))
      parameter->setNormalized(change.value);
    if (!outParams.isValid())
      continue;
    int32_t queueIndex = 0;
    VST3::ParamValueQueue queue = outParams.addParameterData(static_cast<uint32_t>(change.idx), queueIndex);
    int32_t pointIndex = 0;
    if (queue.isValid())
      queue.addPoint(0, change.value, pointIndex);
  }
}

int32_t IKitVST3::getState(VST3::Stream& stream)
{
  // The state is the serialized chunk followed by the bypass flag as a 32-bit integer, the order
  // setState reads. Any failed write fails the call.
  IByteChunk chunk;
  if (!SerializeState(chunk))
    return VST3::kFalse;
  if (!stream.writeAll(chunk.GetData(), chunk.Size()))
    return VST3::kFalse;
  if (!stream.writeInt32(GetBypassed() ? 1 : 0))
    return VST3::kFalse;
  return VST3::kOk;
}

int32_t IKitVST3::setState(VST3::Stream& stream)
{
  if (!stream.isValid())
    return VST3::kFalse;
  std::vector<uint8_t> bytes;
  // WaveLab's streams report errors while still delivering data.
  stream.readToEnd(bytes, 128, GetHost() == kHostWaveLab);
  // Streams longer than INT32_MAX / 2 bytes are refused before they go into the chunk, whose size
  // is an int.
  if (bytes.size() > static_cast<size_t>(INT32_MAX / 2))
    return VST3::kFalse;
  IByteChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));

  // unserializeOrvaneState returns the position after the state, or a negative value on failure.
  // The stream is then moved there to read the bypass flag that getState appended.
  const int pos = unserializeOrvaneState(chunk, 0);
  if (pos < 0)
    return VST3::kFalse;
  int32_t bypass = 0;
  if (stream.seek(pos, VST3::Stream::kSeekSet) != VST3::kOk || !stream.readInt32(bypass))
    return VST3::kFalse;
  // Any nonzero bypass value counts as bypassed.
  UpdateParams(*this, bypass ? 1.0 : 0.0);
  // The host restores its own project: it knows these values already, so
  // only the editor follows.
  IKitAPIBase::OnRestoreState();
  return VST3::kOk;
}

int32_t IKitVST3::setComponentState(VST3::Stream&)
{
  // The object already holds the state. Some hosts never read the values
  // back after creating the plug-in; they learn them from these edits.
  if (onMainThread() && hasComponentHandler())
    DirtyParametersFromUI();
  return VST3::kOk;
}

int32_t IKitVST3::setEditorState(VST3::Stream&)
{
  // Editor state is neither stored nor read; both calls report success.
  return VST3::kOk;
}

int32_t IKitVST3::getEditorState(VST3::Stream&)
{
  return VST3::kOk;
}

int32_t IKitVST3::setParamNormalized(uint32_t id, double normalized)
{
  VST3::Parameter* parameter = getParameters().getParameter(id);
  if (!parameter)
    return VST3::kFalse;
  bool ok = false;
  const double value = finite01(normalized, ok);
  // A non-finite value is refused; any other value is clamped to 0..1 before it is stored.
  if (!ok)
    return VST3::kFalse;
  parameter->setNormalized(value);
  // A plug-in parameter updates the model, the UI hook and the editor. Other ids change only the
  // SDK parameter, except the preset id, which restores a preset.
  if (id < static_cast<uint32_t>(NParams()))
  {
    const int idx = static_cast<int>(id);
    GetParam(idx)->SetNormalized(value);
    OnParamChangeUI(idx, kHost);
    SendParameterValueFromDelegate(idx, value, true);
  }
  else if (id == IKitVST3PresetParameter::kID)
    RestorePreset(static_cast<int>(std::round((NPresets() - 1) * value)));
  return VST3::kTrue;
}

v3_plugin_view** IKitVST3::createView(const char* name)
{
  // A view is created only when the plug-in has a UI and the host asks for "editor".
  if (!HasUI() || !name || std::strcmp(name, "editor") != 0)
    return nullptr;
  auto* view = new IKitVST3View(*this);
  return view->asPluginView();
}

IKitRunLoop* IKitVST3::GetRunLoop()
{
  // The frame's run loop, when set, comes before the host's, whereas updateUITimer puts the UI
  // timer on the host's loop first.
  if (mFrameRunLoop)
    return mFrameRunLoop;
  return mHostRunLoop.get();
}

void IKitVST3::SetFrameRunLoop(VST3::RunLoop* loop)
{
  mFrameRunLoop = loop;
  // Setting the frame loop may move the UI timer when the host gave no run loop of its own.
  updateUITimer();
}

void IKitVST3::updateUITimer()
{
  IKitRunLoop* loop = mHostRunLoop ? static_cast<IKitRunLoop*>(mHostRunLoop.get()) : mFrameRunLoop;
  // Calling again with the same loop keeps the running timer.
  if (loop == mUITimerLoop)
    return;
  // The old timer is released before the new one is added.
  mUITimer.reset();
  mUITimerLoop = loop;
  if (loop)
    mUITimer = loop->AddTimer(kTimerIntervalMs, [this] {
      // The framework's timer is ticked by whatever drives the main thread;
      // a stopped one stays silent.
      if (auto* timer = dynamic_cast<ManualTimer*>(GetTimer()))
        timer->Tick();
    });
}

bool IKitVST3::EditorResize(int width, int height)
{
  if (!HasUI())
    return false;
  // The host view is asked to resize only when the size changes and a view is attached; the new
  // size is recorded either way.
  if ((width != GetEditorWidth() || height != GetEditorHeight()) && mHostView)
    mHostView->resizeView(width, height);
  SetEditorSize(width, height);
  return true;
}

int32_t IKitVST3::getMidiControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller,
                                              uint32_t& id)
{
  // Only bus 0, channel 0 and controllers below kMidiCCParamsPerChannel are mapped, so the id is
  // kMidiCCParamBase plus the controller; controller 7 gives kMidiCCParamBase + 7.
  if (busIndex != 0 || channel != 0 || controller < 0 || controller >= kMidiCCParamsPerChannel)
    return VST3::kFalse;
  id = static_cast<uint32_t>(channel * kMidiCCParamsPerChannel + controller) + kMidiCCParamBase;
  return VST3::kTrue;
}

int32_t IKitVST3::getProgramListCount()
{
  // There is one program list when presets exist and none otherwise, and its id is the preset
  // parameter's id.
  return NPresets() > 0 ? 1 : 0;
}

int32_t IKitVST3::getProgramListInfo(int32_t index, VST3::ProgramListInfo& info)
{
  if (index != 0 || NPresets() <= 0)
    return VST3::kFalse;
  info.id = IKitVST3PresetParameter::kID;
  info.name = u"Factory Presets";
  info.programCount = NPresets();
  return VST3::kTrue;
}

int32_t IKitVST3::getProgramName(int32_t listId, int32_t index, std::u16string& name)
{
  // The list id must be the factory list's, and the index must name an existing preset.
  if (listId != static_cast<int32_t>(IKitVST3PresetParameter::kID) || NPresets() <= 0 || index < 0 ||
      index >= NPresets())
    return VST3::kFalse;
  name = VST3::toUTF16(GetPresetName(index));
  return VST3::kTrue;
}

int32_t IKitVST3::setChannelContextInfos(VST3::AttributeList& list)
{
  return SetChannelContextInfos(list) ? VST3::kTrue : VST3::kFalse;
}

bool IKitVST3::onMainThread() const
{
  // This is false inside a process call even on the main thread, so edits made while processing go
  // through the queue.
  return !InProcessCall() && std::this_thread::get_id() == mMainThread;
}

void IKitVST3::BeginInformHostOfParamChange(int paramIdx)
{
  // Begin and end gestures reach the host only on the main thread; off it only the value travels,
  // through the queue.
  if (onMainThread())
    beginEdit(static_cast<uint32_t>(paramIdx));
}

void IKitVST3::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  // Off the main thread (the audio thread, in process or just before it)
  // the change travels with the next block's output parameter changes.
  if (onMainThread())
    performEdit(static_cast<uint32_t>(paramIdx), normalizedValue);
  else
    mAudioThreadParamChanges.Push(ParamTuple{paramIdx, normalizedValue});
}

void IKitVST3::EndInformHostOfParamChange(int paramIdx)
{
  if (onMainThread())
    endEdit(static_cast<uint32_t>(paramIdx));
}

void IKitVST3::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  // The SDK parameter, SetParameterValue and the plug-in parameter are all updated before
  // OnParamChangeUI runs, so the hook sees the new value in each place.
  if (VST3::Parameter* parameter = getParameters().getParameter(static_cast<uint32_t>(paramIdx)))
    parameter->setNormalized(normalizedValue);
  SetParameterValue(paramIdx, normalizedValue);
  if (IParam* param = GetParam(paramIdx))
    param->SetNormalized(normalizedValue);
  OnParamChangeUI(paramIdx, kUI);
}

void IKitVST3::DirtyParametersFromUI()
{
  // The SDK parameters take the model's values first. Each parameter is then reported inside one
  // group edit, and off the main thread those reports are queued instead.
  for (int i = 0; i < NParams(); ++i)
    if (VST3::Parameter* parameter = getParameters().getParameter(static_cast<uint32_t>(i)))
      parameter->setNormalized(GetParam(i)->GetNormalized());
  startGroupEdit();
  for (int i = 0; i < NParams(); ++i)
    InformHostOfParamChange(i, GetParam(i)->GetNormalized());
  finishGroupEdit();
}

void IKitVST3::SetProgramParameterFromUI(double normalized)
{
  if (VST3::Parameter* parameter = getParameters().getParameter(IKitVST3PresetParameter::kID))
  {
    // The SDK parameter always changes, but the host is told through performEdit only on the main
    // thread.
    parameter->setNormalized(normalized);
    if (onMainThread())
      performEdit(IKitVST3PresetParameter::kID, normalized);
  }
}

void IKitVST3::OnRestoreState()
{
  IKitAPIBase::OnRestoreState();
  // After the base restore, the host's parameters are brought in line with the restored values.
  syncHostParameters();
}

void IKitVST3::OnPresetRestored()
{
  // Off the main thread the host hears of the restored values through the
  // block's output parameter changes at once; the editor follows later.
  if (!onMainThread())
    syncHostParameters();
  IKitAPIBase::OnPresetRestored();
}

void IKitVST3::syncHostParameters()
{
  // Before initialize there are no host parameters to follow.
  if (!mParameters)
    return;
  if (!onMainThread())
  {
    // Off the main thread, every plug-in parameter's value is queued for the next block's output
    // changes; the bypass state is not queued.
    for (int i = 0; i < NParams(); ++i)
      mAudioThreadParamChanges.Push(ParamTuple{i, GetParam(i)->GetNormalized()});
    return;
  }
  UpdateParams(*this, GetBypassed() ? 1.0 : 0.0);
  // Edits, not a restart request: hosts may hold a lock while they select a
  // program, and a restart from inside that call never returns.
  if (hasComponentHandler())
    DirtyParametersFromUI();
}

void IKitVST3::InformHostOfPresetChange()
{
  // The host hears of a preset change only on the main thread, only with a component handler, and
  // only when there is at least one preset.
  if (hasComponentHandler() && onMainThread() && NPresets() > 0)
    notifyProgramListChange(static_cast<int32_t>(IKitVST3PresetParameter::kID), GetCurrentPresetIdx());
}

void IKitVST3::InformHostOfParameterDetailsChange()
{
  if (hasComponentHandler() && onMainThread())
    restartComponent(VST3::kParamTitlesChanged);
}

void IKitVST3::SetLatency(int latency)
{
  // The processor's delay is resized first. The host is asked to restart for the new latency only
  // from the main thread and only with a component handler.
  IKitProcessor::SetLatency(latency);
  if (hasComponentHandler() && onMainThread())
    restartComponent(VST3::kLatencyChanged);
}

void IKitVST3::GetTrackColor(int& r, int& g, int& b)
{
  const uint32_t color = GetChannelColor();
  // The color holds red, green and blue in bits 16..23, 8..15 and 0..7, so 0x336699 gives r 51, g
  // 102 and b 153.
  b = static_cast<int>(color & 0xFF);
  g = static_cast<int>((color >> 8) & 0xFF);
  r = static_cast<int>((color >> 16) & 0xFF);
}

void IKitVST3::GetTrackName(std::string& str)
{
  str = GetChannelName();
}

int IKitVST3::GetTrackIndex()
{
  return GetChannelIndex();
}

void IKitVST3::GetTrackNamespace(std::string& str)
{
  str = GetChannelNamespace();
}

int IKitVST3::GetTrackNamespaceIndex()
{
  return GetChannelNamespaceIndex();
}
