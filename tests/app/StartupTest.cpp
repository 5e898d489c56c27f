// The start-up sequence: the resource inventory, the refusal checks and
// their messages, the Help menu's set-up, the update mechanisms and the
// finalisation that runs on every showing of the menu.

#include "tests/common/FileSizeLimit.h"
#include "tests/app/AppTestPeers.h"
#include "app/App.h"
#include "app/MenuItems.h"
#include "app/Startup.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/FolderItemExtension.h"
#include "core/GlobalMethods.h"
#include "core/ServiceHooks.h"
#include "core/UpdateCheckerTVX.h"
#include "ui/CoreBasicUI.h"
#include "ui/WindowTVX.h"
#include "ui/ccMsgBox.h"

#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"
#include "framework/controls/Label.h"
#include "framework/controls/MenuItem.h"
#include "framework/controls/PushButton.h"
#include "framework/base/System.h"
#include "framework/system/UserDefaults.h"
#include "framework/files/Volume.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The description half of both inventory refusals. The responder in SetUp records a box as header,
// "|" and description, so the tests append this after the bar.
const std::string kDamaged =
    "This copy of Veltane is likely damaged. Please download and install a fresh copy from the Tarvik Software, "
    "Inc. web site.";

// Stands in for the network: CheckGet only notes the address it is given, so the length of urls is
// the number of update checks made.
class FakeChecker final : public CoreBasicUI::UpdateCheckerTVX {
 public:
  [[nodiscard]] bool CheckConnected() const override { return false; }
  void CheckGet(const std::string& url) override { urls.push_back(url); }
  std::vector<std::string> urls;
};

// Gives each test a fresh start-up state and a folder of its own as the application folder, and
// turns message boxes, log lines and free disk space into plain members. A test sets options and
// hooks, then calls LoadEssentials, StandardInitialize and, for the menu's showing, Finalize, in
// that order. The hooks set here capture the fixture, so TearDown has to take them away before it
// goes.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppTestPeer::private_Reset();
    App::_EarlyStartup(*fw::Application::Current());
    // The process id keeps test processes that run side by side out of each other's folder;
    // remove_all clears what an earlier process with the same id may have left.
    folder = fs::temp_directory_path() / ("veltane-startup-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "resources" / "sub");
    // a.txt and the folder sub are the items an inventory can name with success; the cases build
    // on exactly these two.
    std::ofstream(folder / "resources" / "a.txt") << "a";
    FolderItemExtension::SetApplicationFolder(fw::New<fw::FolderItem>(folder.string()));
    // Answers each box as a user would, by pushing its dismiss button, after noting its text. The
    // list keeps the order of showing, so tests can check both which boxes came and how many.
    CoreBasicUI::SetMsgBoxResponder([this](WindowTVX&, ccMsgBox& box) {
      boxes.push_back(box.lblHeader()->Value() + "|" + box.lblDescription()->Value());
      box.btnDismiss()->Push();
    });
    fw::System::SetDebugLogSink([this](std::string_view line) { log.emplace_back(line); });
    // freeBytes is read at each query, not copied here, so a test can change the space after SetUp
    // has run.
    fw::Volume::SetProvider([this](const std::string&) { return fw::Volume::Space{freeBytes, "Data Disk"}; });
    options = fw::New<StartupOptionsTVX>();
  }
  void TearDown() override {
    // These callbacks hold a pointer to this fixture; left in place, the next box, log line or
    // space query would reach a destroyed object.
    CoreBasicUI::SetMsgBoxResponder(nullptr);
    fw::System::SetDebugLogSink(nullptr);
    fw::Volume::SetProvider(nullptr);
    FolderItemExtension::SetApplicationFolder(nullptr);
    ::unsetenv("VELTANE_SERVICE_URL");
    AppTestPeer::private_Reset();
    fs::remove_all(folder);
  }

  // Binary mode keeps the bytes as given: the cases depend on exact CR, LF and UTF-16 sequences.
  void WriteInventory(const std::string& bytes) {
    std::ofstream(folder / "resources" / "ResourceInventory.txt", std::ios::binary) << bytes;
  }
  // Compares whole lines, so a longer log line that merely contains the text does not count.
  [[nodiscard]] bool Logged(const std::string& line) const {
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  // Starts up over a damaged settings file; `file` is where it stood.
  void StartWithDamagedSettings(std::string& file) {
    // The ASSERT macros need a void function, which is why the path leaves through a reference.
    // They also end only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
    // as well.
    const std::string id = CorePreferences::BundleIdentifier();
    fw::UserDefaults probe(id);
    file = probe.FileFor(id);
    ASSERT_FALSE(file.empty());
    (void)fw::UserDefaults::TakeSetAside();
    fs::create_directories(probe.Folder());
    // The text breaks off inside a key, so it is no well-formed plist. The temporary stream closes
    // at the end of the statement, which puts the bytes on disk before the start reads them.
    std::ofstream(file) << "<plist><dict><key>";
    // The fixture's folder has no inventory unless WriteInventory is called, and the start would
    // be refused for that first.
    options->CheckInventory = false;
    ASSERT_TRUE(Startup::LoadEssentials(options));
    ASSERT_TRUE(Startup::StandardInitialize());
  }

  fs::path folder;
  std::vector<std::string> boxes;
  std::vector<std::string> log;
  // Well above the 100,000,000 at which a start is still allowed, so tests that do not touch it
  // never meet the disk space refusal.
  int64_t freeBytes = 500'000'000;
  fw::Ref<StartupOptionsTVX> options;
};

