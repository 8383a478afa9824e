/*
 * Tests the online update check against a local HTTP server that answers each request as a test
 * tells it, and against a fake editor that records every message box and opened address.
 * checkVersionAgainstWeb fetches one fixed path from the server, reads the body as a packed
 * version number, then shows a box. A Yes/No box offers the download page, and an OK box reports
 * the version as current or reports an error. Its return value tells the outcomes apart, and
 * httpGet and the settings' limits are checked directly for cut-off bodies, redirects and
 * defaults.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "http.h"
#include "local_http_server.h"

namespace
{
using Reply = LocalHttpServer::Reply;

// One recorded message box, compared whole, so a test can list the exact boxes it expects in
// order.
struct Box
{
  std::string text;
  std::string caption;
  int type = 0;
  bool operator==(const Box&) const = default;
};

// gtest finds this overload by name and uses it to print a Box in failure messages instead of raw
// bytes.
void PrintTo(const Box& box, std::ostream* os)
{
  *os << "{\"" << box.text << "\", \"" << box.caption << "\", " << box.type << "}";
}

// The editor as the check sees it: records every box and address, and
// answers a Yes/No box as told.
class FakeUI : public VersionCheckUI
{
public:
  // Returned only for Yes/No boxes. A test may set a value that is neither Yes nor No to stand for
  // a box closed without a choice.
  int answer = kResultYes;
  std::vector<Box> boxes;
  std::vector<std::string> opened;

  // Every other kind of box is answered with OK, so only the Yes/No offer depends on the answer
  // the test set.
  int ShowMessageBox(const char* text, const char* caption, int type) override
  {
    boxes.push_back({text, caption, type});
    return type == kBoxYesNo ? answer : kResultOK;
  }
  void OpenURL(const char* address) override { opened.push_back(address); }
};

// Expected texts of the boxes. They match only because settingsFor hands the check these same
// domain and address strings.
const char* const kCaption = "Check Online for Update";
const char* const kDownloadPage = "http://www.kelva.test/music/vst.html";
const Box kUpToDate{"Your version is up to date.", kCaption, VersionCheckUI::kBoxOK};
const Box kError{"An error occurred while contacting kelva.test.", kCaption, VersionCheckUI::kBoxOK};
const Box kInvalidCall{"Invalid call to kelva.test.", kCaption, VersionCheckUI::kBoxOK};

// The offer box for a server version. The current version is fixed at 1.3.1, so the server's
// "1301" counts as up to date.
Box newVersion(const std::string& version)
{
  return {"A new version of Kelva is available.\n\n"
          "\tYour version: \t1.3.1\n"
          "\tNew version: \t" + version + "\n"
          "\nDo you want to go to www.kelva.test to get the new version?",
          "New Version of Kelva Detected", VersionCheckUI::kBoxYesNo};
}

// Texts of our own, so that the expected messages do not depend on the
// build's settings; short time-outs, so that a stalled server costs little.
VersionCheckSettings settingsFor(const std::string& server)
{
  VersionCheckSettings settings;
  settings.updateServer = server;
  settings.webDomain = "kelva.test";
  settings.webAddress = "www.kelva.test";
  settings.downloadPage = kDownloadPage;
  settings.limits.connectTimeoutMs = 1000;
  settings.limits.totalTimeoutMs = 1500;
  return settings;
}

// One server reply and the user's answer, paired with the check's return value, the boxes shown
// and whether the download page opens.
struct AnswerCase
{
  const char* what;
  Reply reply;
  int userAnswer;
  int result;
  std::vector<Box> boxes;
  bool opensDownloadPage;
};

TEST(VersionCheck, TellsWhatTheServerPublished)
{
  constexpr int yes = VersionCheckUI::kResultYes, no = VersionCheckUI::kResultNo;
  const std::string html = "<html><head><title>Not Found</title></head><body>1302</body></html>";
  // The expected texts put a dot after each of the first two characters of the body, so "1310"
  // reads "1.3.10" and " 1400" reads " .1.400". A closed box (answer 0) still opens the page, so
  // only No declines. Results are 0 after any version box, -3 for an HTML body of any status, and
  // -1 for an empty body or a status other than 200.
  const AnswerCase cases[] = {
      {"this version", {200, "1301"}, yes, 0, {kUpToDate}, false},
      {"a newer patch, accepted", {200, "1302"}, yes, 0, {newVersion("1.3.2")}, true},
      {"a newer patch, declined", {200, "1302"}, no, 0, {newVersion("1.3.2")}, false},
      {"a newer patch, box closed", {200, "1302"}, 0, 0, {newVersion("1.3.2")}, true},
      {"two-digit patch", {200, "1310"}, no, 0, {newVersion("1.3.10")}, false},
      {"leading blank: raw characters", {200, " 1400"}, no, 0, {newVersion(" .1.400")}, false},
      {"line break kept", {200, "1302\n"}, no, 0, {newVersion("1.3.2\n")}, false},
      {"letters read as 0", {200, "latest"}, yes, 0, {kUpToDate}, false},
      {"number beyond int", {200, "99999999999999999999"}, no, 0,
       {newVersion("9.9.999999999999999999")}, false},
      {"HTML page", {200, html}, yes, -3, {kInvalidCall}, false},
      {"HTML error page", {500, html}, yes, -3, {kInvalidCall}, false},
      {"empty body", {200, ""}, yes, -1, {kError}, false},
      {"404 with a number", {404, "1302"}, yes, -1, {kError}, false},
      {"503 with text", {503, "1301 busy"}, yes, -1, {kError}, false},
  };
  // Each case gets a fresh server and UI, so recorded boxes and request targets never carry over
  // from one case to the next.
  for (const AnswerCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The server answers every target with the case's reply, so the one-target check below also
    // shows that no second request was made.
    LocalHttpServer server([&](const std::string&) { return c.reply; });
    FakeUI ui;
    ui.answer = c.userAnswer;
    EXPECT_EQ(checkVersionAgainstWeb(ui, settingsFor(server.address())), c.result);
    EXPECT_EQ(ui.boxes, c.boxes);
    EXPECT_EQ(ui.opened, c.opensDownloadPage ? std::vector<std::string>{kDownloadPage}
                                             : std::vector<std::string>{});
    // One request, carrying nothing but the product's name.
    EXPECT_EQ(server.targets(), std::vector<std::string>{"/music/version/?file=kelva"});
  }
}

TEST(VersionCheck, ServerThatNeverAnswersCostsNoMoreThanTheTimeOut)
{
  // The silent reply keeps the connection open without answering, so only the 1.5 s total time-out
  // from settingsFor ends the wait.
  LocalHttpServer server([](const std::string&) { return Reply{200, "", "", Reply::kSilent}; });
  FakeUI ui;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(checkVersionAgainstWeb(ui, settingsFor(server.address())), -1);
  const auto waited = std::chrono::steady_clock::now() - start;
  // 1.5 s of time-out; the margin only absorbs a loaded machine.
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_EQ(ui.boxes, std::vector<Box>{kError});
}

TEST(VersionCheck, NoServerIsAnError)
{
  // A bound port that does not listen refuses every connection.
  const int bound = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 in the zeroed address lets the system choose a free loopback port, and getsockname then
  // reads which one it chose.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&addr), size), 0);
  ASSERT_EQ(getsockname(bound, reinterpret_cast<sockaddr*>(&addr), &size), 0);
  const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  // An empty server and non-HTTP schemes fail the same way as a refused connection: -1 and the
  // error box.
  const std::string unusable[] = {refused, "", "file:///etc", "ftp://127.0.0.1"};
  for (const std::string& server : unusable)
  {
    SCOPED_TRACE(server);
    FakeUI ui;
    EXPECT_EQ(checkVersionAgainstWeb(ui, settingsFor(server)), -1);
    EXPECT_EQ(ui.boxes, std::vector<Box>{kError});
  }
  close(bound);
}

TEST(VersionCheck, ConnectionLostAfterTheNumberShowsItThenTheError)
{
  LocalHttpServer server(
      [](const std::string&) { return Reply{200, "1302", "", Reply::kCloseEarly}; });
  FakeUI ui;
  ui.answer = VersionCheckUI::kResultNo;
  // The number arrived before the connection broke, so the offer is shown first, then the error,
  // and the result is -5 rather than -1.
  EXPECT_EQ(checkVersionAgainstWeb(ui, settingsFor(server.address())), -5);
  EXPECT_EQ(ui.boxes, (std::vector<Box>{newVersion("1.3.2"), kError}));
}

TEST(VersionCheck, HugeBodyIsReadOnlyUpToTheLimit)
{
  // 8 MiB of filler after a valid number, far beyond the 64 KiB body limit.
  const std::string huge = "1301\n" + std::string(8 << 20, 'x');
  LocalHttpServer server([&](const std::string&) { return Reply{200, huge}; });
  const HttpLimits limits = settingsFor("").limits;

  const HttpAnswer answer = httpGet(server.address() + "/music/version/?file=kelva", limits);
  EXPECT_TRUE(answer.ended);
  // cut marks a body stopped at maxBodyBytes. The server's count shows the reader stopped taking
  // data instead of draining all 8 MiB.
  EXPECT_TRUE(answer.cut);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, huge.substr(0, limits.maxBodyBytes));
  EXPECT_LT(server.bodyBytesSent(), huge.size());

  // The check judges what arrived.
  FakeUI ui;
  // The truncated body still begins with "1301", which the check reads as the current version.
  EXPECT_EQ(checkVersionAgainstWeb(ui, settingsFor(server.address())), 0);
  EXPECT_EQ(ui.boxes, std::vector<Box>{kUpToDate});
}

TEST(VersionCheck, BodyExactlyAtTheLimitIsWhole)
{
  // 4 + 65532 = 65536 bytes, exactly maxBodyBytes, so the whole body fits and cut stays false.
  const std::string body = "1301" + std::string(64 * 1024 - 4, ' ');
  LocalHttpServer server([&](const std::string&) { return Reply{200, body}; });
  const HttpAnswer answer = httpGet(server.address(), settingsFor("").limits);
  EXPECT_TRUE(answer.ended);
  EXPECT_FALSE(answer.cut);
  EXPECT_EQ(answer.body, body);
}

TEST(VersionCheck, RedirectsAreFollowedOnlyOverHttp)
{
  LocalHttpServer server(
      [](const std::string& target)
      {
        // A relative 301 is followed to /moved/version. Its 302 to a file: address is refused, so
        // the 404 handler is never requested and the check fails with -1.
        if (target == "/music/version/?file=kelva")
          return Reply{301, "", "Location: /moved/version\r\n"};
        if (target == "/moved/version")
          return Reply{302, "", "Location: file:///etc/hostname\r\n"};
        return Reply{404, "1302"};
      });
  FakeUI ui;
  EXPECT_EQ(checkVersionAgainstWeb(ui, settingsFor(server.address())), -1);
  EXPECT_EQ(server.targets(), (std::vector<std::string>{"/music/version/?file=kelva", "/moved/version"}));
  EXPECT_EQ(ui.boxes, std::vector<Box>{kError});

  LocalHttpServer moved(
      [](const std::string& target)
      {
        // A 307 with a relative target is followed, "1302" is offered, and the default Yes opens
        // the download page.
        return target == "/new/place" ? Reply{200, "1302"}
                                      : Reply{307, "", "Location: /new/place\r\n"};
      });
  FakeUI accepted;
  EXPECT_EQ(checkVersionAgainstWeb(accepted, settingsFor(moved.address())), 0);
  EXPECT_EQ(accepted.opened, std::vector<std::string>{kDownloadPage});
}

TEST(VersionCheck, DefaultsComeFromTheBuild)
{
  const VersionCheckSettings settings;
  // With default settings the request address is the update server plus the fixed path, and the
  // web addresses are built on webAddress.
  EXPECT_EQ(versionRequestAddress(settings), settings.updateServer + "/music/version/?file=kelva");
  EXPECT_EQ(settings.downloadPage, "http://" + settings.webAddress + "/music/vst.html");
  EXPECT_EQ(settings.homePage, "http://" + settings.webAddress + "/");
  EXPECT_FALSE(settings.webDomain.empty());
  EXPECT_LE(settings.limits.totalTimeoutMs, 10000);
  EXPECT_EQ(settings.limits.maxBodyBytes, 64u * 1024);

  // A trailing slash on the server does not produce a doubled slash in the request address.
  VersionCheckSettings slashed;
  slashed.updateServer = "http://127.0.0.1:8/";
  EXPECT_EQ(versionRequestAddress(slashed), "http://127.0.0.1:8/music/version/?file=kelva");
}
} // namespace
