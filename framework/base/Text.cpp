/*
 * Measures, cuts, searches, compares and converts UTF-8 text, counting in characters while storing
 * bytes. The character functions step through DecodeAt, and caseless ones pass its result through
 * Fold, so they agree on what a character is and when two are equal. FindBytes does the matching
 * for searching, replacing and splitting, and hands back byte offsets that callers cut at or turn
 * into character positions. Numbers are read by ScanNumber and written by ShortestText or, with a
 * pattern, by FormatSection.
 */
#include "framework/base/Text.h"

#include "framework/base/QtText_p.h"
#include "framework/base/TextEncoding.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace fw {

namespace {

// Bytes that are not valid UTF-8 decode to codes above the Unicode range, one
// per byte, so that broken text still compares, counts and cuts without
// merging distinct bytes into one replacement character.
constexpr char32_t kRawByteBase = 0x110000;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the character at byte `i` and moves `i` past it.
char32_t DecodeAt(std::string_view s, std::size_t& i) {
  // The caller must make sure that i is below s.size(); the loops here test it before each call.
  const auto c0 = static_cast<unsigned char>(s[i]);
  if (c0 < 0x80) {
    ++i;
    return c0;
  }
  // need is the number of continuation bytes, min the smallest code that deserves a sequence of
  // this length. The bytes C0 80 decode to 0, below the 0x80 of a two-byte form, so they are
  // refused as overlong.
  std::size_t need = 0;
  char32_t cp = 0, min = 0;
  if ((c0 & 0xE0) == 0xC0) {
    need = 1, cp = c0 & 0x1F, min = 0x80;
  } else if ((c0 & 0xF0) == 0xE0) {
    need = 2, cp = c0 & 0x0F, min = 0x800;
  } else if ((c0 & 0xF8) == 0xF0) {
    need = 3, cp = c0 & 0x07, min = 0x10000;
  } else {
    // A continuation byte without a lead, or a byte from F8 up, stands alone as a raw code.
    ++i;
    return kRawByteBase + c0;
  }
  // i + need is the index of the sequence's last byte. Text that ends in E2 82 lacks the third
  // one, so E2 and then 82 come out as two raw codes.
  if (i + need >= s.size()) {
    ++i;
    return kRawByteBase + c0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    const auto ck = static_cast<unsigned char>(s[i + k]);
    if (!IsContinuation(ck)) {
      // Moves past the lead byte alone, so that the byte that broke the sequence is decoded
      // afresh: C3 41 gives a raw C3 and then "A", not one lost letter.
      ++i;
      return kRawByteBase + c0;
    }
    cp = (cp << 6) | (ck & 0x3F);
  }
  // Overlong forms, codes beyond Unicode and the surrogate range are well formed bitwise but not
  // valid UTF-8.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kRawByteBase + c0;
  }
  i += need + 1;
  return cp;
}

// The inverse of DecodeAt: a raw code goes back to the one byte it came from, so broken text
// survives a decode and encode unchanged.
void Encode(char32_t cp, std::string& out) {
  if (cp >= kRawByteBase) {
    out.push_back(static_cast<char>(cp - kRawByteBase));
  } else {
    AppendUTF8(cp, out);
  }
}

// One code in, one code out, so foldings that would expand do not happen: "ß" does not equal "ss".
// Raw codes lie outside Unicode and are returned before Qt is asked.
char32_t Fold(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  if (cp >= kRawByteBase) return cp;
  return QChar::toCaseFolded(cp);
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char AsciiLower(char c) { return AsciiLowercase(c); }

// Byte offset of character `n` (clamped to the end).
std::size_t ByteOffsetOfChar(std::string_view s, int64_t n) {
  // For "héllo" and n = 2 the result is 3, since "é" takes two bytes. The result is a character
  // boundary, so cutting there splits no character.
  if (n <= 0) return 0;
  std::size_t i = 0;
  while (i < s.size() && n > 0) {
    DecodeAt(s, i);
    --n;
  }
  return i;
}

int64_t CharCount(std::string_view s) {
  int64_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    DecodeAt(s, i);
    ++n;
  }
  return n;
}

struct Match {
  std::size_t pos = std::string_view::npos;  // byte offset in the searched text
  std::size_t len = 0;                       // bytes of the searched text it covers
};

