#include <algorithm>
#include <cmath>
#include <type_traits>

#include "kelva.h"

namespace
{
// What filters the Syn bus in the mixing loop: the shared filter as lowpass
// or bandpass, nothing (any other mode), or the voices' own ("GOD Mode").
constexpr int kLowpass = 0;
constexpr int kBandpass = 1;
constexpr int kNoFilter = 2;
constexpr int kVoicesFilter = 3;
template <int Kind>
using Filter = std::integral_constant<int, Kind>;
}

bool Kelva::handleMidiEvents()
{
  bool handled = false;
  while (!midiQueue.Empty())
  {
    const IMidiMsg& msg = midiQueue.Peek();
    if (msg.mOffset > ctrlPeriod)
      break;

    switch (msg.StatusMsg())
    {
      case IMidiMsg::kNoteOn:
        if (msg.mData2 != 0)
          setNoteOn(msg.mData1, msg.mData2);
        else
          setNoteOff(msg.mData1);
        break;
      case IMidiMsg::kNoteOff:
        setNoteOff(msg.mData1);
        break;
      case IMidiMsg::kControlChange:
        switch (msg.mData1)
        {
          case 64: setSustain(msg.mData2 / 127.0 > 0); break;
          case 1: modWheel = msg.mData2 / 127.0; break;
          default: applyLearnedController(msg.mData1, msg.mData2); break;
        }
        break;
      case IMidiMsg::kPitchWheel:
        bend = ((msg.mData2 * 128 + msg.mData1) - 8192) / 8192.0;
        break;
      default:
        break;
    }
    midiQueue.Remove();
    handled = true;
  }
  midiQueue.Flush(ctrlPeriod);
  return handled;
}

void Kelva::controlTick()
{
  // A message that took effect in this period, or a change that reached the
  // engine since the last tick, may start a sound: the tick runs in full.
  const bool handled = handleMidiEvents();
  const bool woken = handled || engineChanged;
  mg.update();
  lfoPositiveForEditor.store(mg.out1 > 0, std::memory_order_relaxed);
  noise = noiseFilter.process(12 * oscBank.getNoise());

  pitchMod = mgVib * mg.out1;
  if (joyFMOn)
    pitchMod += (modWheel * *mwSource + bend) * joyFM;
  filterMod = joyFcMOn ? (modWheel * *mwSource + bend) * joyFcM : 0;
  if (!godMode)
  {
    filterMod += vcfEG * synEnv.value;
    if (kbdFollow)
      filterMod += kbdTrack;
  }

  if (resting && !woken)
  {
    // All but the envelopes and the voices, which are idle and stay so
    // until a change or a message wakes the instrument: the modulation and
    // the coefficients are current, so that a change in the middle of the
    // period can end the rest at once.
    if (!godMode)
      vcf.update();
    oscBank.update();
    ensemble.update();
    if (phaserOn)
      phaser.update();
    return;
  }
  engineChanged = false;

  if (!godMode)
  {
    synEnv.update();
    strEnv.update();
    gateEnv.update();
    vcf.update();
    // A voice whose key went up keeps its gate open so that the shared
    // envelopes release the whole chord. Once they have ended, the chord is
    // silent and the gate has nothing left to carry: it closes, as it would
    // at the next phrase, instead of feeding the stale chord to the filter
    // and into that phrase's first milliseconds.
    if (gatesLeftOpen && !synEnv.isOn() && !strEnv.isOn() && !gateEnv.isOn())
    {
      for (Voice& voice : voices)
        if (voice.active && !voice.keyDown && !voice.sustained)
          voice.setNoteOff(true);
      gatesLeftOpen = false;
    }
  }

  oscBank.update();
  ensemble.update();
  if (phaserOn)
    phaser.update();
  for (Voice& voice : voices)
    voice.update();

  const bool stopped = soundsStopped();
  // While sound comes in, the delay's buckets are written loud anyway.
  delay.countSilence = stopped;
  resting = restWhenSilent && stopped && tailsSilent();
}

