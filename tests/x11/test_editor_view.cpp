// The editor on screen, as a user works it in a host: it draws, knobs follow
// drags as one host gesture each, keys count once whichever way they come,
// menus and the text field answer the pointer and the keys, the editor's
// size requests reach the host, and the view closes and reopens cleanly.

#include <unistd.h>

#include <fstream>

#include "editor_host.h"

using namespace editorhost;
using Kind = ComponentHandler::EditKind;

namespace
{
template <class T>
T* tableOf(void* object)
{
  return *static_cast<T**>(object);
}

// The fixture's own report of what happened (exported for the tests).
template <class F>
F fixtureSymbol(vst3host::Module& module, const char* name)
{
  return reinterpret_cast<F>(module.symbol(name));
}
} // namespace

TEST_F(EditorHost, TheEditorDrawsIntoTheHostsWindow)
{
  open();
  EXPECT_EQ(editor->width(), 400);
  EXPECT_EQ(editor->height(), 300);
  std::string error;
  EXPECT_TRUE(editor->screenshot(ArtefactPath("fixture-editor"), error)) << error;
  // The backdrop's colour, away from every control.
  const Point corner = screen({8, 290});
  EXPECT_EQ(input.pixel(corner.x, corner.y), 0x22262Eu);
  // The knob's amber arc at half its travel ends at 12 o'clock.
  const Point arcTop = screen({70, 66});
  EXPECT_NE(input.pixel(arcTop.x, arcTop.y), 0x22262Eu);
}

TEST_F(EditorHost, AKnobDragIsOneHostGesture)
{
  open();
  drag(kKnobACentre, 0, -60);
  const std::vector<ComponentHandler::Edit> edits = editsOf(kKnobA);
  ASSERT_GE(edits.size(), 3u);
  EXPECT_EQ(edits.front().kind, Kind::Begin);
  EXPECT_EQ(edits.back().kind, Kind::End);
  EXPECT_EQ(count(kKnobA, Kind::Begin), 1);
  EXPECT_EQ(count(kKnobA, Kind::End), 1);
  // Sixty pixels up of a knob that sweeps its range over 400: the pointer
  // is held in place while the knob turns, so only the movement counts.
  EXPECT_NEAR(lastValue(kKnobA), 0.65, 0.02);
  EXPECT_NEAR(plugin->parameterNormalized(kKnobA), 0.65, 0.02);
  EXPECT_FALSE(edited(kKnobB));

  // A second gesture on the other knob is a gesture of its own.
  drag(kKnobBCentre, 0, 40);
  EXPECT_EQ(count(kKnobB, Kind::Begin), 1);
  EXPECT_EQ(count(kKnobB, Kind::End), 1);
  EXPECT_NEAR(lastValue(kKnobB), 0.4, 0.02);
}

TEST_F(EditorHost, KeysCountOnceWhicheverWayTheyArrive)
{
  open();
  auto** view = editor->view();
  const Point inside = screen({200, 250});
  input.move(inside.x, inside.y);
  loop.runFor(50);

  // Through the host's view call only.
  EXPECT_EQ((*view)->view.on_key_down(view, 'a', 0, 0), V3_OK);
  EXPECT_DOUBLE_EQ(lastValue(kKeys), 0.01);
  // From the X server only.
  input.key("b");
  loop.runFor(100);
  EXPECT_DOUBLE_EQ(lastValue(kKeys), 0.02);
  // Both ways, as a host that forwards the keys its window sees: once.
  EXPECT_EQ((*view)->view.on_key_down(view, 'c', 0, 0), V3_OK);
  input.key("c");
  loop.runFor(100);
  EXPECT_EQ((*view)->view.on_key_up(view, 'c', 0, 0), V3_FALSE);
  loop.runFor(50);
  EXPECT_DOUBLE_EQ(lastValue(kKeys), 0.03);
  // The other order: the window's key first, then the host's copy of it,
  // which reports what the first one did.
  input.key("d");
  loop.runFor(100);
  EXPECT_EQ((*view)->view.on_key_down(view, 'd', 0, 0), V3_OK);
  EXPECT_DOUBLE_EQ(lastValue(kKeys), 0.04);
  EXPECT_EQ(count(kKeys, Kind::Perform), 4);
}

