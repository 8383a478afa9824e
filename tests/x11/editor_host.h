#pragma once

// A small host of the tests' own, as a user's host would be: the plug-in is
// loaded from its bundle through its exports, its editor is opened in a
// top-level window on the test's own X server, with a run loop that serves
// the view's frame. XTest moves the pointer and presses keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editorwindow.h"
#include "module.h"
#include "plugin.h"
#include "runloop.h"
#include "x_session.h"

namespace editorhost
{
using vst3host::ComponentHandler;

// The fixture instrument's parameters.
constexpr uint32_t kKnobA = 0;
constexpr uint32_t kKnobB = 1;
constexpr uint32_t kMenu = 2;
constexpr uint32_t kKeys = 3;
constexpr uint32_t kText = 4;
constexpr uint32_t kAnswer = 5;
constexpr uint32_t kFile = 6;

// Where the fixture's controls are, in editor pixels: their centres.
struct Point
{
  int x;
  int y;
};
constexpr Point kKnobACentre{70, 110};
constexpr Point kKnobBCentre{190, 110};
inline Point Row(int i)
{
  return Point{325, 35 + 40 * i};
}
constexpr int kMenuRow = 0;
constexpr int kBiggerRow = 1;
constexpr int kTypeRow = 2;
constexpr int kAskRow = 3;
constexpr int kOpenRow = 4;

inline std::string ArtefactPath(const std::string& name)
{
  const std::string folder = std::string(KELVA_BUILD_DIR) + "/tests/x11-artefacts";
  std::filesystem::create_directories(folder);
  return folder + "/" + name + ".png";
}

class EditorHost : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    ASSERT_TRUE(input.ready());
    std::string error;
    module = vst3host::Module::load(bundle(), error);
    ASSERT_TRUE(module) << error;
    plugin = vst3host::Plugin::create(module, "", error);
    ASSERT_TRUE(plugin) << error;
  }

  void TearDown() override
  {
    editor.reset();
    plugin.reset();
    module.reset();
  }

  virtual std::string bundle() const { return KELVA_EDITOR_FIXTURE; }

  // Opens the editor and lets it draw its first frames.
  void open()
  {
    std::string error;
    editor = vst3host::EditorWindow::open(*plugin, loop, "editor test", error);
    ASSERT_TRUE(editor) << error;
    loop.runFor(300);
  }

  // Editor pixels to the screen.
  Point screen(Point p) const
  {
    int x0 = 0;
    int y0 = 0;
    editor->origin(x0, y0);
    return Point{x0 + p.x, y0 + p.y};
  }

  void click(Point p)
  {
    const Point s = screen(p);
    input.click(s.x, s.y);
    loop.runFor(100);
  }

  // A drag as a mouse makes it, a step at a time, the host's loop running
  // in between.
  void drag(Point from, int dx, int dy, int steps = 6)
  {
    const Point s = screen(from);
    input.move(s.x, s.y);
    loop.runFor(50);
    input.press(1);
    loop.runFor(50);
    for (int i = 0; i < steps; ++i)
    {
      input.moveBy(dx / steps, dy / steps);
      loop.runFor(40);
    }
    input.release(1);
    loop.runFor(100);
  }

  // The host's edits of one parameter, in order.
  std::vector<ComponentHandler::Edit> editsOf(uint32_t id) const
  {
    std::vector<ComponentHandler::Edit> found;
    for (const ComponentHandler::Edit& edit : plugin->componentHandler().edits())
      if (edit.id == id)
        found.push_back(edit);
    return found;
  }
  int count(uint32_t id, ComponentHandler::EditKind kind) const
  {
    int n = 0;
    for (const ComponentHandler::Edit& edit : editsOf(id))
      n += edit.kind == kind;
    return n;
  }
  // The last value the host was told for `id`, or -1.
  double lastValue(uint32_t id) const
  {
    double value = -1.;
    for (const ComponentHandler::Edit& edit : editsOf(id))
      if (edit.kind == ComponentHandler::EditKind::Perform)
        value = edit.value;
    return value;
  }
  bool edited(uint32_t id) const { return count(id, ComponentHandler::EditKind::Perform) > 0; }

  // Runs the host's loop while another thread works the pointer and the
  // keys on a popup (which holds the main thread while it is up).
  template <class Work>
  void withPopup(Point opener, Work work)
  {
    std::thread helper([&] {
      xtest::XInput hand;
      int x = 0, y = 0, w = 0, h = 0;
      if (hand.waitForPopup(x, y, w, h))
        work(hand, x, y, w, h);
    });
    click(opener);
    loop.runUntil([&] { return input.noPopup(); }, 8000);
    helper.join();
    loop.runFor(100);
  }

  xtest::XSession x;
  xtest::XInput input;
  std::shared_ptr<vst3host::Module> module;
  std::unique_ptr<vst3host::Plugin> plugin;
  vst3host::RunLoop loop;
  std::unique_ptr<vst3host::EditorWindow> editor;
};
} // namespace editorhost
