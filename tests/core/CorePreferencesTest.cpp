/*
 * Exercises the static preference module against real property list files on disk, from the state
 * before loading through typed reads and writes, restarts, damaged or foreign files and failed
 * saves. The fixture points the module at a test bundle, empties its folder and resets the
 * module's static state, because that state would otherwise leak from one test into the next.
 * Tests then write through the setters or plant a file by hand, call Load, and read back through
 * the typed getters. A second store object over the same bundle stands for an outside reader or
 * writer, and captured log lines show the failures that are not thrown.
 */
#include "core/CorePreferences.h"

#include "core/ExtensionDate.h"
#include "framework/base/System.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "tests/common/FileSizeLimit.h"
#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

namespace fs = std::filesystem;
using fw::Variant;

// The module and the test's own store are both given this name, so they reach the same file.
constexpr const char* kBundle = "com.example.prefs-test";

class CorePreferencesTest : public ::testing::Test {
 protected:
  // The identifier is set first so that the module works in the folder emptied on the next line.
  // GoogleTest builds a new fixture object for each test, so the log starts empty without being
  // cleared here.
  void SetUp() override {
    CorePreferences::SetBundleIdentifier(kBundle);
    fs::remove_all(Store().Folder());
    Restart();
    fw::System::SetDebugLogSink([this](std::string_view l) { log.emplace_back(l); });
  }
  // The sink captures this fixture, so it has to go before the fixture does; a later log line
  // would otherwise append to a destroyed vector.
  void TearDown() override { fw::System::SetDebugLogSink(nullptr); }

  // As if the program started again: the module forgets everything but
  // what is on disk.
  static void Restart() {
    // Load does its work only while this flag is false, so clearing it lets the next Load build
    // the defaults again.
    CorePreferences::HasInitialized = false;
    CorePreferences::dPreferenceDefaults = nullptr;
    // Hooks set by a test capture its locals by reference. Empty hooks keep a later Load or a
    // failed save from calling into a stack frame that is gone.
    CorePreferences::SetApplicationHooks({});
  }
  static fw::UserDefaults& Store() {
    static fw::UserDefaults store(kBundle);
    return store;
  }
  static std::string File() { return Store().FileFor(kBundle); }

  std::vector<std::string> log;
};

TEST_F(CorePreferencesTest, DefaultsAnswerOnlyOnceLoaded) {
  // Without a loaded table of defaults the getters give the empty value of their type, even for
  // keys that have a default later in this test.
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateLastMsg"), "");
  EXPECT_EQ(CorePreferences::GetPrefsNumberValue("ProxyPort"), 0);
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup"));
  bool hookRan = false;
  CorePreferences::ApplicationHooks hooks;
  // Load calls this hook after the built-in defaults are in place: the text it sets here replaces
  // the built-in "Not checked.", while untouched keys such as ProxyPort keep their built-in value.
  hooks.SetupLocalDefaults = [&] {
    hookRan = true;
    CorePreferences::SetPrefsDefaultValue("Difficulty", 50);
    CorePreferences::SetPrefsDefaultValue("SoftwareUpdateLastMsg", "Local.");
  };
  CorePreferences::SetApplicationHooks(hooks);
  CorePreferences::Load();
  EXPECT_TRUE(hookRan);
  EXPECT_TRUE(CorePreferences::HasInitialized);
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateLastMsg"), "Local.");
  EXPECT_EQ(CorePreferences::GetPrefsNumberValue("ProxyPort"), 80);
  EXPECT_EQ(CorePreferences::GetPrefsNumberValue("Difficulty"), 50);
  EXPECT_TRUE(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup"));
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("ShowDebugMenu"));
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("ProxyEnabled"));
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("ProxyAddress"), "");
  EXPECT_TRUE(CorePreferences::GetPrefsDictionaryValue("Nothing").IsNil());
  EXPECT_TRUE(CorePreferences::GetPrefsBoolValue("NSApplicationShowExceptions"));
  EXPECT_EQ(CorePreferences::dPreferenceDefaults->Key(0).StringValue(), "CheckUpdatesAtStartup");

  // A second Load changes nothing.
  CorePreferences::SetPrefsValue("NSApplicationShowExceptions", false, false);
  // The flag is reset to catch a second run of the hook. The stored false is the other probe: the
  // default for that key is true, so a Load that put defaults over stored values would turn it
  // back.
  hookRan = false;
  CorePreferences::Load();
  EXPECT_FALSE(hookRan);
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("NSApplicationShowExceptions"));
}