// The first occurrence of `find` at or after byte `from` (a character
// boundary). Folding is per character, so a match can cover a different
// number of bytes than `find` has.
Match FindBytes(std::string_view s, std::string_view find, std::size_t from, bool caseSensitive) {
  Match m;
  // An empty needle counts as not found. ReplaceAll relies on this: a match of length 0 would keep
  // its loop at the same place for ever.
  if (find.empty() || from > s.size()) return m;
  if (caseSensitive) {
    auto p = s.find(find, from);
    if (p != std::string_view::npos) m = {p, find.size()};
    return m;
  }
  // Where the folding search starts; the ASCII scan below moves it past the text it has already
  // ruled out.
  std::size_t slowFrom = from;
  if (IsAscii(find)) {
    // An ASCII needle over ASCII text compares byte by byte. At the first
    // non-ASCII byte that matters we fall back to folding, since a few
    // non-ASCII letters fold to ASCII ones (the Kelvin sign to "k").
    const std::size_t n = find.size();
    std::size_t i = from;
    bool needFolding = false;
    // Stopping when fewer than n bytes remain misses nothing: the non-ASCII letters that fold to
    // ASCII take more bytes than the letter they match, so no match is shorter than n.
    for (; i + n <= s.size(); ++i) {
      if (static_cast<unsigned char>(s[i]) >= 0x80) {
        needFolding = true;
        break;
      }
      std::size_t k = 0;
      while (k < n && AsciiLower(s[i + k]) == AsciiLower(find[k])) ++k;
      if (k == n) return {i, n};
      // k is below n here, so the index is in range. The mismatch may be only one of spelling, so
      // this start must be tried again with folding.
      if (static_cast<unsigned char>(s[i + k]) >= 0x80) {
        needFolding = true;
        break;
      }
    }
    if (!needFolding) return m;
    // Starts before i were compared in full or failed on an ASCII byte, so the slow search need
    // not repeat them.
    slowFrom = i;
  }
  // Folded once here, because each start below compares against the same codes.
  std::vector<char32_t> needle;
  for (std::size_t i = 0; i < find.size();) needle.push_back(Fold(DecodeAt(find, i)));
  for (std::size_t start = slowFrom; start < s.size();) {
    std::size_t j = start;
    std::size_t k = 0;
    while (k < needle.size() && j < s.size() && Fold(DecodeAt(s, j)) == needle[k]) ++k;
    // j now stands just past the last matched character. Searching "k" in a text that is the
    // Kelvin sign gives position 0 and length 3, though the needle has one byte.
    if (k == needle.size()) return {start, j - start};
    // Steps a whole character, so that matches begin on character boundaries.
    DecodeAt(s, start);
  }
  return m;
}

// Beyond ASCII this also accepts Unicode spaces such as the no-break space. Raw bytes are not
// spaces, so trimming keeps them.
bool IsSpaceCode(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\v' || cp == '\f';
  if (cp >= kRawByteBase) return false;
  return QChar::isSpace(cp);
}

// ---- numbers --------------------------------------------------------------

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII white space only, narrower than IsSpaceCode: a no-break space before a number keeps it
// from being read as one.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// While found is false, value stays 0 and end stays at the start, which is how Val yields 0 for
// text without a number.
struct NumberScan {
  double value = 0;
  std::size_t end = 0;  // byte just past the number
  bool found = false;   // the text begins with a number
};

