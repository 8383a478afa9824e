#include "oscbank.h"

#include "simd.h"
#include "synth.pitch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

double OscBank::square[OscBank::kNumTables][OscBank::kTableSize];
bool OscBank::wavesAreInitialized = false;
std::atomic<int32_t> OscBank::randSeed{1};

namespace
{
constexpr double kPi = 3.14159265358979323846;
// Half a cycle of the 28-bit phase: an increment above this is above half
// the sample rate.
constexpr int32_t kNyquistInc = 0x08000000;
// Scales the full signed 32-bit range of the noise generator to [-1, 1).
constexpr double kNoiseScale = 4.6566129e-10;
constexpr uint32_t kNoiseMultiplier = 16807;
constexpr std::align_val_t kHeldAlignment{64};
} // namespace

OscBank::OscBank()
{
  static std::once_flag once;
  std::call_once(once, buildWaves);
  sampleRate = 44100;
  fillPhaseInc();
  allocateHeld();
}

OscBank::~OscBank()
{
  freeHeld();
}

void OscBank::freeHeld()
{
  if (heldSamples)
    ::operator delete[](heldSamples, kHeldAlignment);
  heldSamples = nullptr;
}

void OscBank::allocateHeld()
{
  // One control period, as the voices' buffers; a rate that is not a usable
  // number holds nothing, and every render reads the tables.
  const int n = sampleRate >= 1000 && sampleRate < 1.0e9 ? static_cast<int>(sampleRate) / 1000 : 0;
  freeHeld();
  // Every row starts on a cache line, so that no vector of eight samples
  // read or written there straddles two.
  const size_t stride = (static_cast<size_t>(n) + 7) & ~size_t{7};
  if (n > 0)
    heldSamples = static_cast<double*>(
      ::operator new[](static_cast<size_t>(12 * kHeldShifts) * stride * sizeof(double), kHeldAlignment));
  heldLength = n;
  for (int k = 0; k < 12; ++k)
    for (int s = 0; s < kHeldShifts; ++s)
      held[k][s].samples = heldSamples ? heldSamples + static_cast<size_t>(k * kHeldShifts + s) * stride : nullptr;
  ++generation;
}

// Each table is the difference of a windowed sawtooth and its copy shifted by
// half a period, which cancels the even harmonics. The sawtooth of table k
// sums N = 2^(10 - k) harmonics whose amplitudes 1/h are tapered by a
// half-cosine from 1 at the fundamental to 0.54 at the last harmonic.
//
// Every table uses the same sines sin(2 pi h i / 4096), so each one is
// computed once and added into all sawtooths that contain harmonic h, in
// ascending order of h as a plain per-table sum would.
void OscBank::buildWaves()
{
  std::vector<double> saw(static_cast<size_t>(kNumTables) * kTableSize, 0.0);
  double amp[kNumTables];
  const double twoPi = 2.0 * kPi;
  const int maxHarmonics = 1 << (kNumTables - 1);
  for (int h = 1; h <= maxHarmonics; ++h) {
    int tables = 0;  // tables 0 .. tables-1 contain harmonic h
    for (int k = 0; k < kNumTables; ++k) {
      const int n = 1 << (kNumTables - 1 - k);
      if (h > n)
        break;
      amp[k] = h == 1 ? 0.5 : 0.5 * (0.54 + 0.46 * std::cos((h - 1) * (kPi / 2) / (n - 1))) / h;
      tables = k + 1;
    }
    const double w = twoPi * h;
    for (int i = 0; i < kTableSize; ++i) {
      const double s = std::sin(w * i / kTableSize);
      for (int k = 0; k < tables; ++k)
        saw[static_cast<size_t>(k) * kTableSize + i] += amp[k] * s;
    }
  }
  for (int k = 0; k < kNumTables; ++k) {
    const double* t = &saw[static_cast<size_t>(k) * kTableSize];
    for (int i = 0; i < kTableSize; ++i)
      square[k][i] = 0.5 * (t[i] - t[(i + kTableSize / 2) % kTableSize]);
  }
  wavesAreInitialized = true;
}

void OscBank::fillPhaseInc()
{
  for (int i = 0; i <= kMaxIndex; ++i) {
    const double v = SynthPitch::convert2Hz(i) * 268435456.0 / sampleRate;
    // Only an absurd sample rate (below ~2.5 kHz, or not a number) leaves the
    // 32-bit range; hold such increments at the ends instead of overflowing.
    if (v >= 2147483647.0)
      phaseInc[i] = 2147483647;
    else if (v >= 0)
      phaseInc[i] = static_cast<int>(v);
    else
      phaseInc[i] = 0;
  }
}

