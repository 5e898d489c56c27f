/*
 * Exercises WindowTVX through subclasses that log what they hear: a window is created, framework
 * calls or window commands drive it, and the log, fields, timers and menu state are compared with
 * exact expectations. Much of the work finishes later from a timer or the window system, so such
 * tests pump events with WaitFor before asserting. Clock, screen layout, debug flag and menu bar
 * are process-wide state that tests replace, and the fixture puts back most of it after each one.
 * Placement tests substitute recorded geometry for the real window's, while activation, closing
 * and full-screen tests also show real windows.
 */
#include "ui/WindowTVX.h"

#include "framework/graphics/Picture.h"
#include "framework/controls/Screen.h"
#include "framework/base/System.h"

#include "core/GlobalMethods.h"

#include "ui/CoreBasicUI.h"
#include "ui/MenuItem_Window.h"
#include "ui/TimerWindowResizeWait.h"
#include "ui/TimerWindowWaitNotFullScreen.h"
#include "ui/WindowTVX_NSWindowDelegate.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using uitest::Menu;
using uitest::WaitFor;

// A window class that records what it hears and in which state.
class RecordingWindow : public WindowTVX {
 public:
  // One entry per event in arrival order. Tests compare the whole vector when order or an extra
  // event matters, and use Count when other events may be mixed in.
  std::vector<std::string> log;
  // The answer CancelClose gives: true keeps the window open, false lets the close go on. It can
  // be changed between two close passes.
  bool refuseClose = false;
  int cancelCloseCount = 0;

  // Each handler reads the base's state at the moment it runs and puts it in the entry. If the
  // base raised Activate before setting IsActive, the log would say "Activate:inactive", so the
  // suffix checks order as well as delivery.
  RecordingWindow() {
    Events.Open = [this] { log.push_back("Open"); };
    Events.Activate = [this] { log.push_back(IsActive ? "Activate:active" : "Activate:inactive"); };
    Events.Deactivate = [this] { log.push_back(IsActive ? "Deactivate:active" : "Deactivate:inactive"); };
    Events.Maximize = [this] { log.push_back(IsMaximizedTVX ? "Maximize:max" : "Maximize:normal"); };
    Events.Restore = [this] { log.push_back(IsMaximizedTVX ? "Restore:max" : "Restore:normal"); };
    Events.Moved = [this] { log.push_back("Moved"); };
    Events.Resized = [this] { log.push_back("Resized"); };
    Events.CancelClose = [this](bool) {
      ++cancelCloseCount;
      log.push_back("CancelClose");
      return refuseClose;
    };
    Events.Close = [this] { log.push_back(ClosedForSureTVX ? "Close:sure" : "Close:unsure"); };
    Events.PositioningComplete = [this] { log.push_back("PositioningComplete"); };
    AddStandardMenuHandlers();
  }

  // Matches the whole entry, suffix included: after a normal close, "Close:sure" counts 1 while
  // plain "Close" counts 0.
  int Count(const std::string& entry) const {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
  }
};

// Shared setup and cleanup for tests that touch process-wide state. The debug sink captures the
// fixture, so it has to be removed before the fixture is destroyed.
class WindowTVXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::InstallTestMenuBar();
    fw::System::SetDebugLogSink([this](std::string_view l) { debugLog.emplace_back(l); });
  }
  void TearDown() override {
    fw::System::SetDebugLogSink(nullptr);
    // Test clocks capture a local variable of the test body, which no longer exists here. The
    // clock must therefore be reset before the closes and the event pumping below, where timers
    // may still ask for the time.
    fw::System::SetClock(nullptr);
    fw::Screens::SetTestScreens({});
    GlobalMethods::CachedDebugMode = false;
    // Runs from the highest index down, because a close can shorten the window list and would
    // shift the later indexes of an upward walk. A window left open would otherwise turn up in the
    // next test's window list and Window menu.
    for (int i = fw::Window::WindowCount() - 1; i >= 0; --i)
      if (auto w = fw::Window::WindowAt(i); w && w->Visible()) w->Close();
    // Gives work queued by those closes a chance to run before the next test starts.
    fw::Application::DoEvents();
  }

  // Returns the titles in menu order and skips items of other types, so fixed commands in the same
  // menu don't disturb the comparison.
  static std::vector<std::string> WindowMenuEntries() {
    std::vector<std::string> out;
    auto menu = Menu("WindowMenu");
    for (int i = 0; i < menu->Count(); ++i)
      if (auto e = menu->Item(i).As<MenuItem_Window>()) out.push_back(e->Value());
    return out;
  }

  std::vector<std::string> debugLog;
};

TEST_F(WindowTVXTest, NewWindowStartsWithTheBaseState) {
  auto w = fw::New<RecordingWindow>();
  EXPECT_TRUE(w->IncludeInWindowMenu);
  EXPECT_TRUE(w->HideFloatersWhenShowWithin);
  EXPECT_FALSE(w->IsActive);
  EXPECT_FALSE(w->ClosedForSureTVX);
  EXPECT_FALSE(w->IsMaximizedTVX);
  EXPECT_FALSE(w->HasHiddenFloaters);
  EXPECT_TRUE(w->HiddenWindows().empty());
  ASSERT_NE(w->ResizeWaitTimer(), nullptr);
  ASSERT_NE(w->FullScreenWaitTimer(), nullptr);
  ASSERT_NE(w->FullScreenDelegate(), nullptr);
  EXPECT_EQ(w->FullScreenWaitTimer()->RunMode(), fw::Timer::RunModes::Off);
  EXPECT_FALSE(w->FullScreen());
  EXPECT_NE(w->Handle(), 0);
}

