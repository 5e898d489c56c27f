/*
 * Checks what fw::Variant does with each kind of value: the kind it takes on, what its readers
 * return, when two of them are equal, and what copies share. Many tests are tables of cases run
 * through one loop, so a new case is usually a new row. Numbers, text, booleans and colours
 * convert into one another, while objects and arrays throw a TypeMismatchException when read as
 * plain values. Objects and arrays are held by reference, so a change made through one holder is
 * seen through the others.
 */
#include "framework/base/Variant.h"

#include "framework/base/DateTime.h"
#include "framework/base/Dictionary.h"
#include "framework/base/Exceptions.h"
#include "framework/files/FolderItem.h"
#include "framework/base/MemoryBlock.h"
#include "framework/base/Pair.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using fw::Variant;

// An int16_t widens to Int32, but an unsigned int goes to Int64, because a value such as
// 4294967295 does not fit Int32. A nil Ref becomes Nil, not an object that happens to be empty.
TEST(Variant, KindOfEachValue) {
  const fw::DateTime date(0.0, fw::TimeZone::GMT());
  struct Case {
    Variant value;
    int32_t type;
  } cases[] = {
      {Variant(), Variant::TypeNil},
      {Variant(nullptr), Variant::TypeNil},
      {Variant(fw::Ref<fw::Dictionary>()), Variant::TypeNil},
      {Variant(true), Variant::TypeBoolean},
      {Variant(5), Variant::TypeInt32},
      {Variant(int16_t{5}), Variant::TypeInt32},
      {Variant(int64_t{5}), Variant::TypeInt64},
      {Variant(5u), Variant::TypeInt64},
      {Variant(1.5f), Variant::TypeSingle},
      {Variant(1.5), Variant::TypeDouble},
      {Variant("x"), Variant::TypeString},
      {Variant(std::string("x")), Variant::TypeString},
      {Variant(fw::Color(0xFF0000)), Variant::TypeColor},
      {Variant(date), Variant::TypeDateTime},
      {Variant(fw::New<fw::Dictionary>()), Variant::TypeObject},
      {Variant(std::vector<Variant>{1, "a"}), Variant::TypeArray},
  };
  // The index, counted from 0, is the only label a failing row gets, so a row inserted higher up
  // shifts the numbers below it.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].value.Type(), cases[i].type) << i;
}

TEST(Variant, NilIsNotEmptyTextZeroOrFalse) {
  EXPECT_TRUE(Variant().IsNil());
  EXPECT_TRUE(Variant().IsNull());
  // Each of these reads as something empty, zero or false, yet keeps its kind. Equality with nil
  // is tried from both sides, as the operands could be treated differently.
  for (const Variant& v : {Variant(""), Variant(0), Variant(0.0), Variant(false), Variant(fw::Color())}) {
    EXPECT_FALSE(v.IsNil()) << v.Type();
    EXPECT_FALSE(v == Variant()) << v.Type();
    EXPECT_FALSE(Variant() == v) << v.Type();
  }
  EXPECT_TRUE(Variant() == Variant(nullptr));
  // Read as values, nil gives each kind's empty value.
  EXPECT_EQ(Variant().StringValue(), "");
  EXPECT_EQ(Variant().Int64Value(), 0);
  EXPECT_FALSE(Variant().BooleanValue());
  EXPECT_TRUE(Variant().ObjectValue().IsNil());
}