TEST_F(StartupTest, TheInventoryNamesTheFirstMissingItemWhateverItsEncodingAndLineEnds) {
  // The UTF-16 case passes its length because the text holds zero bytes, at which a plain literal
  // would end: 2 bytes of mark and 10 characters of 2 bytes make 22. The case ".." is refused
  // although that folder exists, so being on disk is not enough for a name.
  struct Case {
    const char* what;
    std::string bytes;
    const char* failingLine;  // nullptr: the start goes on
  } cases[] = {
      {"plain", "a.txt\nsub\n", nullptr},
      {"a folder and a file, no final line end", "sub\na.txt", nullptr},
      {"empty", "", nullptr},
      {"only line ends", "\n\n\r\n", nullptr},
      {"blank lines between", "\n\na.txt\n\n\nsub\n", nullptr},
      {"UTF-8 mark", "\xEF\xBB\xBF" "a.txt\nsub\n", nullptr},
      {"CR LF", "a.txt\r\nsub\r\n", nullptr},
      {"CR", "a.txt\rsub\r", nullptr},
      {"UTF-16 with its mark and CR LF", std::string("\xFF\xFE" "a\0.\0t\0x\0t\0\r\0\n\0s\0u\0b\0", 22), nullptr},
      {"the first of two missing", "a.txt\nnope.txt\nalso-missing\n", "nope.txt"},
      {"a line of blanks names an item", "a.txt\n  \n", "  "},
      {"a blank in front", " a.txt\n", " a.txt"},
      {"a comment is a name", "# resources\n", "# resources"},
      {"no way out of the folder", "..\n", ".."},
      {"no path inside it", "sub/a.txt\n", "sub/a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list grows over the whole test; cleared here, its size speaks for this case alone.
    boxes.clear();
    WriteInventory(c.bytes);
    const bool ok = Startup::LoadEssentials(options);
    EXPECT_EQ(ok, c.failingLine == nullptr);
    if (c.failingLine) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], "Veltane could not be launched as the internal resource \"" + std::string(c.failingLine) +
                              "\" was missing or could not be read.|" + kDamaged);
    } else {
      // The message after << is evaluated only when the check fails, and then there is a box, so
      // boxes[0] is not read from an empty list.
      EXPECT_TRUE(boxes.empty()) << boxes[0];
    }
  }
}

