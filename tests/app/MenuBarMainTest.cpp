// The main menu bar's model, the item accessors and the binding of the
// application's commands by item name.

#include "tests/app/AppTestPeers.h"
#include "app/App.h"
#include "app/MenuBarMain.h"
#include "app/MenuItems.h"

#include "core/FolderItemExtension.h"
#include "core/ServiceHooks.h"
#include "ui/CoreBasicUI.h"
#include "ui/ccMsgBox.h"

#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"
#include "framework/controls/Label.h"
#include "framework/controls/PushButton.h"
#include "framework/controls/MenuItem.h"
#include "framework/controls/MenuItemKinds.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh application object and menu bar. Both are shared by the whole process,
// and the tests below remove an item, switch items off or drop the application, so the state is
// reset before a test as well as after it.
class MenuBarMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppTestPeer::private_Reset();
    MenuBarMainTestPeer::private_Reset();
    // The item accessors need an application object; without one FileClose() throws
    // NilObjectException, as a test below checks.
    App::_EarlyStartup(*fw::Application::Current());
  }
  void TearDown() override {
    AppTestPeer::private_Reset();
    MenuBarMainTestPeer::private_Reset();
  }
};

// Lists the direct children only, in menu order. A submenu counts as one name, so its own items
// need a second call on that submenu.
std::vector<std::string> Names(const fw::Ref<fw::MenuItem>& menu) {
  std::vector<std::string> names;
  for (int i = 0; i < menu->Count(); ++i) names.push_back(menu->Item(i)->Name());
  return names;
}

TEST_F(MenuBarMainTest, MenusAndItemsStandInTheirOrder) {
  auto bar = MenuBarMain::Instance();
  // Repeated calls hand out the same bar, so a change made through one reference shows through the
  // others.
  EXPECT_EQ(bar, MenuBarMain::Instance());
  EXPECT_EQ(Names(bar), (std::vector<std::string>{"FileMenu", "EditMenu", "ViewMenu", "WindowMenu", "HelpMenu"}));
  EXPECT_EQ(Names(bar->Child("FileMenu")), (std::vector<std::string>{"FileClose", "FileDivider", "FileQuit"}));
  EXPECT_EQ(Names(bar->Child("EditMenu")),
            (std::vector<std::string>{"EditUndo", "EditDivider", "EditCut", "EditCopy", "EditPaste", "EditClear",
                                      "EditSelectAll", "UntitledSeparator", "EditFindSubMenu", "EditSpeech",
                                      "EditDivider", "EditPreferences"}));
  EXPECT_EQ(Names(bar->Child("EditMenu")->Child("EditFindSubMenu")),
            (std::vector<std::string>{"EditFind", "FindNext", "FindPrevious"}));
  EXPECT_EQ(Names(bar->Child("ViewMenu")->Child("ViewToolbarView")),
            (std::vector<std::string>{"ToolbarViewIcons", "ToolbarViewIconsText", "ToolbarViewText",
                                      "UntitledSeparator30", "ToolbarViewSmall"}));
  EXPECT_EQ(Names(bar->Child("WindowMenu")), (std::vector<std::string>{"WindowMinimize", "WindowZoom", "WindowDivider1",
                                                                        "WindowBringAlltoFront", "WindowDivider2"}));
  // Only the number of Help items is held here; the captions and kinds of several of them are
  // checked in the table of the next test.
  EXPECT_EQ(Names(bar->Child("HelpMenu")).size(), 9u);

  // The two dividers of the Edit menu share a name and differ by Index.
  auto edit = bar->Child("EditMenu");
  // The dividers are fetched by position, since a name cannot tell them apart: counting from 0,
  // EditUndo is 0, the first EditDivider 1, the second 10 and EditPreferences 11.
  EXPECT_EQ(edit->Item(1)->Index(), 0);
  EXPECT_EQ(edit->Item(10)->Index(), 1);
  // Index is a value of the item's own and not its position: FileDivider stands at position 1 of
  // its menu but carries Index 2.
  EXPECT_EQ(bar->Child("FileMenu")->Child("FileDivider")->Index(), 2);
}

