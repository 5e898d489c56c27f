/*
 * Checks that property list values survive being written as XML and read back, and that damaged
 * input is kept where it can be and refused where it cannot. Values come from the New functions or
 * from FromXml; most tests then pass them through RoundTrip and compare with Equals, or compare
 * the written text when the first reading already changed something. Dates are counted in seconds
 * from the start of 2001 in GMT, with earlier ones negative.
 */
#include "framework/base/PropertyList.h"

#include "framework/base/DateTime.h"
#include "framework/base/TimeZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using fw::PropertyList;
using Kind = PropertyList::Kind;

// Gives a new tree read from the written text. A text that FromXml refuses throws out of here and
// fails the calling test.
fw::Ref<PropertyList> RoundTrip(const fw::Ref<PropertyList>& v) {
  return PropertyList::FromXml(v->ToXml());
}

TEST(PropertyListTest, EveryKindRoundTripsThroughXmlUnchanged) {
  auto inner = PropertyList::NewArray();
  inner->Append(PropertyList::NewInteger(-5));
  inner->Append(PropertyList::NewDictionary());
  auto d = PropertyList::NewDictionary();
  // XML parsers turn a literal CR LF into a single LF, so the carriage return survives only if it
  // is written as a character reference.
  d->Set("text", PropertyList::NewString("a < b & \"c\"\r\n\tend"));
  d->Set("blank", PropertyList::NewString(" "));
  d->Set("empty", PropertyList::NewString(""));
  // The literal is split because a hex escape takes every hex digit that follows: joined up, the
  // "e" would become part of \x9F.
  d->Set("utf8", PropertyList::NewString("Gr\xC3\xBC\xC3\x9F"
                                         "e \xE2\x82\xAC"));
  // The smallest integer has no positive counterpart in 64 bits, so a reader that parses the
  // digits first and negates afterwards would overflow.
  d->Set("min", PropertyList::NewInteger(std::numeric_limits<int64_t>::min()));
  d->Set("max", PropertyList::NewInteger(std::numeric_limits<int64_t>::max()));
  // One third has no finite decimal form; it needs 17 significant digits to come back as the same
  // double.
  d->Set("third", PropertyList::NewReal(1.0 / 3.0));
  // Written as a bare 3 in an integer element it would come back as another kind; the check on
  // Kind::Real below guards that.
  d->Set("whole real", PropertyList::NewReal(3.0));
  // The smallest positive double, which a reader that treats underflow as an error or as zero
  // would lose.
  d->Set("tiny", PropertyList::NewReal(4.9e-324));
  d->Set("single", PropertyList::NewSingle(0.1f));
  d->Set("inf", PropertyList::NewReal(-std::numeric_limits<double>::infinity()));
  d->Set("yes", PropertyList::NewBoolean(true));
  d->Set("no", PropertyList::NewBoolean(false));
  d->Set("date", PropertyList::NewDate(600782430.75));
  // A negative time with a fraction: 3187296000 seconds are 36890 days, back to the start of 1900,
  // and the fraction moves it into the last second of 1899. The fraction has to count backwards
  // too.
  d->Set("old date", PropertyList::NewDate(-3187296000.123456789));
  // The length is given because the first byte is zero; without it the string would end there and
  // be empty.
  d->Set("data", PropertyList::NewData(std::string("\0\x1f\xa0\xff", 4)));
  d->Set("one byte", PropertyList::NewData("x"));
  d->Set("no bytes", PropertyList::NewData(""));
  d->Set("nested", inner);
  auto back = RoundTrip(d);
  EXPECT_TRUE(back->Equals(*d)) << d->ToXml() << "\n---\n" << back->ToXml();
  EXPECT_EQ(back->Lookup("whole real")->GetKind(), Kind::Real);
  // 0.1f widened to double is about 0.100000001490116, not 0.1, so this fails if the text is
  // rounded to the shorter number.
  EXPECT_EQ(back->Lookup("single")->DoubleValue(), static_cast<double>(0.1f));
}

