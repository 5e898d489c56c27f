/*
 * Loads XML from text or a file and turns what a path selects into typed values. The single-value
 * getters go through GetVariable, which runs the path on the wrapped node and lets TextOfNode take
 * the text of the first match; each getter then converts that text or hands back its default. The
 * found flag, not an empty text, decides between the two, so an empty attribute counts as a value.
 * Lists, nodes and nested wrappers query the node directly and check for a missing one themselves.
 */
#include "core/XMLData.h"

#include "core/GlobalMethods.h"
#include "core/SmartFolderItemTVX.h"
#include "core/UniversalExtension.h"
#include "core/XMLText_p.h"
#include "framework/controls/MessageBox.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"

#include <cmath>

namespace {

// A parse failure goes to the user or to the log, never both.
void Report(const std::string& message, bool showError) {
  if (showError) {
    fw::MsgBox(message);
  } else {
    fw::System::DebugLog(message);
  }
}

// Sets found to true on success but never clears it, so the caller must pass it in as false.
std::string TextOfNode(const fw::Ref<fw::XmlNode>& node, bool& found) {
  if (node->IsAttribute()) {
    found = true;
    return node->Value();
  }
  if (node->IsElement()) {
    auto first = node->FirstChild();
    if (first) {
      found = true;
      return first->Value();
    }
  }
  return {};
}

// A saved file reference from its stored (percent-encoded) form; nil for an
// empty text.
fw::Ref<SmartFolderItemTVX> SmartFileFrom(const std::string& encoded) {
  return SmartFolderItemTVX::Create(xmltext::DecodeURL(encoded));
}

}  // namespace

XMLData::XMLData(fw::Ref<fw::XmlNode> node) : private_node(std::move(node)) {}

fw::Ref<XMLData> XMLData::CreateFromString(std::string_view text, bool showError) {
  if (text.empty()) return fw::New<XMLData>();
  auto doc = fw::New<fw::XmlDocument>();
  try {
    doc->LoadXml(text);
  } catch (const fw::XmlException&) {
    std::string eol(fw::EndOfLine());
    // The document was created outside the try block, so its error code can still be read here
    // after the exception.
    Report("The string could not be parsed as XML." + eol + eol +
               "Defaults will be used if applicable." + eol + eol +
               "Error Code: " + std::to_string(doc->LastError()),
           showError);
    return fw::New<XMLData>();
  }
  if (doc->ChildCount() == 0) return fw::New<XMLData>();
  return fw::New<XMLData>(doc->Child(0));
}

fw::Ref<XMLData> XMLData::CreateFromFile(const fw::Ref<fw::FolderItem>& file, bool showError) {
  if (!file || !file->Exists()) return fw::New<XMLData>();
  auto doc = fw::New<fw::XmlDocument>();
  try {
    doc->LoadXmlFile(file->NativePath());
  } catch (const fw::RuntimeException& e) {
    // A file we may not read is reported like one that does not parse.
    if (!dynamic_cast<const fw::XmlException*>(&e) && !dynamic_cast<const fw::IOException*>(&e)) {
      // A bare throw passes the original exception on with its own type; throwing e would cut it
      // down to fw::RuntimeException.
      throw;
    }
    std::string eol(fw::EndOfLine());
    // The document's own error code comes first; when it is 0, as when the failure left no parse
    // error behind, the exception's number is shown.
    int32_t code = doc->LastError() != 0 ? doc->LastError() : e.ErrorNumber;
    Report("The file \"" + file->DisplayName() + "\" could not be read." + eol + eol +
               "The current user may not have permissions to read this file, or the XML syntax "
               "could be invalid. Defaults will be used if applicable." +
               eol + eol + "Error Code:" + std::to_string(code),
           showError);
    return fw::New<XMLData>();
  }
  if (doc->ChildCount() == 0) return fw::New<XMLData>();
  return fw::New<XMLData>(doc->Child(0));
}

// Clears found before anything can return, which is why the getters may declare their flag without
// a value. An empty wrapper and a path without a match both leave it false.
std::string XMLData::GetVariable(std::string_view path, bool& found) const {
  found = false;
  if (!private_node) return {};
  auto list = private_node->Xql(path);
  if (list->Length() == 0) return {};
  return TextOfNode(list->Item(0), found);
}

std::string XMLData::GetRawString(std::string_view path, std::string_view defaultValue) const {
  bool found;
  std::string text = GetVariable(path, found);
  return found ? text : std::string(defaultValue);
}

int64_t XMLData::GetInteger(std::string_view path, int64_t defaultValue) const {
  bool found;
  std::string text = GetVariable(path, found);
  return found ? xmltext::IntegerOf(text) : defaultValue;
}

double XMLData::GetDouble(std::string_view path, double defaultValue) const {
  bool found;
  std::string text = GetVariable(path, found);
  // The default covers a missing value, not a malformed one: a stored "abc" is found and reads as
  // 0.
  return found ? fw::Val(text) : defaultValue;
}

bool XMLData::GetBoolean(std::string_view path, bool defaultValue) const {
  bool found;
  std::string text = GetVariable(path, found);
  return found ? GlobalMethods::CBool(fw::Variant(text)) : defaultValue;
}

