// The graphics editor delegate: opening and closing the editor, and the values
// and messages it carries between the plug-in and the controls.

#include <limits>

#include "IKitByteChunk.h"
#include "graphics_fixture.h"

namespace
{
using Log = std::vector<std::string>;

// Parameter 0 on a probe, parameters 1 and 0 on a tagged two-slot probe, and
// an unbound probe with tag 8 that wants MIDI.
class SmallEditor : public TestDelegate
{
public:
  SmallEditor() : TestDelegate(2)
  {
    width = 880;
    height = 512;
    SetLayoutFunc([this](IGraphics* g) {
      // Logging the context's size shows what size the layout ran at, which the reopen test
      // checks.
      ui.push_back("layout " + std::to_string(g->Width()) + "x" + std::to_string(g->Height()));
      g->AttachControl(new Probe(IRECT(10, 10, 50, 50), {0}));
      g->AttachControl(new Probe(IRECT(60, 10, 100, 50), {1, 0}), 7);
      Probe* display = new Probe(IRECT(110, 10, 150, 50), {-1});
      display->SetWantsMidi(true);
      g->AttachControl(display, 8);
    });
  }

  void OnParamChangeUI(int idx, EParamSource source) override
  {
    ui.push_back("ui " + std::to_string(idx) + " " + std::to_string(source));
  }
  void OnMidiMsgUI(const IMidiMsg& msg) override { ui.push_back("midi " + std::to_string(msg.mData1)); }
  void OnUIClose() override
  {
    ui.push_back("uiclose");
    CloseWindow();  // re-entry must be harmless
  }

  // Indexes follow attach order (0 the param-0 probe, 1 the tag-7 probe, 2 the MIDI probe) and are
  // valid only while the editor is open.
  Probe& At(int i) { return static_cast<Probe&>(*GetUI()->GetControl(i)); }

  Log ui;
};
} // namespace

TEST(GraphicsDelegate, WithoutAPlatformTheEditorDoesNotOpen)
{
  SmallEditor d;
  // The constructor installed the headless factory; clearing it makes both CreateGraphics and
  // OpenWindow return null.
  IGraphics::SetPlatformFactory(nullptr);
  EXPECT_EQ(d.CreateGraphics(), nullptr);
  EXPECT_EQ(d.OpenWindow(nullptr), nullptr);
  EXPECT_EQ(d.GetUI(), nullptr);
  // The factory is set through a static call, so it is put back here rather than left empty.
  IGraphicsHeadless::Install();
}

TEST(GraphicsDelegate, WithoutAnEditorOnlyTheUICallbacksRun)
{
  SmallEditor d;
  d.SendControlValueFromDelegate(7, 0.5);
  d.SendControlMsgFromDelegate(7, 1, 0, nullptr);
  d.SetScreenScale(2.f);
  d.SendMidiMsgFromDelegate(IMidiMsg(0, 0x90, 60, 1));
  d.SendParameterValueFromDelegate(1, 0.5, true);
  EXPECT_FALSE(d.OnKeyDown(IKeyPress{}));
  // With no editor, only the MIDI message and the parameter value reach the UI callbacks; the 4 is
  // the source SendParameterValueFromDelegate passes.
  EXPECT_EQ(d.ui, (Log{"midi 60", "ui 1 4"}));
}

TEST(GraphicsDelegate, OpeningLaysOutAndShowsEveryParameter)
{
  SmallEditor d;
  d.GetParam(0)->SetNormalized(0.25);
  d.GetParam(1)->SetNormalized(1.0);
  d.Open();
  // The layout runs first, then each parameter is sent to the UI callback in index order.
  EXPECT_EQ(d.ui, (Log{"layout 880x512", "ui 0 4", "ui 1 4"}));
  EXPECT_EQ(d.At(0).GetValue(), 0.25);
  // The two-slot probe holds parameter 1 in slot 0 and parameter 0 in slot 1.
  EXPECT_EQ(d.At(1).GetValue(0), 1.0);
  EXPECT_EQ(d.At(1).GetValue(1), 0.25);
  EXPECT_TRUE(d.UI().WindowIsOpen());
}

TEST(GraphicsDelegate, ValuePushedWhileAControlIsHeldLeavesIt)
{
  SmallEditor d;
  d.GetParam(0)->InitDouble("Cutoff", 0.0, 0.0, 200.0, 1.0);
  IGraphicsHeadless& window = d.Open();
  d.ui.clear();

  window.MouseDown(20, 20);
  // The press at 20,20 lies inside control 0 (10..50), so that control is held and skipped, while
  // slot 1 of the other probe and the UI callback still get the value.
  d.SendParameterValueFromDelegate(0, 50.0, false);
  EXPECT_EQ(d.At(0).GetValue(), 0.0);
  EXPECT_EQ(d.At(1).GetValue(1), 0.25);  // plain 50 of 0..200, normalised
  EXPECT_EQ(d.ui, (Log{"ui 0 4"}));

  window.MouseUp(20, 20);
  d.SendParameterValueFromDelegate(0, 100.0, false);
  // After release the value reaches control 0: plain 100 of 0..200 is 0.5.
  EXPECT_EQ(d.At(0).GetValue(), 0.5);
}

