// The editor's size and scale: clamped to the plug-in's limits and the scale
// range, changed by the corner resizer, and told to the host.

#include <limits>

#include "graphics_fixture.h"

namespace
{
using Log = std::vector<std::string>;

// The instrument's limits: 440..1760 x 256..1024 units, scale 0.25..2.
class LimitedPanel : public PanelDelegate
{
public:
  LimitedPanel()
  {
    limits[0] = 440;
    limits[1] = 1760;
    limits[2] = 256;
    limits[3] = 1024;
  }
  IGraphicsHeadless& OpenLimited()
  {
    IGraphicsHeadless& window = Open();
    UI().SetScaleConstraints(0.25f, 2.f);
    host.clear();
    return window;
  }
};
} // namespace

TEST(Resize, SizeAndScaleAreClampedToTheLimits)
{
  struct Case
  {
    int width, height;
    float scale;
    int expectedWidth, expectedHeight;
    float expectedScale;
    const char* window;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{7040, 4096, 0.25f, 1760, 1024, 0.25f, "resize 440x256"},
                        Case{880, 512, 2.f, 880, 512, 2.f, "resize 1760x1024"},
                        Case{100, 100, 1.f, 440, 256, 1.f, "resize 440x256"},
                        Case{1760, 1024, 5.f, 1760, 1024, 2.f, "resize 3520x2048"},
                        Case{1760, 1024, 0.1f, 1760, 1024, 0.25f, "resize 440x256"},
                        Case{1760, 1024, 0.70710677f, 1760, 1024, 0.70710677f, "resize 1244x724"},
                        Case{880, 512, nan, 1760, 1024, 1.f, nullptr}})
  {
    LimitedPanel d;
    IGraphicsHeadless& window = d.OpenLimited();
    d.UI().Resize(c.width, c.height, c.scale, true);
    EXPECT_EQ(d.UI().Width(), c.expectedWidth) << c.width << "@" << c.scale;
    EXPECT_EQ(d.UI().Height(), c.expectedHeight) << c.width << "@" << c.scale;
    EXPECT_EQ(d.UI().GetDrawScale(), c.expectedScale) << c.width << "@" << c.scale;
    EXPECT_EQ(d.host, c.window ? Log{c.window} : Log{}) << c.width << "@" << c.scale;
    if (c.window)
    {
      // The whole editor is drawn again, on a surface of the window's size.
      const IRECTList& drawn = window.RunFrame();
      ASSERT_EQ(drawn.size(), 1u);
      EXPECT_EQ(window.SurfaceWidth(), window.WindowWidth());
      Keep(window, "resize-" + std::to_string(window.WindowWidth()) + "x" + std::to_string(window.WindowHeight()));
    }
  }
}

TEST(Resize, TheCurrentSizeChangesNothing)
{
  LimitedPanel d;
  IGraphicsHeadless& window = d.OpenLimited();
  window.RunFrame();
  d.UI().Resize(1760, 1024, 1.f, true);
  EXPECT_TRUE(d.host.empty());
  EXPECT_TRUE(window.RunFrame().empty());
}

TEST(Resize, TheCornerResizerScalesTheEditorAndADoubleClickRestoresIt)
{
  LimitedPanel d;
  IGraphicsHeadless& window = d.OpenLimited();
  const IMouseMod left(true, false);

  // Grabbed 10 points inside the corner and dragged to half the distance
  // from the top left: half the scale.
  window.MouseDown(1750, 1014);
  EXPECT_TRUE(d.UI().IsResizingInProcess());
  window.MouseMove(875, 507, left);
  window.MouseUp(875, 507);
  EXPECT_FALSE(d.UI().IsResizingInProcess());
  EXPECT_EQ(d.UI().GetDrawScale(), 0.5f);
  EXPECT_EQ(d.UI().Width(), 1760);
  EXPECT_EQ(d.host, (Log{"resize 880x512"}));
  // The resizer keeps its size in window points.
  EXPECT_EQ(d.UI().GetCornerResizer()->GetRECT().W(), 40.f);

  window.RunFrame();
  Keep(window, "corner-resized-half");

  window.DoubleClick(875, 507);
  EXPECT_EQ(d.UI().GetDrawScale(), 1.f);
  EXPECT_EQ(d.UI().GetCornerResizer()->GetRECT().W(), 20.f);
}