void OscBank::init(double rate)
{
  if (rate != sampleRate) {
    sampleRate = rate;
    fillPhaseInc();
    allocateHeld();
  }
  ++generation;
  ++planGeneration;
  incOffset = kNoOffset;
  for (int k = 0; k < 12; ++k) {
    phase[k] = 0;
    inc[k] = 0;
  }
}

void OscBank::setOctBalance(double balance)
{
  const double u = 20 * balance;
  const double l = 20 * (1 - balance);
  strLevel[0] = l / 20;
  strLevel[1] = u / 20 + l / 39;
  strLevel[2] = u / 36 + l / 75;
  strLevel[3] = u / 68 + l / 150;
}

void OscBank::update()
{
  double x = static_cast<double>(tune) + (pitchMod ? *pitchMod : 0.0);
  // Any index beyond the table ends is clamped below, so limiting x first
  // changes nothing but keeps the conversion to int defined.
  if (x != x)
    x = 0;
  x = std::clamp(x, -65536.0, 65536.0);
  const int p = static_cast<int>(x);
  ++generation;
  // Without vibrato or a moving wheel the offset holds from tick to tick,
  // and with it every increment and table.
  if (p == incOffset)
    return;
  incOffset = p;
  bool changed = false;
  for (int k = 0; k < 12; ++k) {
    const int j = std::clamp(1536 + 128 * k + p, 0, kMaxIndex);
    const int i = phaseInc[j];
    const int w = i < 1024 ? 0 : std::min(10, static_cast<int>(std::bit_width(static_cast<uint32_t>(i))) - 1 - 9);
    changed = changed || i != inc[k] || w != waveIndex[k];
    inc[k] = i;
    waveIndex[k] = w;
  }
  // The notes' plans hold as long as the increments do.
  if (changed)
    ++planGeneration;
}

double OscBank::getNoise()
{
  const uint32_t seed = static_cast<uint32_t>(randSeed.load(std::memory_order_relaxed)) * kNoiseMultiplier;
  randSeed.store(static_cast<int32_t>(seed), std::memory_order_relaxed);
  return static_cast<int32_t>(seed) * kNoiseScale;
}