std::string XMLData::GetURLDecodedString(std::string_view path, std::string_view defaultValue,
                                         bool pluginDecoder) const {
  bool found;
  std::string text = GetVariable(path, found);
  // The default goes back exactly as given; only stored text is percent-decoded.
  if (!found) return std::string(defaultValue);
  std::string decoded = xmltext::DecodeURL(text);
  return pluginDecoder ? decoded : UniversalExtension::EnsureUTF8EncodingTVX(decoded);
}

fw::Ref<fw::XmlNode> XMLData::GetNode(std::string_view path) const {
  if (!private_node) return nullptr;
  if (path.empty()) return private_node;
  auto list = private_node->Xql(path);
  return list->Length() == 0 ? nullptr : list->Item(0);
}

fw::Color XMLData::GetColor(std::string_view path, fw::Color defaultValue) const {
  bool found;
  std::string text = GetVariable(path, found);
  if (!found) return defaultValue;
  // The cast keeps the low 32 bits, so 4294967296 ends up as 0 and -1 as 0xFFFFFFFF.
  return fw::Color(static_cast<uint32_t>(xmltext::IntegerOf(text)));
}

bool XMLData::Exists() const { return static_cast<bool>(private_node); }

fw::Ref<fw::FolderItem> XMLData::GetFile(std::string_view path,
                                         const fw::Ref<fw::FolderItem>& defaultValue) const {
  bool found;
  std::string text = GetVariable(path, found);
  // An element without content, such as <f/>, is not found and gives the default, while an
  // attribute f="" is found with empty text and ends in nil on the last line.
  if (!found) return defaultValue;
  auto ref = SmartFileFrom(text);
  return ref ? ref->GetFile() : nullptr;
}

std::vector<std::string> XMLData::GetArray(std::string_view path, std::string_view childName,
                                           bool decode, bool pluginDecoder) const {
  std::vector<std::string> out;
  if (!private_node) return out;
  // An empty path makes the wrapped node itself the target, so its own children can be listed.
  auto target = GetNode(path);
  if (!target) return out;
  // Sibling by sibling: a wide list reads in time that grows with its length.
  for (auto child = target->FirstChild(); child; child = child->NextSibling()) {
    if (!fw::Equals(child->Name(), childName)) continue;
    auto first = child->FirstChild();
    // A matching child without content still adds an empty string, so the result has one entry for
    // each matching child; GetRawStrings drops such elements instead.
    std::string text = first ? first->Value() : std::string();
    if (decode) {
      text = xmltext::DecodeURL(text);
      if (!pluginDecoder) text = UniversalExtension::EnsureUTF8EncodingTVX(text);
    }
    out.push_back(std::move(text));
  }
  return out;
}

fw::Ref<fw::DateTime> XMLData::GetDate(std::string_view path,
                                       const fw::Ref<fw::DateTime>& defaultValue) const {
  bool found;
  std::string text = GetVariable(path, found);
  if (!found) return defaultValue;
  // A number no date can stand for ("1e300", "nan") reads as absent.
  try {
    // Text without a leading number reads as 0 and so gives the start of 1970, not the default.
    return fw::New<fw::DateTime>(fw::Val(text));
  } catch (const fw::InvalidArgumentException&) {
    return defaultValue;
  }
}

std::string XMLData::ToString() const { return private_node ? private_node->ToString() : ""; }

// Asks whether a node matches, not whether it has text: for <a/> this is true although
// GetRawString on the same path returns its default.
bool XMLData::HasValue(std::string_view path) const {
  if (!private_node) return false;
  return private_node->Xql(path)->Length() > 0;
}

std::vector<std::string> XMLData::GetRawStrings(std::string_view path) const {
  std::vector<std::string> out;
  if (!private_node) return out;
  auto list = private_node->Xql(path);
  for (int64_t i = 0; i < list->Length(); ++i) {
    // Declared inside the loop so that each match starts as not found; a flag kept from an earlier
    // match would let an empty element through as an empty string.
    bool found = false;
    std::string text = TextOfNode(list->Item(i), found);
    if (found) out.push_back(std::move(text));
  }
  return out;
}

std::string XMLData::GetAttribute(std::string_view name, std::string_view defaultValue) const {
  if (!private_node) return std::string(defaultValue);
  std::string value = private_node->GetAttribute(name);
  // An attribute that is present but empty is treated like a missing one here, whereas
  // GetRawString with an attribute path returns the empty value.
  return value.empty() ? std::string(defaultValue) : value;
}

std::string XMLData::GetElementName() const { return private_node ? private_node->Name() : ""; }

std::string XMLData::GetHTMLDecodedString(std::string_view path,
                                          std::string_view defaultValue) const {
  bool found;
  std::string text = GetVariable(path, found);
  return found ? xmltext::DecodeHTML(text) : std::string(defaultValue);
}

fw::Ref<XMLData> XMLData::GetXMLData(std::string_view path) const {
  // When nothing matches, GetNode gives nil and the new wrapper is an empty one, so calls can be
  // chained without a check at each step and Exists tested at the end.
  return fw::New<XMLData>(GetNode(path));
}

fw::Ref<SmartFolderItemTVX> XMLData::GetSmartFile(
    std::string_view path, const fw::Ref<SmartFolderItemTVX>& defaultValue) const {
  bool found;
  std::string text = GetVariable(path, found);
  // A nil result can come from empty stored text as well as from a nil default, so callers must
  // test it before use.
  return found ? SmartFileFrom(text) : defaultValue;
}