TEST_F(CorePreferencesTest, ForcedAndUnforcedReadsBeforeLoad) {
  // The last argument forces a read of the store although Load has not run. Nothing is stored yet,
  // so the answer is still false.
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("ShowDebugMenu", "", true));
  CorePreferences::SetPrefsValue("ShowDebugMenu", true, false);  // writes reach the store at once
  EXPECT_TRUE(CorePreferences::GetPrefsBoolValue("ShowDebugMenu", "", true));
  // The unforced read ignores the true that the forced read has just found, because the module is
  // not loaded.
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("ShowDebugMenu", "", false));
  CorePreferences::SetPrefsValue("When", fw::New<fw::DateTime>(2020, 1, 1));
  auto fallback = fw::New<fw::DateTime>(1.0);
  // Before Load the date getter hands back the caller's own fallback object, not a copy, although
  // a date is stored under the key. Comparing pointers proves which of the two came back.
  EXPECT_EQ(CorePreferences::GetPrefsDateValue("When", fallback).get(), fallback.get());
}

TEST_F(CorePreferencesTest, TypedGetsAndSets) {
  ::setenv("TZ", "Europe/Berlin", 1);
  CorePreferences::Load();
  CorePreferences::SetPrefsValue("Name", "Ann");
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("Name"), "Ann");
  CorePreferences::SetPrefsValue("Name", "");
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("Name"), "");
  CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", "Checked.");
  CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", "");
  // Storing an empty string does not hide a default: the built-in text answers again. "Name" above
  // has no default, so there the same write reads as empty.
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateLastMsg"), "Not checked.");

  CorePreferences::SetPrefsValue("CheckUpdatesAtStartup", false, false);
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup"));
  // With true as the third argument, a false value gives way to the default, which is true here.
  // With false, as in the write before, the stored false stands.
  CorePreferences::SetPrefsValue("CheckUpdatesAtStartup", false, true);
  EXPECT_TRUE(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup"));

  // The port is stored as text and parsed on reading. Blanks around a number are accepted, so " 81
  // " gives 81, while "abc" and the empty text fall back to the default 80.
  struct NumberCase {
    const char* stored;
    double read;
  } numbers[] = {{"8080", 8080}, {"abc", 80}, {"", 80}, {" 81 ", 81}};
  for (const auto& c : numbers) {
    CorePreferences::SetPrefsValue("ProxyPort", c.stored);
    EXPECT_EQ(CorePreferences::GetPrefsNumberValue("ProxyPort", ""), c.read) << c.stored;
  }

  auto summer = fw::New<fw::DateTime>(2021, 7, 3, 18, 30, 15);
  CorePreferences::SetPrefsValue("LastCheck", summer);
  auto back = CorePreferences::GetPrefsDateValue("LastCheck", nullptr);
  ASSERT_FALSE(back.IsNil());
  EXPECT_EQ(back->SecondsFrom1970(), summer->SecondsFrom1970());
  CorePreferences::SetPrefsValue(
      "Utc", fw::New<fw::DateTime>(2021, 7, 3, 18, 30, 15, 0, fw::TimeZone::GMT()));
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("Utc"), "2021-07-03T18:30:15Z");
  CorePreferences::SetPrefsValue("Bad", "not a date");
  // A value that is present but unreadable gives nil, not the fallback. The fallback is for an
  // absent value, as the last date check below shows.
  EXPECT_TRUE(CorePreferences::GetPrefsDateValue("Bad", summer).IsNil());
  // Texts that look like dates or numbers but name no instant a date holds.
  for (const char* odd : {"2020-01-15T12:00:00+99:00", "1e300", "9999999-01-01"}) {
    CorePreferences::SetPrefsValue("Bad", odd);
    EXPECT_TRUE(CorePreferences::GetPrefsDateValue("Bad", summer).IsNil()) << odd;
  }
  // Goes past the setters to store a real number, where the loop above stored the text "1e300".
  // Both forms must be refused, and the value has to be synchronised before the module is asked
  // for it.
  Store().Set("Bad", fw::PropertyList::NewReal(1e300), kBundle);
  ASSERT_TRUE(Store().Synchronize(kBundle));
  EXPECT_TRUE(CorePreferences::GetPrefsDateValue("Bad", summer).IsNil());
  // A text that is a plain number does count as a date: it is taken as a legacy total of seconds
  // and must agree with ExtensionDate's own conversion.
  CorePreferences::SetPrefsValue("Legacy", "0");
  EXPECT_EQ(*CorePreferences::GetPrefsDateValue("Legacy", nullptr),
            ExtensionDate::NewDateTimeFromLegacyDateTotalSeconds(0));
  // Setting a nil date removes the entry, so the caller's fallback object comes back.
  CorePreferences::SetPrefsValue("LastCheck", fw::Ref<fw::DateTime>());
  EXPECT_EQ(CorePreferences::GetPrefsDateValue("LastCheck", summer).get(), summer.get());

  auto scores = fw::New<fw::Dictionary>();
  scores->Value(Variant("Ann"), Variant(int64_t{1200}));
  // A list nested in the dictionary, with a real and a boolean in it, checks that conversion to
  // and from the property list goes below the top level.
  scores->Value(Variant("list"), Variant(std::vector<Variant>{Variant(1.5), Variant(true)}));
  CorePreferences::SetPrefsDictionaryValue("SavedScores", scores);
  auto readScores = CorePreferences::GetPrefsDictionaryValue("SavedScores");
  ASSERT_FALSE(readScores.IsNil());
  EXPECT_EQ(readScores->Value(Variant("Ann")).Int64Value(), 1200);
  EXPECT_EQ(readScores->Value(Variant("list")).ArrayValue()[0].DoubleValue(), 1.5);
  EXPECT_TRUE(CorePreferences::GetPrefsDictionaryValue("Name").IsNil());
  CorePreferences::SetPrefsDictionaryValue("SavedScores", nullptr);
  EXPECT_TRUE(CorePreferences::GetPrefsDictionaryValue("SavedScores").IsNil());

  // The length is given because the first byte is zero, which would otherwise end the string at
  // once. The last byte is not valid UTF-8, so handling the data as text would damage it.
  const std::string bytes("\0\x01\xff", 3);
  CorePreferences::SetPrefsBinaryValue("Blob", bytes);
  EXPECT_EQ(CorePreferences::GetPrefsBinaryValue("Blob"), bytes);
  CorePreferences::SetPrefsBinaryValue("Blob", "");
  EXPECT_EQ(CorePreferences::GetPrefsBinaryValue("Blob"), "");
  // Unreadable dates, missing values and removals above are ordinary answers and must leave no log
  // line.
  EXPECT_TRUE(log.empty());
}

