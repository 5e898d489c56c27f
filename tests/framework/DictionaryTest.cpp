/*
 * Exercises fw::Dictionary as an insertion-ordered map from Variant keys to Variant values. The
 * two-argument Value stores or replaces, the one-argument Value reads and throws for an absent
 * key, and Key(i), Keys and Values expose the order that later steps rely on. The early tests pin
 * single rules on small dictionaries: key matching, order, failures, object lifetime and cloning.
 * The last one mixes sets, removes and lookups at random and compares the result with a plain
 * vector.
 */
#include "framework/base/Dictionary.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Pair.h"
#include "framework/base/Text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using fw::Dictionary;
using fw::Variant;

// Flattens the keys to text in dictionary order, so one comparison checks spelling, order and
// count together.
std::vector<std::string> KeyTexts(const Dictionary& d) {
  std::vector<std::string> out;
  for (const auto& k : d.Keys()) out.push_back(k.StringValue());
  return out;
}

TEST(Dictionary, KeysThatDifferOnlyInCaseAreOneKeyInItsFirstPlace) {
  Dictionary d;
  d.Value("Net", 1);
  d.Value("Hand", 2);
  d.Value("net", 3);
  d.Value("NET", 4);
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(KeyTexts(d), (std::vector<std::string>{"Net", "Hand"}));
  EXPECT_EQ(d.Key(0).StringValue(), "Net") << "the first spelling stays";
  EXPECT_EQ(d.Value("nEt").Int64Value(), 4);
  EXPECT_TRUE(d.HasKey("HAND"));

  // Case folding has to reach beyond ASCII: folding only A to Z would leave Ä and ä as different
  // keys and make this lookup fail.
  d.Value("Ärger", 5);
  EXPECT_TRUE(d.HasKey("äRGER"));
  EXPECT_EQ(d.Count(), 3);
}

TEST(Dictionary, ReplacingAValueKeepsTheKeysPlace) {
  Dictionary d;
  for (const char* k : {"a", "b", "c"}) d.Value(k, k);
  d.Value("A", "new");
  EXPECT_EQ(KeyTexts(d), (std::vector<std::string>{"a", "b", "c"}));
  const auto values = d.Values();
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].StringValue(), "new");
  EXPECT_EQ(values[2].StringValue(), "c");
}

TEST(Dictionary, MissingKeys) {
  Dictionary d;
  d.Value("present", 1);
  EXPECT_THROW((void)d.Value("absent"), fw::KeyNotFoundException);
  EXPECT_THROW(d.Remove("absent"), fw::KeyNotFoundException);
  EXPECT_EQ(d.Lookup("absent", "fallback").StringValue(), "fallback");
  EXPECT_TRUE(d.Lookup("absent", Variant()).IsNil());
  EXPECT_EQ(d.Lookup("PRESENT", 0).Int64Value(), 1);
  EXPECT_FALSE(d.HasKey("absent"));
  // With one entry, 0 is the only valid index, so 1 and -1 probe just past either end.
  EXPECT_THROW((void)d.Key(1), fw::OutOfBoundsException);
  EXPECT_THROW((void)d.Key(-1), fw::OutOfBoundsException);
  EXPECT_EQ(d.Count(), 1) << "failed reads change nothing";
}

TEST(Dictionary, KeysOfDifferentKinds) {
  Dictionary d;
  d.Value(1, "int");
  d.Value(1.0, "double");    // the same number: replaces
  d.Value(int64_t{1}, "int64");
  d.Value("1", "text");      // a text is another key
  d.Value(true, "boolean");  // so is a Boolean
  d.Value(1.5, "fraction");
  d.Value(Variant(), "nil");
  // Seven stores leave five keys: the number 1 (stored three times, last as "int64"), the text
  // "1", true, 1.5 and nil.
  EXPECT_EQ(d.Count(), 5);
  EXPECT_EQ(d.Value(1.0f).StringValue(), "int64");
  EXPECT_EQ(d.Value("1").StringValue(), "text");
  EXPECT_EQ(d.Value(true).StringValue(), "boolean");
  EXPECT_EQ(d.Value(1.5f).StringValue(), "fraction");
  EXPECT_EQ(d.Value(Variant()).StringValue(), "nil");
  EXPECT_FALSE(d.HasKey(int64_t{9007199254740993}));
  // This is 2^53 + 1, which a double cannot hold; converted, it would round to 2^53 and wrongly
  // match the key looked up next.
  d.Value(int64_t{9007199254740993}, "big");
  EXPECT_FALSE(d.HasKey(9007199254740992.0)) << "compared exactly, not through a Double";
}

TEST(Dictionary, ObjectKeysCompareByIdentity) {
  // Both pairs have equal contents, so only the objects' identity can keep them apart as keys.
  auto p1 = fw::New<fw::Pair>("x", 1);
  auto p2 = fw::New<fw::Pair>("x", 1);
  Dictionary d;
  d.Value(p1, "first");
  d.Value(p2, "second");
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(d.Value(p1).StringValue(), "first");
  EXPECT_EQ(d.Key(1).ObjectAs<fw::Pair>().get(), p2.get());
}

