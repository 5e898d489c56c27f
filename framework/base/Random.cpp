#include "framework/base/Random.h"

#include "framework/base/Exceptions.h"

#include <limits>
#include <string>

namespace fw {

namespace {

std::int64_t EntropySeed() {
  std::random_device device;
  std::uint64_t high = device();
  std::uint64_t low = device();
  return static_cast<std::int64_t>((high << 32) | (low & 0xffffffffu));
}

}  // namespace

Random::Random() : Random(EntropySeed()) {}

Random::Random(std::int64_t seed) { SetSeed(seed); }

void Random::SetSeed(std::int64_t seed) {
  seed_ = seed;
  engine_.seed(static_cast<std::uint64_t>(seed));
}

// The standard library's distributions may differ between implementations;
// the engine's raw output does not, so the mapping to ranges is our own and
// a seed gives the same draws everywhere.
double Random::Number() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

std::int64_t Random::InRange(std::int64_t min, std::int64_t max) {
  if (min > max) {
    throw InvalidArgumentException("Random.InRange: the minimum " + std::to_string(min) +
                                   " is greater than the maximum " + std::to_string(max));
  }
  const std::uint64_t span = static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min);
  if (span == std::numeric_limits<std::uint64_t>::max()) return static_cast<std::int64_t>(engine_());
  const std::uint64_t count = span + 1;
  // Draws from the incomplete last run of count values are thrown away, so
  // that every value of the range is equally likely.
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                              (std::numeric_limits<std::uint64_t>::max() % count + 1) % count;
  std::uint64_t draw = engine_();
  while (draw > limit) draw = engine_();
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(min) + draw % count);
}

Random& Random::Shared() {
  static Random shared;
  return shared;
}

double Rnd() { return Random::Shared().Number(); }

}  // namespace fw
