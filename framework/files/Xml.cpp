/*
 * Wraps a pugixml tree in reference-counted objects, one for each node or attribute in use. All
 * objects of a document share one XmlDocState, which owns the live tree, the limbo tree and a
 * registry from parser handle to object. Reads go to the parser through the stored handle, and
 * nodes found there come back through Wrap and Lookup. New nodes start in the limbo; AppendChild
 * copies them into the tree and Repoint then shifts registry keys and handles to the copy. LoadXml
 * uses the same step to carry old content away before parsing. Both call Changed before they touch
 * the structure.
 */
#include "framework/files/Xml.h"

#include "framework/files/RegularFile.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>
#include <unordered_map>

namespace fw {

namespace detail {

// Everything one document owns: the parsed tree, a second tree that holds
// nodes made by the Create... calls until they are appended (the parser keeps
// no parentless nodes), and the one XmlNode object of each node that someone
// still references.
struct XmlDocState {
  pugi::xml_document doc;
  pugi::xml_document limbo;

  // The last child reached by index, so that a loop over Child(0), Child(1),
  // ... steps one sibling a call instead of walking from the first child.
  // Any change to the tree's structure counts up the generation, which
  // retires the cursor.
  struct Cursor {
    const void* parent = nullptr;
    pugi::xml_node_struct* child = nullptr;
    int64_t index = 0;
    uint64_t generation = 0;
  };
  // Starts above the cursor's initial 0, so a cursor that was never set cannot match.
  uint64_t generation = 1;
  Cursor cursor;
  void Changed() noexcept { ++generation; }

  struct Entry {
    XmlNode* raw = nullptr;
    std::weak_ptr<XmlNode> weak;
  };
  // Holds no ownership: each object owns this state through its doc_, so a strong reference here
  // would form a cycle and neither side would be freed.
  std::unordered_map<const void*, Entry> nodes;

  static Ref<XmlNode> Wrap(const std::shared_ptr<XmlDocState>& self, pugi::xml_node node) {
    if (!node) return nullptr;
    return Lookup(self, node.internal_object(), nullptr);
  }
  static Ref<XmlNode> Wrap(const std::shared_ptr<XmlDocState>& self, pugi::xml_attribute attr,
                           pugi::xml_node parent) {
    if (!attr) return nullptr;
    return Lookup(self, parent.internal_object(), attr.internal_object());
  }

  static Ref<XmlNode> Lookup(const std::shared_ptr<XmlDocState>& self, void* node, void* attr) {
    // An attribute object also stores its element's handle, so it is registered under its own
    // handle to stay apart from the element's object.
    const void* key = attr ? attr : node;
    auto it = self->nodes.find(key);
    if (it != self->nodes.end()) {
      // An entry exists only while its object lives (its destructor takes
      // it out); a document made by a caller registers before anyone owns
      // it, so its owner is found through the object itself.
      auto alive = it->second.weak.lock();
      if (!alive) alive = it->second.raw->weak_from_this().lock();
      if (alive) {
        // Stores the owner found through the raw pointer, so the next lookup succeeds on the weak
        // one.
        it->second.weak = alive;
        return Ref<XmlNode>(std::move(alive));
      }
    }
    std::shared_ptr<XmlNode> made;
    // The root of the live tree becomes an XmlDocument, which the cast in OwnerDocument relies on.
    if (!attr && node == self->doc.internal_object()) {
      made.reset(new XmlDocument(self));
    } else {
      made.reset(new XmlNode(self, node, attr));
    }
    // Overwrites whatever stands under the key: the half-filled entry the XmlDocument constructor
    // has just made, or that of a caller's document which no shared pointer owns.
    self->nodes[key] = Entry{made.get(), made};
    return Ref<XmlNode>(std::move(made));
  }

  void Forget(const void* key, const XmlNode* who) {
    auto it = nodes.find(key);
    // The object may have been replaced in the registry by a newer one for the same handle, as
    // Lookup does for a document without a shared owner. Erasing by key alone would then drop the
    // newer object's entry.
    if (it != nodes.end() && it->second.raw == who) nodes.erase(it);
  }

