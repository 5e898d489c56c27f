#include "framework/base/Dictionary.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace fw {

namespace {

constexpr uint32_t kEmpty = 0;
constexpr uint32_t kTombstone = std::numeric_limits<uint32_t>::max();
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

std::size_t Mix(uint64_t x) noexcept {
  // splitmix64 finaliser: spreads nearby integers and pointers over the table.
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return static_cast<std::size_t>(x);
}

// Salts keep keys of different kinds that share a raw value apart.
enum Salt : uint64_t {
  kNilSalt = 0x6e696c,
  kBoolSalt = 0x1000,
  kNumberSalt = 0x2000,
  kStringSalt = 0x3000,
  kColorSalt = 0x4000,
  kDateSalt = 0x5000,
  kPointerSalt = 0x6000,
};

bool IsNumberType(int32_t t) {
  return t == Variant::TypeInt32 || t == Variant::TypeInt64 || t == Variant::TypeSingle ||
         t == Variant::TypeDouble;
}
bool IsWholeType(int32_t t) { return t == Variant::TypeInt32 || t == Variant::TypeInt64; }

// A Double that is exactly a 64-bit integer, as that integer.
bool AsExactInt64(double d, int64_t& out) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
  if (d != std::trunc(d)) return false;
  out = static_cast<int64_t>(d);
  return true;
}

std::size_t NextCapacity(int64_t liveCount) {
  // Keep the table at most half full after growing, with room to add.
  std::size_t cap = 16;
  while (cap < static_cast<std::size_t>(liveCount + 1) * 4) cap <<= 1;
  return cap;
}

// The error for a missing key names it; an object key has no text of its own.
[[noreturn]] void ThrowKeyNotFound(const Variant& key) {
  std::string text;
  try {
    text = key.StringValue();
  } catch (const RuntimeException&) {
    text = "(object)";
  }
  throw KeyNotFoundException("Key not found: " + text);
}

}  // namespace

std::size_t Dictionary::KeyHash(const Variant& key) noexcept {
  using ArrayPtr = std::shared_ptr<Variant::ArrayData>;
  using DatePtr = std::shared_ptr<const DateTime>;
  const auto& v = key.v_;
  switch (key.Type()) {
    case Variant::TypeNil:
      return Mix(kNilSalt);
    case Variant::TypeBoolean:
      return Mix(kBoolSalt + std::get<bool>(v));
    case Variant::TypeInt32:
      return Mix(kNumberSalt ^ static_cast<uint64_t>(static_cast<int64_t>(std::get<int32_t>(v))));
    case Variant::TypeInt64:
      return Mix(kNumberSalt ^ static_cast<uint64_t>(std::get<int64_t>(v)));
    case Variant::TypeSingle:
    case Variant::TypeDouble: {
      // A whole value hashes like the integer it equals, so 1 and 1.0 meet.
      const double d = key.Type() == Variant::TypeSingle ? std::get<float>(v) : std::get<double>(v);
      int64_t whole = 0;
      if (AsExactInt64(d, whole)) return Mix(kNumberSalt ^ static_cast<uint64_t>(whole));
      if (std::isnan(d)) return Mix(kNumberSalt ^ 0x7ff8000000000000ull);
      return Mix(kNumberSalt ^ std::bit_cast<uint64_t>(d) ^ 0x5555);
    }
    case Variant::TypeString:
      return Mix(kStringSalt ^ CaseInsensitiveHash(std::get<std::string>(v)));
    case Variant::TypeColor:
      return Mix(kColorSalt ^ std::get<Color>(v).ToInteger());
    case Variant::TypeDateTime: {
      const DateTime& d = *std::get<DatePtr>(v);
      return Mix(kDateSalt ^ static_cast<uint64_t>(d.WholeSecondsFrom1970()) ^
                 (static_cast<uint64_t>(d.Nanosecond()) << 34));
    }
    case Variant::TypeObject:
      return Mix(kPointerSalt ^ reinterpret_cast<uintptr_t>(std::get<Ref<Object>>(v).get()));
    case Variant::TypeArray:
      return Mix(kPointerSalt ^ reinterpret_cast<uintptr_t>(std::get<ArrayPtr>(v).get()));
    default:
      return 0;
  }
}

bool Dictionary::KeysEqual(const Variant& a, const Variant& b) {
  const int32_t ta = a.Type(), tb = b.Type();
  if (IsNumberType(ta) && IsNumberType(tb)) {
    if (IsWholeType(ta) && IsWholeType(tb)) return a.Int64Value() == b.Int64Value();
    if (IsWholeType(ta) || IsWholeType(tb)) {
      // Compare exactly: 2^53 + 1 must not meet the Double 2^53.
      const Variant& whole = IsWholeType(ta) ? a : b;
      const Variant& real = IsWholeType(ta) ? b : a;
      int64_t asWhole = 0;
      return AsExactInt64(real.DoubleValue(), asWhole) && asWhole == whole.Int64Value();
    }
    const double x = a.DoubleValue(), y = b.DoubleValue();
    return x == y || (std::isnan(x) && std::isnan(y));
  }
  if (ta != tb) return false;
  if (ta == Variant::TypeString) return Equals(std::get<std::string>(a.v_), std::get<std::string>(b.v_));
  return a == b;
}

