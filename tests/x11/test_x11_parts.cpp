// The X11 back end's parts that need no display: one line of text being
// edited, the keys of X key symbols, the pairing of keys that come both
// through the host and from the X server, and the dialog programs'
// command lines and answers.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "X11Dialogs.h"
#include "X11Keys.h"
#include "X11TextEdit.h"

using x11::TextEdit;
using Action = TextEdit::Action;

namespace
{
// One key press as X reports it: the key symbol, the text it types (empty for keys that type
// nothing), and the modifier mask such as `ShiftMask` or `ControlMask`.
struct Stroke
{
  KeySym keysym;
  const char* text;
  unsigned state;
};

// Builds an edit from `initial` and an optional acceptance check, feeds it every stroke in order
// through `Key`, and returns the result. The action each `Key` call returns is dropped.
TextEdit Typed(const std::string& initial, std::initializer_list<Stroke> strokes, TextEdit::Accepts accepts = {})
{
  TextEdit edit(initial, std::move(accepts));
  for (const Stroke& s : strokes)
    edit.Key(s.keysym, s.text, s.state);
  return edit;
}
} // namespace

TEST(TextEdit, KeysEditTheLineAsInAnyTextField)
{
  struct Case
  {
    const char* what;
    std::string initial;
    std::vector<Stroke> strokes;
    std::string text;
    size_t cursor;
  };
  // The field opens with its whole text selected, so in the first case "4" replaces "50.00" and
  // "2" follows, giving "42" with the cursor at 2. Case five traces as End to 4, then two
  // Shift+Left to select "cd", then "z" replaces them, giving "abz" at 3.
  const Case cases[] = {
    {"typing replaces the selected start", "50.00", {{XK_4, "4", 0}, {XK_2, "2", 0}}, "42", 2},
    {"left collapses the selection first", "abc", {{XK_Left, "", 0}, {XK_x, "x", 0}}, "xabc", 1},
    {"end, then backspace", "abc", {{XK_End, "", 0}, {XK_BackSpace, "", 0}}, "ab", 2},
    {"home, then delete", "abc", {{XK_Home, "", 0}, {XK_Delete, "", 0}}, "bc", 0},
    {"shift+left selects, typing replaces",
     "abcd",
     {{XK_End, "", 0}, {XK_Left, "", ShiftMask}, {XK_Left, "", ShiftMask}, {XK_z, "z", 0}},
     "abz",
     3},
    {"control+a selects all", "abc", {{XK_End, "", 0}, {XK_a, "a", ControlMask}, {XK_q, "q", 0}}, "q", 1},
    {"backspace takes a whole character", "n\xC3\xA4", {{XK_End, "", 0}, {XK_BackSpace, "", 0}}, "n", 1},
    {"left steps over a whole character", "\xC3\xA4", {{XK_End, "", 0}, {XK_Left, "", 0}, {XK_b, "b", 0}},
     "b\xC3\xA4", 1},
    {"backspace at the start does nothing", "ab", {{XK_Home, "", 0}, {XK_BackSpace, "", 0}}, "ab", 0},
  };
  for (const Case& c : cases)
  {
    // Puts the case's description into any failure reported during this iteration.
    SCOPED_TRACE(c.what);
    // No acceptance check is given here, so every typed character is taken.
    TextEdit edit(c.initial);
    for (const Stroke& s : c.strokes)
      edit.Key(s.keysym, s.text, s.state);
    EXPECT_EQ(edit.Text(), c.text);
    EXPECT_EQ(edit.CursorPos(), c.cursor);
  }
}

TEST(TextEdit, EnterCommitsEscapeCancelsAndRefusedTypingChangesNothing)
{
  TextEdit edit("12");
  EXPECT_EQ(edit.Key(XK_Return, "", 0), Action::Commit);
  EXPECT_EQ(edit.Key(XK_KP_Enter, "", 0), Action::Commit);
  EXPECT_EQ(edit.Key(XK_Escape, "", 0), Action::Cancel);
  EXPECT_EQ(edit.Key(XK_F1, "", 0), Action::Nothing);

  // A field for a number of at most three characters.
  auto digits = [](const std::string& s) {
    return s.size() <= 3 && s.find_first_not_of("0123456789.-+") == std::string::npos;
  };
  const TextEdit number = Typed("", {{XK_1, "1", 0}, {XK_x, "x", 0}, {XK_2, "2", 0}, {XK_3, "3", 0}, {XK_4, "4", 0}},
                                digits);
  EXPECT_EQ(number.Text(), "123");
}