TEST_F(StartupTest, WithoutAnInventoryTheStartIsRefusedUnlessTheCheckIsOff) {
  // Switched on before the refused start, so that CachedDebugMode still being false after it shows
  // that the start stopped before reading the switch.
  CorePreferences::SetPrefsValue("ShowDebugMenu", true, false);
  EXPECT_FALSE(Startup::LoadEssentials(options));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "Veltane could not be launched as the internal resource inventory file could not be found or read.|" +
                kDamaged);
  // What came before the check stands; the debug switch is not read.
  EXPECT_EQ(Startup::xStartupOptions, options);
  EXPECT_TRUE(GlobalMethods::MasterRandom);
  EXPECT_FALSE(GlobalMethods::CachedDebugMode);

  // The same folder, still without an inventory, now passes: only the option differs between the
  // two starts. The box count stays at 1 because the second start adds none.
  options->CheckInventory = false;
  int reserves = 0;
  // Set after the refused start, so the count of 1 belongs to the second one.
  ServiceHooks::BugReporterInitialize = [&] { ++reserves; };
  EXPECT_TRUE(Startup::LoadEssentials(options));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(reserves, 1);
  // Read from the store before it is loaded.
  EXPECT_TRUE(GlobalMethods::DebuggingEnabledTVX());
}

