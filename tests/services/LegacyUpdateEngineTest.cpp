// The version check: every outcome of the feed with its message, boxes and
// log lines; the update window it opens (filled, one per version, skipped
// for an ignored version on a background check, held while a game is
// played); progress figures; and every end of a check, a time-out
// included, leaving the panes idle.

#include "services/LegacyUpdateEngine.h"
#include "services/SoftwareUpdate.h"

#include "core/CoreWhiteLabel.h"
#include "core/ErrorCodeHandler.h"
#include "core/UpdateCheckerTVX.h"
#include "framework/net/SocketErrors.h"
#include "framework/base/System.h"
#include "tests/common/ServiceTool.h"
#include "tests/windows/UpdateTestSupport.h"
#include "windows/wndUpdateAvailable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <iterator>

namespace {

using updatetest::WaitFor;

// One call of the progress handler, kept in order. The tests read the last entry to tell whether a
// check is over: busy false means it has ended.
struct Report {
  int64_t value, maximum;
  bool busy;
  std::string message;
};

class LegacyUpdateEngineTest : public updatetest::UpdateFixture {
 protected:
  // The base fixture is set up first. Both hooks are in place before the engine is made, so
  // anything it reports or logs from its creation on is captured.
  void SetUp() override {
    UpdateFixture::SetUp();
    // The handler and the log sink are global and capture this fixture, so they must be cleared
    // before it is destroyed; TearDown does that.
    CoreWhiteLabel::SoftwareUpdateProgressHandler = [this](int64_t v, int64_t m, bool b, const std::string& s) {
      reports.push_back({v, m, b, s});
    };
    // The line arrives as a view, so it is copied into a string that can be read after the call
    // has returned.
    fw::System::SetDebugLogSink([this](std::string_view line) { log.emplace_back(line); });
    engine = fw::New<LegacyUpdateEngine>();
  }
  // The connection is closed and the engine released while the hooks still point at a living
  // fixture; only then are the hooks cleared. The two CoreBasicUI entries are set by just one test
  // but reset after each, so that nothing carries over into the next.
  void TearDown() override {
    engine->CloseTVX();
    engine = nullptr;
    CoreWhiteLabel::SoftwareUpdateProgressHandler = nullptr;
    fw::System::SetDebugLogSink(nullptr);
    CoreBasicUI::xUpdateChecker = nullptr;
    CoreBasicUI::NetworkConnected = nullptr;
    UpdateFixture::TearDown();
  }

