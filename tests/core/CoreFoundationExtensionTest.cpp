/*
 * Checks the conversions between property-list values and the framework's variants, dates,
 * dictionaries and memory blocks in both directions, and the display text of each kind. Many tests
 * convert a value there and back and compare it with the start; others pin down what is dropped,
 * what is logged and what throws. The fixture collects the debug log, so a test can also demand
 * that a conversion stays quiet.
 */
#include "core/CoreFoundationExtension.h"

#include "framework/base/Dictionary.h"
#include "framework/files/FolderItem.h"
#include "framework/base/MemoryBlock.h"
#include "framework/controls/MessageBox.h"
#include "framework/base/System.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/common/NoDisplay.h"

// The mark is a static initialiser, so it is registered before main chooses the kind of
// application.
VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using fw::PropertyList;
using fw::Variant;
namespace CFX = CoreFoundationExtension;

class CoreFoundationExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::System::SetDebugLogSink([this](std::string_view l) { log.emplace_back(l); });
  }
  // The sink captured the fixture by pointer, so it has to go before the fixture does.
  void TearDown() override { fw::System::SetDebugLogSink(nullptr); }
  std::vector<std::string> log;
};

TEST_F(CoreFoundationExtensionTest, ADateIsTheSameInstantInEveryZoneAndSeason) {
  // Zones ahead of and behind GMT, with and without summer time, and one
  // where 1 January falls in summer.
  for (const char* zone :
       {"UTC", "Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Kolkata"}) {
    ::setenv("TZ", zone, 1);
    // Seconds count from 1 January 2001 GMT, and a negative value lies before it: -31536000.5 is
    // 365 days and half a second earlier, 23:59:59.5 on 1 January 2000. The fractions show that
    // parts of a second survive.
    for (double s : {600782430.75, 616161616.0, 0.0, -31536000.5}) {  // Jan, Jul, 2001, 2000
      SCOPED_TRACE(std::string(zone) + " " + std::to_string(s));
      auto date = PropertyList::NewDate(s);
      auto local = CFX::ToRBDateTVX(date);
      ASSERT_FALSE(local.IsNil());
      // 978307200 is the 11323 days from 1970 to 2001 times 86400 seconds.
      EXPECT_EQ(local->SecondsFrom1970(), s + 978307200.0);
      // The offset must be the one in force at that instant, not today's, or summer dates would be
      // an hour off in zones with summer time.
      EXPECT_EQ(local->SecondsFromGMT(),
                fw::TimeZone::Current().SecondsFromGMT(local->WholeSecondsFrom1970()));
      EXPECT_EQ(CFX::ValueAsCFDateTVX(local)->AbsoluteTime(), s);
    }
    // Here the start is a wall-clock time: noon in the zone must come back as noon, though the
    // instant behind it differs from zone to zone.
    auto july = fw::New<fw::DateTime>(2020, 7, 15, 12, 0, 30);
    auto back = CFX::ToRBDateTVX(CFX::ValueAsCFDateTVX(july));
    EXPECT_EQ(*back, *july) << zone;
    EXPECT_EQ(back->Hour(), 12) << zone;
  }
  // The two directions treat nil differently: reading gives nil, writing throws.
  EXPECT_TRUE(CFX::ToRBDateTVX(nullptr).IsNil());
  EXPECT_THROW((void)CFX::ValueAsCFDateTVX(nullptr), fw::NilObjectException);
}

