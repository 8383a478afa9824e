// The per-user configuration file "kelva.ini": startup bank, editor scale,
// program folder, MIDI options, learned controllers and the forced GOD mode.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IGraphics.h"
#include "IKitPaths.h"
#include "ini.h"
#include "synth.h"

namespace
{
constexpr const char* kVendorFolder = "OrvaneMusic";
constexpr const char* kIniName = "kelva.ini";

// An empty path, a missing file and a folder all give false.
bool fileExists(const std::string& path)
{
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Copies a file byte for byte into an already created destination.
bool copyInto(const std::string& from, std::FILE* to)
{
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in)
    return false;
  char buffer[8192];
  size_t n;
  bool ok = true;
  // Copies in 8192-byte chunks until fread returns 0; a write shorter than its chunk stops the
  // copy and gives false.
  while ((n = std::fread(buffer, 1, sizeof(buffer), in)) > 0)
    if (std::fwrite(buffer, 1, n, to) != n)
    {
      ok = false;
      break;
    }
  std::fclose(in);
  return ok;
}
} // namespace

void Synth::openConfig()
{
  const std::string folder = ConfigFolderPath(kVendorFolder);
  // programPath starts at the home folder, so it has a value even when the file does not set it.
  programPath = homePath;
  // Without a home folder there is nowhere to keep settings: the instrument
  // plays with the defaults.
  if (folder.empty())
    return;
  CreateFolderWithParents(folder, 0774);
  iniPath = folder + "/" + kIniName;

  if (fileExists(iniPath))
  {
    loadConfig();
    return;
  }
  // Created before the defaults are sought, so a bundle without a copy leaves an empty file that
  // later starts read.
  std::FILE* created = std::fopen(iniPath.c_str(), "wb");
  if (!created)
    return;
  const std::string defaults = pluginPath.empty() ? std::string() : pluginPath + "Kelva.vst3/Contents/Resources/" + kIniName;
  const bool copied = fileExists(defaults) && copyInto(defaults, created);
  std::fclose(created);
  if (copied)
    loadConfig();
}

int Synth::loadConfig()
{
  const char* ini = iniPath.c_str();
  if (!fileExists(iniPath))
    return kConfigMissing;

  char text[1023];
  // Cleared first, so a file without the key leaves no bank from before.
  startupBank.clear();
  GetPrivateProfileString("Startup Bank", "File", "", text, sizeof(text), ini);
  if (text[0])
    startupBank = text;

  char shortText[64];
  // Only the exact text true turns the mode on; anything else, TRUE included, turns it off.
  GetPrivateProfileString("Kelva", "ForceGODMode", "false", shortText, sizeof(shortText), ini);
  forceGODMode = std::strcmp(shortText, "true") == 0;

  GetPrivateProfileString("Editor", "Scale", "", text, sizeof(text), ini);
  if (text[0])
  {
    // strtod gives 0 for non-numeric text; guiScale keeps that 0 but nothing is resized.
    guiScale = static_cast<float>(std::strtod(text, nullptr));
    if (guiScale > 0)
      resizeUI(guiScale);
  }

  GetPrivateProfileString("Global", "Path to Program Files", "", shortText, sizeof(shortText), ini);
  if (shortText[0])
    programPath = shortText;

  // The current setting is the default, so a missing key leaves it unchanged.
  GetPrivateProfileString("MIDI Global", "MIDI Thru", midiThru ? "true" : "false", shortText,
                          sizeof(shortText), ini);
  if (shortText[0])
    midiThru = std::strcmp(shortText, "true") == 0;
  GetPrivateProfileString("MIDI Global", "Ignore Program Change", ignoreProgramChange ? "true" : "false",
                          shortText, sizeof(shortText), ini);
  if (shortText[0])
    ignoreProgramChange = std::strcmp(shortText, "true") == 0;

  for (int k = 0; k < kNumLearnableCCs; ++k)
  {
    char key[16];
    std::snprintf(key, sizeof(key), "CC%i", k);
    // Keys run CC0 to CC119; the default -1 unties a controller whose key is missing.
    GetPrivateProfileString("MIDI Control", key, "-1", shortText, sizeof(shortText), ini);
    if (!shortText[0])
      continue;
    long value = std::atol(shortText);
    // atol gives 0 for "0" and for non-numeric text alike; a 0 whose text does not start with 0,
    // such as "abc", becomes -1.
    if (value == 0 && shortText[0] != '0')
      value = -1;
    // Any integer is kept (and saved again); only 0..54 ever take effect.
    if (value < INT32_MIN || value > INT32_MAX)
      value = -1;
    ccParam[k].store(static_cast<int>(value), std::memory_order_relaxed);
  }
  return 0;
}

