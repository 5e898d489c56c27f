#include "core/UniversalExtension.h"

#include "core/CoreFoundationExtension.h"
#include "core/XMLText_p.h"
#include "framework/base/Dictionary.h"
#include "framework/base/Exceptions.h"
#include "framework/base/PropertyList.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"

#include <algorithm>
#include <cmath>

namespace UniversalExtension {

namespace {

// Untagged bytes count as UTF-16 only when they plainly are: a byte-order
// mark, or characters whose high byte is zero. Any even run of Latin-1 bytes
// is formally valid UTF-16 and would otherwise turn into CJK text.
bool PlainlyUTF16(std::string_view bytes, bool littleEndian) {
  if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
  fw::TextEncoding enc = littleEndian ? fw::TextEncoding::UTF16LE() : fw::TextEncoding::UTF16BE();
  if (!enc.IsValidData(bytes)) return false;
  auto b0 = static_cast<unsigned char>(bytes[0]);
  auto b1 = static_cast<unsigned char>(bytes[1]);
  if (littleEndian ? (b0 == 0xFF && b1 == 0xFE) : (b0 == 0xFE && b1 == 0xFF)) return true;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char low = littleEndian ? bytes[i] : bytes[i + 1];
    char high = littleEndian ? bytes[i + 1] : bytes[i];
    if (high == '\0' && low != '\0') return true;
  }
  return false;
}

}  // namespace

std::string JoinIntegerArrayTVX(const std::vector<int64_t>& values, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += separator;
    out += std::to_string(values[i]);
  }
  return out;
}

std::vector<int64_t> SplitIntegerArrayTVX(std::string_view text, std::string_view separator) {
  std::vector<int64_t> out;
  if (text.empty()) return out;
  for (const std::string& piece : fw::Split(text, separator)) out.push_back(xmltext::TruncateToInt64(fw::Val(piece)));
  return out;
}

std::string ToEnglishTVX(bool flag) { return flag ? "Yes" : "No"; }

std::string DecodingFromURLTVX(std::string_view text) {
  return EnsureUTF8EncodingTVX(xmltext::DecodeURL(text));
}

fw::EncodedString EnsureUTF8EncodingTVX(const fw::EncodedString& text) {
  if (text.Encoding && *text.Encoding == fw::TextEncoding::UTF8()) return text;
  std::optional<fw::TextEncoding> enc = text.Encoding;
  if (!enc) {
    if (fw::IsValidUTF8(text.Bytes)) {
      enc = fw::TextEncoding::UTF8();
    } else if (PlainlyUTF16(text.Bytes, true)) {
      enc = fw::TextEncoding::UTF16LE();
    } else if (PlainlyUTF16(text.Bytes, false)) {
      enc = fw::TextEncoding::UTF16BE();
    } else {
      enc = fw::TextEncoding::SystemDefault();
    }
    // A byte-order mark says the order itself and is no part of the text.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(text.Bytes[i]); };
    if (*enc != fw::TextEncoding::UTF8() && text.Bytes.size() >= 2 &&
        ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF)))
      enc = fw::TextEncoding::UTF16();
  }
  std::string utf8 = *enc == fw::TextEncoding::UTF8() ? text.Bytes : enc->ToUTF8(text.Bytes);
  std::erase(utf8, '\0');
  return fw::EncodedString{std::move(utf8), fw::TextEncoding::UTF8()};
}

std::string EnsureUTF8EncodingTVX(std::string_view untaggedBytes) {
  return EnsureUTF8EncodingTVX(fw::EncodedString{std::string(untaggedBytes), std::nullopt}).Bytes;
}

std::string HexPadTVX(std::string_view text) {
  int64_t len = fw::Len(text);
  if (len == 0) return "00";
  if (len == 1) return "0" + std::string(text);
  return std::string(text);
}

std::string Double2StrTVX(double value, bool thousands, int64_t decimals) {
  std::string suffix;
  if (decimals == -1) {
    if (!std::isnan(value) && value == std::floor(value)) {
      std::string whole = fw::Format(value, "-#");
      // The mask shows no digit for zero; stored numbers must read back.
      return whole.empty() || whole == "-" ? "0" : whole;
    }
    suffix = ".##";
  } else if (decimals >= 1) {
    suffix = "." + std::string(static_cast<std::size_t>(decimals), '0');
  }
  std::string mask = (thousands ? "-###,###,###,###,###,###,##0" : "-0") + suffix;
  std::string out = fw::Format(value, mask);
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::string Int2StrTVX(int64_t value, bool thousands) {
  return fw::Format(static_cast<double>(value), thousands ? "-###,###,###,###,###,###,##0" : "-0");
}

fw::Variant ToCFArrayTVX(std::string_view text) {
  if (text.empty()) return {};
  fw::Ref<fw::PropertyList> parsed;
  try {
    parsed = fw::PropertyList::FromXml(text);
  } catch (const fw::XmlException&) {
    return {};
  } catch (const fw::UnsupportedFormatException&) {
    return {};
  }
  if (!parsed || parsed->GetKind() != fw::PropertyList::Kind::Array) return {};
  return CoreFoundationExtension::ValueAsRBTVX(parsed);
}

namespace {

std::vector<fw::Variant> ArrayValueOf(const fw::Variant& value, std::vector<const void*>& open);

}  // namespace

std::vector<fw::Variant> ArrayValueTVX(const fw::Variant& value) {
  std::vector<const void*> open;
  return ArrayValueOf(value, open);
}

namespace {

// open holds the arrays being converted further up: copies of an array share
// it, so an array can hold itself, and converting that again would recurse
// for ever. Such an inner array stays as it is.
std::vector<fw::Variant> ArrayValueOf(const fw::Variant& value, std::vector<const void*>& open) {
  std::vector<fw::Variant> out;
  if (value.IsNil() || !value.IsArray()) return out;
  const std::vector<fw::Variant>& items = value.ArrayValue();
  switch (value.ArrayElementType()) {
    case fw::Variant::TypeInt32:
    case fw::Variant::TypeInt64:
      for (const auto& v : items) out.emplace_back(v.Int64Value());
      return out;
    case fw::Variant::TypeSingle:
      for (const auto& v : items) out.emplace_back(v.SingleValue());
      return out;
    case fw::Variant::TypeDouble:
      for (const auto& v : items) out.emplace_back(v.DoubleValue());
      return out;
    case fw::Variant::TypeString:
      for (const auto& v : items) out.emplace_back(v.StringValue());
      return out;
    case fw::Variant::TypeBoolean:
      for (const auto& v : items) out.emplace_back(v.BooleanValue());
      return out;
    case fw::Variant::TypeColor:
      for (const auto& v : items) out.emplace_back(v.ColorValue());
      return out;
    case fw::Variant::TypeDateTime:
      out = items;
      return out;
    case fw::Variant::TypeObject:
      break;
    default:
      return out;
  }
  // Objects: an array of dictionaries is taken as it is; anything else is
  // read as Variants, with nested arrays converted the same way.
  bool allDictionaries = true;
  for (const auto& v : items)
    if (!v.IsNil() && !v.IsA<fw::Dictionary>()) allDictionaries = false;
  open.push_back(&items);
  for (const auto& v : items) {
    if (!allDictionaries && v.IsArray() &&
        std::find(open.begin(), open.end(), &v.ArrayValue()) == open.end()) {
      out.emplace_back(ArrayValueOf(v, open));
    } else {
      out.push_back(v);
    }
  }
  open.pop_back();
  return out;
}

}  // namespace

}  // namespace UniversalExtension