TEST(Dictionary, RemoveKeepsTheOrderOfTheRest) {
  Dictionary d;
  for (const char* k : {"a", "b", "c", "d"}) d.Value(k, k);
  d.Remove("B");
  EXPECT_EQ(KeyTexts(d), (std::vector<std::string>{"a", "c", "d"}));
  // Positions close up after a removal: "c" moves from index 2 to 1.
  EXPECT_EQ(d.Key(1).StringValue(), "c");
  d.Value("b", "again");  // a removed key comes back at the end
  EXPECT_EQ(KeyTexts(d), (std::vector<std::string>{"a", "c", "d", "b"}));
  d.Clear();
  EXPECT_EQ(d.Count(), 0);
  EXPECT_FALSE(d.HasKey("a"));
  d.Value("z", 1);
  EXPECT_EQ(KeyTexts(d), (std::vector<std::string>{"z"}));
}

TEST(Dictionary, LetsGoOfRemovedValuesAtOnce) {
  auto obj = fw::New<Dictionary>();
  fw::WeakRef<Dictionary> watch(obj);
  Dictionary d;
  d.Value("cache", obj);
  d.Value("other", 1);
  // The test must drop its own reference first, otherwise the object would outlive the removal and
  // the weak reference could not show whether the dictionary let go.
  obj.Reset();
  d.Remove("cache");
  EXPECT_TRUE(watch.IsNil());

  obj = fw::New<Dictionary>();
  watch = obj;
  d.Value("cache", obj);
  d.Value("cache", 0);  // replaced
  obj.Reset();
  EXPECT_TRUE(watch.IsNil());

  obj = fw::New<Dictionary>();
  watch = obj;
  d.Value(obj, 1);  // as a key
  obj.Reset();
  d.Clear();
  EXPECT_TRUE(watch.IsNil());
}

TEST(Dictionary, CloneIsIndependentButSharesObjects) {
  auto inner = fw::New<Dictionary>();
  Dictionary d;
  d.Value("x", 1);
  d.Value("gone", 2);
  d.Value("inner", inner);
  // Removing before the clone checks that the copy carries over neither the deleted entry nor a
  // gap in the order.
  d.Remove("gone");
  auto copy = d.Clone();
  copy->Value("x", 2);
  copy->Value("y", 3);
  EXPECT_EQ(d.Value("x").Int64Value(), 1);
  EXPECT_FALSE(d.HasKey("y"));
  EXPECT_EQ(KeyTexts(*copy), (std::vector<std::string>{"x", "inner", "y"}));
  EXPECT_EQ(copy->Value("inner").ObjectAs<Dictionary>().get(), inner.get());
}

TEST(Dictionary, NestsInsideVariants) {
  auto inner = fw::New<Dictionary>();
  inner->Value("depth", 2);
  Dictionary outer;
  outer.Value("inner", inner);
  auto back = outer.Value("INNER").ObjectAs<Dictionary>();
  ASSERT_FALSE(back.IsNil());
  EXPECT_EQ(back->Value("depth").Int64Value(), 2);
}

TEST(Dictionary, AgreesWithASimpleModelUnderRandomChanges) {
  // A long random run of sets and removes, checked against a list kept the
  // slow way: catches probing, tombstone and compaction mistakes.
  std::mt19937 rng(12345);
  Dictionary d;
  std::vector<std::pair<std::string, int>> model;
  // Returns the model index of a key, or -1. The comparison must ignore case as the dictionary
  // does, or "K7" and "k7" would become two model entries.
  auto find = [&](const std::string& k) {
    for (std::size_t i = 0; i < model.size(); ++i)
      if (fw::Equals(model[i].first, k)) return static_cast<int64_t>(i);
    return int64_t{-1};
  };
  for (int step = 0; step < 20000; ++step) {
    // Only 300 distinct keys over 20000 steps, so keys are often replaced, removed and added
    // again. The fixed seed makes a failure repeatable.
    std::string key = "k" + std::to_string(rng() % 300);
    if (rng() % 2) key = fw::Uppercase(key);
    // Of the values 0 to 9, six set, three remove and one looks up, so the dictionary both grows
    // and shrinks during the run.
    const int op = static_cast<int>(rng() % 10);
    const int64_t at = find(key);
    if (op < 6) {
      // On a replacement the model changes only the number, keeping the first spelling and place
      // that the dictionary must also keep.
      d.Value(key, step);
      if (at >= 0)
        model[static_cast<std::size_t>(at)].second = step;
      else
        model.emplace_back(key, step);
    } else if (op < 9) {
      if (at >= 0) {
        d.Remove(key);
        model.erase(model.begin() + at);
      } else {
        EXPECT_THROW(d.Remove(key), fw::KeyNotFoundException);
      }
    } else {
      EXPECT_EQ(d.Lookup(key, -1).Int64Value(), at >= 0 ? model[static_cast<std::size_t>(at)].second : -1);
    }
    // The full comparison walks every entry, so it runs only at steps 0, 997, 1994 and so on, 21
    // times in all.
    if (step % 997 == 0) {
      ASSERT_EQ(d.Count(), static_cast<int64_t>(model.size()));
      for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(d.Key(static_cast<int64_t>(i)).StringValue(), model[i].first) << step;
        ASSERT_EQ(d.Value(model[i].first).Int64Value(), model[i].second) << step;
      }
    }
  }
}

}  // namespace