TEST_F(EditorHost, AMenuIsChosenWithThePointerOrTheKeys)
{
  using IdleTicks = int (*)();
  const auto idleTicks = fixtureSymbol<IdleTicks>(*module, "EditorFixtureIdleTicks");
  ASSERT_NE(idleTicks, nullptr);
  open();

  // A click on an item. The menu stays up a while first: the UI timer keeps
  // ticking while it holds the main thread.
  int ticksWhileUp = 0;
  withPopup(Row(kMenuRow), [&](xtest::XInput& hand, int x, int y, int, int) {
    const int before = idleTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ticksWhileUp = idleTicks() - before;
    if (!hand.saveScreen(ArtefactPath("fixture-menu"), x - 280, y - 60, 420, 240))
      ADD_FAILURE() << "no screenshot";
    hand.click(x + 30, y + 26 + 11);  // "Two"
  });
  EXPECT_GE(ticksWhileUp, 8);
  EXPECT_DOUBLE_EQ(lastValue(kMenu), 2. / 15.);

  // Into the submenu: "More" opens it, "Five" is chosen.
  withPopup(Row(kMenuRow), [&](xtest::XInput& hand, int x, int y, int w, int) {
    hand.move(x + 30, y + 79 + 11);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    hand.move(x + w + 20, y + 79 + 11);
    hand.click(x + w + 30, y + 79 - 4 + 26 + 11);
  });
  EXPECT_DOUBLE_EQ(lastValue(kMenu), 5. / 15.);

  // Keys: Down, Down lands on "Two" (past nothing); Return chooses it.
  withPopup(Row(kMenuRow), [&](xtest::XInput& hand, int, int, int, int) {
    hand.key("Down");
    hand.key("Down");
    hand.key("Return");
  });
  EXPECT_DOUBLE_EQ(lastValue(kMenu), 2. / 15.);
  const int chosen = count(kMenu, Kind::Perform);
  EXPECT_EQ(chosen, 3);

  // Escape, a click outside, a disabled item and the separator choose
  // nothing.
  withPopup(Row(kMenuRow), [&](xtest::XInput& hand, int, int, int, int) { hand.key("Escape"); });
  withPopup(Row(kMenuRow), [&](xtest::XInput& hand, int, int, int, int) { hand.click(1200, 1000); });
  withPopup(Row(kMenuRow), [&](xtest::XInput& hand, int x, int y, int, int) {
    hand.click(x + 30, y + 57 + 11);  // "Three", disabled
    hand.click(x + 30, y + 48 + 4);   // the separator
    hand.key("Escape");
  });
  EXPECT_EQ(count(kMenu, Kind::Perform), chosen);
  // Every menu opened by a press on the button ended its gesture.
  EXPECT_EQ(count(kMenu, Kind::Begin), 6);
  EXPECT_EQ(count(kMenu, Kind::End), 6);
}

TEST_F(EditorHost, TheTextFieldTakesTypingAndEnter)
{
  open();
  click(Row(kTypeRow));
  std::string error;
  EXPECT_TRUE(editor->screenshot(ArtefactPath("fixture-text-field"), error)) << error;
  // The field opens with its text selected: typing replaces it; letters a
  // number field cannot hold are refused.
  input.type("4x2");
  loop.runFor(50);
  input.key("Return");
  loop.runFor(100);
  EXPECT_DOUBLE_EQ(lastValue(kText), 0.42);
  EXPECT_EQ(count(kText, Kind::Begin), 1);
  EXPECT_EQ(count(kText, Kind::End), 1);

  // Escape leaves the value alone.
  click(Row(kTypeRow));
  input.type("7");
  input.key("Escape");
  loop.runFor(100);
  EXPECT_EQ(count(kText, Kind::Perform), 1);
  EXPECT_EQ(count(kText, Kind::End), 2);
}

