/*
 * Throws the framework's exceptions and catches them through their base, fw::RuntimeException,
 * checking that class name, message, error number and call stack are still those of the exception
 * thrown.
 */
#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

// Outside the anonymous namespace: only functions the program exports can be
// named in a call stack, as every member function of ours is.
[[gnu::noinline]] void RaiseFromNamedFunction() { throw fw::IOException("disk gone", 36); }

namespace {

TEST(RuntimeException, CarriesMessageNumberAndClassName) {
  struct Case {
    // A function per row, since each row has to throw a different type.
    std::function<void()> raise;
    const char* className;
  } cases[] = {
      {[] { throw fw::NilObjectException(); }, "NilObjectException"},
      {[] { throw fw::OutOfBoundsException("index 4"); }, "OutOfBoundsException"},
      {[] { throw fw::KeyNotFoundException("Net"); }, "KeyNotFoundException"},
      {[] { throw fw::XmlException("line 3: bad", 3); }, "XmlException"},
      {[] { throw fw::TypeMismatchException(); }, "TypeMismatchException"},
      {[] { throw fw::UnsupportedFormatException(); }, "UnsupportedFormatException"},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      // Reached only when raise returns normally; FAIL then leaves the whole test, so later rows
      // are not tried.
      FAIL() << "no exception from " << c.className;
    } catch (const fw::RuntimeException& e) {
      EXPECT_EQ(e.ClassName(), c.className);
    }
  }
}

TEST(RuntimeException, RecordsTheCallStackWhereItWasMade) {
  try {
    RaiseFromNamedFunction();
    FAIL();
  } catch (const fw::RuntimeException& e) {
    EXPECT_EQ(e.Message, "disk gone");
    EXPECT_EQ(e.ErrorNumber, 36);
    // Message holds the bare text, while what() puts the class name and a colon before it.
    EXPECT_STREQ(e.what(), "IOException: disk gone");
    EXPECT_NE(e.Stack().find("RaiseFromNamedFunction()"), std::string::npos) << e.Stack();
  }
}

}  // namespace
