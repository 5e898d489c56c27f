// The notice check: which feeds open a notice window and which do not,
// what it writes to the log, the request it makes (to the configured
// service only, over HTTPS), the checks after Remind Later and Ignore
// against the real service, and the hold over a game being played.

#include "services/WebNotices.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/CoreWhiteLabelUpdate.h"
#include "core/GlobalMethods.h"
#include "core/ServiceHooks.h"
#include "framework/system/Application.h"
#include "framework/base/System.h"
#include "framework/system/SystemInformation.h"
#include "tests/common/ServiceTool.h"
#include "tests/framework/TricklingService.h"
#include "windows/wndWebNotice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Hands notice feeds to WebNotices, directly through HandlePage or by way of a service, and checks
// the windows, preferences and log lines that follow. Feed and Notice build the XML, and
// NoticeWindows walks the application's window list for notices that are open and visible.
// Acknowledged and ignored ids live in the preferences, so the fixture gives each test its own
// bundle identifier. The shared checker and the service hooks are global, so the fixture closes
// and resets them after each test. Tests against a service must register the hooks and make the
// checker before asking for a check.
std::vector<fw::Ref<wndWebNotice>> NoticeWindows() {
  std::vector<fw::Ref<wndWebNotice>> found;
  for (int i = 0; i < fw::Window::WindowCount(); ++i)
    if (auto w = fw::Window::WindowAt(i).As<wndWebNotice>(); w && !w->IsClosed() && w->Visible()) found.push_back(w);
  return found;
}

// Feed("") is still well-formed XML, just without a notice, whereas an empty reply does not parse;
// the log tests rely on that difference.
std::string Feed(const std::string& notices) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><feed>" + notices + "</feed>";
}

// The CDATA section keeps HTML tags in the message as text instead of XML child elements, so a
// message must not contain the closing "]]>". The id goes in as it stands, which lets the cases
// pass letters or fractions.
std::string Notice(const std::string& uuid, const std::string& message) {
  return "<latestnotice><UUID>" + uuid + "</UUID><message><![CDATA[" + message + "]]></message></latestnotice>";
}

class WebNoticesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so it keeps counting across the tests of one process and no two of them share an
    // identifier.
    static int serial = 0;
    CorePreferences::SetBundleIdentifier("com.example.webnotices-test-" + std::to_string(++serial));
    // The loaded state is dropped after the identifier changes and before Load, so that Load works
    // on this test's own preferences.
    CorePreferences::HasInitialized = false;
    CorePreferences::dPreferenceDefaults = nullptr;
    CorePreferences::Load();
    fw::System::SetDebugLogSink([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    fw::System::SetDebugLogSink(nullptr);
    GlobalMethods::CachedDebugMode = false;
    // NoticeWindows returns its own list of references, so closing windows here cannot upset the
    // walk over the window list.
    for (auto& w : NoticeWindows()) w->Close();
    // Tests that use a local WebNotices never make the shared checker, so it may be null here.
    if (CoreWhiteLabel::xWebNoticeChecker) CoreWhiteLabel::xWebNoticeChecker->CloseTVX();
    CoreWhiteLabel::xWebNoticeChecker = nullptr;
    ServiceHooks::Reset();
  }
  // Gives up at the limit of 20000 and returns false, so a reply that never comes fails the
  // caller's ASSERT instead of hanging the test.
  static bool WaitFor(const std::function<bool()>& done) { return fw::Application::RunUntil(done, 20000); }

  std::vector<std::string> log;
};

TEST_F(WebNoticesTest, NoticeIdsAreTheLeadingNumber) {
  struct Case {
    const char* text;
    int64_t id;
  } cases[] = {{"17", 17}, {"12.9", 12}, {"12abc", 12}, {"-4", -4}, {"", 0}, {"abc", 0}, {" 8", 8}};
  // Reading stops at the first character that cannot continue the whole number, so "12.9" and
  // "12abc" both give 12. A leading space or minus sign is accepted, and text without a leading
  // number gives 0.
  for (const Case& c : cases) EXPECT_EQ(WebNotices::NoticeId(c.text), c.id) << c.text;
}

