#pragma once
// Packed font data: a whole font folder in one byte string, as the font
// tool writes it (makefont --pack) and RBGLFont::Create(data) reads it. The
// layout is the contract between the two, so it is public.
// Every number is an unsigned 32-bit little-endian integer:
//
//   "VFSv"          4 bytes
//   version         1
//   entry count     1 ... kPackedFontMaxEntries
//   each entry:
//     name length   1 ... kPackedFontMaxName
//     name          that many bytes: letters, digits, ".", "_" and "-",
//                   not starting with "." (so never "/", ".." or a NUL)
//     data length   what follows of the entry
//     data          that many bytes
//   nothing after the last entry.
//
// A packed font holds "fontMetrics.txt" and "fontMap.dat", each once;
// other entries are allowed, and skipped when the font is read. Anything
// else (a length past the end, a name that is not a plain file name, a
// name twice, too many entries, bytes left over) is not packed font data.

#include <cstdint>
#include <string_view>

namespace RBGL {

inline constexpr std::string_view kPackedFontMagic = "VFSv";
inline constexpr uint32_t kPackedFontVersion = 1;
inline constexpr uint32_t kPackedFontMaxEntries = 16;
inline constexpr uint32_t kPackedFontMaxName = 255;

[[nodiscard]] constexpr bool IsPackedFontEntryName(std::string_view name) {
  if (name.empty() || name.size() > kPackedFontMaxName || name.front() == '.') return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

}  // namespace RBGL
