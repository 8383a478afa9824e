// Bit-exact renders of the whole instrument: a phrase of up to 64 notes with
// every section and effect on, in "GOD Mode" and paraphonic, compared by a
// hash of every output sample's bits with the hash this code produced when
// it was known to follow the algorithms exactly. A change in the order of
// any floating-point operation of the engine or the block loop shows up here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kelva_fixture.h"
#include "simd.h"

namespace
{
// FNV-1a over the bytes of each sample; every NaN hashes as one value.
uint64_t hashOf(const std::vector<double>& left, const std::vector<double>& right)
{
  uint64_t h = 14695981039346656037ull;
  for (const std::vector<double>* channel : {&left, &right})
    for (double x : *channel)
    {
      uint64_t bits = 0x7ff8000000000000ull;
      if (!std::isnan(x))
        std::memcpy(&bits, &x, sizeof bits);
      for (int i = 0; i < 8; ++i)
      {
        h ^= (bits >> (8 * i)) & 0xff;
        h *= 1099511628211ull;
      }
    }
  return h;
}
} // namespace

TEST(GoldenRender, SixtyFourNotesWithEverythingOnInBothModes)
{
  struct Case
  {
    const char* name;
    bool god;
    double vcfMode;  // "Lowpass" or "Bandpass"
    double vcaMode;  // "Gate" or "EG"
    double rate;
    uint64_t expected;
  };
  const Case cases[] = {
    {"GOD lowpass, VCA by EG at 48000", true, 0, 1, 48000, 0xe6af766ed4d9a5d1ull},
    {"GOD bandpass, VCA by gate at 44100", true, 1, 0, 44100, 0xb36e4c0b19ea9431ull},
    {"paraphonic lowpass, VCA by EG at 48000", false, 0, 1, 48000, 0xb9e577ce3d355911ull},
    {"paraphonic bandpass, VCA by gate at 44100", false, 1, 0, 44100, 0xac4132428b5e58e5ull},
  };
  // On every instruction set the processor has: the wide loops give the
  // same bits on each.
  const SimdPath chosen = simdPath();
  for (const SimdPath path : {SimdPath::Sse2, SimdPath::Avx2, SimdPath::Avx512})
  {
    if (!forceSimdPath(path))
      continue;
    SCOPED_TRACE(path == SimdPath::Avx512 ? "AVX-512" : path == SimdPath::Avx2 ? "AVX2" : "SSE2");
    for (const Case& c : cases)
    {
      KelvaRig rig(c.rate);
      // The parameter table's own sound, whatever program the instance
      // started with, then the case.
      for (int i = 0; i < kParamCount; ++i)
        rig.setPlain(i, rig.kelva.GetParam(i)->GetDefault());
      OscBank::randSeed = 1;
      rig.setPlain(kGODMode, c.god);
      rig.setPlain(kVCFMode, c.vcfMode);
      rig.setPlain(kVCAMode, c.vcaMode);
      rig.setBusyPatch();
      rig.setPlain(kVCFKbdF, 1);
      rig.setNormalized(kDelay, 1);
      rig.setNormalized(kJoyFcMOn, 1);
      rig.setPlain(kMGVib, 200);

      // A chord that grows to 64 notes over uneven host blocks, a bend and the
      // modulation wheel while it sounds, then half the notes released under
      // the pedal, the pedal lifted and the rest released.
      std::vector<double> l, r;
      const int blocks[] = {512, 37, 480, 1, 200, 96};
      for (int b = 0; b < 8; ++b)
      {
        for (int i = 0; i < 8; ++i)
          rig.noteOn(36 + 8 * i + b, 100, i * 3);
        rig.render(blocks[b % 6], blocks[b % 6], l, r);
      }
      rig.midi(0xE0, 0, 80);
      rig.midi(0xB0, 1, 90);
      rig.render(4096, 512, l, r);
      rig.midi(0xB0, 64, 127);
      for (int n = 36; n < 100; n += 2)
        rig.noteOff(n);
      rig.render(4096, 300, l, r);
      rig.midi(0xB0, 64, 0);
      rig.render(4096, 512, l, r);
      for (int n = 37; n < 100; n += 2)
        rig.noteOff(n);
      rig.render(8192, 512, l, r);

      EXPECT_GT(rms(l, 0, l.size()), 0.01) << c.name;
      const uint64_t h = hashOf(l, r);
      EXPECT_EQ(h, c.expected) << c.name << ": 0x" << std::hex << h << "ull";
    }
  }
  forceSimdPath(chosen);
}