TEST(X11Keys, KeySymbolsGiveTheEditorsKeys)
{
  struct Case
  {
    KeySym keysym;
    int vk;
    const char* text;
  };
  // Letters map to the upper-case letter's code whatever their case, and keypad digits have codes
  // of their own but type the same digit text. Keys such as comma and ä have no code (0) yet still
  // give text, while keys that type nothing give empty text.
  const Case cases[] = {
    {XK_a, 'A', "a"},          {XK_A, 'A', "A"},         {XK_5, '5', "5"},       {XK_space, 32, " "},
    {XK_Return, 13, ""},       {XK_KP_Enter, 13, ""},    {XK_Escape, 27, ""},    {XK_BackSpace, 8, ""},
    {XK_Tab, 9, ""},           {XK_Left, 37, ""},        {XK_Up, 38, ""},        {XK_Right, 39, ""},
    {XK_Down, 40, ""},         {XK_Prior, 33, ""},       {XK_Next, 34, ""},      {XK_Home, 36, ""},
    {XK_End, 35, ""},          {XK_Insert, 45, ""},      {XK_Delete, 46, ""},    {XK_F1, 112, ""},
    {XK_F12, 123, ""},         {XK_KP_0, 96, "0"},       {XK_KP_9, 105, "9"},    {XK_KP_Decimal, 110, "."},
    {XK_KP_Add, 107, "+"},     {XK_KP_Subtract, 109, "-"}, {XK_Shift_L, 16, ""}, {XK_Control_R, 17, ""},
    {XK_Alt_L, 18, ""},        {XK_Num_Lock, 144, ""},   {XK_comma, 0, ","},     {XK_adiaeresis, 0, "\xC3\xA4"},
    {0x10020AC, 0, "\xE2\x82\xAC"},  // the euro sign's Unicode symbol
  };
  for (const Case& c : cases)
  {
    // Prints the key symbol in hex in any failure from this case.
    SCOPED_TRACE(testing::Message() << std::hex << c.keysym);
    EXPECT_EQ(x11::VirtualKeyOf(c.keysym), c.vk);
    EXPECT_EQ(x11::TextOf(c.keysym), c.text);
  }
}

TEST(X11Keys, AKeyThatCameTheOtherWayMomentsBeforeIsItsCopy)
{
  using Source = x11::KeyDeduplicator::Source;
  // `ret` carries no text while `retWithText` carries '\r', so the check at the Return case shows
  // that pairing goes by the virtual key alone.
  IKeyPress a;
  a.VK = 'A';
  a.utf8[0] = 'a';
  IKeyPress ret;
  ret.VK = 13;
  IKeyPress retWithText = ret;
  retWithText.utf8[0] = '\r';

  x11::KeyDeduplicator keys;
  bool handled = false;
  keys.Record(Source::Host, a, false, 1000., true);
  // The Host stroke at 1000 ms is matched by the same key from the Window 50 ms later, and
  // `handled` comes back as the value recorded with the first stroke.
  EXPECT_TRUE(keys.IsCopy(Source::Window, a, false, 1050., handled));
  EXPECT_TRUE(handled);
  // The copy consumed the first: the next one is new.
  EXPECT_FALSE(keys.IsCopy(Source::Window, a, false, 1060., handled));
  // Same way twice is two strokes; up is not down; too late is new.
  keys.Record(Source::Window, a, false, 2000., false);
  // The stroke recorded at 2000 ms has the same source here, so it is no copy; the next check is a
  // key up rather than a down; the last comes 1 ms past `kWindowMs`.
  EXPECT_FALSE(keys.IsCopy(Source::Window, a, false, 2010., handled));
  EXPECT_FALSE(keys.IsCopy(Source::Host, a, true, 2010., handled));
  EXPECT_FALSE(keys.IsCopy(Source::Host, a, false, 2000. + x11::KeyDeduplicator::kWindowMs + 1., handled));
  // A virtual key names the key whatever text either way gives it.
  keys.Record(Source::Window, ret, false, 3000., false);
  // `handled` is false because the matched Window stroke was recorded with false.
  EXPECT_TRUE(keys.IsCopy(Source::Host, retWithText, false, 3001., handled));
  EXPECT_FALSE(handled);
  // A held key's repeats pair up one by one.
  for (int i = 0; i < 5; ++i)
  {
    // Each repeat is recorded 30 ms after the last and matched 1 ms later, and each match consumes
    // its record, so the five pairs match one to one.
    keys.Record(Source::Window, a, false, 4000. + 30 * i, true);
    EXPECT_TRUE(keys.IsCopy(Source::Host, a, false, 4001. + 30 * i, handled));
  }
}