// Reads the number that starts at byte `i` (no white space skipping).
NumberScan ScanNumber(std::string_view s, std::size_t i) {
  NumberScan r;
  r.end = i;
  // Base prefixes are tested before any sign, so "&hFF" reads as 255 but "-&hFF" is no number.
  if (i + 2 <= s.size() && s[i] == '&') {
    int base = 0;
    switch (s[i + 1]) {
      case 'h': case 'H': base = 16; break;
      case 'o': case 'O': base = 8; break;
      case 'b': case 'B': base = 2; break;
      default: break;
    }
    if (base == 0) return r;
    std::size_t j = i + 2;
    uint64_t acc = 0;
    double big = 0;
    bool overflow = false;
    // The scan ends at the first character that is not a digit of the base. "&b102" reads as 2 and
    // stops before the last "2", so IsNumeric refuses it.
    for (int d = 0; j < s.size() && (d = HexDigitValue(s[j])) >= 0 && d < base;) {
      // Asks whether acc * base + d would pass 64 bits before computing it. From then on the value
      // grows as a Double, losing low digits but not wrapping round.
      if (!overflow && acc > (std::numeric_limits<uint64_t>::max() - d) / base) {
        overflow = true;
        big = static_cast<double>(acc);
      }
      if (overflow)
        big = big * base + d;
      else
        acc = acc * base + d;
      ++j;
    }
    // A prefix with no digits after it, such as "&h", is not a number.
    if (j == i + 2) return r;
    r.value = overflow ? big : static_cast<double>(acc);
    r.end = j;
    r.found = true;
    return r;
  }

  std::size_t j = i;
  bool negative = false;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
    negative = s[j] == '-';
    ++j;
  }
  const std::size_t mantissaStart = j;
  std::size_t intDigits = 0, fracDigits = 0;
  while (j < s.size() && IsDigit(s[j])) ++j, ++intDigits;
  if (j < s.size() && s[j] == '.') {
    std::size_t k = j + 1;
    while (k < s.size() && IsDigit(s[k])) ++k, ++fracDigits;
    // The point belongs to the number when a digit stands on either side: "5." and ".5" are read,
    // "." is not.
    if (intDigits + fracDigits > 0) j = k;
  }
  if (intDigits + fracDigits == 0) return r;
  std::size_t numberEnd = j;
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    const std::size_t expDigitsStart = k;
    while (k < s.size() && IsDigit(s[k])) ++k;
    // An exponent counts only if it has digits. In "2em" the number is 2 and ends before the "e".
    if (k > expDigitsStart) numberEnd = k;
  }
  // The sign is left out because from_chars does not take a leading "+"; it is put back at the
  // end.
  std::string_view body = s.substr(mantissaStart, numberEnd - mantissaStart);
  double v = 0;
  auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  (void)p;
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a Double: decide by the decimal magnitude.
    long exponent = 0;
    const auto ePos = body.find_first_of("eE");
    if (ePos != std::string_view::npos) {
      std::string_view e = body.substr(ePos + 1);
      bool eneg = !e.empty() && e[0] == '-';
      if (!e.empty() && (e[0] == '+' || e[0] == '-')) e.remove_prefix(1);
      // The cap keeps a very long exponent from overflowing the long, and is already far past a
      // Double's range.
      for (char c : e) exponent = std::min<long>(exponent * 10 + (c - '0'), 100000);
      if (eneg) exponent = -exponent;
    }
    // Position of the leading significant digit relative to the point.
    long lead = 0;
    std::size_t q = 0;
    while (q < body.size() && (body[q] == '0' || body[q] == '.')) ++q;
    const auto point = body.find('.');
    // Without a point the whole part ends at the "e", or at the end of the text. "1e400" has lead
    // 1, and 1 + 400 is positive, so infinity. "0.001e-400" has lead -2, and -402 gives 0.
    const std::size_t intEnd = point == std::string_view::npos ? std::min(body.size(), ePos) : point;
    lead = q < intEnd ? static_cast<long>(intEnd - q) : -static_cast<long>(q - intEnd - 1);
    v = (lead + exponent > 0) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  r.value = negative ? -v : v;
  r.end = numberEnd;
  r.found = true;
  return r;
}

// The shortest text of `v` that reads back exactly: plain decimals for
// magnitudes from 1e-5 up to 1e15, exponent form beyond.
template <class F>
std::string ShortestText(F v) {
  // F stays float for a float: 0.1f gives "0.1", where widening it first would give
  // "0.10000000149011612".
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  if (v == 0) return "0";
  char buf[128];
  const F mag = std::fabs(v);
  const bool plain = mag >= F(1e-5) && mag < F(1e15);
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v,
                                 plain ? std::chars_format::fixed : std::chars_format::scientific);
  if (ec != std::errc()) return "0";
  std::string out(buf, end);
  if (!plain) {
    // to_chars pads the exponent to two digits ("1e-07"); we write "1e-7".
    const auto e = out.find('e');
    if (e != std::string::npos && e + 2 < out.size()) {
      std::size_t digits = e + 2;
      while (digits + 1 < out.size() && out[digits] == '0') out.erase(digits, 1);
    }
  }
  return out;
}

