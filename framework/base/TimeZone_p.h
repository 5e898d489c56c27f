#pragma once
// Offset texts shared by TimeZone and DateTime. Never included from a public
// header.

#include <optional>
#include <string>
#include <string_view>

namespace fw {

// No zone lies further than this from GMT.
inline constexpr int kMaxFixedOffset = 18 * 3600;

// "+hh:mm" (or "-"), with ":ss" when the offset has seconds.
[[nodiscard]] std::string OffsetText(int offset);
// Reads "+hh", "+hhmm", "+hh:mm" and "+hh:mm:ss" (or "-") into seconds east;
// nothing for any other text or an offset beyond kMaxFixedOffset.
[[nodiscard]] std::optional<int> ParseOffset(std::string_view text);

}  // namespace fw