TEST_F(CoreFoundationExtensionTest, PropertyListToVariant) {
  auto inner = PropertyList::NewArray();
  inner->Append(PropertyList::NewInteger(1));
  auto dict = PropertyList::NewDictionary();
  dict->Set("list", inner);
  // The key is an integer, not text, and must be found again as one below.
  dict->Add(PropertyList::NewInteger(7), PropertyList::NewString("seven"));
  auto outer = PropertyList::NewArray();
  outer->Append(dict);

  Variant v = CFX::ValueAsRBTVX(outer);
  ASSERT_TRUE(v.IsArray());
  auto d = v.ArrayValue()[0].ObjectAs<fw::Dictionary>();
  ASSERT_FALSE(d.IsNil());
  EXPECT_TRUE(d->Value(Variant("list")).IsArray());
  // Integers come back as 64-bit even when the value is as small as 1.
  EXPECT_EQ(d->Value(Variant("list")).ArrayValue()[0].Type(), Variant::TypeInt64);
  EXPECT_EQ(d->Key(1).Type(), Variant::TypeInt64);  // a number key stays a number
  EXPECT_EQ(d->Value(Variant(7)).StringValue(), "seven");

  // A whole real stays a double; the stored kind decides, not the value.
  EXPECT_EQ(CFX::ValueAsRBTVX(PropertyList::NewReal(3.0)).Type(), Variant::TypeDouble);
  EXPECT_EQ(CFX::ValueAsRBTVX(PropertyList::NewInteger(3)).Type(), Variant::TypeInt64);
  // Widening 0.1f gives a double that is not 0.1, so the expected value takes the same route.
  EXPECT_EQ(CFX::ValueAsRBTVX(PropertyList::NewSingle(0.1f)).DoubleValue(), double(0.1f));
  EXPECT_EQ(CFX::ValueAsRBTVX(PropertyList::NewBoolean(true)).Type(), Variant::TypeBoolean);
  EXPECT_EQ(CFX::ValueAsRBTVX(PropertyList::NewUUID("A-B")).StringValue(), "A-B");
  EXPECT_EQ(CFX::ValueAsRBTVX(PropertyList::NewArray()).ArrayValue().size(), 0u);
  EXPECT_EQ(CFX::ValueAsRBTVX(PropertyList::NewDictionary()).ObjectAs<fw::Dictionary>()->KeyCount(),
            0);
  EXPECT_TRUE(log.empty());
  EXPECT_THROW((void)CFX::ValueAsRBTVX(nullptr), fw::NilObjectException);
}

TEST_F(CoreFoundationExtensionTest, DataReadsAsAMemoryBlockAndWritesBackAsData) {
  // The explicit length keeps the leading zero byte, at which a C string would end; 0xFF is never
  // valid in UTF-8, so a detour through text would show.
  const std::string bytes("\0\x01\xff", 3);
  Variant v = CFX::ValueAsRBTVX(PropertyList::NewData(bytes));
  auto block = v.ObjectAs<fw::MemoryBlock>();
  ASSERT_FALSE(block.IsNil());
  EXPECT_EQ(block->ToString(), bytes);

  auto back = CFX::ValueAsCFTVX(v);
  ASSERT_FALSE(back.IsNil());
  ASSERT_EQ(back->GetKind(), PropertyList::Kind::Data);
  EXPECT_EQ(back->DataValue(), bytes);

  // Inside a dictionary and an array, and empty.
  auto dict = fw::New<fw::Dictionary>();
  dict->Value(Variant("blob"), Variant(fw::New<fw::MemoryBlock>(fw::MemoryBlock::FromString(bytes))));
  // An empty block must come back as a block of size 0, not vanish from the list.
  dict->Value(Variant("list"),
              Variant(std::vector<Variant>{Variant(fw::New<fw::MemoryBlock>())}));
  Variant round = CFX::ValueAsRBTVX(CFX::ValueAsCFTVX(Variant(dict)));
  auto d = round.ObjectAs<fw::Dictionary>();
  ASSERT_FALSE(d.IsNil());
  EXPECT_EQ(*d->Value(Variant("blob")).ObjectAs<fw::MemoryBlock>(),
            fw::MemoryBlock::FromString(bytes));
  const auto& list = d->Value(Variant("list")).ArrayValue();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ObjectAs<fw::MemoryBlock>()->Size(), 0u);
}

// Only the file URLs here become items, with %20 decoded to a space; the web address remains a
// string.
TEST_F(CoreFoundationExtensionTest, AFileURLReadsAsItsFolderItem) {
  struct Case {
    const char* url;
    const char* path;  // nullptr: no item, the text is kept
  } cases[] = {
      {"file:///tmp/some%20file.txt", "/tmp/some file.txt"},
      {"file:///", "/"},
      {"https://example.com/x", nullptr},
  };
  for (const auto& c : cases) {
    Variant v = CFX::ValueAsRBTVX(PropertyList::NewURL(c.url));
    if (c.path) {
      auto item = v.ObjectAs<fw::FolderItem>();
      ASSERT_FALSE(item.IsNil()) << c.url;
      EXPECT_EQ(item->NativePath(), c.path);
    } else {
      EXPECT_EQ(v.Type(), Variant::TypeString) << c.url;
      EXPECT_EQ(v.StringValue(), c.url);
    }
  }
  // A folder item is no property-list value of its own.
  EXPECT_TRUE(CFX::ValueAsCFTVX(Variant(fw::New<fw::FolderItem>("/tmp"))).IsNil());
}

