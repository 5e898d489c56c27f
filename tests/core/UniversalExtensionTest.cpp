/*
 * Checks helpers that convert text, numbers, arrays and property lists, mostly with tables of
 * inputs and expected results. The tests share no objects, so they can run in any order. What runs
 * through them is leniency: malformed input yields a zero, an unchanged piece of text, an empty
 * list or nil where a stricter converter would raise.
 */
#include "core/UniversalExtension.h"

#include "framework/base/Dictionary.h"
#include "framework/base/MemoryBlock.h"
#include "framework/base/System.h"
#include "framework/base/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using namespace UniversalExtension;

TEST(UniversalExtension, IntegerListsSplitAndJoin) {
  struct Case {
    std::string text;
    std::vector<int64_t> values;
  } cases[] = {
      {"", {}}, {"1,,2", {1, 0, 2}}, {"3.9,-2.7", {3, -2}}, {"42", {42}}, {"7x,y", {7, 0}},
  };
  // Empty text gives an empty list, not a single zero, while an empty field between separators
  // counts as 0. Fractions are cut towards zero, so 3.9 gives 3 and -2.7 gives -2. Reading stops
  // at the first character that does not fit: 7x gives 7 and y gives 0.
  for (const Case& c : cases) EXPECT_EQ(SplitIntegerArrayTVX(c.text, ","), c.values) << c.text;
  EXPECT_EQ(JoinIntegerArrayTVX({5, -3, 0}, ","), "5,-3,0");
  EXPECT_EQ(JoinIntegerArrayTVX({}, ","), "");
  EXPECT_EQ(JoinIntegerArrayTVX(SplitIntegerArrayTVX("10.14.6", "."), "."), "10.14.6");
}

TEST(UniversalExtension, SmallTextHelpers) {
  EXPECT_EQ(ToEnglishTVX(true), "Yes");
  EXPECT_EQ(ToEnglishTVX(false), "No");
  EXPECT_EQ(HexPadTVX("F"), "0F");
  EXPECT_EQ(HexPadTVX(""), "00");
  // Padding goes up to two characters; longer text is neither cut nor rounded up to an even
  // length.
  EXPECT_EQ(HexPadTVX("1A0"), "1A0");
  EXPECT_EQ(HexPadTVX("\xC3\xA9"), "0\xC3\xA9") << "one character of two bytes";
  // An escape without valid hex digits stays in the text as it is.
  EXPECT_EQ(DecodingFromURLTVX("caf%C3%A9%20x%zz"), "caf\xC3\xA9 x%zz");
  // The decoded bytes are judged as a whole: a lone E9 is not valid UTF-8, so it is read as
  // Latin-1 and becomes C3 A9.
  EXPECT_EQ(DecodingFromURLTVX("%E9t%E9"), "\xC3\xA9t\xC3\xA9") << "Latin-1 bytes become UTF-8";
}

TEST(UniversalExtension, NumbersUseAPointAndCommasWhateverTheLocale) {
  struct Case {
    double value;
    bool thousands;
    // A count of 0 or more fixes the decimals, so 1234.5 with 2 gives 1,234.50. With -1 the text
    // is as short as the value allows: 1.999 gives 2, 1.25 keeps both places, and 1234567 gets no
    // commas although they are asked for.
    int64_t decimals;
    const char* text;
  } cases[] = {
      {1.999, false, -1, "2"},         {0.5, false, -1, "0.5"},      {2.0, false, 0, "2"},
      {-1234.5, true, 1, "-1,234.5"},  {1234.5, true, 2, "1,234.50"}, {2.5, false, -1, "2.5"},
      {1234567.0, true, -1, "1234567"}, {2.6, false, -2, "3"},         {0.0, false, -1, "0"},
      {1.25, false, -1, "1.25"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Double2StrTVX(c.value, c.thousands, c.decimals), c.text) << c.value << " " << c.decimals;
  EXPECT_EQ(Int2StrTVX(1234567, true), "1,234,567");
  EXPECT_EQ(Int2StrTVX(-5, false), "-5");
  EXPECT_EQ(Int2StrTVX(0, true), "0");
}

TEST(UniversalExtension, EnsureUTF8NeverLosesOrMisreadsText) {
  using fw::EncodedString;
  using fw::TextEncoding;
  struct Case {
    const char* what;
    // Bytes with an optional tag. Without a tag the helper has to judge by the bytes alone. Inputs
    // with NULs need an explicit length, since a plain literal would end at the first one.
    EncodedString in;
    std::string out;
  } cases[] = {
      {"tagged UTF-8 is untouched, NUL and all", {std::string("a\0b", 3), TextEncoding::UTF8()},
       std::string("a\0b", 3)},
      {"valid UTF-8 without tag", {"caf\xC3\xA9", std::nullopt}, "caf\xC3\xA9"},
      {"plain UTF-16LE without tag", {std::string("A\0\xE9\0", 4), std::nullopt}, "A\xC3\xA9"},
      {"UTF-16 with its mark", {std::string("\xFE\xFF\0A", 4), std::nullopt}, "A"},
      {"tagged Latin-1 loses its NULs", {std::string("caf\xE9\0", 5), TextEncoding::ISOLatin1()},
       "caf\xC3\xA9"},
      {"untagged Latin-1 of even length stays Latin", {"d\xE9j\xE0", std::nullopt}, "d\xC3\xA9j\xC3\xA0"},
      {"untagged Latin-1 of odd length", {"caf\xE9s", std::nullopt}, "caf\xC3\xA9s"},
      {"empty", {"", std::nullopt}, ""},
  };
  for (const Case& c : cases) {
    // Even length alone does not make text UTF-16. Both A 00 E9 00 and d E9 j E0 have four bytes,
    // but only the first has the zero bytes of plain UTF-16LE; the second is read as Latin-1.
    EncodedString got = EnsureUTF8EncodingTVX(c.in);
    EXPECT_EQ(got.Bytes, c.out) << c.what;
    EXPECT_EQ(got.Encoding, TextEncoding::UTF8()) << c.what;
  }
  // The plain text overload drops the NUL, whereas the tagged UTF-8 in the first case kept it.
  EXPECT_EQ(EnsureUTF8EncodingTVX(std::string_view("x\0y", 3)), "xy");
}

TEST(UniversalExtension, ArrayValueOfAnArrayThatHoldsItselfEnds) {
  using fw::Variant;
  Variant loop = Variant::Array({1, "x"});
  loop.SharedArray().push_back(loop);  // copies share the array
  // Just the outer level is copied into the list. The third item is still the shared array itself,
  // which is why the call ends.
  std::vector<Variant> items = ArrayValueTVX(loop);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].StringValue(), "x");
  ASSERT_TRUE(items[2].IsArray());
  // Compared by address, since an array that holds itself has no end to compare by content.
  EXPECT_EQ(&items[2].ArrayValue(), &loop.ArrayValue());
}

