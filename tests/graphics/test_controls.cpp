// The standard controls as a player handles them: knobs, sliders, switches,
// buttons and film-strip bitmaps.

#include <cairo.h>

#include "graphics_fixture.h"

namespace
{
// A strip of `frames` frames of 20 x 20 units, frame k (from 1) filled with
// red = 3 k: a drawn pixel tells the frame.
IBitmap Strip(IGraphics& g, int frames)
{
  const std::string name = ScratchFolder() + "/strip" + std::to_string(frames) + ".png";
  if (!std::filesystem::exists(name))
  {
    cairo_t* cr = panel::Canvas(CAIRO_FORMAT_RGB24, 20, 20 * frames, 1);
    for (int k = 1; k <= frames; ++k)
    {
      cairo_set_source_rgb(cr, 3 * k / 255., 0, 0);
      cairo_rectangle(cr, 0, 20 * (k - 1), 20, 20);
      cairo_fill(cr);
    }
    EXPECT_TRUE(panel::SavePNG(panel::Finish(cr), name));
  }
  return g.LoadBitmap(name.c_str(), frames);
}

class Button : public IButtonControlBase
{
public:
  using IButtonControlBase::IButtonControlBase;
  void Draw(IGraphics& g) override { g.FillRect(GetValue() > 0.5 ? COLOR_WHITE : COLOR_BLACK, mRECT); }
};

// An editor of 200 x 200 units with a few parameters.
class ControlEditor : public TestDelegate
{
public:
  ControlEditor() : TestDelegate(3)
  {
    width = 200;
    height = 200;
    GetParam(0)->InitDouble("Level", 0.5, 0., 1., 0.001);
    GetParam(1)->InitInt("Octave", 0, -2, 2, "", IParam::kFlagStepped);
    GetParam(2)->InitEnum("Wave", 0, {"Saw", "Square", "Noise"});
  }
  IGraphicsHeadless& window() { return *IGraphicsHeadless::Of(UI()); }
};
} // namespace

TEST(Controls, AKnobFollowsTheDragWithItsGearing)
{
  // Gearing 4: four heights of downward drag sweep the range; with Shift or
  // Control ten times finer.
  struct Case
  {
    double start;
    float drag;   // downwards, in units
    IMouseMod mod;
    double expected;
  };
  for (const Case& c : {Case{1., 320.f, IMouseMod(true, false), 0.}, Case{1., 320.f, IMouseMod(true, false, true), 0.9},
                        Case{0.5, -40.f, IMouseMod(true, false, false, true), 0.5125},
                        Case{0.2, 400.f, IMouseMod(true, false), 0.}})
  {
    ControlEditor d;
    IBKnobControl* knob = nullptr;
    d.SetLayoutFunc([&](IGraphics* g) { knob = static_cast<IBKnobControl*>(g->AttachControl(new IBKnobControl(50, 50, Strip(*g, 65), 0))); });
    d.GetParam(0)->SetNormalized(c.start);
    IGraphicsHeadless& window = d.Open();
    ASSERT_EQ(knob->GetRECT().H(), 20.f);
    // 80 units: four times the knob's height.
    const float height = 4 * knob->GetRECT().H();
    window.MouseDown(60, 60, c.mod);
    // In two moves, as a hand would.
    window.MouseMove(60, 60 + c.drag * height / 320.f / 2, c.mod);
    window.MouseMove(60, 60 + c.drag * height / 320.f, c.mod);
    window.MouseUp(60, 60 + c.drag * height / 320.f, c.mod);
    EXPECT_NEAR(knob->GetValue(), c.expected, 1e-9) << c.start << " " << c.drag;
    EXPECT_NEAR(d.GetParam(0)->GetNormalized(), c.expected, 1e-3) << c.start << " " << c.drag;
  }
}

TEST(Controls, TheWheelStepsFineAndStopsAtTheEnds)
{
  ControlEditor d;
  IBKnobControl* level = nullptr;
  IBKnobControl* octave = nullptr;
  d.SetLayoutFunc([&](IGraphics* g) {
    level = static_cast<IBKnobControl*>(g->AttachControl(new IBKnobControl(10, 10, Strip(*g, 65), 0)));
    octave = static_cast<IBKnobControl*>(g->AttachControl(new IBKnobControl(100, 10, Strip(*g, 65), 1)));
  });
  d.GetParam(0)->SetNormalized(0.995);
  IGraphicsHeadless& window = d.Open();

  window.Wheel(20, 20, 1.f);
  EXPECT_EQ(level->GetValue(), 1.0);
  window.Wheel(20, 20, -1.f, IMouseMod(false, false, true));
  EXPECT_NEAR(level->GetValue(), 0.999, 1e-12);

  // A stepped parameter moves by its step; a zero delta leaves it.
  window.Wheel(110, 20, 1.f);
  EXPECT_EQ(d.GetParam(1)->Int(), 1);
  window.Wheel(110, 20, 0.f);
  window.Wheel(110, 20, 1.f);
  window.Wheel(110, 20, 1.f);
  EXPECT_EQ(d.GetParam(1)->Int(), 2);
  EXPECT_EQ(octave->GetValue(), 1.0);
}

