// The editor view as a host drives it, without a display: the view's
// answers, the key translation, the size the editor asks the frame for, and
// the run loops that carry the UI timer and the editor's own registrations.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "IKitVST3.h"
#include "IKitVST3_View.h"
#include "VST3RunLoop.h"
#include "host_fakes.h"

namespace
{
Config ViewConfig(bool hasUI = true)
{
  Config config;
  config.nParams = 2;
  config.channelIOStr = "0-2";
  config.plugType = 1;
  config.plugHasUI = hasUI;
  config.plugWidth = 880;
  config.plugHeight = 512;
  config.plugMinWidth = 440;
  config.plugMaxWidth = 1760;
  config.plugMinHeight = 256;
  config.plugMaxHeight = 1024;
  return config;
}

// A plug-in with an editor offered but no editor factory: attaching opens
// nothing on screen, which keeps these tests off any display.
class ViewPlugin : public IKitVST3
{
public:
  explicit ViewPlugin(bool hasUI = true) : IKitVST3(ViewConfig(hasUI)) {}
  void OnIdle() override { ++idles; }
  int idles = 0;
};

template <class T>
T* tableOf(void* object)
{
  return *static_cast<T**>(object);
}

v3_plugin_view_cpp* viewTable(v3_plugin_view** view)
{
  return tableOf<v3_plugin_view_cpp>(view);
}

// The plug-in object's own reference and one view, released in order.
struct ViewRig
{
  ViewPlugin* plugin = new ViewPlugin;
  v3_plugin_view** view = plugin->createView("editor");
  ~ViewRig()
  {
    if (view)
      viewTable(view)->unref(view);
    plugin->release();
  }
  v3_plugin_view& v() { return viewTable(view)->view; }
};
} // namespace

TEST(EditorView, KeysTranslateAsTheHostsCodesSay)
{
  struct Case
  {
    char16_t key;
    int16_t code;
    int16_t modifiers;
    int vk;
    const char* text;
    bool shift, control, alt;
  };
  const Case cases[] = {
    {u'a', 0, 0, 'A', "a", false, false, false},
    {u'7', 0, 0, '7', "7", false, false, false},
    {u'Q', 0, 1, 'Q', "Q", true, false, false},
    {u',', 0, 0, 0, ",", false, false, false},
    {u'=', 57, 0, 0, "=", false, false, false},
    {u'z', 57, 0, 'Z', "z", false, false, false},
    {0, 1, 0, 8, "", false, false, false},     // back
    {0, 2, 0, 9, "", false, false, false},     // tab
    {0, 4, 0, 13, "", false, false, false},    // return
    {0, 6, 0, 27, "", false, false, false},    // escape
    {0, 7, 0, 32, " ", false, false, false},   // space types a blank
    {0, 8, 0, 34, "", false, false, false},    // next
    {0, 11, 0, 37, "", false, false, false},   // left
    {0, 15, 0, 33, "", false, false, false},   // page up
    {0, 19, 0, 13, "", false, false, false},   // enter
    {0, 22, 0, 46, "", false, false, false},   // delete
    {0, 24, 0, 96, "", false, false, false},   // keypad 0
    {0, 39, 0, 111, "", false, false, false},  // keypad divide
    {0, 40, 0, 112, "", false, false, false},  // F1
    {0, 51, 0, 123, "", false, false, false},  // F12
    {0, 52, 0, 144, "", false, false, false},  // num lock
    {0, 53, 0, 145, "", false, false, false},  // scroll lock
    {0, 54, 0, 16, "", false, false, false},   // shift
    {0, 55, 0, 17, "", false, false, false},   // control
    {0, 56, 0, 18, "", false, false, false},   // alt
    {0, 58, 0, 0, "", false, false, false},
    {0, 127, 0, 0, "", false, false, false},
    {0, 129, 0, 49, "1", false, false, false},  // an ASCII key code: '1' + 80
    {0, 177, 0, 97, "a", false, false, false},  // 'a' + 80
    {u'\u00E9', 0, 0, 0, "", false, false, false},  // two bytes of UTF-8: no text
    {u'x', 0, 1 | 2 | 4, 'X', "x", true, true, true},
    {u'x', 0, 8, 'X', "x", false, false, false},  // the control key is not the command key
  };
  for (const Case& c : cases)
  {
    const IKeyPress key = IKitVST3View::TranslateKey(c.key, c.code, c.modifiers);
    SCOPED_TRACE(testing::Message() << "key " << int(c.key) << " code " << c.code << " modifiers " << c.modifiers);
    EXPECT_EQ(key.VK, c.vk);
    EXPECT_STREQ(key.utf8, c.text);
    EXPECT_EQ(key.S, c.shift);
    EXPECT_EQ(key.C, c.control);
    EXPECT_EQ(key.A, c.alt);
  }
}

