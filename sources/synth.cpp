/*
 * Runs the instrument base's MIDI input, pressed-key buffer and MIDI learn. On the audio thread,
 * ProcessMidiMsg acts on learn gestures, channel-mode controllers and program changes at once and
 * queues note, aftertouch, pitch-bend and learnable controller messages for control ticks. A learn
 * gesture records a parameter and a controller through their setters; applyMidiLearn ties them
 * once both are known and raises a flag that OnIdle clears, switching the editor's learn switch
 * off.
 */
#include "synth.h"

#include <algorithm>

#include "IControl.h"
#include "IKitPaths.h"
#include "IKitParameter.h"

Synth::Synth(const Config& config)
  : IKitVST3(config)
{
  // Every controller starts untied (-1) before openConfig reads the learned ones.
  for (auto& cc : ccParam)
    cc.store(-1, std::memory_order_relaxed);
  clearKeyBuffer();
  homePath = HomePath();
  pluginPath = PluginPath();
  openConfig();
}

Synth::~Synth() = default;

void Synth::ProcessMidiMsg(const IMidiMsg& msg)
{
  if (midiThru)
    SendMidiMsg(msg);

  switch (msg.StatusMsg())
  {
    case IMidiMsg::kNoteOff:
    case IMidiMsg::kNoteOn:
    case IMidiMsg::kChannelAftertouch:
    case IMidiMsg::kPitchWheel:
      break;
    case IMidiMsg::kControlChange:
    {
      const int cc = msg.ControlChangeIdx();
      // While learning, the first learnable controller moved becomes the gesture's controller and
      // goes no further; otherwise it is queued like a note.
      if (cc < kNumLearnableCCs)
      {
        if (midiLearnOn.load(std::memory_order_acquire))
        {
          setMidiLearnCC(cc);
          return;
        }
        break;
      }
      // 120 (all sound off) and 123 (all notes off) silence the voices; other high controllers are
      // dropped.
      if (cc == 120 || cc == 123)
        allNotesOff();
      return;
    }
    case IMidiMsg::kProgramChange:
      if (!ignoreProgramChange)
        RestorePreset(msg.Program());
      return;
    default:
      return;
  }

  // Messages act at control ticks: one that lies beyond the first period is
  // moved by half a period so that it lands on the nearest tick.
  IMidiMsg queued = msg;
  // At 44.1 kHz, ctrlPeriod is 44: offset 100 becomes 122, while offsets up to 44 stay.
  if (queued.mOffset > ctrlPeriod)
    queued.mOffset += ctrlPeriod / 2;
  midiQueue.Add(queued);
}

void Synth::OnReset()
{
  midiQueue.Resize(GetBlockSize());
  clearKeyBuffer();
  midiLearnOn.store(false, std::memory_order_release);
  // One control tick per millisecond, truncated: 44100 Hz gives 44 samples, 48000 Hz gives 48.
  ctrlPeriod = static_cast<int>(GetSampleRate()) / 1000;
  ctrlCounter = 0;
}

void Synth::OnActivate(bool active)
{
  if (active)
    OnParamReset(kHost);
}

void Synth::OnParamChange(int paramIdx, EParamSource source, int sampleOffset)
{
  if (midiLearnOn.load(std::memory_order_acquire))
    setMidiLearnParam(paramIdx);
  IKitVST3::OnParamChange(paramIdx, source, sampleOffset);
}

void Synth::addPressedKey(int key, int velocity)
{
  if (key < 0 || key >= kMaxKeys)
    return;
  if (velocity > 0)
  {
    // The count rises only for a key not yet held, so a repeated note-on just updates the
    // velocity.
    if (pressedKeys[key] == 0)
      ++heldKeyCount;
    pressedKeys[key] = velocity;
  }
  else
    removePressedKey(key);
}

void Synth::removePressedKey(int key)
{
  if (key < 0 || key >= kMaxKeys || pressedKeys[key] == 0)
    return;
  pressedKeys[key] = 0;
  --heldKeyCount;
}

void Synth::clearKeyBuffer()
{
  std::fill(std::begin(pressedKeys), std::end(pressedKeys), 0);
  heldKeyCount = 0;
}

int Synth::highestPressedKey() const
{
  if (heldKeyCount == 0)
    return -1;
  for (int key = kMaxKeys - 1; key >= 0; --key)
    if (pressedKeys[key] > 0)
      return key;
  return -1;
}