TEST(UniversalExtension, ArrayValueTurnsTypedArraysIntoVariants) {
  using fw::Variant;
  std::vector<Variant> bools = ArrayValueTVX(Variant::Array({true, false, true}, Variant::TypeBoolean));
  ASSERT_EQ(bools.size(), 3u);
  EXPECT_EQ(bools[1].Type(), Variant::TypeBoolean);
  EXPECT_FALSE(bools[1].BooleanValue());

  std::vector<Variant> ints = ArrayValueTVX(Variant::Array({1, 2}, Variant::TypeInt32));
  ASSERT_EQ(ints.size(), 2u);
  // 32-bit integers come out as 64-bit ones, while booleans keep their kind.
  EXPECT_EQ(ints[0].Type(), Variant::TypeInt64);

  Variant inner = Variant::Array({"a", "b"}, Variant::TypeString);
  std::vector<Variant> nested = ArrayValueTVX(Variant::Array({1, inner, "x"}));
  ASSERT_EQ(nested.size(), 3u);
  ASSERT_TRUE(nested[1].IsArray());
  ASSERT_EQ(nested[1].ArrayValue().size(), 2u);
  EXPECT_EQ(nested[1].ArrayValue()[1].StringValue(), "b");
  EXPECT_EQ(nested[2].StringValue(), "x");

  auto d = fw::New<fw::Dictionary>();
  std::vector<Variant> dicts = ArrayValueTVX(Variant::Array({Variant(d), Variant(d)}));
  ASSERT_EQ(dicts.size(), 2u);
  EXPECT_TRUE(dicts[0].IsA<fw::Dictionary>());

  // A value that is no array gives an empty list, not a list with that one value.
  EXPECT_TRUE(ArrayValueTVX(Variant(5)).empty());
  EXPECT_TRUE(ArrayValueTVX(Variant()).empty());
}

TEST(UniversalExtension, PropertyListArraysOnlyFromAnArrayRoot) {
  std::string plist =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
      "<string>one</string><integer>2</integer><real>2.5</real><true/>"
      "<dict><key>name</key><string>x</string></dict><array><string>in</string></array>"
      "<data>aGk=</data></array></plist>";
  // The nil Variant stands for failure, so a caller can tell it from an empty array.
  fw::Variant arr = ToCFArrayTVX(plist);
  ASSERT_TRUE(arr.IsArray());
  const auto& items = arr.ArrayValue();
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].StringValue(), "one");
  EXPECT_EQ(items[1].Int64Value(), 2);
  EXPECT_DOUBLE_EQ(items[2].DoubleValue(), 2.5);
  EXPECT_TRUE(items[3].BooleanValue());
  ASSERT_TRUE(items[4].IsA<fw::Dictionary>());
  EXPECT_EQ(items[4].ObjectAs<fw::Dictionary>()->Value("name").StringValue(), "x");
  EXPECT_TRUE(items[5].IsArray());
  // Base64 data arrives as a block of bytes, not as text.
  ASSERT_TRUE(items[6].IsA<fw::MemoryBlock>());
  EXPECT_EQ(items[6].ObjectAs<fw::MemoryBlock>()->ToString(), "hi");

  // Four ways to end up with nil: a dictionary as root, empty text, XML that is not closed, and an
  // array without the plist element around it.
  EXPECT_TRUE(ToCFArrayTVX("<plist><dict><key>a</key><true/></dict></plist>").IsNil());
  EXPECT_TRUE(ToCFArrayTVX("").IsNil());
  EXPECT_TRUE(ToCFArrayTVX("<plist><array>").IsNil());
  EXPECT_TRUE(ToCFArrayTVX("<array><string>no plist</string></array>").IsNil());
  // Damaged values inside an array never make it fail.
  fw::Variant damaged;
  EXPECT_NO_THROW(damaged = ToCFArrayTVX(
                      "<plist><array><integer>abc</integer><date>x</date><data>!</data><what/>"
                      "<dict><string>no key</string></dict><real>1e999</real></array></plist>"));
  // What the damaged items turn into is left open; fixed is only that the array itself survives.
  EXPECT_TRUE(damaged.IsArray());
}

}  // namespace