TEST_F(StartupTest, EachRefusalShowsOneMessageLogsItsLineAndStopsTheLaterSteps) {
  // The two disk space cases stand on either side of the limit: 100,000,000 bytes pass and
  // 99,999,999 do not. The third case has two faults at once and expects only the message about
  // the executable, which fixes the order of those two checks.
  struct Case {
    const char* what;
    int64_t freeBytes;
    bool executable;
    bool buildDate;
    std::string box;  // "" for a start that goes on
    std::string logLine;
  } cases[] = {
      {"exactly the minimum", 100'000'000, true, true, "", ""},
      {"one byte short", 99'999'999, true, true,
       "A minimum of 100 MB of free hard drive space is required on the startup disk \"Data Disk\" to use "
       "Veltane.|Please free up disk space and try again.",
       "Failed to launch: Insufficient boot volume free disk space!"},
      {"no executable and no build date", 100'000'000, false, false,
       "This application was unable to find the executable file from where it was launched.|Please report this "
       "error to Tarvik Software, Inc. along with details about the installation of this application.",
       "This application was unable to find the executable file from where it was launched."},
      {"no build date", 100'000'000, true, false,
       "Unable to determine build date for this application.|Please redownload this program.",
       "Unable to determine build date for this application."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppTestPeer::private_Reset();
    // An earlier case may have put the application's name into the Help menu's texts; without a
    // fresh menu bar the check for the untouched "^0" texts would see that name.
    MenuBarMainTestPeer::private_Reset();
    App::_EarlyStartup(*fw::Application::Current());
    boxes.clear();
    log.clear();
    freeBytes = c.freeBytes;
    int checkers = 0, crashChecks = 0;
    ServiceHooks::MakeWebNoticeChecker = [&] { ++checkers; };
    ServiceHooks::CrashLogCheck = [&] { ++crashChecks; };
    const std::string exe = (folder / "veltane").string();
    // The executable has to exist as a file for the cases that pass that check. The other path,
    // "gone", is never created.
    std::ofstream(exe) << "#";
    Startup::ExecutableFileProvider = [&] {
      return fw::New<fw::FolderItem>(c.executable ? exe : (folder / "gone").string());
    };
    Startup::BuildDateProvider = [&]() -> fw::Ref<fw::DateTime> {
      // A null date is how the provider says that the build date is unknown.
      return c.buildDate ? fw::New<fw::DateTime>(1584662206.0) : nullptr;
    };
    options->CheckInventory = false;
    // Passes in each case: the refusals tested here come from StandardInitialize alone.
    ASSERT_TRUE(Startup::LoadEssentials(options));

    const bool ok = Startup::StandardInitialize();
    EXPECT_EQ(ok, c.box.empty());
    // Comparing the whole list checks the text and the number together, so a second box after a
    // refusal would fail here too.
    EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    if (!c.logLine.empty()) {
      EXPECT_TRUE(Logged(c.logLine));
    }
    const bool spaceRefused = c.freeBytes < Startup::kMinimumFreeBytes;
    // A refused free space leaves the checker unmade and the texts as they were.
    EXPECT_EQ(checkers, spaceRefused ? 0 : 1);
    // The "^0" in the menu texts gives way to the application's name. This happens after the disk
    // space check but before those of the executable and the build date, so a start refused by
    // either of these has the new texts already.
    EXPECT_EQ(HelpAbout()->Value(), spaceRefused ? "About ^0" : "About Veltane");
    EXPECT_EQ(HelpHelp()->Value(), spaceRefused ? "^0 Help" : "Veltane Help");
    // The crash log check comes behind the refusals, so it runs only in a start that goes on.
    EXPECT_EQ(crashChecks, ok ? 1 : 0);
  }
}

TEST_F(StartupTest, TheOptionsShapeTheHelpMenuAndTheUpdateMechanisms) {
  struct Case {
    bool onlineHelp;
    bool updates;
    bool sparkle;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, true}, {false, false, false}};
  // Each round is a full start from reset state, since StandardInitialize takes items out of the
  // menu and the next round may expect them back.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.onlineHelp << c.updates << c.sparkle);
    AppTestPeer::private_Reset();
    MenuBarMainTestPeer::private_Reset();
    App::_EarlyStartup(*fw::Application::Current());
    log.clear();
    int made = 0;
    CoreBasicUI::MakeUpdateChecker = [&]() -> fw::Ref<CoreBasicUI::UpdateCheckerTVX> {
      ++made;
      return fw::New<FakeChecker>();
    };
    options->CheckInventory = false;
    options->HasOnlineHelp = c.onlineHelp;
    options->UpdateCheckingAllowed = c.updates;
    options->AllowSparkle = c.sparkle;
    ASSERT_TRUE(Startup::LoadEssentials(options));
    ASSERT_TRUE(Startup::StandardInitialize());
    // An item that the options rule out is removed rather than disabled, so its accessor gives
    // null.
    EXPECT_EQ(bool(HelpHelp()), c.onlineHelp);
    EXPECT_EQ(bool(HelpDividerSection4()), c.onlineHelp);
    EXPECT_EQ(bool(HelpCheckforUpdates()), c.updates);
    EXPECT_EQ(bool(CoreBasicUI::xUpdateChecker), c.updates);
    EXPECT_EQ(made, c.updates ? 1 : 0);
    // No appcast updater exists here: looking for one is logged, and only then.
    EXPECT_FALSE(CoreBasicUI::xSparkleChecker);
    EXPECT_FALSE(Startup::SparkleLoaded);
    // Both options are needed: in the third case Sparkle is allowed but updates are not, and
    // nothing is logged.
    EXPECT_EQ(Logged("Failed to load Sparkle updater framework as it could not be found!"), c.updates && c.sparkle);
    // The enabling pass copes with the removed items.
    for (auto item : {fw::Ref<fw::MenuItem>(HelpAbout()), HelpReleaseNotes(), HelpReportaBug()}) item->SetEnabled(false);
    // The three items were disabled just before, so finding them enabled afterwards is the work of
    // this pass, which must also get past the accessors that now give null.
    App::Current()->Event_EnableMenuItems();
    for (auto item : {fw::Ref<fw::MenuItem>(HelpAbout()), HelpReleaseNotes(), HelpReportaBug()})
      EXPECT_TRUE(item->Enabled());
    // The factory refers to this round's counter, which ends with the round.
    CoreBasicUI::MakeUpdateChecker = nullptr;
  }
}

