/*
 * Sets up the instrument's configuration, its sample-rate-dependent engine, its note handling and
 * its saved state. Keys go through the pressed-key buffer, which drives the shared envelopes and
 * keyboard tracking, before a voice is chosen. OnReset allocates buffers and initialises the
 * processors only when the sample rate changes, but clears note state on every call. The state
 * chunk is a tag, an int32 program index, an int32 name length, the name bytes and then one double
 * per parameter. UnserializeState also reads chunks without the tag, which hold only the values.
 */
#include "kelva.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "IKitParameter.h"

Config Kelva::MakeConfig()
{
  Config config;
  config.nParams = kParamCount;
  config.nPresets = kNumPrograms;
  config.channelIOStr = "0-1 0-2";
  config.pluginName = "Kelva";
  config.productName = "Kelva";
  config.mfrName = "Orvane Music";
  config.vendorVersion = 0x10301;
  config.uniqueID = MakeFourCC("zq71");
  config.mfrID = MakeFourCC("OrVn");
  config.latency = 0;
  config.plugDoesMidiIn = true;
  config.plugDoesMidiOut = true;
  config.plugDoesMPE = true;
  config.plugDoesChunks = true;
  config.plugType = 1;
  config.plugHasUI = true;
  config.plugWidth = 880;
  config.plugHeight = 512;
  // The limits are half and double the 880 x 512 default.
  config.plugMinWidth = 440;
  config.plugMaxWidth = 1760;
  config.plugMinHeight = 256;
  config.plugMaxHeight = 1024;
  config.plugHostResize = false;
  config.bundleID = "com.orvanemusic.vst3.Kelva";
  return config;
}

Kelva::Kelva()
  : Synth(MakeConfig())
{
  initParameters();
  createGraphics();
  loadStartupPrograms();
}

Kelva::~Kelva()
{
  freeBuffers();
}

void Kelva::freeBuffers()
{
  delete[] synBuf;
  delete[] strBuf;
  delete[] outL;
  delete[] outR;
  // Nulling the pointers lets a later freeBuffers, from OnReset or the destructor, delete nothing
  // twice.
  synBuf = strBuf = outL = outR = nullptr;
}

void Kelva::OnReset()
{
  Synth::OnReset();

  const double sampleRate = GetSampleRate();
  // The same rate keeps the buffers and the processor state; the note state below is still cleared
  // on every reset.
  if (sampleRate != lastSampleRate)
  {
    lastSampleRate = sampleRate;

    freeBuffers();
    // A negative ctrlPeriod is clamped to 0. The "()" zero-fills each buffer.
    const int n = std::max(ctrlPeriod, 0);
    synBuf = new double[n]();
    strBuf = new double[n]();
    outL = new double[n]();
    outR = new double[n]();

    oscBank.init(sampleRate);
    oscBank.pitchMod = &pitchMod;
    noiseFilter.reset(sampleRate);
    noiseFilter.setCutOff(80);
    vcf.init(sampleRate);
    vcf.mod = &filterMod;
    mg.init();
    synEnv.reset(static_cast<float>(sampleRate));
    strEnv.reset(static_cast<float>(sampleRate));
    gateEnv.reset(static_cast<float>(sampleRate));
    gateEnv.setAttack(0.01);
    gateEnv.setRelease(0.01);
    ensemble.reset(sampleRate);
    eqLow.setSampleRate(sampleRate);
    eqLow.isLowShelf = true;
    eqLow.setFrequency(300);
    eqHigh.setSampleRate(sampleRate);
    eqHigh.isLowShelf = false;
    eqHigh.setFrequency(1800);
    phaser.reset(static_cast<float>(sampleRate));
    delay.reset(sampleRate);
    delay.setLPFreq(6000);
    // The VCA follows the synth envelope by default.
    vcaSource = &synEnv.value;
    for (Voice& voice : voices)
    {
      voice.owner = this;
      voice.setSampleRate(static_cast<float>(sampleRate));
      voice.bank = &oscBank;
      voice.cutoffModSrc = &filterMod;
    }
  }

  noteCounter = 0;
  sustainOn = false;
  resting = false;
  engineChanged = true;
  mixedSamples = 0;
}

