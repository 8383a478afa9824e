#pragma once

// The per-sample algorithms of a GOD-mode voice on eight lanes: the VCF step,
// the envelope steps and the output to the buses. Included by
// voice.lanes.cpp (SSE2) and voice.lanes.avx2.cpp (AVX2), each of which
// instantiates runVoiceLanes<Isa> for its instruction set. The scalar
// originals are VCF::Steps, EnvAR::update, EnvADSR::update and
// Voice::processAudio; each line here does what the line of the same name
// does there, in the same order.

#include "lanes.h"
#include "voice.lanes.h"

namespace
{
template <class Isa>
struct VoiceLaneKernel
{
  using P = Pack<Isa>;
  static constexpr int kRegs = P::kRegs;
  static constexpr int kWidth = Isa::kWidth;

  // VCF::Steps: one sample.
  struct Filter
  {
    P s1, s2, s3, s4, dn;
    P g, hpGain, m, k, loopGain, norm;

    [[gnu::always_inline]] explicit Filter(const VoiceLanes& l)
      : s1(P::load(l.s1)), s2(P::load(l.s2)), s3(P::load(l.s3)), s4(P::load(l.s4)), dn(P::load(l.dn)),
        g(P::load(l.g)), hpGain(P::load(l.hpGain)), m(P::load(l.m)), k(P::load(l.k)),
        loopGain(P::load(l.loopGain)), norm(P::load(l.norm))
    {
    }

    KELVA_LANE_INLINE void save(VoiceLanes& l) const
    {
      s1.store(l.s1);
      s2.store(l.s2);
      s3.store(l.s3);
      s4.store(l.s4);
      dn.store(l.dn);
    }

    // Input and states plus dn; a value that is not a number becomes 0 + dn.
    // The check for one is a rarely taken branch, as in guarded().
    KELVA_LANE_INLINE void guard(P& x)
    {
      const P gx = x + dn, g1 = s1 + dn, g2 = s2 + dn, g3 = s3 + dn, g4 = s4 + dn;
      if (any(unordered(x, s1) | unordered(s2, s3) | unordered(s4, s4))) [[unlikely]] {
        x = select(unordered(x, x), dn, gx);
        s1 = select(unordered(s1, s1), dn, g1);
        s2 = select(unordered(s2, s2), dn, g2);
        s3 = select(unordered(s3, s3), dn, g3);
        s4 = select(unordered(s4, s4), dn, g4);
      } else {
        x = gx;
        s1 = g1;
        s2 = g2;
        s3 = g3;
        s4 = g4;
      }
      dn = -dn;
    }

    // y < -1 ? -1 : (y > 1 ? 1 : y); a NaN passes, as in the scalar clamp.
    KELVA_LANE_INLINE static P clampUnit(P y) { return maxOf(P::all(-1.0), minOf(P::all(1.0), y)); }

    KELVA_LANE_INLINE P lowpass(P x)
    {
      guard(x);
      const P S = ((s1 * g + s2) * g + s3) * g + s4;
      const P y = (loopGain * x + S) * norm;
      const P u = x - k * clampUnit(y);

      P v = g * u;
      const P y1 = s1 + v;
      s1 = v - m * y1;
      v = g * y1;
      const P y2 = s2 + v;
      s2 = v - m * y2;
      v = g * y2;
      const P y3 = s3 + v;
      s3 = v - m * y3;
      v = g * y3;
      const P y4 = s4 + v;
      s4 = v - m * y4;
      return y;
    }

    KELVA_LANE_INLINE P bandpass(P x)
    {
      guard(x);
      const P S = ((s1 * hpGain + s2) * g + s3) * hpGain + s4;
      const P y = (loopGain * x + S) * norm;
      const P u = x + k * clampUnit(y);

      P v = g * u;
      const P y1 = s1 + v;
      s1 = v - m * y1;
      v = hpGain * y1;
      const P y2 = s2 + v;
      s2 = -v - m * y2;
      v = g * y2;
      const P y3 = s3 + v;
      s3 = v - m * y3;
      v = hpGain * y3;
      const P y4 = s4 + v;
      s4 = -v - m * y4;
      return y2;
    }
  };

  // EnvAR::update (Adsr false) or EnvADSR::update (Adsr true): one step.
  template <bool Adsr>
  struct Envelope
  {
    P value, target, coef, state;
    P decayCoef, sustain;  // Adsr only
    bool moves;            // some lane glides; otherwise update() changes nothing

    [[gnu::always_inline]] Envelope(const VoiceLanes::Env& e, const VoiceLanes& l)
      : value(P::load(e.value)), target(P::load(e.target)), coef(P::load(e.coef)), state(P::load(e.state))
    {
      if constexpr (Adsr) {
        decayCoef = P::load(l.decayCoef);
        sustain = P::load(l.sustain);
      }
      // States only move on toward idle or holding within a sub-block, so a
      // group in which no envelope glides now has none gliding later.
      moves = any(gliding());
    }

    KELVA_LANE_INLINE void save(VoiceLanes::Env& e) const
    {
      value.store(e.value);
      target.store(e.target);
      coef.store(e.coef);
      state.store(e.state);
    }

    KELVA_LANE_INLINE P gliding() const
    {
      // EnvAR steps in attack, decay and release (state >= 2); EnvADSR in
      // every state but idle.
      return Adsr ? P::all(0.0) < state : state >= P::all(2.0);
    }