TEST_F(WebNoticesTest, WhichFeedsOpenANoticeWindow) {
  struct Case {
    const char* name;
    std::string feed;
    // Comma-separated id lists, written to the preferences before the feed is handled. An id in
    // either list is enough to keep its notice closed.
    std::string acknowledged, ignored;
    int openBefore;  // a notice window already open for this id, or -1
    // Includes the window opened beforehand: with 9 open, a feed for 9 leaves 1 window, while a
    // feed for 10 makes 2.
    int windows;
    int64_t id;
    // An empty pageHas skips the whole page check, and then id is not used either.
    std::string pageHas, pageLacks;
  } cases[] = {
      {"empty reply", "", "", "", -1, 0, 0, "", ""},
      {"not XML", "<html><body>Not found", "", "", -1, 0, 0, "", ""},
      {"no notice", Feed(""), "", "", -1, 0, 0, "", ""},
      {"a new notice", Feed(Notice("20", "<p>Hello <b>player</b></p>")), "3,17", "", -1, 1, 20, "Hello player", ""},
      {"already acknowledged", Feed(Notice("17", "x")), "3,17", "", -1, 0, 0, "", ""},
      {"ignored only", Feed(Notice("5", "x")), "", "5", -1, 0, 0, "", ""},
      {"no id reads as 0", Feed("<latestnotice><message>m</message></latestnotice>"), "", "", -1, 1, 0, "m", ""},
      {"letters read as 0", Feed(Notice("abc", "m")), "", "", -1, 1, 0, "m", ""},
      {"12.9 reads as 12", Feed(Notice("12.9", "m")), "", "", -1, 1, 12, "m", ""},
      {"only the first notice counts", Feed(Notice("7", "first") + Notice("8", "second")), "", "", -1, 1, 7, "first",
       "second"},
      {"already open", Feed(Notice("9", "m")), "", "", 9, 1, 9, "", ""},
      {"another one open", Feed(Notice("10", "new")), "", "", 9, 2, 10, "new", ""},
      {"a script is not run", Feed(Notice("11", "<h2>News</h2><script>document.write('ran')</script>")), "", "", -1, 1,
       11, "News", "ran"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists are written for every case, even when empty, because the preferences outlast the
    // loop's turn.
    CorePreferences::SetPrefsValue(wndWebNotice::kAcknowledged, c.acknowledged);
    CorePreferences::SetPrefsValue(wndWebNotice::kIgnored, c.ignored);
    if (c.openBefore >= 0) {
      auto open = fw::New<wndWebNotice>();
      // The id is what marks this window as the one for the notice, so a feed with the same id
      // must find it and open no second one.
      open->ThisUUID = c.openBefore;
      open->Show("", false);
    }
    WebNotices socket;
    socket.HandlePage(c.feed);
    const auto windows = NoticeWindows();
    EXPECT_EQ(static_cast<int>(windows.size()), c.windows);
    if (!c.pageHas.empty()) {
      fw::Ref<wndWebNotice> shown = wndWebNotice::OpenWindowFor(c.id);
      // ASSERT rather than EXPECT, because the next line dereferences the window.
      ASSERT_NE(shown, nullptr);
      const std::string text = shown->htmlMessage()->PlainText();
      EXPECT_NE(text.find(c.pageHas), std::string::npos) << text;
      // In the script case "ran" occurs in the script's source as well, so its absence shows that
      // the script was neither run nor printed as text.
      if (!c.pageLacks.empty()) {
        EXPECT_EQ(text.find(c.pageLacks), std::string::npos) << text;
      }
    }
    // Showing a notice does not acknowledge it; the list must be just what the case put there.
    EXPECT_EQ(CorePreferences::GetPrefsStrValue(wndWebNotice::kAcknowledged), c.acknowledged) << "nothing written";
    // Closed before the next case, whose window count would otherwise start too high.
    for (auto& w : windows) w->Close();
    socket.CloseTVX();
  }
}

TEST_F(WebNoticesTest, OnlyAnUnreadableReplyIsLoggedWithoutDebugging) {
  WebNotices socket;
  socket.HandlePage(Feed(""));
  socket.HandlePage("");
  // Two pages, one line: without debugging the feed that merely has no notice stays silent.
  EXPECT_EQ(log, std::vector<std::string>{"WebNotices.PageReceived(); Web Notice XML could not be parsed."});

  log.clear();
  GlobalMethods::CachedDebugMode = true;
  CorePreferences::SetPrefsValue(wndWebNotice::kAcknowledged, "4");
  socket.HandlePage(Feed(""));
  socket.HandlePage(Feed(Notice("4", "seen")));
  // The feed without a notice gives the first two lines. The acknowledged notice 4 gives only the
  // third, since being skipped is not logged.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "WebNotices.PageReceived()",
                     "WebNotices.PageReceived(); There was no notice for this product in the Web Notice XML feed.",
                     "WebNotices.PageReceived()"}));
  socket.CloseTVX();
}