TEST_F(MenuBarMainTest, ItemsKeepTheirCaptionsShortcutsEnablingAndKinds) {
  struct Case {
    // A function rather than an item, so the lookup happens inside the loop, under the trace that
    // names the row.
    std::function<fw::Ref<fw::MenuItem>()> accessor;
    const char* name;
    const char* caption;
    const char* shortcut;
    bool autoEnabled;
    std::function<bool(const fw::Ref<fw::MenuItem>&)> kind;
  };
  // An item is plain when none of the three special casts succeeds, so a row also fails if an
  // ordinary item was built as one of the special kinds.
  auto plain = [](const fw::Ref<fw::MenuItem>& i) {
    return !i.As<fw::ApplicationMenuItem>() && !i.As<fw::PrefsMenuItem>() && !i.As<fw::QuitMenuItem>();
  };
  auto application = [](const fw::Ref<fw::MenuItem>& i) { return !i.As<fw::ApplicationMenuItem>().IsNil(); };
  // Captions are compared as stored, with the "&" marks, the doubled "&&" and the "^0" still in
  // the text. Accessors with a more specific return type are wrapped in a lambda that hands back a
  // plain MenuItem reference.
  const Case cases[] = {
      {FileClose, "FileClose", "&Close", "Cmd+W", false, plain},
      {EditUndo, "EditUndo", "&Undo", "Cmd+Z", true, plain},
      {EditSelectAll, "EditSelectAll", "Select &All", "Cmd+A", true, plain},
      {EditFind, "EditFind", "Find", "Cmd+F", false, plain},
      {FindNext, "FindNext", "Next", "Cmd+G", false, plain},
      {FindPrevious, "FindPrevious", "Previous", "Cmd+Shift+G", false, plain},
      {SpeechStartSpeaking, "SpeechStartSpeaking", "Start Speaking", "", false, plain},
      {SpeechStopSpeaking, "SpeechStopSpeaking", "Stop Speaking", "", false, plain},
      {[] { return fw::Ref<fw::MenuItem>(EditPreferences()); }, "EditPreferences", "Preferences...", "Cmd+,", false,
       [](const fw::Ref<fw::MenuItem>& i) { return !i.As<fw::PrefsMenuItem>().IsNil(); }},
      {ViewHideShowToolbar, "ViewHideShowToolbar", "Show Toolbar", "Cmd+|", false, plain},
      {ToolbarViewIcons, "ToolbarViewIcons", "Icons", "", false, plain},
      {ToolbarViewIconsText, "ToolbarViewIconsText", "Icons && Text", "", false, plain},
      {ToolbarViewText, "ToolbarViewText", "Text", "", false, plain},
      {ToolbarViewSmall, "ToolbarViewSmall", "Small", "", false, plain},
      {ViewCustomizeToolbar, "ViewCustomizeToolbar", "Customize Toolbar...", "", false, plain},
      {WindowMenu, "WindowMenu", "&Window", "", true, plain},
      {WindowMinimize, "WindowMinimize", "Mi&nimize", "Cmd+M", false, plain},
      {WindowZoom, "WindowZoom", "Zoom", "", false, plain},
      {WindowBringAlltoFront, "WindowBringAlltoFront", "Bring All to Front", "", false, plain},
      {HelpHelp, "HelpHelp", "^0 Help", "Cmd+?", false, plain},
      {HelpReportaBug, "HelpReportaBug", "Contact Support...", "", false, plain},
      {HelpReleaseNotes, "HelpReleaseNotes", "Version History", "", false, plain},
      {[] { return fw::Ref<fw::MenuItem>(HelpAbout()); }, "HelpAbout", "About ^0", "", false, application},
      {[] { return fw::Ref<fw::MenuItem>(HelpCheckforUpdates()); }, "HelpCheckforUpdates", "Check for Updates", "",
       false, application},
      {[] { return fw::Ref<fw::MenuItem>(HelpDividerSection4()); }, "HelpDividerSection4", "-", "", false,
       application},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = c.accessor();
    // A nil item ends the whole test here, not just this row, because the lines below dereference
    // it.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Name(), c.name);
    EXPECT_EQ(item->Value(), c.caption);
    EXPECT_EQ(item->Shortcut(), c.shortcut);
    EXPECT_EQ(item->AutoEnabled(), c.autoEnabled);
    EXPECT_TRUE(item->Visible());
    EXPECT_TRUE(c.kind(item));
  }
  // Lookup is called on the bar itself and finds an item inside FileMenu, where the Child calls
  // above go down one level at a time.
  auto quit = MenuBarMain::Instance()->Lookup("FileQuit");
  EXPECT_TRUE(quit.As<fw::QuitMenuItem>());
  EXPECT_EQ(quit->Shortcut(), "Cmd+Q");
}

