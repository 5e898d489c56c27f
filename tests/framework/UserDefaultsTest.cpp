#include "framework/UserDefaults.h"

#include "framework/System.h"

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