TEST_F(WebNoticesTest, TheRequestGoesToTheConfiguredServiceOnly) {
  ::unsetenv("VELTANE_SERVICE_URL");
  EXPECT_EQ(CoreWhiteLabel::WebNoticesAddress(), "");
  CoreWhiteLabel::MakeWebNoticeChecker();
  // With an empty address the check must return without connecting, though the checker exists.
  CoreWhiteLabel::CheckForWebNotices();
  EXPECT_FALSE(CoreWhiteLabel::xWebNoticeChecker->IsConnected()) << "no request without a service";

  ::setenv("VELTANE_SERVICE_URL", "https://service.example:8443/base", 1);
  // The port and the base path of the configured address are kept, and the system's name and
  // version are encoded because they may hold characters such as spaces.
  EXPECT_EQ(CoreWhiteLabel::WebNoticesAddress(),
            "https://service.example:8443/base/postback/checkannouncements.php?productsku=Veltane&shortversion=1.3.1"
            "&osname=" + CoreWhiteLabel::EncodeURLComponent(fw::SystemInformation::OSName()) +
                "&osversion=" + CoreWhiteLabel::EncodeURLComponent(fw::SystemInformation::OSVersionString()) +
                "&appstore=False&setapp=False");
  // The same system name and version as the version check's.
  const std::string check = CoreWhiteLabel::UpdateCheckURL();
  const std::string notices = CoreWhiteLabel::WebNoticesAddress();
  // Looks for "&name=", so it cannot find the first parameter, which follows "?". The 2 skips "&"
  // and "=": for osname the value starts 6 + 2 = 8 characters on. For a last parameter find
  // returns npos, and substr then stops at the end of the string.
  auto field = [](const std::string& url, const std::string& name) {
    const size_t at = url.find("&" + name + "=");
    if (at == std::string::npos) return std::string("(none)");
    const size_t from = at + name.size() + 2;
    return url.substr(from, url.find('&', from) - from);
  };
  EXPECT_EQ(field(notices, "osname"), field(check, "sysplatform"));
  EXPECT_EQ(field(notices, "osversion"), field(check, "sysversion"));
  ::setenv("VELTANE_SERVICE_URL", "http://service.example", 1);
  EXPECT_EQ(CoreWhiteLabel::WebNoticesAddress(), "") << "never plain HTTP";
  ::unsetenv("VELTANE_SERVICE_URL");
}