bool Kelva::soundsStopped() const
{
  // Outside "GOD Mode" the shared envelopes scale both sections; in it they
  // do not run, and the voices' own envelopes count.
  if (!godMode && (synEnv.isOn() || strEnv.isOn() || gateEnv.isOn()))
    return false;
  for (const Voice& voice : voices)
    if (voice.active || voice.gate.isOn())
      return false;
  return true;
}

bool Kelva::tailsSilent() const
{
  // Only the effects that run: one that is off keeps its state, rest or not.
  if (strVol > 0 && !(ensemble.isSilent() && eqHigh.isSilent() && eqLow.isSilent()))
    return false;
  // The shared filter's output is scaled by an idle envelope, but its state
  // carries into the next note.
  if (!godMode && (vcf.mode == 0 || vcf.mode == 1) && !vcf.isSilent())
    return false;
  if (phaserOn && !phaser.isSilent())
    return false;
  if (delayOn && !delay.isSilent())
    return false;
  // And what the states gave out last is silent too.
  for (int i = 0; i < mixedSamples; ++i)
    if (!(std::fabs(outL[i]) < kSilenceLevel && std::fabs(outR[i]) < kSilenceLevel))
      return false;
  return true;
}

void Kelva::restSubBlock(int n)
{
  oscBank.next(n);
  if (strVol > 0)
    ensemble.rest(n);
  if (delayOn)
    delay.rest(n);
}

