#include "http.h"

#include <algorithm>
#include <climits>

namespace
{
constexpr const char* kProductName = "Kelva";
constexpr const char* kOwnVersion = "1.3.1";
// The published number reads major, minor and a two-digit patch: 1.3.1 is
// 1301, so anything from 1302 on is newer.
constexpr int kNewerFrom = 1302;
constexpr const char* kVersionPath = "/music/version/?file=kelva";
constexpr const char* kCaption = "Check Online for Update";

// The number at the start of the text, blanks skipped, as atoi reads it,
// except that a number too long for an int saturates instead of overflowing.
int leadingNumber(const std::string& text)
{
  size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && blank(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  long long n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    n = std::min(n * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
  if (negative)
    return static_cast<int>(-n);
  return static_cast<int>(std::min(n, static_cast<long long>(INT_MAX)));
}

// b0 "." b1 "." and the rest from b3 when b2 is a leading zero of the
// two-digit patch number, else from b2. Whatever follows the number stays.
std::string versionText(const std::string& body)
{
  if (body.size() < 3)
    return body;
  std::string text{body[0], '.', body[1], '.'};
  text.append(body, body[2] == '0' ? 3 : 2);
  return text;
}

void showError(VersionCheckUI& ui, const VersionCheckSettings& settings)
{
  const std::string text = "An error occurred while contacting " + settings.webDomain + ".";
  ui.ShowMessageBox(text.c_str(), kCaption, VersionCheckUI::kBoxOK);
}

void showVersion(VersionCheckUI& ui, const VersionCheckSettings& settings, const std::string& body)
{
  if (leadingNumber(body) < kNewerFrom)
  {
    ui.ShowMessageBox("Your version is up to date.", kCaption, VersionCheckUI::kBoxOK);
    return;
  }
  const std::string text = std::string("A new version of ") + kProductName + " is available.\n\n"
                         + "\tYour version: \t" + kOwnVersion + "\n"
                         + "\tNew version: \t" + versionText(body) + "\n"
                         + "\nDo you want to go to " + settings.webAddress
                         + " to get the new version?";
  const std::string caption = std::string("New Version of ") + kProductName + " Detected";
  if (ui.ShowMessageBox(text.c_str(), caption.c_str(), VersionCheckUI::kBoxYesNo)
      != VersionCheckUI::kResultNo)
    ui.OpenURL(settings.downloadPage.c_str());
}

// The decision on what arrived:
// - nothing at all, or an empty body: the error message, -1;
// - mark-up anywhere, whatever the status (a server's error page): the
//   invalid-call message alone, -3;
// - any other answer whose status is not 2xx is no version answer: the error
//   message, -1 (a "404" body of digits must not read as a version);
// - otherwise the version answer; if the transfer then failed (connection
//   lost, time-out mid-body) the error message follows, -5. A body cut at the
//   size limit is judged on what arrived and counts as ended.
int reportAnswer(VersionCheckUI& ui, const VersionCheckSettings& settings, const HttpAnswer& answer)
{
  if (answer.body.empty())
  {
    showError(ui, settings);
    return kNothingReceived;
  }
  if (answer.body.find('<') != std::string::npos)
  {
    const std::string text = "Invalid call to " + settings.webDomain + ".";
    ui.ShowMessageBox(text.c_str(), kCaption, VersionCheckUI::kBoxOK);
    return kNotAVersion;
  }
  if (!answer.statusOK())
  {
    showError(ui, settings);
    return kNothingReceived;
  }
  showVersion(ui, settings, answer.body);
  if (!answer.ended)
  {
    showError(ui, settings);
    return kBrokenAfterData;
  }
  return kVersionShown;
}
} // namespace

VersionCheckSettings::VersionCheckSettings()
  : updateServer(KELVA_UPDATE_SERVER),
    webDomain(KELVA_WEB_DOMAIN),
    webAddress(KELVA_WEB_HOST),
    downloadPage(std::string("http://") + KELVA_WEB_HOST + "/music/vst.html"),
    homePage(std::string("http://") + KELVA_WEB_HOST + "/")
{
}

std::string versionRequestAddress(const VersionCheckSettings& settings)
{
  std::string address = settings.updateServer;
  while (!address.empty() && address.back() == '/')
    address.pop_back();
  return address + kVersionPath;
}

int checkVersionAgainstWeb(VersionCheckUI& ui, const VersionCheckSettings& settings)
{
  const HttpAnswer answer = httpGet(versionRequestAddress(settings), settings.limits);
  return reportAnswer(ui, settings, answer);
}
