/*
 * Turns text between byte encodings by way of a string of code points: Decode reads bytes of any
 * supported encoding into UTF-32, and Encode writes those code points out in the target one.
 * Decoders never stop at bad input; they put in U+FFFD, carry on and report the damage through
 * their bool result, which the validity checks use and the conversions ignore. Encoders rely on
 * this, since they take the code points as valid without checking. The public functions at the end
 * are thin combinations of the two halves, plus name lookups in constant tables.
 */
#include "framework/base/TextEncoding.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace fw {

namespace {

using Id = TextEncoding::Id;

// The single-byte pages have no place for this character, so damage found while decoding comes out
// as '?' when the target is one of them.
constexpr char32_t kReplacement = 0xFFFD;

// The upper halves (bytes 80 to FF) of the single-byte code pages.
constexpr std::array<char16_t, 128> kWindows1252Upper = {
    // 80
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    // 90
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    // A0
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    // B0
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    // C0
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    // D0
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    // E0
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    // F0
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// The position is the byte minus 0x80, so the order of entries is the mapping itself: byte DB is
// entry 5B, which holds 20AC, the euro sign.
constexpr std::array<char16_t, 128> kMacRomanUpper = {
    // 80
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    // 90
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    // A0
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    // B0
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    // C0
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    // D0
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    // E0
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    // F0
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Code point to byte for the upper half of a code page, sorted for lookup.
using ReverseTable = std::vector<std::pair<char32_t, char>>;

// Inverts one upper half: entry i becomes the pair of its code point and byte 0x80 + i, so the
// Windows page yields (20AC, 80) first. Bytes below 0x80 are left out because Encode handles them
// before it looks here.
ReverseTable MakeReverse(const std::array<char16_t, 128>& upper) {
  ReverseTable table;
  table.reserve(upper.size());
  for (std::size_t i = 0; i < upper.size(); ++i) table.emplace_back(upper[i], static_cast<char>(0x80 + i));
  // Encode searches by bisection, which needs ascending code points; the pages themselves are in
  // byte order.
  std::sort(table.begin(), table.end());
  return table;
}

// Null for every encoding without a table. Decode dereferences the result unchecked, which holds
// because it asks only for the two ids listed here.
const std::array<char16_t, 128>* UpperHalf(Id id) {
  switch (id) {
    case Id::WindowsLatin1: return &kWindows1252Upper;
    case Id::MacRoman: return &kMacRomanUpper;
    default: return nullptr;
  }
}

// Both tables are built on the first call and live until the program ends, so the returned
// reference stays good. Any id but MacRoman gets the Windows table, so callers must ask only for
// those two pages.
const ReverseTable& Reverse(Id id) {
  static const ReverseTable windows = MakeReverse(kWindows1252Upper);
  static const ReverseTable mac = MakeReverse(kMacRomanUpper);
  return id == Id::MacRoman ? mac : windows;
}

// ---- reading -------------------------------------------------------------

// Each decoder appends the code points to out, putting U+FFFD in place of
// every ill-formed part, and answers whether there was none.

bool DecodeUTF8(std::string_view s, std::u32string& out) {
  bool wellFormed = true;
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // The ranges of the first continuation byte rule out overlong forms,
    // surrogates and values above U+10FFFF.
    int need = 0;
    // These limits hold for the first continuation byte only; the loop below widens them again
    // after it.
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    // C0 and C1 are missing from the lead bytes because they could only start overlong forms of
    // ASCII. They fall to the last branch with stray continuation bytes and F5 to FF.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1, cp = b & 0x1F;
    } else if (b == 0xE0) {
      // A second byte below A0 would give a value under 0x800, which belongs in two bytes.
      need = 2, lo = 0xA0, cp = b & 0x0F;
    } else if (b == 0xED) {
      // ED A0 80 would decode to D800, the first surrogate, so the second byte must stop at 9F.
      need = 2, hi = 0x9F, cp = b & 0x0F;
    } else if (b >= 0xE1 && b <= 0xEF) {
      need = 2, cp = b & 0x0F;
    } else if (b == 0xF0) {
      need = 3, lo = 0x90, cp = b & 0x07;
    } else if (b == 0xF4) {
      // F4 90 would begin at 110000, just past the last code point.
      need = 3, hi = 0x8F, cp = b & 0x07;
    } else if (b >= 0xF1 && b <= 0xF3) {
      need = 3, cp = b & 0x07;
    } else {
      wellFormed = false;
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool broken = false;
    for (int k = 0; k < need; ++k, ++j) {
      // The text ends inside a sequence: j equals n here, so the outer loop finishes after one
      // replacement.
      if (j >= n) {
        broken = true;
        break;
      }
      const auto c = static_cast<unsigned char>(s[j]);
      if (c < lo || c > hi) {
        broken = true;
        break;
      }
      lo = 0x80, hi = 0xBF;
      // Each continuation byte adds six bits: E2 82 AC goes from 2 to 82 to 20AC.
      cp = (cp << 6) | (c & 0x3F);
    }
    if (broken) {
      // One replacement for the maximal ill-formed part; the byte that broke
      // the sequence starts the next attempt.
      wellFormed = false;
      out.push_back(kReplacement);
    } else {
      out.push_back(cp);
    }
    // On success j is past the sequence, on failure at the offending byte. E2 82 41 therefore
    // gives one U+FFFD and then "A". As j is at least i + 1, the loop always advances.
    i = j;
  }
  return wellFormed;
}

bool DecodeUTF16(std::string_view s, bool littleEndian, std::u32string& out) {
  // Needs at + 1 to be inside the text, which both callers test first. The bytes go through
  // unsigned char so that values from 80 up are not sign-extended.
  auto unit = [&](std::size_t at) -> char32_t {
    const auto a = static_cast<unsigned char>(s[at]);
    const auto b = static_cast<unsigned char>(s[at + 1]);
    return littleEndian ? (char32_t(b) << 8 | a) : (char32_t(a) << 8 | b);
  };
  bool wellFormed = true;
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i + 1 < n) {
    const char32_t u = unit(i);
    // Steps past the first unit before looking at a partner. If the next unit is no low surrogate
    // it is not consumed, and the next round decodes it on its own.
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < n) {
        const char32_t v = unit(i);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          // Ten bits from each half: D83D DE00 gives 10000 + F400 + 200 = 1F600.
          out.push_back(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
          i += 2;
          continue;
        }
      }
      wellFormed = false;
      out.push_back(kReplacement);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      wellFormed = false;
      out.push_back(kReplacement);
    } else {
      out.push_back(u);
    }
  }
  // A single odd byte is left over, which cannot form a unit.
  if (i < n) {
    wellFormed = false;
    out.push_back(kReplacement);
  }
  return wellFormed;
}

