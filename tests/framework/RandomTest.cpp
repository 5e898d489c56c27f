/*
 * Checks fw::Random by comparing generators that share a seed, by pinning exact outputs, and by
 * counting results over many draws. Apart from the tests of unseeded and shared generators, each
 * test seeds its own generator, so a statistical check gives the same verdict on every run. Draws
 * turns a generator into a list that can be compared, and moves that generator on as it does so.
 * The last test goes through fw::Rnd and fw::Shuffle, whose state is process-wide and so has to be
 * seeded again before a replay.
 */
#include "framework/base/Random.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

std::vector<int64_t> Draws(fw::Random& r, int count) {
  std::vector<int64_t> out;
  for (int i = 0; i < count; ++i) out.push_back(r.InRange(0, 1'000'000));
  return out;
}

TEST(Random, SameSeedGivesTheSameSequence) {
  fw::Random a(42), b(42), c(43);
  EXPECT_EQ(a.Seed(), 42);
  EXPECT_EQ(Draws(a, 50), Draws(b, 50));
  // By now a has given 50 values, so this sets its values 51 to 100 against the first 50 of c.
  EXPECT_NE(Draws(a, 50), Draws(c, 50));

  // Re-seeding starts over.
  fw::Random d(7);
  const double first = d.Number();
  (void)d.Number();
  d.SetSeed(7);
  EXPECT_EQ(d.Number(), first);
}

TEST(Random, UnseededGeneratorsDiffer) {
  fw::Random a, b;
  // Ten draws out of 1,000,001 possible values make a chance match practically impossible.
  EXPECT_NE(Draws(a, 10), Draws(b, 10));
}

TEST(Random, SequenceIsFixedAcrossBuilds) {
  // The mapping from the engine to values is our own, not the standard
  // library's distributions, so a seed replays these values everywhere.
  fw::Random n(5489);
  // First output of the 64-bit Mersenne Twister for its default seed, top 53 bits.
  EXPECT_DOUBLE_EQ(n.Number(), static_cast<double>(14514284786278117030ull >> 11) * 0x1.0p-53);

  // These values pin how InRange maps engine output to a range. Changing that mapping breaks every
  // stored seed, even if the new one is just as even.
  fw::Random dice(2024);
  std::vector<int64_t> rolls;
  for (int i = 0; i < 8; ++i) rolls.push_back(dice.InRange(1, 6));
  EXPECT_EQ(rolls, (std::vector<int64_t>{5, 2, 6, 5, 5, 4, 5, 6}));

  // A new generator, so that the expected order does not depend on how many draws the dice took.
  fw::Random cards(2024);
  std::vector<int> deck{0, 1, 2, 3, 4, 5, 6, 7};
  cards.Shuffle(deck);
  EXPECT_EQ(deck, (std::vector<int>{1, 7, 3, 0, 4, 5, 2, 6}));
}

TEST(Random, NumberStaysInTheHalfOpenUnitInterval) {
  fw::Random r(1);
  double sum = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    double x = r.Number();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    sum += x;
  }
  // The mean of 20000 even draws strays by about 0.002, so 0.02 leaves roughly ten times that.
  EXPECT_NEAR(sum / n, 0.5, 0.02);
}

TEST(Random, InRangeIncludesBothEndsEvenly) {
  struct Case {
    int64_t min, max;
  } cases[] = {{0, 35}, {-3, 3}, {5, 5}, {1, 2}};
  fw::Random r(99);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    std::map<int64_t, int> seen;
    // Both ends count: -3..3 gives 7 values and 2800 draws, 5..5 gives one value and 400 draws.
    const int64_t values = c.max - c.min + 1;
    const int perValue = 400;
    for (int64_t i = 0; i < values * perValue; ++i) {
      int64_t v = r.InRange(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LE(v, c.max);
      ++seen[v];
    }
    // With every draw inside the bounds, as many distinct keys as values means that none was
    // missed, the two ends included.
    EXPECT_EQ(static_cast<int64_t>(seen.size()), values);
    for (const auto& [value, count] : seen) {
      EXPECT_GT(count, perValue / 2) << value;
      EXPECT_LT(count, perValue * 2) << value;
    }
  }
}

TEST(Random, InRangeCoversTheExtremesOfInt64) {
  fw::Random r(3);
  const int64_t lo = std::numeric_limits<int64_t>::min();
  const int64_t hi = std::numeric_limits<int64_t>::max();
  std::set<bool> signs;
  // The full span holds 2^64 values, one more than a uint64_t can count, so a plain max - min + 1
  // would wrap to 0. Seeing both signs shows the range did not collapse.
  for (int i = 0; i < 64; ++i) signs.insert(r.InRange(lo, hi) < 0);
  EXPECT_EQ(signs.size(), 2u);
  EXPECT_EQ(r.InRange(hi, hi), hi);
  EXPECT_EQ(r.InRange(lo, lo), lo);
  int64_t v = r.InRange(hi - 1, hi);
  EXPECT_TRUE(v == hi - 1 || v == hi);
}

TEST(Random, InRangeWithMinAboveMaxIsRefused) {
  fw::Random r(1);
  EXPECT_THROW((void)r.InRange(2, 1), fw::InvalidArgumentException);
}

TEST(Random, ShuffleIsAPermutationReplayableBySeed) {
  std::vector<int> items(20);
  std::iota(items.begin(), items.end(), 0);
  auto a = items, b = items;
  fw::Random ra(11), rb(11);
  ra.Shuffle(a);
  rb.Shuffle(b);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, items);
  // Sorting back to 0..19 proves that no element was lost or doubled.
  auto sorted = a;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, items);

  std::vector<std::string> none, one{"x"};
  ra.Shuffle(none);
  ra.Shuffle(one);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(one, std::vector<std::string>{"x"});
}

TEST(Random, ShufflePutsEveryElementEverywhere) {
  // Each of three elements reaches each place about a third of the time.
  fw::Random r(5);
  // Counts, for each element, the shuffles that brought it to the front; 1000 of 3000 are
  // expected, and 700 to 1300 pass.
  int first[3] = {0, 0, 0};
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    std::vector<int> v{0, 1, 2};
    r.Shuffle(v);
    ++first[v[0]];
  }
  for (int count : first) EXPECT_NEAR(count, n / 3, n / 10);
}

TEST(Random, RndAndShuffleDrawFromTheSharedGenerator) {
  fw::Random::Shared().SetSeed(77);
  const double x = fw::Rnd();
  std::vector<int> v{1, 2, 3, 4, 5, 6, 7, 8};
  fw::Shuffle(v);

  fw::Random::Shared().SetSeed(77);
  // The number has to be drawn before the shuffle, as in the first round, or the shuffle would
  // start from another state.
  EXPECT_EQ(fw::Rnd(), x);
  std::vector<int> w{1, 2, 3, 4, 5, 6, 7, 8};
  fw::Shuffle(w);
  EXPECT_EQ(v, w);
  EXPECT_GE(x, 0.0);
  EXPECT_LT(x, 1.0);
}

}  // namespace
