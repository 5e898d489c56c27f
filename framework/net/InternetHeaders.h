#pragma once
// The header lines of an HTTP request or reply, in the order they came.
// Names compare without regard to letter case; a name may occur more than
// once (Set-Cookie), so lookups by index see every line.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fw {

class InternetHeaders final {
 public:
  void AppendHeader(std::string name, std::string value);
  // Replaces every line of that name by one line (appended when none was there).
  void SetHeader(const std::string& name, std::string value);
  void Delete(const std::string& name);
  void Clear() noexcept { lines_.clear(); }

  [[nodiscard]] int32_t Count() const noexcept { return static_cast<int32_t>(lines_.size()); }
  // Name and value of line `index` (0-based); OutOfBoundsException past the end.
  [[nodiscard]] const std::string& Name(int32_t index) const;
  [[nodiscard]] const std::string& ValueAt(int32_t index) const;
  // The value of the `nth` line of that name (0-based), or "" when there is none.
  [[nodiscard]] std::string Value(const std::string& name, int32_t nth = 0) const;
  [[nodiscard]] bool Has(const std::string& name) const;

  // "Name: value" lines joined by CR LF, as they go on the wire.
  [[nodiscard]] std::string Source() const;

 private:
  std::vector<std::pair<std::string, std::string>> lines_;
};

}  // namespace fw
