#include "kelva.commands.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "IControl.h"
#include "IGraphics.h"
#include "http.h"
#include "kelva.h"

namespace
{
// The folders the program and startup bank prompts start in. Shared by
// every instance in the process and set from the first instance that runs
// a command; only the commands move them afterwards.
std::string pathToPrograms;
std::string pathToStartUp;
bool rememberedFoldersSet = false;

// Proposed file names keep at most this many bytes of a program name.
constexpr size_t kMaxProposedNameBytes = 63;

// The online check talks to the editor's message boxes and browser.
class EditorVersionCheckUI : public VersionCheckUI
{
public:
  explicit EditorVersionCheckUI(IGraphics& ui) : mUI(ui) {}
  int ShowMessageBox(const char* text, const char* caption, int type) override
  {
    return mUI.ShowMessageBox(text, caption, static_cast<EMsgBoxType>(type));
  }
  void OpenURL(const char* address) override { mUI.OpenURL(address); }

private:
  IGraphics& mUI;
};

// A message with one "%s", cut to the length the messages were made for.
std::string format(const char* pattern, const std::string& value)
{
  char text[1024];
  std::snprintf(text, sizeof(text), pattern, value.c_str());
  return text;
}

bool endsWithIgnoringCase(const std::string& text, const std::string& suffix)
{
  return text.size() >= suffix.size() &&
         strcasecmp(text.c_str() + text.size() - suffix.size(), suffix.c_str()) == 0;
}

// A saved file always carries its extension, as a save prompt that allows
// only that extension would give it.
std::string withExtension(const std::string& path, const char* extension)
{
  const std::string dotted = std::string(".") + extension;
  return endsWithIgnoringCase(path, dotted) ? path : path + dotted;
}

struct Prompt
{
  EFileAction action;
  const char* extension;
  std::string folder;
  std::string name;
};
} // namespace

std::string cutUTF8(const std::string& text, size_t maxBytes)
{
  if (text.size() <= maxBytes)
    return text;
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return text.substr(0, end);
}

void replaceIllegalFileChar(std::string& text)
{
  for (char& c : text)
    if (std::strchr("\"*/:<>?\\|", c) && c != '\0')
      c = '_';
}

std::string makeNewFilePath(const std::string& path)
{
  for (size_t i = path.size(); i-- > 1;)
    if (path[i] == '/' || path[i] == '\\')
      return path.substr(0, i);
  return {};
}

