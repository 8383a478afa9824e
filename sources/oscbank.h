#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

// The single tone generator: twelve phase accumulators, one per pitch class,
// from which every key reads its 16', 8', 4' and 2' footages as band-limited
// square waves. All octaves of a pitch class share one accumulator and are
// therefore phase-locked. Phases are 28-bit (2^28 units per cycle) held in
// 32-bit integers.
class OscBank
{
public:
  static constexpr int kMaxIndex = 17280;  // highest pitch index (MIDI note 135)
  static constexpr int kNumTables = 11;
  static constexpr int kTableSize = 4096;
  static constexpr int kPhaseMask = 0x0FFFFFFF;

  double sampleRate;
  int phaseInc[kMaxIndex + 1];  // phase increment per sample of every pitch index
  double* pitchMod = nullptr;   // pitch modulation in pitch-index units, not owned
  bool octaveUp = false;        // "Octave": every footage one octave higher
  int tune = 0;                 // "Tune" in pitch-index units
  double synLevel[4] = {};      // Syn bus levels of 16', 8', 4', 2'
  double noiseLevel = 0;        // Syn bus noise level
  double strLevel[4] = {};      // Str bus levels of 16', 8', 4', 2' (setOctBalance)
  int waveIndex[12] = {};       // table of the 16' footage at octave shift 7
  int phase[12] = {};           // accumulator per pitch class, 28-bit values
  int inc[12] = {};             // current increment per pitch class of octave 0
  // The pitch offset (tune plus modulation, whole pitch-index units) that
  // inc and waveIndex were worked out for; none after init.
  static constexpr int kNoOffset = INT32_MIN;
  int incOffset = kNoOffset;

  // Samples of this control period held for reuse: every voice that reads a
  // pitch class at the same octave shift (and table) reads the same samples,
  // so each is read from its table once per period. Entry [k][shift] holds
  // samples 0 to filled - 1 of pitch class k shifted by shift octaves; it is
  // current while its generation is the bank's, which update, next and init
  // advance. Holding costs a pass through memory, so only pitch classes that
  // more than one note read in the last sub-block are held: the notes of a
  // chord sound for many sub-blocks.
  static constexpr int kHeldShifts = 16;
  struct HeldWave
  {
    uint64_t generation = 0;
    int table = 0;
    int filled = 0;
    double* samples = nullptr;  // heldLength samples in heldSamples
  };
  HeldWave held[12][kHeldShifts];
  double* heldSamples = nullptr;  // 12 * kHeldShifts rows of heldLength samples, owned
  int heldLength = 0;             // one control period; longer renders read the tables
  uint64_t generation = 1;
  int readers[12] = {};        // renders of each pitch class in this sub-block
  bool heldClass[12] = {};     // pitch classes whose samples are held

  // Which footages of a note lie below half the sample rate, at which octave
  // shift and from which table, for [pitch class][octave]: worked out again
  // at a note's first render after init, after an update that changed an
  // increment (planGeneration), or after a change of octaveUp.
  static constexpr int kPlannedOctaves = 16;
  struct NotePlan
  {
    uint64_t generation = 0;
    bool octaveUp = false;
    int count = 0;         // footages that sound
    int8_t footage[4];     // 0 for 16' up to 3 for 2'
    int8_t shift[4];       // octave shift of the accumulator's phase
    int8_t table[4];       // wave table
  };
  NotePlan plans[12][kPlannedOctaves];
  uint64_t planGeneration = 1;

  // Table k holds a square wave with harmonics up to 2^(10 - k).
  static double square[kNumTables][kTableSize];
  static bool wavesAreInitialized;
  // Noise generator state, shared by every bank and never reset. Atomic only
  // so that two instances on different audio threads do not race; each
  // render reads it once and writes it back once.
  static std::atomic<int32_t> randSeed;

  // Main thread: builds the wave tables on first use, then the increment
  // table for 44100 Hz.
  OscBank();
  ~OscBank();
  OscBank(const OscBank&) = delete;
  OscBank& operator=(const OscBank&) = delete;

  // Audio thread: rebuilds the increment table (and the held samples, one
  // control period of (int)sampleRate / 1000) when the rate changed, and
  // clears every accumulator.
  void init(double sampleRate);
  // Either thread: sets the Str registration from "Str Oct", 0 to 1.
  void setOctBalance(double balance);
  // Audio thread, once per control period before any voice renders.
  void update();
  // Audio thread: adds the four footages (and noise) of one note to both
  // buses for count samples. octave = note / 12, noteInOctave = note % 12.
  void process(double* synBus, double* strBus, int count, int octave, int noteInOctave);
  // Audio thread: the note written to the buffers; the bits of process
  // into cleared buffers, without clearing them first.
  void render(double* synBuf, double* strBuf, int count, int octave, int noteInOctave);
  // Audio thread: the same note rendered from silence, each sample times
  // gain added to the buses. Gives the bits of process into cleared buffers
  // followed by bus[j] += gain * buffer[j], without the buffers.
  void processScaled(double* synBus, double* strBus, int count, int octave, int noteInOctave, double gain);
  // Audio thread: one noise sample in [-1, 1).
  static double getNoise();
  // Audio thread: advances every accumulator by count samples, once per
  // sub-block after all voices have rendered.
  void next(int count);

private:
  static void buildWaves();
  void fillPhaseInc();
  void allocateHeld();
  void freeHeld();
};