std::size_t Dictionary::FindSlot(const Variant& key, std::size_t hash) const {
  if (slots_.empty()) return kNotFound;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t s = slots_[i];
    if (s == kEmpty) return kNotFound;
    if (s != kTombstone) {
      const Entry& e = entries_[s - 1];
      if (e.hash == hash && KeysEqual(e.key, key)) return i;
    }
  }
}

void Dictionary::Rehash(std::size_t capacity) const {
  slots_.assign(capacity, kEmpty);
  used_ = 0;
  const std::size_t mask = capacity - 1;
  for (std::size_t n = 0; n < entries_.size(); ++n) {
    if (!entries_[n].live) continue;
    std::size_t i = entries_[n].hash & mask;
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    slots_[i] = static_cast<uint32_t>(n + 1);
    ++used_;
  }
}

void Dictionary::Compact() const {
  if (entries_.size() == static_cast<std::size_t>(live_)) return;
  std::vector<Entry> kept;
  kept.reserve(static_cast<std::size_t>(live_));
  for (auto& e : entries_)
    if (e.live) kept.push_back(std::move(e));
  entries_ = std::move(kept);
  Rehash(NextCapacity(live_));
}

Variant Dictionary::Value(const Variant& key) const {
  const std::size_t slot = FindSlot(key, KeyHash(key));
  if (slot == kNotFound) ThrowKeyNotFound(key);
  return entries_[slots_[slot] - 1].value;
}

void Dictionary::Value(const Variant& key, const Variant& value) {
  const std::size_t hash = KeyHash(key);
  const std::size_t slot = FindSlot(key, hash);
  if (slot != kNotFound) {
    // The old value goes only once the new one is in place: its release may
    // run code that reads this dictionary.
    Variant old = std::move(entries_[slots_[slot] - 1].value);
    entries_[slots_[slot] - 1].value = value;
    return;
  }
  // Copied before the table moves, in case key or value live inside it.
  Entry fresh{key, value, hash, true};
  if ((used_ + 1) * 2 > slots_.size() || entries_.size() >= kTombstone - 1) {
    // Growing is the moment to drop the holes left by removals too.
    Compact();
    Rehash(NextCapacity(live_));
  }
  entries_.push_back(std::move(fresh));
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != kEmpty && slots_[i] != kTombstone) i = (i + 1) & mask;
  if (slots_[i] == kEmpty) ++used_;
  slots_[i] = static_cast<uint32_t>(entries_.size());
  ++live_;
}

Variant Dictionary::Lookup(const Variant& key, const Variant& defaultValue) const {
  const std::size_t slot = FindSlot(key, KeyHash(key));
  if (slot == kNotFound) return defaultValue;
  return entries_[slots_[slot] - 1].value;
}

bool Dictionary::HasKey(const Variant& key) const { return FindSlot(key, KeyHash(key)) != kNotFound; }

void Dictionary::Remove(const Variant& key) {
  const std::size_t slot = FindSlot(key, KeyHash(key));
  if (slot == kNotFound) ThrowKeyNotFound(key);
  Entry& e = entries_[slots_[slot] - 1];
  slots_[slot] = kTombstone;
  // Let go of the key and value now: their owners may count on it.
  Entry dropped = std::move(e);
  e.key = Variant();
  e.value = Variant();
  e.live = false;
  --live_;
  if (live_ == 0) {
    entries_.clear();
    slots_.assign(slots_.size(), kEmpty);
    used_ = 0;
  }
}

void Dictionary::Clear() {
  // Move the entries out first: releasing a value may run code that looks
  // at this dictionary again, and it must find it already empty.
  std::vector<Entry> old = std::move(entries_);
  entries_.clear();
  slots_.clear();
  used_ = 0;
  live_ = 0;
}

Variant Dictionary::Key(int64_t index) const {
  if (index < 0 || index >= live_)
    throw OutOfBoundsException("Index " + std::to_string(index) + " is out of bounds.");
  Compact();
  return entries_[static_cast<std::size_t>(index)].key;
}

std::vector<Variant> Dictionary::Keys() const {
  std::vector<Variant> out;
  out.reserve(static_cast<std::size_t>(live_));
  for (const auto& e : entries_)
    if (e.live) out.push_back(e.key);
  return out;
}

std::vector<Variant> Dictionary::Values() const {
  std::vector<Variant> out;
  out.reserve(static_cast<std::size_t>(live_));
  for (const auto& e : entries_)
    if (e.live) out.push_back(e.value);
  return out;
}

Ref<Dictionary> Dictionary::Clone() const {
  auto copy = New<Dictionary>();
  Compact();
  *copy = *this;
  return copy;
}

}  // namespace fw