void Kelva::updateKbdTrack()
{
  const int highest = highestPressedKey();
  // With no key held (-1), kbdTrack keeps its last value. Key 72 gives (72 - 60) * 1537 / 12 =
  // 1537, and key 48 gives -1537.
  if (highest >= 0)
    kbdTrack = (highest - 60) * 1537 / 12.0;
}

void Kelva::setNoteOn(int note, int velocity)
{
  // Notes below 24 are ignored.
  if (note < 24)
    return;

  // Checked before the key is added, so this runs only for the first key after all keys were
  // released.
  if (heldKeyCount == 0)
    for (Voice& voice : voices)
      voice.setNoteOff(true);

  addPressedKey(note, velocity);

  // The order of preference is a voice already on this note, then one that is neither active nor
  // held, then the one with the lowest noteOnCount. The strict "<" keeps the earliest voice on a
  // tie.
  Voice* chosen = nullptr;
  for (Voice& voice : voices)
    if (voice.note == note)
    {
      chosen = &voice;
      break;
    }
  if (!chosen)
    for (Voice& voice : voices)
      if (!voice.active && !voice.keyDown)
      {
        chosen = &voice;
        break;
      }
  if (!chosen)
  {
    chosen = &voices[0];
    for (Voice& voice : voices)
      if (voice.noteOnCount < chosen->noteOnCount)
        chosen = &voice;
  }

  ++noteCounter;
  // The envelopes are shared by all voices and restart on every new key.
  gatesLeftOpen = true;
  updateKbdTrack();
  synEnv.start();
  strEnv.start();
  gateEnv.start();
  chosen->setNoteOn(note, velocity, noteCounter);
}

void Kelva::setNoteOff(int note)
{
  removePressedKey(note);
  // While keys remain, tracking moves to the new highest key. The shared envelopes stop only when
  // no key is held and the pedal is up.
  if (heldKeyCount > 0)
    updateKbdTrack();
  else if (!sustainOn)
  {
    synEnv.stop();
    strEnv.stop();
    gateEnv.stop();
  }

  // Only the first voice on this note is released.
  for (Voice& voice : voices)
    if (voice.note == note)
    {
      voice.setNoteOff(false);
      break;
    }
}

void Kelva::setSustain(bool on)
{
  sustainOn = on;
  // Releasing the pedal with no key held stops the shared envelopes, just as the last key-up does
  // when the pedal is up.
  if (!on && heldKeyCount == 0)
  {
    synEnv.stop();
    strEnv.stop();
    gateEnv.stop();
  }
  for (Voice& voice : voices)
    voice.setSustain(on);
}

void Kelva::allNotesOff()
{
  if (ctrlPeriod == 0)
    return;
  engineChanged = true;
  clearKeyBuffer();
  sustainOn = false;
  synEnv.stop();
  strEnv.stop();
  gateEnv.stop();
  for (Voice& voice : voices)
    voice.setSustain(false);
  for (Voice& voice : voices)
  {
    voice.setSustain(false);
    voice.setNoteOff(true);
  }
}

void Kelva::setGODMode(bool on)
{
  allNotesOff();
  // A forced GOD mode overrides off. The relaxed atomic copy is what OnIdle reads to light the
  // lamps.
  godMode = on || forceGODMode;
  godModeForEditor.store(godMode, std::memory_order_relaxed);
  for (Voice& voice : voices)
    voice.setGODMode(godMode);
}