  // The product text is inserted as it stands, so a caller can pass any element, or several, and
  // has to keep it well formed itself.
  static std::string Feed(const std::string& product) { return "<?xml version=\"1.0\"?><feed>" + product + "</feed>"; }
  // Walks the program's global window list and keeps the update windows that are not closed.
  // Visibility is not looked at, so a hidden window counts too; a test that cares must ask
  // Visible() itself.
  static std::vector<fw::Ref<wndUpdateAvailable>> UpdateWindows() {
    std::vector<fw::Ref<wndUpdateAvailable>> found;
    for (int i = 0; i < fw::Window::WindowCount(); ++i)
      if (auto w = fw::Window::WindowAt(i).As<wndUpdateAvailable>(); w && !w->IsClosed()) found.push_back(w);
    return found;
  }
  fw::Ref<LegacyUpdateEngine> engine;
  std::vector<Report> reports;
  std::vector<std::string> log;
};

TEST_F(LegacyUpdateEngineTest, EveryOutcomeOfTheFeed) {
  // A box is recorded as its heading, a bar and its text, so the expected string is built the same
  // way.
  const std::string kHeading = "Software Update check has been run.|";
  struct Case {
    const char* name;
    std::string content;
    std::string message;
    // The count may be above one: a reply that is not well formed gives two boxes, and only the
    // last of them is compared with the message. A newer version gives none.
    int manualBoxes;  // boxes on a check the user asked for
    // True only for the two replies that could not be parsed; a feed without the product is not
    // logged as a parse failure.
    bool logged;
  } cases[] = {
      {"empty reply", "", "Software Update XML could not be parsed.", 1, true},
      {"not well formed", "<html><body><p>Server error</body></html>", "Software Update XML could not be parsed.", 2,
       true},
      {"no product element", Feed("<other><version>9.0</version></other>"),
       "Software not found in Software Update XML feed.", 1, false},
      {"no version", Feed("<veltane></veltane>"), "This copy is newer than posted on our site!", 1, false},
      {"older", Feed("<veltane><version>1.3.0</version></veltane>"), "This copy is newer than posted on our site!", 1,
       false},
      {"same, written short", Feed("<veltane><version>1.3.1.0</version></veltane>"),
       "No new software updates were available.", 1, false},
      {"newer by number, not by text", Feed("<veltane><version>1.3.10</version></veltane>"),
       "An update to version 1.3.10 is available.", 0, false},
  };
  for (const Case& c : cases) {
    // One engine serves all cases, so the boxes and log lines of the pass before are cleared
    // first. The returned message must be the same in both modes; only the number of boxes
    // differs.
    for (const bool manual : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (manual ? " (manual)" : " (silent)"));
      boxes.clear();
      log.clear();
      engine->showAllNotices = manual;
      EXPECT_EQ(engine->ParsePage(c.content), c.message);
      EXPECT_EQ(static_cast<int>(boxes.size()), manual ? c.manualBoxes : 0);
      // back() on an empty vector is undefined, and silent passes leave it empty, so the text is
      // compared only when there is a box.
      if (!boxes.empty()) {
        EXPECT_EQ(boxes.back(), kHeading + c.message);
      }
      // Looks for one whole line that matches exactly; other lines in the log do not affect the
      // result.
      const bool wroteLines = std::find(log.begin(), log.end(), "Failed to parse update feed. Result returned was invalid.") != log.end();
      EXPECT_EQ(wroteLines, c.logged);
    }
  }
}

// Feeds three pages to one engine in turn: a full entry, the same version spelled differently, and
// a later version. The window from the first page is kept in a variable, so that the later steps
// can tell whether it was reused or closed.
TEST_F(LegacyUpdateEngineTest, NewerVersionOpensOneFilledWindowPerVersion) {
  const std::string product =
      "<veltane><version>1.4.0</version><macpath>https://dl.example/Veltane-1.4.0.pkg</macpath>"
      "<length>70000</length><signature>c2lnbmF0dXJl</signature>"
      "<releasenotes><![CDATA[<p>Fixes <b>three</b> bugs.</p><script>document.write('ran')</script>]]></releasenotes>"
      "</veltane>";
  engine->showAllNotices = true;
  EXPECT_EQ(engine->ParsePage(Feed(product)), "An update to version 1.4.0 is available.");
  auto windows = UpdateWindows();
  ASSERT_EQ(windows.size(), 1u);
  auto window = windows.front();
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ(window->lblCurrentVersion()->Value(), "What's new in version 1.4.0:");
  EXPECT_EQ(window->DownloadURL, "https://dl.example/Veltane-1.4.0.pkg");
  EXPECT_EQ(window->foundVersion, "1.4.0");
  EXPECT_EQ(window->ExpectedLength, 70000);
  EXPECT_EQ(window->ExpectedSignature, "c2lnbmF0dXJl");
  EXPECT_FALSE(window->chkDoNotRemind()->Value());
  EXPECT_TRUE(boxes.empty());
  // The notes may show up some time after ParsePage returns, so the text is polled for up to 5000
  // ms. The check for "ran" has to come after this wait, since it would pass trivially on a page
  // that is still empty. It covers the script's source as well as its output, as both contain that
  // word.
  ASSERT_TRUE(WaitFor([&] { return window->htmlReleaseNotes()->PlainText().find("Fixes three bugs.") != std::string::npos; }, 5000));
  EXPECT_EQ(window->htmlReleaseNotes()->PlainText().find("ran"), std::string::npos);

  // The same version again (written "1.4"): the open window is left alone.
  engine->ParsePage(Feed("<veltane><version>1.4</version></veltane>"));
  ASSERT_EQ(UpdateWindows().size(), 1u);
  // Compares the window itself and not just the count, so closing the old one and opening an
  // identical one would fail here.
  EXPECT_EQ(UpdateWindows().front(), window);
  // Another version replaces it.
  engine->ParsePage(Feed("<veltane><version>1.5.0</version></veltane>"));
  windows = UpdateWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows.front()->foundVersion, "1.5.0");
  EXPECT_TRUE(window->IsClosed());
  // The last feed has no length element; -1 stands for an unknown length.
  EXPECT_EQ(windows.front()->ExpectedLength, -1);
}

