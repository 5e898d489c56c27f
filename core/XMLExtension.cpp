#include "core/XMLExtension.h"

#include "core/ExtensionDate.h"
#include "core/XMLData.h"
#include "core/GlobalMethods.h"
#include "core/SmartFolderItemTVX.h"
#include "core/UniversalExtension.h"
#include "core/XMLText_p.h"
#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using fw::Variant;

// The dictionaries and arrays being written, outermost first: meeting one
// of them again means the structure holds itself.
using WriteGuard = std::vector<const void*>;

// Enters a dictionary or array (by its identity) for as long as it is being
// written; InvalidArgumentException when it is being written already.
class Entered {
 public:
  Entered(WriteGuard& guard, const void* container, const std::string& keyText) : guard_(guard) {
    if (std::find(guard.begin(), guard.end(), container) != guard.end()) {
      throw fw::InvalidArgumentException("XMLExtension: the value under \"" + keyText +
                                         "\" contains itself and cannot be written.");
    }
    guard.push_back(container);
  }
  ~Entered() { guard_.pop_back(); }
  Entered(const Entered&) = delete;
  Entered& operator=(const Entered&) = delete;

 private:
  WriteGuard& guard_;
};

// A key XML cannot carry in an attribute as it is (control characters, NUL
// above all) travels percent-encoded, marked by "keyencoding".
bool NeedsEncodedKey(const std::string& key) {
  return std::any_of(key.begin(), key.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\t' && u != '\n' && u != '\r';
  });
}

// Infinities and NaN are written as Str writes them ("INF", "-INF", "NaN");
// Val alone would read them as 0.
double NumberOf(std::string_view text) {
  std::string t = fw::Trim(text);
  if (fw::Equals(t, "inf") || fw::Equals(t, "+inf")) return std::numeric_limits<double>::infinity();
  if (fw::Equals(t, "-inf")) return -std::numeric_limits<double>::infinity();
  if (fw::Equals(t, "nan") || fw::Equals(t, "-nan") || fw::Equals(t, "+nan")) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return fw::Val(text);
}

// The key as the element name the format has always used.
std::string ElementNameFor(const std::string& key) {
  if (fw::IsNumeric(key)) return "_" + key;
  if (key.find(' ') != std::string::npos) {
    std::string out;
    for (char c : key) {
      if (c == ' ')
        out += "_r";
      else
        out += c;
    }
    return out;
  }
  if (!key.empty() && fw::IsNumeric(key.substr(0, 1))) return "_" + key;
  return key;
}

// Any text made into a name XML accepts, for keys the rules above leave
// unusable; the key itself then travels in the "key" attribute.
std::string UsableName(const std::string& name) {
  if (fw::XmlDocument::IsValidName(name)) return name;
  std::string out;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
              u == '_' || u == '-' || u == '.' || u >= 0x80;
    out += ok ? c : '_';
  }
  if (!fw::XmlDocument::IsValidName(out)) out = "_" + out;
  return out;
}

// The "datatype" spelling of a key kind that is not text, or "".
std::string KeyType(const Variant& key) {
  switch (key.Type()) {
    case Variant::TypeInt32:
    case Variant::TypeInt64: return "Integer";
    case Variant::TypeSingle: return "Single";
    case Variant::TypeDouble: return "Double";
    case Variant::TypeBoolean: return "Boolean";
    default: return "";
  }
}

std::string IntegerText(int64_t v) { return std::to_string(v); }

fw::Ref<fw::XmlDocument> DocumentOf(const fw::Ref<fw::XmlNode>& node) {
  if (!node) throw fw::NilObjectException("XMLExtension: the node is nil.");
  if (auto doc = node.As<fw::XmlDocument>()) return doc;
  auto doc = node->OwnerDocument();
  if (!doc) throw fw::NilObjectException("XMLExtension: the node belongs to no document.");
  return doc;
}

void AppendText(const fw::Ref<fw::XmlDocument>& doc, const fw::Ref<fw::XmlNode>& element,
                const std::string& text, const char* datatype) {
  element->AppendChild(doc->CreateTextNode(text));
  element->SetAttribute("datatype", datatype);
}

void Write(const fw::Ref<fw::XmlNode>& node, const Variant& key, const Variant& value,
           WriteGuard& guard);

void WriteArray(const fw::Ref<fw::XmlDocument>& doc, const fw::Ref<fw::XmlNode>& element,
                const Variant& value, WriteGuard& guard) {
  const int32_t elementType = value.ArrayElementType();
  const auto& items = value.ArrayValue();
  switch (elementType) {
    case Variant::TypeInt32:
    case Variant::TypeInt64:
    case Variant::TypeSingle:
    case Variant::TypeDouble:
    case Variant::TypeString:
    case Variant::TypeBoolean:
    case Variant::TypeColor:
    case Variant::TypeDateTime:
      for (size_t i = 0; i < items.size(); ++i) {
        Write(element, Variant("array_" + std::to_string(i)), items[i], guard);
      }
      break;
    case Variant::TypeObject:
      for (size_t i = 0; i < items.size(); ++i) {
        const Variant& item = items[i];
        // Of the objects only dictionaries can be written in an array.
        if (item.IsObject() && !item.IsA<fw::Dictionary>()) continue;
        Write(element, Variant("array_" + std::to_string(i)), item, guard);
      }
      break;
    default: return;  // no "datatype": the element stays empty
  }
  element->SetAttribute("datatype", "Array");
  (void)doc;
}