  // After a subtree was copied out of the limbo, the objects that callers
  // hold for its nodes must follow the copy.
  void Repoint(pugi::xml_node from, pugi::xml_node to) {
    // Moves one registry entry and returns its object, or null when nobody holds one. The old key
    // has to go in either case: the parser may reuse the freed address, and a new node there would
    // otherwise find the old object.
    auto moveKey = [this](const void* oldKey, const void* newKey) -> XmlNode* {
      auto it = nodes.find(oldKey);
      if (it == nodes.end()) return nullptr;
      Entry e = it->second;
      nodes.erase(it);
      if (e.weak.expired()) return nullptr;
      nodes[newKey] = e;
      return e.raw;
    };
    if (XmlNode* n = moveKey(from.internal_object(), to.internal_object())) {
      n->node_ = to.internal_object();
    }
    auto fa = from.first_attribute();
    auto ta = to.first_attribute();
    // A copy has the same attributes and children in the same order, so walking both sides in step
    // pairs each original with its counterpart.
    for (; fa && ta; fa = fa.next_attribute(), ta = ta.next_attribute()) {
      if (XmlNode* n = moveKey(fa.internal_object(), ta.internal_object())) {
        n->attr_ = ta.internal_object();
        // An attribute object carries two handles, and the one of its element has changed as well.
        n->node_ = to.internal_object();
      }
    }
    auto fc = from.first_child();
    auto tc = to.first_child();
    for (; fc && tc; fc = fc.next_sibling(), tc = tc.next_sibling()) Repoint(fc, tc);
  }
};

}  // namespace detail

namespace {

using detail::XmlDocState;

// The last flag keeps blank text only where it is the sole content of an element. Blanks between
// two child elements, such as indentation, make no text node and so do not count in ChildCount.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata_single;

pugi::xml_node NodeOf(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }
pugi::xml_attribute AttrOf(void* p) {
  return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(p));
}

struct StringWriter final : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

// Compiling an expression costs far more than running it, and the loaders
// ask the same few paths again and again.
const pugi::xpath_query& CompiledQuery(std::string_view text) {
  // The reference handed out lasts until a later call on the same thread empties the cache, so it
  // is to be used at once and not stored.
  thread_local std::unordered_map<std::string, std::unique_ptr<pugi::xpath_query>> cache;
  std::string key(text);
  auto it = cache.find(key);
  if (it != cache.end()) return *it->second;
  std::unique_ptr<pugi::xpath_query> q;
  try {
    q = std::make_unique<pugi::xpath_query>(key.c_str());
  } catch (const pugi::xpath_exception& e) {
    throw XmlException("Invalid XPath expression \"" + key + "\": " + e.what());
  }
  // Bounds the cache by starting over: with 512 expressions stored, the next new one clears them
  // all and is then the only entry. A bad expression throws before this point and leaves the cache
  // as it was.
  if (cache.size() >= 512) cache.clear();
  return *cache.emplace(std::move(key), std::move(q)).first->second;
}

bool IsNameStart(unsigned char c) {
  // Bytes from 0x80 up are parts of UTF-8 sequences and pass undecoded. The parameter is unsigned
  // because a plain char could be negative and fail this comparison.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

// ---------------------------------------------------------------- XmlNode

XmlNode::XmlNode(std::shared_ptr<detail::XmlDocState> doc, void* node, void* attr)
    : doc_(std::move(doc)), node_(node), attr_(attr) {}

XmlNode::~XmlNode() {
  // Repoint changes handles and registry keys together, so the current handle is the key this
  // object is listed under.
  if (doc_) doc_->Forget(attr_ ? attr_ : node_, this);
}

XmlNodeType XmlNode::Type() const {
  if (attr_) return XmlNodeType::Attribute;
  switch (NodeOf(node_).type()) {
    case pugi::node_document: return XmlNodeType::Document;
    case pugi::node_element: return XmlNodeType::Element;
    case pugi::node_pcdata: return XmlNodeType::Text;
    case pugi::node_cdata: return XmlNodeType::CData;
    case pugi::node_comment: return XmlNodeType::Comment;
    // Neither the parse options nor the Create... calls produce declaration or doctype nodes, so
    // only processing instructions are left here.
    default: return XmlNodeType::ProcessingInstruction;
  }
}

std::string XmlNode::Name() const {
  if (attr_) return AttrOf(attr_).name();
  auto n = NodeOf(node_);
  switch (n.type()) {
    case pugi::node_document: return "#document";
    case pugi::node_pcdata: return "#text";
    case pugi::node_cdata: return "#cdata-section";
    case pugi::node_comment: return "#comment";
    default: return n.name();
  }
}

std::string XmlNode::Value() const {
  if (attr_) return AttrOf(attr_).value();
  auto n = NodeOf(node_);
  switch (n.type()) {
    case pugi::node_document:
    case pugi::node_element: return {};
    default: return n.value();
  }
}

void XmlNode::SetValue(std::string_view value) {
  std::string v(value);
  if (attr_) {
    AttrOf(attr_).set_value(v.c_str());
    return;
  }
  auto n = NodeOf(node_);
  if (n.type() == pugi::node_document || n.type() == pugi::node_element) {
    throw UnsupportedOperationException("An element or document has no value of its own.");
  }
  n.set_value(v.c_str());
}

int64_t XmlNode::ChildCount() const {
  if (attr_) return 0;
  int64_t count = 0;
  for (auto c = NodeOf(node_).first_child(); c; c = c.next_sibling()) ++count;
  return count;
}

Ref<XmlNode> XmlNode::Child(int64_t index) const {
  if (!attr_ && index >= 0) {
    XmlDocState::Cursor& cursor = doc_->cursor;
    pugi::xml_node c = NodeOf(node_).first_child();
    int64_t i = 0;
    // The cursor helps only forward steps under the same parent. After Child(4), Child(5) starts
    // at index 4 and takes one step, while Child(2) walks from the first child again. Loops over
    // two parents at once displace each other's position, which costs time but not correctness.
    if (cursor.generation == doc_->generation && cursor.parent == node_ && cursor.child && cursor.index <= index) {
      c = pugi::xml_node(cursor.child);
      i = cursor.index;
    }
    for (; c && i < index; ++i) c = c.next_sibling();
    if (c) {
      cursor = {node_, c.internal_object(), index, doc_->generation};
      return XmlDocState::Wrap(doc_, c);
    }
  }
  throw OutOfBoundsException("XmlNode.Child: index " + std::to_string(index) + " out of range.");
}

Ref<XmlNode> XmlNode::FirstChild() const {
  if (attr_) return nullptr;
  return XmlDocState::Wrap(doc_, NodeOf(node_).first_child());
}

Ref<XmlNode> XmlNode::LastChild() const {
  if (attr_) return nullptr;
  return XmlDocState::Wrap(doc_, NodeOf(node_).last_child());
}

Ref<XmlNode> XmlNode::NextSibling() const {
  if (attr_) return nullptr;
  return XmlDocState::Wrap(doc_, NodeOf(node_).next_sibling());
}

Ref<XmlNode> XmlNode::PreviousSibling() const {
  if (attr_) return nullptr;
  return XmlDocState::Wrap(doc_, NodeOf(node_).previous_sibling());
}

Ref<XmlNode> XmlNode::Parent() const {
  // An attribute's node_ is the element that holds it, so no step upwards is needed.
  if (attr_) return XmlDocState::Wrap(doc_, NodeOf(node_));
  auto p = NodeOf(node_).parent();
  // The limbo's root is an internal holder; a node directly below it counts as having no parent.
  if (!p || p == doc_->limbo) return nullptr;
  return XmlDocState::Wrap(doc_, p);
}

Ref<XmlDocument> XmlNode::OwnerDocument() const {
  // If the caller has dropped the document object, this makes a new one over the same tree. The
  // error code is kept in the object and not in the shared state, so LastError of the new one
  // starts at 0.
  return XmlDocState::Wrap(doc_, doc_->doc).As<XmlDocument>();
}

std::string XmlNode::GetAttribute(std::string_view name) const {
  if (attr_) return {};
  std::string n(name);
  // A missing attribute comes back from the parser as a null handle whose value is "". Use
  // HasAttribute to tell it from an attribute that is present but empty.
  return NodeOf(node_).attribute(n.c_str()).value();
}

bool XmlNode::HasAttribute(std::string_view name) const {
  if (attr_) return false;
  std::string n(name);
  return static_cast<bool>(NodeOf(node_).attribute(n.c_str()));
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value) {
  if (attr_ || NodeOf(node_).type() != pugi::node_element) {
    throw UnsupportedOperationException("Only an element has attributes.");
  }
  if (!XmlDocument::IsValidName(name)) {
    throw InvalidArgumentException("\"" + std::string(name) + "\" is not a valid attribute name.");
  }
  std::string n(name), v(value);
  auto el = NodeOf(node_);
  auto a = el.attribute(n.c_str());
  // An existing attribute is changed in place, so objects held for it stay valid and its position
  // is kept. Child's cursor is unaffected because attributes are not children.
  if (!a) a = el.append_attribute(n.c_str());
  a.set_value(v.c_str());
}

int64_t XmlNode::AttributeCount() const {
  if (attr_) return 0;
  int64_t count = 0;
  for (auto a = NodeOf(node_).first_attribute(); a; a = a.next_attribute()) ++count;
  return count;
}

Ref<XmlNode> XmlNode::Attribute(int64_t index) const {
  if (!attr_ && index >= 0) {
    auto a = NodeOf(node_).first_attribute();
    for (int64_t i = 0; a && i < index; ++i) a = a.next_attribute();
    if (a) return XmlDocState::Wrap(doc_, a, NodeOf(node_));
  }
  throw OutOfBoundsException("XmlNode.Attribute: index " + std::to_string(index) +
                             " out of range.");
}

Ref<XmlNode> XmlNode::AppendChild(const Ref<XmlNode>& child) {
  if (!child) throw NilObjectException("XmlNode.AppendChild: the child is nil.");
  if (child->doc_ != doc_) {
    throw InvalidArgumentException("XmlNode.AppendChild: the node belongs to another document.");
  }
  if (attr_ || child->attr_) {
    throw InvalidArgumentException("XmlNode.AppendChild: attributes are no children.");
  }
  auto parent = NodeOf(node_);
  auto node = NodeOf(child->node_);
  if (node.type() == pugi::node_document) {
    throw InvalidArgumentException("XmlNode.AppendChild: a document cannot be a child.");
  }
  // Starts at the new parent itself, so appending a node to itself is caught along with appending
  // it to a descendant. This must come before the copy or move, which would otherwise put the
  // subtree inside itself.
  for (auto p = parent; p; p = p.parent()) {
    if (p == node) {
      throw InvalidArgumentException(
          "XmlNode.AppendChild: a node cannot be appended to itself or its descendant.");
    }
  }
  // Counted up even if the append is then refused; that only makes the next Child call walk from
  // the start.
  doc_->Changed();
  if (node.root() != parent.root()) {
    // One of the two stands outside the tree (in the limbo), the other in
    // it: the parser moves nodes only within one tree, so the node is copied
    // over and taken out of its former parent, wherever that is.
    auto copy = parent.append_copy(node);
    if (!copy) throw InvalidArgumentException("XmlNode.AppendChild: this node cannot hold it.");
    // Has to run before the removal below, because it walks the original beside the copy and reads
    // the old handles as keys. Afterwards the caller's child object stands for the copy, so
    // returning it is correct.
    doc_->Repoint(node, copy);
    node.parent().remove_child(node);
  } else if (!parent.append_move(node)) {
    throw InvalidArgumentException("XmlNode.AppendChild: this node cannot hold it.");
  }
  return child;
}

Ref<XmlNodeList> XmlNode::Xql(std::string_view query) const {
  const pugi::xpath_query& q = CompiledQuery(query);
  pugi::xpath_node context =
      attr_ ? pugi::xpath_node(AttrOf(attr_), NodeOf(node_)) : pugi::xpath_node(NodeOf(node_));
  pugi::xpath_node_set set;
  try {
    // An expression can compile and still fail here: count(//a) yields a number, not a node set.
    set = q.evaluate_node_set(context);
  } catch (const pugi::xpath_exception& e) {
    throw XmlException("XPath expression \"" + std::string(query) + "\": " + e.what());
  }
  // The parser may deliver the hits in another order; sorting gives the document order that Item
  // indexes rely on.
  set.sort();
  std::vector<Ref<XmlNode>> nodes;
  nodes.reserve(set.size());
  for (const auto& hit : set) {
    if (hit.attribute()) {
      // For an attribute hit, parent() is the element that carries it, which Wrap needs as the
      // second handle.
      nodes.push_back(XmlDocState::Wrap(doc_, hit.attribute(), hit.parent()));
    } else {
      nodes.push_back(XmlDocState::Wrap(doc_, hit.node()));
    }
  }
  return New<XmlNodeList>(std::move(nodes));
}

std::string XmlNode::ToString() const {
  if (attr_) {
    auto a = AttrOf(attr_);
    std::string out = std::string(a.name()) + "=\"";
    // The value is written between double quotes, so a double quote is escaped along with the
    // ampersand and the less-than sign; single quotes and greater-than signs stay as they are.
    for (const char* p = a.value(); *p; ++p) {
      switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *p;
      }
    }
    return out + "\"";
  }
  StringWriter w;
  NodeOf(node_).print(w, "", pugi::format_raw);
  return w.out;
}

// ------------------------------------------------------------ XmlDocument

XmlDocument::XmlDocument() : XmlDocument(std::make_shared<detail::XmlDocState>()) {}

XmlDocument::XmlDocument(std::shared_ptr<detail::XmlDocState> doc)
    : XmlNode(doc, doc->doc.internal_object(), nullptr) {
  // A document made by the caller registers itself, so that OwnerDocument of
  // its nodes hands back this very object while it lives.
  auto& e = doc_->nodes[node_];
  // No shared pointer owns the object during construction, so only the raw pointer can be stored;
  // Lookup fills in the weak one when the document is first asked for.
  if (e.raw == nullptr || e.weak.expired()) e.raw = this;
}

XmlDocument::~XmlDocument() = default;

void XmlDocument::LoadXml(std::string_view text) {
  doc_->Changed();
  // Objects that callers hold for nodes of the old content must not be left
  // pointing into freed memory: the old tree moves to the limbo.
  for (auto c = doc_->doc.first_child(); c;) {
    // Taken first, so that the walk does not depend on the current node after its objects have
    // moved to the copy.
    auto next = c.next_sibling();
    auto copy = doc_->limbo.append_copy(c);
    doc_->Repoint(c, copy);
    c = next;
  }
  doc_->doc.reset();
  auto result = doc_->doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
  if (!result) {
    lastError_ = static_cast<int32_t>(result.status);
    // A failed parse can leave the part read so far in the tree; this drops it, so the document is
    // empty as promised.
    doc_->doc.reset();
    auto upTo =
        std::min<size_t>(static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0)), text.size());
    auto line = 1 + std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(upTo), '\n');
    throw XmlException(
        "XML parse error at line " + std::to_string(line) + ": " + result.description(),
        lastError_);
  }
  lastError_ = 0;
}