TEST(EditorView, TheViewAnswersAsAnX11ViewWithFixedSizes)
{
  ViewRig rig;
  ASSERT_NE(rig.view, nullptr);
  EXPECT_EQ(rig.plugin->createView("parameters"), nullptr);
  EXPECT_EQ(rig.v().is_platform_type_supported(rig.view, "X11EmbedWindowID"), V3_OK);
  EXPECT_EQ(rig.v().is_platform_type_supported(rig.view, "NSView"), V3_FALSE);
  int parent = 0;
  EXPECT_EQ(rig.v().attached(rig.view, &parent, "NSView"), V3_FALSE);
  EXPECT_EQ(rig.plugin->GetHostView(), nullptr);

  v3_view_rect size{};
  EXPECT_EQ(rig.v().get_size(rig.view, &size), V3_OK);
  EXPECT_EQ(size.right, 880);
  EXPECT_EQ(size.bottom, 512);
  EXPECT_EQ(rig.v().can_resize(rig.view), V3_FALSE);
  struct Constraint
  {
    v3_view_rect in;
    v3_view_rect out;
  };
  const Constraint constraints[] = {
    {{0, 0, 2000, 100}, {0, 0, 1760, 256}},
    {{0, 0, 900, 600}, {0, 0, 900, 600}},
    {{10, 20, 110, 120}, {10, 20, 450, 276}},
  };
  for (const Constraint& c : constraints)
  {
    v3_view_rect r = c.in;
    EXPECT_EQ(rig.v().check_size_constraint(rig.view, &r), V3_OK);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }

  // Content scaling and the parameter finder are the view's too.
  for (const uint8_t* iid : {v3_plugin_view_content_scale_iid, v3_plugin_view_parameter_finder_iid})
  {
    void* face = nullptr;
    ASSERT_EQ(viewTable(rig.view)->query_interface(rig.view, iid, &face), V3_OK);
    tableOf<v3_funknown>(face)->unref(face);
  }
  // Without an open editor there is no control under any point.
  void* finder = nullptr;
  viewTable(rig.view)->query_interface(rig.view, v3_plugin_view_parameter_finder_iid, &finder);
  v3_param_id id = 0;
  EXPECT_EQ(tableOf<v3_plugin_view_parameter_finder_cpp>(finder)->finder.find_parameter(finder, 10, 10, &id),
            V3_FALSE);
  tableOf<v3_funknown>(finder)->unref(finder);

  // A plug-in without an editor offers no view.
  auto* silent = new ViewPlugin(false);
  EXPECT_EQ(silent->createView("editor"), nullptr);
  silent->release();
}

TEST(EditorView, TheViewKeepsThePlugInAliveAndAttachesAgain)
{
  auto* plugin = new ViewPlugin;
  v3_plugin_view** view = plugin->createView("editor");
  EXPECT_EQ(plugin->getRefCount(), 2u);
  // The host lets go of the plug-in first; the view still holds it.
  EXPECT_EQ(plugin->release(), 1u);
  int parent = 0;
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(viewTable(view)->view.attached(view, &parent, "X11EmbedWindowID"), V3_OK);
    EXPECT_NE(plugin->GetHostView(), nullptr);
    EXPECT_EQ(viewTable(view)->view.removed(view), V3_OK);
    EXPECT_EQ(plugin->GetHostView(), nullptr);
  }
  EXPECT_EQ(viewTable(view)->unref(view), 0u);  // and the plug-in goes with it
}

TEST(EditorView, TheEditorsSizeGoesToTheFrameOnceAndIsReported)
{
  ViewRig rig;
  fakes::PlugFrame frame;
  rig.v().set_frame(rig.view, frame.get());
  // No view attached: nothing to resize, the size is still kept.
  EXPECT_TRUE(rig.plugin->EditorResize(900, 520));
  EXPECT_EQ(frame.resizes, 0);
  int parent = 0;
  rig.v().attached(rig.view, &parent, "X11EmbedWindowID");
  EXPECT_TRUE(rig.plugin->EditorResize(1000, 600));
  EXPECT_TRUE(rig.plugin->EditorResize(1000, 600));
  EXPECT_EQ(frame.resizes, 1);
  EXPECT_EQ(frame.requested.right, 1000);
  EXPECT_EQ(frame.requested.bottom, 600);
  v3_view_rect size{};
  rig.v().get_size(rig.view, &size);
  EXPECT_EQ(size.right, 1000);
  EXPECT_EQ(size.bottom, 600);
  rig.v().removed(rig.view);
  rig.v().set_frame(rig.view, nullptr);
}

