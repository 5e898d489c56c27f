/*
 * Expands numbered placeholders by rebuilding the whole string once per value, so a template
 * without values comes back unchanged.
 */
#include "ui/GlobalLocalization.h"

namespace GlobalLocalization {

std::string LocalizeTVX(std::string_view text) { return std::string(text); }

std::string LocalizeTVX(std::string_view text, const std::vector<std::string>& values) {
  std::string current(text);
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string placeholder = "^" + std::to_string(i);
    std::string next;
    size_t pos = 0;
    while (true) {
      const size_t hit = current.find(placeholder, pos);
      if (hit == std::string::npos) break;
      next.append(current, pos, hit - pos);
      next += values[i];
      // The search resumes behind the placeholder in the old string, so a value containing "^0" is
      // not expanded again in this pass.
      pos = hit + placeholder.size();
    }
    next.append(current, pos, std::string::npos);
    current = std::move(next);
  }
  return current;
}

}  // namespace GlobalLocalization