// The stored "1.4" matches the feed's "1.4.0", so versions are compared by number. Being ignored
// suppresses only the window of a background check: the message is still returned, and a check the
// user asked for opens the window with its box already ticked.
TEST_F(LegacyUpdateEngineTest, IgnoredVersionByNumberAndTheHoldDuringPlay) {
  CorePreferences::SetPrefsValue("SoftwareUpdateIgnoreVersion", "1.4");
  const std::string feed = Feed("<veltane><version>1.4.0</version></veltane>");
  engine->showAllNotices = false;
  EXPECT_EQ(engine->ParsePage(feed), "An update to version 1.4.0 is available.");
  EXPECT_TRUE(UpdateWindows().empty());
  engine->showAllNotices = true;
  engine->ParsePage(feed);
  ASSERT_EQ(UpdateWindows().size(), 1u);
  EXPECT_TRUE(UpdateWindows().front()->chkDoNotRemind()->Value());
  // Opening the window must not rewrite the preference, not even to the feed's spelling "1.4.0".
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateIgnoreVersion"), "1.4");
  // Closed so that the count of one at the end can only be the 1.6.0 window.
  UpdateWindows().front()->Close();

  // A background check's window waits while a game is played.
  bool playing = true;
  // Captures the flag by reference, so setting playing to false below changes the hook's answer
  // without installing it again.
  ServiceHooks::GameInPlay = [&] { return playing; };
  engine->showAllNotices = false;
  engine->ParsePage(Feed("<veltane><version>1.6.0</version></veltane>"));
  EXPECT_EQ(ServiceHooks::HeldCount(), 1u);
  // Passes whether the held window already exists hidden or has not been made yet; the only demand
  // is that none is visible.
  for (auto& w : UpdateWindows()) EXPECT_FALSE(w->Visible());
  playing = false;
  // Play has to be over before the release, as the hook is what says whether a window must wait.
  ServiceHooks::ReleaseHeld();
  ASSERT_EQ(UpdateWindows().size(), 1u);
  EXPECT_TRUE(UpdateWindows().front()->Visible());
}

// Figures are turned into a percentage rounded to the nearest whole number: 512 of 2048 is 25, and
// 1023 of 2048 is 49.95, which becomes 50 where truncation would give 49. With a maximum of 0
// there is nothing to divide by, and both value and maximum are reported as 0. An empty message
// becomes "Checking...".
TEST_F(LegacyUpdateEngineTest, ProgressFigures) {
  engine->ReceiveProgress(512, 2048, "");
  engine->ReceiveProgress(1023, 2048, "");
  engine->ReceiveProgress(2048, 2048, "");
  engine->ReceiveProgress(100, 0, "");
  ASSERT_EQ(reports.size(), 4u);
  const Report expected[] = {{25, 100, true, "Checking..."},
                             {50, 100, true, "Checking..."},
                             {100, 100, true, "Checking..."},
                             {0, 0, true, "Checking..."}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(reports[i].value, expected[i].value) << i;
    EXPECT_EQ(reports[i].maximum, expected[i].maximum) << i;
    EXPECT_EQ(reports[i].busy, expected[i].busy) << i;
    EXPECT_EQ(reports[i].message, expected[i].message) << i;
  }
}

