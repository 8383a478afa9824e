// Menus, text fields, message boxes, file prompts and the browser, answered
// from the headless platform's script.

#include "graphics_fixture.h"

namespace
{
using Log = std::vector<std::string>;

// A probe with one slot bound to `paramIdx` on a small editor.
class PromptEditor : public TestDelegate
{
public:
  // The slot is bound to `paramIdx`; the tests use -1 for a slot that keeps free text, read back
  // from `probe->typed`, instead of writing a parameter.
  explicit PromptEditor(int paramIdx = -1) : TestDelegate(3)
  {
    width = 200;
    height = 100;
    GetParam(0)->InitDouble("Time", 100., 0., 1000., 0.1);
    GetParam(1)->InitInt("Voices", 8, 1, 64);
    GetParam(2)->InitEnum("Mode", 1, {"Poly", "Mono", "Legato"});
    // `probe` stays null until this layout function runs, so each test reads it only after
    // `Open()`.
    SetLayoutFunc([this, paramIdx](IGraphics* g) {
      probe = static_cast<Probe*>(g->AttachControl(new Probe(IRECT(10, 10, 90, 50), {paramIdx})));
    });
  }
  Probe* probe = nullptr;
};
} // namespace

TEST(Prompts, AMenuChoiceReachesTheControlWithTheMenuThatHoldsIt)
{
  PromptEditor d;
  IGraphicsHeadless& window = d.Open();
  IPopupMenu menu("Programs");
  menu.AddItem("Init");
  IPopupMenu* bank = new IPopupMenu("Bank");
  bank->AddItem("Strings");
  bank->AddItem("Brass", IPopupMenu::kAppend, IPopupMenu::kDisabled);
  bank->AddItem("Choir");
  menu.AddItem("Bank", bank);
  menu.AddSeparator();

  // Each case queues one menu answer and states what the popup call should give back.
  struct Case
  {
    // One index per menu level, outer menu first; an empty path chooses nothing.
    std::vector<int> path;
    // The menu that holds the chosen item, or null when no usable item was chosen.
    IPopupMenu* holder;
    int chosen;
  };
  // The menu's items are Init, Bank and a separator. {1, 2} picks Choir inside Bank, so the result
  // is `bank` with index 2. {0} picks Init in the outer menu. {1, 1} lands on the disabled Brass,
  // {2} on the separator and {1} on the submenu entry itself. These three and the empty path all
  // give null and -1.
  for (const Case& c : {Case{{1, 2}, bank, 2}, Case{{0}, &menu, 0}, Case{{1, 1}, nullptr, -1},
                        Case{{2}, nullptr, -1}, Case{{1}, nullptr, -1}, Case{{}, nullptr, -1}})
  {
    window.GetScript().menus.push_back(c.path);
    IPopupMenu* returned = d.UI().CreatePopupMenu(*d.probe, menu, IRECT(10, 10, 90, 50));
    EXPECT_EQ(returned, c.holder) << testing::PrintToString(c.path);
    EXPECT_EQ(d.probe->chosenMenu, c.holder) << testing::PrintToString(c.path);
    EXPECT_EQ(d.probe->chosen, c.chosen) << testing::PrintToString(c.path);
  }
  // There are six calls, and each logs the title of the menu shown.
  EXPECT_EQ(window.GetLog().size(), 6u);
  EXPECT_EQ(window.GetLog()[0], "menu Programs");
}

TEST(Prompts, TextFieldsTakeWhatTheParameterCanHold)
{
  struct Case
  {
    int paramIdx;
    const char* typed;
    const char* stored;   // the parameter's display afterwards, or the free text
  };
  // Time keeps 250.5 and drops the trailing unit. 12345678 is clamped to Time's maximum of 1000.
  // For Voices, "1.5" is expected to display 15, and -3 is clamped to the minimum of 1. The free
  // text, multi-byte characters included, reaches the probe unchanged.
  for (const Case& c : {Case{0, "250.5ms", "250.5"}, Case{0, "12345678", "1000.0"}, Case{1, "1.5", "15"},
                        Case{1, "-3", "1"}, Case{-1, "Pad \xE2\x80\x93 warm", "Pad \xE2\x80\x93 warm"}})
  {
    PromptEditor d(c.paramIdx);
    IGraphicsHeadless& window = d.Open();
    window.GetScript().texts.push_back(c.typed);
    d.UI().CreateTextEntry(*d.probe, IText(), IRECT(10, 10, 90, 50), "", 0);
    if (c.paramIdx < 0)
      EXPECT_EQ(d.probe->typed, c.stored) << c.typed;
    else
    {
      std::string display;
      d.GetParam(c.paramIdx)->GetDisplay(display);
      EXPECT_EQ(display, c.stored) << c.typed;
      // A committed edit reaches the host wrapped in a begin and an end entry for that parameter.
      EXPECT_EQ(d.host.front(), "begin " + std::to_string(c.paramIdx)) << c.typed;
      EXPECT_EQ(d.host.back(), "end " + std::to_string(c.paramIdx)) << c.typed;
    }
    // The field is closed once its scripted answer has been taken.
    EXPECT_EQ(d.UI().GetControlInTextEntry(), nullptr);
  }

  // Cancelled: nothing changes and the host hears nothing.
  PromptEditor d(0);
  IGraphicsHeadless& window = d.Open();
  // A null answer stands for a cancelled field.
  window.GetScript().texts.push_back(std::nullopt);
  d.UI().CreateTextEntry(*d.probe, IText(), IRECT(10, 10, 90, 50), "100", 0);
  EXPECT_EQ(d.GetParam(0)->Value(), 100.);
  EXPECT_TRUE(d.host.empty());
}