TEST_F(CorePreferencesTest, ValuesPersistAcrossRunsAndSaveRecordsTheVersion) {
  CorePreferences::Load();
  CorePreferences::SetPrefsValue("Name", "Ann");
  CorePreferences::SetPrefsValue("MusicEnabled", false, false);
  auto d = fw::New<fw::Dictionary>();
  d->Value(Variant("w"), Variant(640));
  CorePreferences::SetPrefsDictionaryValue("Window", d);
  CorePreferences::Save();

  // From here on the answers can come only from the file, since the module's memory and its loaded
  // defaults are dropped.
  Restart();
  CorePreferences::Load();
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("Name"), "Ann");
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("MusicEnabled", "", false));
  EXPECT_EQ(CorePreferences::GetPrefsDictionaryValue("Window")->Value(Variant("w")).Int64Value(),
            640);
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("LastVersion"), "1.3.1");
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("LastSKU"), "Veltane");

  // Another store object over the same file sees the same values.
  fw::UserDefaults other(kBundle);
  EXPECT_EQ(other.Copy("Name", kBundle)->StringValue(), "Ann");
  other.Set("Name", fw::PropertyList::NewString("Bob"), kBundle);
  ASSERT_TRUE(other.Synchronize(kBundle));
  // The module picks up the other object's write without a Restart or a second Load, so a value it
  // read earlier must not be served from a stale copy.
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("Name"), "Bob");
}

TEST_F(CorePreferencesTest, ADamagedFileIsSetAsideAndTheDefaultsServe) {
  // SetUp removed the folder, and an output stream does not create missing directories.
  fs::create_directories(Store().Folder());
  { std::ofstream(File()) << "<plist><dict><key>Name</key><string>Ann"; }
  CorePreferences::Load();  // must not throw
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateLastMsg"), "Not checked.");
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("Name"), "");
  bool logged = false;
  for (const auto& l : log) logged |= l.find("moved aside") != std::string::npos;
  EXPECT_TRUE(logged);
  int aside = 0;
  for (const auto& e : fs::directory_iterator(Store().Folder())) {
    aside += e.path().filename().string().find(".damaged-") != std::string::npos;
  }
  // Exactly one file is set aside: the damaged data is kept under another name, and the reads
  // after Load do not move anything a second time.
  EXPECT_EQ(aside, 1);
  // The original name is free again, so this write has to produce a sound file that survives a
  // restart.
  CorePreferences::SetPrefsValue("Name", "Cy");
  Restart();
  CorePreferences::Load();
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("Name"), "Cy");
}

