#pragma once
// Bytes kept deflated in memory and inflated again on demand: for a large
// buffer that is read rarely, such as a bitmap font's glyph map, which waits
// until its texture is made (mostly empty, it packs to a small part).

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

class PackedBytes final {
 public:
  explicit PackedBytes(const std::vector<uint8_t>& bytes);

  // The bytes as they were given.
  [[nodiscard]] std::vector<uint8_t> Unpack() const;
  [[nodiscard]] std::size_t Size() const noexcept { return size_; }
  [[nodiscard]] std::size_t PackedSize() const noexcept { return packed_.size(); }

 private:
  std::string packed_;
  std::size_t size_ = 0;
};

}  // namespace fw
