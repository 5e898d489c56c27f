#pragma once
// The framework's random-number generator. A generator made without a seed
// seeds itself from the system's entropy; one given a seed (or SetSeed)
// produces the same sequence for the same seed on every machine and build,
// so tests can replay a game's draws. Rnd and Shuffle draw from one shared
// generator, Random::Shared(), which a test may re-seed.

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace fw {

class Random final {
 public:
  Random();
  explicit Random(std::int64_t seed);

  [[nodiscard]] std::int64_t Seed() const noexcept { return seed_; }
  // Restarts the sequence from the given seed.
  void SetSeed(std::int64_t seed);

  // A uniform Double in [0, 1), with 53 random bits.
  [[nodiscard]] double Number();
  // A uniform integer from min to max, both included. min greater than max
  // raises InvalidArgumentException.
  [[nodiscard]] std::int64_t InRange(std::int64_t min, std::int64_t max);

  // Puts the elements into a uniformly random order, in place.
  template <class T>
  void Shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) {
      auto j = static_cast<std::size_t>(InRange(0, static_cast<std::int64_t>(i - 1)));
      using std::swap;
      swap(items[i - 1], items[j]);
    }
  }

  // The generator behind Rnd and Shuffle.
  [[nodiscard]] static Random& Shared();

 private:
  std::mt19937_64 engine_;
  std::int64_t seed_ = 0;
};

// The framework's global uniform Double in [0, 1).
[[nodiscard]] double Rnd();

// The framework's array shuffle: a uniformly random order, in place.
template <class T>
void Shuffle(std::vector<T>& items) {
  Random::Shared().Shuffle(items);
}

}  // namespace fw