namespace
{
// One footage as the inner loop sees it: its phase and increment already
// shifted into the octave (modulo 2^32, as the shift of the 32-bit phase
// would give), its table, or its samples of this sub-block when the bank
// holds them, and its two bus levels.
struct Footage
{
  uint32_t phase;
  uint32_t inc;
  const double* table;
  const double* wave;
  double syn;
  double str;
};

// How a rendered sample reaches the buses: added as it is; rendered from 0
// (as into a cleared buffer) and stored; rendered from 0 and added times a
// gain; or, where the gain is 1 (which changes no bits), rendered from 0
// and added.
enum class Out
{
  Add,
  Store,
  Scaled,
  Summed
};

// The multiplier of n steps of the noise generator: 16807^n, wrapped in 32
// bits as n single steps wrap; from a table for sub-blocks up to 256 samples.
constexpr uint32_t noisePower(uint32_t n)
{
  uint32_t power = 1, base = kNoiseMultiplier;
  for (; n != 0; n >>= 1, base *= base)
    if (n & 1)
      power *= base;
  return power;
}

constexpr auto kNoisePowers = [] {
  std::array<uint32_t, 257> powers{};
  for (uint32_t n = 0; n < powers.size(); ++n)
    powers[n] = noisePower(n);
  return powers;
}();

inline uint32_t noiseSteps(int n)
{
  const uint32_t u = static_cast<uint32_t>(n);
  return u < kNoisePowers.size() ? kNoisePowers[u] : noisePower(u);
}

// The table entry that sample j + 1 of a footage reads after its phase
// advanced by one increment.
inline double lookUp(Footage& f)
{
  f.phase += f.inc;
  return f.table[(f.phase >> 16) & 0xFFF];
}

// Renders NF footages (and noise when Noise), from their held samples
// (Held) or from their tables. For each sample the additions run in the
// order noise, 16', 8', 4', 2', as a footage-by-footage pass over the buffer
// would do them.
template <int NF, bool Noise, Out O, bool Held>
void render(double* __restrict synBus, double* __restrict strBus, int count, const Footage* fp,
            double noiseLevel, double gain, uint32_t& seed)
{
  Footage f[NF > 0 ? NF : 1];
  for (int i = 0; i < NF; ++i)
    f[i] = fp[i];
  uint32_t rnd = seed;
  for (int j = 0; j < count; ++j) {
    double s = O == Out::Add ? synBus[j] : 0.0;
    double t = O == Out::Add ? strBus[j] : 0.0;
    if constexpr (Noise) {
      rnd *= kNoiseMultiplier;
      s += noiseLevel * (static_cast<int32_t>(rnd) * kNoiseScale);
    }
    for (int i = 0; i < NF; ++i) {
      const double v = Held ? f[i].wave[j] : lookUp(f[i]);
      s += f[i].syn * v;
      t += f[i].str * v;
    }
    if constexpr (O == Out::Add || O == Out::Store) {
      synBus[j] = s;
      strBus[j] = t;
    } else if constexpr (O == Out::Summed) {
      synBus[j] += s;
      strBus[j] += t;
    } else {
      synBus[j] += gain * s;
      strBus[j] += gain * t;
    }
  }
  seed = rnd;
}

// Samples from to to - 1 of one footage.
void fillWave(double* wave, Footage f, int from, int to)
{
  f.phase += static_cast<uint32_t>(from) * f.inc;
  for (int j = from; j < to; ++j)
    wave[j] = lookUp(f);
}

#if defined(__x86_64__)
// Four table entries at once: the phases of four samples, as the 28-bit
// phase's top twelve bits.
__attribute__((target("avx2"))) inline __m256d lookUp4(const double* table, __m128i phase)
{
  alignas(16) uint32_t ix[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm_and_si128(_mm_srli_epi32(phase, 16), _mm_set1_epi32(0xFFF)));
  const __m128d lo = _mm_loadh_pd(_mm_load_sd(table + ix[0]), table + ix[1]);
  const __m128d hi = _mm_loadh_pd(_mm_load_sd(table + ix[2]), table + ix[3]);
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1);
}

__attribute__((target("avx2"))) inline __m128i phases4(const Footage& f)
{
  const uint32_t p = f.phase, d = f.inc;
  return _mm_setr_epi32(static_cast<int>(p + d), static_cast<int>(p + 2 * d), static_cast<int>(p + 3 * d),
                        static_cast<int>(p + 4 * d));
}

