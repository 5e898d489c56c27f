// The product's menu hooks: the menu of the maker's other applications from
// the desktop's entries, and the version history in one window.

#include "tests/app/AppTestPeers.h"
#include "app/App.h"
#include "app/BusinessAppMenuItemTVX.h"
#include "app/CoreWhiteLabelMenus.h"
#include "app/MenuBarMain.h"

#include "core/FolderItemExtension.h"
#include "core/ServiceHooks.h"
#include "ui/CoreBasicUI.h"
#include "ui/WindowTVX.h"
#include "ui/ccMsgBox.h"

#include "framework/system/Application.h"
#include "framework/system/DesktopEntries.h"
#include "framework/files/FolderItem.h"
#include "framework/controls/Label.h"
#include "framework/controls/MenuItem.h"
#include "framework/graphics/Picture.h"
#include "framework/controls/PushButton.h"
#include "framework/controls/Window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the menu code against a private folder tree, with launches and message boxes caught in
// lists instead of reaching the desktop or waiting for a user.
class CoreWhiteLabelMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppTestPeer::private_Reset();
    MenuBarMainTestPeer::private_Reset();
    App::_EarlyStartup(*fw::Application::Current());
    // The process id in the name keeps test processes running side by side out of each other's
    // tree; a leftover tree of the same name is removed first.
    root = fs::temp_directory_path() / ("veltane-menus-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* d : {"home/applications", "system/applications/tarvik", "bin", "app"})
      fs::create_directories(root / d);
    ::setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
    // The launcher reads launchWorks at each call, so a test can change the outcome halfway. The
    // line is recorded even when the launch is made to fail.
    fw::SetDesktopLauncher([this](const std::vector<std::string>& line) {
      launched.push_back(line);
      return launchWorks;
    });
    // Records the header, then pushes the dismiss button, so a box is answered without a user.
    CoreBasicUI::SetMsgBoxResponder([this](WindowTVX&, ccMsgBox& box) {
      boxes.push_back(box.lblHeader()->Value());
      box.btnDismiss()->Push();
    });
  }
  void TearDown() override {
    // Both callbacks capture this fixture, so they must be gone before it is destroyed.
    fw::SetDesktopLauncher(nullptr);
    CoreBasicUI::SetMsgBoxResponder(nullptr);
    FolderItemExtension::SetApplicationFolder(nullptr);
    // Counting down keeps the indexes still to visit valid if closing a window takes it out of the
    // list.
    for (int i = fw::Window::WindowCount() - 1; i >= 0; --i)
      if (auto w = fw::Window::WindowAt(i); w && !w->IsClosed()) w->Close();
    AppTestPeer::private_Reset();
    MenuBarMainTestPeer::private_Reset();
    fs::remove_all(root);
  }

  // Makes an executable stub in bin and returns its full path. The temporary stream closes at the
  // end of its statement, so the file exists before chmod.
  std::string Program(const std::string& name) {
    const fs::path p = root / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\n";
    ::chmod(p.c_str(), 0755);
    return p.string();
  }
  // The extra text goes in unchanged after the Exec line, so each line in it must bring its own
  // line break.
  void Entry(const fs::path& file, const std::string& name, const std::string& exec, const std::string& extra = "") {
    std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec << "\n" << extra;
  }
  // Looks the menu up afresh at each call; the result is null while no such menu has been added.
  [[nodiscard]] fw::Ref<fw::MenuItem> BusinessMenu() const {
    return MenuBarMain::Instance()->Child("BusinessMenu");
  }

  fs::path root;
  std::vector<std::vector<std::string>> launched;
  std::vector<std::string> boxes;
  bool launchWorks = true;
};

TEST_F(CoreWhiteLabelMenusTest, NoOtherApplicationOfTheMakerMeansNoMenu) {
  // This program does exist, so only the entry's id, which lacks the com.tarvik prefix, can keep
  // it out.
  Entry(root / "home/applications/org.other.Tool.desktop", "Tool", Program("tool"));
  // This very program's own entry.
  Entry(root / "home/applications/com.tarvik.Veltane.desktop", "Veltane",
        fw::Application::ExecutableFile()->NativePath());
  // The Exec path names a file that is never created in bin.
  Entry(root / "home/applications/com.tarvik.Gone.desktop", "Gone", (root / "bin/gone").string());
  // The program is there, but NoDisplay hides the entry.
  Entry(root / "home/applications/com.tarvik.Quiet.desktop", "Quiet", Program("quiet"), "NoDisplay=true\n");
  const int menus = MenuBarMain::Instance()->Count();
  CoreWhiteLabel::CreateBusinessMenu();
  EXPECT_FALSE(BusinessMenu());
  EXPECT_EQ(MenuBarMain::Instance()->Count(), menus);
}