TEST_F(LegacyUpdateEngineTest, EveryEndOfACheckLeavesThePanesIdle) {
  // A check the user asked for ends in a box that says in words what
  // happened; a background check shows none.
  const std::string kHeading = "The update check could not be completed.|";
  const std::string refused = ErrorCodeHandler::SocketFailureSentence(fw::SocketErrors::LostConnection);
  struct Case {
    const char* name;
    // Builds the address when the case is run. Cases that need a listener open it here and hand
    // its descriptor back through fd; the others leave fd untouched.
    std::function<std::string(int& fd)> url;
    // The last message expected in the preferences afterwards. "earlier" is the value written
    // before each check, so it means that the check left the stored message alone.
    std::string stored;
    std::string box;
    int idleMs = 30000;
  } cases[] = {
      {"plain http address", [](int&) { return std::string("http://127.0.0.1:1/postback/versioncheck.php"); },
       LegacyUpdateEngine::kNotSecure, LegacyUpdateEngine::kNotSecureAddress},
      {"https in name only (no host)", [](int&) { return std::string("https:1/postback/versioncheck.php"); },
       LegacyUpdateEngine::kNotSecure, LegacyUpdateEngine::kNotSecureAddress},
      {"https:/ without a host", [](int&) { return std::string("https:/postback/versioncheck.php"); },
       LegacyUpdateEngine::kNotSecure, LegacyUpdateEngine::kNotSecureAddress},
      {"refused connection", [](int&) { return std::string("https://127.0.0.1:1/postback/versioncheck.php"); },
       "earlier", refused},
      {"no answer within the time-out", [](int& fd) {
         std::string url;
         fd = updatetest::SilentListener("/postback/versioncheck.php", url);
         return url;
       },
       LegacyUpdateEngine::kTimedOut, LegacyUpdateEngine::kNoAnswer},
      {"no sign of life within the socket's idle time-out", [](int& fd) {
         std::string url;
         fd = updatetest::SilentListener("/postback/versioncheck.php", url);
         return url;
       },
       LegacyUpdateEngine::kTimedOut, LegacyUpdateEngine::kNoAnswer, 300},
  };
  for (const Case& c : cases) {
    for (const bool manual : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (manual ? " (manual)" : " (background)"));
      // Keeps the two time-outs apart, so that only the one under test can fire. With an idle
      // limit of 300 ms the overall limit is 60000 ms; with the default idle limit of 30000 ms the
      // overall limit is 400 ms.
      engine->TimeoutMilliseconds = c.idleMs < 30000 ? 60000 : 400;
      engine->IdleTimeoutMilliseconds = c.idleMs;
      engine->showAllNotices = manual;
      reports.clear();
      boxes.clear();
      // Written anew for each pass, so that an outcome stored by the pass before cannot satisfy
      // the comparison below.
      CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", "earlier");
      int fd = -1;
      engine->CheckGet(c.url(fd));
      // A check is over once the latest report is no longer busy. The list is tested for being
      // empty first, because back() needs an element.
      EXPECT_TRUE(WaitFor([&] { return !reports.empty() && !reports.back().busy; }));
      EXPECT_FALSE(engine->CheckConnected());
      EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateLastMsg"), c.stored);
      // A check that failed must not leave a date for the last check; the test against the service
      // shows that a completed one does.
      EXPECT_FALSE(CorePreferences::GetPrefsDateValue("SoftwareUpdateLastCheck", nullptr));
      if (manual) {
        EXPECT_EQ(boxes, std::vector<std::string>{kHeading + c.box});
      } else {
        EXPECT_TRUE(boxes.empty());
      }
      // The listener stays open until the check has ended, so that the check ends by its time-out
      // and not by a closed connection. Cases without a listener still hold -1.
      if (fd >= 0) ::close(fd);
    }
  }
}

