// The desktop's application entries: reading an entry, its command line as
// the entry format quotes and codes it, its program and icon, and which
// folder wins an id.

#include "framework/system/DesktopEntries.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

namespace fs = std::filesystem;
using Line = std::vector<std::string>;

TEST(DesktopEntriesTest, TheCommandLineFollowsTheEntryFormatsQuotingAndFieldCodes) {
  struct Case {
    const char* exec;
    Line expected;
  } cases[] = {
      {"tool", {"tool"}},
      {"tool --new %U", {"tool", "--new"}},
      {"tool %f %F %u %d %D %n %N %v %m", {"tool"}},
      {"\"/opt/my tool/run\" -x", {"/opt/my tool/run", "-x"}},
      {"tool \"a \\\"quoted\\\" \\$word\"", {"tool", "a \"quoted\" $word"}},
      {"tool %i --name=%c --from %k 100%%", {"tool", "--icon", "app-icon", "--name=Tool Box", "--from", "/e.desktop", "100%"}},
      // Nothing a shell would do: no variables, no command separators.
      {"tool $HOME; rm -rf x | y", {"tool", "$HOME;", "rm", "-rf", "x", "|", "y"}},
      {"tool \"unbalanced", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exec);
    fw::DesktopEntry entry;
    entry.Exec = c.exec;
    entry.Name = "Tool Box";
    entry.Icon = "app-icon";
    entry.Path = "/e.desktop";
    EXPECT_EQ(entry.CommandLine(), c.expected);
  }
}

class DesktopEntriesFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("veltane-entries-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* d : {"home/applications/sub", "one/applications", "two/applications", "bin"})
      fs::create_directories(root / d);
    ::setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", ((root / "one").string() + ":relative/ignored:" + (root / "two").string()).c_str(), 1);
    ::setenv("PATH", (root / "bin").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root); }
  void Write(const fs::path& file, const std::string& text) { std::ofstream(root / file) << text; }
  fs::path root;
};

TEST_F(DesktopEntriesFolders, TheFirstFolderWinsAnIdAndOnlyApplicationsCount) {
  Write("home/applications/sub/a.desktop", "[Desktop Entry]\nType=Application\nName=Sub A\nExec=a\n");
  Write("one/applications/x.desktop", "[Desktop Entry]\nType=Application\nName=First\nExec=x\nNoDisplay=true\n");
  Write("two/applications/x.desktop", "[Desktop Entry]\nType=Application\nName=Second\nExec=x\n");
  Write("two/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.test\n");
  Write("two/applications/noname.desktop", "[Desktop Entry]\nType=Application\nExec=x\n");
  // Keys of another group are not the entry's.
  Write("two/applications/y.desktop",
        "# comment\n[Desktop Entry]\nType=Application\nName=Why\\sNot\nExec=y\n[Desktop Action New]\nName=Other\n");
  std::vector<std::string> seen;
  for (const auto& e : fw::DesktopApplications()) seen.push_back(e.Id + "=" + e.Name + (e.Hidden ? " hidden" : ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"sub-a.desktop=Sub A", "x.desktop=First hidden", "y.desktop=Why Not"}));
  // A prefix reads only the entries it names, letter case aside.
  const auto some = fw::DesktopApplications("SUB-");
  ASSERT_EQ(some.size(), 1u);
  EXPECT_EQ(some[0].Id, "sub-a.desktop");
}

// The entries are read at start-up from the user's own folders: a FIFO by
// an entry's name (it once held the start), a device and a huge file are
// no entries.
TEST_F(DesktopEntriesFolders, OnlyRegularFilesOfSaneSizeAreEntries) {
  Write("two/applications/real.desktop", "[Desktop Entry]\nType=Application\nName=Real\nExec=r\n");
  ASSERT_EQ(::mkfifo((root / "home/applications/fifo.desktop").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", root / "home/applications/zero.desktop");
  Write("home/applications/huge.desktop", "[Desktop Entry]\nType=Application\nName=Huge\nExec=h\n");
  fs::resize_file(root / "home/applications/huge.desktop", 64u * 1024u * 1024u);  // sparse
  std::vector<std::string> seen;
  for (const auto& e : fw::DesktopApplications()) seen.push_back(e.Id + "=" + e.Name);
  EXPECT_EQ(seen, (std::vector<std::string>{"real.desktop=Real"}));
}

TEST_F(DesktopEntriesFolders, TheProgramAndTheIconAreFoundWhereTheDesktopLooks) {
  const fs::path program = root / "bin" / "tool";
  std::ofstream(program) << "#!/bin/sh\n";
  ::chmod(program.c_str(), 0755);
  std::ofstream(root / "bin" / "plain") << "not executable";
  for (const char* size : {"16x16", "48x48"}) {
    fs::create_directories(root / "two/icons/hicolor" / size / "apps");
    std::ofstream(root / "two/icons/hicolor" / size / "apps/tool.png") << "png";
  }
  fw::DesktopEntry entry;
  entry.Exec = "tool --go";
  entry.Icon = "tool";
  EXPECT_EQ(entry.ProgramPath(), program.string());
  EXPECT_EQ(entry.IconFile(16), (root / "two/icons/hicolor/16x16/apps/tool.png").string());
  // A larger picture is taken over a smaller one for a size that has none.
  EXPECT_EQ(entry.IconFile(32), (root / "two/icons/hicolor/48x48/apps/tool.png").string());
  entry.TryExec = "plain";
  EXPECT_EQ(entry.ProgramPath(), "");
  entry.TryExec.clear();
  entry.Exec = "gone";
  EXPECT_EQ(entry.ProgramPath(), "");
  entry.Icon = "nothing";
  EXPECT_EQ(entry.IconFile(16), "");
}

}  // namespace
