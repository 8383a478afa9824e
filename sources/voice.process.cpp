#include "voice.h"

#include "voice.lanes.h"

#include <bit>
#include <cstdint>
#include <initializer_list>

namespace
{
// Per-sample steps of an envelope on a local copy, whose values the compiler
// can keep in registers. Only what the steps changed is handed back: value
// and state, and the glide where a state change set a new one. An envelope
// that stood still (idle or holding) is not written at all, so a stop or a
// setter that ran meanwhile on the other thread is not undone.
template <class Env>
struct LocalSteps
{
  Env& env;
  Env local;
  const double value0;
  const int state0;

  explicit LocalSteps(Env& e) : env(e), local(e), value0(e.value), state0(e.state) {}

  ~LocalSteps()
  {
    if (local.state == state0 && local.value == value0)
      return;
    if (local.state != state0) {
      env.coef = local.coef;
      env.target = local.target;
    }
    env.value = local.value;
    env.state = local.state;
  }
};
} // namespace

void Voice::processAudio(double* synBus, double* strBus, int count, bool stepFirst)
{
  if (!active || count <= 0 || count > bufLength || !bank)
    return;
  if (!godMode && gate.state < EnvAR::kAttack) {
    // Holding (or idle): the gate's update would not move its value, so the
    // bank can apply it while it renders, with the same arithmetic.
    bank->processScaled(synBus, strBus, count, octave, noteInOctave, gate.value);
    return;
  }
  bank->render(synBuf, strBuf, count, octave, noteInOctave);

  if (godMode) {
    vcf.process(synBuf, count);
    // The envelopes stepped once in update(); they step again before every
    // further sample, one step per sample across the control period (also
    // before the first sample of a sub-block that continues a period). They
    // run on local copies so that their values stay in registers instead of
    // being reloaded after every store to the buses.
    const bool vcaIsEg = vcaSource == &eg.value;
    LocalSteps<EnvAR> g(gate);
    LocalSteps<EnvADSR> e(eg);
    LocalSteps<EnvAR> s(strEnv);
    for (int j = 0; j < count; ++j) {
      if (j > 0 || stepFirst) {
        g.local.update();
        e.local.update();
        s.local.update();
      }
      synBus[j] += (vcaIsEg ? e.local.value : g.local.value) * synBuf[j];
      strBus[j] += s.local.value * strBuf[j];
    }
    return;
  }

  for (int j = 0; j < count; ++j) {
    if (j > 0 || stepFirst)
      gate.update();
    synBus[j] += gate.value * synBuf[j];
    strBus[j] += gate.value * strBuf[j];
  }
}

namespace
{
// Filter mode as the lanes take it: 0 lowpass, 1 bandpass, 2 none (any other
// mode leaves the signal and the filter alone).
int laneMode(int mode)
{
  return mode == 0 || mode == 1 ? mode : 2;
}

// Up to eight GOD-mode voices whose tones are rendered, waiting to be
// stepped together, with what their envelopes held before.
struct VoiceGroup
{
  static constexpr int kLanes = VoiceLanes::kLanes;
  VoiceLanes lanes;
  Voice* voices[kLanes];
  double value0[3][kLanes];
  int state0[3][kLanes];

  VoiceGroup() { lanes.count = 0; }

  static EnvAR& env(Voice& v, int e)
  {
    return e == 0 ? v.gate : e == 1 ? static_cast<EnvAR&>(v.eg) : v.strEnv;
  }
  VoiceLanes::Env& laneEnv(int e) { return e == 0 ? lanes.gate : e == 1 ? lanes.eg : lanes.strEnv; }

