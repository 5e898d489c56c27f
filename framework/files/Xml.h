#pragma once
// The framework's XML document model: a document of nodes (elements,
// attributes, text, character data, comments, processing instructions) with
// XPath 1.0 queries. A node keeps its document alive for as long as it is
// referenced, so a caller may drop the document and go on reading through
// any node taken from it. One node of a document is always represented by
// the same XmlNode object while that object is referenced.
//
// Parsing keeps comments and processing instructions as nodes and skips the
// XML declaration and any document type declaration; nothing a DOCTYPE says
// is acted on, so no entity of a DTD (internal or external) is ever expanded
// and no outside file is ever read. Bad XML raises XmlException whose
// ErrorNumber is the parser's code and whose Message names the line.
//
// Everything here runs on the main thread; nothing is locked.

#include "framework/base/Exceptions.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class XmlDocument;
class XmlNodeList;

namespace detail {
struct XmlDocState;
}

enum class XmlNodeType {
  Document,
  Element,
  Attribute,
  Text,
  CData,
  Comment,
  ProcessingInstruction,
};

class XmlNode : public std::enable_shared_from_this<XmlNode> {
 public:
  virtual ~XmlNode();
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  [[nodiscard]] XmlNodeType Type() const;
  [[nodiscard]] bool IsElement() const { return Type() == XmlNodeType::Element; }
  [[nodiscard]] bool IsAttribute() const { return Type() == XmlNodeType::Attribute; }

  // Element and attribute: its name; processing instruction: its target;
  // text "#text", character data "#cdata-section", comment "#comment",
  // document "#document".
  [[nodiscard]] std::string Name() const;
  // Attribute: its value; text, character data, comment, processing
  // instruction: its content, untrimmed; element and document: empty.
  [[nodiscard]] std::string Value() const;
  // Sets the value of an attribute, text, character data, comment or
  // processing instruction; UnsupportedOperationException on an element
  // or a document.
  void SetValue(std::string_view value);

  // Child nodes; an attribute has none and attributes are not children.
  [[nodiscard]] int64_t ChildCount() const;
  // OutOfBoundsException for an index outside 0 ... ChildCount - 1.
  [[nodiscard]] Ref<XmlNode> Child(int64_t index) const;
  [[nodiscard]] Ref<XmlNode> FirstChild() const;
  [[nodiscard]] Ref<XmlNode> LastChild() const;
  [[nodiscard]] Ref<XmlNode> NextSibling() const;
  [[nodiscard]] Ref<XmlNode> PreviousSibling() const;
  // The element that holds an attribute, or the parent node; nil for the
  // document and for a node not yet appended anywhere.
  [[nodiscard]] Ref<XmlNode> Parent() const;
  // The document the node belongs to; the document itself for a document.
  [[nodiscard]] Ref<XmlDocument> OwnerDocument() const;

  // The attribute's value, or the empty text when the element has no such
  // attribute (also for a node that is no element).
  [[nodiscard]] std::string GetAttribute(std::string_view name) const;
  [[nodiscard]] bool HasAttribute(std::string_view name) const;
  // Adds or replaces an attribute of an element; UnsupportedOperationException
  // on any other node, InvalidArgumentException for a name XML refuses.
  void SetAttribute(std::string_view name, std::string_view value);
  [[nodiscard]] int64_t AttributeCount() const;
  [[nodiscard]] Ref<XmlNode> Attribute(int64_t index) const;

  // Appends a node of the same document as the last child and returns it. A
  // node that has a parent moves out of it (in the tree or not yet); a node
  // fresh from XmlDocument::Create... is placed here. InvalidArgumentException for a node of another document,
  // an attribute or document, the node itself or one of its ancestors, or a
  // parent that cannot hold children.
  Ref<XmlNode> AppendChild(const Ref<XmlNode>& child);

  // Runs an XPath 1.0 expression with this node as context node and returns
  // the nodes it selects in document order. XmlException for an expression
  // that does not compile or does not give a node set.
  [[nodiscard]] Ref<XmlNodeList> Xql(std::string_view query) const;

  // The node and its content as XML text (no declaration, no indentation).
  [[nodiscard]] virtual std::string ToString() const;

 protected:
  XmlNode(std::shared_ptr<detail::XmlDocState> doc, void* node, void* attr);

 private:
  friend struct detail::XmlDocState;
  friend class XmlDocument;

  std::shared_ptr<detail::XmlDocState> doc_;
  // The parser's own handles of the node (or of the attribute and its
  // element); opaque here so that no parser header leaks out.
  void* node_ = nullptr;
  void* attr_ = nullptr;
};

class XmlDocument final : public XmlNode {
 public:
  // A new empty document.
  XmlDocument();
  ~XmlDocument() override;

  // Replaces the content with the parsed text. XmlException on bad XML; the
  // document is then empty and LastError holds the parser's code.
  void LoadXml(std::string_view text);
  // Reads and parses a file. IOException when it cannot be read, is no
  // regular file or holds more than maxBytes (the message names the cause);
  // XmlException when it is no well-formed XML.
  static constexpr uint64_t kMaxFileBytes = 64u * 1024u * 1024u;
  void LoadXmlFile(const std::string& path, uint64_t maxBytes = kMaxFileBytes);
  // The parser's code for the last failed load, 0 after a successful one.
  [[nodiscard]] int32_t LastError() const noexcept;

  // The first element child, or nil.
  [[nodiscard]] Ref<XmlNode> DocumentElement() const;

  // New nodes of this document that belong to no parent until appended.
  // InvalidArgumentException for an element name XML refuses.
  [[nodiscard]] Ref<XmlNode> CreateElement(std::string_view name);
  [[nodiscard]] Ref<XmlNode> CreateTextNode(std::string_view text);
  [[nodiscard]] Ref<XmlNode> CreateComment(std::string_view text);

  // The whole document as UTF-8 text: an XML declaration, then the nodes,
  // indented by two blanks per level.
  [[nodiscard]] std::string ToString() const override;

  // A name that can be used for an element or an attribute as it stands.
  [[nodiscard]] static bool IsValidName(std::string_view name) noexcept;

 private:
  friend struct detail::XmlDocState;
  explicit XmlDocument(std::shared_ptr<detail::XmlDocState> doc);
  int32_t lastError_ = 0;
};

class XmlNodeList final {
 public:
  explicit XmlNodeList(std::vector<Ref<XmlNode>> nodes) : nodes_(std::move(nodes)) {}

  [[nodiscard]] int64_t Length() const noexcept { return static_cast<int64_t>(nodes_.size()); }
  // OutOfBoundsException for an index outside 0 ... Length - 1.
  [[nodiscard]] Ref<XmlNode> Item(int64_t index) const;

 private:
  std::vector<Ref<XmlNode>> nodes_;
};

}  // namespace fw
