#pragma once
// A table keyed by names from the scripts: keys that differ only in letter
// case are one key, and keys keep the order in which they were first added.
// A plain value: copying it copies the entries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Veltane {

[[nodiscard]] std::string FoldCase(std::string_view text);

template <class T>
class NameTable {
 public:
  // Sets the value; a key already present keeps its place and first spelling.
  void Set(const std::string& key, T value) {
    std::string folded = FoldCase(key);
    auto it = index_.find(folded);
    if (it != index_.end()) {
      entries_[it->second].second = std::move(value);
      return;
    }
    index_.emplace(std::move(folded), entries_.size());
    entries_.emplace_back(key, std::move(value));
  }
  [[nodiscard]] bool HasKey(std::string_view key) const { return index_.count(FoldCase(key)) != 0; }
  // Nil pointer when the key is missing.
  [[nodiscard]] T* Find(std::string_view key) {
    auto it = index_.find(FoldCase(key));
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  [[nodiscard]] const T* Find(std::string_view key) const {
    auto it = index_.find(FoldCase(key));
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  [[nodiscard]] int64_t Count() const noexcept { return static_cast<int64_t>(entries_.size()); }
  [[nodiscard]] const std::string& Key(int64_t i) const { return entries_.at(static_cast<std::size_t>(i)).first; }
  [[nodiscard]] T& ValueAt(int64_t i) { return entries_.at(static_cast<std::size_t>(i)).second; }
  [[nodiscard]] const T& ValueAt(int64_t i) const { return entries_.at(static_cast<std::size_t>(i)).second; }
  void Clear() {
    entries_.clear();
    index_.clear();
  }
  [[nodiscard]] auto begin() const { return entries_.begin(); }
  [[nodiscard]] auto end() const { return entries_.end(); }
  [[nodiscard]] auto begin() { return entries_.begin(); }
  [[nodiscard]] auto end() { return entries_.end(); }

 private:
  std::vector<std::pair<std::string, T>> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace Veltane
