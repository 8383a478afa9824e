/*
 * Renders the instrument through KelvaRig and checks what is heard: the pitch of note 69 under
 * octave, tune and every sample rate, fading after release and after the sustain pedal lifts,
 * sameness across block sizes, volume and string levels, GOD mode switching, empty blocks, and a
 * released chord not leaking into the next note. Each test builds its own rig, so no state carries
 * from one test to another. Parameters are set before playNote, because it renders as soon as the
 * note is sent.
 */
#include <gtest/gtest.h>

#include "kelva_fixture.h"

namespace
{
constexpr double kRate = 48000;

// Sends the note at offset 0 and returns only the left channel, rendered in renderLeft's default
// blocks of 512 frames.
std::vector<double> playNote(KelvaRig& rig, int note, int frames)
{
  rig.noteOn(note);
  return rig.renderLeft(frames);
}
} // namespace

TEST(KelvaSound, NoteSixtyNineSoundsAt440Hz)
{
  KelvaRig rig(kRate);
  const auto out = playNote(rig, 69, 24000);
  // Measuring from frame 2400 (50 ms at 48 kHz) skips the onset; the remaining 21600 frames hold
  // about 198 periods of 440 Hz.
  EXPECT_NEAR(fundamentalHz(out, 2400, kRate), 440.0, 0.5);
}

TEST(KelvaSound, OctaveUpDoublesThePitch)
{
  KelvaRig rig(kRate);
  rig.setPlain(kOctave, 1);
  const auto out = playNote(rig, 69, 24000);
  EXPECT_NEAR(fundamentalHz(out, 2400, kRate), 880.0, 1.0);
}

TEST(KelvaSound, TuneMovesByHalfASemitoneAtTheEnds)
{
  for (const double tune : {64.0, -64.0})
  {
    KelvaRig rig(kRate);
    // At +64 the expected pitch is 440 + 13.082 = 453.082 Hz; at -64 it is 440 - 12.3475 =
    // 427.6525 Hz.
    rig.setPlain(kTune, tune);
    const auto out = playNote(rig, 69, 24000);
    // A quarter tone in Hz, interpolated linearly between A4 and its
    // neighbour, as the pitch tables do.
    const double expected = tune > 0 ? 440 + 0.5 * (466.164 - 440) : 440 - 0.5 * (440 - 415.305);
    EXPECT_NEAR(fundamentalHz(out, 2400, kRate), expected, 0.5) << tune;
  }
}

TEST(KelvaSound, ReleasedNoteFadesToSilence)
{
  KelvaRig rig(kRate);
  rig.setPlain(kSynEGR, 0.3);
  rig.setPlain(kVCAMode, 1);  // the Syn envelope shapes the amplitude
  auto out = playNote(rig, 60, 9600);
  // The second half of the 200 ms note, well after the attack.
  EXPECT_GT(rms(out, 4800, 9600), 0.01);
  rig.noteOff(60);
  // Two seconds after release: the first 10 ms must still sound, and the last 200 ms (frames 86400
  // to 96000) must be below 1e-6.
  const auto tail = rig.renderLeft(96000);
  EXPECT_GT(rms(tail, 0, 480), 0.001);
  EXPECT_LT(rms(tail, 86400, 96000), 1e-6);
}

TEST(KelvaSound, SustainPedalHoldsUntilLifted)
{
  KelvaRig rig(kRate);
  rig.setPlain(kVCAMode, 1);
  // Controller 64 on the first channel.
  rig.midi(0xB0, 64, 1);  // any value above 0 is pedal down
  playNote(rig, 60, 4800);
  rig.noteOff(60);
  auto held = rig.renderLeft(48000);
  // The last 100 ms of a full second after note off still sounds, so the pedal held the note.
  EXPECT_GT(rms(held, 43200, 48000), 0.01);
  rig.midi(0xB0, 64, 0);
  auto released = rig.renderLeft(48000);
  EXPECT_LT(rms(released, 43200, 48000), 1e-6);
}

TEST(KelvaSound, RenderingDoesNotDependOnTheBlockSize)
{
  std::vector<double> reference;
  // The first size, 512, gives the reference; the others must match it sample for sample, because
  // ASSERT_EQ compares the vectors exactly. Sizes 31 and 48 leave uneven last blocks in 9000
  // frames, and 4096 equals the rig's maxBlock, so it is not split further.
  for (const int block : {512, 1, 31, 48, 4096})
  {
    KelvaRig rig(kRate);
    rig.setPlain(kStrVol, 0.7);
    rig.setPlain(kPhaser, 1);
    rig.setPlain(kDelay, 1);
    rig.noteOn(60);
    rig.noteOn(64);
    std::vector<double> l, r;
    rig.render(9000, block, l, r);
    if (reference.empty())
      reference = l;
    else
      ASSERT_EQ(l, reference) << "block " << block;
  }
}