// The array mixes two good items with an unknown kind and a null, and the dictionary adds an
// unknown value, a null key and a null value. Each bad entry is left out alone, while its
// neighbours and the container survive.
TEST_F(CoreFoundationExtensionTest, ForeignOrDamagedStoredValuesAreSkippedNotFatal) {
  auto array = PropertyList::NewArray();
  array->Append(PropertyList::NewInteger(1));
  array->Append(PropertyList::NewUnknown("set"));
  array->Append(nullptr);
  array->Append(PropertyList::NewString("x"));
  auto dict = PropertyList::NewDictionary();
  dict->Add(PropertyList::NewString("good"), PropertyList::NewInteger(1));
  dict->Add(PropertyList::NewString("alien"), PropertyList::NewUnknown("set"));
  dict->Add(nullptr, PropertyList::NewInteger(2));
  dict->Add(PropertyList::NewString("no value"), nullptr);
  dict->Add(PropertyList::NewString("list"), array);

  Variant v = CFX::ValueAsRBTVX(dict);
  auto d = v.ObjectAs<fw::Dictionary>();
  ASSERT_FALSE(d.IsNil());
  // Of five entries only "good" and "list" have both a key and a value that can be converted.
  EXPECT_EQ(d->KeyCount(), 2);
  EXPECT_EQ(d->Value(Variant("good")).Int64Value(), 1);
  const auto& items = d->Value(Variant("list")).ArrayValue();
  // Four items shrink to two and close up, so "x" moves from index 3 to index 1.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].StringValue(), "x");
  int unhandled = 0;
  for (const auto& l : log) unhandled += l == "Unhandled RBDictFromCFDict() of type: set";
  // One message for the unknown in the array and one for that in the dictionary; the nulls add
  // none of this text. The count is taken before the last conversion below.
  EXPECT_EQ(unhandled, 2);
  EXPECT_TRUE(CFX::ValueAsRBTVX(PropertyList::NewUnknown("set")).IsNil());
}

TEST_F(CoreFoundationExtensionTest, VariantToPropertyList) {
  auto held = PropertyList::NewString("same");
  // A variant that already holds a property-list value hands back that very object, not a copy.
  EXPECT_EQ(CFX::ValueAsCFTVX(Variant(held)).get(), held.get());
  EXPECT_TRUE(CFX::ValueAsCFTVX(Variant()).IsNil());
  // A colour has no property-list kind, so it gives nil like an empty variant.
  EXPECT_TRUE(CFX::ValueAsCFTVX(Variant(fw::Color::RGB(1, 2, 3))).IsNil());
  EXPECT_EQ(CFX::ValueAsCFTVX(Variant(int32_t{5}))->GetKind(), PropertyList::Kind::Integer);
  EXPECT_EQ(CFX::ValueAsCFTVX(Variant(0.1f))->DoubleValue(), double(0.1f));
  EXPECT_EQ(CFX::ValueAsCFTVX(Variant(0.1))->DoubleValue(), 0.1);
  EXPECT_EQ(CFX::ValueAsCFTVX(Variant(""))->StringValue(), "");
  EXPECT_FALSE(CFX::ValueAsCFTVX(Variant(false))->BooleanValue());

  auto d = fw::New<fw::Dictionary>();
  // Written keys are text, so the number 1 and the text "1", two keys here, meet as one.
  d->Value(Variant(1), Variant("number key"));
  d->Value(Variant("1"), Variant("text key"));
  d->Value(Variant("nil"), Variant());
  d->Value(Variant("colour"), Variant(fw::Color()));
  d->Value(Variant("list"), Variant(std::vector<Variant>{Variant(1), Variant(), Variant("t")}));
  d->Value(Variant("empty"), Variant(std::vector<Variant>{}));
  auto p = CFX::ValueAsCFTVX(Variant(d));
  ASSERT_EQ(p->GetKind(), PropertyList::Kind::Dictionary);
  // Six entries become three: the two forms of "1" merge, "nil" and "colour" are dropped, and
  // "list" and "empty" stay.
  ASSERT_EQ(p->Count(), 3);
  EXPECT_EQ(p->Lookup("1")->StringValue(), "number key");  // the first of the two keys
  // The nil between 1 and "t" is dropped, which puts "t" at index 1 in the check after the XML
  // round trip.
  EXPECT_EQ(p->Lookup("list")->Count(), 2);
  EXPECT_EQ(p->Lookup("empty")->Count(), 0);

  // What is written reads back with the same values.
  Variant back = CFX::ValueAsRBTVX(PropertyList::FromXml(p->ToXml()));
  auto bd = back.ObjectAs<fw::Dictionary>();
  ASSERT_FALSE(bd.IsNil());
  EXPECT_EQ(bd->Value(Variant("list")).ArrayValue()[1].StringValue(), "t");

  auto self = fw::New<fw::Dictionary>();
  // A dictionary that contains itself must be refused with an exception, since following it would
  // never end.
  self->Value(Variant("me"), Variant(self));
  EXPECT_THROW((void)CFX::ValueAsCFTVX(Variant(self)), fw::InvalidArgumentException);
  // Values dropped on the way to a property list leave no log line, unlike unknown kinds on the
  // way back.
  EXPECT_TRUE(log.empty());
}

