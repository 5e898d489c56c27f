/*
 * Checks how RBGLOptions turns a list of values and a list of key names into options looked up
 * without regard to case, and how options are cloned, added to and subtracted from. Values are
 * matched to the names by position, or read as names with values, pairs, arrays or a leading
 * dictionary. A value given by name also gets an entry under "Has" plus its name, which a value
 * given by position lacks; many of the checks rest on that difference.
 */
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLOptions.h"

#include "framework/base/Dictionary.h"
#include "framework/base/Pair.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using fw::Variant;
using RBGL::RBGLOptions;

fw::Ref<fw::Pair> P(Variant l, Variant r) { return fw::New<fw::Pair>(std::move(l), std::move(r)); }

TEST(RBGLOptions, ReadsPositionsNamesAndSources) {
  auto d = fw::New<fw::Dictionary>();
  d->Value("OffsetX", 3);
  d->Value("Blend", true);

  // In "mixed", 100 takes the first name, WrapWidth, and the rest is read as Condense with its
  // value true. In "surplus values by name" the names run out after 10, so 20 becomes the key "20"
  // with the value 30.
  struct Case {
    const char* what;
    std::vector<Variant> values;
    std::vector<std::string> keys;
    std::vector<std::pair<std::string, Variant>> expect;  // name, value (nil: absent)
  } cases[] = {
      {"positional", {5}, {"Blend"}, {{"Blend", 5}, {"HasBlend", nullptr}}},
      {"by name", {"Blend", true}, {"Blend"}, {{"Blend", true}, {"HasBlend", true}}},
      {"mixed", {100, "Condense", true}, {"WrapWidth", "Condense"},
       {{"WrapWidth", 100}, {"HasWrapWidth", nullptr}, {"Condense", true}, {"HasCondense", true}}},
      {"surplus values by name", {10, 20, 30}, {"OffsetX"}, {{"OffsetX", 10}, {"20", 30}, {"Has20", true}}},
      {"no names no values", {}, {}, {}},
      {"dictionary first", {Variant(d)}, {"OffsetX", "OffsetY"},
       {{"OffsetX", 3}, {"HasOffsetX", true}, {"Blend", true}}},
      {"dictionary later is positional", {1, Variant(d)}, {"OffsetX", "OffsetY"},
       {{"OffsetX", 1}, {"HasOffsetX", nullptr}}},
      {"lone pair with number", {Variant(P(7, "x"))}, {}, {{"7", "x"}, {"Has7", true}}},
      {"pairs", {Variant(P("A", 1)), Variant(P("B", 2))}, {"X"}, {{"a", 1}, {"b", 2}}},
      {"array", {Variant(std::vector<Variant>{"Size", 12})}, {"X"}, {{"Size", 12}, {"HasSize", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RBGLOptions o(c.values, c.keys);
    for (const auto& [name, value] : c.expect) {
      // Absence needs HasKey: Lookup answers false for a missing key, which would look the same as
      // a stored false.
      if (value.IsNil())
        EXPECT_FALSE(o.HasKey(name)) << name;
      else
        EXPECT_TRUE(o.Lookup(name) == value) << name;
    }
  }
  // A dictionary that is not first is kept whole as the value of its position, and its entries are
  // not spread out.
  RBGLOptions dictLater({1, Variant(d)}, {"OffsetX", "OffsetY"});
  EXPECT_TRUE(dictLater.Lookup("OffsetY").IsA<fw::Dictionary>());
}

TEST(RBGLOptions, RefusesWhatItCannotRead) {
  // Gives an empty string when nothing is thrown, which matches none of the messages expected
  // below.
  auto message = [](const std::vector<Variant>& values, const std::vector<std::string>& keys) {
    try {
      RBGLOptions o(values, keys);
    } catch (const RBGL::RBGLException& e) {
      return e.Message;
    }
    return std::string();
  };
  const std::string single =
      "Options must be created from an array, dictionary or a set of key/value pairs - specifying a "
      "single value is not valid";
  EXPECT_EQ(message({5}, {}), single);
  // 100 fills WrapWidth, which leaves "Condense" as a lone value with nothing to pair it with.
  EXPECT_EQ(message({100, "Condense"}, {"WrapWidth", "Condense"}), single);
  // A number as key is refused among several pairs, though a lone pair may have one, as the table
  // above shows.
  EXPECT_EQ(message({Variant(P(7, 1)), Variant(P("A", 1))}, {}), "Option keys must be strings");
  // Three values leave "B" a name without a value, which is a different exception from the single
  // value.
  EXPECT_THROW(RBGLOptions({"A", 1, "B"}, {}), fw::OutOfBoundsException);
}

TEST(RBGLOptions, LookupsIgnoreCaseAndDefault) {
  RBGLOptions o({"Bold", true}, {});
  EXPECT_TRUE(o.Lookup("bold").BooleanValue());
  EXPECT_TRUE(o["BOLD"].BooleanValue());
  EXPECT_TRUE(o.Lookup("Italic") == Variant(false));
  EXPECT_TRUE(o.Value("Italic", 42) == Variant(42));
  // Asking for a missing key, with or without a default, does not add it.
  EXPECT_FALSE(o.HasKey("Italic"));
}

TEST(RBGLOptions, CloneAddAndSubtract) {
  RBGLOptions base({"X", 1}, {});
  auto clone = base.Clone();
  auto keys = clone->Keys();
  // The base holds X and HasX. The clone takes both in by name, so HasX gets a companion of its
  // own: X, HasX and HasHasX.
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_TRUE(clone->HasKey("HasHasX"));

  EXPECT_THROW((void)base.Add(Variant()), RBGL::RBGLException);
  auto added = base.Add(Variant(P("Blend", 0.5)));
  EXPECT_TRUE(added->Lookup("Blend") == Variant(0.5));
  EXPECT_TRUE(added->Lookup("HasBlend").BooleanValue());
  // Add returns new options and leaves the base as it was.
  EXPECT_FALSE(base.HasKey("Blend"));
  EXPECT_THROW((void)base.Add(Variant(P(3, 1))), RBGL::RBGLException);

  RBGLOptions positional({5}, {"X"});
  auto minus = positional.Subtract("X");
  EXPECT_FALSE(minus->HasKey("X"));
  EXPECT_FALSE(minus->HasKey("HasX"));

  RBGLOptions a({"X", 1, "Y", 2}, {});
  RBGLOptions b({"Y", 3}, {});
  auto diff = a.Subtract(b);
  EXPECT_TRUE(diff->Lookup("X") == Variant(1));
  // Subtracting goes by key and not by value: Y is 2 here and 3 in the other options, and still
  // goes.
  EXPECT_FALSE(diff->HasKey("Y"));
}

}  // namespace