TEST_F(CorePreferencesTest, ForeignValuesInTheFileReadAsAbsent) {
  fs::create_directories(Store().Folder());
  {
    // Well-formed XML with content the reader has no use for. The set leaves ProxyPort at its
    // default 80. In the dictionary "a" takes 1, the 2 has no key of its own, and "b" has an
    // unknown element, so one key remains.
    std::ofstream(File()) << "<plist><dict>"
                             "<key>ProxyPort</key><set/>"
                             "<key>SavedScores</key><dict><key>a</key><integer>1</integer>"
                             "<integer>2</integer><key>b</key><weird/></dict>"
                             "</dict></plist>";
  }
  CorePreferences::Load();
  EXPECT_EQ(CorePreferences::GetPrefsNumberValue("ProxyPort"), 80);
  auto scores = CorePreferences::GetPrefsDictionaryValue("SavedScores");
  ASSERT_FALSE(scores.IsNil());
  EXPECT_EQ(scores->KeyCount(), 1);
}

TEST_F(CorePreferencesTest, DatesAndDataWrittenByAnotherProgramReadBackExactly) {
  fs::create_directories(Store().Folder());
  {
    std::ofstream(File()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<plist version=\"1.0\"><dict>"
                             "<key>Summer</key><date>2021-07-03T16:30:15Z</date>"
                             "<key>Winter</key><date>2021-01-15T23:30:00Z</date>"
                             "<key>Blob</key><data>AAH/</data>"
                             "</dict></plist>";
  }
  // The expected instants are built in GMT, so they stay the same while the loop changes the local
  // zone.
  const fw::DateTime summer(2021, 7, 3, 16, 30, 15, 0, fw::TimeZone::GMT());
  const fw::DateTime winter(2021, 1, 15, 23, 30, 0, 0, fw::TimeZone::GMT());
  // Ahead of and behind GMT, with summer time on either half of the year.
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe"}) {
    SCOPED_TRACE(zone);
    ::setenv("TZ", zone, 1);
    // Loading anew in each zone makes the dates be read under that zone's rules and not carried
    // over from the pass before.
    Restart();
    CorePreferences::Load();
    auto s = CorePreferences::GetPrefsDateValue("Summer", nullptr);
    auto w = CorePreferences::GetPrefsDateValue("Winter", nullptr);
    ASSERT_FALSE(s.IsNil());
    ASSERT_FALSE(w.IsNil());
    EXPECT_EQ(*s, summer) << s->ISO8601();
    // 23:30 GMT on 15 January is already 00:30 on the 16th in Berlin but still 18:30 on the 15th
    // in New York, so a slip between local time and GMT would show in the day as well as the hour.
    EXPECT_EQ(*w, winter) << w->ISO8601();
    EXPECT_EQ(CorePreferences::GetPrefsBinaryValue("Blob"), std::string("\0\x01\xff", 3));
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(CorePreferencesTest, TheGlobalDomainIsReadByNameInAnyCase) {
  fs::create_directories(Store().Folder());
  {
    // The global domain has a file of its own, separate from the bundle's, and the key is planted
    // in that one alone.
    std::ofstream(Store().FileFor(fw::UserDefaults::kGlobalDomain))
        << "<plist><dict><key>KeyboardNavigationMode</key><integer>2</integer></dict></plist>";
  }
  CorePreferences::Load();
  EXPECT_EQ(CorePreferences::GetPrefsNumberValue("KeyboardNavigationMode", "NSGlobalDomain"), 2);
  EXPECT_EQ(CorePreferences::GetPrefsNumberValue("KeyboardNavigationMode", "nsglobaldomain"), 2);
  // An empty domain name means the application's own domain, and the lookup does not go on to the
  // global one.
  EXPECT_EQ(CorePreferences::GetPrefsNumberValue("KeyboardNavigationMode", ""), 0);
  EXPECT_EQ(CorePreferences::GetPrefsNumberValue("Absent", "NSGlobalDomain"), 0);
}

TEST_F(CorePreferencesTest, AFailedSynchronizeIsLoggedNotRaised) {
  // A file where the folder should be: nothing can be written.
  fs::create_directories(fs::path(Store().Folder()).parent_path());
  { std::ofstream(Store().Folder()) << "in the way"; }
  CorePreferences::Load();
  CorePreferences::SetPrefsValue("Name", "Ann");  // the setter's own synchronise fails
  CorePreferences::Save();                        // and so does the store's, with its fallback
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("Name"), "Ann");  // kept in memory meanwhile
  // Two layers report the same failure in their own words. The flags gather both without depending
  // on the order or number of the lines.
  bool cf = false, ns = false;
  for (const auto& l : log) {
    cf |= l == "CFPreferencesMBS: Failed to synchronize preferences between RAM and disk.";
    ns |= l == "NSUserDefaultsMBS: Failed to synchronize preferences between RAM and disk.";
  }
  EXPECT_TRUE(cf);
  EXPECT_TRUE(ns);
  // Clears the blocking file so that the path can hold a folder again.
  fs::remove(Store().Folder());
}

}  // namespace