bool DecodeUTF32(std::string_view s, bool littleEndian, std::u32string& out) {
  bool wellFormed = true;
  const std::size_t n = s.size();
  std::size_t i = 0;
  for (; i + 3 < n; i += 4) {
    char32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      // Picks the most significant byte first in either order, so the shift below serves both.
      const auto byte = static_cast<unsigned char>(s[i + (littleEndian ? 3 - k : k)]);
      v = (v << 8) | byte;
    }
    // Surrogates and values past the last code point are replaced here because Encode would write
    // them out unchecked.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
      wellFormed = false;
      v = kReplacement;
    }
    out.push_back(v);
  }
  // One to three bytes left over count as a single ill-formed part.
  if (i < n) {
    wellFormed = false;
    out.push_back(kReplacement);
  }
  return wellFormed;
}

// Appends to out and returns false if anything had to be replaced. The single-byte encodings give
// every byte a meaning, so they always return true.
bool Decode(Id id, std::string_view s, std::u32string& out) {
  // No encoding here yields more than one code point per byte, so this room is enough for the
  // whole text.
  out.reserve(out.size() + s.size());
  switch (id) {
    case Id::UTF8: return DecodeUTF8(s, out);
    case Id::UTF16: {
      // Only the UTF16 id looks for a byte order mark: it picks the order and is dropped, and
      // without one the text is read as little-endian. The LE and BE ids keep a leading mark as
      // the character U+FEFF.
      bool littleEndian = true;
      if (s.size() >= 2) {
        const auto a = static_cast<unsigned char>(s[0]);
        const auto b = static_cast<unsigned char>(s[1]);
        if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) {
          littleEndian = a == 0xFF;
          s.remove_prefix(2);
        }
      }
      return DecodeUTF16(s, littleEndian, out);
    }
    case Id::UTF16LE: return DecodeUTF16(s, true, out);
    case Id::UTF16BE: return DecodeUTF16(s, false, out);
    case Id::UTF32LE: return DecodeUTF32(s, true, out);
    case Id::UTF32BE: return DecodeUTF32(s, false, out);
    case Id::ISOLatin1:
      for (char c : s) out.push_back(static_cast<unsigned char>(c));
      return true;
    case Id::WindowsLatin1:
    case Id::MacRoman: {
      const auto& upper = *UpperHalf(id);
      for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(b < 0x80 ? char32_t(b) : char32_t(upper[b - 0x80]));
      }
      return true;
    }
  }
  return false;
}