// |v| rounded half away from zero to `decimals` places: the whole digits
// (no leading zeros, "" for zero) and exactly `decimals` fraction digits.
void RoundedDigits(double mag, int decimals, std::string& whole, std::string& frac) {
  // Rounding ourselves from a few guard digits: to_chars alone would round
  // an exact half to even (2.5 to "2"), which nobody reading a price expects.
  constexpr int kGuard = 25;
  // The largest Double has 309 digits before the point, so 400 leaves room for them and the point.
  std::string buf(400 + decimals + kGuard, '\0');
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), mag, std::chars_format::fixed,
                                 decimals + kGuard);
  if (ec != std::errc()) {
    whole.clear();
    frac.assign(decimals, '0');
    return;
  }
  std::string text(buf.data(), end);
  const auto point = text.find('.');
  // Whole and kept decimals form one string without the point, so a carry can run from one into
  // the other.
  std::string digits = text.substr(0, point) + text.substr(point + 1, decimals);
  // The first dropped digit settles the rounding; the guard digits make sure that it exists.
  const char next = text[point + 1 + decimals];
  if (next >= '5') {
    // Round up: add one to the last kept digit, carrying leftwards.
    int k = static_cast<int>(digits.size()) - 1;
    while (k >= 0 && digits[k] == '9') digits[k--] = '0';
    if (k >= 0)
      ++digits[k];
    else
      digits.insert(digits.begin(), '1');
  }
  // Counted from the right, because a carry may have added a digit. 9.96 to one decimal goes from
  // "99" to "100", which splits into "10" and "0".
  const std::size_t newWhole = digits.size() - decimals;
  whole = digits.substr(0, newWhole);
  frac = digits.substr(newWhole);
  const auto nz = whole.find_first_not_of('0');
  whole = nz == std::string::npos ? std::string() : whole.substr(nz);
}

