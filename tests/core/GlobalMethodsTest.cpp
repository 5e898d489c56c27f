/*
 * Exercises the free functions and the cached debug switch of GlobalMethods. Conversions and
 * version comparisons run through tables of inputs with their expected results, so a further case
 * is one more row. The debug test changes the shared preference defaults and the switch itself,
 * and the thread test pumps the application loop until a worker is waiting before it ends that
 * worker from outside.
 */
#include "core/GlobalMethods.h"

#include "core/CorePreferences.h"
#include "framework/system/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/system/Thread.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using namespace GlobalMethods;

// Text that is not one of the false words or a zero counts as true, hence "abc". Zero is judged by
// value, so "0.0" is false while "-3" is true.
TEST(GlobalMethods, CBoolReadsTextsAndNumbers) {
  struct Case {
    fw::Variant value;
    bool expected;
  } cases[] = {
      {"", false},   {"FALSE", false}, {"No", false},  {"off", false}, {"0", false},
      {"0.0", false}, {0, false},       {0.0, false},  {false, false}, {fw::Variant(), false},
      {"1", true},   {"-3", true},     {"true", true}, {"yes", true},  {"on", true},
      {"abc", true}, {-3, true},       {true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CBool(c.value), c.expected) << (c.value.IsNil() ? "nil" : c.value.StringValue());
}

TEST(GlobalMethods, VersionsCompareAsThreeNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int64_t result;
  } cases[] = {
      {"10.15", "10.15.0", 0}, {"1.2.3.4", "1.2.3.9", 0}, {"10.9", "10.10", -1},
      {"2.1", "2.0.9", 1},     {"", "0.0.0", 0},          {"3", "2.9.9", 1},
      {"1.0b2", "1.0.1", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(GlobalMethods, SystemVersionIsThreeNumbers) {
  std::string numeric = GetSystemVersion(true);
  // regex_match has to cover the whole text, so a suffix after the third number would fail here.
  EXPECT_TRUE(std::regex_match(numeric, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << numeric;
  EXPECT_EQ(GetSystemVersion(false), "Linux " + numeric);
  EXPECT_TRUE(IsAtLeastOSVersion(numeric));
  EXPECT_TRUE(IsAtLeastOSVersion("0.1"));
  EXPECT_FALSE(IsAtLeastOSVersion("99999"));
}

TEST(GlobalMethods, SmallHelpers) {
  EXPECT_TRUE(LeftMatchTVX("Document", "DOC"));
  EXPECT_TRUE(LeftMatchTVX("anything", ""));
  EXPECT_FALSE(LeftMatchTVX("ab", "abc"));
  // The pair differs in the bytes of its accented letters, so the match has to fold case by UTF-8
  // character, not by byte.
  EXPECT_TRUE(LeftMatchTVX("\xC3\x89t\xC3\xA9", "\xC3\xA9T"));
  EXPECT_EQ(LiteralAsStringTVX("x y"), "x y");
  EXPECT_EQ(Win32FixFontSize("Arial", 13), 13);
  EXPECT_EQ(GetBundleName(), "Veltane");
  EXPECT_EQ(GetUserEMail(), "");
  EXPECT_FALSE(GetNameOfUser().empty());
  EXPECT_FALSE(IsSandboxed());
  EXPECT_EQ(GetMenuBarHeight(), 0);
  ASSERT_FALSE(UserHomeActualTVX().IsNil());
  EXPECT_EQ(UserHomeActualTVX()->NativePath(), std::string(std::getenv("HOME")));
}

TEST(GlobalMethods, DebugSwitchIsTheOneReadAtStartUp) {
  CorePreferences::dPreferenceDefaults = nullptr;
  EXPECT_FALSE(DebuggingEnabledTVX());
  EXPECT_FALSE(CorePreferences::dPreferenceDefaults.IsNil()) << "an empty defaults table is made";
  // Set directly, without touching the preferences: the answer follows the cached switch. It is
  // put back below because other tests share it.
  CachedDebugMode = true;
  EXPECT_TRUE(DebuggingEnabledTVX());
  CachedDebugMode = false;
}

TEST(GlobalMethods, KillExternalStopsASleepingOrPausedThread) {
  for (bool pause : {false, true}) {
    fw::Thread thread;
    bool finished = false;
    thread.Run = [&] {
      if (pause) {
        fw::Thread::Current()->Pause();
      } else {
        fw::Thread::Sleep(60'000);
      }
      finished = true;
    };
    thread.Start();
    // Leaving both NotRunning and Running means the worker has reached its Sleep or Pause, the
    // state this test wants to interrupt.
    ASSERT_TRUE(fw::Application::RunUntil(
        [&] { return thread.ThreadState() != fw::Thread::ThreadStates::NotRunning &&
                     thread.ThreadState() != fw::Thread::ThreadStates::Running; },
        10000));
    // The thread lives on the stack, so the Ref gets a deleter that does nothing.
    KillExternalTVX(fw::Ref<fw::Thread>(std::shared_ptr<fw::Thread>(&thread, [](fw::Thread*) {})));
    EXPECT_EQ(thread.ThreadState(), fw::Thread::ThreadStates::NotRunning) << pause;
    EXPECT_FALSE(finished);
    // An ended thread is left alone.
    KillExternalTVX(fw::Ref<fw::Thread>(std::shared_ptr<fw::Thread>(&thread, [](fw::Thread*) {})));
  }
  EXPECT_THROW(KillExternalTVX(nullptr), fw::NilObjectException);
}

}  // namespace
