/*
 * Tests the conversion of a Dictionary into typed XML text and back. The writer makes one element
 * per entry, named after the key, with the kind in a datatype attribute and the exact key in a key
 * attribute where the name could not hold it. The reader picks the conversion by datatype. Round
 * trips are compared strictly with Same, while one-sided tests read the written XML through
 * XMLData or feed in XML written by hand. The time zone belongs to the whole process, so a test
 * that depends on it sets it for itself.
 */
#include "core/XMLExtension.h"

#include "core/SmartFolderItemTVX.h"
#include "core/XMLData.h"
#include "framework/base/DateTime.h"
#include "framework/files/FolderItem.h"
#include "framework/base/MemoryBlock.h"
#include "framework/base/Pair.h"
#include "framework/graphics/Picture.h"
#include "framework/base/System.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using fw::Variant;

// Strict equality: same kind and same value, texts compared byte for byte.
::testing::AssertionResult Same(const Variant& a, const Variant& b, const std::string& where) {
  // The format has one integer kind: both widths read back as 64 bits.
  auto kind = [](const Variant& v) {
    return v.Type() == Variant::TypeInt32 ? Variant::TypeInt64 : v.Type();
  };
  // Kinds come first, so that the branches below may read b with the accessors that suit a.
  if (kind(a) != kind(b)) {
    return ::testing::AssertionFailure() << where << ": kind " << a.Type() << " vs " << b.Type();
  }
  if (a.IsNil()) return ::testing::AssertionSuccess();
  if (a.IsArray()) {
    const auto &x = a.ArrayValue(), &y = b.ArrayValue();
    if (x.size() != y.size()) return ::testing::AssertionFailure() << where << ": array size";
    for (size_t i = 0; i < x.size(); ++i) {
      // The path grows with the recursion, so a failure names the place of the first difference,
      // such as root/mixed[2][0].
      auto r = Same(x[i], y[i], where + "[" + std::to_string(i) + "]");
      if (!r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  if (auto da = a.ObjectAs<fw::Dictionary>()) {
    auto db = b.ObjectAs<fw::Dictionary>();
    // Equal kinds only say that both are objects, so b may still be something other than a
    // dictionary.
    if (!db || da->KeyCount() != db->KeyCount()) {
      return ::testing::AssertionFailure() << where << ": dictionary size";
    }
    for (int64_t i = 0; i < da->KeyCount(); ++i) {
      Variant k = da->Key(i);
      // Keys are compared by position, so the order of the entries has to survive too. Their kinds
      // count as well: the number 1 is not the text 1.
      auto r = Same(k, db->Key(i), where + " key " + k.StringValue());
      if (!r) return r;
      // Each side is looked up with its own key, so the lookup does not hide a difference between
      // the keys.
      r = Same(da->Value(k), db->Value(db->Key(i)), where + "/" + k.StringValue());
      if (!r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  switch (a.Type()) {
    case Variant::TypeDouble:
    case Variant::TypeSingle:
      // Exact equality without tolerance, since the text has to carry all the digits. NaN is
      // unequal to itself and therefore has a test of its own.
      if (a.DoubleValue() == b.DoubleValue()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << where << ": " << a.DoubleValue() << " vs " << b.DoubleValue();
    case Variant::TypeDateTime:
      if (a.DateTimeValue() == b.DateTimeValue()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << where << ": " << a.DateTimeValue().ISO8601() << " vs "
                                           << b.DateTimeValue().ISO8601();
    case Variant::TypeColor:
      if (a.ColorValue() == b.ColorValue()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << where << ": colour";
    default:
      // Integers, booleans and texts end here; as the kinds already agree, their text form
      // decides.
      if (a.StringValue() == b.StringValue()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << where << ": \"" << a.StringValue() << "\" vs \"" << b.StringValue() << "\"";
  }
}

// Gives nil when the written text cannot be read, so callers check for that before they compare.
fw::Ref<fw::Dictionary> RoundTrip(const fw::Ref<fw::Dictionary>& d) {
  return XMLExtension::AsDictionaryFromXMLStringTVX(XMLExtension::AsXMLStringTVX(d));
}

TEST(XMLExtensionTest, EveryWrittenTypeReadsBackEqual) {
  ::setenv("TZ", "Europe/Berlin", 1);
  // Keys of four kinds in one dictionary: integer, double, boolean and text. An element name is
  // mere text, so the kind of the key has to be stored beside it.
  auto nested = fw::New<fw::Dictionary>();
  nested->Value(Variant(1), Variant("one"));
  nested->Value(Variant(2.5), Variant(int64_t{2}));
  nested->Value(Variant(true), Variant("yes"));
  nested->Value(Variant("inner"), Variant(fw::New<fw::Dictionary>()));

  auto d = fw::New<fw::Dictionary>();
  d->Value(Variant("int32"), Variant(int32_t{-7}));
  d->Value(Variant("int64 max"), Variant(std::numeric_limits<int64_t>::max()));
  d->Value(Variant("int64 min"), Variant(std::numeric_limits<int64_t>::min()));
  // The first whole number a double cannot hold. If integers passed through a double on the way,
  // this would come back as 9007199254740992.
  d->Value(Variant("big"), Variant(int64_t{9007199254740993}));  // 2^53 + 1
  // Kept beside the double 0.1, because the two are different values and must come back in their
  // own precision.
  d->Value(Variant("single"), Variant(0.1f));
  d->Value(Variant("double"), Variant(0.1));
  // Needs 17 significant digits; with fewer the value read back would be a neighbour of this one.
  d->Value(Variant("third"), Variant(1.0 / 3.0));
  d->Value(Variant("huge"), Variant(-1.25e300));
  // Holds markup characters, quotes, two-byte text, a percent sign and a line break, so that both
  // escaping layers have work to do.
  d->Value(Variant("text"), Variant("a b & <c> \"d\" caf\xC3\xA9 100%\n"));
  // Empty text, zero and false are values and must not be dropped the way nil is.
  d->Value(Variant("empty text"), Variant(""));
  d->Value(Variant("zero"), Variant(0));
  d->Value(Variant("no"), Variant(false));
  d->Value(Variant("yes"), Variant(true));
  // The fourth number is the alpha part, which a plain RGB number would lose.
  d->Value(Variant("colour"), Variant(fw::Color::RGB(0x12, 0x34, 0x56, 0x78)));
  // Local summer time in Berlin, two hours ahead of GMT, with a fraction of a second. The next
  // entry is a winter date given in GMT, so a zone offset applied wrongly would move one of them.
  d->Value(Variant("summer"), Variant(fw::DateTime(2020, 7, 15, 12, 0, 30, 750000000)));
  d->Value(Variant("winter gmt"),
           Variant(fw::DateTime(2020, 1, 15, 12, 0, 0, 0, fw::TimeZone::GMT())));
  d->Value(Variant("nested"), Variant(nested));
  d->Value(Variant("empty dict"), Variant(fw::New<fw::Dictionary>()));
  d->Value(Variant("ints"), Variant::Array({Variant(5), Variant(-1)}, Variant::TypeInt32));
  d->Value(Variant("texts"), Variant::Array({Variant("x"), Variant("")}, Variant::TypeString));
  // An array that mixes a dictionary, a number and a further array, so that writer and reader have
  // to recurse through both containers.
  d->Value(Variant("mixed"),
           Variant(std::vector<Variant>{Variant(nested), Variant(1.5),
                                        Variant(std::vector<Variant>{Variant("deep")})}));
  d->Value(Variant("empty array"), Variant(std::vector<Variant>{}));
  auto back = RoundTrip(d);
  ASSERT_FALSE(back.IsNil());
  // The XML is printed on failure, which shows whether the writer or the reader went astray.
  EXPECT_TRUE(Same(Variant(d), Variant(back), "root")) << XMLExtension::AsXMLStringTVX(d);
}

TEST(XMLExtensionTest, KeysThatShareAnElementNameStayApart) {
  // In each pair the first key is changed to get an element name, and the second looks like the
  // result of such a change. a b is written as a_rb, which is the other key itself, so the names
  // alone would merge the two entries.
  struct Case {
    std::string a;
    std::string b;
  } cases[] = {
      {"a b", "a_rb"},  // the blank rule
      {"12", "_12"},    // the number rule
      {"1st", "_1st"},  // the leading digit rule
      {"x<y", "x_y"},   // characters XML refuses
      {"", "_"},        // no name at all
      {"array_0", "array 0"},
      // Characters an attribute value does not keep as they are.
      {"a\tb", "a b"},
      {"line\nbreak", "line break"},
      {"cr\r\nlf", "cr\nlf"},
      {"bell\x07", "bell_"},
      {std::string("nul\0byte", 8), "nul"},
      {" lead and trail ", "lead and trail"},
      {"100%", "100%25"},
  };
  for (const auto& c : cases) {
    auto d = fw::New<fw::Dictionary>();
    d->Value(Variant(c.a), Variant("first"));
    d->Value(Variant(c.b), Variant("second"));
    // Guards the setup: if the dictionary itself took both keys for one, the round trip would
    // prove nothing.
    ASSERT_EQ(d->KeyCount(), 2) << c.a;
    auto back = RoundTrip(d);
    ASSERT_FALSE(back.IsNil()) << c.a;
    EXPECT_TRUE(Same(Variant(d), Variant(back), c.a)) << XMLExtension::AsXMLStringTVX(d);
  }
}

TEST(XMLExtensionTest, WritesTheFormatsElementNamesAndTexts) {
  auto d = fw::New<fw::Dictionary>();
  d->Value(Variant("plain"), Variant("a b"));
  d->Value(Variant("12"), Variant(1));
  d->Value(Variant("my key"), Variant(2.0));
  d->Value(Variant("nothing"), Variant());
  d->Value(Variant("pair"), Variant(fw::New<fw::Pair>(Variant(1), Variant(2))));
  // Read through XMLData and not through the dictionary reader, so that an error made alike in
  // writing and reading cannot cancel itself out.
  auto doc = XMLData::CreateFromString(XMLExtension::AsXMLStringTVX(d), false);
  EXPECT_EQ(doc->GetElementName(), "root");
  EXPECT_EQ(doc->GetRawString("@datatype", ""), "Dictionary");
  EXPECT_EQ(doc->GetRawString("plain", ""), "a%20b");
  EXPECT_EQ(doc->GetRawString("plain/@datatype", ""), "String");
  // XML names cannot start with a digit, so 12 becomes _12 and the key attribute keeps the real
  // key.
  EXPECT_EQ(doc->GetRawString("_12", ""), "1");
  EXPECT_EQ(doc->GetRawString("_12/@key", ""), "12");
  // A whole double is written without decimals; the datatype alone tells it from an integer.
  EXPECT_EQ(doc->GetRawString("my_rkey", ""), "2");
  EXPECT_EQ(doc->GetRawString("my_rkey/@datatype", ""), "Double");
  // A nil value writes no element at all. The pair below, an object without a kind in this format,
  // gets an element but no datatype.
  EXPECT_FALSE(doc->HasValue("nothing"));
  EXPECT_TRUE(doc->HasValue("pair"));
  EXPECT_FALSE(doc->HasValue("pair/@datatype"));
  // A key that makes a valid name by itself needs no key attribute.
  EXPECT_FALSE(doc->HasValue("plain/@key"));

  // A nil dictionary and an empty one differ: the first gives text that holds no document, the
  // second a root without children.
  EXPECT_EQ(XMLData::CreateFromString(XMLExtension::AsXMLStringTVX(nullptr), false)->Exists(),
            false);
  auto empty =
      XMLData::CreateFromString(XMLExtension::AsXMLStringTVX(fw::New<fw::Dictionary>()), false);
  EXPECT_EQ(empty->GetElementName(), "root");
  EXPECT_EQ(empty->GetNode("")->ChildCount(), 0);
}

TEST(XMLExtensionTest, NumbersThatAreNoFiniteValueReadBackAsThemselves) {
  const double inf = std::numeric_limits<double>::infinity();
  auto d = fw::New<fw::Dictionary>();
  d->Value(Variant("up"), Variant(inf));
  d->Value(Variant("down"), Variant(-inf));
  d->Value(Variant("nan"), Variant(std::numeric_limits<double>::quiet_NaN()));
  d->Value(Variant("single up"), Variant(std::numeric_limits<float>::infinity()));
  d->Value(Variant("single nan"), Variant(std::numeric_limits<float>::quiet_NaN()));
  auto back = RoundTrip(d);
  ASSERT_FALSE(back.IsNil());
  EXPECT_EQ(back->Value(Variant("up")).DoubleValue(), inf);
  EXPECT_EQ(back->Value(Variant("down")).DoubleValue(), -inf);
  // NaN compares unequal to itself, so isnan is the only usable check.
  EXPECT_TRUE(std::isnan(back->Value(Variant("nan")).DoubleValue()));
  // Infinity exists in both precisions, so the kind is checked apart from the value.
  EXPECT_EQ(back->Value(Variant("single up")).Type(), Variant::TypeSingle);
  EXPECT_EQ(back->Value(Variant("single up")).SingleValue(),
            std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(back->Value(Variant("single nan")).SingleValue()));
}

TEST(XMLExtensionTest, AnArrayThatHoldsItselfIsRefused) {
  Variant list(std::vector<Variant>{Variant(1)});
  // Copies of an array Variant share their storage, so the array now contains itself.
  list.SharedArray().push_back(list);
  auto d = fw::New<fw::Dictionary>();
  d->Value(Variant("list"), list);
  EXPECT_THROW((void)XMLExtension::AsXMLStringTVX(d), fw::InvalidArgumentException);
  // Further down, through another array.
  Variant outer(std::vector<Variant>{Variant("x")});
  Variant inner(std::vector<Variant>{outer});
  // Closes a longer loop, from outer to inner and back to outer. A check that compared an array
  // only with its direct parent would miss it.
  outer.SharedArray().push_back(inner);
  d->Value(Variant("list"), outer);
  EXPECT_THROW((void)XMLExtension::AsXMLStringTVX(d), fw::InvalidArgumentException);
  // The same array twice side by side is no cycle.
  Variant shared(std::vector<Variant>{Variant(2)});
  // The writer may refuse just the arrays it is currently inside. One that remembered all arrays
  // met so far would reject this harmless list.
  d->Value(Variant("list"), Variant(std::vector<Variant>{shared, shared}));
  auto back = RoundTrip(d);
  ASSERT_FALSE(back.IsNil());
  EXPECT_EQ(back->Value(Variant("list")).ArrayValue().size(), 2u);
  // Break the cycles so that the test leaks nothing.
  list.SharedArray().clear();
  outer.SharedArray().clear();
}

TEST(XMLExtensionTest, ADictionaryThatHoldsItselfIsRefused) {
  auto d = fw::New<fw::Dictionary>();
  d->Value(Variant("me"), Variant(d));
  EXPECT_THROW((void)XMLExtension::AsXMLStringTVX(d), fw::InvalidArgumentException);
  auto outer = fw::New<fw::Dictionary>();
  auto inner = fw::New<fw::Dictionary>();
  // The loop runs from a dictionary through an array to a second dictionary and back, so the check
  // has to carry on across both kinds of container.
  outer->Value(Variant("list"), Variant(std::vector<Variant>{Variant(inner)}));
  inner->Value(Variant("back"), Variant(outer));
  EXPECT_THROW((void)XMLExtension::AsXMLStringTVX(outer), fw::InvalidArgumentException);
  // Sharing one dictionary twice is no cycle.
  auto shared = fw::New<fw::Dictionary>();
  shared->Value(Variant("v"), Variant(1));
  auto twice = fw::New<fw::Dictionary>();
  twice->Value(Variant("a"), Variant(shared));
  twice->Value(Variant("b"), Variant(shared));
  // Both entries have to come back whole; the second use may not be cut short as already written.
  EXPECT_TRUE(Same(Variant(twice), Variant(RoundTrip(twice)), "twice"));
}

TEST(XMLExtensionTest, ReadsWhatTheOriginalWriterWrote) {
  ::setenv("TZ", "UTC", 1);
  const char* xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<root datatype=\"Dictionary\">"
      "<_12 datatype=\"Integer\">5</_12>"
      "<my_rkey datatype=\"String\">a%20b</my_rkey>"
      "<pi datatype=\"Double\">3.14</pi>"
      "<flag datatype=\"boolean\">True</flag>"
      "<off datatype=\"Boolean\">False</off>"
      "<when datatype=\"GMTTimeStampTVX\">2020-01-15T12:00:30Z</when>"
      "<sql datatype=\"SQLDateTime\">2020-01-15T13:00:30+01:00</sql>"
      "<never datatype=\"ISO8601TimeStampTVX\">soon</never>"
      "<plain>a%20b</plain>"
      "<bad datatype=\"Long\">1</bad>"
      "<neg datatype=\"Integer\">-3.7</neg>"
      "<f datatype=\"Single\">0.1</f>"
      "<c datatype=\"Color\">16711680</c>"
      "<list datatype=\"Array\"><array_2 datatype=\"Integer\">2</array_2>"
      "<array_0 datatype=\"Integer\">0</array_0><junk>j</junk>"
      "<array_1 datatype=\"Integer\">1</array_1></list>"
      "<gaps datatype=\"Array\"><array_0 datatype=\"String\">a</array_0>"
      "<array_2 datatype=\"String\">c</array_2></gaps>"
      "<nested datatype=\"Dictionary\"><s datatype=\"String\"/><x datatype=\"Long\">1</x>"
      "<untyped>u</untyped></nested>"
      "<dup datatype=\"Integer\">1</dup><dup datatype=\"Integer\">2</dup>"
      "</root>";
  auto d = XMLExtension::AsDictionaryFromXMLStringTVX(xml);
  ASSERT_FALSE(d.IsNil());
  // The marker tells a dropped entry from one that holds nil or empty text.
  auto at = [&](const char* k) { return d->Lookup(Variant(k), Variant("<absent>")); };
  // Without a key attribute the element name is the key as it stands: neither the underscore nor
  // the _r is turned back.
  EXPECT_EQ(at("_12").Int64Value(), 5);
  EXPECT_EQ(at("my_rkey").StringValue(), "a b");
  EXPECT_EQ(at("pi").DoubleValue(), 3.14);
  // Kind names match without regard to case: this one is written boolean in the XML.
  EXPECT_EQ(at("flag").Type(), Variant::TypeBoolean);
  EXPECT_TRUE(at("flag").BooleanValue());
  EXPECT_FALSE(at("off").BooleanValue());
  // 12:00:30 in GMT and 13:00:30 at +01:00 are the same instant, so both entries give the same
  // number of seconds.
  EXPECT_EQ(at("when").DateTimeValue().SecondsFrom1970(), 1579089630.0);
  EXPECT_EQ(at("sql").DateTimeValue().SecondsFrom1970(), 1579089630.0);
  // A date that cannot be read becomes nil, and at the top level nil leaves no entry.
  EXPECT_EQ(at("never").StringValue(), "<absent>");
  // Text without a datatype is taken raw; my_rkey above holds the same characters, but as a String
  // it was decoded.
  EXPECT_EQ(at("plain").StringValue(), "a%20b");
  EXPECT_EQ(at("bad").StringValue(), "<absent>");
  EXPECT_EQ(at("neg").Int64Value(), -3);
  EXPECT_EQ(at("f").Type(), Variant::TypeSingle);
  EXPECT_EQ(at("f").SingleValue(), 0.1f);
  // 16711680 is hex FF0000, full red without green or blue.
  EXPECT_EQ(at("c").ColorValue(), fw::Color::RGB(255, 0, 0));
  // The number in the element name decides the place, not the order in the file: 2, 0, 1 comes out
  // as 0, 1, 2. The element junk has no such number and is left out.
  EXPECT_TRUE(Same(
      at("list"),
      Variant(std::vector<Variant>{Variant(int64_t{0}), Variant(int64_t{1}), Variant(int64_t{2})}),
      "list"));
  // A gap in the numbering leaves no empty slot: array_0 and array_2 give two entries.
  EXPECT_EQ(at("gaps").ArrayValue().size(), 2u);
  auto nested = at("nested").ObjectAs<fw::Dictionary>();
  ASSERT_FALSE(nested.IsNil());
  // Nested dictionaries follow other rules than the top level. Of the three elements the untyped
  // one is dropped here, while the one of an unknown kind keeps its key with a nil value.
  EXPECT_EQ(nested->KeyCount(), 2);
  EXPECT_EQ(nested->Value(Variant("s")).StringValue(), "");
  EXPECT_TRUE(nested->HasKey(Variant("x")));
  EXPECT_TRUE(nested->Value(Variant("x")).IsNil());
  // Of equal keys the last one wins.
  EXPECT_EQ(at("dup").Int64Value(), 2);
}

TEST(XMLExtensionTest, ReaderEdges) {
  std::vector<std::string> log;
  fw::System::SetDebugLogSink([&](std::string_view l) { log.emplace_back(l); });
  EXPECT_TRUE(XMLExtension::AsDictionaryFromXMLStringTVX("").IsNil());
  EXPECT_TRUE(XMLExtension::AsDictionaryFromXMLStringTVX("<root>").IsNil());
  // The single entry comes from the root that is not closed; empty text gives nil without a
  // report.
  EXPECT_EQ(log.size(), 1u);
  // The sink refers to the local list, so it is removed as soon as it has served.
  fw::System::SetDebugLogSink(nullptr);
  // The name of the outermost element is not checked.
  auto any = XMLExtension::AsDictionaryFromXMLStringTVX("<whatever><a>1</a></whatever>");
  EXPECT_EQ(any->Value(Variant("a")).StringValue(), "1");
  // The comment is the first node of the document and is taken as the root. It has no children, so
  // the result is empty but not nil.
  EXPECT_EQ(XMLExtension::AsDictionaryFromXMLStringTVX("<!--c--><root><a>1</a></root>")->KeyCount(),
            0);
  EXPECT_EQ(XMLExtension::AsDictionaryFromXMLStringTVX("<root/>")->KeyCount(), 0);
  // Empty values are values: only nil leaves an entry out.
  auto d = XMLExtension::AsDictionaryFromXMLStringTVX(
      "<root><e datatype=\"String\"></e><z datatype=\"Integer\">0</z></root>");
  EXPECT_EQ(d->KeyCount(), 2);
  // Called directly, the node reader raises on a nil node, while the text reader answers bad input
  // with nil.
  EXPECT_THROW((void)XMLExtension::ToDictionaryFromXMLTVX_ParseNode(nullptr),
               fw::NilObjectException);
}

// A hostile document of deeply nested dictionaries must not exhaust the
// stack: the reader stops at its depth and says why.
TEST(XMLExtensionTest, DeepNestingIsRefusedWithAClearError) {
  // Builds that many dictionaries inside one another, with the value v in the innermost.
  auto nested = [](int levels) {
    std::string xml = "<root>";
    for (int i = 0; i < levels; ++i) xml += "<d datatype=\"Dictionary\">";
    xml += "<v datatype=\"Integer\">7</v>";
    for (int i = 0; i < levels; ++i) xml += "</d>";
    return xml + "</root>";
  };
  // Deep but sane: read whole.
  auto fine = XMLExtension::AsDictionaryFromXMLStringTVX(nested(200));
  ASSERT_FALSE(fine.IsNil());
  fw::Variant inner = fine->Value(Variant("d"));
  // The first d is already in hand, so 199 further steps lead to the 200th, the one that holds v.
  for (int i = 1; i < 200; ++i) inner = inner.ObjectAs<fw::Dictionary>()->Value(Variant("d"));
  EXPECT_EQ(inner.ObjectAs<fw::Dictionary>()->Value(Variant("v")).Int64Value(), 7);

  std::vector<std::string> log;
  fw::System::SetDebugLogSink([&](std::string_view l) { log.emplace_back(l); });
  // The text reader turns the refusal into nil and one log line, where the node reader below lets
  // the exception through.
  EXPECT_TRUE(XMLExtension::AsDictionaryFromXMLStringTVX(nested(100000)).IsNil());
  fw::System::SetDebugLogSink(nullptr);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("levels deep"), std::string::npos) << log[0];

  // XMLData takes the same text without trouble, so the limit belongs to the dictionary reader and
  // not to the XML parser.
  auto doc = XMLData::CreateFromString(nested(100000), false);
  EXPECT_THROW((void)XMLExtension::ToDictionaryFromXMLTVX_ParseNode(doc->GetNode("d")), fw::XmlException);
}

// Wide documents: every entry, in order, the last of equal keys winning.
TEST(XMLExtensionTest, WideDocumentsReadEveryEntryInOrder) {
  std::string xml = "<root>";
  for (int i = 0; i < 20000; ++i) xml += "<k" + std::to_string(i) + " datatype=\"Integer\">" + std::to_string(i) + "</k" + std::to_string(i) + ">";
  xml += "<list datatype=\"Array\">";
  for (int i = 0; i < 20000; ++i) xml += "<array_" + std::to_string(i) + " datatype=\"Integer\">" + std::to_string(i) + "</array_" + std::to_string(i) + ">";
  // k5 comes a second time at the very end. It replaces the first value and adds no key, so the
  // 20,000 numbered keys and the list make 20,001.
  xml += "</list><k5 datatype=\"Integer\">-5</k5></root>";
  auto d = XMLExtension::AsDictionaryFromXMLStringTVX(xml);
  ASSERT_FALSE(d.IsNil());
  EXPECT_EQ(d->KeyCount(), 20001);
  EXPECT_EQ(d->Value(Variant("k19999")).Int64Value(), 19999);
  EXPECT_EQ(d->Value(Variant("k5")).Int64Value(), -5);
  const auto list = d->Value(Variant("list")).ArrayValue();
  ASSERT_EQ(list.size(), 20000u);
  // A stride of 997 samples places all along the list without 20,000 checks.
  for (int i = 0; i < 20000; i += 997) EXPECT_EQ(list[static_cast<size_t>(i)].Int64Value(), i);
}

TEST(XMLExtensionTest, PicturesAndFileReferencesReadBackAsTheyWere) {
  // Three by two, so that swapped sides would show, with pixels set in opposite corners.
  auto picture = fw::New<fw::Picture>(3, 2, 32);
  picture->SetPixel(0, 0, fw::Color::RGB(10, 20, 30));
  picture->SetPixel(2, 1, fw::Color::RGB(250, 5, 9));
  // Gives the picture a mask as well, since colours and mask both have to survive.
  picture->Mask(true)->SetPixel(1, 1, fw::Color::RGB(200, 200, 200));

  const std::filesystem::path path =
      std::filesystem::path(std::getenv("HOME")) / "saved game 1.txt";
  std::ofstream(path) << "x";
  auto file = SmartFolderItemTVX::Create(fw::New<fw::FolderItem>(path.string()));

  auto d = fw::New<fw::Dictionary>();
  d->Value(Variant("picture"), Variant(picture));
  d->Value(Variant("file"), Variant(file));
  d->Value(Variant("bytes"), Variant(fw::New<fw::MemoryBlock>(4)));  // no kind of its own
  // In an array only dictionaries among the objects are written.
  d->Value(Variant("objects"), Variant(std::vector<Variant>{Variant(picture), Variant(1)}));
  // Kept, because the test looks at the written elements before it reads them back.
  const std::string xml = XMLExtension::AsXMLStringTVX(d);

  auto doc = fw::New<fw::XmlDocument>();
  doc->LoadXml(xml);
  auto root = doc->DocumentElement();
  EXPECT_EQ(root->Xql("picture")->Item(0)->GetAttribute("datatype"), "PNGPicture");
  EXPECT_EQ(root->Xql("file")->Item(0)->GetAttribute("datatype"), "SmartFolderItemTVX");
  auto bytes = root->Xql("bytes")->Item(0);
  EXPECT_EQ(bytes->ChildCount(), 0);
  EXPECT_FALSE(bytes->HasAttribute("datatype"));
  // The picture inside the array is left out, although the same picture as a direct entry is
  // written; the integer is what remains.
  EXPECT_EQ(root->Xql("objects/*")->Length(), 1);

  auto back = XMLExtension::AsDictionaryFromXMLStringTVX(xml);
  ASSERT_FALSE(back.IsNil());
  auto readPicture = back->Value(Variant("picture")).ObjectAs<fw::Picture>();
  ASSERT_FALSE(readPicture.IsNil());
  // Fatal checks, because the loop below would otherwise read pixels that do not exist.
  ASSERT_EQ(readPicture->Width(), 3);
  ASSERT_EQ(readPicture->Height(), 2);
  ASSERT_TRUE(readPicture->HasMask());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(readPicture->Pixel(x, y), picture->Pixel(x, y));
      EXPECT_EQ(readPicture->Mask(false)->Pixel(x, y).Red(), picture->Mask(false)->Pixel(x, y).Red());
    }
  auto readFile = back->Value(Variant("file")).ObjectAs<SmartFolderItemTVX>();
  ASSERT_FALSE(readFile.IsNil());
  // The reference is resolved again after reading; the blanks in the file name would expose a path
  // that is not decoded in full.
  ASSERT_FALSE(readFile->GetFile().IsNil());
  EXPECT_EQ(readFile->GetFile()->NativePath(), path.string());
  // The untyped element reads back as its (empty) text.
  EXPECT_EQ(back->Value(Variant("bytes")).Type(), Variant::TypeString);
  EXPECT_EQ(back->Value(Variant("bytes")).StringValue(), "");
  EXPECT_EQ(back->Value(Variant("objects")).ArrayValue().size(), 1u);
}

TEST(XMLExtensionTest, ReadsPictureFilesAndRefusesDamagedOnes) {
  fw::Picture source(2, 1, 32);
  source.SetPixel(1, 0, fw::Color::RGB(0, 128, 255));
  auto encode = [](const std::string& bytes) {
    std::string out;
    static constexpr char kHex[] = "0123456789ABCDEF";
    // An unsigned char keeps both halves between 0 and 15; bytes of picture data often have the
    // top bit set.
    for (unsigned char c : bytes) out += std::string("%") + kHex[c >> 4] + kHex[c & 15];
    return out;
  };
  const std::string bmp = encode(source.GetData(fw::Picture::FormatBMP));
  const std::string png = encode(source.GetData(fw::Picture::FormatPNG));
  // Picture takes the BMP data, while PNGPicture takes PNG alone and refuses the same BMP. The
  // broken entry has little more than the start of a PNG, and pngpicture in small letters shows
  // that case does not matter.
  auto d = XMLExtension::AsDictionaryFromXMLStringTVX(
      "<root><any datatype=\"Picture\">" + bmp + "</any>"
      "<png datatype=\"pngpicture\">" + png + "</png>"
      "<notpng datatype=\"PNGPicture\">" + bmp + "</notpng>"
      "<broken datatype=\"Picture\">%89PNG%00</broken>"
      "<nofile datatype=\"SmartFolderItemTVX\"></nofile></root>");
  ASSERT_FALSE(d.IsNil());
  for (const char* key : {"any", "png"}) {
    auto p = d->Value(Variant(key)).ObjectAs<fw::Picture>();
    ASSERT_FALSE(p.IsNil()) << key;
    EXPECT_EQ(p->Pixel(1, 0), fw::Color::RGB(0, 128, 255)) << key;
    // The source had no mask, so reading must not invent one.
    EXPECT_FALSE(p->HasMask()) << key;
  }
  // What does not decode is nil and leaves no entry at the top level.
  EXPECT_FALSE(d->HasKey(Variant("notpng")));
  EXPECT_FALSE(d->HasKey(Variant("broken")));
  // An empty element is an empty text, whatever its type says.
  EXPECT_EQ(d->Value(Variant("nofile")).StringValue(), "");
}

TEST(XMLExtensionTest, SetStringAppendsOneElementPerCall) {
  auto doc = fw::New<fw::XmlDocument>();
  auto root = doc->CreateElement("root");
  doc->AppendChild(root);
  XMLExtension::SetString(root, "path", "", false);
  XMLExtension::SetString(root, "path", "a b/c", true);
  XMLExtension::SetString(root, "raw", "a b", false);
  // The second call adds another path element and leaves the first alone, and empty text still
  // makes an element. With the last argument true the text is percent-encoded, the slash included;
  // with false it goes in as it is.
  EXPECT_EQ(root->ToString(), "<root><path></path><path>a%20b%2Fc</path><raw>a b</raw></root>");
  EXPECT_THROW(XMLExtension::SetString(nullptr, "x", "y", false), fw::NilObjectException);
}

}  // namespace