// The same rendering, four samples at a time with AVX2. Lane k of a phase
// vector holds the phase of sample j + k; lane k of the noise vector the
// generator state after j + k + 1 steps (16807^n wraps in 32 bits just like n
// single steps). Packed IEEE products and sums give the same bits as the
// scalar ones, and no multiply-add is fused. The table reads are four plain
// loads: on the processors measured they beat the gather instruction.
// Returns the number of samples done, a multiple of 4; f and seed are left
// ready for the scalar rest.
template <int NF, bool Noise, Out O, bool Held>
__attribute__((target("avx2"))) int renderWide(double* synBus, double* strBus, int count, Footage* f,
                                               double noiseLevel, double gain, uint32_t& seed)
{
  const int done = count & ~3;
  if (done == 0)
    return 0;
  __m128i ph[NF > 0 ? NF : 1], step[NF > 0 ? NF : 1];
  __m256d syn[NF > 0 ? NF : 1], str[NF > 0 ? NF : 1];
  for (int i = 0; i < NF; ++i) {
    if constexpr (!Held) {
      ph[i] = phases4(f[i]);
      step[i] = _mm_set1_epi32(static_cast<int>(4 * f[i].inc));
    }
    syn[i] = _mm256_set1_pd(f[i].syn);
    str[i] = _mm256_set1_pd(f[i].str);
  }
  __m128i rnd = _mm_setzero_si128(), rndStep = _mm_setzero_si128(), lastRnd = _mm_setzero_si128();
  if constexpr (Noise) {
    const uint32_t m1 = kNoiseMultiplier, m2 = m1 * m1, m3 = m2 * m1, m4 = m3 * m1;
    rnd = _mm_mullo_epi32(_mm_set1_epi32(static_cast<int>(seed)), _mm_setr_epi32(static_cast<int>(m1), static_cast<int>(m2),
                                                                                static_cast<int>(m3), static_cast<int>(m4)));
    rndStep = _mm_set1_epi32(static_cast<int>(m4));
  }
  const __m256d level = _mm256_set1_pd(noiseLevel);
  const __m256d scale = _mm256_set1_pd(kNoiseScale);
  const __m256d g = _mm256_set1_pd(gain);

  for (int j = 0; j < done; j += 4) {
    __m256d s = O == Out::Add ? _mm256_loadu_pd(synBus + j) : _mm256_setzero_pd();
    __m256d t = O == Out::Add ? _mm256_loadu_pd(strBus + j) : _mm256_setzero_pd();
    if constexpr (Noise) {
      s = _mm256_add_pd(s, _mm256_mul_pd(level, _mm256_mul_pd(_mm256_cvtepi32_pd(rnd), scale)));
      lastRnd = rnd;
      rnd = _mm_mullo_epi32(rnd, rndStep);
    }
    for (int i = 0; i < NF; ++i) {
      __m256d v;
      if constexpr (Held) {
        v = _mm256_loadu_pd(f[i].wave + j);
      } else {
        v = lookUp4(f[i].table, ph[i]);
        ph[i] = _mm_add_epi32(ph[i], step[i]);
      }
      s = _mm256_add_pd(s, _mm256_mul_pd(syn[i], v));
      t = _mm256_add_pd(t, _mm256_mul_pd(str[i], v));
    }
    if constexpr (O == Out::Add || O == Out::Store) {
      _mm256_storeu_pd(synBus + j, s);
      _mm256_storeu_pd(strBus + j, t);
    } else if constexpr (O == Out::Summed) {
      _mm256_storeu_pd(synBus + j, _mm256_add_pd(_mm256_loadu_pd(synBus + j), s));
      _mm256_storeu_pd(strBus + j, _mm256_add_pd(_mm256_loadu_pd(strBus + j), t));
    } else {
      _mm256_storeu_pd(synBus + j, _mm256_add_pd(_mm256_loadu_pd(synBus + j), _mm256_mul_pd(g, s)));
      _mm256_storeu_pd(strBus + j, _mm256_add_pd(_mm256_loadu_pd(strBus + j), _mm256_mul_pd(g, t)));
    }
  }
  if constexpr (Held) {
    for (int i = 0; i < NF; ++i)
      f[i].wave += done;
  } else {
    for (int i = 0; i < NF; ++i)
      f[i].phase += static_cast<uint32_t>(done) * f[i].inc;
  }
  if constexpr (Noise)
    seed = static_cast<uint32_t>(_mm_extract_epi32(lastRnd, 3));
  return done;
}

// fillWave four samples at a time.
__attribute__((target("avx2"))) void fillWaveWide(double* wave, Footage f, int from, int to)
{
  f.phase += static_cast<uint32_t>(from) * f.inc;
  __m128i ph = phases4(f);
  const __m128i step = _mm_set1_epi32(static_cast<int>(4 * f.inc));
  int j = from;
  for (; j + 4 <= to; j += 4) {
    _mm256_storeu_pd(wave + j, lookUp4(f.table, ph));
    ph = _mm_add_epi32(ph, step);
  }
  f.phase += static_cast<uint32_t>(j - from) * f.inc;
  for (; j < to; ++j)
    wave[j] = lookUp(f);
}