TEST_F(EditorHost, TheTextFieldTakesEachKeyOnceWhicheverWayItArrives)
{
  // The host's codes for Return and Escape.
  constexpr int16_t kHostReturn = 4;
  constexpr int16_t kHostEscape = 6;
  open();
  auto** view = editor->view();
  click(Row(kTypeRow));

  // A host that forwards the keys the X server also delivers: each one types
  // once, in either order, and the copy of the Return that closed the field
  // does not go on to the editor.
  EXPECT_EQ((*view)->view.on_key_down(view, '5', 0, 0), V3_OK);
  input.key("5");
  loop.runFor(100);
  input.key("7");
  loop.runFor(100);
  EXPECT_EQ((*view)->view.on_key_down(view, '7', 0, 0), V3_OK);
  EXPECT_EQ((*view)->view.on_key_down(view, 0, kHostReturn, 0), V3_OK);
  input.key("Return");
  loop.runFor(100);
  EXPECT_DOUBLE_EQ(lastValue(kText), 0.57);
  EXPECT_EQ(count(kText, Kind::Perform), 1);
  EXPECT_EQ(count(kText, Kind::End), 1);
  EXPECT_FALSE(edited(kKeys)) << "a key went on to the editor";

  // Keys from the host alone edit the field too; Escape leaves the value.
  click(Row(kTypeRow));
  EXPECT_EQ((*view)->view.on_key_down(view, '9', 0, 0), V3_OK);
  input.key("Escape");
  loop.runFor(100);
  EXPECT_EQ((*view)->view.on_key_down(view, 0, kHostEscape, 0), V3_OK);
  loop.runFor(50);
  EXPECT_EQ(count(kText, Kind::Perform), 1);
  EXPECT_EQ(count(kText, Kind::End), 2);
  EXPECT_FALSE(edited(kKeys)) << "a key went on to the editor";

  click(Row(kTypeRow));
  EXPECT_EQ((*view)->view.on_key_down(view, '3', 0, 0), V3_OK);
  EXPECT_EQ((*view)->view.on_key_down(view, 0, kHostReturn, 0), V3_OK);
  loop.runFor(50);
  EXPECT_DOUBLE_EQ(lastValue(kText), 0.03);
  EXPECT_FALSE(edited(kKeys)) << "a key went on to the editor";
}

TEST_F(EditorHost, TheEditorsSizeRequestReachesTheFrame)
{
  open();
  click(Row(kBiggerRow));
  ASSERT_FALSE(editor->frame().resizeRequests().empty());
  const v3_view_rect asked = editor->frame().resizeRequests().back();
  EXPECT_EQ(asked.right - asked.left, 600);
  EXPECT_EQ(asked.bottom - asked.top, 400);
  EXPECT_EQ(editor->width(), 600);
  auto** view = editor->view();
  v3_view_rect size{};
  EXPECT_EQ((*view)->view.get_size(view, &size), V3_OK);
  EXPECT_EQ(size.right, 600);
  EXPECT_EQ(size.bottom, 400);
  loop.runFor(200);
  std::string error;
  EXPECT_TRUE(editor->screenshot(ArtefactPath("fixture-editor-bigger"), error)) << error;
  // The larger window is drawn to its corner.
  const Point corner = screen({590, 390});
  EXPECT_EQ(input.pixel(corner.x, corner.y), 0x22262Eu);
}

TEST_F(EditorHost, TheViewIsRemovedAndAttachedAgain)
{
  open();
  EXPECT_EQ(loop.eventHandlerCount(), 1u);
  EXPECT_EQ(loop.timerCount(), 2u);  // the redraw and the UI timer
  ASSERT_TRUE(editor->detach());
  // The UI timer stays with the frame; the editor's own registrations go.
  EXPECT_EQ(loop.eventHandlerCount(), 0u);
  EXPECT_EQ(loop.timerCount(), 1u);
  ASSERT_TRUE(editor->attach());
  loop.runFor(300);
  EXPECT_EQ(loop.eventHandlerCount(), 1u);
  drag(kKnobBCentre, 0, -40);
  EXPECT_NEAR(lastValue(kKnobB), 0.6, 0.02);
  EXPECT_EQ(count(kKnobB, Kind::Begin), 1);
}

TEST_F(EditorHost, TwentyOpeningsLeaveNothingRegistered)
{
  for (int i = 0; i < 20; ++i)
  {
    std::string error;
    auto window = vst3host::EditorWindow::open(*plugin, loop, "cycle", error);
    ASSERT_TRUE(window) << error;
    loop.runFor(40);
    window.reset();
    ASSERT_EQ(loop.eventHandlerCount(), 0u) << "opening " << i;
    ASSERT_EQ(loop.timerCount(), 0u) << "opening " << i;
    ASSERT_EQ(loop.referenceCount(), 0u) << "opening " << i;
  }
}