TEST_F(CoreFoundationExtensionTest, AnArrayThatHoldsItselfIsRefused) {
  Variant list(std::vector<Variant>{Variant(1)});
  // SharedArray gives the storage itself, so the pushed variant refers to the array it is being
  // added to.
  list.SharedArray().push_back(list);
  EXPECT_THROW((void)CFX::ValueAsCFTVX(list), fw::InvalidArgumentException);
  auto d = fw::New<fw::Dictionary>();
  // The loop now starts two levels down, so a check of the outermost value alone would miss it.
  d->Value(Variant("list"), Variant(std::vector<Variant>{Variant("x"), list}));
  EXPECT_THROW((void)CFX::ValueAsCFTVX(Variant(d)), fw::InvalidArgumentException);
  // One array twice side by side is no cycle.
  Variant shared(std::vector<Variant>{Variant(2)});
  // Refusing every array met before would fail here; only one that is still being converted
  // further up makes a cycle.
  auto p = CFX::ValueAsCFTVX(Variant(std::vector<Variant>{shared, shared}));
  ASSERT_FALSE(p.IsNil());
  EXPECT_EQ(p->Count(), 2);
  // Emptying the array breaks its reference to itself, so that it can be released.
  list.SharedArray().clear();
}

TEST_F(CoreFoundationExtensionTest, DisplayTextOfEachKind) {
  ::setenv("TZ", "Europe/Berlin", 1);
  // The date case depends on the zone set above: 600782400 seconds are 6953.5 days after 1 January
  // 2001, noon GMT on 15 January 2020, which is 13:00 in Berlin's winter time.
  struct Case {
    fw::Ref<PropertyList> value;
    const char* text;
  } cases[] = {
      {PropertyList::NewString("caf\xC3\xA9"), "caf\xC3\xA9"},
      {PropertyList::NewInteger(-42), "-42"},
      {PropertyList::NewReal(2.5), "2.5"},
      {PropertyList::NewReal(3.0), "3"},
      {PropertyList::NewBoolean(true), "Yes"},
      {PropertyList::NewBoolean(false), "No"},
      {PropertyList::NewData(std::string("\x00\x1f\xa0", 3)), "00 1F A0"},
      {PropertyList::NewData(""), ""},
      {PropertyList::NewDate(600782400.0), "2020-01-15T13:00:00+01:00"},
  };
  // The second argument must not show in the result for kinds that have a text form.
  for (const auto& c : cases) EXPECT_EQ(CFX::ToStringTVX(c.value, "ignored", false, false), c.text);

  std::vector<std::string> boxes;
  fw::SetMessageBoxSink([&](std::string_view m) { boxes.emplace_back(m); });
  auto array = PropertyList::NewArray();
  // An array has no text form, so the two flags decide: the last one asks for the kind in
  // brackets, the one before it for a message box. With both off the result is empty and silent.
  EXPECT_EQ(CFX::ToStringTVX(array, "", false, false), "");
  EXPECT_EQ(CFX::ToStringTVX(array, "", false, true), "[array]");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(CFX::ToStringTVX(array, "", true, false), "");
  ASSERT_EQ(boxes.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the message.
  EXPECT_EQ(
      boxes[0].rfind("CFObjectMBS.ToStringTVX() was not able to convert an object to a string.", 0),
      0u);
  EXPECT_NE(boxes[0].find("Type: array"), std::string::npos);
  fw::SetMessageBoxSink(nullptr);
  // Nil gives empty text with both flags off but throws when the bracketed kind is asked for.
  EXPECT_EQ(CFX::ToStringTVX(nullptr, "", false, false), "");
  EXPECT_THROW((void)CFX::ToStringTVX(nullptr, "", false, true), fw::NilObjectException);
}

}  // namespace
