#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "artwork.h"

// The panel table against the editor layout it must reproduce, and the
// geometry of everything the artwork draws around the controls.

namespace
{
using panel::Kind;

const artwork::Fonts& fonts()
{
  static const artwork::Fonts f(KELVA_ROBOTO_DIR);
  return f;
}

std::string describe(const panel::Rect& r)
{
  return "(" + std::to_string(r.L) + ", " + std::to_string(r.T) + ", " + std::to_string(r.R) +
         ", " + std::to_string(r.B) + ")";
}

// The layout's controls, in attachment order: kind, top-left corner (or the
// rectangle's, for the controls given a rectangle), bitmap, binding.
struct LayoutRow
{
  Kind kind;
  float x, y;
  const char* bitmap;
  int param;
};

constexpr LayoutRow kLayout[] = {
  {Kind::kPresetMenu, 888, 36, "", -1},
  {Kind::kUtilityKick, 836, 26, "prev.png", -58},
  {Kind::kUtilityKick, 944, 26, "next.png", -59},
  {Kind::kOptionMenu, 1648, 28, "", -61},
  {Kind::kMidiLearn, 1480, 26, "midilearn.png", -60},
  {Kind::kText, 48, 984, "", -1},
  {Kind::kLed, 416, 324, "led.png", -1},
  {Kind::kLed, 400, 308, "led_god.png", -1},
  {Kind::kDuctTape, 1104, 114, "duct_tape.png", -1},
  {Kind::kSwitch, 1144, 150, "switch.png", 0},
  {Kind::kKnob, 770, 356, "knob.png", 1},
  {Kind::kVSlider, 732, 104, "handle_v.png", 2},
  {Kind::kVSlider, 832, 104, "handle_v.png", 4},
  {Kind::kKnob, 986, 136, "knob.png", 3},
  {Kind::kKnob, 986, 356, "knob.png", 5},
  {Kind::kKnob, 560, 136, "knob.png", 6},
  {Kind::kSwitch, 580, 370, "switch.png", 7},
  {Kind::kSwitch, 104, 370, "switch.png", 8},
  {Kind::kKnob, 84, 136, "knob.png", 9},
  {Kind::kSwitch, 244, 370, "switch.png", 10},
  {Kind::kKnob, 224, 136, "knob.png", 11},
  {Kind::kSwitch, 1144, 370, "switch.png", 12},
  {Kind::kKnob, 392, 136, "knob.png", 13},
  {Kind::kKnob, 392, 356, "knob.png", 14},
  {Kind::kVSlider, 60, 578, "handle_v.png", 15},
  {Kind::kVSlider, 160, 578, "handle_v.png", 16},
  {Kind::kVSlider, 260, 578, "handle_v.png", 17},
  {Kind::kVSlider, 360, 578, "handle_v.png", 18},
  {Kind::kVSlider, 460, 578, "handle_v.png", 19},
  {Kind::kVSlider, 600, 578, "handle_v.png", 20},
  {Kind::kVSlider, 700, 578, "handle_v.png", 21},
  {Kind::kVSlider, 800, 578, "handle_v.png", 22},
  {Kind::kVSlider, 900, 578, "handle_v.png", 23},
  {Kind::kSwitch, 1068, 652, "switch.png", 24},
  {Kind::kSwitch, 1160, 652, "switch.png", 25},
  {Kind::kHSlider, 190, 870, "handle_h.png", 26},
  {Kind::kKnob, 638, 854, "knob.png", 27},
  {Kind::kKnob, 778, 854, "knob.png", 28},
  {Kind::kSwitch, 1068, 868, "switch.png", 29},
  {Kind::kSwitch, 1160, 868, "switch.png", 30},
  {Kind::kKnob, 1340, 634, "knob.png", 31},
  {Kind::kKnob, 1480, 634, "knob.png", 32},
  {Kind::kKnob, 1620, 634, "knob.png", 33},
  {Kind::kSwitch, 1330, 868, "switch.png", 34},
  {Kind::kKnob, 1480, 854, "knob.png", 35},
  {Kind::kKnob, 1620, 854, "knob.png", 36},
  {Kind::kSwitch3, 1244, 140, "switch3.png", 37},
  {Kind::kKnob, 1340, 136, "knob.png", 38},
  {Kind::kKnob, 1480, 136, "knob.png", 39},
  {Kind::kKnob, 1620, 136, "knob.png", 40},
  {Kind::kSwitch3, 1244, 360, "switch3.png", 43},
  {Kind::kKnob, 1340, 356, "knob.png", 44},
  {Kind::kKnob, 1480, 356, "knob.png", 45},
  {Kind::kKnob, 1620, 356, "knob.png", 46},
};

bool isBitmapControl(Kind k)
{
  return k != Kind::kPresetMenu && k != Kind::kOptionMenu && k != Kind::kText &&
         k != Kind::kVSlider && k != Kind::kHSlider;
}

// Controls that lie over others on purpose: the lamps' glow reaches over
// the rate knob, and the tape covers the GOD switch. Everything else must
// keep clear of everything.
bool stacksOnPurpose(const panel::Control& c)
{
  return c.kind == Kind::kLed || c.kind == Kind::kDuctTape;
}

// What of a control is seen: the program display is the union of its two
// boxes, which holds the next-program button between them.
std::vector<panel::Rect> visibleParts(const panel::Control& c)
{
  if (c.kind == Kind::kPresetMenu)
    return {c.numberRect, c.nameRect};
  return {c.rect};
}

const panel::Section* sectionOf(const panel::Rect& r)
{
  for (const panel::Section& s : panel::kSections)
    if (s.frame.contains(r))
      return &s;
  return nullptr;
}
} // namespace

