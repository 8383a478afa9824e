#include <algorithm>

#include "kelva.h"

namespace
{
// Samples per chunk of the section code: short enough that the shared
// filter's recursion and the phaser's, one chunk apart, fit together in the
// processor's window of instructions in flight (measured: 4 beats 2 and 8).
constexpr int kSectionChunk = 4;
}

void Kelva::handleMidiEvents()
{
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
  }
  midiQueue.Flush(ctrlPeriod);
}

void Kelva::controlTick()
{
  handleMidiEvents();
  mg.update();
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
    synEnv.update();
    strEnv.update();
    gateEnv.update();
    vcf.update();
  }

  oscBank.update();
  ensemble.update();
  if (phaserOn)
    phaser.update();
  for (Voice& voice : voices)
    voice.update();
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

    // Each filter, envelope and effect below waits on its own recursion from
    // one sample to the next. Run in short chunks, their recursions overlap
    // in the processor instead of following each other: the sections of a
    // chunk run beside the effects of the chunk before, which take what the
    // sections made. Every object still takes its samples in order, so the
    // sound is the same.
    for (int c = 0, prev = 0, prevLength = 0; prevLength > 0 || c < n; c += kSectionChunk)
    {
      const int m = c < n ? std::min(kSectionChunk, n - c) : 0;
      double* const syn = synBuf + c;
      double* const str = strBuf + c;
      double* const left = outL + c;
      double* const right = outR + c;

      if (m > 0 && !god)
        vcf.process(syn, m);
      if (prevLength > 0 && phaserRuns)
        phaser.process(outL + prev, outR + prev, prevLength);
      if (m > 0 && strOn)
      {
        if (!god)
        {
          // The shared Str envelope steps once at the tick and once before
          // every further sample: one step per sample across the period.
          for (int i = 0; i < m; ++i)
          {
            if (c + i >= 1 || continuesPeriod)
              strEnv.update();
            str[i] *= strEnv.value;
          }
        }
        ensemble.process(str, m);
        eqHigh.processAudio(str, m);
        eqLow.processAudio(str, m);
      }
      if (god)
      {
        // The voices carry their own filters and envelopes.
        for (int i = 0; i < m; ++i)
        {
          left[i] = synLeft * syn[i] + strLeft * str[i];
          right[i] = synRight * syn[i] + strRight * str[i];
        }
      }
      else
      {
        for (int i = 0; i < m; ++i)
        {
          if (c + i >= 1 || continuesPeriod)
          {
            synEnv.update();
            gateEnv.update();
          }
          const double s = *vcaSource * syn[i];
          left[i] = synLeft * s + strLeft * str[i];
          right[i] = synRight * s + strRight * str[i];
        }
      }

      if (prevLength > 0)
      {
        if (delayRuns)
          delay.processAudio(outL + prev, outR + prev, prevLength);
        for (int i = prev; i < prev + prevLength; ++i)
        {
          out0[i] = outGain * outL[i];
          out1[i] = outGain * outR[i];
        }
      }
      prev = c;
      prevLength = m;
    }
    out0 += n;
    out1 += n;
    remaining -= n;
  }
}