TEST(KelvaSound, VolumeScalesTheOutputTwice)
{
  auto level = [](double volume) {
    KelvaRig rig(kRate);
    rig.setPlain(kVolume, volume);
    rig.setPlain(kSynVol, 1);
    return rms(playNote(rig, 60, 9600), 4800, 9600);
  };
  // Volume acts as a square: half volume gives a quarter of the RMS, with a tolerance of 1e-9.
  EXPECT_NEAR(level(0.5) / level(1.0), 0.25, 1e-9);
}

TEST(KelvaSound, StrSectionIsSilentAtZeroLevel)
{
  KelvaRig rig(kRate);
  rig.setPlain(kSynVol, 0);
  rig.setPlain(kStrVol, 0);
  // Exact zero, not just quiet.
  EXPECT_EQ(rms(playNote(rig, 60, 9600), 0, 9600), 0.0);

  KelvaRig strings(kRate);
  strings.setPlain(kSynVol, 0);
  strings.setPlain(kStrVol, 1);
  EXPECT_GT(rms(playNote(strings, 60, 24000), 12000, 24000), 0.01);
}

TEST(KelvaSound, ForcedOrSwitchedGodModeRunsPerVoicePath)
{
  KelvaRig rig(kRate);
  rig.setPlain(kGODMode, 1);
  EXPECT_TRUE(rig.kelva.isGODMode());
  const auto out = playNote(rig, 69, 24000);
  EXPECT_NEAR(fundamentalHz(out, 4800, kRate), 440.0, 0.5);
  rig.setPlain(kGODMode, 0);
  EXPECT_FALSE(rig.kelva.isGODMode());
  // Voice 0 is checked as the sign that the notes were released.
  EXPECT_FALSE(rig.kelva.getVoice(0).keyDown);  // switching silences every note
}

TEST(KelvaSound, EverySampleRateRendersInTune)
{
  for (const double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
  {
    KelvaRig rig(rate);
    // The control period is the rate divided by 1000 and truncated: 22 frames at 22050 Hz, 192 at
    // 192000 Hz.
    EXPECT_EQ(rig.kelva.getCtrlPeriod(), static_cast<int>(rate) / 1000);
    const auto out = playNote(rig, 69, static_cast<int>(rate / 2));
    // Half a second is rendered, and the pitch is measured from 50 ms (rate / 20) onward.
    EXPECT_NEAR(fundamentalHz(out, static_cast<size_t>(rate / 20), rate), 440.0, 0.6) << rate;
  }
}

TEST(KelvaSound, ZeroFrameBlockRendersNothing)
{
  KelvaRig rig(kRate);
  double sentinel[2] = {7, 7};
  double* outputs[2] = {&sentinel[0], &sentinel[1]};
  // A call with no inputs and zero frames must leave the output buffers untouched; sentinel[0]
  // stands for the left channel.
  rig.kelva.ProcessBlock(nullptr, outputs, 0);
  EXPECT_EQ(sentinel[0], 7);
}

// Paraphonic voices keep their gates open after the last key so that the
// shared envelopes can release the chord; once those have finished, the
// chord is gone for good and does not come back in the first milliseconds
// of the next phrase.
TEST(KelvaSound, AChordLongReleasedIsNotHeardAtTheStartOfTheNextPhrase)
{
  std::vector<double> withChord, withoutChord;
  for (std::vector<double>* out : {&withChord, &withoutChord})
  {
    KelvaRig rig(kRate);
    // Both runs use the same setting, so any difference between them comes from the chord alone.
    rig.kelva.setRestWhenSilent(false);
    rig.setPlain(kVCAMode, 1);  // the Syn envelope, with the fastest attack
    rig.setPlain(kSynEGR, 0.2);
    // Only the first run plays the triad. Both runs send the same note-offs and render the same
    // 24000 + 48000 frames, so note 66 starts at the same moment in each.
    if (out == &withChord)
      for (int note : {48, 52, 55})
        rig.noteOn(note);
    rig.renderLeft(24000);
    for (int note : {48, 52, 55})
      rig.noteOff(note);
    rig.renderLeft(48000);
    rig.noteOn(66);
    *out = rig.renderLeft(960);
  }
  // Note 66 must sound between 10 and 20 ms, so that the equality below does not hold merely
  // because both runs are silent.
  EXPECT_GT(rms(withoutChord, 480, 960), 0.01);
  double difference = 0;
  for (size_t i = 0; i < withChord.size(); ++i)
    difference = std::max(difference, std::fabs(withChord[i] - withoutChord[i]));
  // The largest difference over all 960 frames.
  EXPECT_LT(difference, 1e-9);
}
