/*
 * Declares every parameter with its name, default, range, step and display shape, and carries each
 * change into the engine. OnParamChange reads the parameter's current plain value and derives a
 * switch state (at least 0.5) and a whole number (truncated) from it. It then stores the value in
 * the engine object or field that the index selects. Last, it passes the same index and value on
 * to every voice. Each change that finds its parameter sets engineChanged, so the next control
 * tick runs in full.
 */
#include "IKitParameter.h"
#include "kelva.h"

namespace
{
const IParam::ShapeLinear kLinear;
// A power curve of 2 makes the plain value the square of the knob position: the panel shows MG
// Speed's default 0.22 at position sqrt(0.22), about 0.469.
const IParam::ShapePowCurve kSquared(2.0);
// A power curve of 0.5 makes the plain value the square root of the position: position 0.25 gives
// 0.5.
const IParam::ShapePowCurve kSquareRoot(0.5);

// Pitch-valued depths reach just over one octave (1537) or six (9217) in
// 1/128 semitone.
constexpr double kOneOctave = 1537;
constexpr double kSixOctaves = 9217;
} // namespace

void Kelva::initParameters()
{
  // Every continuous parameter gets an empty unit label and the custom unit type. Its shape is
  // linear unless a caller passes one.
  auto dbl = [this](int idx, const char* name, double def, double lo, double hi, double step,
                    const IParam::Shape& shape = kLinear) {
    GetParam(idx)->InitDouble(name, def, lo, hi, step, "", 0, "", shape, IParam::kUnitCustom);
  };
  // Switches are two-state enums, so their values are exactly 0 (Off) or 1 (On).
  auto onOff = [this](int idx, const char* name, int def) {
    GetParam(idx)->InitEnum(name, def, {"Off", "On"});
  };

  onOff(kGODMode, "GOD Mode", 0);
  dbl(kVolume, "Volume", 0.5, 0, 1, 0.01);
  dbl(kSynVol, "Syn Vol", 0.5, 0, 1, 0.01);
  dbl(kSynPan, "Syn Pan", 0.5, 0, 1, 0.01);
  dbl(kStrVol, "Str Vol", 0, 0, 1, 0.01);
  dbl(kStrPan, "Str Pan", 0.5, 0, 1, 0.01);
  // Whole steps only, so the truncation in OnParamChange keeps the value exact, for example -3
  // stays -3.
  dbl(kTune, "Tune", 0, -64, 64, 1);
  GetParam(kOctave)->InitEnum("Octave", 0, {"Normal", "Up"});
  onOff(kJoyFMOn, "Joy FM", 1);
  // The two depth defaults are tiny positive values; unstepped, they are
  // kept as they are and display as 0.
  dbl(kJoyFM, "Joy FM", 0.00037952700065061807, 0, kOneOctave, 1);
  onOff(kJoyFcMOn, "Joy fcM", 1);
  dbl(kJoyFcM, "Joy fcM", 1.0849517196484756e-6, 0, kSixOctaves, 1);
  GetParam(kMWSrc)->InitEnum("MW Src", 1, {"Noise", "MG"});
  // Squared over 0 to kOneOctave, so half travel gives about 384 of the 1537.
  dbl(kMGVib, "MG Vib", 0, 0, kOneOctave, 0.01, kSquared);
  dbl(kMGSpeed, "MG Speed", 0.22, 0, 1, 0.001, kSquared);
  dbl(kSG16, "SG 16'", 0, 0, 1, 0.01);
  dbl(kSG8, "SG 8'", 1, 0, 1, 0.01);
  dbl(kSG4, "SG 4'", 0, 0, 1, 0.01);
  dbl(kSG2, "SG 2'", 0, 0, 1, 0.01);
  dbl(kSGNoise, "SG Noise", 0, 0, 1, 0.01);
  dbl(kSynEGA, "Syn EG A", 0, 0, 1, 0.01);
  dbl(kSynEGD, "Syn EG D", 0, 0, 1, 0.01);
  dbl(kSynEGS, "Syn EG S", 1, 0, 1, 0.01);
  dbl(kSynEGR, "Syn EG R", 0, 0, 1, 0.01);
  GetParam(kVCAMode)->InitEnum("VCA Mode", 0, {"Gate", "EG"});
  GetParam(kSynTrig)->InitEnum("Syn Trig", 0, {"Multiple", "Single"});
  // OnParamChange scales this 0..1 value to 0..16383, both for vcf.freq and for the voices.
  dbl(kVCFFreq, "VCF Freq", 1, 0, 1, 0.001, kSquareRoot);
  dbl(kVCFReso, "VCF Reso", 0, 0, 1, 0.01);
  // Bipolar around 0, so the panel's centre position (0.5) is the default of no envelope sweep.
  dbl(kVCFEG, "VCF EG", 0, -kSixOctaves, kSixOctaves, 1);
  GetParam(kVCFMode)->InitEnum("VCF Mode", 0, {"Lowpass", "Bandpass"});
  onOff(kVCFKbdF, "VCF KbdF", 0);
  dbl(kStrOct, "Str Oct", 0.5, 0, 1, 0.01);
  dbl(kStrEGA, "Str EG A", 0.1, 0, 1, 0.01);
  dbl(kStrEGR, "Str EG R", 0.1, 0, 1, 0.01);
  GetParam(kStrTrig)->InitEnum("Str Trig", 0, {"Multiple", "Single"});
  dbl(kEQLow, "EQ Low", 0, -15, 15, 0.01);
  dbl(kEQHigh, "EQ High", 0, -15, 15, 0.01);
  GetParam(kPhaser)->InitEnum("Phaser", 0, {"Off", "Type 1", "Type 2"});
  dbl(kPhSpeed, "Ph Speed", 0.006, 0, 1, 0.001, kSquared);
  dbl(kPhFeed, "Ph Feed", 0.5, 0, 1, 0.01);
  dbl(kPhMix, "Ph Mix", 0.5, 0, 1, 0.01);
  // Step 1 on a 0..1 range: unstepped, so any value, displayed without
  // decimals.
  dbl(kPhFreq, "Ph Freq", 0.5, 0, 1, 1);
  dbl(kPhMod, "Ph Mod", 0.95, 0, 1, 0.01);
  GetParam(kDelay)->InitEnum("Delay", 0, {"Off", "Pingpong", "On"});
  dbl(kDlyTime, "Dly Time", 0.6, 0, 1, 0.001);
  dbl(kDlyFeed, "Dly Feed", 0.4, 0, 1, 0.01);
  dbl(kDlyMix, "Dly Mix", 0.5, 0, 1, 0.01);
  // The ensemble's delay depths follow these values at 0.021 times the value, see OnParamChange.
  dbl(kEns1Dly, "Ens1 Dly", 1, 0, 1, 0.0001);
  dbl(kEns2Dly, "Ens2 Dly", 1, 0, 1, 0.0001);
  dbl(kEnsSpd1, "Ens Spd1", 0.008, 0, 1, 0.001, kSquared);
  dbl(kEnsSpd2, "Ens Spd2", 0.24, 0, 1, 0.001, kSquared);
  dbl(kEns1to1, "Ens 1to1", 0.3, 0, 1, 0.01);
  dbl(kEns1to2, "Ens 1to2", 0.06, 0, 1, 0.01);
  dbl(kEns2to1, "Ens 2to1", 0.06, 0, 1, 0.01);
  dbl(kEns2to2, "Ens 2to2", 0.3, 0, 1, 0.01);
}