TEST(PropertyListTest, KeepsInsertionOrderAndAddKeepsTheFirstValue) {
  auto d = PropertyList::NewDictionary();
  d->Add(PropertyList::NewString("b"), PropertyList::NewInteger(1));
  d->Add(PropertyList::NewString("a"), PropertyList::NewInteger(2));
  d->Add(PropertyList::NewString("b"), PropertyList::NewInteger(3));
  // The second "b" was dropped by Add, leaving b = 1 and a = 2; only Set below replaces a value.
  ASSERT_EQ(d->Count(), 2);
  EXPECT_EQ(d->Key(0)->StringValue(), "b");
  EXPECT_EQ(d->ValueAt(0)->IntegerValue(), 1);
  d->Set("b", PropertyList::NewInteger(4));
  EXPECT_EQ(d->Lookup("b")->IntegerValue(), 4);
  // Keys are case-sensitive, and a number key is not a string key.
  EXPECT_TRUE(d->Lookup("B").IsNil());
  d->Add(PropertyList::NewInteger(7), PropertyList::NewString("seven"));
  // Number keys are compared by value, so the real 7.0 finds the entry stored under the integer 7.
  EXPECT_EQ(d->Lookup(PropertyList::NewReal(7.0))->StringValue(), "seven");
  EXPECT_TRUE(d->Lookup("7").IsNil());
  EXPECT_TRUE(d->Remove("a"));
  EXPECT_FALSE(d->Remove("a"));
}

TEST(PropertyListTest, DamagedValuesAreKeptAsUnknownNotThrown) {
  auto v = PropertyList::FromXml(
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE plist SYSTEM \"file:///etc/passwd\">\n"
      "<plist version=\"1.0\"><dict>"
      "<key>good</key><integer>4</integer>"
      "<key>bad number</key><integer>four</integer>"
      "<key>bad date</key><date>yesterday</date>"
      "<key>bad data</key><data>!!!</data>"
      "<key>alien</key><set/>"
      "<integer>9</integer>"
      "<key>dangling</key>"
      "</dict></plist>");
  ASSERT_EQ(v->GetKind(), Kind::Dictionary);
  // Five keyed values, the 9 that has no key at index 5, and the dangling key at index 6 make
  // seven.
  ASSERT_EQ(v->Count(), 7);
  EXPECT_EQ(v->Lookup("good")->IntegerValue(), 4);
  for (const char* key : {"bad number", "bad date", "bad data", "alien"}) {
    EXPECT_EQ(v->Lookup(key)->GetKind(), Kind::Unknown) << key;
  }
  EXPECT_EQ(v->Lookup("alien")->TypeDescription(), "set");
  EXPECT_TRUE(v->Key(5).IsNil());      // a value without its key
  EXPECT_TRUE(v->ValueAt(6).IsNil());  // a key without its value
  // Writing puts back what could not be read, as it stood, and leaves out
  // only what cannot be written: a value without its key, a key without
  // its value.
  auto rewritten = RoundTrip(v);
  // The seven entries less the two that lack a key or a value.
  ASSERT_EQ(rewritten->Count(), 5) << v->ToXml();
  EXPECT_EQ(rewritten->Lookup("good")->IntegerValue(), 4);
  for (const char* key : {"bad number", "bad date", "bad data", "alien"}) {
    ASSERT_FALSE(rewritten->Lookup(key).IsNil()) << key;
    EXPECT_TRUE(rewritten->Lookup(key)->Equals(*v->Lookup(key))) << key;
  }
  EXPECT_EQ(rewritten->Lookup("alien")->SourceXml(), "<set/>");
  auto inArray = PropertyList::FromXml(
      "<plist><array><integer>1</integer><set><member>a &amp; b</member></set></array></plist>");
  EXPECT_TRUE(RoundTrip(inArray)->Equals(*inArray)) << inArray->ToXml();
  // A text the parser reads as empty ("&#0;"), or as whitespace beside
  // other nodes, is written as it would read back, and from then on the
  // same.
  for (const char* damaged : {"<integer>&#0;</integer>", "<set><member>&#0;</member>&#0;</set>",
                              "<set><member/>\t&#0;<member> &#0;</member></set>"}) {
    auto read = PropertyList::FromXml(std::string("<plist><array>") + damaged + "</array></plist>");
    EXPECT_EQ(read->Item(0)->GetKind(), Kind::Unknown) << damaged;
    const std::string written = read->ToXml();
    // Compares texts rather than values: writing what was just written must change nothing more.
    EXPECT_EQ(RoundTrip(read)->ToXml(), written) << damaged;
  }
  // A property list whose one value is unknown writes it back too, so it
  // reads back.
  auto unknownRoot = PropertyList::FromXml("<plist>text<set><dict>x</dict></set></plist>");
  ASSERT_EQ(unknownRoot->GetKind(), Kind::Unknown);
  auto unknownAgain = RoundTrip(unknownRoot);
  EXPECT_EQ(unknownAgain->ToXml(), unknownRoot->ToXml());
  // The loose text before the element is not part of the value, and the dict inside it stays
  // source text instead of being read as a dictionary.
  EXPECT_EQ(unknownAgain->SourceXml(), "<set><dict>x</dict></set>");
  // Unknown values made in the program have nothing to write.
  auto made = PropertyList::NewArray();
  made->Append(PropertyList::NewUnknown("set"));
  EXPECT_EQ(RoundTrip(made)->Count(), 0);
}