// `signsAreLiteral`: the section formats negative values, which it shows by
// its own literals, so "-" and "+" stand for themselves there.
std::string FormatSection(double value, std::string_view pattern, bool signsAreLiteral) {
  // First pass: what the pattern asks for.
  int intZeros = 0, decimals = 0;
  bool grouping = false, percent = false, seenPoint = false;
  std::vector<int> fracKinds;  // '0' or '#', in order
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // An escaped character asks for nothing; the second pass writes it as it stands. Both passes
    // must skip in the same way.
    if (c == '\\') {
      ++i;
      continue;
    }
    // Before the point only "0" sets a least width. A value of 0 shows as "0" with the pattern "0"
    // and as nothing with "#".
    if (c == '0' || c == '#') {
      if (seenPoint) {
        fracKinds.push_back(c);
        ++decimals;
      } else if (c == '0') {
        ++intZeros;
      }
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (c == ',' && !seenPoint) {
      grouping = true;
    } else if (c == '%') {
      percent = true;
    }
  }
  const bool negative = value < 0;
  double mag = std::fabs(value);
  // Scaled before rounding, so that the decimals apply to the percentage: 0.25 with "0%" gives
  // "25%", the sign itself being copied as a literal.
  if (percent) mag *= 100;

  std::string whole, frac;
  if (std::isfinite(mag)) {
    RoundedDigits(mag, decimals, whole, frac);
  } else {
    // These have no digits to round. The zeros keep frac as long as fracKinds, which the trimming
    // below indexes in step.
    whole = std::isnan(mag) ? "NaN" : "INF";
    frac.assign(decimals, '0');
  }
  // A value that rounds away loses its minus: -0.004 with "-0.00" gives "0.00". This must be
  // worked out before the zero padding, after which whole is no longer empty.
  const bool roundsToZero = whole.empty() && frac.find_first_not_of('0') == std::string::npos;
  const bool minus = negative && !roundsToZero;

  // Padding comes before grouping so that the added zeros are grouped too: 1234 with "000,000"
  // gives "001,234".
  if (static_cast<int>(whole.size()) < intZeros) whole.insert(0, intZeros - whole.size(), '0');
  if (grouping && whole.size() > 3 && std::isfinite(mag)) {
    std::string g;
    // A separator goes before every digit that has a multiple of three
    // digits after it.
    for (std::size_t i = 0; i < whole.size(); ++i) {
      if (i != 0 && (whole.size() - i) % 3 == 0) g.push_back(',');
      g.push_back(whole[i]);
    }
    whole = g;
  }
  // Trailing "#" decimals that are zero do not show.
  std::size_t fracShown = frac.size();
  while (fracShown > 0 && fracKinds[fracShown - 1] == '#' && frac[fracShown - 1] == '0') --fracShown;
  // 1.5 with "0.0##" has the decimals "500" and keeps "5". The trimming stops at the first "0"
  // placeholder, even over a zero digit.
  frac.resize(fracShown);

  // Second pass: lay out literals, sign, the number and the decimals.
  std::string out;
  bool wholeDone = false, fracDone = false, pointDone = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      if (i + 1 < pattern.size()) out.push_back(pattern[++i]);
      continue;
    }
    // The first placeholder writes all the whole digits and later ones write nothing, so a literal
    // set between placeholders lands after the complete number.
    if (!pointDone && (c == '0' || c == '#' || c == ',')) {
      if (!wholeDone) out += whole;
      wholeDone = true;
    } else if (c == '.' && !pointDone) {
      // A pattern that starts with the point still shows the whole part: 12.5 with ".00" gives
      // "12.50".
      if (!wholeDone) out += whole;
      wholeDone = true;
      out.push_back('.');
      pointDone = true;
    } else if (pointDone && (c == '0' || c == '#')) {
      if (!fracDone) out += frac;
      fracDone = true;
    } else if (c == '-' && !signsAreLiteral) {
      // The minus shows just where the pattern puts a sign: -5 gives "-5" with "-0" but "5" with
      // "0".
      if (minus) out.push_back('-');
    } else if (c == '+' && !signsAreLiteral) {
      out.push_back(minus ? '-' : '+');
    } else {
      out.push_back(c);
    }
  }
  // With neither a whole placeholder nor a point, the number follows the literals: 5 with "abc"
  // gives "abc5".
  if (!wholeDone) out += whole;
  return out;
}

}  // namespace

// ---- Comparison -----------------------------------------------------------