TEST_F(MenuBarMainTest, AccessorsAnswerNilForARemovedItemAndFailWithoutAnApplication) {
  auto bar = MenuBarMain::Instance();
  ASSERT_TRUE(HelpCheckforUpdates());
  // The same accessor finds the item before the removal and answers nil after it, so it looks at
  // the bar's present state on each call. HelpAbout still answers, so the removal took only the
  // one item.
  ASSERT_TRUE(bar->Remove(fw::Ref<fw::MenuItem>(HelpCheckforUpdates())));
  EXPECT_TRUE(HelpCheckforUpdates().IsNil());
  EXPECT_TRUE(HelpAbout());

  // Dropping the application turns the answer from nil into an exception: nil means the item is
  // gone, the exception that there is no application to ask.
  AppTestPeer::private_Reset();
  EXPECT_THROW((void)FileClose(), fw::NilObjectException);
}

TEST_F(MenuBarMainTest, TheApplicationsSevenCommandsRunTheirHandlers) {
  // Collects what each command did, in the order of the dispatches. The hooks and the responder
  // below hold it by reference, so they must be cleared before it goes out of scope.
  std::vector<std::string> ran;
  ServiceHooks::ShowPreferencesWindow = [&] { ran.push_back("prefs"); };
  ServiceHooks::ShowAboutWindow = [&] { ran.push_back("about"); };
  ServiceHooks::ShowHelpViewer = [&] { ran.push_back("help"); };
  ServiceHooks::ShowVersionHistory = [&](const std::string& url) { ran.push_back("notes " + url); };
  ServiceHooks::ShowBugReporter = [&] { ran.push_back("bug"); };
  // Stands in for the user: it notes the header of the message box, then presses its dismiss
  // button.
  CoreBasicUI::SetMsgBoxResponder([&](WindowTVX&, ccMsgBox& box) {
    ran.push_back(box.lblHeader()->Value());
    box.btnDismiss()->Push();
  });
  // The version history ships beside the program; no service address is set.
  const auto folder = fs::temp_directory_path() / ("veltane-menu-" + std::to_string(::getpid()));
  // The process id in the folder's name keeps test programs running at the same time out of each
  // other's files.
  fs::create_directories(folder);
  // The unnamed stream closes at the end of this statement, so the file is complete before a
  // command looks for it.
  std::ofstream(folder / "versionhistory.html") << "<html><body>1.3.1</body></html>";
  FolderItemExtension::SetApplicationFolder(fw::New<fw::FolderItem>(folder.string()));
  ::unsetenv("VELTANE_SERVICE_URL");

  // Seven names are dispatched but six entries are expected in ran: WindowBringAlltoFront reaches
  // no hook and no message box, so only its return value is checked.
  for (const char* name : {"EditPreferences", "HelpAbout", "HelpCheckforUpdates", "HelpHelp", "HelpReleaseNotes",
                           "HelpReportaBug", "WindowBringAlltoFront"}) {
    EXPECT_TRUE(fw::MenuCommands::DispatchName(name)) << name;
  }
  // The expected address is built by URLPath as well, so the test does not depend on where the
  // temporary folder lies or how its path is written as a URL.
  const std::string notes = "notes " + fw::New<fw::FolderItem>((folder / "versionhistory.html").string())->URLPath();
  EXPECT_EQ(ran, (std::vector<std::string>{
                     "prefs", "about",
                     "Cannot check for updates as no update service is configured for this copy of Veltane.", "help",
                     notes, "bug"}));

  // A command whose window is not part of the build says so, and still
  // counts as handled.
  ran.clear();
  // Only the hooks are cleared. The message box responder stays in place, which is how the two
  // headers expected below reach ran.
  ServiceHooks::Reset();
  EXPECT_TRUE(fw::MenuCommands::DispatchName("HelpHelp"));
  EXPECT_TRUE(fw::MenuCommands::DispatchName("HelpReportaBug"));
  EXPECT_EQ(ran, (std::vector<std::string>{"The help viewer is not part of this copy of Veltane.",
                                           "The support form is not part of this copy of Veltane."}));
  // False tells that no application command is bound to this name, unlike the true of a command
  // that could only show a message.
  EXPECT_FALSE(fw::MenuCommands::DispatchName("EditCopy"));

  // The checks above are EXPECTs, which do not leave the test when they fail, so this clean-up
  // still runs. The application folder is let go before the directory behind it is deleted.
  CoreBasicUI::SetMsgBoxResponder(nullptr);
  FolderItemExtension::SetApplicationFolder(nullptr);
  fs::remove_all(folder);
}