int Synth::pressedKeyVelocity(int key) const
{
  return key >= 0 && key < kMaxKeys ? pressedKeys[key] : 0;
}

void Synth::doMidiLearn(bool on)
{
  midiUnlearn.store(false, std::memory_order_relaxed);
  midiLearnCC.store(-1, std::memory_order_relaxed);
  midiLearnParam.store(-1, std::memory_order_relaxed);
  // The halves are cleared before this release store, so a thread that sees learning on also sees
  // them empty.
  midiLearnOn.store(on, std::memory_order_release);
}

void Synth::doMidiUnlearn(bool on)
{
  midiUnlearn.store(true, std::memory_order_relaxed);
  midiLearnCC.store(-1, std::memory_order_relaxed);
  midiLearnParam.store(-1, std::memory_order_relaxed);
  midiLearnOn.store(on, std::memory_order_release);
}

int Synth::applyMidiLearn()
{
  if (midiLearnOn.load(std::memory_order_acquire))
  {
    const int cc = midiLearnCC.load(std::memory_order_relaxed);
    const int param = midiLearnParam.load(std::memory_order_relaxed);
    if (!midiUnlearn.load(std::memory_order_relaxed))
    {
      // Either half may arrive first; until both are known the gesture waits and returns 1.
      if (cc < 0 || param < 0)
        return 1;
      // A parameter is tied to at most one controller.
      for (auto& entry : ccParam)
        if (entry.load(std::memory_order_relaxed) == param)
          entry.store(-1, std::memory_order_relaxed);
      if (cc < kNumLearnableCCs)
        ccParam[cc].store(param, std::memory_order_relaxed);
      midiLearnOn.store(false, std::memory_order_release);
    }
    else
    {
      // Unlearning needs one half: a controller clears its own tie, else a parameter clears every
      // controller tied to it.
      if (cc >= 0 && cc < kNumLearnableCCs)
        ccParam[cc].store(-1, std::memory_order_relaxed);
      else if (param >= 0)
      {
        for (auto& entry : ccParam)
          if (entry.load(std::memory_order_relaxed) == param)
            entry.store(-1, std::memory_order_relaxed);
      }
      else
        return 1;
      midiLearnOn.store(false, std::memory_order_release);
      midiUnlearn.store(false, std::memory_order_relaxed);
    }
  }
  // The switch is an editor control: it is turned off on the main thread.
  midiLearnSwitchOff.store(true, std::memory_order_release);
  return 0;
}

int Synth::setMidiLearnParam(int paramIdx)
{
  midiLearnParam.store(paramIdx, std::memory_order_relaxed);
  return applyMidiLearn();
}

int Synth::setMidiLearnCC(int cc)
{
  midiLearnCC.store(cc, std::memory_order_relaxed);
  return applyMidiLearn();
}

int Synth::getCCParam(int cc) const
{
  return cc >= 0 && cc < kNumLearnableCCs ? ccParam[cc].load(std::memory_order_relaxed) : -1;
}

void Synth::setCCParam(int cc, int paramIdx)
{
  if (cc >= 0 && cc < kNumLearnableCCs)
    ccParam[cc].store(paramIdx, std::memory_order_relaxed);
}

void Synth::applyLearnedController(int cc, int value)
{
  if (cc < 0 || cc >= kNumLearnableCCs)
    return;
  const int param = ccParam[cc].load(std::memory_order_relaxed);
  if (param < 0 || param >= NParams())
    return;
  // 64 gives about 0.504; an unchanged value is not sent again to the host.
  const double normalized = value / 127.0;
  if (normalized == GetParam(param)->GetNormalized())
    return;
  SendParameterValueFromAPI(param, normalized, true);
  SetParameterValue(param, normalized);
}

void Synth::OnIdle()
{
  updateMidiLearnSwitch();
}

void Synth::updateMidiLearnSwitch()
{
  // exchange clears the flag as it reads it, so each raised flag is acted on once.
  if (!midiLearnSwitchOff.exchange(false, std::memory_order_acq_rel))
    return;
  // The switch stays on when a new gesture has started since, or when no editor is open.
  if (midiLearnSwitch && !midiLearnOn.load(std::memory_order_acquire))
  {
    midiLearnSwitch->SetValueFromDelegate(0.0, 0);
  }
}
