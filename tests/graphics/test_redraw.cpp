// What is drawn: only dirty controls' rectangles, hidden controls not at all
// (the background always), and the panel at the window's scales.

#include <cstdint>

#include "graphics_fixture.h"

namespace
{
// Every pixel of the window, to compare frames.
std::vector<uint32_t> Snapshot(const IGraphicsHeadless& window)
{
  std::vector<uint32_t> pixels;
  for (int y = 0; y < window.SurfaceHeight(); ++y)
    for (int x = 0; x < window.SurfaceWidth(); ++x)
      pixels.push_back(window.PixelAt(x, y));
  return pixels;
}

// The pixels that differ between two snapshots, as a bounding box in
// pixels; empty when none differ.
IRECT ChangedArea(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int width)
{
  IRECT area;
  for (size_t i = 0; i < before.size(); ++i)
  {
    if (before[i] == after[i])
      continue;
    const float x = static_cast<float>(i % static_cast<size_t>(width));
    const float y = static_cast<float>(i / static_cast<size_t>(width));
    area = area.Union(IRECT(x, y, x + 1, y + 1));
  }
  return area;
}

bool Inside(const IRECT& inner, const IRECT& outer)
{
  return inner.L >= outer.L && inner.T >= outer.T && inner.R <= outer.R && inner.B <= outer.B;
}
} // namespace

TEST(Redraw, OnlyDirtyControlsAreDrawn)
{
  PanelDelegate d;
  IGraphicsHeadless& window = d.Open();
  const IRECTList& first = window.RunFrame();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], IRECT(0, 0, panel::kWidth, panel::kHeight));
  Keep(window, "panel-1x");

  // Nothing changed: nothing is drawn.
  EXPECT_TRUE(window.RunFrame().empty());

  // One knob moves: its rectangle (grown to whole pixels) is all that is
  // drawn, and no pixel outside it changes.
  const std::vector<uint32_t> before = Snapshot(window);
  d.SendParameterValueFromDelegate(9, 1.0, true);
  const IRECTList drawn = window.RunFrame();
  const IRECT knob = panel::KnobRect(9);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0], knob.GetPadded(1.f));
  const IRECT changed = ChangedArea(before, Snapshot(window), window.SurfaceWidth());
  EXPECT_FALSE(changed.Empty());
  EXPECT_TRUE(Inside(changed, knob)) << changed.L << "," << changed.T << "," << changed.R << "," << changed.B;

  // Two controls far apart are drawn as two rectangles, not their union.
  d.SendParameterValueFromDelegate(0, 0.0, true);
  d.SendParameterValueFromDelegate(panel::kParams - 1, 1.0, true);
  EXPECT_EQ(window.RunFrame().size(), 2u);
  Keep(window, "panel-1x-changed");
}

TEST(Redraw, HiddenControlsAreNotDrawnButTheBackgroundIs)
{
  LayeredEditor d;
  IGraphicsHeadless& window = d.Open();
  Probe* background = d.back;
  Probe* front = d.front;
  window.RunFrame();
  EXPECT_EQ(window.PixelAt(100, 50), 0xFFFFFFu);

  // Hiding uncovers what lies below, and the hidden control is not drawn.
  front->Hide(true);
  const int frontDraws = front->draws;
  EXPECT_EQ(window.RunFrame().size(), 1u);
  EXPECT_EQ(front->draws, frontDraws);
  EXPECT_EQ(window.PixelAt(100, 50), 0u);

  // The background at index 0 is drawn even when hidden.
  background->Hide(true);
  const int backgroundDraws = background->draws;
  window.RunFrame();
  EXPECT_EQ(background->draws, backgroundDraws + 1);
  Keep(window, "hidden-front");
}

TEST(Redraw, DenseScreensGetTheirOwnBitmapsAndTheWindowItsScale)
{
  // At screen scale 2 the 2x knob strip is used; at draw scale 0.5 the
  // panel fills a window half its size.
  struct Case
  {
    float screenScale;
    float drawScale;
    int pixelWidth;
    const char* artefact;
  };
  for (const Case& c : {Case{2.f, 1.f, 3520, "panel-2x"}, Case{1.f, 0.5f, 880, "panel-half"}})
  {
    PanelDelegate d;
    d.scale = c.drawScale;
    d.screenScale = c.screenScale;
    IGraphicsHeadless& window = d.Open();
    window.RunFrame();
    EXPECT_EQ(window.SurfaceWidth(), c.pixelWidth) << c.artefact;
    const auto* knob = dynamic_cast<IBKnobControl*>(ControlFor(d.UI(), 0));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetBitmap().GetScale(), static_cast<int>(c.screenScale)) << c.artefact;
    EXPECT_EQ(knob->GetRECT().W(), panel::kKnobSize) << c.artefact;
    Keep(window, c.artefact);
  }
}