int Compare(std::string_view a, std::string_view b) {
  // Orders by folded code, not by a language's rules: "é" comes after "z", and raw bytes come
  // after all real characters. A text that is the beginning of the other sorts first.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t ca = Fold(DecodeAt(a, i));
    const char32_t cb = Fold(DecodeAt(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool Equals(std::string_view a, std::string_view b) {
  // A shortcut for the common ASCII case. Different sizes prove nothing, since the three-byte
  // Kelvin sign equals "k", so those go to Compare.
  if (a.size() == b.size()) {
    std::size_t k = 0;
    while (k < a.size() && static_cast<unsigned char>(a[k]) < 0x80 && AsciiLower(a[k]) == AsciiLower(b[k])) ++k;
    if (k == a.size()) return true;
    // All before k matched, so two differing ASCII characters here settle it; a non-ASCII byte on
    // either side may still fold to a match.
    if (static_cast<unsigned char>(a[k]) < 0x80 && static_cast<unsigned char>(b[k]) < 0x80) return false;
  }
  return Compare(a, b) == 0;
}

std::size_t CaseInsensitiveHash(std::string_view s) noexcept {
  // FNV-1a over the folded characters: one round for a character that folds
  // to ASCII (whatever it was spelt as), three for any other.
  uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    if (c < 0x80) {
      // Must give what Fold gives for ASCII, or texts that Equals calls equal would hash apart.
      cp = (c >= 'A' && c <= 'Z') ? c + 32 : c;
      ++i;
    } else {
      cp = Fold(DecodeAt(s, i));
    }
    if (cp < 0x80) {
      h = (h ^ cp) * 1099511628211ull;
    } else {
      // The 0x80 bit sets this round apart from that of an ASCII character, whose value is below
      // 0x80.
      h = (h ^ (0x80 | (cp & 0x7F))) * 1099511628211ull;
      h = (h ^ ((cp >> 7) & 0xFFFF)) * 1099511628211ull;
      h = (h ^ (cp >> 23)) * 1099511628211ull;
    }
  }
  return static_cast<std::size_t>(h);
}

std::string CaseFold(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) Encode(Fold(DecodeAt(s, i)), out);
  return out;
}

// ---- Measuring and cutting ---------------------------------------------------

int64_t Len(std::string_view s) { return CharCount(s); }

// A count of zero or less gives "", one past the end the whole text.
std::string Left(std::string_view s, int64_t count) {
  return std::string(s.substr(0, ByteOffsetOfChar(s, count)));
}

std::string Right(std::string_view s, int64_t count) {
  if (count <= 0) return {};
  const int64_t total = CharCount(s);
  if (count >= total) return std::string(s);
  // DecodeAt only reads forwards, so the cut is counted from the front: the last 4 of the 5
  // characters in "héllo" start at character 1.
  return std::string(s.substr(ByteOffsetOfChar(s, total - count)));
}

std::string Middle(std::string_view s, int64_t start, int64_t length) {
  // A negative start moves to 0 without shortening length. A negative length means up to the end.
  if (start < 0) start = 0;
  const std::size_t from = ByteOffsetOfChar(s, start);
  std::string_view rest = s.substr(from);
  if (length < 0) return std::string(rest);
  return std::string(rest.substr(0, ByteOffsetOfChar(rest, length)));
}

// Counts from 1 where Middle counts from 0: Mid of "hello" from 2 for 3 is "ell". A start below 1
// is taken as 1.
std::string Mid(std::string_view s, int64_t start, int64_t length) {
  return Middle(s, std::max<int64_t>(start, 1) - 1, length);
}

// ---- Searching ------------------------------------------------------------

int64_t IndexOf(std::string_view s, std::string_view find, int64_t start, bool caseSensitive) {
  if (start < 0) start = 0;
  const std::size_t from = ByteOffsetOfChar(s, start);
  const Match m = FindBytes(s, find, from, caseSensitive);
  if (m.pos == std::string_view::npos) return -1;
  // Turns the byte offset back into characters: "l" in "héllo" is at byte 3, position 2. A start
  // past the end finds nothing, so it is not added here.
  return start + CharCount(s.substr(from, m.pos - from));
}

// Positions count from 1, and the -1 for no match becomes 0.
int64_t InStr(std::string_view s, std::string_view find) { return IndexOf(s, find) + 1; }

int64_t InStr(int64_t start, std::string_view s, std::string_view find) {
  return IndexOf(s, find, std::max<int64_t>(start, 1) - 1) + 1;
}

bool Contains(std::string_view s, std::string_view find) {
  return FindBytes(s, find, 0, false).pos != std::string_view::npos;
}

bool BeginsWith(std::string_view s, std::string_view prefix) {
  if (prefix.empty()) return true;
  std::size_t i = 0, j = 0;
  while (i < s.size() && j < prefix.size()) {
    if (Fold(DecodeAt(s, i)) != Fold(DecodeAt(prefix, j))) return false;
  }
  // The text may run out first, so a match needs the whole prefix used up.
  return j == prefix.size();
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  if (suffix.empty()) return true;
  // Measured in characters, because the suffix and the end it matches may differ in bytes.
  const int64_t n = CharCount(suffix);
  const int64_t total = CharCount(s);
  if (n > total) return false;
  return Equals(s.substr(ByteOffsetOfChar(s, total - n)), suffix);
}

// ---- Changing -------------------------------------------------------------

std::string Replace(std::string_view s, std::string_view find, std::string_view replacement) {
  const Match m = FindBytes(s, find, 0, false);
  if (m.pos == std::string_view::npos) return std::string(s);
  std::string out(s.substr(0, m.pos));
  out += replacement;
  // Skips m.len and not find.size(), as the text matched may have another byte length.
  out += s.substr(m.pos + m.len);
  return out;
}

std::string ReplaceAll(std::string_view s, std::string_view find, std::string_view replacement) {
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const Match m = FindBytes(s, find, from, false);
    if (m.pos == std::string_view::npos) break;
    out += s.substr(from, m.pos - from);
    out += replacement;
    // Goes on behind the match in the source and does not search the replacement, so turning "a"
    // into "aa" comes to an end.
    from = m.pos + m.len;
  }
  out += s.substr(from);
  return out;
}

