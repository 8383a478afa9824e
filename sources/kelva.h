#pragma once

#include <atomic>

#include "delay.h"
#include "ensemble.h"
#include "lfo.h"
#include "lowpass.h"
#include "oscbank.h"
#include "phaser.h"
#include "shelfeq.h"
#include "synth.h"
#include "vcf.h"
#include "voice.h"

class IGraphics;

// The instrument's parameters; the index is a parameter's identity in
// automation, state, files, MIDI learn and the editor.
enum EParams
{
  kGODMode = 0,
  kVolume,
  kSynVol,
  kSynPan,
  kStrVol,
  kStrPan,
  kTune,
  kOctave,
  kJoyFMOn,
  kJoyFM,
  kJoyFcMOn,
  kJoyFcM,
  kMWSrc,
  kMGVib,
  kMGSpeed,
  kSG16,
  kSG8,
  kSG4,
  kSG2,
  kSGNoise,
  kSynEGA,
  kSynEGD,
  kSynEGS,
  kSynEGR,
  kVCAMode,
  kSynTrig,
  kVCFFreq,
  kVCFReso,
  kVCFEG,
  kVCFMode,
  kVCFKbdF,
  kStrOct,
  kStrEGA,
  kStrEGR,
  kStrTrig,
  kEQLow,
  kEQHigh,
  kPhaser,
  kPhSpeed,
  kPhFeed,
  kPhMix,
  kPhFreq,
  kPhMod,
  kDelay,
  kDlyTime,
  kDlyFeed,
  kDlyMix,
  kEns1Dly,
  kEns2Dly,
  kEnsSpd1,
  kEnsSpd2,
  kEns1to1,
  kEns1to2,
  kEns2to1,
  kEns2to2,
  kParamCount
};

// The state format tag written by this version.
inline constexpr char kStateTag[] = "Kelva_1.3.1";
inline constexpr int kStateTagLength = 11;

// True when the chunk holds the current state format at the position.
bool isNewVersion_1_3_1(const IByteChunk& chunk, int position);

// The instrument: one instance per plug-in instance the host creates.
class Kelva : public Synth
{
public:
  static constexpr int kNumVoices = 64;
  static constexpr int kNumPrograms = 64;

  // The configuration the instrument declares to the framework.
  static Config MakeConfig();

  // Main thread (or whichever thread the host builds instances on).
  Kelva();
  ~Kelva() override;

  // Audio thread: renders a block through the engine at the control rate.
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  // While the host does not process: prepares the engine for the host's
  // sample rate.
  void OnReset() override;
  // The thread that owns the engine (the audio thread while the host
  // processes): carries a parameter's new value into the engine. Other
  // threads reach it through OnParamChange(paramIdx, source), which leaves
  // the change to the audio thread when they may not make it.
  void OnParamChange(int paramIdx) override;
  using Synth::OnParamChange;

  // Either thread (the audio thread for a MIDI program change).
  bool SerializeState(IByteChunk& chunk) const override;
  // Either thread: the parameters take the stored values, and the engine
  // follows through OnParamReset.
  int UnserializeState(const IByteChunk& chunk, int startPos) override;

  // The thread that owns the engine.
  void allNotesOff() override;
  // Main thread, at construction.
  void initParameters() override;

  // The thread that owns the engine: "GOD Mode" switch-over (all notes off
  // first).
  void setGODMode(bool on);

  // Editor (main thread). createGraphics installs the editor factory and the
  // layout; resizeUI maps a window size choice to its draw scale.
  void createGraphics() override;
  void resizeUI(GUI::GUISize size) override;
  using Synth::resizeUI;
  // Every 20 ms: the modulation lamp follows the LFO, and the learn switch
  // follows completed gestures.
  void OnIdle() override;
  // The editor's controls die with its context: forget them.
  void OnUIClose() override;
  // The draw scale of a window size choice, 0 for none.
  static float scaleForSize(int size);