// Held samples eight at a time with AVX-512: renderWide's arithmetic on
// twice the lanes (lane k of the noise vector holds the generator state after
// j + k + 1 steps).
template <int NF, bool Noise, Out O>
__attribute__((target("avx2,avx512f"))) int renderWide8(double* synBus, double* strBus, int count, Footage* f,
                                                        double noiseLevel, double gain, uint32_t& seed)
{
  const int done = count & ~7;
  if (done == 0)
    return 0;
  __m512d syn[NF > 0 ? NF : 1], str[NF > 0 ? NF : 1];
  for (int i = 0; i < NF; ++i) {
    syn[i] = _mm512_set1_pd(f[i].syn);
    str[i] = _mm512_set1_pd(f[i].str);
  }
  __m256i rnd = _mm256_setzero_si256(), rndStep = _mm256_setzero_si256(), lastRnd = _mm256_setzero_si256();
  if constexpr (Noise) {
    const uint32_t m1 = kNoiseMultiplier, m2 = m1 * m1, m3 = m2 * m1, m4 = m3 * m1, m5 = m4 * m1, m6 = m5 * m1,
                   m7 = m6 * m1, m8 = m7 * m1;
    rnd = _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(seed)),
                             _mm256_setr_epi32(static_cast<int>(m1), static_cast<int>(m2), static_cast<int>(m3),
                                               static_cast<int>(m4), static_cast<int>(m5), static_cast<int>(m6),
                                               static_cast<int>(m7), static_cast<int>(m8)));
    rndStep = _mm256_set1_epi32(static_cast<int>(m8));
  }
  const __m512d level = _mm512_set1_pd(noiseLevel);
  const __m512d scale = _mm512_set1_pd(kNoiseScale);
  const __m512d g = _mm512_set1_pd(gain);

  for (int j = 0; j < done; j += 8) {
    __m512d s = O == Out::Add ? _mm512_loadu_pd(synBus + j) : _mm512_setzero_pd();
    __m512d t = O == Out::Add ? _mm512_loadu_pd(strBus + j) : _mm512_setzero_pd();
    if constexpr (Noise) {
      // The masked conversion with every lane set is the plain one; the plain
      // one's unused source operand trips the compiler's uninitialised-value
      // warning.
      s = _mm512_add_pd(s, _mm512_mul_pd(level, _mm512_mul_pd(_mm512_maskz_cvtepi32_pd(0xFF, rnd), scale)));
      lastRnd = rnd;
      rnd = _mm256_mullo_epi32(rnd, rndStep);
    }
    for (int i = 0; i < NF; ++i) {
      const __m512d v = _mm512_loadu_pd(f[i].wave + j);
      s = _mm512_add_pd(s, _mm512_mul_pd(syn[i], v));
      t = _mm512_add_pd(t, _mm512_mul_pd(str[i], v));
    }
    if constexpr (O == Out::Add || O == Out::Store) {
      _mm512_storeu_pd(synBus + j, s);
      _mm512_storeu_pd(strBus + j, t);
    } else if constexpr (O == Out::Summed) {
      _mm512_storeu_pd(synBus + j, _mm512_add_pd(_mm512_loadu_pd(synBus + j), s));
      _mm512_storeu_pd(strBus + j, _mm512_add_pd(_mm512_loadu_pd(strBus + j), t));
    } else {
      _mm512_storeu_pd(synBus + j, _mm512_add_pd(_mm512_loadu_pd(synBus + j), _mm512_mul_pd(g, s)));
      _mm512_storeu_pd(strBus + j, _mm512_add_pd(_mm512_loadu_pd(strBus + j), _mm512_mul_pd(g, t)));
    }
  }
  for (int i = 0; i < NF; ++i)
    f[i].wave += done;
  if constexpr (Noise)
    seed = static_cast<uint32_t>(_mm256_extract_epi32(lastRnd, 7));
  return done;
}

// fillWave eight samples at a time, with the gather instruction: most of
// the reads miss the first-level cache, and one gather keeps eight of them
// in flight where single loads spend an instruction or two each on moving
// indices and samples between registers.
__attribute__((target("avx2,avx512f"))) void fillWave8(double* wave, Footage f, int from, int to)
{
  f.phase += static_cast<uint32_t>(from) * f.inc;
  const uint32_t p = f.phase, d = f.inc;
  __m256i ph = _mm256_setr_epi32(static_cast<int>(p + d), static_cast<int>(p + 2 * d), static_cast<int>(p + 3 * d),
                                 static_cast<int>(p + 4 * d), static_cast<int>(p + 5 * d),
                                 static_cast<int>(p + 6 * d), static_cast<int>(p + 7 * d),
                                 static_cast<int>(p + 8 * d));
  const __m256i step = _mm256_set1_epi32(static_cast<int>(8 * d));
  const __m256i mask = _mm256_set1_epi32(0xFFF);
  int j = from;
  for (; j + 8 <= to; j += 8) {
    const __m256i ix = _mm256_and_si256(_mm256_srli_epi32(ph, 16), mask);
    // Masked for the same reason as the conversion above.
    _mm512_storeu_pd(wave + j, _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, ix, f.table, 8));
    ph = _mm256_add_epi32(ph, step);
  }
  f.phase += static_cast<uint32_t>(j - from) * f.inc;
  for (; j < to; ++j)
    wave[j] = lookUp(f);
}
#endif