bool isNewVersion_1_3_1(const IByteChunk& chunk, int position)
{
  // The buffer is one byte longer than the tag and zeroed, so it always ends in a terminator. A
  // position outside the chunk, or a chunk ending inside the tag, leaves the rest zero.
  char tag[kStateTagLength + 1] = {};
  if (position >= 0 && position < chunk.Size())
  {
    const int available = std::min(kStateTagLength, chunk.Size() - position);
    std::memcpy(tag, chunk.GetData() + position, static_cast<size_t>(available));
  }
  return std::strcmp(tag, kStateTag) == 0;
}

bool Kelva::SerializeState(IByteChunk& chunk) const
{
  // UnserializeState reads the index at the tag length, the name length 4 bytes later and the name
  // 8 bytes later. The name is written without its terminator; for example "Brass" takes length 5
  // and 5 bytes.
  chunk.PutBytes(kStateTag, kStateTagLength);
  const int32_t current = GetCurrentPresetIdx();
  chunk.Put(current);
  const char* name = GetPresetName(current);
  const int32_t length = static_cast<int32_t>(std::strlen(name));
  chunk.Put(length);
  chunk.PutBytes(name, length);
  for (int i = 0; i < NParams(); ++i)
    chunk.Put(GetParam(i)->Value());
  return chunk.Size() > 0;
}

int Kelva::UnserializeState(const IByteChunk& chunk, int startPos)
{
  // Without the tag, the values start right at startPos, and the name and program index are left
  // alone.
  const bool currentFormat = isNewVersion_1_3_1(chunk, startPos);
  int valuesPos = startPos;
  int32_t storedIdx = GetCurrentPresetIdx();
  char name[64] = {};

  if (currentFormat)
  {
    int32_t idx = 0;
    // A negative return from Get marks a failed read; valuesPos = -1 then skips the values and
    // becomes the result.
    if (chunk.Get(&idx, startPos + kStateTagLength) < 0)
      valuesPos = -1;
    else
      storedIdx = idx;

    int32_t length = 0;
    if (chunk.Get(&length, startPos + kStateTagLength + 4) < 0 || length < 0)
      valuesPos = -1;
    else
    {
      // The name field may be longer than the buffer: keep its first 63
      // bytes and skip the rest, so the values after it are still found.
      const int namePos = startPos + kStateTagLength + 8;
      const int64_t end = static_cast<int64_t>(namePos) + length;
      if (end > chunk.Size())
        valuesPos = -1;
      else
      {
        // A 100-byte name keeps 63 bytes, ends on the zeroed byte after them, and the values start
        // at namePos + 100.
        const int kept = std::min<int>(length, static_cast<int>(sizeof(name)) - 1);
        chunk.GetBytes(name, kept, namePos);
        // An earlier failure stays -1.
        if (valuesPos >= 0)
          valuesPos = static_cast<int>(end);
      }
    }

    // Only a full-state restore renames the stored program, and the name is cut to kMaxNameLen
    // with an explicit terminator.
    if (restoringFullState)
      if (IPreset* preset = GetPreset(storedIdx))
      {
        std::strncpy(preset->name, name, IPreset::kMaxNameLen);
        preset->name[IPreset::kMaxNameLen] = '\0';
      }
  }

  // Get returns the position after each value, so the loop walks the doubles in order and stops at
  // the first negative position.
  for (int i = 0; i < NParams() && valuesPos >= 0; ++i)
  {
    double value = 0;
    valuesPos = chunk.Get(&value, valuesPos);
    GetParam(i)->Set(value);
  }

  // Called once, after every value is set.
  OnParamReset(kPresetRecall);

  // The saved program becomes current, and its chunk is rewritten from the restored state so that
  // the two agree.
  if (restoringFullState && currentFormat && storedIdx != GetCurrentPresetIdx())
    if (IPreset* preset = GetPreset(storedIdx))
    {
      SetCurrentPresetIdx(storedIdx);
      preset->chunk.Clear();
      SerializeState(preset->chunk);
    }

  return valuesPos;
}