TEST(Variant, TextReadAsNumberTakesItsLeadingNumber) {
  struct Case {
    const char* text;
    // The fraction is cut toward zero, so -2.9 gives -2 and not -3. Text beyond the range stops at
    // the limit: 1e30 gives INT64_MAX.
    int64_t integer;
    double real;
    // True needs either the word itself, in upper or lower case, or text that is wholly a nonzero
    // number. The two readings are separate: "True" is true here but 0 as an integer.
    bool boolean;
  } cases[] = {
      {"12.7abc", 12, 12.7, false},  // not wholly numeric, so not True
      {"-2.9", -2, -2.9, true},
      {"abc", 0, 0, false},
      {"", 0, 0, false},
      {"0", 0, 0, false},
      {"1", 1, 1, true},
      {"True", 0, 0, true},
      {"tRUE", 0, 0, true},
      {"False", 0, 0, false},
      {"&hFF", 255, 255, true},
      {"1e30", INT64_MAX, 1e30, true},
  };
  for (const auto& c : cases) {
    const Variant v(c.text);
    EXPECT_EQ(v.Int64Value(), c.integer) << c.text;
    EXPECT_DOUBLE_EQ(v.DoubleValue(), c.real) << c.text;
    EXPECT_EQ(v.BooleanValue(), c.boolean) << c.text;
  }
  EXPECT_FLOAT_EQ(Variant("0.1").SingleValue(), 0.1f);
  EXPECT_EQ(Variant("16777215").ColorValue(), fw::Color(0xFFFFFF));
}

