// The application-level commands: the update command's decision table on
// fake updaters and a fake network, and the rating prompt's 14-day rule on a
// fixed clock.

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/ServiceHooks.h"
#include "core/UpdateCheckerTVX.h"
#include "ui/CoreBasicUI.h"
#include "ui/WindowTVX.h"
#include "ui/ccMsgBox.h"

#include "framework/base/DateTime.h"
#include "framework/controls/Label.h"
#include "framework/controls/PushButton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Where the fakes write their calls. It points into the running fixture from SetUp to TearDown and
// is null otherwise; the fakes do not test it, so they must not be called outside that time.
std::vector<std::string>* gCalls = nullptr;

// Writes down the request instead of sending it. "all" or "new" shows the value showAllNotices had
// at the moment of the call.
class FakeChecker final : public CoreBasicUI::UpdateCheckerTVX {
 public:
  // Set to true to play a check that is still running.
  bool connected = false;
  [[nodiscard]] bool CheckConnected() const override { return connected; }
  void CheckGet(const std::string& url) override {
    gCalls->push_back(std::string("get ") + (showAllNotices ? "all " : "new ") + url);
  }
};

class FakeAppcast final : public CoreBasicUI::AppcastUpdaterTVX {
 public:
  bool busy = false;
  bool fails = false;
  [[nodiscard]] bool updateInProgress() const override { return busy; }
  void checkForUpdates() override { Start("appcast check"); }
  void checkForUpdatesInBackground() override { Start("appcast background"); }
  void UpdateGUI(const std::string& message) override { gCalls->push_back("appcast gui " + message); }

 private:
  void Start(const std::string& what) {
    // Throws before anything is logged, so a failed start leaves no line of its own and what
    // follows in the log comes from the command.
    if (fails) throw CoreBasicUI::AppcastUpdaterException("feed unreadable");
    gCalls->push_back(what);
  }
};

class CoreBasicUICommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first, so that the fakes have a place to write to before a test can use them.
    gCalls = &calls;
    CorePreferences::Load();
    ::setenv("VELTANE_SERVICE_URL", "https://updates.example.test", 1);
    // Answers a message box without a user: its header goes into the log and the dismiss button is
    // pushed. The header is thus the text the tables compare.
    CoreBasicUI::SetMsgBoxResponder([this](WindowTVX&, ccMsgBox& box) {
      calls.push_back("box " + box.lblHeader()->Value());
      box.btnDismiss()->Push();
    });
    // A progress report becomes one line, for example "status 0/100 busy Checking...". It shares
    // the log with the boxes and the fakes, so the order between them is tested too.
    CoreWhiteLabel::SoftwareUpdateProgressHandler = [this](int64_t value, int64_t maximum, bool busy,
                                                           const std::string& message) {
      calls.push_back("status " + std::to_string(value) + "/" + std::to_string(maximum) + (busy ? " busy " : " idle ") +
                      message);
    };
  }
  void TearDown() override {
    // These hooks are global and hold pointers to the fixture or to a test's locals, so they are
    // cleared here even when an assertion ended the test early. The tests rely on this and mostly
    // do not clear them on their own.
    CoreBasicUI::SetMsgBoxResponder(nullptr);
    CoreWhiteLabel::SoftwareUpdateProgressHandler = nullptr;
    CoreBasicUI::xUpdateChecker = nullptr;
    CoreBasicUI::xSparkleChecker = nullptr;
    CoreBasicUI::NetworkConnected = nullptr;
    fw::DateTime::SetWallClock(nullptr);
    Startup::SparkleLoaded = false;
    ServiceHooks::Reset();
    ::unsetenv("VELTANE_SERVICE_URL");
    gCalls = nullptr;
  }
  std::vector<std::string> calls;
};

// None means that no updater is installed at all, Connected that its check is still running.
enum class Legacy { None, Idle, Connected };
// Busy reports an update in progress, Fails throws as soon as a check is started.
enum class Appcast { None, Idle, Busy, Fails };