std::string LTrim(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Decodes on a copy, so that i stays in front of the first character that is not a space.
    std::size_t next = i;
    if (!IsSpaceCode(DecodeAt(s, next))) break;
    i = next;
  }
  return std::string(s.substr(i));
}

std::string RTrim(std::string_view s) {
  // Walk forward, remembering where the last non-space character ended.
  std::size_t keep = 0;
  for (std::size_t i = 0; i < s.size();) {
    // DecodeAt moves i before keep takes it, so keep is the byte just past that character.
    if (!IsSpaceCode(DecodeAt(s, i))) keep = i;
  }
  return std::string(s.substr(0, keep));
}

std::string Trim(std::string_view s) { return RTrim(LTrim(s)); }

std::string Uppercase(std::string_view s) {
  if (IsAscii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
  }
  // Qt applies full case mappings here, which may change the length: "ß" becomes "SS".
  return detail::ToStdString(detail::ToQString(s).toUpper());
}

std::string Lowercase(std::string_view s) {
  if (IsAscii(s)) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
  }
  return detail::ToStdString(detail::ToQString(s).toLower());
}

std::string AsciiLowercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLowercase(c);
  return out;
}

bool AsciiEquals(std::string_view a, std::string_view b) noexcept {
  // Byte for byte, so sizes must agree and the Kelvin sign does not equal "k", as it does in
  // Equals.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLowercase(a[i]) != AsciiLowercase(b[i])) return false;
  return true;
}

bool AsciiBeginsWith(std::string_view s, std::string_view prefix) noexcept {
  return s.size() >= prefix.size() && AsciiEquals(s.substr(0, prefix.size()), prefix);
}

bool AsciiEndsWith(std::string_view s, std::string_view suffix) noexcept {
  // The size test comes first, since the subtraction would wrap round for a suffix longer than the
  // text.
  return s.size() >= suffix.size() && AsciiEquals(s.substr(s.size() - suffix.size()), suffix);
}

// ---- Fields ---------------------------------------------------------------

std::vector<std::string> Split(std::string_view s, std::string_view delimiter) {
  std::vector<std::string> parts;
  // An empty text has no fields, while "," has two empty ones. CountFields counts the same way.
  if (s.empty()) return parts;
  if (delimiter.empty()) {
    for (std::size_t i = 0; i < s.size();) {
      const std::size_t start = i;
      DecodeAt(s, i);
      parts.emplace_back(s.substr(start, i - start));
    }
    return parts;
  }
  std::size_t from = 0;
  for (;;) {
    const Match m = FindBytes(s, delimiter, from, false);
    if (m.pos == std::string_view::npos) break;
    parts.emplace_back(s.substr(from, m.pos - from));
    from = m.pos + m.len;
  }
  // The rest after the last delimiter is a field even when empty: "a," gives "a" and "".
  parts.emplace_back(s.substr(from));
  return parts;
}

std::string Join(const std::vector<std::string>& parts, std::string_view delimiter) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += delimiter;
    out += parts[i];
  }
  return out;
}

int64_t CountFields(std::string_view s, std::string_view separator) {
  if (s.empty()) return 0;
  // An empty separator leaves the text as one field here and in NthField, whereas Split then cuts
  // it into characters.
  if (separator.empty()) return 1;
  int64_t n = 1;
  for (std::size_t from = 0;;) {
    const Match m = FindBytes(s, separator, from, false);
    if (m.pos == std::string_view::npos) break;
    ++n;
    from = m.pos + m.len;
  }
  return n;
}

std::string NthField(std::string_view s, std::string_view separator, int64_t n) {
  if (n < 1 || s.empty()) return {};
  if (separator.empty()) return n == 1 ? std::string(s) : std::string();
  std::size_t from = 0;
  for (int64_t field = 1;; ++field) {
    const Match m = FindBytes(s, separator, from, false);
    const std::size_t end = m.pos == std::string_view::npos ? s.size() : m.pos;
    // Fields count from 1, and the scan stops at the one asked for: field 2 of "a,b,c" runs from
    // byte 2 to 3, "b". Asking past the last field gives "".
    if (field == n) return std::string(s.substr(from, end - from));
    if (m.pos == std::string_view::npos) return {};
    from = m.pos + m.len;
  }
}

