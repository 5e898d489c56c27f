#include "framework/UserDefaults.h"
#include "framework/DateTime.h"

#include "framework/System.h"
#include "framework/UserDefaults_p.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

TEST_F(UserDefaultsTest, ASaveThroughALinkReplacesItsTargetAndKeepsTheLink) {
  UserDefaults probe(kApp);
  const std::string file = probe.FileFor(kApp);
  fs::create_directories(probe.Folder());
  const std::string elsewhere = probe.Folder() + "/kept/prefs.plist";
  fs::create_directories(probe.Folder() + "/kept");
  { std::ofstream(elsewhere) << "<plist version=\"1.0\"><dict><key>Old</key><true/></dict></plist>"; }
  // A relative link, as a user makes one.
  fs::create_symlink("kept/prefs.plist", file);

  UserDefaults d(kApp);
  EXPECT_TRUE(d.Copy("Old", kApp)->BooleanValue());
  d.Set("New", PropertyList::NewString("value"), kApp);
  ASSERT_TRUE(d.Synchronize(kApp));
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(fs::read_symlink(file), "kept/prefs.plist");
  EXPECT_NE(ReadFile(elsewhere).find("<string>value</string>"), std::string::npos);
  UserDefaults again(kApp);
  EXPECT_EQ(again.Copy("New", kApp)->StringValue(), "value");
  EXPECT_TRUE(again.Copy("Old", kApp)->BooleanValue());

  // A link whose target does not exist yet: the save creates the target.
  fs::remove(elsewhere);
  UserDefaults fresh(kApp);
  fresh.Set("Again", PropertyList::NewBoolean(true), kApp);
  ASSERT_TRUE(fresh.Synchronize(kApp));
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_TRUE(fs::is_regular_file(elsewhere));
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