void XmlDocument::LoadXmlFile(const std::string& path, uint64_t maxBytes) {
  std::string text;
  try {
    // The file is read before LoadXml touches anything, so a failed read leaves the old content
    // and LastError unchanged. A parse error passes through as XmlException without the path.
    text = ReadRegularFile(path, maxBytes);
  } catch (const IOException& e) {
    throw IOException("Cannot read \"" + path + "\": " + e.Message + ".");
  }
  LoadXml(text);
}

int32_t XmlDocument::LastError() const noexcept { return lastError_; }

Ref<XmlNode> XmlDocument::DocumentElement() const {
  return XmlDocState::Wrap(doc_, doc_->doc.document_element());
}

Ref<XmlNode> XmlDocument::CreateElement(std::string_view name) {
  if (!IsValidName(name)) {
    throw InvalidArgumentException("\"" + std::string(name) + "\" is not a valid element name.");
  }
  std::string n(name);
  // The limbo owns the element until AppendChild copies it into the tree; the name was checked
  // above because the parser takes it as given.
  return XmlDocState::Wrap(doc_, doc_->limbo.append_child(n.c_str()));
}

Ref<XmlNode> XmlDocument::CreateTextNode(std::string_view text) {
  auto n = doc_->limbo.append_child(pugi::node_pcdata);
  // The text is stored unescaped, since the parser escapes it on output; escaping it beforehand
  // would do so twice.
  n.set_value(std::string(text).c_str());
  return XmlDocState::Wrap(doc_, n);
}

Ref<XmlNode> XmlDocument::CreateComment(std::string_view text) {
  auto n = doc_->limbo.append_child(pugi::node_comment);
  n.set_value(std::string(text).c_str());
  return XmlDocState::Wrap(doc_, n);
}

std::string XmlDocument::ToString() const {
  StringWriter w;
  doc_->doc.save(w, "  ", pugi::format_indent, pugi::encoding_utf8);
  return w.out;
}

bool XmlDocument::IsValidName(std::string_view name) noexcept {
  // The empty test comes first because name[0] needs a character. "a-1" passes, while "1a" and
  // "-a" fail on their first one.
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [](char c) { return IsNameChar(static_cast<unsigned char>(c)); });
}

// ------------------------------------------------------------ XmlNodeList

Ref<XmlNode> XmlNodeList::Item(int64_t index) const {
  // Negative values are refused before the cast below, which would turn -1 into a huge index.
  if (index < 0 || index >= Length()) {
    throw OutOfBoundsException("XmlNodeList.Item: index " + std::to_string(index) +
                               " out of range.");
  }
  return nodes_[static_cast<size_t>(index)];
}

}  // namespace fw