TEST(Variant, ValueReadAsTextUsesStr) {
  // 9007199254740993 is 2^53 + 1, which a Double cannot hold, so its last digit shows that the
  // integer is written directly. The Single 1/3 stops at the digits a Single needs, and a colour
  // is written with eight hex digits, the first two being 00.
  struct Case {
    Variant value;
    const char* text;
  } cases[] = {
      {Variant(2.5), "2.5"},
      {Variant(-7), "-7"},
      {Variant(int64_t{9007199254740993}), "9007199254740993"},
      {Variant(3.0), "3"},
      {Variant(1.0f / 3), "0.33333334"},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(fw::Color(0xFF8000)), "&h00FF8000"},
      {Variant("as is"), "as is"},
      {Variant(fw::DateTime(2020, 1, 5, 10, 30, 0, 0, fw::TimeZone::GMT())), "2020-01-05 10:30:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.StringValue(), c.text);
}

TEST(Variant, NumbersConvertBetweenWidths) {
  EXPECT_EQ(Variant(int64_t{9007199254740993}).Int64Value(), 9007199254740993);  // no trip through Double
  // Narrowing keeps the low 32 bits: 0x100000005 becomes 5. It does not stop at the limit as
  // reading "1e30" as Int64 does.
  EXPECT_EQ(Variant(int64_t{0x1'0000'0005}).Int32Value(), 5);
  EXPECT_EQ(Variant(-2.9).Int64Value(), -2);
  EXPECT_EQ(Variant(true).Int64Value(), 1);
  EXPECT_EQ(Variant(fw::Color(0x123456)).Int64Value(), 0x123456);
  EXPECT_EQ(Variant(0xFF8000).ColorValue(), fw::Color(0xFF8000));
  EXPECT_TRUE(Variant(0.5).BooleanValue());
  EXPECT_TRUE(Variant(7).IsNumeric());
  EXPECT_TRUE(Variant(" 7 ").IsNumeric());
  EXPECT_FALSE(Variant("7x").IsNumeric());
  // A boolean reads as 1 or 0 but does not count as numeric.
  EXPECT_FALSE(Variant(true).IsNumeric());
}

TEST(Variant, ObjectsDoNotPassForValues) {
  const Variant obj(fw::New<fw::Dictionary>());
  EXPECT_THROW((void)obj.StringValue(), fw::TypeMismatchException);
  EXPECT_THROW((void)obj.DoubleValue(), fw::TypeMismatchException);
  EXPECT_THROW((void)obj.BooleanValue(), fw::TypeMismatchException);
  EXPECT_THROW((void)Variant(5).ObjectValue(), fw::TypeMismatchException);
  EXPECT_THROW((void)Variant(5).ArrayValue(), fw::TypeMismatchException);
  EXPECT_THROW((void)Variant(5).ArrayElementType(), fw::TypeMismatchException);
  // Nil has no empty date to give, unlike text or numbers, and it throws its own exception type so
  // that callers can tell it from a value of the wrong kind.
  EXPECT_THROW((void)Variant().DateTimeValue(), fw::NilObjectException);
  EXPECT_THROW((void)Variant(5).DateTimeValue(), fw::TypeMismatchException);
  // Text that is no date throws, whereas text that is no number quietly reads as 0.
  EXPECT_THROW((void)Variant("no date").DateTimeValue(), fw::TypeMismatchException);
}

TEST(Variant, HoldsObjectsByReference) {
  auto dict = fw::New<fw::Dictionary>();
  auto pair = fw::New<fw::Pair>("Blend", 0.5);
  const Variant a(dict), b(dict), p(pair);
  EXPECT_TRUE(a == b);
  // Equality of objects means the same object: two empty dictionaries made separately are not
  // equal.
  EXPECT_FALSE(a == Variant(fw::New<fw::Dictionary>()));
  EXPECT_EQ(a.ObjectAs<fw::Dictionary>().get(), dict.get());
  EXPECT_TRUE(a.IsA<fw::Dictionary>());
  EXPECT_FALSE(a.IsA<fw::Pair>());
  // Asking for the wrong class gives nil and does not throw, even when the Variant holds a number.
  // ObjectValue on a number does throw.
  EXPECT_TRUE(p.ObjectAs<fw::Dictionary>().IsNil());
  EXPECT_TRUE(Variant(5).ObjectAs<fw::Pair>().IsNil());
  EXPECT_EQ(p.ObjectAs<fw::Pair>()->Left().StringValue(), "Blend");
  EXPECT_DOUBLE_EQ(p.ObjectAs<fw::Pair>()->Right().DoubleValue(), 0.5);

  auto held = fw::New<fw::Dictionary>();
  fw::WeakRef<fw::Dictionary> watch(held);
  {
    Variant holder(held);
    Variant copy = holder;
    // The caller's own reference has to go while both Variants are alive. From here only they keep
    // the dictionary, so the weak reference turns nil exactly when they leave the scope.
    held.Reset();
    EXPECT_FALSE(watch.IsNil());
  }
  EXPECT_TRUE(watch.IsNil()) << "the last Variant holding the object let it go";
}

TEST(Variant, HoldsMemoryBlocksAndFolderItems) {
  auto block = fw::New<fw::MemoryBlock>(fw::MemoryBlock::FromString("ab"));
  auto item = fw::New<fw::FolderItem>("/tmp");
  const Variant b(block), f(item);
  EXPECT_EQ(b.Type(), Variant::TypeObject);
  EXPECT_EQ(b.ObjectAs<fw::MemoryBlock>()->ToString(), "ab");
  EXPECT_TRUE(b.ObjectAs<fw::FolderItem>().IsNil());
  EXPECT_EQ(f.ObjectAs<fw::FolderItem>()->NativePath(), "/tmp");
  EXPECT_THROW((void)b.Int64Value(), fw::TypeMismatchException);
  // The block held is the caller's: changes show through, as with any object.
  block->SetByte(0, 'x');
  EXPECT_EQ(b.ObjectAs<fw::MemoryBlock>()->ToString(), "xb");
  // Blocks stay plain values too.
  fw::MemoryBlock copy = *block;
  // The copy has its own bytes: changing index 1 makes it "xy" while the shared block stays "xb".
  copy.SetByte(1, 'y');
  EXPECT_EQ(block->ToString(), "xb");
  EXPECT_EQ(copy.ToString(), "xy");
}

TEST(Variant, ComparesTheFrameworksWay) {
  // Numbers are equal by value across widths, but two Int64 values are not compared as Doubles,
  // where 2^53 + 1 and 2^53 would be the same. Text ignores case, and text against a number must
  // be numeric: "1.0" equals 1, but "abc" does not equal 0 although it reads as 0. True differs
  // from 1 in the same way. Dates compare by instant, not by zone.
  struct Case {
    Variant a, b;
    bool equal;
  } cases[] = {
      {Variant(1), Variant(1.0), true},
      {Variant(int64_t{1}), Variant(1), true},
      {Variant(0.5f), Variant(0.5), true},
      {Variant(int64_t{9007199254740993}), Variant(int64_t{9007199254740992}), false},
      {Variant("Net"), Variant("NET"), true},
      {Variant("1.0"), Variant(1), true},
      {Variant("abc"), Variant(0), false},
      {Variant(true), Variant(true), true},
      {Variant(true), Variant(1), false},
      {Variant(fw::Color(1)), Variant(fw::Color(1)), true},
      {Variant(fw::DateTime(0.0, fw::TimeZone::GMT())), Variant(fw::DateTime(0.0, fw::TimeZone(3600))), true},
      {Variant(fw::DateTime(0.0, fw::TimeZone::GMT())), Variant(fw::DateTime(1.0, fw::TimeZone::GMT())), false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << i;
    EXPECT_EQ(cases[i].b == cases[i].a, cases[i].equal) << i;
  }
}

TEST(Variant, ArraysAreSharedAndKeepTheirElementKind) {
  const Variant mixed(std::vector<Variant>{1, "a", Variant()});
  EXPECT_TRUE(mixed.IsArray());
  // A list of Variants reports the object kind whatever its elements are; Variant::Array takes the
  // kind from the caller.
  EXPECT_EQ(mixed.ArrayElementType(), Variant::TypeObject);
  ASSERT_EQ(mixed.ArrayValue().size(), 3u);
  EXPECT_EQ(mixed.ArrayValue()[1].StringValue(), "a");
  EXPECT_TRUE(mixed.ArrayValue()[2].IsNil());

  const Variant ints = Variant::Array({5, -1}, Variant::TypeInt32);
  EXPECT_EQ(ints.Type(), Variant::TypeArray);
  EXPECT_EQ(ints.ArrayElementType(), Variant::TypeInt32);

  const Variant copy = ints;
  EXPECT_TRUE(copy == ints);
  // Like objects, arrays are equal only when they are the same array. Here the elements 5 and -1
  // match, but the array was built separately.
  EXPECT_FALSE(Variant::Array({5, -1}, Variant::TypeInt32) == ints);
  EXPECT_THROW((void)ints.StringValue(), fw::TypeMismatchException);
  EXPECT_THROW((void)Variant("x").SharedArray(), fw::TypeMismatchException);
}

TEST(Variant, ChangesToAHeldArrayShowThroughEveryCopy) {
  fw::Dictionary cache;
  cache.Value("key", std::vector<Variant>{"text", 5});
  // This copies the Variant, not the array behind it, so the changes below reach the dictionary
  // without storing the entry again: {"text", 5} becomes {"text", 4, "more"}.
  Variant entry = cache.Value("key");
  entry.SharedArray().push_back("more");
  entry.SharedArray()[1] = 4;
  const Variant stored = cache.Value("key");
  ASSERT_EQ(stored.ArrayValue().size(), 3u);
  EXPECT_EQ(stored.ArrayValue()[1].Int64Value(), 4);
  EXPECT_EQ(stored.ArrayValue()[2].StringValue(), "more");
}

TEST(Variant, DateTimeRoundTrip) {
  const fw::DateTime d(2020, 1, 5, 10, 30, 0, 0, fw::TimeZone(7200));
  const Variant v(d);
  EXPECT_EQ(v.DateTimeValue(), d);
  // The zone is kept along with the instant: the hour is 10 as given at two hours ahead of GMT,
  // not 8.
  EXPECT_EQ(v.DateTimeValue().Hour(), 10);
  EXPECT_EQ(Variant("2020-01-05 08:30:00").DateTimeValue().Year(), 2020);
}

}  // namespace
