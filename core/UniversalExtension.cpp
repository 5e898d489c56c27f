#include "core/UniversalExtension.h"

#include "framework/DateTime.h"
#include "framework/Dictionary.h"
#include "framework/Exceptions.h"
#include "framework/System.h"
#include "framework/Text.h"
#include "framework/Xml.h"

#include <cmath>
#include <limits>

namespace UniversalExtension {

namespace {

int64_t TruncateToInt64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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

std::string DecodeBase64(std::string_view text) {
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;  // line breaks, blanks and padding
    buffer = (buffer << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

std::string ElementText(const fw::Ref<fw::XmlNode>& node) {
  std::string text;
  for (int64_t i = 0; i < node->ChildCount(); ++i) {
    fw::Ref<fw::XmlNode> child = node->Child(i);
    if (child->Type() == fw::XmlNodeType::Text || child->Type() == fw::XmlNodeType::CData)
      text += child->Value();
  }
  return text;
}

fw::Variant PlistValue(const fw::Ref<fw::XmlNode>& node);

std::vector<fw::Ref<fw::XmlNode>> ChildElements(const fw::Ref<fw::XmlNode>& node) {
  std::vector<fw::Ref<fw::XmlNode>> out;
  for (int64_t i = 0; i < node->ChildCount(); ++i)
    if (fw::Ref<fw::XmlNode> c = node->Child(i); c->IsElement()) out.push_back(c);
  return out;
}

fw::Variant PlistArray(const fw::Ref<fw::XmlNode>& node) {
  std::vector<fw::Variant> items;
  for (const auto& child : ChildElements(node)) items.push_back(PlistValue(child));
  return fw::Variant::Array(std::move(items));
}

fw::Variant PlistValue(const fw::Ref<fw::XmlNode>& node) {
  std::string name = node->Name();
  if (name == "array") return PlistArray(node);
  if (name == "dict") {
    auto dict = fw::New<fw::Dictionary>();
    std::vector<fw::Ref<fw::XmlNode>> children = ChildElements(node);
    for (std::size_t i = 0; i + 1 < children.size(); i += 2) {
      if (children[i]->Name() != "key") throw fw::XmlException("Property list dictionary without key");
      dict->Value(ElementText(children[i]), PlistValue(children[i + 1]));
    }
    return fw::Variant(dict);
  }
  std::string text = ElementText(node);
  if (name == "string") return fw::Variant(text);
  if (name == "integer") return fw::Variant(static_cast<int64_t>(std::llround(fw::Val(text))));
  if (name == "real") return fw::Variant(fw::Val(text));
  if (name == "true") return fw::Variant(true);
  if (name == "false") return fw::Variant(false);
  if (name == "data") return fw::Variant(DecodeBase64(text));
  if (name == "date") return fw::Variant(fw::DateTime::FromString(fw::Trim(text)));
  throw fw::XmlException("Unknown property list element " + name);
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
  for (const std::string& piece : fw::Split(text, separator)) out.push_back(TruncateToInt64(fw::Val(piece)));
  return out;
}

std::string ToEnglishTVX(bool flag) { return flag ? "Yes" : "No"; }

std::string DecodingFromURLTVX(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return EnsureUTF8EncodingTVX(bytes);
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
  try {
    fw::XmlDocument doc;
    doc.LoadXml(text);
    fw::Ref<fw::XmlNode> root = doc.DocumentElement();
    if (!root) return {};
    if (root->Name() == "plist") {
      std::vector<fw::Ref<fw::XmlNode>> children = ChildElements(root);
      if (children.size() != 1) return {};
      root = children.front();
    }
    if (root->Name() != "array") return {};
    return PlistArray(root);
  } catch (const fw::RuntimeException&) {
    return {};
  }
}

std::vector<fw::Variant> ArrayValueTVX(const fw::Variant& value) {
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
  for (const auto& v : items) {
    if (!allDictionaries && v.IsArray()) {
      out.emplace_back(ArrayValueTVX(v));
    } else {
      out.push_back(v);
    }
  }
  return out;
}

}  // namespace UniversalExtension