TEST(Controls, AFilmStripShowsTheFrameForTheValue)
{
  struct Case
  {
    double value;
    int frame;
  };
  ControlEditor d;
  IBKnobControl* knob = nullptr;
  d.SetLayoutFunc([&](IGraphics* g) { knob = static_cast<IBKnobControl*>(g->AttachControl(new IBKnobControl(50, 50, Strip(*g, 65), 0))); });
  IGraphicsHeadless& window = d.Open();
  for (const Case& c : {Case{0., 1}, Case{0.5, 33}, Case{1., 65}, Case{0.49, 32}})
  {
    d.SendParameterValueFromDelegate(0, c.value, true);
    window.RunFrame();
    EXPECT_EQ(window.PixelAt(60, 60) >> 16, 3u * c.frame) << c.value;
    // The frame's edges stay its own: no neighbour bleeds in.
    EXPECT_EQ(window.PixelAt(50, 50) >> 16, 3u * c.frame) << c.value;
    EXPECT_EQ(window.PixelAt(69, 69) >> 16, 3u * c.frame) << c.value;
  }
  Keep(window, "film-strip-frame-32");
}

TEST(Controls, SwitchesStepThroughTheirStatesAndWrap)
{
  ControlEditor d;
  IBSwitchControl* two = nullptr;
  IBSwitchControl* three = nullptr;
  d.SetLayoutFunc([&](IGraphics* g) {
    two = static_cast<IBSwitchControl*>(g->AttachControl(new IBSwitchControl(10, 10, Strip(*g, 2), -1)));
    three = static_cast<IBSwitchControl*>(g->AttachControl(new IBSwitchControl(100, 10, Strip(*g, 3), 2)));
  });
  IGraphicsHeadless& window = d.Open();
  two->SetValue(1.);
  window.MouseDown(20, 20);
  window.MouseUp(20, 20);
  EXPECT_EQ(two->GetValue(), 0.);

  std::vector<double> seen;
  for (int click = 0; click < 3; ++click)
  {
    window.MouseDown(110, 20);
    window.MouseUp(110, 20);
    seen.push_back(three->GetValue());
  }
  EXPECT_EQ(seen, (std::vector<double>{0.5, 1., 0.}));
  EXPECT_EQ(d.GetParam(2)->Int(), 0);
  EXPECT_EQ(three->GetNumStates(), 3);
}

TEST(Controls, ASliderHandleJumpsToTheClickAndDraws)
{
  PanelDelegate d;
  IGraphicsHeadless& window = d.Open();
  const IRECT track = panel::SliderRect(2);
  auto* slider = static_cast<IBSliderControl*>(ControlFor(d.UI(), panel::kKnobs + 2));
  // The test panel's sliders drag relatively; one that follows the pointer
  // gets its value from where it is clicked.
  slider->SetHideCursorOnDrag(false);
  window.MouseDown(track.MW(), track.T + 45);
  EXPECT_NEAR(slider->GetValue(), 0.75, 1e-12);
  window.MouseMove(track.MW(), track.B + 100, IMouseMod(true, false));
  EXPECT_EQ(slider->GetValue(), 0.);
  window.MouseUp(track.MW(), track.B + 100);
  window.RunFrame();
  Keep(window, "slider-at-0");
}

TEST(Controls, AButtonShowsItsPressedFrameForItsAnimation)
{
  ControlEditor d;
  IControl* button = nullptr;
  int clicks = 0;
  d.SetLayoutFunc([&](IGraphics* g) {
    button = g->AttachControl(new Button(IRECT(10, 10, 50, 50), [&](IControl* c) {
      ++clicks;
      IControl::DefaultClickActionFunc(c);
    }));
  });
  IGraphicsHeadless& window = d.Open();
  window.SetClockMs(1000.);
  window.MouseDown(20, 20);
  window.MouseUp(20, 20);
  EXPECT_EQ(button->GetValue(), 1.);
  window.SetClockMs(1050.);
  window.RunFrame();
  EXPECT_EQ(button->GetValue(), 1.);
  Keep(window, "button-pressed");
  window.SetClockMs(1101.);
  window.RunFrame();
  EXPECT_EQ(button->GetValue(), 0.);
  Keep(window, "button-released");
  EXPECT_FALSE(button->GetAnimationFunction());
  // A double click counts as a second click.
  window.DoubleClick(20, 20);
  EXPECT_EQ(clicks, 2);
}
