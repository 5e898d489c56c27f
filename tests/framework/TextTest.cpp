/*
 * Pins down the text functions through tables of inputs and expected results: reading and writing
 * numbers, formatting by pattern, comparing, cutting, searching, replacing, splitting and changing
 * case. Several functions must agree with one another: what Str writes Val reads back, and texts
 * that Compare calls equal hash alike. Positions and lengths count characters, not UTF-8 bytes. A
 * separate group covers the ASCII-only comparisons, and another the conversions to and from the Qt
 * string types.
 */
#include "framework/base/Text.h"
#include "framework/base/QtText_p.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

// Val skips leading white space, then takes the longest start that forms a number and ignores the
// rest. An exponent without digits is dropped, so "2e+" reads as 2, and "1,000" stops at the comma
// and gives 1. Other bases use the prefixes &h, &o and &b; "0x10" therefore ends after its zero.
TEST(Text, ValReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"", 0},
      {"12", 12},
      {"  12abc", 12},
      {"\t7", 7},
      {"\n 5\n", 5},
      {"\r\n-3", -3},
      {"-2.9", -2.9},
      {"+5", 5},
      {".5", 0.5},
      {"5.", 5},
      {"3.7.2", 3.7},
      {"1e3", 1000},
      {"1.5E-2", 0.015},
      {"2e", 2},
      {"2e+", 2},
      {"2ex", 2},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"- 5", 0},
      {"1,000", 1},
      {"0x10", 0},
      {"&hFF", 255},
      {"&HffFFff", 16777215},
      {"&o17", 15},
      {"&b101", 5},
      {"&hZZ", 0},
      {"&", 0},
      {"16777215", 16777215},
      {"1e-999", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(fw::Val(c.text), c.expected) << '"' << c.text << '"';
  // Too large a number becomes infinity with its sign kept, whereas one too small, such as 1e-999
  // above, becomes 0.
  EXPECT_TRUE(std::isinf(fw::Val("1e999")));
  EXPECT_LT(fw::Val("-1e999"), 0);
}