// ---- writing -------------------------------------------------------------

void AppendUnit(std::uint32_t value, int width, bool littleEndian, std::string& out) {
  for (int k = 0; k < width; ++k) {
    const int shift = 8 * (littleEndian ? k : width - 1 - k);
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// Reverses the pairing in DecodeUTF16: 1F600 less 10000 is F600, whose upper bits give D83D and
// whose lower ten bits give DE00.
void AppendUTF16(char32_t cp, bool littleEndian, std::string& out) {
  if (cp >= 0x10000) {
    const char32_t v = cp - 0x10000;
    AppendUnit(0xD800 + (v >> 10), 2, littleEndian, out);
    AppendUnit(0xDC00 + (v & 0x3FF), 2, littleEndian, out);
  } else {
    AppendUnit(cp, 2, littleEndian, out);
  }
}

// The code points come from a decoder, so they are scalar values: no
// surrogates, nothing above U+10FFFF.
std::string Encode(Id id, const std::u32string& text) {
  std::string out;
  // A lower bound, as each code point takes at least one byte; wider encodings make the string
  // grow.
  out.reserve(text.size());
  switch (id) {
    case Id::UTF8:
      for (char32_t cp : text) AppendUTF8(cp, out);
      break;
    case Id::UTF16:
    // UTF16 is written little-endian without a byte order mark, matching what Decode assumes when
    // it finds none.
    case Id::UTF16LE:
      for (char32_t cp : text) AppendUTF16(cp, true, out);
      break;
    case Id::UTF16BE:
      for (char32_t cp : text) AppendUTF16(cp, false, out);
      break;
    case Id::UTF32LE:
      for (char32_t cp : text) AppendUnit(cp, 4, true, out);
      break;
    case Id::UTF32BE:
      for (char32_t cp : text) AppendUnit(cp, 4, false, out);
      break;
    case Id::ISOLatin1:
      for (char32_t cp : text) out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
      break;
    case Id::WindowsLatin1:
    case Id::MacRoman: {
      const ReverseTable& table = Reverse(id);
      for (char32_t cp : text) {
        if (cp < 0x80) {
          out.push_back(static_cast<char>(cp));
          continue;
        }
        // The comparison looks at the code point alone, so the zero byte in the search pair plays
        // no part.
        auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, char>(cp, '\0'),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
        // The search returns the first entry not below cp, which may be a different character or
        // the end, so both are ruled out before its byte is used.
        out.push_back(it != table.end() && it->first == cp ? it->second : '?');
      }
      break;
    }
  }
  return out;
}

struct NameEntry {
  Id id;
  std::string_view internetName;
  std::string_view name;
};

// UTF-8 must stay first, because Entry falls back to the first row for an id it does not find.
constexpr NameEntry kNames[] = {
    {Id::UTF8, "UTF-8", "Unicode (UTF-8)"},
    {Id::UTF16, "UTF-16", "Unicode (UTF-16)"},
    {Id::UTF16LE, "UTF-16LE", "Unicode (UTF-16LE)"},
    {Id::UTF16BE, "UTF-16BE", "Unicode (UTF-16BE)"},
    {Id::UTF32LE, "UTF-32LE", "Unicode (UTF-32LE)"},
    {Id::UTF32BE, "UTF-32BE", "Unicode (UTF-32BE)"},
    {Id::ISOLatin1, "ISO-8859-1", "Western (ISO Latin 1)"},
    {Id::WindowsLatin1, "windows-1252", "Western (Windows Latin 1)"},
    {Id::MacRoman, "macintosh", "Western (Mac OS Roman)"},
};

struct Alias {
  std::string_view name;
  Id id;
};

// Several spellings lead to one id. Letter case does not matter in the lookup but punctuation
// does, so each variant with or without a hyphen needs its own row.
constexpr Alias kAliases[] = {
    {"UTF-8", Id::UTF8},
    {"UTF8", Id::UTF8},
    {"UTF-16", Id::UTF16},
    {"UTF16", Id::UTF16},
    {"UTF-16LE", Id::UTF16LE},
    {"UTF16LE", Id::UTF16LE},
    {"UTF-16BE", Id::UTF16BE},
    {"UTF16BE", Id::UTF16BE},
    {"UTF-32LE", Id::UTF32LE},
    {"UTF32LE", Id::UTF32LE},
    {"UTF-32BE", Id::UTF32BE},
    {"UTF32BE", Id::UTF32BE},
    {"ISO-8859-1", Id::ISOLatin1},
    {"ISO8859-1", Id::ISOLatin1},
    {"ISO_8859-1", Id::ISOLatin1},
    {"ISO_8859-1:1987", Id::ISOLatin1},
    {"ISO-IR-100", Id::ISOLatin1},
    {"LATIN1", Id::ISOLatin1},
    {"L1", Id::ISOLatin1},
    {"IBM819", Id::ISOLatin1},
    {"CP819", Id::ISOLatin1},
    {"CSISOLATIN1", Id::ISOLatin1},
    {"WINDOWS-1252", Id::WindowsLatin1},
    {"CP1252", Id::WindowsLatin1},
    {"X-CP1252", Id::WindowsLatin1},
    {"MACINTOSH", Id::MacRoman},
    {"MAC", Id::MacRoman},
    {"CSMACINTOSH", Id::MacRoman},
    {"MACROMAN", Id::MacRoman},
    {"X-MAC-ROMAN", Id::MacRoman},
};

// Folds only a to z, so the result does not depend on the locale.
bool SameLettersIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

const NameEntry& Entry(Id id) {
  for (const auto& e : kNames)
    if (e.id == id) return e;
  return kNames[0];
}

}  // namespace

// The length follows from the size of the value: 20AC is below 10000 and becomes E2 82 AC. The
// value must be a valid code point, since surrogates are not rejected here.
void AppendUTF8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The whole name must match an alias; surrounding blanks are not trimmed, and an unknown name
// gives nullopt.
std::optional<TextEncoding> TextEncoding::FromInternetName(std::string_view name) {
  for (const auto& alias : kAliases)
    if (SameLettersIgnoringCase(alias.name, name)) return TextEncoding(alias.id);
  return std::nullopt;
}

// The view points into the constant name table, so it outlives this object.
std::string_view TextEncoding::InternetName() const noexcept { return Entry(id_).internetName; }

std::string_view TextEncoding::Name() const noexcept { return Entry(id_).name; }

bool TextEncoding::IsValidData(std::string_view bytes) const {
  std::u32string ignored;
  return Decode(id_, bytes, ignored);
}

// The result is always well-formed UTF-8, even when the source is already marked as UTF-8, because
// ill-formed parts are replaced.
std::string TextEncoding::ToUTF8(std::string_view bytes) const {
  if (id_ == Id::UTF8) return RepairUTF8(bytes);
  std::u32string text;
  Decode(id_, bytes, text);
  return Encode(Id::UTF8, text);
}

// Characters the target cannot hold become '?' in the single-byte encodings, so the way back may
// not restore the text.
std::string TextEncoding::FromUTF8(std::string_view utf8) const {
  std::u32string text;
  DecodeUTF8(utf8, text);
  return Encode(id_, text);
}

// Only attaches the label; the bytes are neither converted nor checked.
EncodedString DefineEncoding(std::string bytes, std::optional<TextEncoding> encoding) {
  return EncodedString{std::move(bytes), encoding};
}

// Without a known source encoding there is nothing to decode from, so the text comes back
// unchanged and still unlabelled.
EncodedString ConvertEncoding(const EncodedString& text, TextEncoding to) {
  if (!text.Encoding) return text;
  return EncodedString{ConvertEncoding(text.Bytes, *text.Encoding, to), to};
}

std::string ConvertEncoding(std::string_view bytes, TextEncoding from, TextEncoding to) {
  // Equal encodings copy the bytes undecoded, so ill-formed parts survive here, unlike in ToUTF8.
  if (from == to) return std::string(bytes);
  std::u32string text;
  Decode(from.ID(), bytes, text);
  return Encode(to.ID(), text);
}

// An empty text counts as valid.
bool IsValidUTF8(std::string_view bytes) {
  // Plain ASCII is the common case and needs no decoding.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return true;
  std::u32string ignored;
  return DecodeUTF8(bytes, ignored);
}

// Well-formed input comes back byte for byte; only damaged input is decoded into code points and
// written anew.
std::string RepairUTF8(std::string_view bytes) {
  if (IsValidUTF8(bytes)) return std::string(bytes);
  std::u32string text;
  DecodeUTF8(bytes, text);
  return Encode(Id::UTF8, text);
}

}  // namespace fw