template <int NF, bool Noise, Out O, bool Held>
void renderAll(SimdPath path, double* synBus, double* strBus, int count, Footage* f, double noiseLevel, double gain,
               uint32_t& seed)
{
  int done = 0;
#if defined(__x86_64__)
  if constexpr (Held)
    if (path == SimdPath::Avx512)
      done = renderWide8<NF, Noise, O>(synBus, strBus, count, f, noiseLevel, gain, seed);
  if (path != SimdPath::Sse2)
    done += renderWide<NF, Noise, O, Held>(synBus + done, strBus + done, count - done, f, noiseLevel, gain, seed);
#else
  (void)path;
#endif
  if (done < count)
    render<NF, Noise, O, Held>(synBus + done, strBus + done, count - done, f, noiseLevel, gain, seed);
}

template <bool Noise, Out O, bool Held>
void renderFootages(SimdPath path, int nf, double* synBus, double* strBus, int count, Footage* f, double noiseLevel,
                    double gain, uint32_t& seed)
{
  switch (nf) {
  case 0: renderAll<0, Noise, O, Held>(path, synBus, strBus, count, f, noiseLevel, gain, seed); break;
  case 1: renderAll<1, Noise, O, Held>(path, synBus, strBus, count, f, noiseLevel, gain, seed); break;
  case 2: renderAll<2, Noise, O, Held>(path, synBus, strBus, count, f, noiseLevel, gain, seed); break;
  case 3: renderAll<3, Noise, O, Held>(path, synBus, strBus, count, f, noiseLevel, gain, seed); break;
  default: renderAll<4, Noise, O, Held>(path, synBus, strBus, count, f, noiseLevel, gain, seed); break;
  }
}
// The footages of one note that lie below half the sample rate, in order
// from 16' up: the footage number, its octave shift and its wave table.
void planNote(const OscBank& bank, int octave, int noteInOctave, OscBank::NotePlan& plan)
{
  const int s = bank.octaveUp ? octave - 1 : octave - 2;
  const uint32_t d = static_cast<uint32_t>(bank.inc[noteInOctave]);
  int nf = 0;
  int t = std::clamp(s + bank.waveIndex[noteInOctave] - 7, 0, 10);
  for (int i = 0; i < 4; ++i, t = std::min(t + 1, 10)) {
    const int sf = s + i;
    // Footages below the lowest accumulator octave (only notes under 24
    // ask for them) cannot be derived from it and stay silent.
    if (sf < 0)
      continue;
    // An octave shift of 32 or more is far above half the sample rate.
    if (sf >= 32 || static_cast<int32_t>(d << sf) > kNyquistInc)
      break;
    plan.footage[nf] = static_cast<int8_t>(i);
    plan.shift[nf] = static_cast<int8_t>(sf);
    plan.table[nf] = static_cast<int8_t>(t);
    ++nf;
  }
  plan.count = nf;
}

// The plan of a note, worked out once per control period (the increments and
// tables change only at update) and for the current "Octave".
const OscBank::NotePlan& notePlan(OscBank& bank, int octave, int noteInOctave, OscBank::NotePlan& scratch)
{
  if (octave < 0 || octave >= OscBank::kPlannedOctaves) {
    planNote(bank, octave, noteInOctave, scratch);
    return scratch;
  }
  OscBank::NotePlan& plan = bank.plans[noteInOctave][octave];
  if (plan.generation != bank.planGeneration || plan.octaveUp != bank.octaveUp) {
    planNote(bank, octave, noteInOctave, plan);
    plan.generation = bank.planGeneration;
    plan.octaveUp = bank.octaveUp;
  }
  return plan;
}

// The first count samples of a footage of the pitch class at the octave
// shift, from the bank's held samples of this control period; they are read
// from the table (from the phase ph and increment d of the pitch class) where
// they are not held yet.
inline const double* heldWave(OscBank& bank, int noteInOctave, int shift, int table, uint32_t ph, uint32_t d,
                              int count, SimdPath path)
{
  OscBank::HeldWave& h = bank.held[noteInOctave][shift];
  double* wave = h.samples;
  if (h.generation != bank.generation || h.table != table) [[unlikely]] {
    h.generation = bank.generation;
    h.table = table;
    h.filled = 0;
  }
  if (h.filled < count) {
    const Footage f{ph << shift, d << shift, OscBank::square[table], nullptr, 0, 0};
#if defined(__x86_64__)
    if (path == SimdPath::Avx512)
      fillWave8(wave, f, h.filled, count);
    else if (path == SimdPath::Avx2)
      fillWaveWide(wave, f, h.filled, count);
    else
#endif
      fillWave(wave, f, h.filled, count);
    h.filled = count;
  }
  return wave;
}