TEST(Prompts, AnOpenTextFieldEndsBeforeTheWheelTurns)
{
  PromptEditor d(-1);
  IGraphicsHeadless& window = d.Open();
  d.UI().CreateTextEntry(*d.probe, IText(), IRECT(10, 10, 90, 50), "Strings", 0);
  ASSERT_NE(window.GetTextField(), nullptr);
  EXPECT_EQ(window.GetTextField()->initial, "Strings");
  // Turning the wheel first commits the open field with its current text. Only then does the probe
  // get the wheel event.
  window.Wheel(50, 30, 1.f);
  EXPECT_EQ(window.GetTextField(), nullptr);
  EXPECT_EQ(d.probe->typed, "Strings");
  EXPECT_EQ(d.probe->events, (Log{"wheel"}));
}

TEST(Prompts, AParameterPromptListsTextsOrAsksForANumber)
{
  // An enumerated parameter: its texts, the current one checked.
  PromptEditor listed(2);
  IGraphicsHeadless& window = listed.Open();
  // Prompts start disabled, as the last case in this test shows, so each probe turns them on
  // first.
  listed.probe->DisablePrompt(false);
  // Index 2 chooses Legato. The menu is built while Mono, the current value at index 1, is
  // checked.
  window.GetScript().menus.push_back({2});
  listed.probe->PromptUserInput(0);
  EXPECT_EQ(window.GetLog(), (Log{"menu Mode"}));
  IPopupMenu& menu = listed.UI().GetPromptMenu();
  ASSERT_EQ(menu.NItems(), 3);
  EXPECT_TRUE(menu.GetItem(1)->GetChecked());
  EXPECT_FALSE(menu.GetItem(0)->GetChecked());
  EXPECT_EQ(listed.GetParam(2)->Int(), 2);

  // A number: a field initialised with the value shown.
  PromptEditor typed(0);
  IGraphicsHeadless& field = typed.Open();
  typed.probe->DisablePrompt(false);
  typed.probe->PromptUserInput(0);
  // The field opens with the parameter's display text, "100.0".
  EXPECT_EQ(field.GetLog(), (Log{"text 0 100.0"}));
  field.TypeText("20");
  EXPECT_EQ(typed.GetParam(0)->Value(), 20.);

  // Prompts are off by default.
  PromptEditor off(0);
  IGraphicsHeadless& quiet = off.Open();
  off.probe->PromptUserInput(0);
  EXPECT_TRUE(quiet.GetLog().empty());
}

TEST(Prompts, MessageBoxesFilesAndTheBrowserPassThrough)
{
  PromptEditor d;
  IGraphicsHeadless& window = d.Open();
  IGraphics& g = d.UI();

  // The scripted answer is returned and is also passed to the completion callback.
  window.GetScript().messageBoxes.push_back(kYES);
  EMsgBoxResult completed = kNoResult;
  EXPECT_EQ(g.ShowMessageBox("Overwrite?", "Save Bank", kMB_YESNOCANCEL,
                             [&](EMsgBoxResult result) { completed = result; }),
            kYES);
  EXPECT_EQ(completed, kYES);
  // Unscripted: the answer that dismisses the box.
  EXPECT_EQ(g.ShowMessageBox("Cannot load file!", "Error", kMB_OK), kOK);
  EXPECT_EQ(g.ShowMessageBox("Really?", "Question", kMB_YESNO), kNO);

  // Three answers are queued and used in order: an opened file, a cancel, then a folder for the
  // save.
  window.GetScript().files.push_back("/home/user/banks/strings.fxb");
  window.GetScript().files.push_back(std::nullopt);
  window.GetScript().files.push_back("/home/user/programs");
  std::string name = "init.fxb", folder = "/tmp";
  std::string completedPath;
  EXPECT_TRUE(g.PromptForFile(name, folder, EFileAction::Open, "fxb",
                              [&](const std::string& n, const std::string& p) { completedPath = p + "/" + n; }));
  EXPECT_EQ(completedPath, "/home/user/banks/strings.fxb");
  EXPECT_FALSE(g.PromptForFile(name, folder, EFileAction::Open, "fxb"));
  // After the cancel, `name` still holds the file part of the first answer.
  EXPECT_EQ(name, "strings.fxb");
  EXPECT_TRUE(g.PromptForFile(name, folder, EFileAction::Save, ""));
  EXPECT_EQ(folder, "/home/user/programs");

  EXPECT_TRUE(g.OpenURL("https://example.org/"));
  // An empty URL is refused and leaves no line in the log.
  EXPECT_FALSE(g.OpenURL(""));
  EXPECT_EQ(window.GetLog(), (Log{"message Save Bank: Overwrite?", "message Error: Cannot load file!",
                                  "message Question: Really?", "file open fxb", "file open fxb", "file save ",
                                  "url https://example.org/"}));
}
