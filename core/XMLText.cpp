/*
 * Converts between raw bytes and the escaped spellings found in stored text, and reads integers
 * without a detour through floating point where it can. The functions share no state beyond one
 * constant lookup table, so they can be called in any order. Both decoders copy through what they
 * cannot interpret, so malformed input yields text and not an error. IntegerOf tries an exact
 * parse first and leaves fractions, exponents and unparsable text to fw::Val and TruncateToInt64.
 */
#include "core/XMLText_p.h"

#include "core/UniversalExtension.h"
#include "framework/base/Text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace xmltext {

namespace {

// The lead byte marks the length and each following byte carries six bits: 0x20AC takes the third
// branch and gives E2 82 AC. Nothing is checked here, so the caller must rule out surrogates and
// values above 0x10FFFF.
void AppendUTF8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The keys are views of string literals, so they stay valid as long as the table. Lookup is
// case-sensitive: "dagger" is 8224, "Dagger" 8225.
const std::unordered_map<std::string_view, uint32_t>& NamedReferences() {
  static const std::unordered_map<std::string_view, uint32_t> table = {
      {"quot", 34},     {"amp", 38},      {"apos", 39},     {"lt", 60},       {"gt", 62},
      {"nbsp", 160},    {"iexcl", 161},   {"cent", 162},    {"pound", 163},   {"curren", 164},
      {"yen", 165},     {"brvbar", 166},  {"sect", 167},    {"uml", 168},     {"copy", 169},
      {"ordf", 170},    {"laquo", 171},   {"not", 172},     {"shy", 173},     {"reg", 174},
      {"macr", 175},    {"deg", 176},     {"plusmn", 177},  {"sup2", 178},    {"sup3", 179},
      {"acute", 180},   {"micro", 181},   {"para", 182},    {"middot", 183},  {"cedil", 184},
      {"sup1", 185},    {"ordm", 186},    {"raquo", 187},   {"frac14", 188},  {"frac12", 189},
      {"frac34", 190},  {"iquest", 191},  {"Agrave", 192},  {"Aacute", 193},  {"Acirc", 194},
      {"Atilde", 195},  {"Auml", 196},    {"Aring", 197},   {"AElig", 198},   {"Ccedil", 199},
      {"Egrave", 200},  {"Eacute", 201},  {"Ecirc", 202},   {"Euml", 203},    {"Igrave", 204},
      {"Iacute", 205},  {"Icirc", 206},   {"Iuml", 207},    {"ETH", 208},     {"Ntilde", 209},
      {"Ograve", 210},  {"Oacute", 211},  {"Ocirc", 212},   {"Otilde", 213},  {"Ouml", 214},
      {"times", 215},   {"Oslash", 216},  {"Ugrave", 217},  {"Uacute", 218},  {"Ucirc", 219},
      {"Uuml", 220},    {"Yacute", 221},  {"THORN", 222},   {"szlig", 223},   {"agrave", 224},
      {"aacute", 225},  {"acirc", 226},   {"atilde", 227},  {"auml", 228},    {"aring", 229},
      {"aelig", 230},   {"ccedil", 231},  {"egrave", 232},  {"eacute", 233},  {"ecirc", 234},
      {"euml", 235},    {"igrave", 236},  {"iacute", 237},  {"icirc", 238},   {"iuml", 239},
      {"eth", 240},     {"ntilde", 241},  {"ograve", 242},  {"oacute", 243},  {"ocirc", 244},
      {"otilde", 245},  {"ouml", 246},    {"divide", 247},  {"oslash", 248},  {"ugrave", 249},
      {"uacute", 250},  {"ucirc", 251},   {"uuml", 252},    {"yacute", 253},  {"thorn", 254},
      {"yuml", 255},    {"OElig", 338},   {"oelig", 339},   {"Scaron", 352},  {"scaron", 353},
      {"Yuml", 376},    {"fnof", 402},    {"circ", 710},    {"tilde", 732},   {"ensp", 8194},
      {"emsp", 8195},   {"thinsp", 8201}, {"zwnj", 8204},   {"zwj", 8205},    {"lrm", 8206},
      {"rlm", 8207},    {"ndash", 8211},  {"mdash", 8212},  {"lsquo", 8216},  {"rsquo", 8217},
      {"sbquo", 8218},  {"ldquo", 8220},  {"rdquo", 8221},  {"bdquo", 8222},  {"dagger", 8224},
      {"Dagger", 8225}, {"bull", 8226},   {"hellip", 8230}, {"permil", 8240}, {"prime", 8242},
      {"Prime", 8243},  {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254},  {"frasl", 8260},
      {"euro", 8364},   {"trade", 8482},  {"larr", 8592},   {"uarr", 8593},   {"rarr", 8594},
      {"darr", 8595},   {"harr", 8596},   {"hearts", 9829}, {"diams", 9830},  {"spades", 9824},
      {"clubs", 9827},
  };
  return table;
}

}  // namespace

