/*
 * Drives the editor's option menu headless through EditorRig and checks what each file,
 * configuration, MIDI and online command asks, shows and stores. Each entry of kCommandCases
 * prepares a fresh rig, queues scripted message-box answers and file-prompt replies, chooses a
 * menu path, and then compares the log lines that appear after the setup with the expected lines,
 * where "$HOME" and "$INI" have been expanded. Each case then runs its own check on the
 * instrument, the home folder or the configuration file. Separate tests cover the menu's entries
 * and their enabled and checked states, and the update check against a local HTTP server.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "../http/local_http_server.h"
#include "IKitByteChunk.h"
#include "IKitParameter.h"
#include "editor_fixture.h"
#include "kelva.commands.h"

namespace
{
// "$HOME" and "$INI" in a text become the test home's folder and its
// configuration file.
std::string expand(std::string text, const EditorHome& home)
{
  // Replaces every occurrence of each key in turn. The next search starts just past the inserted
  // value, so a value that itself contains a key is never rescanned. For example, with root "/r",
  // "$HOME/start.fxb" becomes "/r/start.fxb".
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"$HOME", home.root}, {"$INI", home.iniPath()}})
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  return text;
}

bool exists(const std::string& path)
{
  return std::filesystem::exists(path);
}

// What the home folder holds besides the configuration and the artwork.
std::vector<std::string> filesMadeIn(const std::string& root)
{
  // Lists only the top-level entries and skips ".config" and "Music", which the home fixture
  // itself creates. An empty result therefore means the command left no file or folder behind.
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(root))
    if (entry.path().filename() != ".config" && entry.path().filename() != "Music")
      made.push_back(entry.path().filename());
  return made;
}

std::string programFile(Kelva& kelva)
{
  // The exact bytes the instrument would write for its current program, so a file saved by a menu
  // command can be compared byte for byte.
  IByteChunk chunk;
  kelva.MakePresetFXPChunk(chunk);
  return std::string(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
}

std::string bankFile(Kelva& kelva)
{
  // The same comparison as programFile, but for the whole bank.
  IByteChunk chunk;
  kelva.MakeBankFXBChunk(chunk);
  return std::string(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
}

double volume(EditorRig& e)
{
  return e.kelva().GetParam(kVolume)->Value();
}

void setVolume(EditorRig& e, double plain)
{
  e.rig.setPlain(kVolume, plain);
}

std::string home(EditorRig& e, const std::string& name)
{
  return e.home.root + "/" + name;
}

// A bank of three named programs, saved at `path`; the instrument keeps
// them.
void saveThreeNamedPrograms(EditorRig& e, const std::string& path)
{
  // Counts down so that program 0 is current when the loop ends. Program p gets volume 0.1 * (p +
  // 1), that is 0.1, 0.2 and 0.3, and the name "Bank Program p". The "load bank" check expects
  // exactly these values.
  for (int p = 2; p >= 0; --p)
  {
    e.kelva().RestorePreset(p);
    setVolume(e, 0.1 * (p + 1));
    e.kelva().ModifyCurrentPreset(("Bank Program " + std::to_string(p)).c_str());
  }
  ASSERT_TRUE(e.kelva().SaveBankAsFXB(path.c_str()));
}

struct CommandCase
{
  // Names the case for SCOPED_TRACE. The fields that follow are as follows: an optional setup; the
  // item path handed to choose, through submenus; the message-box answers in the order they are
  // asked; the file-prompt replies, where nullopt cancels the prompt; and a check that may be
  // null.
  const char* what;
  std::function<void(EditorRig&)> before;
  std::vector<int> menu;
  std::vector<EMsgBoxResult> boxes;
  std::vector<std::optional<std::string>> files;
  // What the command showed and asked, after the menu ("$HOME", "$INI").
  std::vector<std::string> log;
  std::function<void(EditorRig&)> check;
};

const char* const kPasteQuestion = "message Paste Program: Do you really want to overwrite the current program?";
const char* const kInitQuestion = "message Initialize Program: Do you really want to initialize the current program?";
const char* const kReloadQuestion =
  "message Reload Configuration: The INI configuration file is:\n$INI\n\nDo you really want to reload it?";
const char* const kSaveConfigQuestion =
  "message Save Configuration: The INI configuration file is:\n$INI\n\nDo you really want to overwrite it?";
const char* const kLoadStartupQuestion =
  "message Load Startup Bank: The Startup Bank is:\n$HOME/start.fxb\n\nDo you really want to reload all programs?";
const char* const kUnselectQuestion =
  "message Unselect Startup Bank: The Startup Bank is:\n$HOME/start.fxb\n\nDo you really want to unselect it?";
const char* const kCannotLoad = "message Error: Cannot load file!";
const char* const kCannotSave = "message Error: Cannot save file!";

// Copies program 3 (volume 0.2, named "Source") through the menu, then moves to program 7 and sets
// its volume to 0.9. A paste then shows as the volume returning to 0.2 and the name becoming
// "Source".
void copiedLoudProgram(EditorRig& e)
{
  e.kelva().changePreset(3);
  setVolume(e, 0.2);
  e.kelva().ModifyCurrentPreset("Source");
  e.choose({File::kCopyProgram});
  e.kelva().changePreset(7);
  setVolume(e, 0.9);
}

void startupBankSelected(EditorRig& e, bool bankExists)
{
  // The bank file is written only when bankExists, but it is selected as the startup bank in both
  // cases. The rename afterwards makes a successful reload visible as program 0 being named "Bank
  // Program 0" again.
  if (bankExists)
    saveThreeNamedPrograms(e, home(e, "start.fxb"));
  e.kelva().setStartupFxb(home(e, "start.fxb").c_str());
  e.kelva().ModifyCurrentPreset("Renamed");
}

const CommandCase kCommandCases[] = {
  {"paste, confirmed", copiedLoudProgram, {File::kPasteProgram}, {kYES}, {}, {kPasteQuestion},
   [](EditorRig& e) {
     EXPECT_DOUBLE_EQ(volume(e), 0.2);
     EXPECT_STREQ(e.kelva().GetPresetName(7), "Source");
   }},
  {"paste, declined", copiedLoudProgram, {File::kPasteProgram}, {kNO}, {}, {kPasteQuestion},
   [](EditorRig& e) { EXPECT_DOUBLE_EQ(volume(e), 0.9); }},
  {"init, box closed: proceeds", [](EditorRig& e) { setVolume(e, 0.9); }, {File::kInitProgram}, {kCANCEL}, {},
   {kInitQuestion},
   [](EditorRig& e) {
     EXPECT_DOUBLE_EQ(volume(e), e.kelva().GetParam(kVolume)->GetDefault());
     EXPECT_STREQ(e.kelva().GetPresetName(0), "Init");
   }},
  {"init, declined", [](EditorRig& e) { setVolume(e, 0.9); }, {File::kInitProgram}, {kNO}, {}, {kInitQuestion},
   [](EditorRig& e) { EXPECT_DOUBLE_EQ(volume(e), 0.9); }},

  {"save program: illegal characters proposed as _",
   [](EditorRig& e) {
     setVolume(e, 0.3);
     e.kelva().ModifyCurrentPreset("A/B: C?");
   },
   {File::kSaveProgram}, {}, {"$HOME/saved.fxp"}, {"file save fxp"},
   [](EditorRig& e) {
     EXPECT_TRUE(e.window().prompts.back().ends_with("|A_B_ C_.fxp")) << e.window().prompts.back();
     EXPECT_EQ(ReadFile(home(e, "saved.fxp")), programFile(e.kelva()));
   }},
  {"save program: the extension is added", nullptr, {File::kSaveProgram}, {}, {"$HOME/plain"}, {"file save fxp"},
   [](EditorRig& e) { EXPECT_EQ(ReadFile(home(e, "plain.fxp")), programFile(e.kelva())); }},
  {"save program, cancelled", nullptr, {File::kSaveProgram}, {}, {std::nullopt}, {"file save fxp"},
   [](EditorRig& e) { EXPECT_TRUE(filesMadeIn(e.home.root).empty()); }},
  {"save program into a folder that does not exist", nullptr, {File::kSaveProgram}, {}, {"$HOME/gone/x.fxp"},
   {"file save fxp", kCannotSave}, [](EditorRig& e) { EXPECT_FALSE(exists(home(e, "gone"))); }},
  {"load program, read back byte for byte",
   [](EditorRig& e) {
     // Saves "Loaded" at volume 0.7 directly, then changes both the name and the volume so that
     // the load has something to restore.
     setVolume(e, 0.7);
     e.kelva().ModifyCurrentPreset("Loaded");
     ASSERT_TRUE(e.kelva().SavePresetAsFXP(home(e, "p.fxp").c_str()));
     e.kelva().ModifyCurrentPreset("Other");
     setVolume(e, 0.1);
   },
   {File::kLoadProgram}, {}, {"$HOME/p.fxp"}, {"file open fxp"},
   [](EditorRig& e) {
     EXPECT_DOUBLE_EQ(volume(e), 0.7);
     EXPECT_STREQ(e.kelva().GetPresetName(0), "Loaded");
     EXPECT_EQ(programFile(e.kelva()), ReadFile(home(e, "p.fxp")));
   }},
  {"load program, not a program: the folder is remembered all the same",
   [](EditorRig& e) {
     std::filesystem::create_directory(home(e, "sub"));
     std::ofstream(home(e, "sub/bad.fxp")) << "not a program";
   },
   {File::kLoadProgram}, {}, {"$HOME/sub/bad.fxp"}, {"file open fxp", kCannotLoad},
   [](EditorRig& e) {
     // After the failed load, each of these prompts must propose the "sub" folder. Each prompt is
     // cancelled with nullopt so that nothing is written and no answer is left queued.
     for (const int command : {File::kSaveProgram, File::kLoadBank, File::kDefaultProgramPath})
     {
       e.script().files.push_back(std::nullopt);
       e.choose({command});
       EXPECT_TRUE(e.window().prompts.back().starts_with(home(e, "sub") + "|")) << e.window().prompts.back();
     }
   }},

  {"save bank", nullptr, {File::kSaveBank}, {}, {"$HOME/all"}, {"file save fxb"},
   [](EditorRig& e) {
     // The bank's proposed file name is "Kelva.fxb". The reply "$HOME/all" has no extension, so
     // the file is written as all.fxb.
     EXPECT_TRUE(e.window().prompts.back().ends_with("|Kelva.fxb"));
     EXPECT_EQ(ReadFile(home(e, "all.fxb")), bankFile(e.kelva()));
   }},
  {"load bank",
   [](EditorRig& e) {
     saveThreeNamedPrograms(e, home(e, "b.fxb"));
     e.kelva().ModifyCurrentPreset("Renamed");
   },
   {File::kLoadBank}, {}, {"$HOME/b.fxb"}, {"file open fxb"},
   [](EditorRig& e) {
     EXPECT_STREQ(e.kelva().GetPresetName(0), "Bank Program 0");
     EXPECT_STREQ(e.kelva().GetPresetName(2), "Bank Program 2");
     for (int p = 0; p < 3; ++p)
     {
       // Switches to each program in turn, because the volume is a per-program value set by
       // saveThreeNamedPrograms.
       e.kelva().changePreset(p);
       EXPECT_DOUBLE_EQ(volume(e), 0.1 * (p + 1));
     }
   }},
  {"load bank, a program file", [](EditorRig& e) { e.kelva().SavePresetAsFXP(home(e, "p.fxp").c_str()); },
   {File::kLoadBank}, {}, {"$HOME/p.fxp"}, {"file open fxb", kCannotLoad}, nullptr},

  {"reload configuration, confirmed", [](EditorRig& e) { e.home.writeIni("[MIDI Global]\nMIDI Thru=true\n"); },
   {File::kReloadConfiguration}, {kYES}, {}, {kReloadQuestion},
   [](EditorRig& e) { EXPECT_TRUE(e.kelva().getMidiThru()); }},
  {"reload configuration that forces the GOD mode",
   [](EditorRig& e) { e.home.writeIni("[Kelva]\nForceGODMode=true\n"); }, {File::kReloadConfiguration}, {kYES}, {},
   {kReloadQuestion},
   [](EditorRig& e) {
     // The control visibility is checked only after one manual timer tick. Then the duct tape must
     // be shown and the GOD switch hidden under it.
     EXPECT_TRUE(e.kelva().isGODMode());
     e.tick();
     EXPECT_FALSE(e.controlOfKind<IBitmapControl>(panel::Kind::kDuctTape).IsHidden());
     EXPECT_TRUE(e.controlFor(kGODMode).IsHidden());
   }},
  {"reload configuration, box closed: only Yes reloads",
   [](EditorRig& e) { e.home.writeIni("[MIDI Global]\nMIDI Thru=true\n"); }, {File::kReloadConfiguration},
   {kCANCEL}, {}, {kReloadQuestion}, [](EditorRig& e) { EXPECT_FALSE(e.kelva().getMidiThru()); }},
  {"reload configuration, file gone", [](EditorRig& e) { std::filesystem::remove(e.home.iniPath()); },
   {File::kReloadConfiguration}, {kYES}, {},
   {kReloadQuestion, "message Problem with INI File: The INI file does not exist."}, nullptr},
  {"save configuration, confirmed", [](EditorRig& e) { e.kelva().setCCParam(7, kVolume); },
   {File::kSaveConfiguration}, {kYES}, {}, {kSaveConfigQuestion},
   [](EditorRig& e) {
     // Compares the whole file text, including the section order and the blank line after each
     // section, so any added key or reordering fails here.
     EXPECT_EQ(e.home.readIni(), "[Editor]\nScale=0.500000\n\n[MIDI Control]\nCC7=1\n\n"
                                 "[MIDI Global]\nIgnore Program Change=false\nMIDI Thru=false\n\n"
                                 "[Startup Bank]\nFile=\n\n");
   }},
  {"save configuration, declined", [](EditorRig& e) { e.kelva().setCCParam(7, kVolume); },
   {File::kSaveConfiguration}, {kNO}, {}, {kSaveConfigQuestion},
   [](EditorRig& e) { EXPECT_EQ(e.home.readIni(), ""); }},

  {"select startup bank", nullptr, {File::kSelectStartupBank}, {}, {"$HOME/start.fxb"}, {"file open fxb"},
   [](EditorRig& e) {
     // Selecting a bank stores only the startup bank section; nothing else is written to the file.
     EXPECT_EQ(e.kelva().getStartupBank(), home(e, "start.fxb"));
     EXPECT_EQ(e.home.readIni(), "[Startup Bank]\nFile=" + home(e, "start.fxb") + "\n\n");
   }},
  {"load startup bank, confirmed", [](EditorRig& e) { startupBankSelected(e, true); }, {File::kLoadStartupBank},
   {kYES}, {}, {kLoadStartupQuestion}, [](EditorRig& e) { EXPECT_STREQ(e.kelva().GetPresetName(0), "Bank Program 0"); }},
  {"load startup bank, declined", [](EditorRig& e) { startupBankSelected(e, true); }, {File::kLoadStartupBank},
   {kNO}, {}, {kLoadStartupQuestion}, [](EditorRig& e) { EXPECT_STREQ(e.kelva().GetPresetName(0), "Renamed"); }},
  {"load startup bank, missing", [](EditorRig& e) { startupBankSelected(e, false); }, {File::kLoadStartupBank},
   {kYES}, {}, {kLoadStartupQuestion, kCannotLoad},
   [](EditorRig& e) { EXPECT_STREQ(e.kelva().GetPresetName(0), "Renamed"); }},
  {"unselect startup bank, box closed: proceeds", [](EditorRig& e) { startupBankSelected(e, true); },
   {File::kUnselectStartupBank}, {kCANCEL}, {}, {kUnselectQuestion},
   [](EditorRig& e) {
     // Unselecting clears the stored path and leaves the section header with no File key.
     EXPECT_EQ(e.kelva().getStartupBank(), "");
     EXPECT_EQ(e.home.readIni(), "[Startup Bank]\n\n");
   }},

  {"default path for program files: a folder, no file", nullptr, {File::kDefaultProgramPath}, {},
   {"$HOME/chosen/[file name is ignored]"}, {"file save  "},
   [](EditorRig& e) {
     // The file name typed in the prompt stays in the proposal but is discarded. Only the folder
     // reaches the configuration file and getProgramPath, and no file or folder is created in the
     // home.
     EXPECT_TRUE(e.window().prompts.back().ends_with("|[file name is ignored]"));
     EXPECT_EQ(e.home.readIni(), "[Global]\nPath to Program Files=" + home(e, "chosen") + "\n\n");
     EXPECT_EQ(e.kelva().getProgramPath(), home(e, "chosen"));
     EXPECT_TRUE(filesMadeIn(e.home.root).empty());
   }},
  {"MIDI thru", nullptr, {IOVOptionMenu::kMidiSettingsItem, 0}, {}, {}, {},
   [](EditorRig& e) {
     // Toggling a MIDI setting asks nothing and is written to the configuration file straight
     // away, together with the startup bank section.
     EXPECT_TRUE(e.kelva().getMidiThru());
     EXPECT_EQ(e.home.readIni(), "[MIDI Global]\nMIDI Thru=true\n\n[Startup Bank]\nFile=\n\n");
   }},
  {"ignore program change", nullptr, {IOVOptionMenu::kMidiSettingsItem, 1}, {}, {}, {},
   [](EditorRig& e) {
     EXPECT_TRUE(e.kelva().getIgnoreProgramChange());
     EXPECT_EQ(e.home.readIni(), "[MIDI Global]\nIgnore Program Change=true\n\n[Startup Bank]\nFile=\n\n");
   }},
  {"save window size", [](EditorRig& e) { e.kelva().resizeUI(GUI::kSize400); }, {File::kSaveWindowSize}, {}, {},
   {"message Save Window Size: The current window size was saved to the INI configuration file:\n$INI"},
   [](EditorRig& e) { EXPECT_EQ(e.home.readIni(), "[Editor]\nScale=1.000000\n\n[Startup Bank]\nFile=\n\n"); }},
  {"visit the web site", [](EditorRig& e) { e.kelva().getVersionCheckSettings().homePage = "http://kelva.test/"; },
   {IOVOptionMenu::kGoOnlineItem, 1}, {}, {}, {"url http://kelva.test/"}, nullptr},
};
} // namespace

TEST(EditorCommands, EveryCommandAsksShowsAndStoresWhatItShould)
{
  for (const CommandCase& c : kCommandCases)
  {
    SCOPED_TRACE(c.what);
    EditorRig editor;
    // Runs the setup before counting the log, so any lines the setup itself produces are not part
    // of the comparison.
    if (c.before)
      c.before(editor);
    const size_t logged = editor.log().size();
    // Answers must be queued before choose, because the headless platform consumes them while the
    // command runs.
    for (EMsgBoxResult answer : c.boxes)
      editor.script().messageBoxes.push_back(answer);
    for (const auto& file : c.files)
      editor.script().files.push_back(file ? std::optional(expand(*file, editor.home)) : std::nullopt);
    editor.choose(c.menu);

    // Every expected log starts with "menu ", the line that opening the option menu adds ahead of
    // whatever the command shows.
    std::vector<std::string> expected{"menu "};
    for (const std::string& line : c.log)
      expected.push_back(expand(line, editor.home));
    // Compares only the lines added after the setup, in order. A missing, extra or reordered box
    // or prompt therefore fails.
    EXPECT_EQ(std::vector<std::string>(editor.log().begin() + static_cast<long>(logged), editor.log().end()), expected);
    // Every queued answer must have been used. A command that asked fewer questions than the case
    // scripted fails here.
    EXPECT_TRUE(editor.script().messageBoxes.empty() && editor.script().files.empty()) << "answers left over";
    if (c.check)
      c.check(editor);
  }
}

TEST(EditorCommands, MenuShowsWhatCanBeDoneAndWhatIsOn)
{
  EditorRig editor;
  const auto& options = editor.controlOfKind<IOVOptionMenu>(panel::Kind::kOptionMenu);
  const auto entry = [&](int item) { return options.GetMenu().GetItem(item); };
  // Its button is drawn in the background; the pointing hand tells it is one.
  const float s = editor.ui().GetDrawScale();
  // The button is not drawn as a bitmap, so the cursor shape is the visible sign of it: a hand
  // over its centre, and the arrow 20 window points to the left of it.
  editor.window().MouseMove(options.GetRECT().MW() * s, options.GetRECT().MH() * s);
  EXPECT_EQ(editor.window().GetCursor(), ECursor::HAND);
  editor.window().MouseMove(options.GetRECT().L * s - 20, options.GetRECT().MH() * s);
  EXPECT_EQ(editor.window().GetCursor(), ECursor::ARROW);

  editor.choose({});
  // The 22 items include separators at 3, 8, 14, 17 and 20. File:: item indices are used directly
  // as menu positions, so these positions must stay fixed.
  ASSERT_EQ(options.GetMenu().NItems(), 22);
  const char* texts[] = {"Copy Program", "Paste Program", "Init Program", "", "Load Program", "Save Program",
                         "Load Bank", "Save Bank", "", "Reload Configuration", "Save Configuration",
                         "Select Startup Bank", "Load Startup Bank", "Unselect Startup Bank", "",
                         "Default Path for Program Files", "Global MIDI Settings...", "", "Window Size",
                         "Save Window Size", "", "Go Online..."};
  for (int i = 0; i < 22; ++i)
    EXPECT_STREQ(entry(i)->GetText(), texts[i]) << i;
  for (int separator : {3, 8, 14, 17, 20})
    EXPECT_TRUE(entry(separator)->GetIsSeparator());
  const IPopupMenu& sizes = *options.GetMenu().GetSubmenu(IOVOptionMenu::kWindowSizeItem);
  ASSERT_EQ(sizes.NItems(), 6);
  EXPECT_STREQ(sizes.GetItemText(0), "50%");
  EXPECT_STREQ(sizes.GetItemText(5), "800%");
  const IPopupMenu& online = *options.GetMenu().GetSubmenu(IOVOptionMenu::kGoOnlineItem);
  EXPECT_STREQ(online.GetItemText(0), "Check Online for Update");
  EXPECT_EQ(std::string(online.GetItemText(1)), "Visit " + editor.kelva().getVersionCheckSettings().webDomain);

  // On a fresh rig nothing has been copied and no startup bank is set, so paste and both
  // startup-bank entries start disabled.
  EXPECT_FALSE(entry(File::kPasteProgram)->GetEnabled());
  EXPECT_FALSE(entry(File::kLoadStartupBank)->GetEnabled());
  EXPECT_FALSE(entry(File::kUnselectStartupBank)->GetEnabled());
  EXPECT_FALSE(options.GetMenu().GetSubmenu(IOVOptionMenu::kMidiSettingsItem)->GetItem(0)->GetChecked());
  // A disabled entry cannot be chosen.
  editor.choose({File::kPasteProgram});
  // Choosing a disabled entry adds only the menu line to the log; no box and no prompt follow it.
  EXPECT_EQ(editor.log().back(), "menu ");

  // Copying a program, selecting a startup bank and toggling "ignore program change" must be
  // reflected the next time the menu is opened.
  editor.choose({File::kCopyProgram});
  editor.kelva().setStartupFxb("/somewhere/start.fxb");
  editor.choose({IOVOptionMenu::kMidiSettingsItem, 1});
  editor.choose({});
  EXPECT_TRUE(entry(File::kPasteProgram)->GetEnabled());
  EXPECT_TRUE(entry(File::kLoadStartupBank)->GetEnabled());
  EXPECT_TRUE(entry(File::kUnselectStartupBank)->GetEnabled());
  const IPopupMenu& midi = *options.GetMenu().GetSubmenu(IOVOptionMenu::kMidiSettingsItem);
  EXPECT_FALSE(midi.GetItem(0)->GetChecked());
  EXPECT_TRUE(midi.GetItem(1)->GetChecked());
}

TEST(EditorCommands, CheckForUpdateAsksTheServerAndOffersTheDownloadPage)
{
  // Answers every request with status 200 and the body "1302", whatever the request target.
  LocalHttpServer server([](const std::string&) { return LocalHttpServer::Reply{200, "1302"}; });
  EditorRig editor;
  VersionCheckSettings& online = editor.kelva().getVersionCheckSettings();
  online.updateServer = server.address();
  online.webDomain = "kelva.test";
  online.webAddress = "www.kelva.test";
  online.downloadPage = "http://www.kelva.test/music/vst.html";
  // Short timeouts keep a connection failure from stalling the test.
  online.limits.connectTimeoutMs = 1000;
  online.limits.totalTimeoutMs = 1500;

  editor.script().messageBoxes.push_back(kYES);
  editor.choose({IOVOptionMenu::kGoOnlineItem, 0});
  // The check sends exactly one request, and its target must carry the file name "kelva".
  EXPECT_EQ(server.targets(), std::vector<std::string>{"/music/version/?file=kelva"});
  // The three log lines are the menu line, the new-version question and, because the answer was
  // Yes, the URL that gets opened.
  ASSERT_EQ(editor.log().size(), 3u);
  EXPECT_EQ(editor.log()[1], "message New Version of Kelva Detected: A new version of Kelva is available.\n\n"
                             "\tYour version: \t1.3.1\n\tNew version: \t1.3.2\n"
                             "\nDo you want to go to www.kelva.test to get the new version?");
  EXPECT_EQ(editor.log()[2], "url http://www.kelva.test/music/vst.html");

  // Declined: nothing opens.
  editor.script().messageBoxes.push_back(kNO);
  editor.choose({IOVOptionMenu::kGoOnlineItem, 0});
  // Declining adds only the menu line and the question, so the log grows from 3 to 5 lines and no
  // URL is opened.
  EXPECT_EQ(editor.log().size(), 5u);
  EXPECT_TRUE(editor.log().back().starts_with("message New Version"));
}
