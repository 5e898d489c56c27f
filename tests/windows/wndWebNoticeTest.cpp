// The notice window: what each way of closing it records in the two lists,
// that its page runs nothing and its links leave only for the browser, and
// its layout at the smallest size.

#include "windows/wndWebNotice.h"

#include "NoticeWindowsTestSupport.h"
#include "framework/controls/Cursors.h"

#include "core/CorePreferences.h"
#include "framework/base/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using noticetest::WaitFor;

class wndWebNoticeTest : public ::testing::Test {
 protected:
  // Starts every test from fresh preferences, so identifiers recorded by one test cannot appear in
  // the lists of the next.
  void SetUp() override { noticetest::FreshPreferences(); }

  static fw::Ref<wndWebNotice> Open(int64_t id, const std::string& page = "<p>Hello</p>") {
    auto window = fw::New<wndWebNotice>();
    // The identifier is what closing the window writes into the lists and what OpenWindowFor looks
    // for, so a test that opens several notices gives each its own.
    window->ThisUUID = id;
    window->htmlMessage()->LoadTemporaryPageTVX(page);
    window->Show("", false);
    return window;
  }
};

TEST_F(wndWebNoticeTest, EachWayOfClosingRecordsWhatItShould) {
  enum class Way { Done, RemindLater, Ignore, CloseBox };
  // The lists are comma-separated text. A new identifier goes at the end, so "3,17" and 20 give
  // "3,17,20", and one already present is not added again. Ignoring a notice also acknowledges it,
  // so that way writes to both lists.
  struct Case {
    const char* name;
    Way way;
    int64_t id;
    std::string acknowledgedBefore, ignoredBefore;
    std::string acknowledgedAfter, ignoredAfter;
  } cases[] = {
      {"done, empty lists", Way::Done, 20, "", "", "20", ""},
      {"done appends at the end", Way::Done, 20, "3,17", "", "3,17,20", ""},
      {"done, already acknowledged", Way::Done, 17, "3,17", "", "3,17", ""},
      {"close box is done", Way::CloseBox, 20, "3", "", "3,20", ""},
      {"ignore records both", Way::Ignore, 20, "3", "5", "3,20", "5,20"},
      {"ignore, already ignored", Way::Ignore, 5, "", "5", "5", "5"},
      {"negative id written back", Way::Ignore, -4, "", "", "-4", "-4"},
      {"remind later records nothing", Way::RemindLater, 20, "3", "5", "3", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists are set anew for each row, including the empty ones, so no row depends on what
    // the previous window recorded.
    CorePreferences::SetPrefsValue(wndWebNotice::kAcknowledged, c.acknowledgedBefore);
    CorePreferences::SetPrefsValue(wndWebNotice::kIgnored, c.ignoredBefore);
    auto window = Open(c.id);
    switch (c.way) {
      case Way::Done: window->btnDone()->Push(); break;
      case Way::RemindLater: window->btnRemindMeLater()->Push(); break;
      case Way::Ignore: window->btnIgnore()->Push(); break;
      // Closing the window without any button must count as Done, so this goes through Close
      // itself.
      case Way::CloseBox: window->Close(); break;
    }
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(CorePreferences::GetPrefsStrValue(wndWebNotice::kAcknowledged), c.acknowledgedAfter);
    EXPECT_EQ(CorePreferences::GetPrefsStrValue(wndWebNotice::kIgnored), c.ignoredAfter);
  }
}

TEST_F(wndWebNoticeTest, OnlyAnOpenWindowCountsAsOpen) {
  auto first = Open(1);
  auto second = Open(2);
  EXPECT_EQ(wndWebNotice::OpenWindowFor(2), second);
  EXPECT_EQ(wndWebNotice::OpenWindowFor(1), first);
  first->btnDone()->Push();
  // The reference in first still keeps the closed window's object alive, so the lookup has to go
  // by whether a window is open and not by whether it exists.
  EXPECT_EQ(wndWebNotice::OpenWindowFor(1), nullptr);
  EXPECT_EQ(wndWebNotice::OpenWindowFor(3), nullptr);
  second->Close();
}

// The page is someone else's: its script is not run (nor shown), its
// markup is, and its links leave for the browser only as web addresses.
TEST_F(wndWebNoticeTest, ThePageRunsNothingAndOnlyWebLinksLeave) {
  auto window = Open(9,
                     "<h1>Big <b>news</b></h1><script>document.write('scripted')</script>"
                     "<a href=\"https://example.org/\" target=\"_blank\">more</a>"
                     "<a href='https://example.org/here'>here</a>"
                     "<A TARGET=news HREF=\"https://example.org/named\">named</A>"
                     "<a target='_self' href=\"https://example.org/self\">self</a>"
                     "<img src=\"https://example.org/pixel.png\">");
  const std::string text = window->htmlMessage()->PlainText();
  EXPECT_NE(text.find("Big news"), std::string::npos) << text;
  // A link asking for a window of its own is no link, its text stays.
  EXPECT_NE(text.find("more"), std::string::npos) << text;
  // The links aimed at "_blank" and at a named window are missing here, whether the attribute is
  // quoted or not and whatever its case. A link with no target or with "_self" stays.
  EXPECT_EQ(window->htmlMessage()->Links(),
            (std::vector<std::string>{"https://example.org/here", "https://example.org/self"}));
  EXPECT_EQ(text.find("scripted"), std::string::npos) << text;
  EXPECT_EQ(text.find("document.write"), std::string::npos) << text;

  struct Case {
    const char* href;
    bool opened;
  } cases[] = {
      {"https://example.org/news", true},   {"http://example.org/", true},
      {"HTTPS://example.org/caps", true},   {"mailto:someone@example.org", false},
      {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},             {"#top", false},
      {"ftp://example.org/file", false},
  };
  for (const Case& c : cases) {
    // A new catcher for each row starts with an empty list, so the count below belongs to this one
    // link.
    noticetest::BrowserCatcher browser;
    // Follows the address directly, so these links need not be in the page. Addresses with http or
    // https reach the browser, in capitals too, while mail, file, script, ftp, bare path and
    // in-page links are dropped.
    window->htmlMessage()->FollowLink(c.href);
    EXPECT_EQ(browser.opened.size(), c.opened ? 1u : 0u) << c.href;
    if (c.opened && !browser.opened.empty()) {
      EXPECT_TRUE(fw::Equals(browser.opened.front(), c.href)) << browser.opened.front();
    }
  }
  EXPECT_EQ(wndWebNotice::OpenWindowFor(9), window) << "following a link closed the notice";
  window->Close();
}

TEST_F(wndWebNoticeTest, AtTheSmallestSizeTheButtonsKeepToTheEdges) {
  fw::Cursors::Hide();  // as the game hides it
  auto window = Open(4);
  EXPECT_FALSE(fw::Cursors::Hidden()) << "the notice shows the pointer";
  EXPECT_EQ(window->Title(), "");
  EXPECT_EQ(window->lblBigInfo()->Value(), "Important notice from Tarvik Software!");
  const auto viewer = window->htmlMessage();
  EXPECT_EQ(viewer->Left(), 21);
  EXPECT_EQ(viewer->Top(), 43);
  EXPECT_EQ(viewer->Width(), 658);
  EXPECT_EQ(viewer->Height(), 446);
  window->SetSize(640, 550);
  // The layout may follow SetSize later, so the test waits until the Done button has reached its
  // place, 100 from the right edge of 640, before it reads the other positions.
  ASSERT_TRUE(WaitFor([&] { return window->btnDone()->Left() == 540; }));
  EXPECT_EQ(window->btnDone()->Top(), 510);
  EXPECT_EQ(window->btnRemindMeLater()->Left(), 413);
  EXPECT_EQ(window->btnIgnore()->Left(), 20);
  // The viewer keeps a margin of 21 on both sides: 640 less 42 gives 598, and the 658 seen before
  // the change follows the same rule at a width of 700.
  EXPECT_EQ(viewer->Width(), 598);
  EXPECT_EQ(window->Rectangle1()->Width(), 600);
  window->Close();
}

}  // namespace
