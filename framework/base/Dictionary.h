#pragma once
// The framework's Dictionary: values of any kind under keys of any kind, kept
// in the order their keys were first added. Text keys compare without regard
// to letter case ("Net" and "net" are one key, which keeps the place and the
// spelling of its first insertion); numeric keys compare by value, whatever
// their width (1 and 1.0 are one key); a text and a number are different
// keys; objects compare by identity. Lookups are hashed: constant time on
// average, also for text keys.

#include "framework/base/Variant.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw {

class Dictionary final : public Object {
 public:
  Dictionary() = default;
  // Copies share the values' objects and arrays, as Clone does.
  Dictionary(const Dictionary&) = default;
  Dictionary& operator=(const Dictionary&) = default;

  // The value under the key; KeyNotFoundException when there is none.
  [[nodiscard]] Variant Value(const Variant& key) const;
  // Stores the value; an existing key keeps its place and first spelling.
  void Value(const Variant& key, const Variant& value);
  // The value under the key, or `defaultValue` when there is none.
  [[nodiscard]] Variant Lookup(const Variant& key, const Variant& defaultValue) const;
  [[nodiscard]] bool HasKey(const Variant& key) const;
  // Removes the key and its value; KeyNotFoundException when there is none.
  void Remove(const Variant& key);
  void RemoveAll() { Clear(); }
  void Clear();

  [[nodiscard]] int64_t Count() const noexcept { return live_; }
  [[nodiscard]] int64_t KeyCount() const noexcept { return live_; }
  // The key at a 0-based position in insertion order; OutOfBoundsException
  // outside 0 ... Count() - 1.
  [[nodiscard]] Variant Key(int64_t index) const;
  [[nodiscard]] std::vector<Variant> Keys() const;
  [[nodiscard]] std::vector<Variant> Values() const;

  // A new dictionary with the same keys and values in the same order; the
  // values themselves are not copied (objects stay shared).
  [[nodiscard]] Ref<Dictionary> Clone() const;

 private:
  struct Entry {
    Variant key;
    Variant value;
    std::size_t hash = 0;
    bool live = true;
  };

  [[nodiscard]] static std::size_t KeyHash(const Variant& key) noexcept;
  [[nodiscard]] static bool KeysEqual(const Variant& a, const Variant& b);
  // Slot of the key in slots_, or npos.
  [[nodiscard]] std::size_t FindSlot(const Variant& key, std::size_t hash) const;
  void Rehash(std::size_t capacity) const;
  // Drops removed entries so that positions match insertion order again.
  void Compact() const;

  // Entries in insertion order; removed ones stay as holes until Compact.
  mutable std::vector<Entry> entries_;
  // Open addressing, linear probing: 0 = empty, kTombstone = removed, else
  // index into entries_ + 1. The capacity is a power of two.
  mutable std::vector<uint32_t> slots_;
  mutable std::size_t used_ = 0;  // slots that are not empty (live or tombstones)
  int64_t live_ = 0;
};

}  // namespace fw