TEST(EditorView, TheUITimerRunsOnTheHostContextsLoopForTheObjectsLife)
{
  fakes::RunLoop loop;
  fakes::WithRunLoop<fakes::HostApplication> host(loop, u"Looping Host");
  auto* plugin = new ViewPlugin;
  ASSERT_EQ(plugin->initialize(host.get()), V3_OK);
  ASSERT_EQ(loop.timers.size(), 1u);
  EXPECT_EQ(loop.timers[0].fdOrMs, 20);
  loop.fireTimer(0);
  loop.fireTimer(0);
  EXPECT_EQ(plugin->idles, 2);
  // A frame's loop changes nothing: the timer stays where it is.
  fakes::RunLoop frameLoop;
  fakes::WithRunLoop<fakes::PlugFrame> frame(frameLoop);
  v3_plugin_view** view = plugin->createView("editor");
  viewTable(view)->view.set_frame(view, frame.as<v3_plugin_frame>());
  EXPECT_TRUE(frameLoop.timers.empty());
  viewTable(view)->view.set_frame(view, nullptr);
  viewTable(view)->unref(view);
  EXPECT_EQ(frameLoop.refs, 0);

  plugin->terminate();
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(loop.refs, 0);
  EXPECT_EQ(loop.handlerRefs, 0);
  plugin->release();
}

TEST(EditorView, WithoutAHostLoopTheUITimerFollowsTheFrame)
{
  fakes::HostApplication host(u"Plain Host");
  ViewRig rig;
  ASSERT_EQ(rig.plugin->initialize(host.get()), V3_OK);
  fakes::RunLoop loop;
  fakes::WithRunLoop<fakes::PlugFrame> frame(loop);
  // No run loop known: the UI timer does not tick.
  EXPECT_TRUE(loop.timers.empty());
  rig.v().set_frame(rig.view, frame.as<v3_plugin_frame>());
  ASSERT_EQ(loop.timers.size(), 1u);
  loop.fireTimer(0);
  EXPECT_EQ(rig.plugin->idles, 1);
  rig.v().set_frame(rig.view, nullptr);
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(loop.refs, 0);
  // A frame given again, and a view released without clearing it.
  rig.v().set_frame(rig.view, frame.as<v3_plugin_frame>());
  EXPECT_EQ(loop.timers.size(), 1u);
  viewTable(rig.view)->unref(rig.view);
  rig.view = nullptr;
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(loop.handlerRefs, 0);
  EXPECT_EQ(loop.refs, 0);
  rig.plugin->terminate();
}

TEST(EditorView, RegistrationsMayEndInsideTheirOwnCallbacks)
{
  fakes::RunLoop host;
  auto loop = std::make_unique<VST3::RunLoop>(host.get());
  int timerCalls = 0;
  int fdCalls = 0;
  std::unique_ptr<IKitRunLoop::Handle> timer;
  std::unique_ptr<IKitRunLoop::Handle> watch;
  timer = loop->AddTimer(5, [&] {
    ++timerCalls;
    timer.reset();
  });
  watch = loop->WatchFD(7, [&] {
    ++fdCalls;
    watch.reset();
  });
  ASSERT_EQ(host.timers.size(), 1u);
  ASSERT_EQ(host.handlers.size(), 1u);
  EXPECT_EQ(host.handlers[0].fdOrMs, 7);
  host.fireTimer(0);
  host.fireHandler(0);
  EXPECT_EQ(timerCalls, 1);
  EXPECT_EQ(fdCalls, 1);
  EXPECT_TRUE(host.timers.empty());
  EXPECT_TRUE(host.handlers.empty());
  EXPECT_EQ(host.handlerRefs, 0);

  // A loop that goes away takes its registrations with it; the handles
  // left behind do nothing when they go later.
  timer = loop->AddTimer(5, [&] { ++timerCalls; });
  EXPECT_EQ(host.timers.size(), 1u);
  loop.reset();
  EXPECT_TRUE(host.timers.empty());
  EXPECT_EQ(host.refs, 0);
  timer.reset();
  EXPECT_EQ(host.handlerRefs, 0);
}

TEST(EditorView, AModalLoopRunsTheTimersThatAreDue)
{
  fakes::RunLoop host;
  VST3::RunLoop loop(host.get());
  int fast = 0;
  int slow = 0;
  auto fastTimer = loop.AddTimer(1, [&] { ++fast; });
  auto slowTimer = loop.AddTimer(60000, [&] { ++slow; });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int next = loop.RunDueTimers();
  EXPECT_EQ(fast, 1);
  EXPECT_EQ(slow, 0);
  EXPECT_GE(next, 0);
  EXPECT_LE(next, 2);
  fastTimer.reset();
  EXPECT_GT(loop.RunDueTimers(), 1000);
  slowTimer.reset();
  EXPECT_EQ(loop.RunDueTimers(), -1);
}
