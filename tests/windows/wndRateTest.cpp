// The rating prompt: the days of use by the wall clock (a change of summer
// time moves nothing, a clock set back shows no negative count), the texts,
// and what each button records.

#include "windows/wndRate.h"

#include "NoticeWindowsTestSupport.h"
#include "framework/controls/Cursors.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "ui/CoreBasicUI.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Checks the rating prompt from its day count to the answers it stores. Each test starts with
// fresh preferences and a service address in the environment, because the review page is built
// from that address and the Rate button depends on the page. The clock and the environment are
// process-wide, so TearDown resets both. The buttons are judged by two stored flags, HasRated and
// AppStoreRateDontAskAgain, and by the addresses handed to the URL opener.
class wndRateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    noticetest::FreshPreferences();
    ::setenv("VELTANE_SERVICE_URL", "https://service.example", 1);
  }
  void TearDown() override {
    fw::DateTime::SetWallClock(nullptr);
    ::unsetenv("VELTANE_SERVICE_URL");
  }
  static void SetNow(const fw::DateTime& now) {
    // The date is captured by value because the clock function outlives this call and its
    // parameter.
    fw::DateTime::SetWallClock([now] { return now; });
  }
};

TEST_F(wndRateTest, DaysOfUseFollowTheWallClock) {
  const fw::TimeZone berlin("Europe/Berlin");
  struct Case {
    const char* name;
    fw::DateTime start, now;
    int64_t days;
  } cases[] = {
      {"23:59 later", fw::DateTime(2024, 5, 1, 12, 0, 0, 0, berlin), fw::DateTime(2024, 5, 2, 11, 59, 0, 0, berlin), 0},
      {"exactly a day", fw::DateTime(2024, 5, 1, 12, 0, 0, 0, berlin), fw::DateTime(2024, 5, 2, 12, 0, 0, 0, berlin), 1},
      {"47:59 later", fw::DateTime(2024, 5, 1, 12, 0, 0, 0, berlin), fw::DateTime(2024, 5, 3, 11, 59, 0, 0, berlin), 1},
      {"across the spring change (719 hours)", fw::DateTime(2024, 3, 1, 12, 0, 0, 0, berlin),
       fw::DateTime(2024, 3, 31, 12, 0, 0, 0, berlin), 30},
      {"across the autumn change (721 hours)", fw::DateTime(2024, 10, 1, 12, 0, 0, 0, berlin),
       fw::DateTime(2024, 10, 31, 12, 0, 0, 0, berlin), 30},
      {"clock set back half a day", fw::DateTime(2024, 5, 2, 0, 0, 0, 0, berlin), fw::DateTime(2024, 5, 1, 12, 0, 0, 0, berlin), 0},
      {"clock set back three days", fw::DateTime(2024, 5, 4, 12, 0, 0, 0, berlin), fw::DateTime(2024, 5, 1, 12, 0, 0, 0, berlin), 0},
      {"years of use", fw::DateTime(2020, 1, 1, 0, 0, 0, 0, berlin), fw::DateTime(2024, 1, 1, 0, 0, 0, 0, berlin), 1461},
  };
  // Whole days are counted by calendar date and time of day, and a begun day is dropped: 47:59
  // gives 1. Dividing elapsed hours by 24 would fail across the spring change, where 719 hours
  // gives 29 instead of 30. A start later than now gives 0. The four years include one leap day:
  // 366 + 3 * 365 = 1461.
  for (const Case& c : cases) EXPECT_EQ(wndRate::DaysOfUse(c.start, c.now), c.days) << c.name;
}

