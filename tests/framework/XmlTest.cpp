/*
 * Exercises the XML classes through their public calls: loading text or files, walking children,
 * running path queries with Xql, and building or moving nodes. Parse gives a test its document,
 * and FirstText boils a query down to one string, so that whole tables of paths can be compared.
 * Several tests compare nodes by address, because a node must be the same object however it is
 * reached. The tests that need a file write it under HOME and remove it afterwards, so HOME has to
 * be set.
 */
#include "framework/files/Xml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

// Malformed text is not handled here: the XmlException leaves through the calling test and fails
// it.
fw::Ref<fw::XmlDocument> Parse(const std::string& text) {
  auto doc = fw::New<fw::XmlDocument>();
  doc->LoadXml(text);
  return doc;
}

// The first match of a query, read the way the content loaders read it.
std::string FirstText(const fw::Ref<fw::XmlNode>& context, const std::string& query) {
  auto list = context->Xql(query);
  // The markers in angle brackets keep "no match" and "a match without text to read" apart from an
  // attribute whose value is really empty, which comes back as "".
  if (list->Length() == 0) return "<none>";
  auto n = list->Item(0);
  if (n->IsAttribute()) return n->Value();
  // An element's text is a child node of its own, so it is read from the first child. A matched
  // text node is neither attribute nor element and falls through to "<empty>", which is what the
  // name/text() case expects.
  if (n->IsElement() && n->ChildCount() > 0) return n->FirstChild()->Value();
  return "<empty>";
}

TEST(XmlDocumentTest, KeepsCommentsAndProcessingInstructionsButNotTheDeclaration) {
  auto doc = Parse("<?xml version=\"1.0\"?><!-- first --><?app go?><root a=\"1\">x</root>");
  // The three are the comment, the instruction and the root. The count is asserted because the
  // lines below index into it.
  ASSERT_EQ(doc->ChildCount(), 3);
  EXPECT_EQ(doc->Child(0)->Type(), fw::XmlNodeType::Comment);
  EXPECT_EQ(doc->Child(0)->Name(), "#comment");
  EXPECT_EQ(doc->Child(0)->Value(), " first ");
  EXPECT_EQ(doc->Child(1)->Type(), fw::XmlNodeType::ProcessingInstruction);
  EXPECT_EQ(doc->Child(1)->Name(), "app");
  EXPECT_EQ(doc->Child(2)->Name(), "root");
  EXPECT_EQ(doc->DocumentElement()->Name(), "root");
}

TEST(XmlDocumentTest, ParseErrorNamesTheLineAndLeavesTheDocumentEmpty) {
  auto doc = fw::New<fw::XmlDocument>();
  try {
    doc->LoadXml("<root>\n  <a>\n</root>");
    FAIL() << "no exception";
  } catch (const fw::XmlException& e) {
    EXPECT_NE(e.Message.find("line 3"), std::string::npos) << e.Message;
    EXPECT_NE(e.ErrorNumber, 0);
    EXPECT_EQ(doc->LastError(), e.ErrorNumber);
  }
  // Nothing read before the error may stay behind, not even the <root> that had been opened.
  EXPECT_EQ(doc->ChildCount(), 0);
  EXPECT_THROW(doc->LoadXml(""), fw::XmlException);
  EXPECT_THROW(doc->LoadXml("just text"), fw::XmlException);
  doc->LoadXml("<ok/>");
  // A load that succeeds clears the number left by the failed ones, so the same document can be
  // used again.
  EXPECT_EQ(doc->LastError(), 0);
}