// The menu shown three times: the checks once, one timer that keeps running.
TEST_F(StartupTest, FinalizeRunsTheChecksOnceAndKeepsOneTwelveHourTimer) {
  ::setenv("VELTANE_SERVICE_URL", "https://updates.example.test", 1);
  // Made outside the factory so that the test holds the very object the application uses and can
  // read its list of addresses.
  auto checker = fw::New<FakeChecker>();
  CoreBasicUI::MakeUpdateChecker = [&]() -> fw::Ref<CoreBasicUI::UpdateCheckerTVX> { return checker; };
  int notices = 0, prompts = 0;
  ServiceHooks::CheckForWebNotices = [&] { ++notices; };
  ServiceHooks::ShowRateWindow = [&] { ++prompts; };
  options->CheckInventory = false;
  ASSERT_TRUE(Startup::LoadEssentials(options));
  ASSERT_TRUE(Startup::StandardInitialize());
  // Due: the first launch lies 15 days back.
  CorePreferences::SetPrefsValue(CoreBasicUI::kFirstLaunchDateKey,
                                 fw::New<fw::DateTime>(fw::DateTime::Now().AddInterval(0, 0, -15)));

  EXPECT_FALSE(Startup::ApplicationStartupHandled);
  Startup::Finalize();
  // Kept to show that the later calls leave the same timer in place instead of starting its twelve
  // hours anew.
  TimerCheckWebGlobal* timer = Startup::xTimerCheckGlobalWeb.get();
  Startup::Finalize();
  Startup::Finalize();
  // Three calls of Finalize, one address: the later showings of the menu do not check again.
  EXPECT_EQ(checker->urls, std::vector<std::string>{CoreWhiteLabel::UpdateCheckURL()});
  EXPECT_FALSE(checker->showAllNotices);
  EXPECT_EQ(notices, 1);
  // Shown once, then 14 days away again.
  EXPECT_EQ(prompts, 1);
  ASSERT_EQ(Startup::xTimerCheckGlobalWeb.get(), timer);
  EXPECT_EQ(timer->RunMode(), fw::Timer::RunModes::Multiple);
  // In milliseconds: 12 * 60 * 60 * 1000 = 43,200,000.
  EXPECT_EQ(timer->Period(), 43'200'000);
  EXPECT_TRUE(Startup::ApplicationStartupHandled);

  // The timer's tick repeats both checks.
  TimerCheckWebGlobal::Check();
  // Check is called directly, as nobody can wait twelve hours; each call adds one address and one
  // notice to those of the first showing.
  EXPECT_EQ(checker->urls.size(), 2u);
  EXPECT_EQ(notices, 2);

  // Notices switched off: the timer is replaced by one that never fires, and
  // its tick would check updates only.
  CorePreferences::SetPrefsValue("WebNoticesCheckDisabled", true, false);
  // From here on the old timer may be gone, so `timer` must not be used any more.
  Startup::Finalize();
  EXPECT_NE(Startup::xTimerCheckGlobalWeb->RunMode(), fw::Timer::RunModes::Multiple);
  TimerCheckWebGlobal::Check();
  // One more than before, from the tick: Finalize itself added no check when it replaced the
  // timer.
  EXPECT_EQ(checker->urls.size(), 3u);
  EXPECT_EQ(notices, 2);
  // Updates at start-up switched off: the tick checks nothing.
  CorePreferences::SetPrefsValue("CheckUpdatesAtStartup", false, false);
  TimerCheckWebGlobal::Check();
  EXPECT_EQ(checker->urls.size(), 3u);
}