// Many keys: every one kept in order, the first of equal ones winning.
TEST(PropertyListTest, ManyKeysReadInOrderWithTheFirstOfEqualKeysKept) {
  std::string xml = "<plist version=\"1.0\"><dict>";
  // Enough keys that comparing each new one with all before it would take about 1.25 billion
  // comparisons.
  for (int i = 0; i < 50000; ++i) xml += "<key>k" + std::to_string(i) + "</key><integer>" + std::to_string(i) + "</integer>";
  xml += "<key>k7</key><integer>-7</integer><key>tail</key></dict></plist>";
  auto d = fw::PropertyList::FromXml(xml);
  // 50000 distinct keys and "tail"; the second k7 adds no entry and its -7 is dropped.
  ASSERT_EQ(d->Count(), 50001);
  EXPECT_EQ(d->Lookup("k7")->IntegerValue(), 7);
  EXPECT_EQ(d->Key(49999)->StringValue(), "k49999");
  EXPECT_EQ(d->Key(50000)->StringValue(), "tail");
  EXPECT_TRUE(d->ValueAt(50000).IsNil());
}

TEST(PropertyListTest, RefusesWhatIsNoPropertyList) {
  // Text that is not well-formed XML gives XmlException. Well-formed XML with the wrong root, no
  // value or more than one gives UnsupportedFormatException.
  EXPECT_THROW((void)PropertyList::FromXml("<plist><dict>"), fw::XmlException);
  EXPECT_THROW((void)PropertyList::FromXml(""), fw::XmlException);
  EXPECT_THROW((void)PropertyList::FromXml("<root/>"), fw::UnsupportedFormatException);
  EXPECT_THROW((void)PropertyList::FromXml("<plist/>"), fw::UnsupportedFormatException);
  EXPECT_THROW((void)PropertyList::FromXml("<plist><true/><false/></plist>"),
               fw::UnsupportedFormatException);
}

TEST(PropertyListTest, ReadsDatesWithOffsetsAndWithoutFraction) {
  // The second and third rows name the same moment: 13:00:30 at +01:00 is 12:00:30 GMT. The
  // fraction .75 is exact in binary, so the times can be compared for equality.
  struct Case {
    const char* text;
    double absolute;
  } cases[] = {
      {"2001-01-01T00:00:00Z", 0},
      {"2020-01-15T12:00:30Z", 600782430},
      {"2020-01-15T13:00:30+01:00", 600782430},
      {"2020-01-15T12:00:30.75Z", 600782430.75},
      {"2000-12-31T23:59:59Z", -1},
  };
  for (const auto& c : cases) {
    auto v = PropertyList::FromXml(std::string("<plist><date>") + c.text + "</date></plist>");
    ASSERT_EQ(v->GetKind(), Kind::Date) << c.text;
    EXPECT_EQ(v->AbsoluteTime(), c.absolute) << c.text;
  }
}

TEST(PropertyListTest, DatesBeyondFourDigitYearsRoundTrip) {
  for (int year : {12345, 10000, 0, -5, -12345}) {
    const fw::DateTime t(year, 3, 4, 5, 6, 7, 0, fw::TimeZone::GMT());
    // 978307200 is the number of seconds from 1970 to 2001, which moves the time to the property
    // list's own zero. The added half second checks that the fraction survives as well.
    auto date = PropertyList::NewDate(t.SecondsFrom1970() - 978307200.0 + 0.5);
    auto back = RoundTrip(date);
    // A date text the reader cannot parse comes back as Unknown, so the kind is settled before the
    // time is read.
    ASSERT_EQ(back->GetKind(), Kind::Date) << year << " " << date->ToXml();
    EXPECT_EQ(back->AbsoluteTime(), date->AbsoluteTime()) << year;
  }
}

TEST(PropertyListTest, WrongKindAccessRaisesTypeMismatch) {
  auto s = PropertyList::NewString("x");
  EXPECT_THROW((void)s->BooleanValue(), fw::TypeMismatchException);
  EXPECT_THROW((void)s->Count(), fw::TypeMismatchException);
  // Numbers convert between each other instead of raising: a real is cut toward zero, so -2.9
  // gives -2 and not -3.
  EXPECT_EQ(PropertyList::NewReal(-2.9)->IntegerValue(), -2);
  EXPECT_EQ(PropertyList::NewInteger(3)->DoubleValue(), 3.0);
  EXPECT_THROW((void)PropertyList::NewArray()->Item(0), fw::OutOfBoundsException);
}

}  // namespace
