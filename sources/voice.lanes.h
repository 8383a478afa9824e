#pragma once

// GOD-mode voices rendered side by side. A voice's filter recursion and its
// three envelopes step one sample after another, and each step waits for the
// last; one voice alone keeps a core mostly idle. Eight voices stepped
// together in SIMD lanes keep it busy: lane l of every field below belongs to
// voice l of a group, and the group runs one sub-block in one pass.
//
// Voice::processAll copies the state of up to eight sounding voices into a
// VoiceLanes (their tones already rendered into each voice's own buffers),
// runs stepVoiceLanes, and copies the state back. Each lane performs the
// scalar code's IEEE operations in the scalar code's order, and the voices'
// outputs reach the buses in voice order, so the buses hold the same bits as
// with Voice::processAudio called voice after voice.
struct alignas(64) VoiceLanes
{
  static constexpr int kLanes = 8;

  // An envelope (EnvAR, or EnvADSR for eg) with its state as a float: 0 to
  // 4, numbered as EnvAR numbers them.
  struct Env
  {
    alignas(64) double value[kLanes];
    alignas(64) double target[kLanes];
    alignas(64) double coef[kLanes];
    alignas(64) double state[kLanes];
  };

  // VCF: stage states, anti-denormal offset, coefficients of this period.
  alignas(64) double s1[kLanes];
  alignas(64) double s2[kLanes];
  alignas(64) double s3[kLanes];
  alignas(64) double s4[kLanes];
  alignas(64) double dn[kLanes];
  alignas(64) double g[kLanes];
  alignas(64) double hpGain[kLanes];
  alignas(64) double m[kLanes];
  alignas(64) double k[kLanes];
  alignas(64) double loopGain[kLanes];
  alignas(64) double norm[kLanes];
  Env gate;
  Env eg;
  Env strEnv;
  // Where eg's attack ends in this sub-block, its decay begins: the glide
  // coefficient and the target (sustain level) it then takes. Filled for
  // lanes whose eg is in its attack; a lane in another state cannot enter
  // the decay within a sub-block.
  alignas(64) double decayCoef[kLanes];
  alignas(64) double sustain[kLanes];
  // All bits set where the Syn amplitude follows eg ("VCA Mode" "EG"),
  // clear where it follows the gate.
  alignas(64) double vcaIsEg[kLanes];
  // Each voice's tone for the sub-block (its own buffers).
  const double* syn[kLanes];
  const double* str[kLanes];
  // Voices in the group, lanes 0 to count - 1; the others are idle.
  int count;
  // Filter mode of every voice of the group: 0 lowpass, 1 bandpass, 2 none.
  int mode;
};

// Audio thread: steps the group through count samples and adds each voice's
// Syn and Str output to the buses, voice after voice. The envelopes step
// before every sample but the first, and before the first too with
// stepFirst (as in Voice::processAudio).
void stepVoiceLanes(VoiceLanes& lanes, double* synBus, double* strBus, int count, bool stepFirst);

// The two compiled forms; stepVoiceLanes calls the one of simdPath() (the
// AVX2 one for AVX-512 too).
void stepVoiceLanesSse2(VoiceLanes& lanes, double* synBus, double* strBus, int count, bool stepFirst);
void stepVoiceLanesAvx2(VoiceLanes& lanes, double* synBus, double* strBus, int count, bool stepFirst);