void runCommand(Synth& synth, IControl& control, int command)
{
  IGraphics* ui = control.GetUI();
  if (!ui)
    return;
  if (!rememberedFoldersSet)
  {
    pathToPrograms = synth.getProgramPath();
    pathToStartUp = synth.getHomePath();
    rememberedFoldersSet = true;
  }

  const auto ask = [ui](const std::string& text, const char* caption) {
    return ui->ShowMessageBox(text.c_str(), caption, kMB_YESNO);
  };
  const auto tell = [ui](const std::string& text, const char* caption) {
    ui->ShowMessageBox(text.c_str(), caption, kMB_OK);
  };

  Prompt prompt{EFileAction::Open, "", synth.getHomePath(), ""};
  switch (command)
  {
    case File::kCopyProgram:
      synth.copyPreset();
      return;
    case File::kPasteProgram:
      if (ask("Do you really want to overwrite the current program?", "Paste Program") != kNO)
        synth.pastePreset();
      return;
    case File::kInitProgram:
      if (ask("Do you really want to initialize the current program?", "Initialize Program") != kNO)
        synth.initPreset();
      return;
    case File::kLoadProgram:
      prompt = {EFileAction::Open, "fxp", pathToPrograms, ""};
      break;
    case File::kSaveProgram:
    {
      std::string name = synth.GetPresetName(synth.GetCurrentPresetIdx());
      replaceIllegalFileChar(name);
      prompt = {EFileAction::Save, "fxp", pathToPrograms, cutUTF8(name, kMaxProposedNameBytes) + ".fxp"};
      break;
    }
    case File::kLoadBank:
      prompt = {EFileAction::Open, "fxb", pathToPrograms, ""};
      break;
    case File::kSaveBank:
      prompt = {EFileAction::Save, "fxb", pathToPrograms, "Kelva.fxb"};
      break;
    case File::kReloadConfiguration:
    {
      if (ask(format("The INI configuration file is:\n%s\n\nDo you really want to reload it?", synth.getIniPath()),
              "Reload Configuration") != kYES)
        return;
      const bool wasForced = synth.getForceGODMode();
      if (synth.loadConfig() == Synth::kConfigMissing)
        tell("The INI file does not exist.", "Problem with INI File");
      // The forced GOD mode overrides the GOD mode switch, which the engine
      // reads only when the switch moves: a reload that forces it or lets it
      // go is heard at once. Not a gesture, so MIDI learn does not catch it.
      if (synth.getForceGODMode() != wasForced)
        synth.IKitVST3::OnParamChange(kGODMode, kUI);
      return;
    }
    case File::kSaveConfiguration:
      if (ask(format("The INI configuration file is:\n%s\n\nDo you really want to overwrite it?", synth.getIniPath()),
              "Save Configuration") == kYES)
        synth.saveConfig(Synth::kSaveAll);
      return;
    case File::kSelectStartupBank:
      prompt = {EFileAction::Open, "fxb", pathToStartUp, ""};
      break;
    case File::kLoadStartupBank:
      if (ask(format("The Startup Bank is:\n%s\n\nDo you really want to reload all programs?", synth.getStartupBank()),
              "Load Startup Bank") != kNO &&
          !synth.LoadBankFromFXB(synth.getStartupBank().c_str()))
        tell("Cannot load file!", "Error");
      return;
    case File::kUnselectStartupBank:
      if (ask(format("The Startup Bank is:\n%s\n\nDo you really want to unselect it?", synth.getStartupBank()),
              "Unselect Startup Bank") != kNO)
        synth.unsetStartupFxb();
      return;
    case File::kDefaultProgramPath:
      // The user picks a folder by naming a file in it; nothing is written.
      prompt = {EFileAction::Save, " ", pathToPrograms.empty() ? synth.getHomePath() : pathToPrograms,
                "[file name is ignored]"};
      break;
    case File::kSaveWindowSize:
      synth.saveConfig(Synth::kSaveWindowSize);
      tell(format("The current window size was saved to the INI configuration file:\n%s", synth.getIniPath()),
           "Save Window Size");
      return;
    case File::kToggleMidiThru:
      synth.setMidiThru(!synth.getMidiThru());
      synth.saveConfig(Synth::kSaveMidiThru);
      return;
    case File::kToggleIgnoreProgramChange:
      synth.setIgnoreProgramChange(!synth.getIgnoreProgramChange());
      synth.saveConfig(Synth::kSaveIgnoreProgramChange);
      return;
    case File::kCheckForUpdate:
    {
      EditorVersionCheckUI online(*ui);
      checkVersionAgainstWeb(online, synth.getVersionCheckSettings());
      return;
    }
    default:
      return;
  }

  // After a file prompt: the chosen file's full path, or nothing.
  std::string fileName = prompt.name;
  std::string folder = prompt.folder;
  if (!ui->PromptForFile(fileName, folder, prompt.action, prompt.extension))
    return;
  std::string path = fileName;
  if (!fileName.empty() && fileName[0] != '/' && !folder.empty())
    path = folder + (folder.back() == '/' ? "" : "/") + fileName;
  if (command == File::kDefaultProgramPath)
  {
    // A prompt that chose a folder outright names no file.
    pathToPrograms = fileName.empty() ? folder : makeNewFilePath(path);
    if (!pathToPrograms.empty())
      synth.storeProgramPath(pathToPrograms.c_str());
    return;
  }
  if (fileName.empty())
    return;

  switch (command)
  {
    case File::kLoadProgram:
      pathToPrograms = makeNewFilePath(path);
      if (!synth.LoadPresetFromFXP(path.c_str()))
        tell("Cannot load file!", "Error");
      break;
    case File::kSaveProgram:
      path = withExtension(path, "fxp");
      pathToPrograms = makeNewFilePath(path);
      synth.ModifyCurrentPreset();
      if (!synth.SavePresetAsFXP(path.c_str()))
        tell("Cannot save file!", "Error");
      break;
    case File::kLoadBank:
      pathToPrograms = makeNewFilePath(path);
      if (!synth.LoadBankFromFXB(path.c_str()))
        tell("Cannot load file!", "Error");
      break;
    case File::kSaveBank:
      path = withExtension(path, "fxb");
      pathToPrograms = makeNewFilePath(path);
      synth.ModifyCurrentPreset();
      if (!synth.SaveBankAsFXB(path.c_str()))
        tell("Cannot save file!", "Error");
      break;
    case File::kSelectStartupBank:
      pathToStartUp = makeNewFilePath(path);
      synth.setStartupFxb(path.c_str());
      break;
    default:
      break;
  }
}
