/*
 * Keeps header lines in one vector in arrival order, with no index by name: lookups scan from the
 * front, so repeated names stay separate lines. Access by position is checked and throws, while
 * access by name falls back to an empty result.
 */
#include "framework/net/InternetHeaders.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"

#include <algorithm>
#include <cctype>

namespace fw {

namespace {

// Header names are ASCII tokens, so ASCII folding is all they need.
bool SameName(const std::string& a, const std::string& b) { return AsciiEquals(a, b); }

}  // namespace

void InternetHeaders::AppendHeader(std::string name, std::string value) {
  lines_.emplace_back(std::move(name), std::move(value));
}

// The new line goes to the end, so a replaced header loses its old position. Deleting first also
// collapses duplicates into one.
void InternetHeaders::SetHeader(const std::string& name, std::string value) {
  Delete(name);
  lines_.emplace_back(name, std::move(value));
}

void InternetHeaders::Delete(const std::string& name) {
  std::erase_if(lines_, [&](const auto& line) { return SameName(line.first, name); });
}

const std::string& InternetHeaders::Name(int32_t index) const {
  if (index < 0 || index >= Count()) throw OutOfBoundsException();
  return lines_[static_cast<std::size_t>(index)].first;
}

const std::string& InternetHeaders::ValueAt(int32_t index) const {
  if (index < 0 || index >= Count()) throw OutOfBoundsException();
  return lines_[static_cast<std::size_t>(index)].second;
}

std::string InternetHeaders::Value(const std::string& name, int32_t nth) const {
  for (const auto& [n, v] : lines_) {
    // The count drops only on a matching name: with nth 1, the first match lowers it to 0 and the
    // second is returned.
    if (SameName(n, name) && nth-- == 0) return v;
  }
  return {};
}

bool InternetHeaders::Has(const std::string& name) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const auto& line) { return SameName(line.first, name); });
}

std::string InternetHeaders::Source() const {
  std::string out;
  for (const auto& [n, v] : lines_) {
    // Separators go between lines only, so the text ends without CR LF.
    if (!out.empty()) out += "\r\n";
    out += n + ": " + v;
  }
  return out;
}

}  // namespace fw
