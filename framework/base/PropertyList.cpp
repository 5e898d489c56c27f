/*
 * Turns property-list values into XML text and back, and holds the accessors and edits for the
 * values themselves. FromXml parses the text and has ReadValue build values from the elements;
 * ToXml has WriteValue build an element tree, prints it, then puts the source of unknown values in
 * place of their marks. The text helpers work in pairs that must agree, such as FormatDate with
 * ParseDate and EncodeBase64 with DecodeBase64, or a saved list would not read back the same. One
 * class serves every kind: kind_ tells which field counts, and Require refuses access meant for
 * another kind.
 */
#include "framework/base/PropertyList.h"

#include "framework/base/DateTime.h"
#include "framework/base/TimeZone.h"

#include <pugixml.hpp>

#include <unordered_set>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace fw {

namespace {

using Kind = PropertyList::Kind;

// Seconds from 1970-01-01 to 2001-01-01, both GMT.
constexpr int64_t kUnixToAbsolute = 978307200;

// "YYYY-MM-DDTHH:MM:SSZ", with the fraction of the second when there is one,
// written so that it reads back to the very same double.
std::string FormatDate(double absoluteTime) {
  // Floor, not truncation, keeps the fraction from going negative before 2001: -0.25 splits into
  // -1 and 0.75, which is written as 2000-12-31T23:59:59.75Z.
  double whole = std::floor(absoluteTime);
  double fraction = absoluteTime - whole;  // exact: whole is the integral part
  // The framework's calendar reads the fields; it refuses instants beyond
  // the years it holds rather than writing garbage.
  const DateTime t(whole + double(kUnixToAbsolute), TimeZone::GMT());
  // Years before 0 and after 9999 keep every digit and their sign, so that
  // they read back as they were.
  char buf[64];
  // The sign is written apart from the digits because %04d counts a minus in its width: year -5
  // must come out as -0005, since ReadYear wants four digits after the sign.
  std::snprintf(buf, sizeof buf, "%s%04d-%02d-%02dT%02d:%02d:%02d", t.Year() < 0 ? "-" : "",
                t.Year() < 0 ? -t.Year() : t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(),
                t.Second());
  std::string out = buf;
  if (fraction > 0) {
    char f[64];
    auto r = std::to_chars(f, f + sizeof f, fraction, std::chars_format::fixed);
    std::string digits(f, r.ptr);  // "0.75"
    // Only the part from the point on is added, as the whole seconds are already written: "0.75"
    // adds ".75".
    if (digits.size() > 1 && digits[0] == '0') out += digits.substr(1);
  }
  return out + "Z";
}

// Reads exactly count digits and moves pos only on success. No sign or space is accepted, so the
// numbers it yields are never negative and ParseDate need not test for that.
bool ReadDigits(std::string_view s, size_t& pos, size_t count, int64_t& out) {
  if (pos + count > s.size()) return false;
  out = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += count;
  return true;
}

// Four digits or more: the years beyond 9999 that FormatDate writes.
bool ReadYear(std::string_view s, size_t& pos, int64_t& out) {
  size_t end = pos;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  // Nine digits at most, so that the year still fits the int that ParseDate passes to DateTime.
  if (end - pos < 4 || end - pos > 9) return false;
  return ReadDigits(s, pos, end - pos, out);
}

// Steps over c when it is next and leaves pos alone otherwise, so ParseDate can try one form and
// then another at the same place.
bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

// Reads a date alone or a date with a time and a zone, into seconds from 2001.
// "2001-01-02T00:00:00+01:00" gives one day less one hour, 82800. absoluteTime is set only when
// the whole text is accepted.
bool ParseDate(std::string_view s, double& absoluteTime) {
  size_t pos = 0;
  // The time fields start at zero, so a date without a time means midnight GMT.
  int64_t y, mo, d, h = 0, mi = 0, sec = 0;
  bool negative = !s.empty() && s[0] == '-';
  if (negative || (!s.empty() && s[0] == '+')) ++pos;
  if (!ReadYear(s, pos, y) || !Expect(s, pos, '-') || !ReadDigits(s, pos, 2, mo) ||
      !Expect(s, pos, '-') || !ReadDigits(s, pos, 2, d)) {
    return false;
  }
  if (negative) y = -y;
  double fraction = 0;
  int64_t offset = 0;
  if (pos < s.size()) {
    if (!Expect(s, pos, 'T') || !ReadDigits(s, pos, 2, h) || !Expect(s, pos, ':') ||
        !ReadDigits(s, pos, 2, mi) || !Expect(s, pos, ':') || !ReadDigits(s, pos, 2, sec)) {
      return false;
    }
    if (pos < s.size() && s[pos] == '.') {
      size_t start = pos;
      ++pos;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
      if (pos == start + 1) return false;
      // The fraction is read apart from the whole seconds: for "05.75Z", start is at the point and
      // digits becomes "0.75".
      std::string digits = "0" + std::string(s.substr(start, pos - start));
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
      if (r.ec != std::errc()) return false;
    }
    // Once there is a time, a zone must follow: "+01:30", "+0130" and "+01" are all read, or else
    // a plain Z.
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
      int sign = s[pos] == '-' ? -1 : 1;
      ++pos;
      int64_t oh, om = 0;
      if (!ReadDigits(s, pos, 2, oh)) return false;
      if (pos < s.size() && s[pos] == ':') ++pos;
      if (pos < s.size() && !ReadDigits(s, pos, 2, om)) return false;
      // Holds how far local time is ahead of GMT, so it is subtracted below: "+01:30" is 5400.
      offset = sign * (oh * 3600 + om * 60);
    } else if (!Expect(s, pos, 'Z')) {
      return false;
    }
    // Text left over after the zone makes the whole date damaged.
    if (pos != s.size()) return false;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return false;
  // Counted from the first of the month, so that a day beyond the month's
  // end (and a leap second) carries over as it always did.
  int64_t monthStart;
  try {
    monthStart = DateTime(int(y), int(mo), 1, 0, 0, 0, 0, TimeZone::GMT()).WholeSecondsFrom1970();
  } catch (const InvalidArgumentException&) {
    return false;  // beyond the years a date holds: a damaged value, not a damaged list
  }
  // The day is added as a count of days, so 2001-02-30 is 29 days after 1 February, which is 2
  // March.
  int64_t epochSeconds = monthStart + (d - 1) * 86400 + h * 3600 + mi * 60 + sec - offset;
  // The epoch is moved in whole numbers and the fraction added last, the reverse of the split in
  // FormatDate: -1 and 0.75 give -0.25 again.
  absoluteTime = static_cast<double>(epochSeconds - kUnixToAbsolute) + fraction;
  return true;
}

// No end-of-line normalisation: a string holding "\r\n" reads back as it
// was written. Whitespace alone is kept where it is a value's whole text.
constexpr unsigned kParseOptions =
    (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;

// The place of a character is the six-bit value it stands for; DecodeBase64 works out the same
// mapping from character ranges, so the two must match.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes each three bytes as four characters, in one line without breaks. The reserve rounds up to
// whole groups: 5 bytes need (5 + 2) / 3 * 4 = 8 characters.
std::string EncodeBase64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap to a huge number for fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The uint8_t casts matter where char is signed: a byte of 0x80 or more would otherwise spread
    // its sign over the bits of its neighbours.
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One byte is left. 0x4D becomes 0x4D0000, whose top two groups of six bits are 19 and 16, so
  // "TQ==" is written.
  if (i + 1 == bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Gathers six bits a character and gives out a byte whenever eight are there. "TQ==" brings 12
// bits: the top eight are 0x4D and the last four are dropped. It appends to out, which may hold
// part of the bytes when the result is false.
bool DecodeBase64(std::string_view text, std::string& out) {
  uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    // Once a "=" has been seen, only more of them or whitespace may follow.
    if (padding) return false;
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      return false;
    // acc is never cleared: old bits move out at the top, and the 0xff mask below picks just the
    // new byte.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return true;
}

std::string FormatReal(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "+infinity" : "-infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
  return std::string(buf, r.ptr);
}

// The spelled-out values include the ones FormatReal writes. A number must fill the whole text, so
// "1.5x" is refused, as is one outside the range of a double.
bool ParseReal(std::string_view s, double& out) {
  if (s == "nan") return out = std::numeric_limits<double>::quiet_NaN(), true;
  if (s == "+infinity" || s == "infinity" || s == "inf" || s == "+inf")
    return out = std::numeric_limits<double>::infinity(), true;
  if (s == "-infinity" || s == "-inf") return out = -std::numeric_limits<double>::infinity(), true;
  // from_chars takes a leading minus but no plus, so the plus goes first.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseInteger(std::string_view s, int64_t& out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return true;
  // Some writers put unsigned values above the signed range; keep their bits.
  uint64_t u;
  auto ru = std::from_chars(s.data(), s.data() + s.size(), u);
  if (ru.ec == std::errc() && ru.ptr == s.data() + s.size()) {
    // 18446744073709551615 becomes -1, for example, and is written back as -1.
    out = static_cast<int64_t>(u);
    return true;
  }
  return false;
}

// The XML form has only text for a key, so a key of another kind reads back as a string: integer 1
// becomes "1".
std::string KeyText(const PropertyList& key) {
  switch (key.GetKind()) {
    case Kind::String:
    case Kind::URL:
    case Kind::UUID: return key.StringValue();
    case Kind::Integer: return std::to_string(key.IntegerValue());
    case Kind::Real: return FormatReal(key.DoubleValue());
    case Kind::Boolean: return key.BooleanValue() ? "True" : "False";
    case Kind::Date: return FormatDate(key.AbsoluteTime());
    default: return key.TypeDescription();
  }
}

// An unknown value goes back as the element it was read from.
bool Writable(const Ref<PropertyList>& v) {
  // Callers leave out a value that fails this test, and in a dictionary its key as well, so that
  // written keys and values keep alternating.
  return v && (v->GetKind() != Kind::Unknown || !v->SourceXml().empty());
}

// An unknown value's element is written back exactly as it was read: the
// tree holds a placeholder for it, and the text replaces the placeholder
// once the tree is printed. Parsed into the tree it would be re-indented,
// and a deep one would grow on every save.
constexpr char kRawMark[] = "fw-raw-subtree";

// Adds v under parent, going down into containers by recursion. Each mark put into the tree must
// be matched by one push to raws in the same order, because ToXml pairs them by position alone.
void WriteValue(pugi::xml_node parent, const PropertyList& v, std::vector<const std::string*>& raws) {
  auto text = [&](const char* name, const std::string& content) {
    parent.append_child(name).append_child(pugi::node_pcdata).set_value(content.c_str());
  };
  switch (v.GetKind()) {
    case Kind::String:
    case Kind::URL:
    case Kind::UUID: text("string", v.StringValue()); break;
    case Kind::Integer: text("integer", std::to_string(v.IntegerValue())); break;
    case Kind::Real: text("real", FormatReal(v.DoubleValue())); break;
    // The element's name is the value here; it has no text.
    case Kind::Boolean: parent.append_child(v.BooleanValue() ? "true" : "false"); break;
    case Kind::Date: text("date", FormatDate(v.AbsoluteTime())); break;
    case Kind::Data: text("data", EncodeBase64(v.DataValue())); break;
    case Kind::Array: {
      auto a = parent.append_child("array");
      for (int64_t i = 0; i < v.Count(); ++i) {
        auto item = v.Item(i);
        if (Writable(item)) WriteValue(a, *item, raws);
      }
      break;
    }
    case Kind::Dictionary: {
      auto d = parent.append_child("dict");
      for (int64_t i = 0; i < v.Count(); ++i) {
        auto key = v.Key(i);
        auto value = v.ValueAt(i);
        if (!key || !Writable(value)) continue;
        d.append_child("key").append_child(pugi::node_pcdata).set_value(KeyText(*key).c_str());
        WriteValue(d, *value, raws);
      }
      break;
    }
    case Kind::Unknown: {
      const std::string& xml = v.SourceXml();
      if (!xml.empty()) {
        parent.append_child(pugi::node_pi).set_name(kRawMark);
        // A pointer, not a copy: the text belongs to the value being written, which has to stay
        // unchanged until ToXml has used it.
        raws.push_back(&xml);
      }
      break;
    }
  }
}

// Joins the text directly inside the element, which a CDATA section splits into several nodes:
// "a<![CDATA[<]]>b" gives "a<b". Text within child elements is passed over.
std::string TextOf(pugi::xml_node n) {
  std::string out;
  for (auto c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  }
  return out;
}

// Used for numbers and dates, where surrounding whitespace carries no meaning. Strings and keys
// are read untrimmed, as theirs is part of the value.
std::string Trimmed(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// A text the parser would not give back on reading the element again: an
// empty one (it held only "&#0;", which a C string cannot keep), or one of
// whitespace alone beside other nodes, which the parser keeps only as an
// element's whole text (it held whitespace and "&#0;").
bool Unstable(pugi::xml_node c) {
  if (c.type() != pugi::node_pcdata) return false;
  const char* v = c.value();
  if (*v == '\0') return true;
  if (std::string_view(v).find_first_not_of(" \t\r\n") != std::string_view::npos) return false;
  return c.previous_sibling() || c.next_sibling();
}

// Looks through all levels and stops at the first find, so that SourceOf makes a copy only when
// there is something to drop.
bool HasUnstableText(pugi::xml_node n) {
  for (auto c = n.first_child(); c; c = c.next_sibling()) {
    if (Unstable(c) || (c.type() == pugi::node_element && HasUnstableText(c))) return true;
  }
  return false;
}

void DropUnstableText(pugi::xml_node n) {
  for (auto c = n.first_child(); c;) {
    // Fetched before the removal, after which c can no longer lead to its neighbour.
    auto next = c.next_sibling();
    if (Unstable(c)) {
      // Removal takes effect at once, so later texts are judged by the neighbours still there:
      // whitespace after a dropped empty text may now stand alone and stay.
      n.remove_child(c);
    } else if (c.type() == pugi::node_element) {
      DropUnstableText(c);
    }
    c = next;
  }
}

// The element as text, for an unknown value to be written back unchanged.
// Texts that would not read back go first, so what is written once reads
// back and writes out the same.
std::string SourceOf(pugi::xml_node n) {
  struct Writer final : pugi::xml_writer {
    std::string out;
    // The printer may hand over its output in several pieces, so each is appended.
    void write(const void* data, size_t size) override {
      out.append(static_cast<const char*>(data), size);
    }
  } w;
  if (HasUnstableText(n)) {
    // The texts are dropped from a copy, leaving the loaded document as it was.
    pugi::xml_document copy;
    pugi::xml_node element = copy.append_copy(n);
    DropUnstableText(element);
    element.print(w, "", pugi::format_raw, pugi::encoding_utf8);
  } else {
    // format_raw adds no indents or line breaks, which would otherwise become part of the kept
    // element.
    n.print(w, "", pugi::format_raw, pugi::encoding_utf8);
  }
  return w.out;
}

}  // namespace

// Reading adds each key once, checked against the keys seen so far in one
// hash set: a list of many keys reads in time that grows with its size.
struct PropertyListReader {
  // Fills entries_ directly instead of calling Add, whose FindKey walks the entries: 10,000
  // different keys would take about 50 million comparisons. seen must therefore belong to this one
  // dictionary and start empty along with it.
  static void AddChecked(PropertyList& d, std::unordered_set<std::string>& seen, Ref<PropertyList> key,
                         Ref<PropertyList> value) {
    // Keys read from the XML form are strings; the first of equal ones wins.
    if (key && !seen.insert(key->text_).second) return;
    // An entry with a nil key is never a duplicate, so several can stand in one dictionary.
    d.entries_.emplace_back(std::move(key), std::move(value));
  }
};

namespace {

// Turns one element into a value. Content that cannot be read gives an Unknown value holding the
// element's source rather than an exception, so its neighbours are still read. depth is 0 for the
// list's own value and grows by one for each container.
Ref<PropertyList> ReadValue(pugi::xml_node n, int depth) {
  std::string name = n.name();
  // A lambda, so that the element is printed back to text only when reading has failed.
  auto damaged = [&] { return PropertyList::NewUnknown("damaged " + name, SourceOf(n)); };
  // Deeper than any real list; a hostile file must not exhaust the stack.
  if (depth > 512) return PropertyList::NewUnknown("too deeply nested " + name, SourceOf(n));
  if (name == "string") return PropertyList::NewString(TextOf(n));
  if (name == "integer") {
    int64_t v;
    return ParseInteger(Trimmed(TextOf(n)), v) ? PropertyList::NewInteger(v) : damaged();
  }
  if (name == "real") {
    double v;
    return ParseReal(Trimmed(TextOf(n)), v) ? PropertyList::NewReal(v) : damaged();
  }
  if (name == "true") return PropertyList::NewBoolean(true);
  if (name == "false") return PropertyList::NewBoolean(false);
  if (name == "date") {
    double v;
    return ParseDate(Trimmed(TextOf(n)), v) ? PropertyList::NewDate(v) : damaged();
  }
  if (name == "data") {
    std::string bytes;
    return DecodeBase64(TextOf(n), bytes) ? PropertyList::NewData(std::move(bytes)) : damaged();
  }
  if (name == "array") {
    auto a = PropertyList::NewArray();
    for (auto c = n.first_child(); c; c = c.next_sibling()) {
      // Only elements count as items; text between them is ignored.
      if (c.type() == pugi::node_element) a->Append(ReadValue(c, depth + 1));
    }
    return a;
  }
  if (name == "dict") {
    auto d = PropertyList::NewDictionary();
    std::unordered_set<std::string> seen;
    auto add = [&](Ref<PropertyList> k, Ref<PropertyList> v) {
      PropertyListReader::AddChecked(*d, seen, std::move(k), std::move(v));
    };
    // Holds a key until its value comes. Two keys "a" and "b" followed by integer 1 give the
    // entries (a, nil) and (b, 1).
    Ref<PropertyList> key;
    bool haveKey = false;
    for (auto c = n.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      if (std::string_view(c.name()) == "key") {
        if (haveKey) add(key, nullptr);  // a key without its value
        key = PropertyList::NewString(TextOf(c));
        haveKey = true;
        continue;
      }
      // A value without a key keeps a nil key: the caller skips it.
      add(haveKey ? key : nullptr, ReadValue(c, depth + 1));
      // Cleared after each value, so that a second value in a row does not take over the same key.
      key = nullptr;
      haveKey = false;
    }
    // A key at the very end, with no value after it, is kept too.
    if (haveKey) add(key, nullptr);
    return d;
  }
  return PropertyList::NewUnknown(name, SourceOf(n));
}

}  // namespace

// As in the other factories, the kind is fixed here and only the field that kind uses is filled;
// the rest keep their defaults.
Ref<PropertyList> PropertyList::NewString(std::string text) {
  auto v = New<PropertyList>(Private{}, Kind::String);
  v->text_ = std::move(text);
  return v;
}

Ref<PropertyList> PropertyList::NewInteger(int64_t value) {
  auto v = New<PropertyList>(Private{}, Kind::Integer);
  v->integer_ = value;
  return v;
}

Ref<PropertyList> PropertyList::NewReal(double value) {
  auto v = New<PropertyList>(Private{}, Kind::Real);
  v->real_ = value;
  return v;
}

// The rounding happened when the argument became a float, and widening keeps it: 0.1 is held, and
// written, as 0.10000000149011612.
Ref<PropertyList> PropertyList::NewSingle(float value) {
  return NewReal(static_cast<double>(value));
}

Ref<PropertyList> PropertyList::NewBoolean(bool value) {
  auto v = New<PropertyList>(Private{}, Kind::Boolean);
  v->boolean_ = value;
  return v;
}

// Shares real_ with reals, but the kind keeps them apart: DoubleValue refuses a date and
// AbsoluteTime refuses a real.
Ref<PropertyList> PropertyList::NewDate(double absoluteTime) {
  auto v = New<PropertyList>(Private{}, Kind::Date);
  v->real_ = absoluteTime;
  return v;
}

// The bytes sit in text_ with their length, so zero bytes among them are kept.
Ref<PropertyList> PropertyList::NewData(std::string bytes) {
  auto v = New<PropertyList>(Private{}, Kind::Data);
  v->text_ = std::move(bytes);
  return v;
}

Ref<PropertyList> PropertyList::NewArray() { return New<PropertyList>(Private{}, Kind::Array); }

Ref<PropertyList> PropertyList::NewDictionary() {
  return New<PropertyList>(Private{}, Kind::Dictionary);
}

// Written as a string element, as a UUID is, so after a save and a read it is a String and no
// longer Equals the value it came from.
Ref<PropertyList> PropertyList::NewURL(std::string url) {
  auto v = New<PropertyList>(Private{}, Kind::URL);
  v->text_ = std::move(url);
  return v;
}

Ref<PropertyList> PropertyList::NewUUID(std::string text) {
  auto v = New<PropertyList>(Private{}, Kind::UUID);
  v->text_ = std::move(text);
  return v;
}

// text_ holds the type name here, not content, which is why StringValue refuses an Unknown value.
Ref<PropertyList> PropertyList::NewUnknown(std::string typeName, std::string xml) {
  auto v = New<PropertyList>(Private{}, Kind::Unknown);
  v->text_ = std::move(typeName);
  v->source_ = std::move(xml);
  return v;
}

std::string PropertyList::TypeDescription() const {
  switch (kind_) {
    case Kind::String: return "string";
    case Kind::Integer: return "integer";
    case Kind::Real: return "real";
    case Kind::Boolean: return "boolean";
    case Kind::Date: return "date";
    case Kind::Data: return "data";
    case Kind::Array: return "array";
    case Kind::Dictionary: return "dictionary";
    case Kind::URL: return "url";
    case Kind::UUID: return "uuid";
    case Kind::Unknown: return text_;
  }
  return {};
}

// The check that accessors and edits make before touching a field. what completes the message, as
// in "PropertyList: a string value has no date."
void PropertyList::Require(Kind kind, const char* what) const {
  if (kind_ != kind) {
    throw TypeMismatchException(std::string("PropertyList: a ") + TypeDescription() +
                                " value has no " + what + ".");
  }
}

// The reference points into this value and is good only as long as the value lives.
const std::string& PropertyList::StringValue() const {
  if (kind_ == Kind::URL || kind_ == Kind::UUID) return text_;
  Require(Kind::String, "text");
  return text_;
}

int64_t PropertyList::IntegerValue() const {
  if (kind_ == Kind::Real) {
    // Converting a double beyond the int64_t range is undefined, so such values go to the nearest
    // limit. The test is negated so that NaN, which fails every comparison, is caught too and
    // gives the maximum.
    if (!(std::fabs(real_) < 9.2e18))
      return real_ < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(real_);
  }
  Require(Kind::Integer, "integer value");
  return integer_;
}

double PropertyList::DoubleValue() const {
  // Integers beyond 2^53 may be rounded here, since a double cannot hold them all.
  if (kind_ == Kind::Integer) return static_cast<double>(integer_);
  Require(Kind::Real, "real value");
  return real_;
}

bool PropertyList::BooleanValue() const {
  Require(Kind::Boolean, "Boolean value");
  return boolean_;
}

double PropertyList::AbsoluteTime() const {
  Require(Kind::Date, "date");
  return real_;
}

const std::string& PropertyList::DataValue() const {
  Require(Kind::Data, "bytes");
  return text_;
}

int64_t PropertyList::Count() const {
  if (kind_ == Kind::Array) return static_cast<int64_t>(items_.size());
  Require(Kind::Dictionary, "entries");
  return static_cast<int64_t>(entries_.size());
}

Ref<PropertyList> PropertyList::Item(int64_t index) const {
  Require(Kind::Array, "items");
  // Tested while still signed: a negative index cast to size_t would become a huge one.
  if (index < 0 || index >= Count()) {
    throw OutOfBoundsException("PropertyList.Item: index " + std::to_string(index) +
                               " out of range.");
  }
  return items_[static_cast<size_t>(index)];
}

// The array holds a reference to the item, not a copy, so a later change to a nested container
// shows here too.
void PropertyList::Append(Ref<PropertyList> item) {
  Require(Kind::Array, "items");
  items_.push_back(std::move(item));
}

Ref<PropertyList> PropertyList::Key(int64_t index) const {
  Require(Kind::Dictionary, "keys");
  if (index < 0 || index >= Count()) {
    throw OutOfBoundsException("PropertyList.Key: index " + std::to_string(index) +
                               " out of range.");
  }
  return entries_[static_cast<size_t>(index)].first;
}

Ref<PropertyList> PropertyList::ValueAt(int64_t index) const {
  Require(Kind::Dictionary, "values");
  if (index < 0 || index >= Count()) {
    throw OutOfBoundsException("PropertyList.ValueAt: index " + std::to_string(index) +
                               " out of range.");
  }
  return entries_[static_cast<size_t>(index)].second;
}

// Integer 1 and real 1.0 are the same key, while string "1" is a different one. A NaN key matches
// nothing here, not even another NaN, though Equals takes two of them as equal.
bool PropertyList::SameKey(const PropertyList& other) const {
  auto numeric = [](Kind k) { return k == Kind::Integer || k == Kind::Real; };
  if (numeric(kind_) && numeric(other.kind_)) {
    // Two integers are compared exactly: as doubles, 9007199254740992 and 9007199254740993 would
    // be one key.
    if (kind_ == Kind::Integer && other.kind_ == Kind::Integer) return integer_ == other.integer_;
    return DoubleValue() == other.DoubleValue();
  }
  return Equals(other);
}

// Gives the first match in entry order, or -1, passing over nil keys. It does not check the kind,
// so callers do that first.
int64_t PropertyList::FindKey(const PropertyList& key) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const auto& k = entries_[i].first;
    if (k && k->SameKey(key)) return static_cast<int64_t>(i);
  }
  return -1;
}

// Compares the text directly, without making a key object, and matches String keys only. Nil can
// also mean that the key is there without a value.
Ref<PropertyList> PropertyList::Lookup(std::string_view key) const {
  Require(Kind::Dictionary, "entries");
  for (const auto& [k, v] : entries_) {
    if (k && k->kind_ == Kind::String && k->text_ == key) return v;
  }
  return nullptr;
}

Ref<PropertyList> PropertyList::Lookup(const Ref<PropertyList>& key) const {
  Require(Kind::Dictionary, "entries");
  if (!key) return nullptr;
  auto i = FindKey(*key);
  return i < 0 ? nullptr : entries_[static_cast<size_t>(i)].second;
}

// A nil key is always appended. Each call searches the entries already held, so filling a large
// dictionary this way slows down as it grows.
void PropertyList::Add(Ref<PropertyList> key, Ref<PropertyList> value) {
  Require(Kind::Dictionary, "entries");
  if (key && FindKey(*key) >= 0) return;
  entries_.emplace_back(std::move(key), std::move(value));
}

void PropertyList::Set(Ref<PropertyList> key, Ref<PropertyList> value) {
  Require(Kind::Dictionary, "entries");
  if (key) {
    auto i = FindKey(*key);
    if (i >= 0) {
      // Only the value changes: the entry keeps its place and its first key, so setting under real
      // 1.0 leaves an integer key 1 as it is.
      entries_[static_cast<size_t>(i)].second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

void PropertyList::Set(std::string_view key, Ref<PropertyList> value) {
  Set(NewString(std::string(key)), std::move(value));
}

bool PropertyList::Remove(std::string_view key) {
  Require(Kind::Dictionary, "entries");
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first && it->first->kind_ == Kind::String && it->first->text_ == key) {
      // The entries behind it move up by one, so indexes held for Key and ValueAt no longer fit.
      // The erase also ends the use of it, hence the immediate return.
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

// Order counts in dictionaries as in arrays: the same entries added in another order are not
// equal.
bool PropertyList::Equals(const PropertyList& other) const {
  if (kind_ != other.kind_) return false;
  auto same = [](const Ref<PropertyList>& a, const Ref<PropertyList>& b) {
    if (!a || !b) return !a && !b;
    return a->Equals(*b);
  };
  switch (kind_) {
    case Kind::Integer: return integer_ == other.integer_;
    case Kind::Real:
    // NaN differs from itself under ==, so two of them are matched by hand; otherwise a value
    // holding one would not equal itself.
    case Kind::Date: return real_ == other.real_ || (std::isnan(real_) && std::isnan(other.real_));
    case Kind::Boolean: return boolean_ == other.boolean_;
    case Kind::Array:
      if (items_.size() != other.items_.size()) return false;
      for (size_t i = 0; i < items_.size(); ++i) {
        if (!same(items_[i], other.items_[i])) return false;
      }
      return true;
    case Kind::Dictionary:
      if (entries_.size() != other.entries_.size()) return false;
      for (size_t i = 0; i < entries_.size(); ++i) {
        if (!same(entries_[i].first, other.entries_[i].first) ||
            !same(entries_[i].second, other.entries_[i].second)) {
          return false;
        }
      }
      return true;
    // The kinds that live in text_. source_ is empty except for Unknown values, where the kept
    // elements must match as well.
    default: return text_ == other.text_ && source_ == other.source_;
  }
}

namespace {
struct StringWriter final : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};
}  // namespace

std::string PropertyList::ToXml() const {
  pugi::xml_document doc;
  // Made as a node of the tree, so it is printed even though save is told to add no declaration of
  // its own.
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto plist = doc.append_child("plist");
  plist.append_attribute("version") = "1.0";
  std::vector<const std::string*> raws;
  // An unknown value read from a file goes back as it stood, as it does
  // inside a container; one made in the program has nothing to write.
  if (kind_ != Kind::Unknown || !SourceXml().empty()) WriteValue(plist, *this, raws);
  StringWriter w;
  doc.save(w, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  // Without unknown values there are no marks to replace, and the printed text is the result.
  if (raws.empty()) return w.out;
  // Placeholders stand in document order; text and names never print as one
  // (a "<" in them is escaped).
  std::string mark = "<?";
  mark += kRawMark;
  mark += "?>";
  std::string out;
  out.reserve(w.out.size());
  std::size_t from = 0;
  for (const std::string* raw : raws) {
    // The search runs over the printed text, while the replacements go into out. A mark that
    // happens to stand inside a kept element is therefore never taken for a placeholder.
    const std::size_t at = w.out.find(mark, from);
    if (at == std::string::npos) break;
    out.append(w.out, from, at - from);
    out += *raw;
    from = at + mark.size();
  }
  // The rest after the last mark, with the closing tags.
  out.append(w.out, from, std::string::npos);
  return out;
}

// The parsed tree lives only during this call; ReadValue copies what it needs into the values, so
// the result does not depend on it or on text.
Ref<PropertyList> PropertyList::FromXml(std::string_view text) {
  pugi::xml_document doc;
  auto result = doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
  if (!result) {
    throw XmlException(std::string("Property list is no well-formed XML: ") + result.description(),
                       static_cast<int32_t>(result.status));
  }
  auto root = doc.document_element();
  if (std::string_view(root.name()) != "plist") {
    throw UnsupportedFormatException("XML document is no property list (root element \"" +
                                     std::string(root.name()) + "\").");
  }
  pugi::xml_node value;
  for (auto c = root.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    // An element is already held, so this is a second one. The list is refused before anything is
    // read, rather than one of the values being dropped unnoticed.
    if (value) throw UnsupportedFormatException("Property list holds more than one value.");
    value = c;
  }
  if (!value) throw UnsupportedFormatException("Property list holds no value.");
  return ReadValue(value, 0);
}

}  // namespace fw