TEST_F(CoreWhiteLabelMenusTest, TheMakersApplicationsAreListedOnceSortedWithIconsAndLaunchedWithoutAShell) {
  // A 16 and a 32 pixel icon in the theme.
  for (int size : {16, 32}) {
    // For size 16 this is home/icons/hicolor/16x16/apps.
    const fs::path dir = root / "home/icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    fs::create_directories(dir);
    std::ofstream(dir / "com.tarvik.Zeta.png", std::ios::binary) << fw::New<fw::Picture>(size, size)->GetData("public.png");
  }
  // The program's name holds a blank, so its path is quoted inside Exec.
  Entry(root / "home/applications/com.tarvik.Zeta.desktop", "Zeta Paint",
        "\"" + Program("zeta paint") + "\" --new %U", "Icon=com.tarvik.Zeta\n");
  Entry(root / "home/applications/com.tarvik.alpha.desktop", "alpha Notes", Program("alpha") + " %f");
  // The same id in a later folder, and in other letter case: one item.
  Entry(root / "system/applications/com.tarvik.alpha.desktop", "Shadowed", Program("shadow"));
  Entry(root / "system/applications/COM.TARVIK.ALPHA.desktop", "Upper", Program("upper"));
  // An entry in a subfolder has its path in its id.
  Entry(root / "system/applications/tarvik/Mid.desktop", "Mid", Program("mid"));
  // A bare program name, found through the PATH set below. The shell characters are there to show
  // that they arrive as plain words.
  Entry(root / "system/applications/com.tarvik.Mid.desktop", "Middle Ground", "mid-tool $HOME; rm -rf x");
  ::setenv("PATH", (root / "bin").c_str(), 1);
  Program("mid-tool");

  MenuBarMain::Instance()->AddMenu(fw::New<fw::MenuItem>("Last"));
  // The count before the call is also the index an appended menu gets, so finding the new menu
  // there shows it comes after "Last".
  const int menus = MenuBarMain::Instance()->Count();
  CoreWhiteLabel::CreateBusinessMenu();
  auto menu = BusinessMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->Value(), "Tarvik");
  EXPECT_EQ(MenuBarMain::Instance()->Item(menus), menu);
  std::vector<std::string> names;
  for (int i = 0; i < menu->Count(); ++i) names.push_back(menu->Item(i)->Value());
  // The order ignores letter case: by byte value "Z" (90) would come before "a" (97). "Shadowed"
  // and "Upper" lose to the home folder's entry with the same id, and "Mid" is left out, its id
  // starting with the subfolder's name.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha Notes", "Middle Ground", "Zeta Paint"}));
  EXPECT_TRUE(menu->Item(2)->Icon());
  EXPECT_FALSE(menu->Item(0)->Icon());

  // Dispatching in menu order makes the launched lines follow the sorted names, not the order in
  // which the entries were written.
  for (int i = 0; i < menu->Count(); ++i) EXPECT_TRUE(fw::MenuCommands::Dispatch(menu->Item(i)));
  // Field codes for files drop out; quotes keep a blank; nothing is handed
  // to a shell, so "$HOME;" stays a word.
  EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{
                          {(root / "bin/alpha").string()},
                          {"mid-tool", "$HOME;", "rm", "-rf", "x"},
                          {(root / "bin/zeta paint").string(), "--new"}}));
  EXPECT_TRUE(boxes.empty());
  // From here the launcher reports failure. The command still counts as handled, and the box names
  // the entry by its Name, not by its program.
  launchWorks = false;
  EXPECT_TRUE(fw::MenuCommands::Dispatch(menu->Item(0)));
  EXPECT_EQ(boxes, std::vector<std::string>{"Could not open alpha Notes."});
}

TEST_F(CoreWhiteLabelMenusTest, TheVersionHistoryOpensOnceAndItsAbsenceIsTold) {
  // The app folder is still empty here, so the first call finds no history and shows the box.
  FolderItemExtension::SetApplicationFolder(fw::New<fw::FolderItem>((root / "app").string()));
  CoreWhiteLabel::ShowReleaseNotes();
  EXPECT_EQ(boxes, std::vector<std::string>{"Failed to locate the version history for this product."});
  // Beside the program (no resources folder there): found.
  std::ofstream(root / "app/versionhistory.html") << "<html><body><h1>1.3.1</h1></body></html>";
  // Counted before two calls in a row: a rise of just one shows that the second call opens no
  // further window.
  const int before = fw::Window::WindowCount();
  CoreWhiteLabel::ShowReleaseNotes();
  CoreWhiteLabel::ShowReleaseNotes();
  EXPECT_EQ(fw::Window::WindowCount(), before + 1);
  // Still the one box from the failed first call; the two later calls added none.
  EXPECT_EQ(boxes.size(), 1u);
  // A version-history window of the build takes over.
  std::vector<std::string> urls;
  ServiceHooks::ShowVersionHistory = [&](const std::string& url) { urls.push_back(url); };
  CoreWhiteLabel::ShowReleaseNotes();
  ASSERT_EQ(urls.size(), 1u);
  // rfind with position 0 can match only at the start, so this checks that the address begins with
  // "file:".
  EXPECT_EQ(urls[0].rfind("file:", 0), 0u);
}

}  // namespace