TEST(X11Dialogs, MessageBoxesAskZenityOrKDialogWithTheirOwnButtons)
{
  using x11::DialogTool;
  // Nothing passes through a shell: whatever the text holds arrives as one
  // argument.
  const std::string text = "Cannot load \"a b.fxp\"; $(rm -rf ~) `x` 'y'";
  // Each command is an argument vector whose first element is the program. The text's quotes,
  // semicolon and `$(...)` appear unchanged inside the single "--text=" element.
  const std::vector<std::string> zenity = x11::MessageBoxCommand(DialogTool::Zenity, text, "Error", kMB_OK);
  EXPECT_EQ(zenity, (std::vector<std::string>{"zenity", "--error", "--title=Error", "--text=" + text, "--no-markup"}));
  // With Zenity, OK/Cancel becomes a question whose two buttons are relabelled OK and Cancel.
  EXPECT_EQ(x11::MessageBoxCommand(DialogTool::Zenity, "t", "Kelva", kMB_OKCANCEL),
            (std::vector<std::string>{"zenity", "--question", "--ok-label=OK", "--cancel-label=Cancel", "--title=Kelva",
                                      "--text=t", "--no-markup"}));
  // KDialog takes the title and the text as separate arguments rather than "--option=value".
  EXPECT_EQ(x11::MessageBoxCommand(DialogTool::KDialog, text, "Kelva", kMB_YESNOCANCEL),
            (std::vector<std::string>{"kdialog", "--title", "Kelva", "--yesnocancel", text}));
  // Retry/Cancel has no KDialog box of its own, so it is a yes/no box with its buttons relabelled.
  EXPECT_EQ(x11::MessageBoxCommand(DialogTool::KDialog, "t", "Kelva", kMB_RETRYCANCEL),
            (std::vector<std::string>{"kdialog", "--title", "Kelva", "--yes-label", "Retry", "--no-label", "Cancel",
                                      "--yesno", "t"}));

  struct Answer
  {
    DialogTool tool;
    EMsgBoxType type;
    int exit;
    const char* output;
    EMsgBoxResult result;
  };
  // For Zenity, exit 0 is the first button, while exit 1 is No when the output is "No\n" and
  // Cancel when it is empty. An OK-only box is `kOK` even on exit 1. For KDialog, exit 1 is No and
  // exit 2 is Cancel.
  const Answer answers[] = {
    {DialogTool::Zenity, kMB_OK, 1, "", kOK},
    {DialogTool::Zenity, kMB_OKCANCEL, 0, "", kOK},
    {DialogTool::Zenity, kMB_OKCANCEL, 1, "", kCANCEL},
    {DialogTool::Zenity, kMB_YESNO, 1, "", kNO},
    {DialogTool::Zenity, kMB_YESNOCANCEL, 0, "", kYES},
    {DialogTool::Zenity, kMB_YESNOCANCEL, 1, "No\n", kNO},
    {DialogTool::Zenity, kMB_YESNOCANCEL, 1, "", kCANCEL},   // Cancel, or the window closed
    {DialogTool::Zenity, kMB_YESNOCANCEL, -1, "", kCANCEL},  // the program failed
    {DialogTool::Zenity, kMB_RETRYCANCEL, 0, "", kRETRY},
    {DialogTool::KDialog, kMB_YESNOCANCEL, 1, "", kNO},
    {DialogTool::KDialog, kMB_YESNOCANCEL, 2, "", kCANCEL},
  };
  for (const Answer& a : answers)
    EXPECT_EQ(x11::MessageBoxAnswer(a.tool, a.type, a.exit, a.output), a.result)
      << int(a.tool) << " " << a.type << " " << a.exit;
}

TEST(X11Dialogs, FilePromptsStartAtTheSuggestionAndAFolderIsChosenAsSuch)
{
  using x11::DialogTool;
  // The folder and the suggested file are joined with a slash into `--filename`. A save adds
  // overwrite confirmation, and the extension becomes a filter followed by a catch-all "*".
  EXPECT_EQ(x11::FileDialogCommand(DialogTool::Zenity, EFileAction::Save, "/home/u/Music", "Pad.fxp", "fxp"),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Save File",
                                      "--filename=/home/u/Music/Pad.fxp", "--save", "--confirm-overwrite",
                                      "--file-filter=*.fxp", "--file-filter=*"}));
  // A save with no file and no extension chooses a folder: the filename ends in a slash and
  // `--directory` is added.
  EXPECT_EQ(x11::FileDialogCommand(DialogTool::Zenity, EFileAction::Save, "/home/u", "", ""),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Choose Folder", "--filename=/home/u/",
                                      "--directory"}));
  // An empty folder becomes "." for KDialog, and the extension becomes the pattern "*.fxb".
  EXPECT_EQ(x11::FileDialogCommand(DialogTool::KDialog, EFileAction::Open, "", "", "fxb"),
            (std::vector<std::string>{"kdialog", "--title", "Open File", "--getopenfilename", ".", "*.fxb"}));
  // Exit 0 gives the path with its trailing newline removed and the space kept; a nonzero exit, or
  // exit 0 with only a newline, gives no choice.
  EXPECT_EQ(x11::FileDialogAnswer(0, "/tmp/a b.fxp\n"), std::optional<std::string>("/tmp/a b.fxp"));
  EXPECT_EQ(x11::FileDialogAnswer(1, ""), std::nullopt);
  EXPECT_EQ(x11::FileDialogAnswer(0, "\n"), std::nullopt);
}
