#pragma once
// Fills the placeholders "^0", "^1", ... of a text template with values, in
// ascending order, each pass working on the result of the one before.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace GlobalLocalization {

[[nodiscard]] std::string LocalizeTVX(std::string_view text, const std::vector<std::string>& values);
[[nodiscard]] std::string LocalizeTVX(std::string_view text);
template <class... Values>
[[nodiscard]] std::string LocalizeTVX(std::string_view text, const std::string& first,
                                      const Values&... rest) {
  return LocalizeTVX(text, std::vector<std::string>{first, std::string(rest)...});
}

}  // namespace GlobalLocalization
