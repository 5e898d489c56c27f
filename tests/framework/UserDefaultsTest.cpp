#include "framework/system/UserDefaults.h"
#include "framework/base/DateTime.h"

#include "framework/base/System.h"
#include "framework/files/DurableFile_p.h"
#include "framework/system/UserDefaults_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

namespace fs = std::filesystem;
using fw::PropertyList;
using fw::UserDefaults;

constexpr const char* kApp = "com.example.defaults-test";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class UserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(UserDefaults(kApp).Folder());
    fw::System::SetDebugLogSink([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override { fw::System::SetDebugLogSink(nullptr); }
  std::vector<std::string> log;
};

TEST_F(UserDefaultsTest, LivesInTheConfigFolderNamedAfterTheApplication) {
  UserDefaults d(kApp);
  EXPECT_EQ(d.Folder(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/" + kApp);
  EXPECT_EQ(d.FileFor(kApp), d.Folder() + "/" + kApp + ".plist");
  for (const char* bad : {"", "../x", "a/b", ".hidden"}) {
    EXPECT_EQ(d.FileFor(bad), "") << bad;
    EXPECT_FALSE(d.Set("k", PropertyList::NewBoolean(true), bad)) << bad;
    EXPECT_TRUE(d.Copy("k", bad).IsNil()) << bad;
  }
}

TEST_F(UserDefaultsTest, ValuesPersistAcrossStoreObjectsAfterSynchronize) {
  {
    UserDefaults a(kApp);
    EXPECT_TRUE(a.Copy("Name", kApp).IsNil());
    a.Set("Name", PropertyList::NewString("Ann"), kApp);
    auto scores = PropertyList::NewDictionary();
    scores->Set("1", PropertyList::NewInteger(500));
    a.Set("Scores", scores, kApp);
    EXPECT_EQ(a.Copy("Name", kApp)->StringValue(), "Ann");  // seen at once
    EXPECT_FALSE(fs::exists(a.FileFor(kApp)));              // not yet on disk
    EXPECT_TRUE(a.Synchronize(kApp));
  }
  UserDefaults b(kApp);
  EXPECT_EQ(b.Copy("Name", kApp)->StringValue(), "Ann");
  EXPECT_EQ(b.Copy("Scores", kApp)->Lookup("1")->IntegerValue(), 500);
  struct stat st {};
  ASSERT_EQ(::stat(b.FileFor(kApp).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  b.Remove("Name", kApp);
  EXPECT_TRUE(b.Synchronize(kApp));
  EXPECT_TRUE(UserDefaults(kApp).Copy("Name", kApp).IsNil());
}

TEST_F(UserDefaultsTest, SynchronizeMergesChangesOfTwoStoreObjects) {
  UserDefaults a(kApp), b(kApp);
  a.Set("A", PropertyList::NewInteger(1), kApp);
  b.Set("B", PropertyList::NewInteger(2), kApp);
  ASSERT_TRUE(a.Synchronize(kApp));
  ASSERT_TRUE(b.Synchronize(kApp));
  // b's write did not drop a's key, and a sees b's key without being told.
  EXPECT_EQ(a.Copy("B", kApp)->IntegerValue(), 2);
  EXPECT_EQ(UserDefaults(kApp).Copy("A", kApp)->IntegerValue(), 1);
}

TEST_F(UserDefaultsTest, DamagedFileIsMovedAsideAndTheDomainStartsEmpty) {
  UserDefaults probe(kApp);
  std::string file = probe.FileFor(kApp);
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {
      {"not xml", "<plist><dict><key>x</key>"},
      {"not a plist", "<root/>"},
      {"no dictionary", "<plist><array/></plist>"},
  };
  for (const auto& c : cases) {
    fs::remove_all(probe.Folder());
    fs::create_directories(probe.Folder());
    { std::ofstream(file) << c.content; }
    log.clear();
    UserDefaults d(kApp);
    EXPECT_TRUE(d.Copy("x", kApp).IsNil()) << c.name;
    EXPECT_FALSE(fs::exists(file)) << c.name;
    int aside = 0;
    for (const auto& e : fs::directory_iterator(probe.Folder())) {
      if (e.path().filename().string().find(".plist.damaged-") != std::string::npos) {
        ++aside;
        EXPECT_EQ(ReadFile(e.path()), c.content) << c.name;
      }
    }
    EXPECT_EQ(aside, 1) << c.name;
    ASSERT_EQ(log.size(), 1u) << c.name;
    EXPECT_NE(log[0].find("moved aside"), std::string::npos) << log[0];
    // The store works on: a new value is written to a fresh file.
    d.Set("x", PropertyList::NewBoolean(true), kApp);
    EXPECT_TRUE(d.Synchronize(kApp)) << c.name;
    EXPECT_TRUE(UserDefaults(kApp).Copy("x", kApp)->BooleanValue()) << c.name;
  }
}

TEST_F(UserDefaultsTest, ValuesThisProgramCannotReadSurviveItsWrites) {
  UserDefaults probe(kApp);
  fs::create_directories(probe.Folder());
  {
    std::ofstream(probe.FileFor(kApp))
        << "<plist version=\"1.0\"><dict>"
           "<key>Future</key><set><integer>1</integer></set>"
           "<key>Broken</key><date>someday</date>"
           "</dict></plist>";
  }
  UserDefaults d(kApp);
  d.Set("Name", PropertyList::NewString("Ann"), kApp);
  ASSERT_TRUE(d.Synchronize(kApp));
  const std::string written = ReadFile(probe.FileFor(kApp));
  EXPECT_NE(written.find("<set>"), std::string::npos) << written;
  EXPECT_NE(written.find("<date>someday</date>"), std::string::npos) << written;
  UserDefaults again(kApp);
  EXPECT_EQ(again.Copy("Future", kApp)->TypeDescription(), "set");
  EXPECT_EQ(again.Copy("Name", kApp)->StringValue(), "Ann");
  EXPECT_TRUE(log.empty());
}

// What sits at the preference file's place is not always a file: a FIFO
// would block start-up for ever, a link to a device would read until memory
// runs out, and a huge file is no preference file either. Each counts as
// damaged: moved aside, defaults used, logged.
TEST_F(UserDefaultsTest, OnlyARegularFileOfSaneSizeIsRead) {
  UserDefaults probe(kApp);
  const std::string file = probe.FileFor(kApp);
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
  } cases[] = {
      {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"link to an endless device", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
      {"larger than any preference file",
       [](const std::string& path) {
         { std::ofstream(path) << "<plist version=\"1.0\"><dict/></plist>"; }
         fs::resize_file(path, 64u * 1024u * 1024u);  // sparse: costs no disk
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(probe.Folder());
    fs::create_directories(probe.Folder());
    c.make(file);
    log.clear();
    UserDefaults d(kApp);
    EXPECT_TRUE(d.Copy("x", kApp).IsNil());
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("moved aside"), std::string::npos) << log[0];
    d.Set("x", PropertyList::NewBoolean(true), kApp);
    EXPECT_TRUE(d.Synchronize(kApp));
    EXPECT_TRUE(UserDefaults(kApp).Copy("x", kApp)->BooleanValue());
  }
}

// A link at the file's own name is never followed, whoever made it: in a
// folder others could write to, following it would let them choose which
// file a save replaces. It is moved aside as a damaged file is, and the
// file it points to stays as it was.
TEST_F(UserDefaultsTest, ALinkAtTheFileNameIsNeverFollowed) {
  UserDefaults probe(kApp);
  const std::string file = probe.FileFor(kApp);
  fs::create_directories(probe.Folder() + "/kept");
  const std::string elsewhere = probe.Folder() + "/kept/prefs.plist";
  const std::string original = "<plist version=\"1.0\"><dict><key>Old</key><true/></dict></plist>";
  { std::ofstream(elsewhere) << original; }
  fs::create_symlink("kept/prefs.plist", file);
  (void)UserDefaults::TakeSetAside();

  UserDefaults d(kApp);
  EXPECT_TRUE(d.Copy("Old", kApp).IsNil());
  const std::vector<std::string> aside = UserDefaults::TakeSetAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(fs::is_symlink(aside[0]));
  d.Set("New", PropertyList::NewString("value"), kApp);
  ASSERT_TRUE(d.Synchronize(kApp));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  EXPECT_EQ(ReadFile(elsewhere), original);
  EXPECT_EQ(UserDefaults(kApp).Copy("New", kApp)->StringValue(), "value");

  // Planted after the file was read: the save replaces the link itself.
  UserDefaults later(kApp);
  EXPECT_EQ(later.Copy("New", kApp)->StringValue(), "value");
  fs::remove(file);
  fs::create_symlink("kept/prefs.plist", file);
  later.Set("Again", PropertyList::NewBoolean(true), kApp);
  ASSERT_TRUE(later.Synchronize(kApp));
  EXPECT_EQ(ReadFile(elsewhere), original);
}

// A list nested deeper than the reader follows keeps its deep part as it
// was read; saving it again and again must not make it grow.
TEST_F(UserDefaultsTest, DeeplyNestedValuesDoNotGrowOnSave) {
  UserDefaults probe(kApp);
  fs::create_directories(probe.Folder());
  std::string deep;
  for (int i = 0; i < 8000; ++i) deep += "<array>";
  deep += "<string>core</string>";
  for (int i = 0; i < 8000; ++i) deep += "</array>";
  { std::ofstream(probe.FileFor(kApp)) << "<plist version=\"1.0\"><dict><key>Deep</key>" << deep << "</dict></plist>"; }
  const auto original = fs::file_size(probe.FileFor(kApp));
  std::uintmax_t last = 0;
  for (int round = 0; round < 3; ++round) {
    UserDefaults d(kApp);
    d.Set("Round", PropertyList::NewInteger(round), kApp);
    ASSERT_TRUE(d.Synchronize(kApp));
    const auto size = fs::file_size(probe.FileFor(kApp));
    // The indentation of the levels the reader follows (an opening and a
    // closing line each), no more.
    EXPECT_LT(size, original + 2u * 513u * 513u) << "round " << round;
    if (round > 0) {
      EXPECT_EQ(size, last) << "round " << round;
    }
    last = size;
  }
  EXPECT_NE(ReadFile(probe.FileFor(kApp)).find("<string>core</string>"), std::string::npos);
  EXPECT_TRUE(log.empty());
}

TEST_F(UserDefaultsTest, AFailedWriteKeepsTheOldFileAndReportsFailure) {
  UserDefaults a(kApp);
  a.Set("k", PropertyList::NewString("old"), kApp);
  ASSERT_TRUE(a.Synchronize(kApp));
  std::string before = ReadFile(a.FileFor(kApp));
  // A file size limit makes the write fail part way, even for root.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = saved;
  tiny.rlim_cur = 16;
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  a.Set("k", PropertyList::NewString(std::string(1000, 'n')), kApp);
  bool written = a.Synchronize(kApp);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(a.FileFor(kApp)), before);
  int leftovers = 0;
  for (const auto& e : fs::directory_iterator(a.Folder())) leftovers += e.path() != a.FileFor(kApp);
  EXPECT_EQ(leftovers, 0);
  EXPECT_FALSE(log.empty());
  // The change is still pending and reaches the disk once it can.
  EXPECT_TRUE(a.Synchronize(kApp));
  EXPECT_EQ(UserDefaults(kApp).Copy("k", kApp)->StringValue(), std::string(1000, 'n'));
}

TEST_F(UserDefaultsTest, TheGlobalDomainIsAFileOfItsOwn) {
  UserDefaults d(kApp);
  std::string global(UserDefaults::kGlobalDomain);
  EXPECT_TRUE(d.Copy("KeyboardNavigationMode", global).IsNil());
  fs::create_directories(d.Folder());
  {
    std::ofstream(d.FileFor(global))
        << "<plist><dict><key>KeyboardNavigationMode</key><integer>2</integer></dict></plist>";
  }
  EXPECT_EQ(d.Copy("KeyboardNavigationMode", global)->IntegerValue(), 2);
  EXPECT_TRUE(d.Copy("KeyboardNavigationMode", kApp).IsNil());
}

}  // namespace

namespace {

// Without a home folder the settings never go to a shared folder such as
// /tmp, where anyone could have made the folder first: the session's own
// runtime folder, else nowhere (nothing read or kept).
TEST(UserDefaultsConfigHome, NeverASharedFolder) {
  struct Case {
    const char *xdg, *home, *passwd, *runtime;
    std::string expected;
  } cases[] = {
      {"/x/config", "/home/ann", "/home/pw", "/run/user/1", "/x/config"},
      {nullptr, "/home/ann", "/home/pw", "/run/user/1", "/home/ann/.config"},
      {"relative", "", "/home/pw", "/run/user/1", "/home/pw/.config"},
      {nullptr, nullptr, nullptr, "/run/user/1", "/run/user/1/config"},
      {nullptr, "", "", "/run/user/1", "/run/user/1/config"},
      {nullptr, nullptr, nullptr, nullptr, ""},
      {nullptr, "relative", "", "run/user/1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.home ? c.home : "(no HOME)") + " " + (c.runtime ? c.runtime : "(no runtime folder)"));
    EXPECT_EQ(fw::detail::ConfigHomeFrom(c.xdg, c.home, c.passwd, c.runtime), c.expected);
  }
}

// A settings file cut short, with nothing set aside before it; its path.
std::string WriteDamagedSettings() {
  UserDefaults probe(kApp);
  const std::string file = probe.FileFor(kApp);
  (void)UserDefaults::TakeSetAside();
  fs::create_directories(probe.Folder());
  std::ofstream(file) << "<plist><dict><key>x</key>";
  return file;
}

// A damaged file moved aside is named once to whoever asks, so that the
// program can tell its user where the old settings went.
TEST_F(UserDefaultsTest, AFileMovedAsideIsNamedOnce) {
  const std::string file = WriteDamagedSettings();
  UserDefaults d(kApp);
  EXPECT_TRUE(d.Copy("x", kApp).IsNil());
  const std::vector<std::string> aside = UserDefaults::TakeSetAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].rfind(file + ".damaged-", 0), 0u) << aside[0];
  EXPECT_TRUE(fs::exists(aside[0]));
  EXPECT_TRUE(UserDefaults::TakeSetAside().empty());
}

// The name a damaged file is set aside under tells when, on the framework's
// wall clock (GMT).
TEST_F(UserDefaultsTest, TheSetAsideNameIsStampedByTheWallClock) {
  const std::string file = WriteDamagedSettings();
  fw::DateTime::SetWallClock([] { return fw::DateTime(2031, 7, 4, 12, 30, 15, 0, fw::TimeZone(2 * 3600)); });
  UserDefaults d(kApp);
  EXPECT_TRUE(d.Copy("x", kApp).IsNil());
  fw::DateTime::SetWallClock(nullptr);
  EXPECT_EQ(UserDefaults::TakeSetAside(), std::vector<std::string>{file + ".damaged-20310704-103015"});
}

}  // namespace

namespace {

// The names in the store's folder other than the store itself.
std::vector<std::string> OthersBeside(const std::string& file) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(file).parent_path())) {
    if (e.path() != file) names.push_back(e.path().filename().string());
  }
  return names;
}

// Whether the folder's file system can hold a file without a name.
bool HoldsUnnamedFiles(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// In a child: where its save stops, and how. Without pipes it is killed
// there; with them it says that it stopped and waits to be let go on.
fw::detail::DurableStep gStopAt;
int gStoppedFd = -1;
int gGoOnFd = -1;

int StopAtStep(fw::detail::DurableStep step) {
  if (step != gStopAt) return 0;
  if (gGoOnFd < 0) ::raise(SIGKILL);
  char c;
  (void)!::write(gStoppedFd, "s", 1);
  (void)!::read(gGoOnFd, &c, 1);
  return 0;
}

// A child that saves a new value and is really killed at the step.
int KilledSaveAt(fw::detail::DurableStep step) {
  const pid_t child = ::fork();
  if (child == 0) {
    gStopAt = step;
    fw::detail::DurableStepSeam = StopAtStep;
    UserDefaults d(kApp);
    d.Set("k", PropertyList::NewString(std::string(100000, 'n')), kApp);
    (void)d.Synchronize(kApp);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

// A save killed at any step leaves the old file whole; what it left beside
// it goes at the next start, and before its name exists it leaves nothing.
TEST_F(UserDefaultsTest, WhatAKilledSaveLeavesGoesAtTheNextStart) {
  using fw::detail::DurableStep;
  for (const DurableStep step : {DurableStep::Written, DurableStep::Named}) {
    SCOPED_TRACE(step == DurableStep::Written ? "killed while unnamed" : "killed before the rename");
    fs::remove_all(UserDefaults(kApp).Folder());
    {
      UserDefaults d(kApp);
      d.Set("k", PropertyList::NewString("old"), kApp);
      ASSERT_TRUE(d.Synchronize(kApp));
    }
    const std::string file = UserDefaults(kApp).FileFor(kApp);
    const std::string before = ReadFile(file);
    ASSERT_EQ(KilledSaveAt(step), SIGKILL);
    EXPECT_EQ(ReadFile(file), before);
    const std::vector<std::string> left = OthersBeside(file);
    if (step == DurableStep::Named || !HoldsUnnamedFiles(fs::path(file).parent_path())) {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_TRUE(fw::detail::IsTemporaryNameOf(left[0], fs::path(file).filename().string())) << left[0];
    } else {
      EXPECT_TRUE(left.empty());
    }
    UserDefaults next(kApp);
    EXPECT_EQ(next.Copy("k", kApp)->StringValue(), "old");
    EXPECT_TRUE(OthersBeside(file).empty());
  }
}

// The sweep takes only leftovers: a living writer's temporary, names of
// another pattern or store, links, folders and other users' files stay.
TEST_F(UserDefaultsTest, TheSweepTakesOnlyTheProgramsOwnDeadLeftovers) {
  UserDefaults probe(kApp);
  const std::string file = probe.FileFor(kApp);
  const std::string base = fs::path(file).filename().string();
  fs::create_directories(probe.Folder());
  const auto make = [&](const std::string& name) { std::ofstream(probe.Folder() + "/" + name) << "x"; };
  const std::vector<std::string> kept = {base + ".abc", base + ".ABCDEFG", base + ".ABC-EF", "other.plist.ABCDEF",
                                         base + "X.ABCDEF", base + ".link01", base + ".dir001", base + ".others"};
  for (const std::string& name : kept) make(name);
  fs::remove(probe.Folder() + "/" + base + ".link01");
  fs::create_symlink(base + ".abc", probe.Folder() + "/" + base + ".link01");
  fs::remove(probe.Folder() + "/" + base + ".dir001");
  fs::create_directory(probe.Folder() + "/" + base + ".dir001");
  ASSERT_EQ(::chown((probe.Folder() + "/" + base + ".others").c_str(), 65534, 65534), ::geteuid() == 0 ? 0 : -1);
  make(base + ".Zz0123");

  // A writer stopped before its rename, alive: its temporary is no leftover.
  int stopped[2], goOn[2];
  ASSERT_EQ(::pipe(stopped), 0);
  ASSERT_EQ(::pipe(goOn), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    gStopAt = fw::detail::DurableStep::Named;
    gStoppedFd = stopped[1];
    gGoOnFd = goOn[0];
    fw::detail::DurableStepSeam = StopAtStep;
    UserDefaults d(kApp);
    d.Set("k", PropertyList::NewString("child"), kApp);
    ::_exit(d.Synchronize(kApp) ? 0 : 1);
  }
  char c;
  ASSERT_EQ(::read(stopped[0], &c, 1), 1);
  UserDefaults starting(kApp);
  EXPECT_TRUE(starting.Copy("k", kApp).IsNil());
  std::vector<std::string> left = OthersBeside(file);
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  std::string living;
  for (const std::string& name : left) {
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) living = name;
  }
  EXPECT_TRUE(fw::detail::IsTemporaryNameOf(living, base)) << living;
  expected.push_back(living);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  ASSERT_EQ(::write(goOn[1], "g", 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(UserDefaults(kApp).Copy("k", kApp)->StringValue(), "child");
  left = OthersBeside(file);
  std::sort(left.begin(), left.end());
  expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  for (int fd : {stopped[0], stopped[1], goOn[0], goOn[1]}) ::close(fd);
}

// The settings folder is the user's alone, as the other state folders are.
TEST_F(UserDefaultsTest, AFolderOthersCouldChangeIsClosedOrRefused) {
  UserDefaults probe(kApp);
  const std::string folder = probe.Folder();
  const std::string file = probe.FileFor(kApp);
  const std::string stored = "<plist version=\"1.0\"><dict><key>Old</key><true/></dict></plist>";
  struct Case {
    const char* name;
    void (*make)(const std::string& folder);
    bool refused;
  } cases[] = {
      {"the user's, open to every one", [](const std::string& f) { ::chmod(f.c_str(), 0777); }, false},
      {"the user's, open to the group", [](const std::string& f) { ::chmod(f.c_str(), 0775); }, false},
      {"the user's, readable by others", [](const std::string& f) { ::chmod(f.c_str(), 0755); }, false},
      {"another user's", [](const std::string& f) { ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0); }, true},
      {"a link to the user's own folder",
       [](const std::string& f) {
         fs::rename(f, f + "-real");
         fs::create_directory_symlink(fs::path(f).filename().string() + "-real", f);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::remove_all(folder + "-real");
    fs::create_directories(folder);
    { std::ofstream(file) << stored; }
    c.make(folder);
    (void)UserDefaults::TakeRefusedFolders();
    log.clear();
    UserDefaults d(kApp);
    d.Set("New", PropertyList::NewBoolean(true), kApp);
    const bool written = d.Synchronize(kApp);
    EXPECT_EQ(written, !c.refused);
    EXPECT_TRUE(d.Copy("New", kApp)->BooleanValue());
    if (c.refused) {
      EXPECT_TRUE(d.Copy("Old", kApp).IsNil());
      EXPECT_EQ(ReadFile(file), stored);
      ASSERT_TRUE(d.LastWriteFailure(kApp));
      EXPECT_TRUE(d.LastWriteFailure(kApp)->folderRefused);
      EXPECT_EQ(UserDefaults::TakeRefusedFolders(), std::vector<std::string>{folder});
      EXPECT_FALSE(log.empty());
    } else {
      EXPECT_TRUE(d.Copy("Old", kApp)->BooleanValue());
      EXPECT_EQ(fs::status(folder).permissions() & fs::perms::mask, fs::perms::owner_all);
      EXPECT_TRUE(UserDefaults(kApp).Copy("New", kApp)->BooleanValue());
      EXPECT_FALSE(d.LastWriteFailure(kApp));
      EXPECT_TRUE(UserDefaults::TakeRefusedFolders().empty());
    }
  }
  fs::remove_all(folder + "-real");
}

// A folder others could write may hold their file at the settings' name:
// once the folder is closed, that file is set aside, never read as the
// user's settings, and the save writes the user's own.
TEST_F(UserDefaultsTest, AFileAnotherUserLeftInAnOpenFolderIsNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user's needs root";
  UserDefaults probe(kApp);
  const std::string folder = probe.Folder();
  const std::string file = probe.FileFor(kApp);
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0777);
  { std::ofstream(file) << "<plist version=\"1.0\"><dict><key>Planted</key><true/></dict></plist>"; }
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  UserDefaults d(kApp);
  EXPECT_TRUE(d.Copy("Planted", kApp).IsNil());
  d.Set("Own", PropertyList::NewBoolean(true), kApp);
  ASSERT_TRUE(d.Synchronize(kApp));
  struct stat st {};
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_TRUE(UserDefaults(kApp).Copy("Own", kApp)->BooleanValue());
  EXPECT_TRUE(UserDefaults(kApp).Copy("Planted", kApp).IsNil());
}

// A full disk: the old file stays whole, the failure says why, and the
// changes wait in memory for the next save that can write them.
TEST_F(UserDefaultsTest, AFullDiskIsToldAndTheChangesWait) {
  UserDefaults d(kApp);
  d.Set("k", PropertyList::NewString("old"), kApp);
  ASSERT_TRUE(d.Synchronize(kApp));
  const std::string before = ReadFile(d.FileFor(kApp));
  fw::detail::DurableStepSeam = [](fw::detail::DurableStep) { return ENOSPC; };
  d.Set("k", PropertyList::NewString("new"), kApp);
  const bool written = d.Synchronize(kApp);
  fw::detail::DurableStepSeam = nullptr;
  EXPECT_FALSE(written);
  ASSERT_TRUE(d.LastWriteFailure(kApp));
  EXPECT_EQ(d.LastWriteFailure(kApp)->code, ENOSPC);
  EXPECT_EQ(d.LastWriteFailure(kApp)->reason, std::strerror(ENOSPC));
  EXPECT_FALSE(d.LastWriteFailure(kApp)->folderRefused);
  EXPECT_EQ(ReadFile(d.FileFor(kApp)), before);
  EXPECT_TRUE(OthersBeside(d.FileFor(kApp)).empty());
  EXPECT_EQ(d.Copy("k", kApp)->StringValue(), "new");
  EXPECT_TRUE(d.Synchronize(kApp));
  EXPECT_FALSE(d.LastWriteFailure(kApp));
  EXPECT_EQ(UserDefaults(kApp).Copy("k", kApp)->StringValue(), "new");
}

}  // namespace