namespace {

// A save that fails is told once, in words, naming what was not saved; the
// retries that follow add no box, and a later write stores what waited.
TEST_F(CorePreferencesTest, AFailedSaveIsToldOnceAndTheValueWaits) {
  std::vector<std::string> told;
  CorePreferences::ApplicationHooks hooks;
  hooks.TellSaveFailed = [&](const std::string& sentence) { told.push_back(sentence); };
  CorePreferences::SetApplicationHooks(hooks);
  CorePreferences::Load();
  // A write that succeeds first shows that saving works here, so the failures below come from the
  // size limit.
  CorePreferences::SetPrefsValue("Name", "before");
  ASSERT_EQ(CorePreferences::GetPrefsStrValue("Name"), "before");
  const std::string tooLarge = "File too large";
  {
    // While this object lives, writes of the preference file fail; leaving the block lifts the
    // limit.
    veltanetest::FileSizeLimit full(16);
    {
      // Names what is being saved for as long as it is in scope. Both writes below fail under this
      // name, yet the user is told once.
      const CorePreferences::SaveSubject subject("high score");
      CorePreferences::SetPrefsValue("Scores", "first");
      CorePreferences::SetPrefsValue("Scores", "second");
    }
    // The subject is back to the general settings, so this failure is news and gets its own
    // sentence. Synchronize and Save then fail for the same subject and stay silent.
    CorePreferences::SetPrefsNumberValue("Difficulty", 70);
    CorePreferences::Synchronize();
    CorePreferences::Save();
  }
  EXPECT_EQ(told, (std::vector<std::string>{"Your high score could not be saved: file too large.",
                                            "Your settings could not be saved: file too large."}));
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("Scores"), "second");
  // A new store object sees what is on disk, where the value is absent, while the module still
  // answers "second" from memory.
  EXPECT_TRUE(fw::UserDefaults(kBundle).Copy("Scores", kBundle).IsNil());

  // The disk has room again: the next write stores everything that waited,
  // and a later failure is told anew.
  CorePreferences::SetPrefsValue("Name", "after");
  fw::UserDefaults fresh(kBundle);
  EXPECT_EQ(fresh.Copy("Scores", kBundle)->StringValue(), "second");
  EXPECT_EQ(fresh.Copy("Difficulty", kBundle)->IntegerValue(), 70);
  {
    veltanetest::FileSizeLimit full(16);
    CorePreferences::SetPrefsValue("Name", "again");
  }
  // Two sentences from the first block and one from this one: the successful write in between made
  // the module ready to tell of a failure again.
  EXPECT_EQ(told.size(), 3u);
  // The limit is gone, so the value left waiting by the last failure can be written before the
  // test ends.
  CorePreferences::Synchronize();
}

TEST(CorePreferencesSaveFailure, SaysWhatFailedAndWhy) {
  // What failed, and how the store said it; the sentence the user reads.
  const std::pair<std::pair<const char*, fw::UserDefaults::WriteFailure>, std::string> cases[] = {
      {{"high score", {ENOSPC, "No space left on device"}}, "Your high score could not be saved: the disk is full."},
      {{"settings", {EACCES, "Permission denied"}}, "Your settings could not be saved: permission denied."},
      {{"settings", {EROFS, "Read-only file system"}}, "Your settings could not be saved: read-only file system."},
      {{"settings", {0, "the folder \"/x\" is not the user's alone"}},
       "Your settings could not be saved: the folder \"/x\" is not the user's alone."},
  };
  for (const auto& [failed, expected] : cases) {
    SCOPED_TRACE(expected);
    // The reason is fitted into the sentence: a full disk gets its own wording whatever the system
    // text says, other texts start in lower case, so "Permission denied" becomes "permission
    // denied", and a full stop is added. With error number 0 the store's own text is used.
    EXPECT_EQ(CorePreferences::SaveFailureSentence(failed.first, failed.second), expected);
  }
}

}  // namespace