TEST_F(wndRateTest, TheTextsNameTheGameAndTheDays) {
  const fw::DateTime now(2024, 6, 20, 9, 30);
  // With the clock fixed, the start date stored ten days before the same moment yields exactly 10.
  SetNow(now);
  struct Case {
    const char* name;
    std::function<void()> store;
    std::string small;
  } cases[] = {
      {"no first launch stored", [] {}, "You have been using Veltane for 0 days."},
      {"ten days ago",
       [&] { CorePreferences::SetPrefsValue(CoreBasicUI::kFirstLaunchDateKey, fw::New<fw::DateTime>(now.AddInterval(0, 0, -10))); },
       "You have been using Veltane for 10 days."},
      {"a damaged date", [] { CorePreferences::SetPrefsValue(CoreBasicUI::kFirstLaunchDateKey, "last spring"); },
       "You have been using Veltane for 0 days."},
  };
  // The cases share one set of preferences and depend on their order: the first needs the key to
  // be absent, and the third overwrites the date left by the second with text that is no date,
  // which must count as 0 days rather than keep the 10.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.store();
    auto window = fw::New<wndRate>();
    // The labels are read straight afterwards, so the opening step must have filled them by the
    // time it returns; the window is not shown here.
    window->RaiseOpen();
    EXPECT_EQ(window->lblBigInfo()->Value(),
              "If you enjoy using Veltane, would you mind taking a moment to rate it? It won't take more than a "
              "minute. Thanks for your support!");
    EXPECT_EQ(window->lblSmallInfo()->Value(), c.small);
    EXPECT_TRUE(window->btnRate()->Visible());
  }
}

TEST_F(wndRateTest, EachButtonRecordsItsAnswer) {
  enum class Press { Rate, NotNow, DontAskAgain, CloseBox };
  struct Case {
    const char* name;
    Press press;
    bool hasRated, dontAskAgain;
  } cases[] = {
      {"rate", Press::Rate, true, false},
      {"not now", Press::NotNow, false, false},
      {"don't ask again", Press::DontAskAgain, false, true},
      {"close box", Press::CloseBox, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, not once per case. Without a fresh start here, the
    // HasRated stored by the first case would still be true for "not now", which expects false.
    noticetest::FreshPreferences();
    noticetest::BrowserCatcher browser;
    bool ratedBeforeOpening = false;
    // This opener notes the address and also samples HasRated at the moment of the call. Reading
    // the flag only after the press could not tell whether it was stored before or after the page
    // opened.
    fw::SetURLOpener([&](const std::string& url) {
      browser.opened.push_back(url);
      ratedBeforeOpening = CorePreferences::GetPrefsBoolValue("HasRated");
    });
    auto window = fw::New<wndRate>();
    window->Show("", false);
    switch (c.press) {
      case Press::Rate: window->btnRate()->Push(); break;
      case Press::NotNow: window->btnNotNow()->Push(); break;
      case Press::DontAskAgain: window->btnDontAskAgain()->Push(); break;
      // Closing the window directly must leave the same record as Not Now: neither flag is set.
      case Press::CloseBox: window->Close(); break;
    }
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(CorePreferences::GetPrefsBoolValue("HasRated"), c.hasRated);
    EXPECT_EQ(CorePreferences::GetPrefsBoolValue("AppStoreRateDontAskAgain"), c.dontAskAgain);
    if (c.press == Press::Rate) {
      // Comparing the whole list also proves that the page was opened exactly once.
      EXPECT_EQ(browser.opened, (std::vector<std::string>{
                                    "https://service.example/products/review.php?family_sku=veltane"}));
      EXPECT_FALSE(ratedBeforeOpening) << "the page opens before anything is stored";
    } else {
      EXPECT_TRUE(browser.opened.empty());
    }
  }
}

// Without a service there is no review page: no Rate button, and Return
// (which would press it) presses nothing; Not Now stays the way out.
TEST_F(wndRateTest, WithoutAReviewPageThereIsNoRateButton) {
  ::unsetenv("VELTANE_SERVICE_URL");
  noticetest::BrowserCatcher browser;
  fw::Cursors::Hide();  // as the game hides it
  auto window = fw::New<wndRate>();
  window->Show("", false);
  EXPECT_FALSE(fw::Cursors::Hidden()) << "the rating prompt shows the pointer";
  EXPECT_EQ(wndRate::ReviewPage(), "");
  EXPECT_FALSE(window->btnRate()->Visible());
  // Pushing the hidden button must do nothing at all: no page, no stored flag, and the window
  // stays open for Not Now to close.
  window->btnRate()->Push();
  EXPECT_TRUE(browser.opened.empty());
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("HasRated"));
  EXPECT_FALSE(window->IsClosed());
  window->btnNotNow()->Push();
  EXPECT_TRUE(window->IsClosed());
}

}  // namespace