TEST_F(StartupTest, WindowsHeldDuringAGameShowAtTheNextShowingOfTheMenu) {
  options->CheckInventory = false;
  ASSERT_TRUE(Startup::LoadEssentials(options));
  ASSERT_TRUE(Startup::StandardInitialize());
  bool playing = true;
  // The hook reads the variable at each call, so clearing it later ends the game without setting a
  // new hook.
  ServiceHooks::GameInPlay = [&] { return playing; };
  std::vector<std::string> shown;
  ServiceHooks::ShowWhenFree([&] { shown.push_back("update"); });
  ServiceHooks::ShowWhenFree([&] { shown.push_back("notice"); });
  EXPECT_TRUE(shown.empty());
  playing = false;
  // Leaves the game's hold and shows the windows in the order they were asked for; the comparison
  // below depends on that order.
  Startup::Finalize();
  EXPECT_EQ(shown, (std::vector<std::string>{"update", "notice"}));
  // With no game in play the step runs inside the call, without waiting for another Finalize.
  ServiceHooks::ShowWhenFree([&] { shown.push_back("now"); });
  EXPECT_EQ(shown.back(), "now");
}

}  // namespace

namespace {

// Settings reset because their file was damaged are said on screen once,
// when the menu is up, with where the old file was kept.
TEST_F(StartupTest, SettingsResetFromADamagedFileAreSaidOnceOnTheMenu) {
  std::string file;
  ASSERT_NO_FATAL_FAILURE(StartWithDamagedSettings(file));
  // Picks out the boxes that speak of settings, so that another box during the start would not
  // upset the count.
  const auto said = [this] {
    std::vector<std::string> found;
    for (const std::string& box : boxes)
      if (box.find("settings") != std::string::npos) found.push_back(box);
    return found;
  };
  EXPECT_TRUE(said().empty()) << "not before the menu is up";
  // No AfterMenuFrame is set in this test, and the box is there as soon as Finalize returns.
  Startup::Finalize();
  const std::vector<std::string> once = said();
  ASSERT_EQ(once.size(), 1u);
  // rfind with position 0 looks at the very start only, so this tests for a prefix.
  EXPECT_EQ(once[0].rfind("Your settings could not be read and were reset; the old file was kept as ", 0), 0u)
      << once[0];
  // The kept file bears the old name and this ending; what follows the last dash is left open.
  EXPECT_NE(once[0].find(fs::path(file).filename().string() + ".damaged-"), std::string::npos) << once[0];
  Startup::Finalize();
  EXPECT_EQ(said().size(), 1u);
}

// Finalize runs in the menu's show, while the loading screen's last frame
// is still on screen: the box waits until the game window has shown the
// menu, so that it stands over the menu, not over the loading screen.
TEST_F(StartupTest, SettingsResetFromADamagedFileWaitForTheMenuToBeOnScreen) {
  std::string file;
  ASSERT_NO_FATAL_FAILURE(StartWithDamagedSettings(file));
  std::vector<std::function<void()>> waiting;
  // Holds the step back instead of running it, so the test decides when the menu counts as shown.
  Startup::AfterMenuFrame = [&waiting](std::function<void()> step) { waiting.push_back(std::move(step)); };
  const auto said = [this] {
    return std::count_if(boxes.begin(), boxes.end(),
                         [](const std::string& box) { return box.find("settings") != std::string::npos; });
  };
  Startup::Finalize();
  EXPECT_EQ(said(), 0) << "not before the menu is on screen";
  ASSERT_EQ(waiting.size(), 1u);
  // Plays the part of the menu's first frame; the box appears only now.
  waiting[0]();
  EXPECT_EQ(said(), 1);
  Startup::Finalize();
  EXPECT_EQ(waiting.size(), 1u) << "once";
  // The hook refers to the local list, so it has to go before the list does.
  Startup::AfterMenuFrame = nullptr;
}

}  // namespace