void Write(const fw::Ref<fw::XmlNode>& node, const Variant& key, const Variant& value,
           WriteGuard& guard) {
  // Only nil is no value; an empty text, 0 and False are written.
  if (value.IsNil()) return;
  auto doc = DocumentOf(node);

  const std::string keyText = key.StringValue();
  const std::string name = UsableName(ElementNameFor(keyText));
  auto element = doc->CreateElement(name);
  node->AppendChild(element);
  const std::string keyType = KeyType(key);
  if (name != keyText || !keyType.empty()) {
    if (NeedsEncodedKey(keyText)) {
      element->SetAttribute("key", xmltext::EncodeURL(keyText));
      element->SetAttribute("keyencoding", "url");
    } else {
      element->SetAttribute("key", keyText);
    }
    if (!keyType.empty()) element->SetAttribute("keytype", keyType);
  }

  switch (value.Type()) {
    case Variant::TypeInt32:
    case Variant::TypeInt64:
      AppendText(doc, element, IntegerText(value.Int64Value()), "Integer");
      return;
    case Variant::TypeSingle:
      AppendText(doc, element, fw::Str(value.SingleValue()), "Single");
      return;
    case Variant::TypeDouble:
      AppendText(doc, element, fw::Str(value.DoubleValue()), "Double");
      return;
    case Variant::TypeString:
      AppendText(doc, element, xmltext::EncodeURL(value.StringValue()), "String");
      return;
    case Variant::TypeBoolean:
      AppendText(doc, element, fw::Str(value.BooleanValue()), "Boolean");
      return;
    case Variant::TypeColor:
      AppendText(doc, element, IntegerText(value.ColorValue().ToInteger()), "Color");
      return;
    case Variant::TypeDateTime:
      // With the fraction of the second, so that the instant comes back whole.
      AppendText(doc, element, value.DateTimeValue().ISO8601(), "ISO8601TimeStampTVX");
      return;
    default: break;
  }
  if (auto dict = value.ObjectAs<fw::Dictionary>()) {
    Entered entered(guard, dict.get(), keyText);
    for (int64_t i = 0; i < dict->KeyCount(); ++i) {
      Variant k = dict->Key(i);
      Write(element, k, dict->Value(k), guard);
    }
    element->SetAttribute("datatype", "Dictionary");
    return;
  }
  if (auto file = value.ObjectAs<SmartFolderItemTVX>()) {
    AppendText(doc, element, xmltext::EncodeURL(file->GetXML()), "SmartFolderItemTVX");
    return;
  }
  if (auto picture = value.ObjectAs<fw::Picture>()) {
    AppendText(doc, element, xmltext::EncodeURL(picture->GetData(fw::Picture::FormatPNG)),
               "PNGPicture");
    return;
  }
  if (value.IsArray()) {
    Entered entered(guard, &value.ArrayValue(), keyText);
    WriteArray(doc, element, value, guard);
  }
  // Any other object or kind: the empty element without "datatype".
}

// The key an entry element stands for: its "key" attribute when it has one
// (with its "keytype"), else its name as it stands.
Variant KeyOf(const fw::Ref<fw::XmlNode>& child) {
  if (!child->IsElement() || !child->HasAttribute("key")) return Variant(child->Name());
  std::string text = child->GetAttribute("key");
  if (fw::Equals(child->GetAttribute("keyencoding"), "url")) text = xmltext::DecodeURL(text);
  std::string type = child->GetAttribute("keytype");
  if (fw::Equals(type, "Integer")) return Variant(xmltext::IntegerOf(text));
  if (fw::Equals(type, "Double")) return Variant(NumberOf(text));
  if (fw::Equals(type, "Single")) return Variant(static_cast<float>(NumberOf(text)));
  if (fw::Equals(type, "Boolean")) return Variant(GlobalMethods::CBool(Variant(text)));
  return Variant(text);
}

}  // namespace

