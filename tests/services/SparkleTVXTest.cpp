// The appcast updater's wrapper, driven by an updater that raises the four
// events as a real one would: what each event records and reports, and
// that the platform's own updater says it is absent.

#include "services/SoftwareUpdate.h"
#include "services/SparkleTVX.h"

#include "core/CoreWhiteLabel.h"
#include "core/GlobalMethods.h"
#include "framework/base/System.h"
#include "tests/windows/UpdateTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Raises updater events by hand and checks what the wrapper around that updater stores in the
// preferences, passes to the progress handler and writes to the debug log. Constructing SparkleTVX
// over the updater is enough to connect the two, so a call on the updater reaches the wrapper
// without further set-up. The fixture gathers idle reports and log lines, and the table test
// clears both before each event. The overrides here only count the checks asked for, while the
// second test uses the plain AppcastUpdater, whose check throws.
class FakeUpdater : public fw::AppcastUpdater {
 public:
  bool inProgress = false;
  int foreground = 0, background = 0;
  [[nodiscard]] bool updateInProgress() const override { return inProgress; }
  void checkForUpdates() override { ++foreground; }
  void checkForUpdatesInBackground() override { ++background; }
};

class SparkleTVXTest : public updatetest::UpdateFixture {
 protected:
  void SetUp() override {
    UpdateFixture::SetUp();
    // Each report must carry value 0 of 100, busy or not, but only those with busy false are
    // counted.
    CoreWhiteLabel::SoftwareUpdateProgressHandler = [this](int64_t v, int64_t m, bool busy, const std::string&) {
      idleReports += !busy;
      EXPECT_EQ(v, 0);
      EXPECT_EQ(m, 100);
    };
    fw::System::SetDebugLogSink([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    // This handler and the log sink are static and capture the fixture, so both are cleared before
    // it is destroyed.
    CoreWhiteLabel::SoftwareUpdateProgressHandler = nullptr;
    fw::System::SetDebugLogSink(nullptr);
    GlobalMethods::CachedDebugMode = false;
    SparkleTVX::PerformAlmostQuit = nullptr;
    UpdateFixture::TearDown();
  }
  int idleReports = 0;
  std::vector<std::string> log;
};

TEST_F(SparkleTVXTest, EachEventRecordsItsOutcome) {
  auto updater = fw::New<FakeUpdater>();
  SparkleTVX wrapper(updater);
  int quitWork = 0;
  SparkleTVX::PerformAlmostQuit = [&] { ++quitWork; };
  struct Case {
    // Doubles as the exact line expected in the log while debugging, which is why two cases share
    // a name.
    const char* name;
    std::function<void()> raise;
    std::string stored;  // "" : nothing stored
    int reports;
  } cases[] = {
      {"updaterDidNotFindUpdate", [&] { updater->updaterDidNotFindUpdate(); }, "No updates are available.", 1},
      {"didFindValidUpdate", [&] { updater->didFindValidUpdate({"2.0"}); }, "Update to version 2.0 available!", 1},
      {"didFinishLoadingAppcast", [&] { updater->didFinishLoadingAppcast({std::nullopt}); },
       "Software update information not found!", 1},
      {"didFinishLoadingAppcast", [&] { updater->didFinishLoadingAppcast({std::vector<fw::AppcastUpdater::Item>{}}); },
       "", 0},
      {"updaterWillRelaunchApplication", [&] { updater->updaterWillRelaunchApplication(); }, "", 0},
  };
  // Stored outcomes and report counts must be the same in both passes; only the log may differ.
  for (const bool debugging : {false, true}) {
    GlobalMethods::CachedDebugMode = debugging;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (debugging ? " (debugging)" : ""));
      // Message and date are put back before each event, as a value left by the case before could
      // otherwise pass for this one's.
      CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", "");
      CorePreferences::SetPrefsValue("SoftwareUpdateLastCheck", fw::Ref<fw::DateTime>());
      idleReports = 0;
      log.clear();
      c.raise();
      EXPECT_EQ(idleReports, c.reports);
      if (c.stored.empty()) {
        EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateLastMsg"), "Not checked.");
        EXPECT_FALSE(CorePreferences::GetPrefsDateValue("SoftwareUpdateLastCheck", nullptr));
      } else {
        EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateLastMsg"), c.stored);
        EXPECT_TRUE(CorePreferences::GetPrefsDateValue("SoftwareUpdateLastCheck", nullptr));
      }
      EXPECT_EQ(log, debugging ? std::vector<std::string>{c.name} : std::vector<std::string>{});
    }
  }
  // Only the relaunch event runs the quit work: once in each of the two passes, so 1 + 1 = 2.
  EXPECT_EQ(quitWork, 2);

  // The settings reach the updater before each check.
  wrapper.feedURL = "https://updates.example/feed";
  wrapper.automaticallyChecksForUpdates = true;
  wrapper.checkForUpdatesInBackground();
  EXPECT_EQ(updater->background, 1);
  EXPECT_EQ(updater->feedURL, "https://updates.example/feed");
  EXPECT_TRUE(updater->automaticallyChecksForUpdates);
}

TEST_F(SparkleTVXTest, ThePlatformsUpdaterIsAbsent) {
  // Set to true first, so that finding it false afterwards shows the call itself cleared it.
  Startup::SparkleLoaded = true;
  EXPECT_FALSE(SoftwareUpdate::MakeAppcastUpdater(fw::New<fw::FolderItem>("/tmp")));
  EXPECT_FALSE(Startup::SparkleLoaded);
  // Asked anyway, it fails the way the update command reports.
  SparkleTVX wrapper(fw::New<fw::AppcastUpdater>());
  EXPECT_THROW(wrapper.checkForUpdates(), CoreBasicUI::AppcastUpdaterException);
  EXPECT_FALSE(wrapper.updateInProgress());
}

}  // namespace