void Kelva::ProcessBlock(double** /*inputs*/, double** outputs, int nFrames)
{
  if (nFrames <= 0)
    return;
  double* out0 = outputs[0];
  double* out1 = outputs[1];
  // Before the first reset there is no control period to render with.
  if (ctrlPeriod <= 0 || !synBuf)
  {
    std::fill(out0, out0 + nFrames, 0.0);
    std::fill(out1, out1 + nFrames, 0.0);
    return;
  }

  int remaining = nFrames;
  while (remaining > 0)
  {
    int n;
    // A sub-block without a tick continues a period that the previous host
    // block cut short: its first sample needs the envelope step that the
    // per-sample loops otherwise take only after sample 0. The envelopes thus
    // step once per sample whatever the host's block size.
    const bool continuesPeriod = ctrlCounter > 0;
    if (ctrlCounter > 0)
    {
      n = std::min(ctrlCounter, remaining);
      ctrlCounter = std::max(ctrlCounter - remaining, 0);
      // A change between two host blocks may bring back sound (an effect
      // switched on with something left in it): the period goes on in full.
      if (engineChanged)
        resting = false;
    }
    else
    {
      controlTick();
      if (ctrlPeriod > remaining)
      {
        n = remaining;
        ctrlCounter = ctrlPeriod - remaining;
      }
      else
        n = ctrlPeriod;
    }

    if (resting)
    {
      // What the sub-block would carry is below kSilenceLevel: exact zeros.
      std::fill(out0, out0 + n, 0.0);
      std::fill(out1, out1 + n, 0.0);
      restSubBlock(n);
      out0 += n;
      out1 += n;
      remaining -= n;
      continue;
    }

    std::fill(synBuf, synBuf + n, 0.0);
    std::fill(strBuf, strBuf + n, 0.0);
    Voice::processAll(voices, kNumVoices, synBuf, strBuf, n, continuesPeriod);
    oscBank.next(n);

    const double synLeft = volume * synVol * (1 - synPan);
    const double synRight = volume * synVol * synPan;
    const double strLeft = volume * strVol * (1 - strPan);
    const double strRight = volume * strVol * strPan;

    // The settings of the sections hold for the whole sub-block.
    const bool god = godMode;
    const bool strOn = strVol > 0;
    const bool phaserRuns = phaserOn;
    const bool delayRuns = delayOn;
    const double outGain = volume;

    // Both sections, the mix and the phaser go sample by sample in one loop:
    // the Str envelope (outside "GOD Mode"), ensemble and shelving filters;
    // the shared Syn filter and envelopes; the mix; the phaser. Each of the
    // filters waits on its own last step; in one loop the processor runs
    // their recursions side by side instead of one after the other. Each
    // object still takes its samples in order, so the sound is the same.
    auto mixSections = [&](auto filterKind, auto phased) {
      constexpr int kFilter = decltype(filterKind)::value;
      constexpr bool kPhased = decltype(phased)::value;
      constexpr bool kShared = kFilter != kVoicesFilter;
      Ensemble::Steps ensembleSteps(ensemble);
      ShelfEQ::Steps highSteps(eqHigh), lowSteps(eqLow);
      VCF::Steps synFilter(vcf);
      Phaser::StereoSteps phaserSteps(phaser);
      for (int i = 0; i < n; ++i)
      {
        // The shared envelopes step once at the tick and once before every
        // further sample: one step per sample across the period.
        const bool step = i >= 1 || continuesPeriod;
        double str = strBuf[i];
        if (strOn)
        {
          if constexpr (kShared)
          {
            if (step)
              strEnv.update();
            str *= strEnv.value;
          }
          str = lowSteps.step(highSteps.step(ensembleSteps.step(str)));
        }

        double l, r;
        if constexpr (!kShared)
        {
          // "GOD Mode": the voices carry their own filters and envelopes.
          l = synLeft * synBuf[i] + strLeft * str;
          r = synRight * synBuf[i] + strRight * str;
        }
        else
        {
          double y = synBuf[i];
          if constexpr (kFilter == kLowpass)
            y = synFilter.lowpass(y);
          else if constexpr (kFilter == kBandpass)
            y = synFilter.bandpass(y);
          if (step)
          {
            synEnv.update();
            gateEnv.update();
          }
          const double syn = *vcaSource * y;
          l = synLeft * syn + strLeft * str;
          r = synRight * syn + strRight * str;
        }
        if constexpr (kPhased)
        {
          const __m128d out = phaserSteps.step(_mm_setr_pd(l, r));
          _mm_storel_pd(outL + i, out);
          _mm_storeh_pd(outR + i, out);
        }
        else
        {
          outL[i] = l;
          outR[i] = r;
        }
      }
      if (strOn)
      {
        ensembleSteps.finish(ensemble);
        highSteps.finish(eqHigh);
        lowSteps.finish(eqLow);
      }
      if constexpr (kFilter == kLowpass || kFilter == kBandpass)
        synFilter.finish(vcf);
      if constexpr (kPhased)
        phaserSteps.finish(phaser);
    };
    // Any mode but lowpass and bandpass leaves the Syn bus and the filter
    // alone.
    const int filter = god ? kVoicesFilter : (vcf.mode == 0 ? kLowpass : (vcf.mode == 1 ? kBandpass : kNoFilter));
    using On = std::true_type;
    using Off = std::false_type;
    switch (filter)
    {
      case kLowpass: phaserRuns ? mixSections(Filter<kLowpass>{}, On{}) : mixSections(Filter<kLowpass>{}, Off{}); break;
      case kBandpass: phaserRuns ? mixSections(Filter<kBandpass>{}, On{}) : mixSections(Filter<kBandpass>{}, Off{}); break;
      case kNoFilter: phaserRuns ? mixSections(Filter<kNoFilter>{}, On{}) : mixSections(Filter<kNoFilter>{}, Off{}); break;
      default: phaserRuns ? mixSections(Filter<kVoicesFilter>{}, On{}) : mixSections(Filter<kVoicesFilter>{}, Off{}); break;
    }

    if (delayRuns)
      delay.processAudio(outL, outR, n);
    mixedSamples = n;
    for (int i = 0; i < n; ++i)
    {
      out0[i] = outGain * outL[i];
      out1[i] = outGain * outR[i];
    }
    out0 += n;
    out1 += n;
    remaining -= n;
  }
}