TEST(PanelTable, HoldsTheLayoutsControlsInOrder)
{
  ASSERT_EQ(std::size(panel::kControls), std::size(kLayout));
  for (size_t i = 0; i < std::size(kLayout); ++i)
  {
    SCOPED_TRACE("control #" + std::to_string(i + 1));
    const panel::Control& c = panel::kControls[i];
    const LayoutRow& row = kLayout[i];
    EXPECT_EQ(c.kind, row.kind);
    EXPECT_EQ(c.param, row.param);
    EXPECT_STREQ(c.bitmap == panel::Bitmap::kNone ? "" : panel::info(c.bitmap).name, row.bitmap);
    EXPECT_EQ(c.rect.L, row.x);
    EXPECT_EQ(c.rect.T, row.y);

    // The rectangle the editor will give the control.
    if (isBitmapControl(c.kind))
    {
      const panel::BitmapInfo& b = panel::info(c.bitmap);
      EXPECT_EQ(c.rect.W(), b.frameW);
      EXPECT_EQ(c.rect.H(), b.frameH);
    }
    else if (c.kind == Kind::kVSlider)
    {
      EXPECT_EQ(c.rect.H(), panel::kSliderTrack);
      EXPECT_EQ(c.rect.W(), panel::info(c.bitmap).frameW);
    }
    else if (c.kind == Kind::kHSlider)
    {
      EXPECT_EQ(c.rect.W(), panel::kSliderTrack);
      EXPECT_EQ(c.rect.H(), panel::info(c.bitmap).frameH);
    }
  }

  const panel::Control& program = panel::kControls[0];
  EXPECT_EQ(describe(program.numberRect), describe({888, 36, 936, 64}));
  EXPECT_EQ(describe(program.nameRect), describe({1016, 36, 1460, 64}));
  EXPECT_EQ(describe(panel::kControls[3].rect), describe({1648, 28, 1688, 68}));
  EXPECT_EQ(describe(panel::kControls[5].rect), describe({48, 984, 240, 1008}));
}

TEST(PanelTable, BitmapsHaveFramesAndSwitchesStateTexts)
{
  for (const panel::BitmapInfo& b : panel::kBitmaps)
  {
    SCOPED_TRACE(b.name);
    EXPECT_GE(b.frames, 1);
    EXPECT_GT(b.frameW, 0);
    EXPECT_GT(b.frameH, 0);
  }
  EXPECT_EQ(panel::info(panel::Bitmap::kKnob).frames, 65);
  EXPECT_EQ(panel::info(panel::Bitmap::kSwitch).frames, 2);
  EXPECT_EQ(panel::info(panel::Bitmap::kSwitch3).frames, 3);
  EXPECT_EQ(panel::info(panel::Bitmap::kMidiUnlearn).frames, 2);
  // The unlearn bitmap replaces the learn bitmap in the same rectangle.
  EXPECT_EQ(panel::info(panel::Bitmap::kMidiUnlearn).frameW, panel::info(panel::Bitmap::kMidiLearn).frameW);
  EXPECT_EQ(panel::info(panel::Bitmap::kMidiUnlearn).frameH, panel::info(panel::Bitmap::kMidiLearn).frameH);

  for (const panel::Control& c : panel::kControls)
  {
    int states = 0;
    while (states < 3 && c.states[states])
      ++states;
    const bool isSwitch = c.kind == Kind::kSwitch || c.kind == Kind::kSwitch3;
    EXPECT_EQ(states, isSwitch ? panel::info(c.bitmap).frames : 0) << c.label;
  }
}

// The lamps share a centre, and the tape hides the whole GOD switch.
TEST(PanelTable, LampsAndTapeSitOnWhatTheyMark)
{
  const panel::Control& led = panel::kControls[6];
  const panel::Control& glow = panel::kControls[7];
  const panel::Control& tape = panel::kControls[8];
  const panel::Control& god = panel::kControls[9];
  EXPECT_EQ(led.rect.midX(), glow.rect.midX());
  EXPECT_EQ(led.rect.midY(), glow.rect.midY());
  EXPECT_TRUE(tape.rect.contains(god.rect));
  EXPECT_EQ(tape.rect.midX(), god.rect.midX());
  EXPECT_EQ(tape.rect.midY(), god.rect.midY());
}

