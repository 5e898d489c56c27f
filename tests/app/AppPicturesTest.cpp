// The application's pictures: opened once by their exact resource names and
// kept, looked for again while missing, and shipped at 1x and 2x.

#include "tests/app/AppTestPeers.h"
#include "app/App.h"
#include "app/AppPictures.h"
#include "app/AppPictures_p.h"

#include "game/content/Veltane.h"
#include "ui/ApplicationIconCanvas.h"
#include "ui/ccMsgBox.h"

#include "framework/system/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/files/FolderItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// These tests call the picture functions and check the pictures they return, mostly against a
// recording opener that logs each name and answers from a table. One test reads the shipped
// resources folder instead, and the last follows the icon into the hooks that start-up installs.
// The cache, opener, folder and hooks are static state that outlives a test, so the fixture
// empties the cache before each one and puts all of them back afterwards.
class AppPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override { AppPictures::private_ResetCache(); }
  void TearDown() override {
    AppPictures::SetOpener(nullptr);
    AppPictures::private_ResetCache();
    Veltane::SetResourcesFolder(nullptr);
    AppTestPeer::private_Reset();
  }

  // An opener that records every name asked for and answers from `present`.
  void Record() {
    AppPictures::SetOpener([this](const std::string& name) -> fw::Ref<fw::Picture> {
      // The name is logged before the throw, so a failed attempt counts in `asked` too. `present`
      // and `failing` are read at each call, which lets a test change them after Record.
      asked.push_back(name);
      if (failing) throw fw::IOException("disk gone", 5);
      // Only the key counts: a name mapped to false would still be found.
      return present.count(name) ? fw::New<fw::Picture>(4, 4) : nullptr;
    });
  }

  std::vector<std::string> asked;
  std::map<std::string, bool> present;
  bool failing = false;
};

TEST_F(AppPicturesTest, APictureIsOpenedOnceByItsExactNameAndKept) {
  present = {{"picAppIcon@2x.png", true}, {"picToolbarDebugNormal@2x.png", true}};
  Record();
  const auto first = picAppIcon2x();
  ASSERT_TRUE(first);
  EXPECT_EQ(picAppIcon2x(), first);
  EXPECT_TRUE(picToolbarDebugNormal2x());
  // Three calls leave two names, because the second call for the icon is answered from the cache.
  EXPECT_EQ(asked, (std::vector<std::string>{"picAppIcon@2x.png", "picToolbarDebugNormal@2x.png"}));
}

TEST_F(AppPicturesTest, AMissingPictureIsLookedForAgainUntilItCanBeOpened) {
  Record();
  EXPECT_TRUE(picAppIcon().IsNil());
  EXPECT_TRUE(picAppIcon().IsNil());
  present["picAppIcon.png"] = true;
  const auto icon = picAppIcon();
  EXPECT_TRUE(icon);
  EXPECT_EQ(picAppIcon(), icon);
  // Two misses and the successful opening make three; the fourth call adds none. Had the first
  // miss been kept, the count would have stayed at one.
  EXPECT_EQ(asked.size(), 3u);
  // The twin is another picture, asked for only when wanted.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "picAppIcon@2x.png"), 0);
}

TEST_F(AppPicturesTest, AnErrorWhileOpeningReachesTheCallerAndTheNextCallOpensAgain) {
  present["picReportABug.png"] = true;
  failing = true;
  Record();
  EXPECT_THROW((void)picReportABug(), fw::IOException);
  failing = false;
  EXPECT_TRUE(picReportABug());
  // One entry from the call that threw and one from the retry.
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(AppPicturesTest, EveryPictureIsShippedAtItsSizeAndTwiceThat) {
  Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(std::string(VELTANE_TEST_RESOURCES)));
  struct Case {
    const char* name;
    std::function<fw::Ref<fw::Picture>()> x1, x2;
    // Side of the square 1x picture in pixels; a 12 here expects 24 by 24 from `x2`.
    int size;
  } cases[] = {
      {"picAppIcon", picAppIcon, picAppIcon2x, 64},
      {"picToolbarGeneralNormal", picToolbarGeneralNormal, picToolbarGeneralNormal2x, 32},
      {"picToolbarGeneralSelected", picToolbarGeneralSelected, picToolbarGeneralSelected2x, 32},
      {"picToolbarUpdatesNormal", picToolbarUpdatesNormal, picToolbarUpdatesNormal2x, 32},
      {"picToolbarUpdatesSelected", picToolbarUpdatesSelected, picToolbarUpdatesSelected2x, 32},
      {"picToolbarDebugNormal", picToolbarDebugNormal, picToolbarDebugNormal2x, 32},
      {"picToolbarDebugSelected", picToolbarDebugSelected, picToolbarDebugSelected2x, 32},
      {"picReportABug", picReportABug, picReportABug2x, 64},
      {"picBugReporterContactUs64px", picBugReporterContactUs64px, picBugReporterContactUs64px2x, 64},
      {"picBugReporterSendLogs64px", picBugReporterSendLogs64px, picBugReporterSendLogs64px2x, 64},
      {"picBugReporterCrashed64px", picBugReporterCrashed64px, picBugReporterCrashed64px2x, 64},
      {"picReportReceived128px", picReportReceived128px, picReportReceived128px2x, 128},
      {"picModernAlert16px", picModernAlert16px, picModernAlert16px2x, 16},
      {"picBorderlessResizer", picBorderlessResizer, picBorderlessResizer2x, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto one = c.x1(), two = c.x2();
    // A nil picture ends the whole test here, before its width is read, so later cases go
    // unchecked.
    ASSERT_TRUE(one);
    ASSERT_TRUE(two);
    EXPECT_EQ(one->Width(), c.size);
    EXPECT_EQ(one->Height(), c.size);
    EXPECT_EQ(two->Width(), 2 * c.size);
    EXPECT_EQ(two->Height(), 2 * c.size);
  }
}

TEST_F(AppPicturesTest, TheApplicationsIconStandsInItsMessageBoxesAndIconViews) {
  present["picAppIcon.png"] = true;
  present["picAppIcon@2x.png"] = true;
  Record();
  AppTestPeer::private_Reset();
  App::_EarlyStartup(*fw::Application::Current());
  // The hooks are checked for being set before they are called below.
  ASSERT_TRUE(ccMsgBox::AppIconProvider);
  ASSERT_TRUE(ApplicationIconCanvas::IconProvider);
  ASSERT_TRUE(ApplicationIconCanvas::Icon2xProvider);
  // The opener makes a new picture each time, so equality here relies on both sides getting the
  // one kept in the cache.
  EXPECT_EQ(ccMsgBox::AppIconProvider(), picAppIcon());
  EXPECT_EQ(ApplicationIconCanvas::IconProvider(), picAppIcon());
  EXPECT_EQ(ApplicationIconCanvas::Icon2xProvider(), picAppIcon2x());
}

}  // namespace