TEST_F(LegacyUpdateEngineTest, AFailureAgainstTheServiceIsToldInWords) {
  // A feed over the size limit and a certificate the program does not
  // trust: the box and the stored outcome say so in words, the code after.
  ServiceTool service;
  // The 4000 spaces sit inside the feed element, so the page stays well formed and is refused for
  // its size alone, being over the limit of 1000.
  service.Put("versioncheck.xml", Feed("<veltane><version>1.3.1</version></veltane>" + std::string(4000, ' ')));
  ASSERT_TRUE(service.Start()) << service.Error();
  struct Case {
    const char* name;
    int64_t pageLimit;
    bool trustService;
    std::string sentence;
  } cases[] = {
      {"feed too large", 1000, true, "The server's reply was too large (code 112)."},
      {"certificate refused", 0, false, "The server's certificate was refused, so no secure connection was made (code 109)."},
  };
  // Copied into a string because the pointer from getenv may stop being valid once setenv changes
  // the variable, which the loop does. The variable has to be set by now, as a string cannot be
  // built from a null pointer.
  const std::string ca = std::getenv("VELTANE_SERVICE_CA");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied before the new engine is made, so the engine's whole life in this case runs without
    // the service's certificate; the end of the pass puts the value back.
    if (!c.trustService) ::setenv("VELTANE_SERVICE_CA", "", 1);
    // A socket of its own: no connection of the case before is used again.
    engine->CloseTVX();
    engine = fw::New<LegacyUpdateEngine>();
    engine->PageSizeLimit = c.pageLimit;
    engine->showAllNotices = true;
    boxes.clear();
    reports.clear();
    engine->CheckGet(CoreWhiteLabel::UpdateCheckURL());
    ASSERT_TRUE(WaitFor([&] { return !reports.empty() && !reports.back().busy; }));
    // The stored outcome carries the prefix "Error: "; the box shows the same sentence without it.
    EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateLastMsg"), "Error: " + c.sentence);
    EXPECT_EQ(boxes, std::vector<std::string>{"The update check could not be completed.|" + c.sentence});
    ::setenv("VELTANE_SERVICE_CA", ca.c_str(), 1);
  }
}

// Runs the whole path from the command through the checker to a running service, without calling
// the fixture's engine. It makes two checks in a row, one asked for by the user and one in the
// background.
TEST_F(LegacyUpdateEngineTest, ACheckAgainstTheServiceFromTheCommand) {
  ServiceTool service;
  service.Put("versioncheck.xml", Feed("<veltane><version>1.3.1</version></veltane>"));
  ASSERT_TRUE(service.Start()) << service.Error();
  CoreBasicUI::xUpdateChecker = SoftwareUpdate::MakeUpdateChecker();
  CoreBasicUI::NetworkConnected = [] { return true; };

  CoreBasicUI::ShowCheckForUpdates("", false);
  // Checked without waiting: the first busy report must have been made before the command returns,
  // so the user sees at once that a check has begun.
  ASSERT_FALSE(reports.empty());
  EXPECT_TRUE(reports.front().busy);
  EXPECT_EQ(reports.front().message, "Checking...");
  ASSERT_TRUE(WaitFor([&] { return !reports.back().busy; }));
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateLastMsg"), "No new software updates were available.");
  EXPECT_TRUE(CorePreferences::GetPrefsDateValue("SoftwareUpdateLastCheck", nullptr));
  EXPECT_EQ(boxes.size(), 1u);

  std::ifstream requests(service.Root() / "versioncheck.requests");
  // Reads the whole request record into one string. The parameters are searched for separately, so
  // their order in the request does not matter.
  const std::string line((std::istreambuf_iterator<char>(requests)), {});
  EXPECT_NE(line.find("fullappname=Veltane"), std::string::npos) << line;
  EXPECT_NE(line.find("appversion=1.3.1"), std::string::npos) << line;
  EXPECT_NE(line.find("type=normal"), std::string::npos) << line;

  // A newer version found by a background check opens its window.
  service.Put("versioncheck.xml", Feed("<veltane><version>2.0</version></veltane>"));
  // Without this the idle report that ended the first check would still be last, and the wait
  // below would return at once.
  reports.clear();
  CoreBasicUI::ShowCheckForUpdates("", true);
  ASSERT_TRUE(WaitFor([&] { return !reports.empty() && !reports.back().busy; }));
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateLastMsg"), "An update to version 2.0 is available.");
  EXPECT_EQ(UpdateWindows().size(), 1u);
  // The boxes were not cleared, so the count is still the one from the first check: the background
  // check opened a window and added no box.
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