int Synth::saveConfig(int kind)
{
  // Without a configuration file nothing is written and 0 is still returned.
  if (iniPath.empty())
    return 0;
  const char* ini = iniPath.c_str();
  // An empty key list: writing it as the section's contents drops every old key before the new
  // ones go in.
  const char emptySection[2] = {0, 0};

  WritePrivateProfileSection("Startup Bank", emptySection, ini);
  WritePrivateProfileString("Startup Bank", "File", startupBank.c_str(), ini);

  // kSaveAll writes every entry; a menu command's number writes only its own, besides the startup
  // bank.
  if (kind < 0 || kind == kSaveWindowSize)
  {
    char scale[64];
    std::snprintf(scale, sizeof(scale), "%f", static_cast<double>(currentEditorScale()));
    WritePrivateProfileString("Editor", "Scale", scale, ini);
  }
  if (kind < 0 || kind == kSaveMidiThru)
    WritePrivateProfileString("MIDI Global", "MIDI Thru", midiThru ? "true" : "false", ini);
  if (kind < 0 || kind == kSaveIgnoreProgramChange)
    WritePrivateProfileString("MIDI Global", "Ignore Program Change", ignoreProgramChange ? "true" : "false",
                              ini);
  if (kind < 0)
  {
    // Emptied first so that a controller untied since the last save loses its key; only tied
    // controllers are written.
    WritePrivateProfileSection("MIDI Control", emptySection, ini);
    for (int k = 0; k < kNumLearnableCCs; ++k)
    {
      const int param = ccParam[k].load(std::memory_order_relaxed);
      if (param < 0)
        continue;
      char key[16], value[16];
      std::snprintf(key, sizeof(key), "CC%i", k);
      std::snprintf(value, sizeof(value), "%i", param);
      WritePrivateProfileString("MIDI Control", key, value, ini);
    }
  }
  return 0;
}

void Synth::storeProgramPath(const char* folder)
{
  // A null folder keeps the current path but still writes it.
  if (folder)
    programPath = folder;
  if (!iniPath.empty())
    WritePrivateProfileString("Global", "Path to Program Files", programPath.c_str(), iniPath.c_str());
}

int Synth::setStartupFxb(const char* path)
{
  startupBank = path ? path : "";
  if (!iniPath.empty())
  {
    const char emptySection[2] = {0, 0};
    WritePrivateProfileSection("Startup Bank", emptySection, iniPath.c_str());
    WritePrivateProfileString("Startup Bank", "File", startupBank.c_str(), iniPath.c_str());
  }
  return 0;
}

void Synth::unsetStartupFxb()
{
  startupBank.clear();
  if (!iniPath.empty())
  {
    const char emptySection[2] = {0, 0};
    // Emptying the section removes the File key, so loadConfig leaves startupBank empty.
    WritePrivateProfileSection("Startup Bank", emptySection, iniPath.c_str());
  }
}

float Synth::currentEditorScale() const
{
  // The corner resizer changes the open editor's scale without touching
  // guiScale: what is saved is what the user sees.
  if (const IGraphics* ui = GetUI())
    return ui->GetDrawScale();
  return guiScale;
}

void Synth::resizeUI(float scale)
{
  if (!(scale > 0) || !std::isfinite(scale))
    return;
  // guiScale keeps the requested value even outside the shown range, and saveConfig writes it back
  // when no editor is open.
  guiScale = scale;
  // A hand-edited scale beyond what the editor shows is shown at the
  // nearest one, whole panel included, not as a corner of it.
  const float shown = std::clamp(scale, kMinEditorScale, kMaxEditorScale);
  // The window is the panel divided by the scale, rounded up: at 2 it is 1760 / 2 = 880 by 1024 /
  // 2 = 512.
  if (IGraphics* ui = GetUI())
    ui->Resize(static_cast<int>(std::ceil(kEditorWidth / shown)), static_cast<int>(std::ceil(kEditorHeight / shown)),
               shown, true);
}