TEST(GraphicsDelegate, ControlsAreReachedByTagAndByMidiFlag)
{
  SmallEditor d;
  IGraphicsHeadless& window = d.Open();
  d.ui.clear();

  d.SendControlValueFromDelegate(7, 0.75);
  EXPECT_EQ(d.At(1).GetValue(0), 0.75);
  d.SendControlMsgFromDelegate(8, 42, 0, nullptr);
  EXPECT_EQ(d.At(2).msgs, (std::vector<int>{42}));
  d.SendControlValueFromDelegate(99, 0.1);  // no such tag: nothing happens

  d.SendMidiMsgFromDelegate(IMidiMsg(0, 0x90, 61, 1));
  EXPECT_EQ(d.At(2).midi.size(), 1u);
  EXPECT_TRUE(d.At(0).midi.empty());
  EXPECT_EQ(d.ui, (Log{"midi 61"}));

  // Keys go to the control under the pointer, unless that is control 0
  // (the background of a panel).
  IKeyPress key;
  key.VK = 65;
  // 70,30 lies inside control 1 (60..100, 10..50).
  window.MouseMove(70, 30);
  EXPECT_TRUE(d.OnKeyDown(key));
  EXPECT_EQ(d.At(1).events, (Log{"key 65"}));
  window.MouseMove(30, 30);
  EXPECT_FALSE(d.OnKeyDown(key));
  window.MouseMove(300, 300);
  EXPECT_FALSE(d.OnKeyDown(key));
}

TEST(GraphicsDelegate, ReopenedEditorGetsTheSizeItWasClosedAt)
{
  SmallEditor d;
  d.Open();
  // The constraints 0.25..2 admit the draw scale 0.5 of the resize below.
  d.UI().SetScaleConstraints(0.25f, 2.f);
  d.UI().Resize(1760, 1024, 0.5f, true);
  d.ui.clear();

  // OnUIClose calls CloseWindow again, yet the log shows a single close; size and scale are kept
  // for reopening.
  d.CloseWindow();
  EXPECT_EQ(d.GetUI(), nullptr);
  EXPECT_EQ(d.ui, (Log{"uiclose"}));
  EXPECT_EQ(d.GetLastWidth(), 1760);
  EXPECT_EQ(d.GetLastHeight(), 1024);
  EXPECT_EQ(d.GetLastScale(), 0.5f);

  d.ui.clear();
  d.Open();
  // The fresh context was resized before the layout ran, and laid out anew.
  ASSERT_FALSE(d.ui.empty());
  EXPECT_EQ(d.ui[0], "layout 1760x1024");
  EXPECT_EQ(d.UI().GetDrawScale(), 0.5f);
  // Three controls, not six: the old controls went with the closed context.
  EXPECT_EQ(d.UI().NControls(), 3);
}

TEST(GraphicsDelegate, EditorStateRoundTripsAndRejectsDamage)
{
  SmallEditor source;
  source.Open();
  source.UI().Resize(1320, 768, 0.75f, true);
  IByteChunk chunk;
  ASSERT_TRUE(source.SerializeEditorState(chunk));
  // Twelve bytes: width and height as two int32 and the scale as one float, 4 + 4 + 4.
  EXPECT_EQ(chunk.Size(), 12);

  SmallEditor closed;
  // The return value is the read position after the state, 0 + 12.
  EXPECT_EQ(closed.UnserializeEditorState(chunk, 0), 12);
  EXPECT_EQ(closed.GetLastWidth(), 1320);
  EXPECT_EQ(closed.GetLastScale(), 0.75f);

  SmallEditor open;
  open.Open();
  EXPECT_EQ(open.UnserializeEditorState(chunk, 0), 12);
  EXPECT_EQ(open.UI().Width(), 1320);
  EXPECT_EQ(open.UI().GetDrawScale(), 0.75f);

  // From offset 4 only 8 of the 12 bytes remain.
  EXPECT_EQ(closed.UnserializeEditorState(chunk, 4), -1);  // too short

  IByteChunk damaged;
  damaged.Put(int32_t{-5});
  damaged.Put(int32_t{768});
  damaged.Put(std::numeric_limits<float>::quiet_NaN());
  // The damaged state is read whole, but the negative width and the NaN scale are kept as 0.
  EXPECT_EQ(closed.UnserializeEditorState(damaged, 0), 12);
  EXPECT_EQ(closed.GetLastWidth(), 0);
  EXPECT_EQ(closed.GetLastScale(), 0.f);
}