// ---- Characters -----------------------------------------------------------

uint32_t Asc(std::string_view s) {
  if (s.empty()) return 0;
  std::size_t i = 0;
  const char32_t cp = DecodeAt(s, i);
  // A byte that is not valid UTF-8 gives its own value, so a lone FF byte yields 255, as "ÿ" does.
  return cp >= kRawByteBase ? static_cast<uint32_t>(cp - kRawByteBase) : static_cast<uint32_t>(cp);
}

std::string Chr(uint32_t code) {
  // Must come before Encode, which would take a code from 0x110000 up for a raw byte.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  std::string out;
  Encode(code, out);
  return out;
}

std::string Hex(int64_t value) {
  char buf[24];
  // The cast shows negative values in two's complement: -1 gives sixteen "F", 255 gives "FF".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(value), 16);
  (void)ec;
  std::string out(buf, end);
  for (char& c : out)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
  return out;
}

// The -1 for other characters is what ends ScanNumber's digit loop.
int HexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view EndOfLine() noexcept { return "\n"; }

// ---- Numbers --------------------------------------------------------------

double Val(std::string_view s) {
  // The same white space as IsNumeric skips, so that a text IsNumeric
  // accepts reads as its number and not as 0.
  std::size_t i = 0;
  while (i < s.size() && IsWhite(s[i])) ++i;
  // What follows the number is ignored: "12px" reads as 12, though IsNumeric refuses it.
  return ScanNumber(s, i).value;
}

bool IsNumeric(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsWhite(s[i])) ++i;
  const NumberScan r = ScanNumber(s, i);
  if (!r.found) return false;
  std::size_t j = r.end;
  while (j < s.size() && IsWhite(s[j])) ++j;
  // Nothing but white space may follow the number.
  return j == s.size();
}

// Drops group commas from the whole part and leaves the rest to Val: "1,234.5" reads as 1234.5.
// The groups need not have three digits, so "1,2" reads as 12.
double CDbl(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsWhite(s[i])) ++i;
  std::string cleaned(s.substr(0, i));
  std::size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) cleaned.push_back(s[j++]);
  // Group separators count only between digits.
  while (j < s.size() && (IsDigit(s[j]) || (s[j] == ',' && j > i && IsDigit(s[j - 1]) &&
                                            j + 1 < s.size() && IsDigit(s[j + 1])))) {
    if (s[j] != ',') cleaned.push_back(s[j]);
    ++j;
  }
  // From the first character that does not fit, the text is passed on as it is; "1,,2" therefore
  // reads as 1.
  cleaned += s.substr(j);
  return Val(cleaned);
}

std::string Str(double value) {
  // Whole values go through int64_t, which the bound keeps well within range. It is also where
  // ShortestText changes form, so 1e15 gives "1e+15".
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
    return StrInteger(static_cast<int64_t>(value));
  return ShortestText(value);
}

std::string Str(float value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15f)
    return StrInteger(static_cast<int64_t>(value));
  return ShortestText(value);
}

std::string StrInteger(int64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  return std::string(buf, end);
}

std::string Str(bool value) { return value ? "True" : "False"; }

std::string Format(double value, std::string_view pattern) {
  if (pattern.empty()) return Str(value);
  // Split into sections at unescaped ";".
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      // Skips the escaped character, so "\;" stays in its section, where FormatSection drops the
      // backslash.
      ++i;
    } else if (pattern[i] == ';') {
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(pattern.substr(start));
  // The sections are for positive, negative and zero values, and missing ones fall back to the
  // first. NaN also takes the first, as it passes neither test.
  if (sections.size() >= 3 && value == 0) return FormatSection(0.0, sections[2], false);
  // The section gets the magnitude and shows the sign by its own literals: -5 with "0;(0)" gives
  // "(5)".
  if (sections.size() >= 2 && value < 0) return FormatSection(-value, sections[1], true);
  return FormatSection(value, sections[0], false);
}

}  // namespace fw