// Against the service, through the hooks the start-up runs: a notice
// shows; put aside with Remind Later it shows again at the next check (the
// 12-hour one, or the next start); ignored, it never shows again; a check
// while one is under way starts no second request.
TEST_F(WebNoticesTest, RemindLaterAndIgnoreAgainstTheService) {
  ServiceTool service;
  service.Put("notices.xml", Feed(Notice("42", "<p>Double points weekend</p>")));
  ASSERT_TRUE(service.Start()) << service.Error();
  // Fills in the hooks that the calls below go through, so it has to come before them.
  CoreWhiteLabel::RegisterWebNotices();
  ServiceHooks::MakeWebNoticeChecker();
  const auto checkDone = [] { return !CoreWhiteLabel::xWebNoticeChecker->IsConnected(); };

  ServiceHooks::CheckForWebNotices();
  EXPECT_TRUE(CoreWhiteLabel::xWebNoticeChecker->IsConnected()) << "under way until the reply";
  // Asked while the first request is still connected; it must be dropped, which the single window
  // below confirms.
  ServiceHooks::CheckForWebNotices();
  ASSERT_TRUE(WaitFor([] { return NoticeWindows().size() == 1; }));
  // The window can be there before the connection has ended, and a check asked for in that time
  // would be dropped, so this wait must come before the next check.
  ASSERT_TRUE(WaitFor(checkDone));
  // The condition never holds, so this simply lets events run for a while and gives an unwanted
  // second window time to appear.
  fw::Application::RunUntil([] { return false; }, 200);
  ASSERT_EQ(NoticeWindows().size(), 1u) << "one request, one window";
  NoticeWindows().front()->btnRemindMeLater()->Push();
  // Remind Later records no acknowledgement, and that is why the same feed opens notice 42 again
  // below.
  EXPECT_EQ(CorePreferences::GetPrefsStrValue(wndWebNotice::kAcknowledged), "");

  ServiceHooks::CheckForWebNotices();
  ASSERT_TRUE(WaitFor([] { return NoticeWindows().size() == 1; })) << "reminded: back at the next check";
  // Ignore writes the id to both lists, not only to the ignored one.
  NoticeWindows().front()->btnIgnore()->Push();
  EXPECT_EQ(CorePreferences::GetPrefsStrValue(wndWebNotice::kIgnored), "42");
  EXPECT_EQ(CorePreferences::GetPrefsStrValue(wndWebNotice::kAcknowledged), "42");

  ServiceHooks::CheckForWebNotices();
  ASSERT_TRUE(WaitFor(checkDone));
  fw::Application::RunUntil([] { return false; }, 200);
  EXPECT_TRUE(NoticeWindows().empty()) << "ignored: never again";
}

// A host that sends one byte a second never lets the idle time-out run
// out; the request's deadline ends it, and the next check of the run starts.
TEST_F(WebNoticesTest, ATricklingReplyEndsAtTheDeadlineAndTheNextCheckStarts) {
  testnet::TricklingService service;
  // The deadline is global, so the old value is kept and put back at the end for the tests that
  // follow.
  const int32_t saved = CoreWhiteLabel::ServiceRequestDeadlineMilliseconds;
  CoreWhiteLabel::ServiceRequestDeadlineMilliseconds = 500;
  CoreWhiteLabel::RegisterWebNotices();
  ServiceHooks::MakeWebNoticeChecker();
  const auto checker = CoreWhiteLabel::xWebNoticeChecker;
  ServiceHooks::CheckForWebNotices();
  EXPECT_TRUE(checker->IsConnected());
  // Both conditions are needed: the count shows that the request reached the service, and only
  // then does the lost connection mean that it was ended.
  ASSERT_TRUE(WaitFor([&] { return service.Requests() == 1 && !checker->IsConnected(); }));
  ServiceHooks::CheckForWebNotices();
  EXPECT_TRUE(checker->IsConnected()) << "a later check starts";
  ASSERT_TRUE(WaitFor([&] { return service.Requests() == 2; }));
  // Ends the second trickling request at once instead of waiting for its deadline too.
  checker->CloseTVX();
  CoreWhiteLabel::ServiceRequestDeadlineMilliseconds = saved;
  EXPECT_TRUE(NoticeWindows().empty());
}

// A notice that arrives while a game is being played waits for the menu.
TEST_F(WebNoticesTest, ANoticeWaitsForTheMenu) {
  bool playing = true;
  // Reads the local flag by reference, so changing playing below changes the answer. TearDown
  // resets the hooks.
  ServiceHooks::GameInPlay = [&] { return playing; };
  WebNotices socket;
  socket.HandlePage(Feed(Notice("50", "later")));
  EXPECT_TRUE(NoticeWindows().empty());
  // The notice is kept, not dropped: one entry waits although no window is open.
  EXPECT_EQ(ServiceHooks::HeldCount(), 1u);
  playing = false;
  // Nothing opens merely because playing turned false; the held notice appears when it is
  // released.
  ServiceHooks::ReleaseHeld();
  ASSERT_EQ(NoticeWindows().size(), 1u);
  EXPECT_EQ(NoticeWindows().front()->ThisUUID, 50);
  socket.CloseTVX();
}

}  // namespace