TEST(XmlDocumentTest, NoEntityOfADocumentTypeIsExpanded) {
  // An outside file and an exponential entity: neither may be read or grown.
  const std::string secret = std::filesystem::path(std::getenv("HOME")) / "secret.txt";
  { std::ofstream(secret) << "SECRET"; }
  // Expanded in full, b would be ten times a, 100 characters, and c ten times b, 1000 characters.
  // References that are not expanded stay in the text as they were written.
  std::string text =
      "<!DOCTYPE r [\n"
      "  <!ENTITY ext SYSTEM \"file://" +
      secret +
      "\">\n"
      "  <!ENTITY a \"aaaaaaaaaa\">\n"
      "  <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
      "  <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
      "]>\n"
      "<r><x>&ext;</x><y>&c;</y><z>&amp;&#65;</z></r>";
  auto start = std::chrono::steady_clock::now();
  auto doc = Parse(text);
  // Generous: only an expansion that ran away would take this long.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  auto root = doc->DocumentElement();
  EXPECT_EQ(FirstText(root, "x"), "&ext;");
  EXPECT_EQ(FirstText(root, "y"), "&c;");
  EXPECT_EQ(FirstText(root, "z"), "&A");  // the built-in and numeric references still work
  // The whole document is searched, as the file's content could have ended up somewhere other than
  // in x.
  EXPECT_EQ(doc->ToString().find("SECRET"), std::string::npos);
  std::remove(secret.c_str());
}

TEST(XmlNodeTest, QueriesEveryPathFormTheLoadersUse) {
  auto doc = Parse(
      "<screens>"
      "<screen><name>menu</name></screen>"
      "<screen name=\"g\"><name>game</name><position x=\"10\" y=\"20\"/>"
      "<speed type=\"walking\">3</speed><speed type=\"flying\">7</speed>"
      "<hud><ammo-bar path=\"ammo.png\"/></hud>"
      "<sequence><frame file=\"a\" repeat=\"1\"/><frame file=\"b\" repeat=\"2\"/>"
      "<frame file=\"c\" repeat=\"3\"/></sequence>"
      "</screen></screens>");
  // The predicate looks at the child element name. The same screen also has an attribute called
  // name with another value, so the cases below show that "name" and "@name" are kept apart.
  auto game = doc->Xql("screens/screen[name='game']");
  ASSERT_EQ(game->Length(), 1);
  auto g = game->Item(0);
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"@name", "g"},
      {"name", "game"},
      {"position/@x", "10"},
      {"hud/ammo-bar/@path", "ammo.png"},
      {"speed[@type='flying']", "7"},
      {"speed[@type='walking']", "3"},
      {"speed[@type='crawling']", "<none>"},
      {"sequence/frame[position()=2]/@repeat", "2"},
      {"sequence/frame/@file", "a"},
      {"name/text()", "<empty>"},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstText(g, c.path), c.expected) << c.path;
  EXPECT_EQ(doc->Xql("screens/screen")->Length(), 2);
  // The query finds all three attributes; the "a" in the table is only the first of them.
  EXPECT_EQ(g->Xql("sequence/frame/@file")->Length(), 3);
  EXPECT_THROW((void)g->Xql("frame[position()="), fw::XmlException);
  EXPECT_THROW((void)g->Xql(""), fw::XmlException);
  // This is a well-formed expression, but its result is a number and not a list of nodes, so it is
  // refused like a broken one.
  EXPECT_THROW((void)g->Xql("count(speed)"), fw::XmlException);
}