  // Audio thread: notes, at control ticks.
  void setNoteOn(int note, int velocity);
  void setNoteOff(int note);
  void setSustain(bool on);

  // The thread that owns the engine: read-only views for tests.
  bool isGODMode() const { return godMode; }
  const Voice& getVoice(int i) const { return voices[i]; }
  double getKbdTrack() const { return kbdTrack; }
  double getBend() const { return bend; }
  double getModWheel() const { return modWheel; }
  bool isSustainOn() const { return sustainOn; }
  const OscBank& getOscBank() const { return oscBank; }
  const LFO& getMG() const { return mg; }

  // The thread that owns the engine: while nothing sounds and every tail has
  // died away below kSilenceLevel, the block loop rests: it writes exact
  // zeros and only keeps time. On by default; tests and benchmarks compare
  // with it off.
  void setRestWhenSilent(bool on)
  {
    restWhenSilent = on;
    engineChanged = true;
  }
  bool isResting() const { return resting; }

protected:
  // Audio thread: the queued MIDI messages that fall into this control period.
  // True when it handled any.
  bool handleMidiEvents();

private:
  // Builds the panel in a fresh graphics context.
  void layoutUI(IGraphics& g);

  void controlTick();
  // No voice sounds and no envelope moves.
  bool soundsStopped() const;
  // And no effect holds anything audible, nor did the last sub-block give
  // anything out: the sub-blocks until something changes would only carry
  // residues.
  bool tailsSilent() const;
  // The parts of a sub-block that keep time while the block loop rests.
  void restSubBlock(int n);
  void freeBuffers();
  // Keyboard follow of the shared filter from the highest held key.
  void updateKbdTrack();

  double lastSampleRate = -1;
  Voice voices[kNumVoices];
  OscBank oscBank;
  LFO mg;
  LowPass noiseFilter;
  Ensemble ensemble;
  ShelfEQ eqLow;
  ShelfEQ eqHigh;
  Phaser phaser;
  BBDelay delay;
  VCF vcf;
  EnvADSR synEnv;
  EnvAR gateEnv;
  EnvAR strEnv;
  bool godMode = false;
  double volume = 0, synVol = 0, synPan = 0, strVol = 0, strPan = 0;
  bool joyFMOn = false, joyFcMOn = false;
  double joyFM = 0, joyFcM = 0;
  double mgVib = 0, vcfEG = 0;
  bool kbdFollow = false, phaserOn = false, delayOn = false;
  int noteCounter = 0;
  bool sustainOn = false;
  double* synBuf = nullptr;
  double* strBuf = nullptr;
  double* outL = nullptr;
  double* outR = nullptr;
  double bend = 0;
  double modWheel = 0;
  const double* mwSource = &mg.out1;
  const double* vcaSource = &synEnv.value;
  double noise = 0;
  double kbdTrack = 0;
  double pitchMod = 0;
  double filterMod = 0;
  bool restWhenSilent = true;
  bool resting = false;
  int mixedSamples = 0;  // samples of the last sub-block in outL and outR
  // A parameter, a reset or all-notes-off reached the engine since the last
  // full control tick: the next tick runs in full and looks again.
  bool engineChanged = true;
  // Some paraphonic voice may still hold its gate open after its key went
  // up (for the shared envelopes to release the chord).
  bool gatesLeftOpen = false;

  // What the editor's lamps show, published by the audio thread at every
  // control tick (and by the GOD mode switch-over) for the main thread.
  std::atomic<bool> godModeForEditor{false};
  std::atomic<bool> lfoPositiveForEditor{false};
  // Controls the idle work changes; valid while the context that the layout
  // filled exists.
  IControl* ductTape = nullptr;
  IControl* godSwitch = nullptr;
  IControl* lfoLED = nullptr;
  IControl* godLfoLED = nullptr;
  // What the lamps were last set for.
  bool lastGOD = false;
  bool lastLFOPositive = false;
};
