// Pointer events as a musician makes them: every gesture reaches the host as
// one begin, the values, one end; the pointer holds what it grabbed; a
// right-click on a parameter belongs to the host; hidden and disabled
// controls take nothing.

#include "graphics_fixture.h"

namespace
{
using Log = std::vector<std::string>;

// A control that prompts for its parameter on a left click.
class PromptOnClick : public Probe
{
public:
  PromptOnClick(const IRECT& bounds, int paramIdx) : Probe(bounds, {paramIdx}) { DisablePrompt(false); }
  void OnMouseDown(float, float, const IMouseMod&) override { PromptUserInput(0); }
};

constexpr int kTypedParam = 3;     // a knob's parameter
constexpr int kListedParam = 33;   // a switch's parameter, with texts "off" and "on"
const IRECT kTypeField(1300, 940, 1400, 980);
const IRECT kListField(1450, 940, 1550, 980);

class EventPanel : public PanelDelegate
{
public:
  EventPanel()
  {
    SetLayoutFunc([](IGraphics* g) {
      panel::Layout(g, RobotoPath());
      g->AttachControl(new PromptOnClick(kTypeField, kTypedParam));
      g->AttachControl(new PromptOnClick(kListField, kListedParam));
    });
  }
};

float CX(const IRECT& r)
{
  return r.MW();
}
float CY(const IRECT& r)
{
  return r.MH();
}

// True when the log is begin, one or more values, end, all of paramIdx.
bool OneGesture(const Log& log, int paramIdx)
{
  const std::string p = std::to_string(paramIdx);
  if (log.size() < 3 || log.front() != "begin " + p || log.back() != "end " + p)
    return false;
  for (size_t i = 1; i + 1 < log.size(); ++i)
    if (log[i].rfind("value " + p + " ", 0) != 0)
      return false;
  return true;
}
} // namespace

TEST(Events, EveryGestureReachesTheHostAsOneBeginValuesAndOneEnd)
{
  const IMouseMod left(true, false);
  const IRECT knob = panel::KnobRect(0);
  const IRECT slider = panel::SliderRect(0);
  const IRECT lever = panel::SwitchRect(0);
  struct Gesture
  {
    const char* name;
    int paramIdx;
    std::function<void(IGraphicsHeadless&)> make;
  };
  const Gesture gestures[] = {
    {"drag a knob", 0,
     [&](IGraphicsHeadless& w) {
       w.MouseDown(CX(knob), CY(knob));
       w.MouseMove(CX(knob), CY(knob) - 20, left);
       w.MouseMove(CX(knob), CY(knob) - 40, left);
       w.MouseUp(CX(knob), CY(knob) - 40);
     }},
    {"click a switch", panel::kKnobs + panel::kSliders,
     [&](IGraphicsHeadless& w) {
       w.MouseDown(CX(lever), CY(lever));
       w.MouseUp(CX(lever), CY(lever));
     }},
    {"slide a slider", panel::kKnobs,
     [&](IGraphicsHeadless& w) {
       w.MouseDown(CX(slider), slider.T + 10);
       w.MouseMove(CX(slider), slider.T + 60, left);
       w.MouseUp(CX(slider), slider.T + 60);
     }},
    {"turn the wheel over a knob", 0, [&](IGraphicsHeadless& w) { w.Wheel(CX(knob), CY(knob), 1.f); }},
    {"double-click a knob", 0, [&](IGraphicsHeadless& w) { w.DoubleClick(CX(knob), CY(knob)); }},
    {"type a value", kTypedParam,
     [&](IGraphicsHeadless& w) {
       w.GetScript().texts.push_back("0.25");
       w.MouseDown(CX(kTypeField), CY(kTypeField));
       w.MouseUp(CX(kTypeField), CY(kTypeField));
     }},
    {"type a value after the button is up", kTypedParam,
     [&](IGraphicsHeadless& w) {
       w.MouseDown(CX(kTypeField), CY(kTypeField));
       w.MouseUp(CX(kTypeField), CY(kTypeField));
       ASSERT_NE(w.GetTextField(), nullptr);
       w.TypeText("0.25");
     }},
    {"choose from a menu", kListedParam,
     [&](IGraphicsHeadless& w) {
       w.GetScript().menus.push_back({1});
       w.MouseDown(CX(kListField), CY(kListField));
       w.MouseUp(CX(kListField), CY(kListField));
     }},
  };
  for (const Gesture& gesture : gestures)
  {
    EventPanel d;
    if (gesture.paramIdx == 0)
      d.GetParam(0)->Set(0.2);
    IGraphicsHeadless& window = d.Open();
    const double before = d.GetParam(gesture.paramIdx)->Value();
    gesture.make(window);
    EXPECT_TRUE(OneGesture(d.host, gesture.paramIdx)) << gesture.name << ": " << testing::PrintToString(d.host);
    EXPECT_NE(d.GetParam(gesture.paramIdx)->Value(), before) << gesture.name;
  }
}