  void join(Voice& v, int mode)
  {
    const int l = lanes.count++;
    lanes.mode = mode;
    voices[l] = &v;
    const VCF& f = v.vcf;
    lanes.s1[l] = f.s1;
    lanes.s2[l] = f.s2;
    lanes.s3[l] = f.s3;
    lanes.s4[l] = f.s4;
    lanes.dn[l] = f.dn;
    lanes.g[l] = f.g;
    lanes.hpGain[l] = f.hpGain;
    lanes.m[l] = f.m;
    lanes.k[l] = f.k;
    lanes.loopGain[l] = f.loopGain;
    lanes.norm[l] = f.norm;
    for (int e = 0; e < 3; ++e) {
      const EnvAR& src = env(v, e);
      VoiceLanes::Env& dst = laneEnv(e);
      dst.value[l] = value0[e][l] = src.value;
      dst.target[l] = src.target;
      dst.coef[l] = src.coef;
      dst.state[l] = state0[e][l] = src.state;
    }
    // Only an envelope in its attack can reach the decay within a sub-block,
    // so only then is the decay's coefficient (a power of ten) worked out.
    lanes.decayCoef[l] = v.eg.state == EnvAR::kAttack ? v.eg.decayCoef() : 0.0;
    lanes.sustain[l] = v.eg.sustain;
    lanes.vcaIsEg[l] = std::bit_cast<double>(v.vcaSource == &v.eg.value ? ~uint64_t{0} : uint64_t{0});
    lanes.syn[l] = v.synBuf;
    lanes.str[l] = v.strBuf;
  }

  // Steps the group and hands every voice its new state: the filter's, and of
  // each envelope what the steps changed, as processAudio does.
  void flush(double* synBus, double* strBus, int count, bool stepFirst)
  {
    const int n = lanes.count;
    if (n == 0)
      return;
    // Idle lanes: quiet values that take no slow path, and a readable tone.
    for (int l = n; l < kLanes; ++l) {
      for (double* a : {lanes.s1, lanes.s2, lanes.s3, lanes.s4, lanes.dn, lanes.g, lanes.hpGain, lanes.m, lanes.k,
                        lanes.loopGain, lanes.norm, lanes.decayCoef, lanes.sustain, lanes.vcaIsEg})
        a[l] = 0;
      for (int e = 0; e < 3; ++e) {
        VoiceLanes::Env& le = laneEnv(e);
        le.value[l] = le.target[l] = le.coef[l] = le.state[l] = 0;
      }
      lanes.syn[l] = lanes.syn[0];
      lanes.str[l] = lanes.str[0];
    }

    stepVoiceLanes(lanes, synBus, strBus, count, stepFirst);

    for (int l = 0; l < n; ++l) {
      Voice& v = *voices[l];
      if (lanes.mode != 2) {
        v.vcf.s1 = lanes.s1[l];
        v.vcf.s2 = lanes.s2[l];
        v.vcf.s3 = lanes.s3[l];
        v.vcf.s4 = lanes.s4[l];
        v.vcf.dn = lanes.dn[l];
      }
      for (int e = 0; e < 3; ++e) {
        EnvAR& dst = env(v, e);
        const VoiceLanes::Env& src = laneEnv(e);
        const int state = static_cast<int>(src.state[l]);
        if (state == state0[e][l] && src.value[l] == value0[e][l])
          continue;
        if (state != state0[e][l]) {
          dst.coef = src.coef[l];
          dst.target = src.target[l];
        }
        dst.value = src.value[l];
        dst.state = state;
      }
    }
    lanes.count = 0;
  }
};
} // namespace

void Voice::processAll(Voice* voices, int numVoices, double* synBus, double* strBus, int count, bool stepFirst)
{
  VoiceGroup group;
  for (int i = 0; i < numVoices; ++i) {
    Voice& v = voices[i];
    if (!v.active || count <= 0 || count > v.bufLength || !v.bank)
      continue;
    if (!v.godMode) {
      // The voices before this one reach the buses first.
      group.flush(synBus, strBus, count, stepFirst);
      v.processAudio(synBus, strBus, count, stepFirst);
      continue;
    }
    const int mode = laneMode(v.vcf.mode);
    if (group.lanes.count > 0 && group.lanes.mode != mode)
      group.flush(synBus, strBus, count, stepFirst);
    // Tones are rendered in voice order, so each voice draws the same noise.
    v.bank->render(v.synBuf, v.strBuf, count, v.octave, v.noteInOctave);
    group.join(v, mode);
    if (group.lanes.count == VoiceGroup::kLanes)
      group.flush(synBus, strBus, count, stepFirst);
  }
  group.flush(synBus, strBus, count, stepFirst);
}
