/*
 * Exercises fw::Event, a callable slot with a fixed signature: called without a handler it yields
 * a default value of its return type, and a handler assigned during a call answers from the next
 * call on.
 */
#include "framework/base/Event.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

TEST(Event, UnhandledEventReturnsDefaultValue) {
  fw::Event<bool(int)> boolEvent;
  fw::Event<std::string()> textEvent;
  fw::Event<void()> voidEvent;
  EXPECT_FALSE(boolEvent.IsImplemented());
  EXPECT_FALSE(boolEvent(3));
  EXPECT_EQ(textEvent(), "");
  voidEvent();  // nothing to call, nothing happens
}

TEST(Event, HandlerReceivesArgumentsAndAnswers) {
  fw::Event<int(int, int)> add;
  add = [](int a, int b) { return a + b; };
  EXPECT_TRUE(add.IsImplemented());
  EXPECT_EQ(add(2, 3), 5);
  add.Clear();
  EXPECT_FALSE(add.IsImplemented());
  EXPECT_EQ(add(2, 3), 0);
}

TEST(Event, HandlerMayReplaceItselfWhileRunning) {
  fw::Event<int()> e;
  std::string trace = "captured state";
  e = [&e, trace] {
    e = [] { return 2; };
    // The first handler's captures must still be alive here.
    return trace.size() == 14 ? 1 : -1;
  };
  // "captured state" has 14 characters, so 1 shows that trace was still readable after the
  // reassignment.
  EXPECT_EQ(e(), 1);
  EXPECT_EQ(e(), 2);
}

}  // namespace
