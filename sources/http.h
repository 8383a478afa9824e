#pragma once

// The online version check: on the user's request, fetch the version the
// maker publishes, compare it with this one and say so; offer the download
// page when a newer one exists. It runs only when asked and sends nothing
// but the product's name in its query.

#include <string>

#include "http.transfer.h"

// What the check needs of the editor: a modal message box and the browser.
class VersionCheckUI
{
public:
  // Message box types and results.
  static constexpr int kBoxOK = 0;
  static constexpr int kBoxYesNo = 4;
  static constexpr int kResultOK = 1;
  static constexpr int kResultYes = 6;
  static constexpr int kResultNo = 7;

  virtual ~VersionCheckUI() = default;
  // Main thread; returns once the user has answered.
  virtual int ShowMessageBox(const char* text, const char* caption, int type) = 0;
  // Main thread; does not wait for the browser.
  virtual void OpenURL(const char* address) = 0;
};

// Where the check asks and what it names. A default-constructed record holds
// the build's settings (the CMake cache variables KELVA_UPDATE_SERVER,
// KELVA_WEB_HOST and KELVA_WEB_DOMAIN).
struct VersionCheckSettings
{
  // Scheme, host and optional port of the update server, e.g.
  // "https://updates.example.com"; the request's path and query are fixed.
  std::string updateServer;
  // Named in the "Invalid call to" and error messages and in the option
  // menu's "Visit" entry.
  std::string webDomain;
  // Named in the new-version question.
  std::string webAddress;
  // Opened when the user accepts a new version.
  std::string downloadPage;
  // Opened by the option menu's "Visit" entry.
  std::string homePage;
  HttpLimits limits;

  VersionCheckSettings();
};

// The results of checkVersionAgainstWeb.
enum VersionCheckResult : int
{
  kVersionShown = 0,       // an answer was shown, the transfer ended normally
  kNothingReceived = -1,   // no version answer arrived
  kNotAVersion = -3,       // the server sent mark-up (an error page)
  kBrokenAfterData = -5,   // the answer was shown, then the transfer failed
};

// The address the check fetches.
std::string versionRequestAddress(const VersionCheckSettings& settings);

// Main thread: the whole check, message boxes included. Blocks for at most
// the settings' total time-out plus the time the user takes to answer.
int checkVersionAgainstWeb(VersionCheckUI& ui, const VersionCheckSettings& settings);