TEST(Events, ThePointerHoldsWhatItGrabbedUntilReleased)
{
  PanelDelegate d;
  IGraphicsHeadless& window = d.Open();
  const IRECT knob = panel::KnobRect(0);
  const IRECT neighbour = panel::KnobRect(1);
  const IMouseMod left(true, false);

  window.MouseDown(CX(knob), CY(knob));
  EXPECT_TRUE(window.IsCursorHidden());
  EXPECT_TRUE(window.IsPointerLocked());
  // Dragged across the neighbour and down: the grabbed knob follows, the
  // neighbour does not notice, and the locked pointer reports where it was
  // grabbed.
  window.MouseMove(CX(neighbour), CY(knob) + 80, left);
  float x = 0, y = 0;
  d.UI().GetMouseLocation(x, y);
  EXPECT_EQ(x, CX(knob));
  EXPECT_LT(d.GetParam(0)->GetNormalized(), 0.5);
  EXPECT_EQ(d.GetParam(1)->GetNormalized(), 0.5);
  window.MouseUp(CX(neighbour), CY(knob) + 80);
  EXPECT_FALSE(window.IsCursorHidden());
  EXPECT_EQ(d.UI().GetCapturedControl(), nullptr);

  // A resize in mid-drag lets go and ends the host gesture.
  d.host.clear();
  window.MouseDown(CX(knob), CY(knob));
  d.UI().Resize(880, 512, 0.5f);
  EXPECT_EQ(d.UI().GetCapturedControl(), nullptr);
  EXPECT_FALSE(window.IsCursorHidden());
  EXPECT_EQ(d.host, (Log{"begin 0", "end 0", "resize 440x256"}));
}

TEST(Events, RightClickOnAParameterBelongsToTheHost)
{
  for (bool hostOffersMenu : {true, false})
  {
    PanelDelegate d;
    d.hostOffersMenu = hostOffersMenu;
    d.scale = 0.5f;
    Probe* unbound = nullptr;
    d.SetLayoutFunc([&](IGraphics* g) {
      panel::Layout(g, RobotoPath());
      unbound = static_cast<Probe*>(g->AttachControl(new Probe(IRECT(1300, 940, 1400, 980), {-1})));
    });
    IGraphicsHeadless& window = d.Open();
    const IMouseMod right(false, true);
    const IRECT knob = panel::KnobRect(5);

    // In window points at draw scale 0.5; the host gets view points.
    window.MouseDown(CX(knob) / 2, CY(knob) / 2, right);
    window.MouseUp(CX(knob) / 2, CY(knob) / 2, right);
    EXPECT_EQ(d.host, (Log{"host menu 5 at " + std::to_string(static_cast<int>(CX(knob) / 2)) + "," +
                           std::to_string(static_cast<int>(CY(knob) / 2))}));
    EXPECT_EQ(d.GetParam(5)->GetNormalized(), 0.5);
    EXPECT_FALSE(window.IsCursorHidden());
    // Without a host menu nothing else opens in its place.
    EXPECT_TRUE(window.GetLog().empty());

    // A control bound to nothing gets its right-click.
    window.MouseDown(1350 / 2, 960 / 2, right);
    EXPECT_EQ(unbound->events, (Log{"right down"}));
  }
}

TEST(Events, HiddenAndDisabledControlsTakeNoEvents)
{
  struct Case
  {
    const char* name;
    bool hide;
    bool disable;
    bool eventsWhenDisabled;
    bool reachesFront;
  };
  for (const Case& c : {Case{"shown", false, false, false, true}, Case{"hidden", true, false, false, false},
                        Case{"disabled", false, true, false, false},
                        Case{"disabled, events allowed", false, true, true, true}})
  {
    LayeredEditor d([&](Probe& front) {
      front.Hide(c.hide);
      front.SetDisabled(c.disable);
      front.SetMouseEventsWhenDisabled(c.eventsWhenDisabled);
    });
    IGraphicsHeadless& window = d.Open();
    window.MouseDown(100, 50);
    window.MouseUp(100, 50);
    window.Wheel(100, 50, 1.f);
    const Log all{"down", "up", "wheel"};
    EXPECT_EQ(d.front->events, c.reachesFront ? all : Log{}) << c.name;
    EXPECT_EQ(d.back->events, c.reachesFront ? Log{} : all) << c.name;
    EXPECT_EQ(!d.host.empty(), c.reachesFront) << c.name;
  }
}

TEST(Events, HoverFollowsThePointer)
{
  PanelDelegate d;
  IGraphicsHeadless& window = d.Open();
  IGraphics& g = d.UI();
  const IRECT knob = panel::KnobRect(2);

  window.MouseMove(CX(knob), CY(knob));
  ASSERT_NE(g.GetMouseOverControl(), nullptr);
  EXPECT_EQ(g.GetMouseOverControl()->GetParamIdx(), 2);
  EXPECT_TRUE(g.GetMouseOverControl()->GetMouseIsOver());

  // Over bare background: the background never takes hover.
  IControl* was = g.GetMouseOverControl();
  window.MouseMove(20, 600);
  EXPECT_EQ(g.GetMouseOverControl(), nullptr);
  EXPECT_FALSE(was->GetMouseIsOver());

  // The corner resizer shows its cursor and gives the old one back.
  window.MouseMove(panel::kWidth - 5, panel::kHeight - 5);
  EXPECT_EQ(window.GetCursor(), ECursor::SIZENWSE);
  window.MouseMove(20, 600);
  EXPECT_EQ(window.GetCursor(), ECursor::ARROW);

  window.MouseMove(CX(knob), CY(knob));
  window.MouseLeave();
  EXPECT_EQ(g.GetMouseOverControl(), nullptr);
  EXPECT_FALSE(was->GetMouseIsOver());
}