template <Out O>
void renderNote(OscBank& bank, double* synBus, double* strBus, int count, int octave, int noteInOctave,
                double gain)
{
  if (count <= 0)
    return;
  if (noteInOctave < 0 || noteInOctave > 11) {
    if constexpr (O == Out::Store)
      std::fill_n(synBus, count, 0.0), std::fill_n(strBus, count, 0.0);
    return;
  }
#if defined(__x86_64__)
  const SimdPath path = simdPath();
#else
  const SimdPath path = SimdPath::Sse2;
#endif
  OscBank::NotePlan scratch;
  const OscBank::NotePlan& plan = notePlan(bank, octave, noteInOctave, scratch);
  const int nf = plan.count;
  // Within a control period every voice that reads a pitch class at the same
  // octave shift reads the same samples (one voice's 8' is the 16' of the
  // voice an octave above): they are read from the table once and held.
  const bool held = count <= bank.heldLength && bank.heldClass[noteInOctave] &&
                    (nf == 0 || plan.shift[nf - 1] < OscBank::kHeldShifts);
  ++bank.readers[noteInOctave];
  const uint32_t d = static_cast<uint32_t>(bank.inc[noteInOctave]);
  const uint32_t ph = static_cast<uint32_t>(bank.phase[noteInOctave]);
  Footage f[4];
  for (int n = 0; n < nf; ++n) {
    const int sf = plan.shift[n];
    f[n].syn = bank.synLevel[plan.footage[n]];
    f[n].str = bank.strLevel[plan.footage[n]];
    if (held) {
      f[n].wave = heldWave(bank, noteInOctave, sf, plan.table[n], ph, d, count, path);
    } else {
      // The sample j reads phase + (j + 1) * d shifted by sf; shifting phase
      // and increment separately gives the same bits modulo 2^32.
      f[n].phase = ph << sf;
      f[n].inc = d << sf;
      f[n].table = OscBank::square[plan.table[n]];
    }
  }

  const double noiseLevel = bank.noiseLevel;
  if (noiseLevel > 0) {
    // The generator's state after this note's count draws is known before
    // they are made: the next note's noise need not wait for this one's.
    uint32_t seed = static_cast<uint32_t>(OscBank::randSeed.load(std::memory_order_relaxed));
    OscBank::randSeed.store(static_cast<int32_t>(seed * noiseSteps(count)), std::memory_order_relaxed);
    if (held)
      renderFootages<true, O, true>(path, nf, synBus, strBus, count, f, noiseLevel, gain, seed);
    else
      renderFootages<true, O, false>(path, nf, synBus, strBus, count, f, noiseLevel, gain, seed);
  } else if (nf > 0 || O == Out::Store) {
    uint32_t unused = 0;
    if (held)
      renderFootages<false, O, true>(path, nf, synBus, strBus, count, f, 0.0, gain, unused);
    else
      renderFootages<false, O, false>(path, nf, synBus, strBus, count, f, 0.0, gain, unused);
  }
}
} // namespace

void OscBank::process(double* synBus, double* strBus, int count, int octave, int noteInOctave)
{
  renderNote<Out::Add>(*this, synBus, strBus, count, octave, noteInOctave, 1.0);
}

void OscBank::render(double* synBuf, double* strBuf, int count, int octave, int noteInOctave)
{
  renderNote<Out::Store>(*this, synBuf, strBuf, count, octave, noteInOctave, 1.0);
}

void OscBank::processScaled(double* synBus, double* strBus, int count, int octave, int noteInOctave, double gain)
{
  if (gain == 1.0)
    renderNote<Out::Summed>(*this, synBus, strBus, count, octave, noteInOctave, gain);
  else
    renderNote<Out::Scaled>(*this, synBus, strBus, count, octave, noteInOctave, gain);
}

void OscBank::next(int count)
{
  ++generation;
  for (int k = 0; k < 12; ++k) {
    heldClass[k] = readers[k] > 1;
    readers[k] = 0;
  }
  for (int k = 0; k < 12; ++k) {
    const uint32_t p = static_cast<uint32_t>(phase[k]) + static_cast<uint32_t>(inc[k]) * static_cast<uint32_t>(count);
    phase[k] = static_cast<int>(p & kPhaseMask);
  }
}