TEST(Text, ValIgnoresTheUsersLocale) {
  // The decimal point is "." whatever the environment says.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The string is copied because a later setlocale call may overwrite the buffer it returned.
  std::string saved = old ? old : "C";
  // A failed setlocale leaves the locale as it was, so skipping here needs no restoring.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
  EXPECT_DOUBLE_EQ(fw::Val("1.5"), 1.5);
  EXPECT_EQ(fw::Str(1.5), "1.5");
  EXPECT_EQ(fw::Format(1234.5, "#,##0.00"), "1,234.50");
  // The locale belongs to the whole process, so later tests would inherit the German one. The
  // checks above are EXPECT, which do not return early, so this line is still reached when one
  // fails.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// Unlike Val, one leftover character is enough to fail: "12abc" and "1e" are refused. White space
// on either side is allowed, but grouping commas are not, although CDbl reads them.
TEST(Text, IsNumericWantsTheWholeText) {
  struct Case {
    const char* text;
    bool numeric;
  } cases[] = {
      {"12", true},   {"-1.5", true}, {"1e5", true},  {" 7 ", true},  {"&hFF", true},
      {"5", true},    {".5", true},   {"", false},    {"abc", false}, {"12abc", false},
      {".", false},   {"-", false},   {"1e", false},  {"1 2", false}, {"1,000", false},
      {"a", false},   {"1st", false}, {"&h", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::IsNumeric(c.text), c.numeric) << '"' << c.text << '"';
  // A text IsNumeric accepts reads as its number, also when it stands on a
  // line of its own.
  for (const char* text : {"\n5\n", "\r\n 5", "\v5", "\f 5\t"}) {
    EXPECT_TRUE(fw::IsNumeric(text)) << '"' << text << '"';
    EXPECT_DOUBLE_EQ(fw::Val(text), 5) << '"' << text << '"';
  }
}

TEST(Text, CDblAcceptsDigitGrouping) {
  EXPECT_DOUBLE_EQ(fw::CDbl("1,234.5"), 1234.5);
  EXPECT_DOUBLE_EQ(fw::CDbl("-1,000"), -1000);
  EXPECT_DOUBLE_EQ(fw::CDbl("12"), 12);
  // A doubled comma is no grouping, so the number ends there and gives 1, not 12.
  EXPECT_DOUBLE_EQ(fw::CDbl("1,,2"), 1);
  EXPECT_DOUBLE_EQ(fw::CDbl("abc"), 0);
}

TEST(Text, StrWritesNumbers) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-5, "-5"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {-0.015, "-0.015"},
      {1234567, "1234567"},
      {0.0001, "0.0001"},
      {1e15, "1e+15"},
      {1e20, "1e+20"},
      {1.5e-7, "1.5e-7"},
      {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::Str(c.value), c.text) << c.value;
  // This value has no exact double, so whole numbers must not pass through floating point on their
  // way to text.
  EXPECT_EQ(fw::Str(int64_t{9223372036854775807}), "9223372036854775807");
  EXPECT_EQ(fw::Str(-42), "-42");
  EXPECT_EQ(fw::Str(true), "True");
  EXPECT_EQ(fw::Str(false), "False");
  // Widened to double first, 0.1f would show the digits of its rounding error, so a float needs
  // its own shortest form.
  EXPECT_EQ(fw::Str(0.1f), "0.1");
  EXPECT_EQ(fw::CStr(2.5), "2.5");
}

TEST(Text, StrOfAnyNumberReadsBackThroughVal) {
  const double doubles[] = {1.0 / 3, 2.0 / 3, 1e-300, 123456.789, -9.87654321e123, 0.1 + 0.7};
  // The comparison is exact on purpose: a near miss would mean that Str had dropped a digit.
  for (double d : doubles) EXPECT_EQ(fw::Val(fw::Str(d)), d) << fw::Str(d);
  const float singles[] = {0.1f, 1.0f / 3, 16777216.0f, 3.4e38f, 1e-30f, -7.25f, 123456789.0f};
  for (float f : singles) EXPECT_EQ(static_cast<float>(fw::Val(fw::Str(f))), f) << fw::Str(f);
}

// A minus appears only if the pattern has a sign place, so -5 with "0" gives "5". Halves round
// away from zero, and the sign is settled after rounding: -0.004 with "-0.00" gives "0.00". A #
// drops a zero that carries no value, but the decimal point stays, as in "2.". The sections split
// by semicolons serve positive, negative and zero values, and a backslash makes the next character
// literal.
TEST(Text, FormatByPattern) {
  struct Case {
    double value;
    const char* pattern;
    const char* text;
  } cases[] = {
      {1234.5, "-###,###,###,###,###,###,##0.00", "1,234.50"},
      {2.5, "-0.##", "2.5"},
      {2.0, "-0.##", "2."},
      {1.999, "-0.##", "2."},
      {1234567, "-#", "1234567"},
      {0, "-#", ""},
      {-5, "-0", "-5"},
      {-5, "0", "5"},
      {-1234.5, "-#,##0.0", "-1,234.5"},
      {1234567, "-###,###,###,###,###,###,##0", "1,234,567"},
      {100, "#,###", "100"},
      {1000, "#,###", "1,000"},
      {1e6, "#,###", "1,000,000"},
      {12345, "#,##0", "12,345"},
      {12345678, "#,###", "12,345,678"},
      {-12345.5, "-#,##0.0", "-12,345.5"},
      {99999.5, "#,##0", "100,000"},
      {5, "0000", "0005"},
      {12345, "0000", "12345"},
      {7, "00", "07"},
      {0.5, "#.##", ".5"},
      {0.125, "0.00", "0.13"},
      {2.5, "#", "3"},
      {-2.5, "-#", "-3"},
      {2.675, "0.00", "2.67"},  // 2.675 is stored a hair below the half
      {999.996, "0.00", "1000.00"},
      {-0.004, "-0.00", "0.00"},
      {1.5, "-###,###,###,###,###,###,##0.0", "1.5"},
      {1234.5, "$#,##0.00", "$1,234.50"},
      {0.25, "0%", "25%"},
      {5, "+0", "+5"},
      {-5, "+0", "-5"},
      {-3, "0;(0)", "(3)"},
      {3, "0;(0)", "3"},
      {0, "0;(0);\\z\\e\\r\\o", "zero"},
      {5, "", "5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fw::Format(c.value, c.pattern), c.text) << c.value << " with " << c.pattern;
}

TEST(Text, CompareIgnoresLetterCase) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"Net", "net", 0},   {"a", "B", -1},          {"b", "A", 1},
      {"ab", "a", 1},      {"", "", 0},             {"", "a", -1},
      {"Ärger", "äRGER", 0}, {"ΣΊΣΥΦΟΣ", "σίσυφοσ", 0}, {"abc", "abd", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::Compare(c.a, c.b), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(fw::Equals(c.a, c.b), c.order == 0) << c.a << " / " << c.b;
    if (c.order == 0) {
      // Texts that compare equal must hash equal, or a hash table keyed without regard to case
      // would miss entries.
      EXPECT_EQ(fw::CaseInsensitiveHash(c.a), fw::CaseInsensitiveHash(c.b)) << c.a;
    }
  }
  EXPECT_EQ(fw::CaseFold("NeT Ä"), "net ä");
}

TEST(Text, BrokenUtf8StaysDistinctByteForByte) {
  EXPECT_FALSE(fw::Equals("\xff", "\xfe"));
  EXPECT_TRUE(fw::Equals("A\xff", "a\xff"));
  // Each byte that is not valid UTF-8 counts as one character. The literal is split because "a"
  // would otherwise be read as another hex digit of the escape.
  EXPECT_EQ(fw::Len("\xff\xfe" "a"), 3);
  EXPECT_EQ(fw::Left("\xff\xfe" "a", 1), "\xff");
  EXPECT_EQ(fw::CaseFold("\xC3"), "\xC3");  // a lone lead byte
}

// The one crossing to the toolkit: text goes as UTF-8 both ways, whole (a NUL
// inside included); bytes go as they are, never decoded, so that a body or a
// header value that is not UTF-8 comes back byte for byte.
TEST(QtText, TextCrossesAsUtf8AndBytesAsTheyAre) {
  // The length is given because the text holds a NUL, where a plain literal would end. The 13
  // bytes become 10 UTF-16 units, as é takes two bytes and the euro sign three.
  const std::string text("caf\xC3\xA9 \xE2\x82\xAC\0end", 13);
  const QString q = fw::detail::ToQString(text);
  EXPECT_EQ(q.size(), 10);
  EXPECT_EQ(q.at(3), QChar(0x00E9));
  EXPECT_EQ(fw::detail::ToStdString(q), text);

  const std::string bytes("\xFF\x00\xFE\xC3", 4);
  const QByteArray array = fw::detail::ToQByteArray(bytes);
  EXPECT_EQ(array.size(), 4);
  EXPECT_EQ(fw::detail::ToStdString(array), bytes);
  // The same bytes read as text are not what was sent: the two must not mix.
  EXPECT_NE(fw::detail::ToStdString(fw::detail::ToQString(bytes)), bytes);
}

TEST(Text, CuttingCountsCharacters) {
  const std::string s = "Grüße";
  EXPECT_EQ(fw::Len(s), 5);
  EXPECT_EQ(fw::Left(s, 3), "Grü");
  EXPECT_EQ(fw::Left(s, 99), s);
  EXPECT_EQ(fw::Left(s, -1), "");
  EXPECT_EQ(fw::Right(s, 2), "ße");
  EXPECT_EQ(fw::Right(s, 99), s);
  EXPECT_EQ(fw::Right(s, 0), "");
  // Mid counts from 1 and Middle from 0, so "r" is at 2 here and at 1 in the Middle call below.
  EXPECT_EQ(fw::Mid(s, 2, 3), "rüß");
  EXPECT_EQ(fw::Mid(s, 4), "ße");
  EXPECT_EQ(fw::Mid(s, 9), "");
  EXPECT_EQ(fw::Middle(s, 1, 1), "r");
}

TEST(Text, SearchingIgnoresLetterCaseAndCountsCharacters) {
  EXPECT_EQ(fw::IndexOf("Hello World", "WORLD"), 6);
  EXPECT_EQ(fw::IndexOf("Grüße Welt", "WELT"), 6);
  // Folding maps one character to one, so ß does not match "ss", though Uppercase does expand it
  // to "SS".
  EXPECT_EQ(fw::IndexOf("Grüße Welt", "SSE"), -1);
  EXPECT_EQ(fw::IndexOf("aXa", "a", 1), 2);
  EXPECT_EQ(fw::IndexOf("aXa", "a", 3), -1);
  EXPECT_EQ(fw::IndexOf("abc", ""), -1);
  EXPECT_EQ(fw::IndexOf("abc", "B", 0, true), -1);
  EXPECT_EQ(fw::IndexOf("abc", "b", 0, true), 1);
  // Starting at 1 passes over the first word, and the match in the other case is found at
  // character 5.
  EXPECT_EQ(fw::IndexOf("über ÜBER", "über", 1), 5);
  EXPECT_EQ(fw::IndexOf("xx\u212A", "K"), 2);  // the Kelvin sign folds to "k"
  // The matched text is longer in bytes than the search text, as the Kelvin sign takes three, so a
  // match's length cannot be taken from the search text.
  EXPECT_EQ(fw::IndexOf("ok\u212Ay", "KKY"), 1);
  // InStr counts from 1 and returns 0 for no match, where IndexOf counts from 0 and returns -1.
  EXPECT_EQ(fw::InStr("abc", "C"), 3);
  EXPECT_EQ(fw::InStr("abc", "z"), 0);
  EXPECT_EQ(fw::InStr(3, "abcabc", "A"), 4);
  EXPECT_TRUE(fw::Contains("Scripts/Levels.XML", ".xml"));
  EXPECT_TRUE(fw::BeginsWith("TVXTemp-abc", "tvxtemp"));
  EXPECT_FALSE(fw::BeginsWith("TVX", "TVXTemp"));
  EXPECT_TRUE(fw::EndsWith("Sound.WAV", ".wav"));
  EXPECT_FALSE(fw::EndsWith("wav", ".wav"));
}

TEST(Text, ReplaceMatchesWithoutRegardToCase) {
  EXPECT_EQ(fw::ReplaceAll("(c) [THIS_YEAR], [this_year]", "[THIS_YEAR]", "2026"), "(c) 2026, 2026");
  EXPECT_EQ(fw::Replace("a-b-c", "-", "+"), "a+b-c");
  // Inserted text is not searched again; otherwise this replacement would never end.
  EXPECT_EQ(fw::ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(fw::ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(fw::ReplaceAll("Äpfel und äpfel", "ÄPFEL", "Birnen"), "Birnen und Birnen");
  EXPECT_EQ(fw::ReplaceAll("é-a-é-A", "a", "b"), "é-b-é-b");
  std::string longText;
  for (int i = 0; i < 5000; ++i) longText += "ab,";
  EXPECT_EQ(fw::ReplaceAll(longText, ",", "").size(), 10000u);
  // The text ends with a comma, so an empty field follows the 5000 others.
  EXPECT_EQ(fw::CountFields(longText, ","), 5001);
}

TEST(Text, FieldsAndSplitting) {
  EXPECT_EQ(fw::Split("1,,2", ","), (std::vector<std::string>{"1", "", "2"}));
  EXPECT_EQ(fw::Split("aXbxc", "x"), (std::vector<std::string>{"a", "b", "c"}));
  // An empty text has no fields at all, not one empty field, and CountFields agrees with 0.
  EXPECT_TRUE(fw::Split("", ",").empty());
  EXPECT_EQ(fw::Split("äb", ""), (std::vector<std::string>{"ä", "b"}));
  EXPECT_EQ(fw::Split(".wav; .mp3", ";"), (std::vector<std::string>{".wav", " .mp3"}));
  EXPECT_EQ(fw::Join({"3", "17", "18"}, ","), "3,17,18");
  EXPECT_EQ(fw::Join({}, ","), "");

  EXPECT_EQ(fw::CountFields("a,b,c", ","), 3);
  EXPECT_EQ(fw::CountFields("abc", ","), 1);
  EXPECT_EQ(fw::CountFields("", ","), 0);
  EXPECT_EQ(fw::NthField("a,b,c", ",", 2), "b");
  EXPECT_EQ(fw::NthField("a,b,c", ",", 4), "");
  EXPECT_EQ(fw::NthField("a,b,c", ",", 0), "");
  // The text starts with the delimiter, so field 1 is empty and the number is field 2.
  EXPECT_EQ(fw::NthField("array_12", "array_", 2), "12");
  EXPECT_EQ(fw::NthField("ARRAY_3array_4", "array_", 2), "3");
}

TEST(Text, TrimAndCase) {
  EXPECT_EQ(fw::Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(fw::Trim("\u00a0x\u3000"), "x");
  EXPECT_EQ(fw::LTrim("  x "), "x ");
  EXPECT_EQ(fw::RTrim("  x "), "  x");
  EXPECT_EQ(fw::Trim("   "), "");
  EXPECT_EQ(fw::Uppercase("straße"), "STRASSE");
  EXPECT_EQ(fw::Lowercase("ÄB"), "äb");
  EXPECT_EQ(fw::Uppercase("abc1"), "ABC1");
}

TEST(Text, CharactersAndHex) {
  EXPECT_EQ(fw::Asc("A"), 65u);
  EXPECT_EQ(fw::Asc("é!"), 233u);
  EXPECT_EQ(fw::Asc(""), 0u);
  EXPECT_EQ(fw::Chr(233), "é");
  EXPECT_EQ(fw::Chr(0x1F600), "\U0001F600");
  // 0xD800 is half of a surrogate pair and no character by itself, so the result is empty.
  EXPECT_EQ(fw::Chr(0xD800), "");
  EXPECT_EQ(fw::Hex(255), "FF");
  EXPECT_EQ(fw::Hex(0), "0");
  // Negative numbers show their 64-bit two's complement, hence sixteen digits.
  EXPECT_EQ(fw::Hex(-1), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(fw::EndOfLine(), "\n");
}

}  // namespace

// Names that protocols and formats spell in ASCII fold only A-Z: a
// character whose Unicode lower case is an ASCII letter (the Kelvin sign,
// the dotted capital I) never matches one, and the locale has no say.
TEST(Text, AsciiLetterCaseFoldsOnlyAsciiLetters) {
  EXPECT_EQ(fw::AsciiLowercase("Content-LENGTH: 12 \xC3\x84"), "content-length: 12 \xC3\x84");
  EXPECT_EQ(fw::AsciiLowercase('Q'), 'q');
  EXPECT_EQ(fw::AsciiLowercase('@'), '@');
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Content-Type", "content-type", true},
      {"", "", true},
      {"PNG", "png", true},
      {"png", "pn", false},
      {"\xE2\x84\xAA", "k", false},        // KELVIN SIGN
      {"\xC4\xB0", "i", false},            // LATIN CAPITAL LETTER I WITH DOT ABOVE
      {"[", "{", false},                   // 0x5B and 0x7B are 32 apart, but no letters
  };
  for (const Case& c : cases) EXPECT_EQ(fw::AsciiEquals(c.a, c.b), c.same) << c.a << " / " << c.b;
  EXPECT_TRUE(fw::AsciiBeginsWith("com.Tarvik.Veltane", "COM.tarvik."));
  EXPECT_FALSE(fw::AsciiBeginsWith("com", "com.tarvik"));
  EXPECT_TRUE(fw::AsciiEndsWith("host.INVALID", ".invalid"));
  EXPECT_TRUE(fw::AsciiEndsWith("host.invalid", ".INVALID"));
  // A suffix longer than the text must give false rather than read before its start.
  EXPECT_FALSE(fw::AsciiEndsWith("invalid", ".invalid"));
}
