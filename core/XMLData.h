#pragma once
// One node of a parsed XML document with typed getters addressed by an XPath
// path relative to it, each with a default. Every content loader, the
// version check and the web notices read their XML through it.
//
// A wrapper may hold no node (an "empty wrapper"): the factories hand one out
// instead of failing, every getter of it returns its default, and callers
// test Exists. The wrapped node keeps its document alive. Only the first
// node a path selects counts: an attribute gives its value (also an empty
// one), an element gives the value of its first child node, and an element
// without content, a text node or a comment counts as nothing found. A path
// that is no valid XPath raises fw::XmlException to the caller.

#include "framework/base/Color.h"
#include "framework/base/DateTime.h"
#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SmartFolderItemTVX;

class XMLData {
 public:
  explicit XMLData(fw::Ref<fw::XmlNode> node = nullptr);
  virtual ~XMLData() = default;
  XMLData(const XMLData&) = delete;
  XMLData& operator=(const XMLData&) = delete;

  // Parses a text and wraps its first node (the root element unless a
  // comment or processing instruction stands before it). An empty text gives
  // an empty wrapper silently; bad XML gives an empty wrapper after its
  // message went to a message box (showError) or to the system log.
  [[nodiscard]] static fw::Ref<XMLData> CreateFromString(std::string_view text, bool showError);
  // The same for a file; a nil or missing file gives an empty wrapper
  // without any message.
  [[nodiscard]] static fw::Ref<XMLData> CreateFromFile(const fw::Ref<fw::FolderItem>& file,
                                                       bool showError);

  [[nodiscard]] virtual std::string GetRawString(std::string_view path,
                                                 std::string_view defaultValue) const;
  // The text's leading number truncated toward zero: "2.9" gives 2, "-2.9" -2.
  [[nodiscard]] virtual int64_t GetInteger(std::string_view path, int64_t defaultValue) const;
  [[nodiscard]] virtual double GetDouble(std::string_view path, double defaultValue) const;
  // "", "false", "no", "off" (any case) and numeric 0 are False.
  [[nodiscard]] virtual bool GetBoolean(std::string_view path, bool defaultValue) const;
  // Percent-decoded; with pluginDecoder the bytes as they decode, else made
  // valid UTF-8 text.
  [[nodiscard]] virtual std::string GetURLDecodedString(std::string_view path,
                                                        std::string_view defaultValue,
                                                        bool pluginDecoder) const;
  // The wrapped node itself for an empty path, else the first match (of any
  // kind), or nil.
  [[nodiscard]] virtual fw::Ref<fw::XmlNode> GetNode(std::string_view path) const;
  // The text's number taken as 0xRRGGBB ("16777215" is white).
  [[nodiscard]] virtual fw::Color GetColor(std::string_view path, fw::Color defaultValue) const;
  [[nodiscard]] virtual bool Exists() const;
  // The file that a saved file reference stored at the path names; the
  // default when nothing is found, nil when the stored text is empty or
  // the file cannot be found.
  [[nodiscard]] virtual fw::Ref<fw::FolderItem> GetFile(
      std::string_view path, const fw::Ref<fw::FolderItem>& defaultValue) const;
  // The texts of the direct children of the node at the path whose name is
  // childName (letter case ignored), in order; optionally percent-decoded.
  [[nodiscard]] virtual std::vector<std::string> GetArray(std::string_view path,
                                                          std::string_view childName, bool decode,
                                                          bool pluginDecoder) const;
  // The text's number of seconds since 1970-01-01 00:00:00 GMT as a date in
  // the current time zone; the default itself (possibly nil) when nothing
  // is found.
  [[nodiscard]] virtual fw::Ref<fw::DateTime> GetDate(
      std::string_view path, const fw::Ref<fw::DateTime>& defaultValue) const;
  // The wrapped node as XML text; "" for an empty wrapper.
  [[nodiscard]] virtual std::string ToString() const;
  // True when the path selects any node at all (an empty element included).
  [[nodiscard]] virtual bool HasValue(std::string_view path) const;
  // The text of every match in document order; matches that give nothing
  // are left out.
  [[nodiscard]] virtual std::vector<std::string> GetRawStrings(std::string_view path) const;
  // The wrapped node's attribute (a name, not a path) when it is not empty,
  // else the default.
  [[nodiscard]] virtual std::string GetAttribute(std::string_view name,
                                                 std::string_view defaultValue) const;
  [[nodiscard]] virtual std::string GetElementName() const;
  // The text with HTML character references decoded, as UTF-8.
  [[nodiscard]] virtual std::string GetHTMLDecodedString(std::string_view path,
                                                         std::string_view defaultValue) const;
  // A new wrapper around the node at the path (the wrapped node itself for
  // an empty path); never nil.
  [[nodiscard]] virtual fw::Ref<XMLData> GetXMLData(std::string_view path) const;
  // The saved file reference stored at the path: the default when nothing
  // is found, nil when the stored text is empty.
  [[nodiscard]] virtual fw::Ref<SmartFolderItemTVX> GetSmartFile(
      std::string_view path, const fw::Ref<SmartFolderItemTVX>& defaultValue) const;

 private:
  [[nodiscard]] std::string GetVariable(std::string_view path, bool& found) const;

  fw::Ref<fw::XmlNode> private_node;
};