TEST_F(EditorHost, AHostThatNeverSignalsTheDescriptorStillDrivesTheEditor)
{
  loop.setSignalDescriptors(false);
  open();
  drag(kKnobACentre, 0, 40);
  EXPECT_NEAR(lastValue(kKnobA), 0.4, 0.02);
  std::string error;
  EXPECT_TRUE(editor->screenshot(ArtefactPath("fixture-editor-unsignalled"), error)) << error;
  const Point corner = screen({8, 290});
  EXPECT_EQ(input.pixel(corner.x, corner.y), 0x22262Eu);
}

TEST_F(EditorHost, TheViewNamesTheParameterUnderAPoint)
{
  open();
  auto** view = editor->view();
  void* face = nullptr;
  ASSERT_EQ((*view)->query_interface(view, v3_plugin_view_parameter_finder_iid, &face), V3_OK);
  auto* finder = tableOf<v3_plugin_view_parameter_finder_cpp>(face);
  v3_param_id id = 99;
  EXPECT_EQ(finder->finder.find_parameter(face, kKnobBCentre.x, kKnobBCentre.y, &id), V3_OK);
  EXPECT_EQ(id, kKnobB);
  EXPECT_EQ(finder->finder.find_parameter(face, Row(kMenuRow).x, Row(kMenuRow).y, &id), V3_OK);
  EXPECT_EQ(id, kMenu);
  EXPECT_EQ(finder->finder.find_parameter(face, 8, 290, &id), V3_FALSE);
  finder->unref(face);
}

// Dialogs through the desktop's dialog program: a stand-in zenity on PATH
// records its arguments and gives the answer.
class EditorDialogs : public EditorHost
{
protected:
  void SetUp() override
  {
    EditorHost::SetUp();
    folder = std::filesystem::temp_directory_path() / ("kelva-zenity-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    previousPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", folder.c_str(), 1);
  }
  void TearDown() override
  {
    setenv("PATH", previousPath.c_str(), 1);
    std::filesystem::remove_all(folder);
    EditorHost::TearDown();
  }
  // A zenity that writes its arguments, one a line, prints `output` and
  // exits with `status`.
  void fakeZenity(const std::string& output, int status)
  {
    const std::string script = (folder / "zenity").string();
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (folder / "args").string() << "'\nprintf '" << output
        << "'\nexit " << status << "\n";
    out.close();
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  std::vector<std::string> arguments() const
  {
    std::ifstream in(folder / "args");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

  std::filesystem::path folder;
  std::string previousPath;
};

TEST_F(EditorDialogs, AMessageBoxAsksZenity)
{
  fakeZenity("No\\n", 1);
  open();
  click(Row(kAskRow));
  loop.runUntil([&] { return edited(kAnswer); }, 5000);
  // zenity's extra button "No": the answer No (7).
  EXPECT_DOUBLE_EQ(lastValue(kAnswer), 7 / 10.);
  const std::vector<std::string> expected{"--question",      "--ok-label=Yes",         "--cancel-label=Cancel",
                                          "--extra-button=No", "--title=Fixture", "--text=Keep the change?",
                                          "--no-markup"};
  EXPECT_EQ(arguments(), expected);
}

TEST_F(EditorDialogs, AFilePromptAsksZenityAndCancelIsNoChoice)
{
  using LastPath = const char* (*)();
  const auto lastPath = fixtureSymbol<LastPath>(*module, "EditorFixtureLastPath");
  ASSERT_NE(lastPath, nullptr);
  fakeZenity("/tmp/chosen file.fxp\\n", 0);
  open();
  click(Row(kOpenRow));
  loop.runUntil([&] { return edited(kFile); }, 5000);
  EXPECT_DOUBLE_EQ(lastValue(kFile), 1.);
  EXPECT_STREQ(lastPath(), "/tmp/chosen file.fxp");
  const std::vector<std::string> expected{"--file-selection", "--title=Open File", "--filename=/tmp/start.fxp",
                                          "--file-filter=*.fxp", "--file-filter=*"};
  EXPECT_EQ(arguments(), expected);

  fakeZenity("", 1);
  click(Row(kOpenRow));
  loop.runUntil([&] { return count(kFile, Kind::Perform) == 2; }, 5000);
  EXPECT_DOUBLE_EQ(lastValue(kFile), 0.);
  EXPECT_STREQ(lastPath(), "");
}
