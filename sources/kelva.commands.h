#pragma once

// The option menu's commands: programs, banks, the startup bank, the
// configuration file, the window size, the MIDI options and the online
// check, with their confirmations, file prompts and messages. Main thread.

#include <string>

class IControl;
class Synth;

namespace File
{
// Each value is the command's position in the option menu; separators and
// submenu titles own the values in between.
enum Command : int
{
  kCopyProgram = 0,
  kPasteProgram = 1,
  kInitProgram = 2,
  kLoadProgram = 4,
  kSaveProgram = 5,
  kLoadBank = 6,
  kSaveBank = 7,
  kReloadConfiguration = 9,
  kSaveConfiguration = 10,
  kSelectStartupBank = 11,
  kLoadStartupBank = 12,
  kUnselectStartupBank = 13,
  kDefaultProgramPath = 15,
  kSaveWindowSize = 19,
  kToggleMidiThru = 22,
  kToggleIgnoreProgramChange = 23,
  kCheckForUpdate = 24,
  kVisitWebsite = 25,
};
} // namespace File

// Carries out a command for the instrument whose editor holds `control`
// (through which the message boxes, file prompts and the browser are
// reached). A value that names no command does nothing.
void runCommand(Synth& synth, IControl& control, int command);

// Every character a file name may not hold on some system (" * / : < > ? \ |)
// becomes "_".
void replaceIllegalFileChar(std::string& text);

// At most maxBytes of a UTF-8 text, never ending inside a character.
std::string cutUTF8(const std::string& text, size_t maxBytes);

// The folder of a path: everything before its last "/" or "\" (looked for
// from the second character on), or "" when there is none.
std::string makeNewFilePath(const std::string& path);
