// Message boxes, file prompts and the browser on a desktop without a dialog
// program: the back end draws the box and the typed-path prompt itself, and
// they answer the keys and the pointer; an address goes to xdg-open, which
// is not waited for.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "IGraphics.h"
#include "IGraphicsEditorDelegate.h"
#include "IGraphicsX11.h"
#include "x_session.h"

namespace
{
std::string ArtefactPath(const std::string& name)
{
  const std::string folder = std::string(KELVA_BUILD_DIR) + "/tests/x11-artefacts";
  std::filesystem::create_directories(folder);
  return folder + "/" + name + ".png";
}

class Delegate : public IGEditorDelegate
{
public:
  Delegate() : IGEditorDelegate(1) {}
};

// An editor window in a window of the test's own, with PATH pointing at a
// folder that holds no dialog program (and whatever a test puts there).
class Dialogs : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(x.ready());
    folder = std::filesystem::temp_directory_path() / ("kelva-dialogs-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    previousPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", folder.c_str(), 1);
    const unsigned long parent = input.makeWindow(300, 200);
    graphics = std::make_unique<IGraphics>(delegate, 300, 200, 60, 1.f,
                                           [](IGraphics& g) { return std::make_unique<IGraphicsX11>(g); });
    ASSERT_NE(graphics->OpenWindow(reinterpret_cast<void*>(parent)), nullptr);
  }
  void TearDown() override
  {
    if (graphics)
      graphics->CloseWindow();
    graphics.reset();
    setenv("PATH", previousPath.c_str(), 1);
    std::filesystem::remove_all(folder);
  }

  // Runs `ask` on this thread while another answers the popup it shows.
  template <class Ask, class Answer>
  void answered(Ask ask, Answer answer)
  {
    std::thread helper([&] {
      xtest::XInput hand;
      int x = 0, y = 0, w = 0, h = 0;
      if (hand.waitForPopup(x, y, w, h))
        answer(hand, x, y, w, h);
      else
        ADD_FAILURE() << "no popup showed";
    });
    ask();
    helper.join();
  }

  xtest::XSession x;
  xtest::XInput input;
  Delegate delegate;
  std::unique_ptr<IGraphics> graphics;
  std::filesystem::path folder;
  std::string previousPath;
};
} // namespace

TEST_F(Dialogs, WithoutADialogProgramTheBackEndDrawsTheMessageBox)
{
  struct Case
  {
    EMsgBoxType type;
    const char* key;
    EMsgBoxResult expected;
  };
  // Enter presses the rightmost button, Escape the one that cancels.
  const Case cases[] = {
    {kMB_OK, "Return", kOK},          {kMB_OK, "Escape", kOK},          {kMB_OKCANCEL, "Return", kOK},
    {kMB_OKCANCEL, "Escape", kCANCEL}, {kMB_YESNO, "Escape", kNO},       {kMB_YESNOCANCEL, "Return", kYES},
    {kMB_YESNOCANCEL, "Escape", kCANCEL}, {kMB_RETRYCANCEL, "Return", kRETRY},
  };
  for (const Case& c : cases)
  {
    EMsgBoxResult result = kNoResult;
    answered([&] { result = graphics->ShowMessageBox("Keep the change?", "Kelva", c.type); },
             [&](xtest::XInput& hand, int, int, int, int) { hand.key(c.key); });
    EXPECT_EQ(result, c.expected) << "type " << c.type << " key " << c.key;
  }

  // The pointer: "No" is the middle one of three buttons, 84 pixels wide,
  // 8 apart, 16 from the box's right and bottom edges.
  EMsgBoxResult result = kNoResult;
  answered([&] { result = graphics->ShowMessageBox("Cannot load file!", "Error", kMB_YESNOCANCEL); },
           [&](xtest::XInput& hand, int x, int y, int w, int h) {
             EXPECT_TRUE(hand.saveScreen(ArtefactPath("drawn-message-box"), x, y, w, h));
             hand.click(x + w - 16 - 84 - 8 - 42, y + h - 16 - 14);
           });
  EXPECT_EQ(result, kNO);
}

TEST_F(Dialogs, WithoutADialogProgramThePathIsTyped)
{
  std::string file = "start.fxp";
  std::string where = "/tmp";
  bool chosen = false;
  // The suggestion is selected: typing replaces it.
  answered([&] { chosen = graphics->PromptForFile(file, where, EFileAction::Open, "fxp"); },
           [&](xtest::XInput& hand, int x, int y, int w, int h) {
             hand.type("/tmp/typed.fxp");
             EXPECT_TRUE(hand.saveScreen(ArtefactPath("typed-path-prompt"), x, y, w, h));
             hand.key("Return");
           });
  EXPECT_TRUE(chosen);
  EXPECT_EQ(where, "/tmp");
  EXPECT_EQ(file, "typed.fxp");

  // Escape is no choice, and leaves the suggestion as it was.
  answered([&] { chosen = graphics->PromptForFile(file, where, EFileAction::Save, "fxp"); },
           [&](xtest::XInput& hand, int, int, int, int) {
             hand.type("/elsewhere/x.fxp");
             hand.key("Escape");
           });
  EXPECT_FALSE(chosen);
  EXPECT_EQ(file, "typed.fxp");

  // Saving without an extension chooses a folder.
  answered([&] { chosen = graphics->PromptForFile(file, where, EFileAction::Save, ""); },
           [&](xtest::XInput& hand, int, int, int, int) {
             hand.type("/tmp/bank/");
             hand.key("Return");
           });
  EXPECT_TRUE(chosen);
  EXPECT_EQ(where, "/tmp/bank");
  EXPECT_EQ(file, "");
}

TEST_F(Dialogs, AnAddressOpensWithoutWaitingForTheBrowser)
{
  const std::filesystem::path opened = folder / "opened";
  {
    std::ofstream script(folder / "xdg-open");
    script << "#!/bin/sh\nsleep 1\nprintf '%s' \"$1\" > '" << opened.string() << "'\n";
  }
  std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
  const std::string address = "https://www.orvane.example/music/vst.html?a=1&b=$(id)";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(graphics->OpenURL(address.c_str()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_TRUE(xtest::waitFor(
    [&] {
      std::ifstream in(opened);
      std::string got;
      std::getline(in, got);
      return got == address;
    },
    5000));

  // No xdg-open at all: the address is not opened, and nothing hangs.
  std::filesystem::remove(folder / "xdg-open");
  EXPECT_FALSE(graphics->OpenURL(address.c_str()));
}