TEST_F(MenuBarMainTest, TheApplicationsEnablingPassEnablesItsItems) {
  // The explicit Ref conversions give the list a single element type, which a braced list in a
  // range-for needs.
  for (auto item : {fw::Ref<fw::MenuItem>(EditPreferences()), HelpHelp(), fw::Ref<fw::MenuItem>(HelpAbout()),
                    HelpReleaseNotes(), HelpReportaBug(), fw::Ref<fw::MenuItem>(HelpCheckforUpdates())}) {
    // Switched off first, so that finding the items enabled afterwards can only be the work of the
    // enabling pass.
    item->SetEnabled(false);
  }
  App::Current()->Event_EnableMenuItems();
  for (auto item : {fw::Ref<fw::MenuItem>(EditPreferences()), HelpHelp(), fw::Ref<fw::MenuItem>(HelpAbout()),
                    HelpReleaseNotes(), HelpReportaBug(), fw::Ref<fw::MenuItem>(HelpCheckforUpdates())}) {
    EXPECT_TRUE(item->Enabled()) << item->Name();
  }
}

// Does without the fixture because it has to see the state before start-up, where App::Current()
// is nil; it therefore resets the application itself at both ends.
TEST(AppObjectTest, VersionDataFileTypesAndBuildTime) {
  AppTestPeer::private_Reset();
  EXPECT_TRUE(App::Current().IsNil());
  App::_EarlyStartup(*fw::Application::Current());
  auto app = App::Current();
  ASSERT_TRUE(app);
  EXPECT_EQ(app, App::Current());
  EXPECT_EQ(app->ShortVersion, "1.3.1");
  EXPECT_EQ(app->PackageInfo, "Veltane 1.3.1");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; what follows the comma is left open.
  EXPECT_EQ(app->LongVersion.rfind("1.3.1, ", 0), 0u);
  EXPECT_EQ(std::to_string(app->MajorVersion) + "." + std::to_string(app->MinorVersion) + "." +
                std::to_string(app->BugVersion) + "." + std::to_string(app->NonReleaseVersion),
            "1.3.1.0");
  EXPECT_EQ(app->StageCode, 3);
  EXPECT_EQ(app->RegionCode, 0);
  EXPECT_EQ(app->MenuBar, MenuBarMain::Instance());
  // The application's bar is both the shared instance and the one the framework holds as current.
  EXPECT_EQ(fw::MenuBar::Current(), app->MenuBar);
  ASSERT_EQ(CoreFileTypes::pAllFileTypes.size(), 1u);
  EXPECT_EQ(CoreFileTypes::EveryFile().Name, "All Files");
  EXPECT_EQ(CoreFileTypes::EveryFile().Extensions, ".*");
  auto a = app->BuildDateTime();
  auto b = app->BuildDateTime();
  // Each call makes a new object with the same time, so a caller that changes its copy does not
  // alter another's.
  EXPECT_NE(a.get(), b.get());
  // This build's own time: after this code was written, and not later than now.
  EXPECT_EQ(a->SecondsFrom1970(), b->SecondsFrom1970());
  EXPECT_GT(a->SecondsFrom1970(), fw::DateTime(2026, 1, 1).SecondsFrom1970());
  // The upper bound leaves a day of slack, 86400 seconds.
  EXPECT_LE(a->SecondsFrom1970(), fw::DateTime::Now().SecondsFrom1970() + 86400);
  EXPECT_FALSE(app->Event_CancelClose());
  AppTestPeer::private_Reset();
}

}  // namespace