TEST_F(CoreBasicUICommandsTest, TheUpdateCommandFollowsItsDecisionTable) {
  const std::string url = CoreWhiteLabel::UpdateCheckURL();
  const std::string damaged = "box Cannot check for updates as this copy of Veltane is damaged.";
  // The rows show the order of the decisions. The network is tested first, and only for a user who
  // asked, so without both network and updater it is the network that is named. An appcast updater
  // that is loaded goes before the legacy one. A check that already runs is reported to a user who
  // asked and passed over in silence otherwise, but a missing updater is reported in both cases.
  struct Case {
    const char* what;
    bool silent;
    bool network;
    Appcast appcast;
    bool appcastLoaded;
    Legacy legacy;
    std::vector<std::string> expected;
  } cases[] = {
      {"no network, asked", false, false, Appcast::None, false, Legacy::Idle,
       {"box Cannot check for updates without an internet connection."}},
      {"no network, asked, no updater", false, false, Appcast::None, false, Legacy::None,
       {"box Cannot check for updates without an internet connection."}},
      {"no network, silent: not tested", true, false, Appcast::None, false, Legacy::Idle,
       {"status 0/100 busy Checking...", "get new " + url}},
      {"asked", false, true, Appcast::None, false, Legacy::Idle,
       {"status 0/100 busy Checking...", "get all " + url}},
      {"asked while a check runs", false, true, Appcast::None, false, Legacy::Connected,
       {"box Cannot check for updates while another update checking process is still active."}},
      {"silent while a check runs", true, true, Appcast::None, false, Legacy::Connected, {}},
      {"no updater, asked", false, true, Appcast::None, false, Legacy::None, {damaged}},
      {"no updater, silent", true, true, Appcast::None, false, Legacy::None, {damaged}},
      {"appcast, asked", false, true, Appcast::Idle, true, Legacy::Idle,
       {"status 0/0 busy Checking...", "appcast check"}},
      {"appcast, silent", true, true, Appcast::Idle, true, Legacy::Idle,
       {"status 0/0 busy Checking...", "appcast background"}},
      {"appcast busy, asked", false, true, Appcast::Busy, true, Legacy::Idle,
       {"box Cannot check for updates while an update is in progress."}},
      {"appcast busy, silent", true, true, Appcast::Busy, true, Legacy::Idle, {}},
      {"appcast not loaded", false, true, Appcast::Idle, false, Legacy::Idle,
       {"status 0/100 busy Checking...", "get all " + url}},
      {"appcast fails", false, true, Appcast::Fails, true, Legacy::Idle,
       {"status 0/0 busy Checking...", "status 0/100 idle feed unreadable", "appcast gui feed unreadable"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    CoreBasicUI::NetworkConnected = [&] { return c.network; };
    fw::Ref<FakeChecker> legacy;
    if (c.legacy != Legacy::None) {
      legacy = fw::New<FakeChecker>();
      legacy->connected = c.legacy == Legacy::Connected;
      // Starts as the opposite of what the command should set: a silent check begins with true and
      // must still log "get new".
      legacy->showAllNotices = c.silent;  // the command sets it
    }
    // Assigned in rows without an updater too, where the null takes away the one of the row
    // before.
    CoreBasicUI::xUpdateChecker = legacy;
    fw::Ref<FakeAppcast> appcast;
    if (c.appcast != Appcast::None) {
      appcast = fw::New<FakeAppcast>();
      appcast->busy = c.appcast == Appcast::Busy;
      // The row that fails expects the error's text twice, in an idle status and in the updater's
      // own UpdateGUI. The legacy updater is present there but is not tried instead.
      appcast->fails = c.appcast == Appcast::Fails;
    }
    CoreBasicUI::xSparkleChecker = appcast;
    // Set apart from the object, because an updater that exists but is not loaded must be passed
    // over for the legacy one.
    Startup::SparkleLoaded = c.appcastLoaded;
    CoreBasicUI::ShowCheckForUpdates("", c.silent);
    EXPECT_EQ(calls, c.expected);
  }
}

TEST_F(CoreBasicUICommandsTest, WithoutAServiceAddressNoCheckStartsAndOnlyTheAskingUserIsTold) {
  ::unsetenv("VELTANE_SERVICE_URL");
  CoreBasicUI::NetworkConnected = [] { return true; };
  // Network and updater are both ready, so the missing address alone keeps the silent call from
  // starting a check.
  CoreBasicUI::xUpdateChecker = fw::New<FakeChecker>();
  CoreBasicUI::ShowCheckForUpdates("", true);
  EXPECT_TRUE(calls.empty());
  // Now the updater is missing as well. The box still names the address and not a damaged copy, so
  // the address is looked at before the updater.
  CoreBasicUI::xUpdateChecker = nullptr;
  CoreBasicUI::ShowCheckForUpdates("", false);
  EXPECT_EQ(calls, std::vector<std::string>{
                       "box Cannot check for updates as no update service is configured for this copy of Veltane."});
}

TEST_F(CoreBasicUICommandsTest, AnAddressThatIsNotHttpsIsRefusedAndTheAskingUserIsToldSo) {
  ::setenv("VELTANE_SERVICE_URL", "http://updates.example.test", 1);
  CoreBasicUI::NetworkConnected = [] { return true; };
  // As above, the updater is ready, so an empty log means that it was not asked to fetch from the
  // http address.
  CoreBasicUI::xUpdateChecker = fw::New<FakeChecker>();
  CoreBasicUI::ShowCheckForUpdates("", true);
  EXPECT_TRUE(calls.empty());
  CoreBasicUI::ShowCheckForUpdates("", false);
  EXPECT_EQ(calls,
            std::vector<std::string>{"box The configured service address was refused because it is not https."});
  ::unsetenv("VELTANE_SERVICE_URL");
}

TEST_F(CoreBasicUICommandsTest, TheRatingPromptComesFourteenDaysAfterTheLastOneOrTheFirstLaunch) {
  const fw::DateTime now(1700000000.0);
  const auto daysBack = [&](int seconds) {
    // Goes back 14 calendar days and then the given seconds: 0 is exactly on the limit, 1 a second
    // past it. AddInterval rather than 14 x 86400 seconds keeps the limit right in a time zone
    // whose clocks change in between.
    return fw::New<fw::DateTime>(now.AddInterval(0, 0, -14).SecondsFrom1970() - seconds);
  };
  fw::DateTime::SetWallClock([&] { return now; });
  int prompts = 0;
  ServiceHooks::ShowRateWindow = [&] { ++prompts; };
  // The prompt needs more than 14 days, so exactly 14 are not enough. The first launch is used
  // only when there is no last prompt, and without either date nothing is shown. The last two rows
  // are long overdue and held back by their flag alone.
  struct Case {
    const char* what;
    fw::Ref<fw::DateTime> lastAsk;
    fw::Ref<fw::DateTime> firstLaunch;
    bool rated;
    bool dontAsk;
    bool shown;
  } cases[] = {
      {"asked exactly 14 days ago", daysBack(0), nullptr, false, false, false},
      {"asked a second longer ago", daysBack(1), nullptr, false, false, true},
      {"the last prompt counts, not the first launch", daysBack(0), daysBack(100), false, false, false},
      {"never asked, launched a second over 14 days ago", nullptr, daysBack(1), false, false, true},
      {"never asked, launched exactly 14 days ago", nullptr, daysBack(0), false, false, false},
      {"neither date", nullptr, nullptr, false, false, false},
      {"rated", daysBack(100), nullptr, true, false, false},
      {"not to be asked again", daysBack(100), nullptr, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompts = 0;
    // Both dates are written in each row, null included, because a row that showed the prompt has
    // left its own date behind. A null leaves no date stored, which the last check of this loop
    // relies on.
    CorePreferences::SetPrefsValue("AppStoreRateLastAsk", c.lastAsk);
    CorePreferences::SetPrefsValue(CoreBasicUI::kFirstLaunchDateKey, c.firstLaunch);
    CorePreferences::SetPrefsValue("HasRated", c.rated, false);
    CorePreferences::SetPrefsValue("AppStoreRateDontAskAgain", c.dontAsk, false);
    CoreBasicUI::AskToRate();
    EXPECT_EQ(prompts, c.shown ? 1 : 0);
    const auto stored = CorePreferences::GetPrefsDateValue("AppStoreRateLastAsk", nullptr);
    // A prompt that was shown stores the current time, which starts the next 14 days. One that was
    // not shown must leave the stored date as it was, or the wait would begin anew with each call.
    if (c.shown) {
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored->WholeSecondsFrom1970(), now.WholeSecondsFrom1970());
    } else if (c.lastAsk) {
      EXPECT_EQ(stored->WholeSecondsFrom1970(), c.lastAsk->WholeSecondsFrom1970());
    } else {
      EXPECT_FALSE(stored);
    }
  }
}

// Fourteen days are calendar days in local time: across a clock change the
// prompt comes at the same time of day as the last one, not an hour off.
TEST_F(CoreBasicUICommandsTest, TheRatingPromptCountsCalendarDaysAcrossClockChanges) {
  ::setenv("TZ", "Europe/Berlin", 1);
  int prompts = 0;
  ServiceHooks::ShowRateWindow = [&] { ++prompts; };
  fw::Ref<fw::DateTime> now;
  // Reads the current row's time through the reference. It is null until the loop sets it, so
  // nothing may ask for the time before that.
  fw::DateTime::SetWallClock([&] { return *now; });
  // A count of 14 x 24 hours would fail on both sides: in spring it would still hold the prompt
  // back at 12:00:01, as 13:00 is not reached, and in autumn it would already show it at 11:30, as
  // 11:00 has passed.
  struct Case {
    const char* what;
    fw::DateTime lastAsk;
    fw::DateTime now;
    bool shown;
  } cases[] = {
      // Summer time starts on 26 March 2023: 14 x 24 hours end at 13:00.
      {"spring, same time of day", fw::DateTime(2023, 3, 20, 12), fw::DateTime(2023, 4, 3, 12), false},
      {"spring, a second later", fw::DateTime(2023, 3, 20, 12), fw::DateTime(2023, 4, 3, 12, 0, 1), true},
      // Summer time ends on 29 October 2023: 14 x 24 hours end at 11:00.
      {"autumn, half an hour early", fw::DateTime(2023, 10, 20, 12), fw::DateTime(2023, 11, 3, 11, 30), false},
      {"autumn, same time of day", fw::DateTime(2023, 10, 20, 12), fw::DateTime(2023, 11, 3, 12), false},
      {"autumn, a second later", fw::DateTime(2023, 10, 20, 12), fw::DateTime(2023, 11, 3, 12, 0, 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompts = 0;
    now = fw::New<fw::DateTime>(c.now);
    CorePreferences::SetPrefsValue("AppStoreRateLastAsk", fw::New<fw::DateTime>(c.lastAsk));
    CoreBasicUI::AskToRate();
    EXPECT_EQ(prompts, c.shown ? 1 : 0);
    // The first launch is counted the same way.
    prompts = 0;
    // The last prompt goes before the first launch, and a row that was shown has just stored a new
    // one. It has to be removed for the first launch to count.
    CorePreferences::SetPrefsValue("AppStoreRateLastAsk", fw::Ref<fw::DateTime>());
    CorePreferences::SetPrefsValue(CoreBasicUI::kFirstLaunchDateKey, fw::New<fw::DateTime>(c.lastAsk));
    CoreBasicUI::AskToRate();
    EXPECT_EQ(prompts, c.shown ? 1 : 0);
    // The next row begins with the last prompt as its only date again.
    CorePreferences::SetPrefsValue(CoreBasicUI::kFirstLaunchDateKey, fw::Ref<fw::DateTime>());
  }
}

TEST_F(CoreBasicUICommandsTest, TheFirstLaunchIsRecordedOnceSoThePromptCanComeAtAll) {
  fw::DateTime now(1700000000.0);
  // Holds a reference to now, so the assignment below moves the clock.
  fw::DateTime::SetWallClock([&] { return now; });
  CoreBasicUI::RecordFirstLaunchDate();
  now = fw::DateTime(1800000000.0);
  // The second call comes at a later time and must keep the date already stored. Were it
  // overwritten, the 14 days would start again.
  CoreBasicUI::RecordFirstLaunchDate();
  const auto first = CorePreferences::GetPrefsDateValue(CoreBasicUI::kFirstLaunchDateKey, nullptr);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->WholeSecondsFrom1970(), 1700000000);
  int prompts = 0;
  ServiceHooks::ShowRateWindow = [&] { ++prompts; };
  // The clock stands 100,000,000 seconds after the recorded launch, about 1157 days, so the prompt
  // is due by the first launch alone.
  CoreBasicUI::AskToRate();
  EXPECT_EQ(prompts, 1);
}

TEST_F(CoreBasicUICommandsTest, TheAboutCommandOpensTheRegisteredWindowOrSaysItIsMissing) {
  // No window is registered yet, so this call ends in the message box. The second one finds the
  // hook, which opens the window without a box; the log therefore holds a single line.
  CoreBasicUI::ShowAboutWindow();
  int opened = 0;
  ServiceHooks::ShowAboutWindow = [&] { ++opened; };
  CoreBasicUI::ShowAboutWindow();
  EXPECT_EQ(calls, std::vector<std::string>{"box The about window is not part of this copy of Veltane."});
  EXPECT_EQ(opened, 1);
}

}  // namespace
