#pragma once
// The program's text (UTF-8 in std::string) as the toolkit takes it: the one
// conversion every control, dialog and window of the framework uses.

#include <QString>

#include <string_view>

namespace fw::detail {

[[nodiscard]] inline QString ToQString(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace fw::detail