// The inner scope drops the only reference the test holds on the first window. The stale handle
// must then resolve to nil rather than to the new window, which is what lets menu entries keep a
// bare handle instead of a reference.
TEST_F(WindowTVXTest, HandlesAreNeverReused) {
  int64_t first = 0;
  {
    auto w = fw::New<WindowTVX>();
    first = w->Handle();
  }
  auto again = fw::New<WindowTVX>();
  EXPECT_GT(again->Handle(), first);
  EXPECT_TRUE(fw::Window::FromHandle(first).IsNil());
  EXPECT_EQ(fw::Window::FromHandle(again->Handle()).get(), again.get());
}

// The framework's events as the toolkit raises them, and what the window
// class sees: its own event, once, with the base's state already updated.
TEST_F(WindowTVXTest, FrameworkEventsAreForwardedAfterTheBaseWork) {
  // The raise function takes fw::Window&, so every call enters through the framework's interface.
  // The expected list is the complete log, so a duplicate or an additional event fails the case
  // too.
  struct Case {
    const char* name;
    std::function<void(fw::Window&)> raise;
    std::vector<std::string> expected;
  } cases[] = {
      {"Activate", [](fw::Window& w) { w.Activated(); }, {"Activate:active"}},
      {"Deactivate",
       [](fw::Window& w) {
         // IsActive starts false, so the window has to be activated first; otherwise
         // "Deactivate:inactive" would hold even if the base never cleared the flag. The Restore
         // case maximises first for the same reason.
         w.Activated();
         w.Deactivated();
       },
       {"Activate:active", "Deactivate:inactive"}},
      {"Maximize", [](fw::Window& w) { w.Maximized(); }, {"Maximize:max"}},
      {"Restore",
       [](fw::Window& w) {
         w.Maximized();
         w.Restored();
       },
       {"Maximize:max", "Restore:normal"}},
      {"Moved", [](fw::Window& w) { w.Moved(); }, {"Moved"}},
      {"Resized", [](fw::Window& w) { w.Resized(); }, {"Resized"}},
      {"CancelClose", [](fw::Window& w) { EXPECT_FALSE(w.CancelClose(false)); }, {"CancelClose"}},
      {"Close", [](fw::Window& w) { w.Closed(); }, {"Close:sure"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = fw::New<RecordingWindow>();
    w->RaiseOpen();
    // Drops what opening logged, leaving just the events of the case.
    w->log.clear();
    c.raise(*w);
    EXPECT_EQ(w->log, c.expected);
  }
}

TEST_F(WindowTVXTest, CloseWorkStopsTimersAndDetachesThem) {
  auto w = fw::New<RecordingWindow>();
  // Four empty texts move nothing but still start a resize wait, so there is a pending wait for
  // the close to stop.
  w->PositionWindowStrTVX("", "", "", "");
  static_cast<fw::Window&>(*w).Closed();
  EXPECT_TRUE(w->ClosedForSureTVX);
  EXPECT_EQ(w->ResizeWaitTimer()->RunMode(), fw::Timer::RunModes::Off);
  // The timers' back references are cleared on close, so a late firing has no window to call into.
  EXPECT_EQ(w->ResizeWaitTimer()->xInterface, nullptr);
  EXPECT_EQ(w->FullScreenWaitTimer()->xInterface, nullptr);
  // The delegate keeps its back reference for the window's whole life.
  EXPECT_EQ(w->FullScreenDelegate()->xInterface, w.get());
}

TEST_F(WindowTVXTest, ActivationAndTheWindowMenuFollowRealWindows) {
  auto a = fw::New<RecordingWindow>();
  a->SetTitle("Alpha");
  a->SetSize(300, 200);
  a->Show("", true);
  ASSERT_TRUE(WaitFor([&] { return a->IsActive; }));
  EXPECT_EQ(WindowMenuEntries(), std::vector<std::string>({"Alpha"}));

  auto b = fw::New<RecordingWindow>();
  b->SetTitle("Beta");
  b->SetSize(300, 200);
  b->Show("", true);
  // Both conditions are needed: the new window's activation and the old one's deactivation are
  // separate events, and the menu is checked once both have arrived.
  ASSERT_TRUE(WaitFor([&] { return b->IsActive && !a->IsActive; }));
  EXPECT_EQ(fw::Window::WindowAt(0).get(), b.get());
  // Front to back, as the window list has them.
  EXPECT_EQ(WindowMenuEntries(), std::vector<std::string>({"Beta", "Alpha"}));

  // A window that opted out is never listed.
  a->IncludeInWindowMenu = false;
  // IncludeInWindowMenu is a plain field, so changing it does not refresh the menu; the list has
  // to be rebuilt explicitly.
  CoreBasicUI::WindowMenuCreate();
  EXPECT_EQ(WindowMenuEntries(), std::vector<std::string>({"Beta"}));
  // Put back before the close below. Closing rebuilds the menu without a call from here, and Alpha
  // must be eligible again to appear in it.
  a->IncludeInWindowMenu = true;

  b->Close();
  ASSERT_TRUE(WaitFor([&] { return b->ClosedForSureTVX; }));
  EXPECT_EQ(b->Count("Close:sure"), 1);
  EXPECT_EQ(WindowMenuEntries(), std::vector<std::string>({"Alpha"}));
}

TEST_F(WindowTVXTest, WindowMenuEnablingChecksOnlyTheFrontListedWindow) {
  auto a = fw::New<RecordingWindow>();
  a->SetTitle("Same");
  a->Show("", true);
  auto b = fw::New<RecordingWindow>();
  b->SetTitle("Same");
  b->Show("", true);
  ASSERT_TRUE(WaitFor([&] { return b->IsActive; }));
  CoreBasicUI::WindowMenuCreate();
  fw::MenuCommands::EnableMenuItems(b.get());
  CoreBasicUI::WindowMenuEnable();
  auto menu = Menu("WindowMenu");
  // Holds references to the entries themselves, so the checks further down keep using the same two
  // objects whatever happens to the menu. Index 0 is the front window b, index 1 is a.
  std::vector<fw::Ref<MenuItem_Window>> entries;
  for (int i = 0; i < menu->Count(); ++i)
    if (auto e = menu->Item(i).As<MenuItem_Window>()) entries.push_back(e);
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_TRUE(entries[0]->Enabled());
  EXPECT_TRUE(entries[0]->HasCheckMark());
  EXPECT_FALSE(entries[1]->HasCheckMark());
  EXPECT_TRUE(Menu("WindowBringAlltoFront")->Enabled());
  EXPECT_TRUE(Menu("EditPreferences")->Enabled());

  // A title change shows at the next pass, without a rebuild.
  a->SetTitle("Renamed");
  CoreBasicUI::WindowMenuEnable();
  EXPECT_EQ(entries[1]->Value(), "Renamed");

  // Two windows with one title: each entry brings its own window forward.
  EXPECT_TRUE(entries[1]->HandleAction());
  ASSERT_TRUE(WaitFor([&] { return a->IsActive; }));
  EXPECT_TRUE(entries[0]->HandleAction());
  ASSERT_TRUE(WaitFor([&] { return b->IsActive; }));

  // An entry whose window has gone reports the command unhandled.
  const int64_t goneHandle = a->Handle();
  a->Close();
  a.Reset();
  WaitFor([&] { return fw::Window::FromHandle(goneHandle).IsNil(); });
  // Built by hand with the dead handle as its tag, so the check does not depend on whether the
  // menu still lists the closed window.
  auto orphan = fw::New<MenuItem_Window>();
  orphan->SetTag(fw::Variant(goneHandle));
  EXPECT_FALSE(orphan->HandleAction());
}

TEST_F(WindowTVXTest, AWindowOutsideTheBaseIsNeverAnEntrysWindow) {
  // Even by its own handle: the command stays unhandled and the front
  // window stays in front.
  auto plain = fw::New<fw::Window>();
  plain->SetTitle("Plain");
  plain->Show();
  ASSERT_TRUE(WaitFor([&] { return plain->IsActiveWindow(); }));
  auto front = fw::New<RecordingWindow>();
  front->SetTitle("Front");
  front->Show("", true);
  ASSERT_TRUE(WaitFor([&] { return front->IsActive && !plain->IsActiveWindow(); }));
  auto foreign = fw::New<MenuItem_Window>();
  foreign->SetTag(fw::Variant(plain->Handle()));
  EXPECT_FALSE(foreign->HandleAction());
  // Lets an activation that was wrongly requested arrive before the state is checked; without it
  // the two checks could pass too early.
  fw::Application::DoEvents();
  EXPECT_TRUE(front->IsActive);
  EXPECT_FALSE(plain->IsActiveWindow());
  plain->Close();
}

// --------------------------------------------------------------- placement

// Records every geometry write of the base instead of moving a real window,
// and reports the geometry it was given.
class PlacedWindow : public RecordingWindow {
 public:
  int64_t top = 100;
  int64_t left = 100;
  int64_t width = 400;
  int64_t height = 300;
  std::vector<std::string> writes;
  // When set, the window settles at this height whatever it is asked.
  int64_t stuckHeight = -1;

  // Fixed at 22 so that expected positions do not depend on the desktop's window decorations.
  int64_t GetWindowFrameHeight() override { return 22; }
  void SetTopTVX(int64_t v) override {
    writes.push_back("Top=" + std::to_string(v));
    top = v;
  }
  void SetLeftTVX(int64_t v) override {
    writes.push_back("Left=" + std::to_string(v));
    left = v;
  }
  void SetWidthTVX(int64_t v) override {
    writes.push_back("Width=" + std::to_string(v));
    width = v;
  }
  void SetHeightTVX(int64_t v) override {
    writes.push_back("Height=" + std::to_string(v));
    height = stuckHeight >= 0 ? stuckHeight : v;
  }
  void GetWindowRect(int64_t& t, int64_t& l, int64_t& w, int64_t& h) override {
    t = top;
    l = left;
    w = width;
    h = height;
  }
};

// Each row gives the screen's left, top, width and height, then the same four for its usable area.
// The first screen loses 23 at the top (900 - 23 = 877). The second begins where the first ends,
// at 1440, so together they span 3360 across.
void TwoScreens() {
  fw::Screens::SetTestScreens({
      {0, 0, 1440, 900, 0, 23, 1440, 877},
      {1440, 0, 1920, 1080, 1440, 0, 1920, 1080},
  });
}

TEST_F(WindowTVXTest, PositionFromTextsIsClampedToTheScreens) {
  TwoScreens();
  // Menus sit in the windows here, so the menu bar height is 0 and the top
  // clamp is the frame height alone.
  struct Case {
    const char* top;
    const char* left;
    const char* width;
    const char* height;
    std::vector<std::string> writes;
  } cases[] = {
      {"120", "1500", "640", "480", {"Height=480", "Top=120", "Left=1500", "Width=640"}},
      {"", "", "", "", {}},
      {"5", "-1000", "5000", "3000", {"Height=1958", "Top=22", "Left=-390", "Width=3360"}},
      {"2000", "5000", "100", "100", {"Height=150", "Top=1958", "Left=3350", "Width=200"}},
      {"abc", "12.9", "", "", {"Top=22", "Left=12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.top) + "," + c.left + "," + c.width + "," + c.height);
    auto w = fw::New<PlacedWindow>();
    w->SetSize(400, 300);
    // The minimum is what turns the requested 100 by 100 of the fourth case into 200 by 150.
    w->SetMinimumSize(200, 150);
    w->PositionWindowStrTVX(c.top, c.left, c.width, c.height);
    EXPECT_EQ(w->writes, c.writes);
    // Completion is reported later, from the event loop, and also when all four texts were empty.
    ASSERT_TRUE(WaitFor([&] { return w->Count("PositioningComplete") == 1; }));
  }
}

TEST_F(WindowTVXTest, AWindowFarLeftIsPulledBackBeforeTheRecordIsApplied) {
  TwoScreens();
  auto w = fw::New<PlacedWindow>();
  w->SetSize(400, 300);
  w->SetMinimumSize(200, 150);
  w->SetLeft(-700);
  ASSERT_EQ(w->Left(), -700);
  w->PositionWindowStrTVX("", "", "640", "");
  ASSERT_FALSE(w->writes.empty());
  // The correction uses the requested width, not the current one: 10 - 640 = -630, where the
  // present 400 would give -390. It happens although no left text was given.
  EXPECT_EQ(w->writes.front(), "Left=-630");
}

TEST_F(WindowTVXTest, CentringAndScreenIndexFollowTheMainScreen) {
  TwoScreens();
  auto w = fw::New<PlacedWindow>();
  w->SetSize(400, 300);
  w->SetWindowCenterTVX();
  // 22 + (877 - 300 - 22) / 3 = 207, larger than 23 + 22.
  EXPECT_EQ(w->writes, std::vector<std::string>({"Top=207", "Left=520"}));
  w->writes.clear();
  // A window of 700 does not fit the 600 now usable: (600 - 700 - 22) / 3 is negative, so the
  // lower limit applies and the top is 23 + 22 = 45.
  w->SetSize(400, 700);
  fw::Screens::SetTestScreens({{0, 0, 1440, 900, 0, 23, 1440, 600}});
  w->SetWindowCenterTVX();
  EXPECT_EQ(w->writes.front(), "Top=45");

  TwoScreens();
  // At 1300 the 400 wide window reaches to 1700, with 140 on the first screen and 260 on the
  // second, so it counts as the second. At 5000 and at -500, where it ends at -100, it touches
  // neither screen and the index is -1.
  struct Case {
    int left;
    int64_t expected;
  } cases[] = {{100, 0}, {1300, 1}, {1500, 1}, {5000, -1}, {-500, -1}};
  w->SetSize(400, 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    w->SetLeft(c.left);
    w->SetTop(100);
    EXPECT_EQ(w->ScreenIndexTVX(), c.expected);
  }
  EXPECT_EQ(w->GetWindowMenuBarHeightTVX(), 0);
}

TEST_F(WindowTVXTest, ResizeWaitCompletesOnceOrGivesUpOnceAfterFiveSeconds) {
  TwoScreens();
  GlobalMethods::CachedDebugMode = true;
  double now = 1.0e9;
  // Installed before the wait begins, so that its start time comes from this clock. The unit is
  // the microsecond: 5.0e6 is five seconds.
  fw::System::SetClock([&] { return now; });

  auto w = fw::New<PlacedWindow>();
  w->SetSize(400, 300);
  w->SetMinimumSize(200, 150);
  // The height settles at 462 while 480 is asked for, so the deadline is the one way for this wait
  // to end.
  w->stuckHeight = 462;
  w->PositionWindowStrTVX("100", "100", "400", "480");
  // Firings before the deadline keep waiting.
  for (int i = 0; i < 5; ++i) fw::Application::DoEvents(20);
  EXPECT_EQ(w->Count("PositioningComplete"), 0);
  now += 4.9e6;
  // Polled directly, which tests 4.9 seconds without relying on real time passing.
  w->ResizeWaitTimer()->Poll();
  EXPECT_EQ(w->Count("PositioningComplete"), 0);
  // Brings the elapsed time to exactly 5.0e6, which shows that reaching the deadline is enough and
  // that it need not be exceeded.
  now += 0.1e6;
  ASSERT_TRUE(WaitFor([&] { return w->Count("PositioningComplete") == 1; }));
  EXPECT_EQ(w->ResizeWaitTimer()->RunMode(), fw::Timer::RunModes::Off);
  EXPECT_NE(std::find(debugLog.begin(), debugLog.end(), "Desired/Current Height: 480/462"), debugLog.end());
  EXPECT_NE(std::find(debugLog.begin(), debugLog.end(), "WindowTVX.PositioningComplete"), debugLog.end());
  // Further rounds of events would reveal a timer that still runs and completes a second time.
  for (int i = 0; i < 5; ++i) fw::Application::DoEvents(20);
  EXPECT_EQ(w->Count("PositioningComplete"), 1);

  // A second wait started at once replaces the first: one completion.
  w->stuckHeight = -1;
  w->log.clear();
  w->PositionWindowStrTVX("100", "100", "400", "300");
  w->PositionWindowStrTVX("110", "100", "400", "300");
  ASSERT_TRUE(WaitFor([&] { return w->Count("PositioningComplete") == 1; }));
  for (int i = 0; i < 5; ++i) fw::Application::DoEvents(20);
  EXPECT_EQ(w->Count("PositioningComplete"), 1);
  EXPECT_EQ(w->top, 110);
}

TEST_F(WindowTVXTest, AResizeWaitOnARealWindowCompletes) {
  auto w = fw::New<RecordingWindow>();
  w->SetSize(300, 200);
  w->Show("", true);
  ASSERT_TRUE(WaitFor([&] { return w->Visible(); }));
  w->PositionWindowStrTVX("", "", "360", "240");
  ASSERT_TRUE(WaitFor([&] { return w->Count("PositioningComplete") == 1; }));
  EXPECT_EQ(w->Width(), 360);
  EXPECT_EQ(w->Height(), 240);
}

// --------------------------------------------------------------- full screen

TEST_F(WindowTVXTest, ClosingInFullScreenLeavesItFirstThenCloses) {
  auto w = fw::New<RecordingWindow>();
  // As the window system reports it: the window is in full screen.
  static_cast<fw::Window&>(*w).FullScreenEntered();
  ASSERT_TRUE(w->FullScreen());
  // True means the close is refused for now: the window must leave full screen first, and the
  // repeating timer waits for that.
  EXPECT_TRUE(w->Event_CancelClose(false));
  EXPECT_EQ(w->FullScreenWaitTimer()->RunMode(), fw::Timer::RunModes::Multiple);
  // The qualified call reads the framework's own property, bypassing the FullScreen of WindowTVX.
  // The two can differ while the exit is under way, and the second request must leave this one
  // unchanged.
  const bool asked = w->fw::Window::FullScreen();
  // A second request while leaving is refused and asks nothing again.
  EXPECT_TRUE(w->Event_CancelClose(false));
  EXPECT_EQ(w->fw::Window::FullScreen(), asked);
  EXPECT_TRUE(w->FullScreen());
  EXPECT_EQ(w->Count("Close:sure"), 0);

  static_cast<fw::Window&>(*w).FullScreenExited();
  // Two of the three CancelClose events come from the direct calls above. The third is the close
  // that the wait timer tries again once the exit has been reported.
  ASSERT_TRUE(WaitFor([&] { return w->cancelCloseCount == 3 && w->FullScreenWaitTimer()->RunMode() == fw::Timer::RunModes::Off; }));
  // False shows that the wait ended through the reported exit and not through its time limit.
  EXPECT_FALSE(w->FullScreenWaitTimer()->GaveUp());
  EXPECT_FALSE(w->FullScreen());
}

TEST_F(WindowTVXTest, ARealFullScreenWindowClosesWithoutFurtherAction) {
  auto w = fw::New<RecordingWindow>();
  w->SetSize(300, 200);
  w->Show("", true);
  w->SetFullScreen(true);
  // Some environments do not report full screen; the test is skipped there, since nothing after
  // this point could be judged.
  if (!WaitFor([&] { return w->FullScreen(); }, 5000)) GTEST_SKIP() << "no full-screen report here";
  w->Close();
  EXPECT_TRUE(w->Visible());
  ASSERT_TRUE(WaitFor([&] { return w->ClosedForSureTVX; }));
  // One for the Close call, which was turned into leaving full screen, and one for the retry that
  // succeeded.
  EXPECT_EQ(w->Count("CancelClose"), 2);
  EXPECT_EQ(w->Count("Close:sure"), 1);
}

TEST_F(WindowTVXTest, AFullScreenExitThatIsNeverReportedClosesAfterTwoSeconds) {
  double now = 5.0e9;
  fw::System::SetClock([&] { return now; });
  auto w = fw::New<RecordingWindow>();
  w->SetSize(300, 200);
  w->Show("", true);
  // The state is only reported, not real, so no exit report follows and the time limit has to end
  // the wait.
  static_cast<fw::Window&>(*w).FullScreenEntered();
  w->Close();
  ASSERT_EQ(w->FullScreenWaitTimer()->RunMode(), fw::Timer::RunModes::Multiple);
  // The clock is frozen, so these timer firings see no time pass and must keep waiting.
  for (int i = 0; i < 5; ++i) fw::Application::DoEvents(20);
  EXPECT_FALSE(w->ClosedForSureTVX);
  now += 2.0e6;
  ASSERT_TRUE(WaitFor([&] { return w->ClosedForSureTVX; }));
  EXPECT_TRUE(w->FullScreenWaitTimer()->GaveUp());
}

TEST_F(WindowTVXTest, ARefusedSecondPassLeavesTheWindowOpenAndOutOfFullScreen) {
  auto w = fw::New<RecordingWindow>();
  static_cast<fw::Window&>(*w).FullScreenEntered();
  EXPECT_TRUE(w->Event_CancelClose(false));
  // Set between the two passes: the first was held back because of full screen, and the retry is
  // now refused by the window class itself. The timer must stop at that refusal instead of asking
  // again.
  w->refuseClose = true;
  static_cast<fw::Window&>(*w).FullScreenExited();
  ASSERT_TRUE(WaitFor([&] { return w->FullScreenWaitTimer()->RunMode() == fw::Timer::RunModes::Off; }));
  EXPECT_FALSE(w->ClosedForSureTVX);
  EXPECT_FALSE(w->FullScreen());
  // Later requests are those of any window out of full screen.
  w->refuseClose = false;
  EXPECT_FALSE(w->Event_CancelClose(false));
}

// --------------------------------------------------------------- showing

TEST_F(WindowTVXTest, SheetsHideTheFloatersUntilTheirWindowCloses) {
  auto parent = fw::New<RecordingWindow>();
  parent->SetSize(500, 400);
  parent->Show("", true);
  auto floater = fw::New<WindowTVX>();
  floater->SetType(fw::Window::kGlobalFloating);
  floater->Show("", true);
  auto palette = fw::New<WindowTVX>();
  palette->SetType(fw::Window::kFloating);
  palette->Show("", true);
  // Left unshown on purpose. It is recorded along with the visible floater, and so closing the
  // sheet makes it visible for the first time.
  auto hiddenModal = fw::New<WindowTVX>();
  hiddenModal->SetType(fw::Window::kMovableModal);

  auto sheet = fw::New<WindowTVX>();
  sheet->SetType(fw::Window::kSheet);
  sheet->SetSize(200, 100);
  // With the option off, the sheet records nothing and leaves the floaters alone.
  sheet->HideFloatersWhenShowWithin = false;
  sheet->ShowWithin(parent, -1);
  EXPECT_TRUE(floater->Visible());
  EXPECT_TRUE(sheet->HiddenWindows().empty());
  sheet->Close();

  auto sheet2 = fw::New<WindowTVX>();
  sheet2->SetType(fw::Window::kSheet);
  sheet2->SetSize(200, 100);
  sheet2->ShowWithin(parent, -1);
  EXPECT_TRUE(sheet2->HasHiddenFloaters);
  EXPECT_FALSE(floater->Visible());
  EXPECT_TRUE(palette->Visible());
  // A floater that was hidden already is recorded too.
  EXPECT_EQ(sheet2->HiddenWindows().size(), 2U);
  sheet2->Close();
  ASSERT_TRUE(WaitFor([&] { return sheet2->ClosedForSureTVX; }));
  EXPECT_TRUE(floater->Visible());
  EXPECT_TRUE(hiddenModal->Visible());
  hiddenModal->Close();
}

TEST_F(WindowTVXTest, ASheetWithoutParentFailsAfterHidingTheFloaters) {
  auto floater = fw::New<WindowTVX>();
  floater->SetType(fw::Window::kGlobalFloating);
  floater->Show("", true);
  auto sheet = fw::New<WindowTVX>();
  EXPECT_THROW(sheet->ShowWithin(nullptr, -1), fw::NilObjectException);
  EXPECT_FALSE(floater->Visible());
}

TEST_F(WindowTVXTest, AnimationStyleMapsToTheSystemsNumbers) {
  // Setter and getter use different numbers, so reading a style and setting it again does not
  // preserve it: setting 1 reads 4, and setting 4 reads 0. Values outside 1 to 3 read 0.
  struct Case {
    int set;
    int reads;
  } cases[] = {{1, 4}, {2, 5}, {3, 3}, {0, 0}, {4, 0}};
  for (const Case& c : cases) {
    auto w = fw::New<WindowTVX>();
    w->SetAnimationStyle(c.set);
    EXPECT_EQ(w->AnimationStyle(), c.reads) << c.set;
  }
}

TEST_F(WindowTVXTest, ActivationTestBringsABackgroundApplicationForward) {
  // Activation is unwanted in just one row: policy 0, already frontmost and not an agent. Changing
  // any one of these makes it wanted.
  struct Case {
    int policy;
    bool frontmost;
    bool agent;
    bool wanted;
  } cases[] = {
      {0, true, false, false}, {0, false, false, true}, {1, true, false, true},
      {2, true, false, true},  {0, true, true, true},
  };
  for (const Case& c : cases) {
    CoreBasicUI::ActivationPolicy = c.policy;
    CoreBasicUI::IsAgentApplication = c.agent;
    CoreBasicUI::SetFrontmostOverride([&] { return c.frontmost; });
    EXPECT_EQ(WindowTVX::ActivationWanted(), c.wanted) << c.policy << c.frontmost << c.agent;
  }
  // The fixture does not reset these three, so the test does. The override also captures the loop
  // variable by reference and must not outlive it.
  CoreBasicUI::ActivationPolicy = 0;
  CoreBasicUI::IsAgentApplication = false;
  CoreBasicUI::SetFrontmostOverride(nullptr);
}

TEST_F(WindowTVXTest, ChangingFlagsKeepsAShownWindowOnScreen) {
  auto w = fw::New<WindowTVX>();
  w->SetSize(300, 200);
  w->Show("", true);
  ASSERT_TRUE(WaitFor([&] { return w->Visible(); }));
  w->SetHasMaximizeBoxTVX(false);
  EXPECT_TRUE(w->Visible());
  EXPECT_FALSE(w->HasMaximizeBoxTVX());
  w->SetResizeableTVX(false);
  w->SetHasCloseBoxTVX(false);
  EXPECT_TRUE(w->Visible());
  EXPECT_FALSE(w->ResizeableTVX());
  // This button was left alone, so the three setters above must not disturb it.
  EXPECT_TRUE(w->HasMinimizeBoxTVX());
}

// --------------------------------------------------------------- menus

TEST_F(WindowTVXTest, MenuEnablingFollowsTheWindowsButtonsAndToolbar) {
  auto w = fw::New<RecordingWindow>();
  w->SetHasMaximizeButton(false);
  fw::MenuCommands::EnableMenuItems(w.get());
  EXPECT_TRUE(Menu("WindowMinimize")->Enabled());
  EXPECT_FALSE(Menu("WindowZoom")->Enabled());
  EXPECT_TRUE(Menu("FileClose")->Enabled());
  for (const char* name : {"ViewHideShowToolbar", "ViewCustomizeToolbar", "ToolbarViewIcons",
                           "ToolbarViewIconsText", "ToolbarViewText", "ToolbarViewSmall"}) {
    EXPECT_FALSE(Menu(name)->Enabled()) << name;
    EXPECT_FALSE(Menu(name)->HasCheckMark()) << name;
  }

  // Mode 0 checks the same item as the mode set by ToolbarViewIconsText, 2 checks the icons and 3
  // the text. Size 2 is the small one; 0 and 1 leave that item unchecked.
  struct Case {
    bool visible;
    bool customizable;
    int64_t mode;
    int64_t size;
    const char* title;
    const char* checkedMode;
    bool small;
  } cases[] = {
      {true, false, 0, 1, "Hide Toolbar", "ToolbarViewIconsText", false},
      {false, true, 2, 2, "Show Toolbar", "ToolbarViewIcons", true},
      {true, false, 3, 0, "Hide Toolbar", "ToolbarViewText", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checkedMode);
    auto tw = fw::New<RecordingWindow>();
    auto tb = fw::New<uitest::FakeToolbar>();
    tb->visible = c.visible;
    tb->customizable = c.customizable;
    tb->mode = c.mode;
    tb->size = c.size;
    tw->AddControl(tb);
    // Hidden beforehand, so that the customizable case has to make the item visible itself instead
    // of finding it so.
    Menu("ViewCustomizeToolbar")->SetVisible(false);
    fw::MenuCommands::EnableMenuItems(tw.get());
    EXPECT_EQ(Menu("ViewHideShowToolbar")->Value(), c.title);
    EXPECT_TRUE(Menu("ViewHideShowToolbar")->Enabled());
    EXPECT_EQ(Menu("ViewCustomizeToolbar")->Enabled(), c.customizable);
    EXPECT_EQ(Menu("ViewCustomizeToolbar")->Visible(), c.customizable);
    for (const char* name : {"ToolbarViewIcons", "ToolbarViewIconsText", "ToolbarViewText"}) {
      EXPECT_TRUE(Menu(name)->Enabled()) << name;
      EXPECT_EQ(Menu(name)->HasCheckMark(), std::string(name) == c.checkedMode) << name;
    }
    EXPECT_EQ(Menu("ToolbarViewSmall")->HasCheckMark(), c.small);
  }

  // The window class runs last and wins.
  w->Events.EnableMenuItems = [] { uitest::Menu("FileClose")->SetEnabled(false); };
  fw::MenuCommands::EnableMenuItems(w.get());
  EXPECT_FALSE(Menu("FileClose")->Enabled());
}

TEST_F(WindowTVXTest, WindowCommandsActOnTheWindowAndItsFirstToolbar) {
  auto w = fw::New<RecordingWindow>();
  auto first = fw::New<uitest::FakeToolbar>();
  auto second = fw::New<uitest::FakeToolbar>();
  w->AddControl(first);
  w->AddControl(second);
  // The cases share one toolbar and depend on their order: ToolbarViewSmall is a toggle, so the
  // first use sets size 2 and the second goes back to 1.
  struct Case {
    const char* item;
    std::function<bool()> check;
  } cases[] = {
      {"ViewHideShowToolbar", [&] { return !first->visible; }},
      {"ViewCustomizeToolbar", [&] { return first->customizeSheets == 1; }},
      {"ToolbarViewIcons", [&] { return first->mode == 2; }},
      {"ToolbarViewText", [&] { return first->mode == 3; }},
      {"ToolbarViewIconsText", [&] { return first->mode == 1; }},
      {"ToolbarViewSmall", [&] { return first->size == 2; }},
      {"ToolbarViewSmall", [&] { return first->size == 1; }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(w->HandleMenuCommand(c.item)) << c.item;
    EXPECT_TRUE(c.check()) << c.item;
  }
  // The second toolbar is untouched: commands go to the first one added.
  EXPECT_EQ(second->mode, 0);

  // Without a toolbar the commands do nothing and still report handled.
  auto bare = fw::New<RecordingWindow>();
  EXPECT_TRUE(bare->HandleMenuCommand("ToolbarViewSmall"));

  // Zoom restores a maximised window and maximises any other.
  auto shown = fw::New<RecordingWindow>();
  shown->SetSize(300, 200);
  shown->Show("", true);
  ASSERT_TRUE(WaitFor([&] { return shown->Visible(); }));
  EXPECT_TRUE(shown->HandleMenuCommand("WindowZoom"));
  ASSERT_TRUE(WaitFor([&] { return shown->IsMaximizedTVX; }));
  EXPECT_TRUE(shown->HandleMenuCommand("WindowZoom"));
  ASSERT_TRUE(WaitFor([&] { return !shown->IsMaximizedTVX; }));
  EXPECT_TRUE(shown->HandleMenuCommand("FileClose"));
  ASSERT_TRUE(WaitFor([&] { return shown->ClosedForSureTVX; }));
}

TEST_F(WindowTVXTest, MenuCommandsGoToTheItemThenTheWindowThenTheApplication) {
  auto w = fw::New<RecordingWindow>();
  // Each round adds a handler that ranks above those already there. Every handler returns true,
  // which ends the dispatch, so each of the three dispatches adds exactly one entry.
  std::vector<std::string> calls;
  fw::MenuCommands::AddApplicationHandler("WindowBringAlltoFront", [&] {
    calls.push_back("app");
    return true;
  });
  EXPECT_TRUE(fw::MenuCommands::Dispatch(Menu("WindowBringAlltoFront"), w.get()));
  w->AddMenuHandler("WindowBringAlltoFront", [&] {
    calls.push_back("window");
    return true;
  });
  EXPECT_TRUE(fw::MenuCommands::Dispatch(Menu("WindowBringAlltoFront"), w.get()));
  Menu("WindowBringAlltoFront")->Action = [&] {
    calls.push_back("item");
    return true;
  };
  EXPECT_TRUE(fw::MenuCommands::Dispatch(Menu("WindowBringAlltoFront"), w.get()));
  EXPECT_EQ(calls, std::vector<std::string>({"app", "window", "item"}));
  EXPECT_FALSE(fw::MenuCommands::DispatchName("NoSuchItem", w.get()));
  // The application handler captures a local vector and is registered globally, so it is removed
  // before the test returns.
  fw::MenuCommands::ClearApplicationHandlers();
}

TEST_F(WindowTVXTest, DocumentWindowsShowTheMenuBarOthersDoNot) {
  Menu("FileClose")->SetIcon(fw::New<fw::Picture>(32, 32, 32));
  auto doc = fw::New<WindowTVX>();
  doc->SetSize(300, 200);
  doc->Show("", true);
  ASSERT_NE(doc->NativeMenuBar(), nullptr);
  // The height stays 200 with the menu bar and after its removal, so the bar does not count
  // towards the window's height.
  EXPECT_EQ(doc->Height(), 200);
  auto box = fw::New<WindowTVX>();
  box->SetType(fw::Window::kPlainBox);
  box->Show("", true);
  EXPECT_EQ(box->NativeMenuBar(), nullptr);
  doc->SetMenuBarVisible(false);
  EXPECT_EQ(doc->NativeMenuBar(), nullptr);
  EXPECT_EQ(doc->Height(), 200);
}

}  // namespace

namespace {

// Uses the framework's window directly and has no fixture, so it needs no menu bar and closes its
// window itself.
TEST(FrameworkWindow, AFixedSizeWindowStillFillsItsScreenInFullScreen) {
  auto w = fw::New<fw::Window>();
  w->SetType(fw::Window::kPlainBox);
  w->SetSize(400, 300);
  w->SetResizeable(false);
  w->SetFullScreen(true);
  w->Show();
  // Without a window manager nobody resizes the window: it takes the
  // screen's size itself, which its fixed size must not prevent.
  w->SetSize(1280, 1024);
  ASSERT_TRUE(uitest::WaitFor([&] { return w->Width() == 1280 && w->Height() == 1024; }));
  // Back out of full screen the same fixed-size window must still accept a size set by code; the
  // fixed size restricts the user, not SetSize.
  w->SetFullScreen(false);
  w->SetSize(400, 300);
  ASSERT_TRUE(uitest::WaitFor([&] { return w->Width() == 400 && w->Height() == 300; }));
  w->Close();
}

}  // namespace