TEST(XmlNodeTest, MatchesComeInDocumentOrder) {
  // The numbers follow the order of the start tags. The nested b comes before its parent's
  // sibling, so a search level by level would give 1, 3, 2.
  auto doc = Parse("<r><a i=\"1\"><b i=\"2\"/></a><b i=\"3\"/></r>");
  // The leading // starts at the top of the document, so the context node does not narrow the
  // search.
  auto list = doc->DocumentElement()->Xql("//@i");
  ASSERT_EQ(list->Length(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->Item(i)->Value(), std::to_string(i + 1));
  EXPECT_THROW((void)list->Item(3), fw::OutOfBoundsException);
}

TEST(XmlNodeTest, ANodeKeepsItsDocumentAliveAndKeepsItsIdentity) {
  fw::Ref<fw::XmlNode> root;
  {
    auto doc = Parse("<r><c>text</c></r>");
    // Only this node is held once the block ends; the document's own reference is gone, and the
    // tree must live on through the node.
    root = doc->DocumentElement();
  }
  auto c1 = root->Xql("c")->Item(0);
  auto c2 = root->FirstChild();
  // A query and a walk to the same element must give one object, not two wrappers around it.
  EXPECT_EQ(c1.get(), c2.get());
  EXPECT_EQ(c1->FirstChild()->Value(), "text");
  EXPECT_EQ(c1->Parent().get(), root.get());
  ASSERT_FALSE(root->OwnerDocument().IsNil());
  EXPECT_EQ(root->OwnerDocument()->DocumentElement().get(), root.get());
}

TEST(XmlNodeTest, AttributesAreNodesButNoChildren) {
  auto doc = Parse("<r empty=\"\" v=\"a&amp;b\"/>");
  auto r = doc->DocumentElement();
  EXPECT_EQ(r->ChildCount(), 0);
  EXPECT_EQ(r->AttributeCount(), 2);
  auto attr = r->Xql("@v")->Item(0);
  EXPECT_TRUE(attr->IsAttribute());
  EXPECT_EQ(attr->Name(), "v");
  EXPECT_EQ(attr->Value(), "a&b");
  // An attribute knows its element as parent although the element does not count it as a child.
  EXPECT_EQ(attr->Parent().get(), r.get());
  // Value gives the decoded text, while ToString writes the markup again, with the ampersand
  // escaped.
  EXPECT_EQ(attr->ToString(), "v=\"a&amp;b\"");
  // A missing attribute reads as empty text, so HasAttribute is needed to tell it from one that is
  // set to "".
  EXPECT_EQ(r->GetAttribute("missing"), "");
  EXPECT_TRUE(r->HasAttribute("empty"));
  EXPECT_FALSE(r->HasAttribute("missing"));
}

TEST(XmlNodeTest, BuildsADocumentFromCreatedNodes) {
  auto doc = fw::New<fw::XmlDocument>();
  auto root = doc->CreateElement("root");
  doc->AppendChild(root);
  auto entry = doc->CreateElement("entry");
  auto text = doc->CreateTextNode("a < b");
  entry->AppendChild(text);  // still outside the tree
  entry->SetAttribute("datatype", "String");
  // Having a child and an attribute does not put the entry into the tree; it has no parent until
  // it is appended.
  EXPECT_TRUE(entry->Parent().IsNil());
  root->AppendChild(entry);
  // The objects the caller holds follow their nodes into the tree.
  EXPECT_EQ(entry->Parent().get(), root.get());
  EXPECT_EQ(text->Parent().get(), entry.get());
  EXPECT_EQ(root->FirstChild().get(), entry.get());
  // The change is made through the object created before the entry joined the tree and must show
  // in the root's output. The text is given plain and escaped only on writing.
  text->SetValue("a & b");
  EXPECT_EQ(root->ToString(), "<root><entry datatype=\"String\">a &amp; b</entry></root>");
  EXPECT_NE(doc->ToString().find("<?xml"), std::string::npos);

  auto reread = Parse(doc->ToString());
  EXPECT_EQ(FirstText(reread->DocumentElement(), "entry"), "a & b");

  // XML names may not begin with a digit or contain a space.
  EXPECT_THROW(doc->CreateElement("1st"), fw::InvalidArgumentException);
  EXPECT_THROW(doc->CreateElement("a b"), fw::InvalidArgumentException);
  EXPECT_THROW(root->AppendChild(root), fw::InvalidArgumentException);
  // The root already contains the entry, so this would close a loop in the tree.
  EXPECT_THROW(entry->AppendChild(root), fw::InvalidArgumentException);
  auto other = fw::New<fw::XmlDocument>();
  EXPECT_THROW(root->AppendChild(other->CreateElement("x")), fw::InvalidArgumentException);
}

TEST(XmlNodeTest, AppendingMovesANodeWhereverBothStand) {
  auto doc = fw::New<fw::XmlDocument>();
  auto root = doc->CreateElement("root");
  doc->AppendChild(root);

  // Out of a parent that is not in the tree yet, into the tree.
  auto holder = doc->CreateElement("holder");
  auto moved = doc->CreateElement("moved");
  holder->AppendChild(moved);
  root->AppendChild(moved);
  // Appending moves and does not copy, so the old parent loses the node.
  EXPECT_EQ(holder->ChildCount(), 0);
  EXPECT_EQ(moved->Parent().get(), root.get());

  // Out of the tree, into a parent that is not in the tree yet.
  auto kept = doc->CreateElement("kept");
  root->AppendChild(kept);
  holder->AppendChild(kept);
  EXPECT_EQ(kept->Parent().get(), holder.get());
  EXPECT_EQ(root->ToString(), "<root><moved/></root>");

  // The holder brings its content along: kept enters the tree with it, while moved stays where it
  // was put earlier.
  root->AppendChild(holder);
  EXPECT_EQ(root->ToString(), "<root><moved/><holder><kept/></holder></root>");
  EXPECT_EQ(kept->Parent().get(), holder.get());
}

// Children by index are walked from where the last call stopped; a change
// of the tree in between must not lead to a stale child.
TEST(XmlNodeTest, ChildrenByIndexFollowChangesOfTheTree) {
  std::string text = "<r>";
  for (int i = 0; i < 6; ++i) text += "<c" + std::to_string(i) + "/>";
  auto doc = Parse(text + "</r><!-- end -->");
  auto root = doc->DocumentElement();
  std::vector<std::string> names;
  for (int64_t i = 0; i < root->ChildCount(); ++i) names.push_back(root->Child(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4", "c5"}));
  EXPECT_EQ(root->Child(4)->Name(), "c4");
  // Going back from index 4 to 1 cannot continue forward from the last position.
  EXPECT_EQ(root->Child(1)->Name(), "c1");  // backwards as well
  EXPECT_EQ(root->Child(3)->Name(), "c3");
  // The first child moves to the end: every index after it shifts.
  root->AppendChild(root->Child(0));
  // The order is now c1, c2, c3, c4, c5, c0, so index 3 gives c4 where it gave c3 before.
  EXPECT_EQ(root->Child(3)->Name(), "c4");
  EXPECT_EQ(root->Child(5)->Name(), "c0");
  EXPECT_THROW((void)root->Child(6), fw::OutOfBoundsException);
  // Another parent's children by index.
  auto moved = root->Child(5);
  moved->AppendChild(doc->CreateElement("inner"));
  EXPECT_EQ(moved->Child(0)->Name(), "inner");
  // Working on the children of c0 in between must not disturb the root's own indexes: 2 is still
  // c3.
  EXPECT_EQ(root->Child(2)->Name(), "c3");
  // New content.
  doc->LoadXml("<q><a/><b/></q>");
  // The element is fetched anew, since root still refers to the content from before the load.
  EXPECT_EQ(doc->DocumentElement()->Child(1)->Name(), "b");
}

TEST(XmlNodeTest, WhitespaceAloneKeepsOnlyWhereItIsTheWholeContent) {
  auto doc = Parse("<r>\n  <a> </a>\n  <b> x </b>\n</r>");
  auto r = doc->DocumentElement();
  // The line breaks and indentation around a and b are dropped; kept as text nodes they would make
  // five children.
  EXPECT_EQ(r->ChildCount(), 2);
  EXPECT_EQ(FirstText(r, "a"), " ");
  EXPECT_EQ(FirstText(r, "b"), " x ");
}

TEST(XmlDocumentTest, LoadsAFileAndReportsAMissingOne) {
  const std::string path = std::filesystem::path(std::getenv("HOME")) / "load.xml";
  { std::ofstream(path) << "<r><a>1</a></r>"; }
  auto doc = fw::New<fw::XmlDocument>();
  doc->LoadXmlFile(path);
  EXPECT_EQ(FirstText(doc->DocumentElement(), "a"), "1");
  std::remove(path.c_str());
  // The file was just removed. A file that cannot be found is an IOException, not the XmlException
  // of bad content.
  EXPECT_THROW(doc->LoadXmlFile(path), fw::IOException);
}

}  // namespace