namespace {

// A settings folder that is a link (or someone else's) is not used: the
// settings live in memory, and the user is told so once, on the menu, and
// not again for every save that it refuses.
TEST_F(StartupTest, ASettingsFolderOthersCouldChangeIsSaidOnceOnTheMenu) {
  const std::string id = CorePreferences::BundleIdentifier();
  fw::UserDefaults probe(id);
  const std::string settings = probe.Folder();
  ASSERT_FALSE(settings.empty());
  // The link can only be made where nothing stands, so a folder left by an earlier test goes
  // first.
  fs::remove_all(settings);
  fs::create_directories(folder / "elsewhere");
  // The link leads into the test's own folder, where the last check can see whether anything was
  // written through it.
  fs::create_directory_symlink(folder / "elsewhere", settings);
  (void)fw::UserDefaults::TakeRefusedFolders();
  options->CheckInventory = false;
  ASSERT_TRUE(Startup::LoadEssentials(options));
  ASSERT_TRUE(Startup::StandardInitialize());
  CorePreferences::SetPrefsValue("SomeSetting", "kept for now");
  // The value can be read back although the folder is refused: it lives in memory.
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SomeSetting"), "kept for now");
  Startup::Finalize();
  Startup::Finalize();
  const auto said = std::count_if(boxes.begin(), boxes.end(), [](const std::string& box) {
    return box.find("Your settings are kept only until the program quits: the folder ") == 0;
  });
  const auto saves = std::count_if(boxes.begin(), boxes.end(), [](const std::string& box) {
    return box.find("could not be saved") != std::string::npos;
  });
  // Removes the link, not its target, and does so before the checks, so that later tests find no
  // link in the settings' place.
  fs::remove(settings);
  EXPECT_EQ(said, 1);
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
}

}  // namespace

namespace {

// A store that cannot be written at start-up (a full disk) is told once, in
// words, and only once the menu is up: not in a box alone on an empty screen
// before the game's window, and not again for every write that follows.
TEST_F(StartupTest, ASaveThatFailsAtStartUpIsToldOnceOnTheMenu) {
  const std::string id = CorePreferences::BundleIdentifier();
  fw::UserDefaults probe(id);
  fs::create_directories(probe.Folder());
  // A readable, empty store, written before the limit applies: loading then succeeds, and only the
  // saves fail.
  std::ofstream(probe.FileFor(id)) << "<plist version=\"1.0\"><dict/></plist>";
  const auto said = [this] {
    return std::count_if(boxes.begin(), boxes.end(),
                         [](const std::string& box) { return box.find("could not be saved") != std::string::npos; });
  };
  options->CheckInventory = false;
  {
    // The limit holds up to the closing brace, over both showings of the menu, and is lifted for
    // the save at the end.
    const veltanetest::FileSizeLimit full(16);
    ASSERT_TRUE(Startup::LoadEssentials(options));
    ASSERT_TRUE(Startup::StandardInitialize());
    CorePreferences::SetPrefsValue("SomeSetting", "waits in memory");
    EXPECT_EQ(said(), 0) << "not before the menu is up";
    Startup::Finalize();
    // Another save that fails, placed between the two showings: it must not bring a second box.
    CorePreferences::SetPrefsValue("SomeSetting", "still waits");
    Startup::Finalize();
  }
  EXPECT_EQ(said(), 1);
  const auto box = std::find_if(boxes.begin(), boxes.end(),
                                [](const std::string& b) { return b.find("could not be saved") != std::string::npos; });
  // Stops here if no box was found, as the next line reads through the iterator.
  ASSERT_NE(box, boxes.end());
  EXPECT_EQ(box->rfind("Your settings could not be saved: file too large.", 0), 0u) << *box;
  // With the limit lifted the save can go through. The later of the two values comes back, so the
  // refused writes were kept and not dropped.
  CorePreferences::Synchronize();
  EXPECT_EQ(fw::UserDefaults(id).Copy("SomeSetting", id)->StringValue(), "still waits");
}

}  // namespace