namespace XMLExtension {

std::string AsXMLStringTVX(const fw::Ref<fw::Dictionary>& dictionary) {
  auto doc = fw::New<fw::XmlDocument>();
  WriteGuard guard;
  Write(doc, Variant("root"), Variant(dictionary), guard);
  return doc->ToString();
}

void ToXMLStringTVX_ProcessDataType(const fw::Ref<fw::XmlNode>& node, std::string_view name,
                                    const fw::Variant& value) {
  WriteGuard guard;
  Write(node, Variant(name), value, guard);
}

void SetString(const fw::Ref<fw::XmlNode>& node, std::string_view name, std::string_view text,
               bool urlEncode) {
  auto doc = DocumentOf(node);
  auto element = doc->CreateElement(name);
  element->AppendChild(
      doc->CreateTextNode(urlEncode ? xmltext::EncodeURL(text) : std::string(text)));
  node->AppendChild(element);
}

fw::Ref<fw::Dictionary> AsDictionaryFromXMLStringTVX(std::string_view text) {
  if (text.empty()) return nullptr;
  auto data = XMLData::CreateFromString(text, false);
  auto top = data->GetNode("");
  if (!top) return nullptr;
  auto result = fw::New<fw::Dictionary>();
  try {
    for (auto child = top->FirstChild(); child; child = child->NextSibling()) {
      Variant value = ToDictionaryFromXMLTVX_ParseNode(child);
      // Only a real nil adds nothing.
      if (!value.IsNil()) result->Value(KeyOf(child), value);
    }
  } catch (const fw::XmlException& e) {
    // Nested beyond reason: as unreadable as text that is no XML.
    fw::System::DebugLog(e.Message);
    return nullptr;
  }
  return result;
}

namespace {

// Deeper than anything this program writes; a hostile document must not
// exhaust the stack.
constexpr int kMaxDepth = 512;

fw::Variant ParseNode(const fw::Ref<fw::XmlNode>& node, int depth);

}  // namespace

fw::Variant ToDictionaryFromXMLTVX_ParseNode(const fw::Ref<fw::XmlNode>& node) {
  return ParseNode(node, 0);
}

namespace {

fw::Variant ParseNode(const fw::Ref<fw::XmlNode>& node, int depth) {
  if (!node) throw fw::NilObjectException("XMLExtension: the node is nil.");
  if (depth > kMaxDepth) {
    throw fw::XmlException("XMLExtension: the document nests values more than " + std::to_string(kMaxDepth) +
                           " levels deep.");
  }
  const std::string type = node->GetAttribute("datatype");
  // Children are walked sibling by sibling: a wide document reads in time
  // that grows with its size.
  if (!node->FirstChild()) {
    // An empty dictionary or array is written as an empty element: it reads
    // back as what it was, not as an empty text.
    if (fw::Equals(type, "Dictionary")) return Variant(fw::New<fw::Dictionary>());
    if (fw::Equals(type, "Array")) return Variant(std::vector<Variant>{});
    return Variant(node->Value());
  }
  if (fw::Equals(type, "Dictionary")) {
    auto dict = fw::New<fw::Dictionary>();
    for (auto child = node->FirstChild(); child; child = child->NextSibling()) {
      if (child->GetAttribute("datatype").empty()) continue;
      dict->Value(KeyOf(child), ParseNode(child, depth + 1));
    }
    return Variant(dict);
  }
  if (fw::Equals(type, "Array")) {
    std::vector<std::pair<int64_t, Variant>> items;
    for (auto child = node->FirstChild(); child; child = child->NextSibling()) {
      if (child->GetAttribute("datatype").empty()) continue;
      std::string name = child->Name();
      auto at = name.find("array_");
      int64_t index = 0;
      if (at != std::string::npos) {
        std::string rest = name.substr(at + 6);
        auto next = rest.find("array_");
        index = xmltext::IntegerOf(rest.substr(0, next));
      }
      items.emplace_back(index, ParseNode(child, depth + 1));
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Variant> values;
    values.reserve(items.size());
    for (auto& [index, v] : items) values.push_back(std::move(v));
    return Variant(std::move(values));
  }

  const std::string text = node->FirstChild()->Value();
  if (type.empty()) return Variant(text);
  if (fw::Equals(type, "Boolean")) return Variant(GlobalMethods::CBool(Variant(text)));
  if (fw::Equals(type, "Color")) {
    return Variant(fw::Color(static_cast<uint32_t>(xmltext::IntegerOf(text))));
  }
  if (fw::Equals(type, "SQLDateTime") || fw::Equals(type, "GMTTimeStampTVX") ||
      fw::Equals(type, "ISO8601TimeStampTVX")) {
    fw::Ref<fw::DateTime> date;
    try {
      date = ExtensionDate::ParseTimeStampTVX(text);
    } catch (const fw::InvalidArgumentException&) {
      // An offset no zone can have: unreadable like any other bad stamp.
    }
    return date ? Variant(*date) : Variant();
  }
  if (fw::Equals(type, "Double")) return Variant(NumberOf(text));
  if (fw::Equals(type, "Integer")) return Variant(xmltext::IntegerOf(text));
  if (fw::Equals(type, "Single")) return Variant(static_cast<float>(NumberOf(text)));
  if (fw::Equals(type, "String")) {
    return Variant(UniversalExtension::EnsureUTF8EncodingTVX(xmltext::DecodeURL(text)));
  }
  if (fw::Equals(type, "SmartFolderItemTVX")) {
    return Variant(SmartFolderItemTVX::Create(xmltext::DecodeURL(text)));
  }
  // A picture that does not decode is nil, like any other unreadable value.
  if (fw::Equals(type, "Picture")) return Variant(fw::Picture::FromData(xmltext::DecodeURL(text)));
  if (fw::Equals(type, "PNGPicture")) {
    return Variant(fw::Picture::FromData(xmltext::DecodeURL(text), fw::Picture::FormatPNG));
  }
  return Variant();
}

}  // namespace

}  // namespace XMLExtension