void Kelva::OnParamChange(int paramIdx)
{
  const IParam* param = GetParam(paramIdx);
  // When there is no parameter at the index, nothing changes and engineChanged keeps its value.
  if (!param)
    return;
  const double v = param->Value();
  // The threshold 0.5 reads the 0/1 switches as booleans.
  const bool on = v >= 0.5;
  // Truncates toward zero and serves enums and whole-step values, for example Delay 2 gives mode
  // 2.
  const int k = static_cast<int>(v);
  engineChanged = true;

  switch (paramIdx)
  {
    case kGODMode: setGODMode(on); break;
    case kVolume: volume = v; break;
    case kSynVol: synVol = v; break;
    case kSynPan: synPan = v; break;
    case kStrVol: strVol = v; break;
    case kStrPan: strPan = v; break;
    case kTune: oscBank.tune = k; break;
    case kOctave: oscBank.octaveUp = on; break;
    case kJoyFMOn: joyFMOn = on; break;
    case kJoyFM: joyFM = v; break;
    case kJoyFcMOn: joyFcMOn = on; break;
    case kJoyFcM: joyFcM = v; break;
    // Index 1 is "MG". Index 0 makes the mod wheel route read the noise value.
    case kMWSrc: mwSource = k == 1 ? &mg.out1 : &noise; break;
    case kMGVib: mgVib = v; break;
    case kMGSpeed: mg.setRate(v); break;
    case kSG16: oscBank.synLevel[0] = v; break;
    case kSG8: oscBank.synLevel[1] = v; break;
    case kSG4: oscBank.synLevel[2] = v; break;
    case kSG2: oscBank.synLevel[3] = v; break;
    case kSGNoise: oscBank.noiseLevel = v; break;
    case kSynEGA: synEnv.setAttack(v); break;
    case kSynEGD: synEnv.setDecay(v); break;
    case kSynEGS: synEnv.setSustain(v); break;
    case kSynEGR: synEnv.setRelease(v); break;
    // "Gate" (0) drives the amplifier from the gate envelope, and "EG" drives it from the ADSR.
    case kVCAMode: vcaSource = k == 0 ? &gateEnv.value : &synEnv.value; break;
    // "Multiple" (0) retriggers the envelope on each note, and "Single" (1) does not.
    case kSynTrig: synEnv.retrigger = k != 1; break;
    case kVCFFreq: vcf.freq = v * 16383; break;
    case kVCFReso: vcf.reso = v; break;
    case kVCFEG: vcfEG = v; break;
    case kVCFMode:
      vcf.mode = k;
      // Clears the filter's state so that the new mode starts from rest.
      vcf.reset();
      break;
    case kVCFKbdF: kbdFollow = on; break;
    case kStrOct: oscBank.setOctBalance(v); break;
    case kStrEGA: strEnv.setAttack(v); break;
    case kStrEGR: strEnv.setRelease(v); break;
    case kStrTrig: strEnv.retrigger = k != 1; break;
    case kEQLow: eqLow.setGain(v); break;
    case kEQHigh: eqHigh.setGain(v); break;
    case kPhaser:
      phaserOn = k > 0;
      phaser.setMode(k);
      break;
    case kPhSpeed: phaser.lfo.setRate(v); break;
    case kPhFeed: phaser.feedback = v; break;
    case kPhMix: phaser.mix = v; break;
    case kPhFreq: phaser.center = v; break;
    case kPhMod: phaser.modDepth = v; break;
    case kDelay:
      delay.mode = k;
      delayOn = k > 0;
      // Emptying the line on any mode change keeps echoes from the previous mode from sounding in
      // the new one.
      delay.clearDelayLine();
      break;
    case kDlyTime: delay.setDelay(v); break;
    case kDlyFeed: delay.feedback = v; break;
    case kDlyMix: delay.setMix(v); break;
    case kEns1Dly:
      ensemble.dly1 = v;
      ensemble.depth1 = 0.021 * v;
      break;
    case kEns2Dly:
      ensemble.dly2 = v;
      ensemble.depth2 = 0.021 * v;
      break;
    case kEnsSpd1: ensemble.lfo1.setRate(v); break;
    case kEnsSpd2: ensemble.lfo2.setRate(v); break;
    // The ensemble's cross amounts span 0 to 0.1: the default 0.3 gives 0.03.
    case kEns1to1: ensemble.amt11 = 0.1 * v; break;
    case kEns1to2: ensemble.amt12 = 0.1 * v; break;
    case kEns2to1: ensemble.amt21 = 0.1 * v; break;
    case kEns2to2: ensemble.amt22 = 0.1 * v; break;
    default: break;
  }

  // Each voice gets every parameter change, also the ones handled above. VCF Freq arrives in the
  // same 0..16383 scale that vcf.freq uses.
  const double w = paramIdx == kVCFFreq ? v * 16383 : v;
  for (Voice& voice : voices)
    voice.setParam(paramIdx, w);
}