TEST(PanelGeometry, ControlsDoNotOverlapEachOther)
{
  for (size_t i = 0; i < std::size(panel::kControls); ++i)
    for (size_t j = i + 1; j < std::size(panel::kControls); ++j)
    {
      const panel::Control& a = panel::kControls[i];
      const panel::Control& b = panel::kControls[j];
      if (stacksOnPurpose(a) || stacksOnPurpose(b))
        continue;
      for (const panel::Rect& ra : visibleParts(a))
        for (const panel::Rect& rb : visibleParts(b))
          EXPECT_FALSE(ra.overlaps(rb))
            << "#" << i + 1 << " " << describe(ra) << " and #" << j + 1 << " " << describe(rb);
    }
}

// Every text on the background (labels, state texts, titles, the header)
// keeps clear of every control and of every other text; every scale stays
// within its own control, so the control covers nothing of another's.
TEST(PanelGeometry, NoMarkingOverlapsAControlOrAnotherMarking)
{
  const artwork::Markings marks = artwork::panelMarkings(fonts());
  ASSERT_FALSE(marks.texts.empty());
  for (const artwork::TextMark& t : marks.texts)
  {
    SCOPED_TRACE("\"" + t.text + "\" at " + describe(t.ink));
    EXPECT_FALSE(t.ink.empty());
    EXPECT_TRUE(panel::Rect({0, 0, panel::kWidth, panel::kHeight}).contains(t.ink));
    for (size_t i = 0; i < std::size(panel::kControls); ++i)
    {
      const panel::Control& c = panel::kControls[i];
      // The tape hides the GOD switch's state texts while GOD mode is forced.
      if (c.kind == Kind::kDuctTape)
        continue;
      // The GOD lamp's glow is light, not a body; it may fall on a text.
      if (c.bitmap == panel::Bitmap::kLedGod)
        continue;
      EXPECT_FALSE(t.ink.grown(2).overlaps(c.rect)) << "control #" << i + 1 << " " << describe(c.rect);
    }
    for (const artwork::TextMark& u : marks.texts)
    {
      if (&u != &t)
      {
        EXPECT_FALSE(t.ink.grown(2).overlaps(u.ink)) << "\"" << u.text << "\" at " << describe(u.ink);
      }
    }
  }


  for (const artwork::ScaleMark& s : marks.scales)
  {
    const panel::Control& own = panel::kControls[s.owner];
    EXPECT_TRUE(own.rect.contains(s.extent)) << own.label << ": " << describe(s.extent);
  }
}

// A label names its control from right under it: centred on it, and in the
// same section frame.
TEST(PanelGeometry, LabelsAreCentredUnderTheirControlsInTheirSection)
{
  const artwork::Markings marks = artwork::panelMarkings(fonts());
  int labels = 0;
  for (const artwork::TextMark& t : marks.texts)
  {
    if (t.role != artwork::TextMark::Role::kLabel)
      continue;
    ++labels;
    const panel::Control& c = panel::kControls[t.owner];
    SCOPED_TRACE(t.text);
    EXPECT_NEAR(t.ink.midX(), c.rect.midX(), 0.01);
    EXPECT_GT(t.ink.T, c.rect.B);
    EXPECT_LT(t.ink.T - c.rect.B, 40);
    const panel::Section* home = sectionOf(c.rect);
    ASSERT_NE(home, nullptr) << "control outside every section: " << describe(c.rect);
    EXPECT_TRUE(home->frame.grown(-4).contains(t.ink)) << home->title;
  }
  int labelled = 0;
  for (const panel::Control& c : panel::kControls)
    labelled += *c.label != 0;
  EXPECT_EQ(labels, labelled);
}

// Sections never overlap, and every control of the sound sits in one; the
// header strip holds the program controls.
TEST(PanelGeometry, SectionsGroupEveryControl)
{
  for (size_t i = 0; i < std::size(panel::kSections); ++i)
  {
    for (size_t j = i + 1; j < std::size(panel::kSections); ++j)
      EXPECT_FALSE(panel::kSections[i].frame.grown(4).overlaps(panel::kSections[j].frame))
        << panel::kSections[i].title << " and " << panel::kSections[j].title;
  }

  for (const panel::Control& c : panel::kControls)
  {
    if (c.param >= 0 || c.kind == Kind::kLed)
    {
      EXPECT_NE(sectionOf(c.rect), nullptr) << describe(c.rect);
    }
    else if (c.kind != Kind::kText && c.kind != Kind::kDuctTape)
    {
      EXPECT_TRUE(panel::kProgramPlate.contains(c.rect)) << describe(c.rect);
    }
  }
}