std::string EncodeURL(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    // Where char is signed, a byte from 0x80 up would be negative and index before kHex; unsigned,
    // 0xE9 splits into 14 and 9 and gives "%E9".
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string DecodeURL(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape cut off by the end of the text, such as "%4", is copied literally. Output is not
    // scanned again, so "%2541" becomes "%41" and not "A".
    if (text[i] == '%' && i + 2 < text.size() && fw::HexDigitValue(text[i + 1]) >= 0 &&
        fw::HexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(fw::HexDigitValue(text[i + 1]) * 16 + fw::HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string DecodeHTML(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    auto semi = text.find(';', i + 1);
    // A semicolon more than 12 bytes away is taken as ordinary punctuation, which leaves room for
    // names of up to 11 bytes.
    if (semi == std::string_view::npos || semi - i > 12) {
      out += text[i];
      continue;
    }
    std::string_view name = text.substr(i + 1, semi - i - 1);
    uint32_t cp = 0;
    bool ok = false;
    if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      std::string_view digits = name.substr(hex ? 2 : 1);
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      // The whole digit run must be consumed, so "&#12x;" fails, as does a number too large for 32
      // bits. Zero and the surrogates D800 to DFFF are refused too.
      ok = !digits.empty() && r.ec == std::errc() && r.ptr == digits.data() + digits.size() &&
           cp > 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    } else {
      auto it = NamedReferences().find(name);
      if (it != NamedReferences().end()) {
        cp = it->second;
        ok = true;
      }
    }
    // Just the ampersand is copied and scanning resumes right after it, so in "a & b &amp; c" the
    // failed first match does not swallow the real reference.
    if (!ok) {
      out += text[i];
      continue;
    }
    AppendUTF8(out, cp);
    // Continues after the semicolon, which keeps decoding to a single pass: "&amp;lt;" gives
    // "&lt;".
    i = semi;
  }
  return UniversalExtension::EnsureUTF8EncodingTVX(out);
}

int64_t IntegerOf(std::string_view text) {
  std::string_view t = text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  // std::from_chars accepts a minus sign but no plus.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  int64_t exact = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), exact);
  // Digits alone, or digits that end where no fraction or exponent follows.
  if (r.ec == std::errc() &&
      (r.ptr == t.data() + t.size() || (*r.ptr != '.' && *r.ptr != 'e' && *r.ptr != 'E'))) {
    return exact;
  }
  // "12.9" stops at the point and arrives here to be truncated to 12, while "12abc" has already
  // returned 12. Digits too long for 64 bits also land here and are clamped.
  return TruncateToInt64(fw::Val(text));
}

int64_t TruncateToInt64(double v) {
  if (std::isnan(v)) return 0;
  // Converting an out-of-range double to an integer is undefined, so the limits come first. The
  // bound is 2^63 itself, because a double cannot hold 2^63 - 1.
  if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

}  // namespace xmltext