    KELVA_LANE_INLINE void update()
    {
      if (!moves)
        return;
      value = select(gliding(), value + (target - value) * coef, value);
      // Decay or release reaching 0; attack reaching 1. The two exclude
      // each other, as the scalar if/else-if does.
      const P ended = (state >= P::all(3.0)) & (value <= P::all(0.0));
      const P topped = (state == P::all(2.0)) & (value >= P::all(1.0));
      if (!any(ended | topped)) [[likely]]
        return;
      value = select(ended, P::all(0.0), value);
      state = select(ended, P::all(0.0), state);
      value = select(topped, P::all(1.0), value);
      if constexpr (Adsr) {
        // endAttack(): on to the decay toward the sustain level.
        state = select(topped, P::all(3.0), state);
        coef = select(topped, decayCoef, coef);
        target = select(topped, sustain, target);
      } else {
        state = select(topped, P::all(1.0), state);
      }
    }
  };

  // Adds lanes 0 to count - 1 of four samples to bus[j..j+3], lane after lane.
  KELVA_LANE_INLINE static void addLanes(const P out[4], double* bus, int j, int count)
  {
    for (int r = 0; r < kRegs && r * kWidth < count; ++r) {
      const typename Isa::V rows[4] = {out[0].r[r], out[1].r[r], out[2].r[r], out[3].r[r]};
      Isa::addRows(rows, bus, j, count - r * kWidth);
    }
  }

  // Sample j of every lane's buffer.
  KELVA_LANE_INLINE static P column(const double* const* rows, int j)
  {
    alignas(64) double v[VoiceLanes::kLanes];
    for (int l = 0; l < VoiceLanes::kLanes; ++l)
      v[l] = rows[l][j];
    return P::load(v);
  }

  KELVA_LANE_INLINE static void addColumn(P out, double* bus, int j, int count)
  {
    alignas(64) double v[VoiceLanes::kLanes];
    out.store(v);
    for (int l = 0; l < count; ++l)
      bus[j] += v[l];
  }

  // A group's state for one sub-block, in registers where they suffice.
  template <int Mode>
  struct Group
  {
    Filter vcf;
    Envelope<false> gate;
    Envelope<true> eg;
    Envelope<false> strEnv;
    P vcaIsEg;
    // Whether the envelopes step before the next sample: not before the
    // first, which update() has stepped, unless the sub-block continues a
    // period.
    bool step;

    [[gnu::always_inline]] Group(const VoiceLanes& l, bool stepFirst)
      : vcf(l), gate(l.gate, l), eg(l.eg, l), strEnv(l.strEnv, l), vcaIsEg(P::load(l.vcaIsEg)), step(stepFirst)
    {
    }

    // One sample: filter the Syn tone, step the envelopes, scale both tones.
    KELVA_LANE_INLINE void sample(P x, P t, P& synOut, P& strOut)
    {
      P y = x;
      if constexpr (Mode == 0)
        y = vcf.lowpass(x);
      else if constexpr (Mode == 1)
        y = vcf.bandpass(x);
      if (step) {
        gate.update();
        eg.update();
        strEnv.update();
      }
      step = true;
      synOut = select(vcaIsEg, eg.value, gate.value) * y;
      strOut = strEnv.value * t;
    }

    KELVA_LANE_INLINE void save(VoiceLanes& l) const
    {
      if constexpr (Mode == 0 || Mode == 1)
        vcf.save(l);
      gate.save(l.gate);
      eg.save(l.eg);
      strEnv.save(l.strEnv);
    }
  };

  template <int Mode>
  static void run(VoiceLanes& l, double* synBus, double* strBus, int count, bool stepFirst)
  {
    Group<Mode> group(l, stepFirst);
    const int voices = l.count;
    int j = 0;
    // Four samples at a time: the tones of four samples come in as columns
    // of the voices' buffers, and the outputs go back as rows.
    for (; j + 4 <= count; j += 4) {
      P x[4], t[4], synOut[4], strOut[4];
      for (int r = 0; r < kRegs; ++r) {
        typename Isa::V a[4], b[4];
        Isa::loadColumns(l.syn + r * kWidth, j, a);
        Isa::loadColumns(l.str + r * kWidth, j, b);
        for (int s = 0; s < 4; ++s) {
          x[s].r[r] = a[s];
          t[s].r[r] = b[s];
        }
      }
      for (int s = 0; s < 4; ++s)
        group.sample(x[s], t[s], synOut[s], strOut[s]);
      addLanes(synOut, synBus, j, voices);
      addLanes(strOut, strBus, j, voices);
    }
    for (; j < count; ++j) {
      P synOut, strOut;
      group.sample(column(l.syn, j), column(l.str, j), synOut, strOut);
      addColumn(synOut, synBus, j, voices);
      addColumn(strOut, strBus, j, voices);
    }
    group.save(l);
  }
};

template <class Isa>
void runVoiceLanes(VoiceLanes& lanes, double* synBus, double* strBus, int count, bool stepFirst)
{
  switch (lanes.mode) {
  case 0: VoiceLaneKernel<Isa>::template run<0>(lanes, synBus, strBus, count, stepFirst); break;
  case 1: VoiceLaneKernel<Isa>::template run<1>(lanes, synBus, strBus, count, stepFirst); break;
  default: VoiceLaneKernel<Isa>::template run<2>(lanes, synBus, strBus, count, stepFirst); break;
  }
}
} // namespace
