/*
 * Fixes how XMLData, a wrapper round one XML node, hands out typed values by path with a default
 * for the case that there is none. A getter takes the first node its path selects, reduces it to
 * raw text and converts that text. Input that does not parse still gives a wrapper, but an empty
 * one that answers with the defaults, so callers need no error branch. Parse errors are reported
 * through the system log or the message box, which the tests intercept with sinks.
 */
#include "core/XMLData.h"

#include "core/SmartFolderItemTVX.h"
#include "framework/controls/MessageBox.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

// A number no text in the table converts to, so a returned default cannot be mistaken for a parsed
// 0 or -2.
constexpr int64_t kNoInt = -999;

fw::Ref<XMLData> Wrap(const std::string& xml) {
  auto data = XMLData::CreateFromString(xml, false);
  // A non-fatal check, because the fatal kind cannot be used in a function that returns a value.
  EXPECT_TRUE(data->Exists()) << xml;
  return data;
}

// Captures the system log and the message box for one test.
class Captured {
 public:
  // Both sinks hold this object's address, so it must stay in place for as long as they are set.
  Captured() {
    fw::System::SetDebugLogSink([this](std::string_view l) { log.emplace_back(l); });
    fw::SetMessageBoxSink([this](std::string_view m) { boxes.emplace_back(m); });
  }
  ~Captured() {
    fw::System::SetDebugLogSink(nullptr);
    fw::SetMessageBoxSink(nullptr);
  }
  // Messages in order of arrival; their counts show which of the two ways a report took.
  std::vector<std::string> log, boxes;
};

TEST(XMLDataTest, OutcomeOfEachKindOfSelectedNode) {
  auto data = Wrap(
      "<bug empty=\"\" word=\"abc\" num=\"-2.9\">"
      "<nothing/><text> a </text><zero>0</zero><off>OFF</off>"
      "<mixed>t<!--c--></mixed><comment><!--note--></comment>"
      "</bug>");
  struct Case {
    const char* path;
    // The word default marks the cases where no value is found; the loop derives the expected
    // double from it.
    const char* raw;
    int64_t integer;
    // With true as default, a false can only come from the text: empty, 0 and OFF read as false,
    // while abc and -2.9 read as true.
    bool boolean;  // read with the default true
    // Tells whether the path selects a node, not whether there is a value. The element nothing
    // exists, yet its getters return the default.
    bool has;
  } cases[] = {
      {"missing", "default", kNoInt, true, false},
      {"@missing", "default", kNoInt, true, false},
      {"@empty", "", 0, false, true},
      {"@word", "abc", 0, true, true},
      {"@num", "-2.9", -2, true, true},
      {"nothing", "default", kNoInt, true, true},
      {"text", " a ", 0, true, true},
      {"zero", "0", 0, false, true},
      {"off", "OFF", 0, false, true},
      {"mixed", "t", 0, true, true},
      {"mixed/text()", "default", kNoInt, true, true},
      {"comment", "note", 0, true, true},  // an element's first child counts whatever it is
      {"mixed/comment()", "default", kNoInt, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(data->GetRawString(c.path, "default"), c.raw);
    EXPECT_EQ(data->GetInteger(c.path, kNoInt), c.integer);
    EXPECT_EQ(data->GetBoolean(c.path, true), c.boolean);
    EXPECT_EQ(data->HasValue(c.path), c.has);
    // One column serves two getters: @num expects the value of -2.9, while a row marked default
    // expects 1.5.
    bool found = std::string(c.raw) != "default";
    EXPECT_EQ(data->GetDouble(c.path, 1.5), found ? fw::Val(c.raw) : 1.5);
  }
  // GetAttribute takes a name, and an empty value counts as absent there.
  EXPECT_EQ(data->GetAttribute("empty", "d"), "d");
  EXPECT_EQ(data->GetAttribute("word", "d"), "abc");
  EXPECT_EQ(data->GetAttribute("missing", "d"), "d");
  EXPECT_EQ(data->GetElementName(), "bug");
}

TEST(XMLDataTest, AnEmptyWrapperAnswersEveryGetterWithItsDefault) {
  // No node is wrapped here, the same state that a failed parse leaves behind.
  XMLData empty;
  EXPECT_FALSE(empty.Exists());
  EXPECT_EQ(empty.GetInteger("x", 7), 7);
  EXPECT_EQ(empty.GetRawString("x", "d"), "d");
  EXPECT_TRUE(empty.GetDate("x", nullptr).IsNil());
  EXPECT_EQ(empty.GetAttribute("x", "d"), "d");
  EXPECT_EQ(empty.GetElementName(), "");
  EXPECT_EQ(empty.ToString(), "");
  EXPECT_FALSE(empty.HasValue("x"));
  EXPECT_TRUE(empty.GetNode("").IsNil());
  EXPECT_FALSE(empty.GetXMLData("")->Exists());
  EXPECT_TRUE(empty.GetRawStrings("x").empty());
  EXPECT_TRUE(empty.GetArray("", "x", false, false).empty());
  // No query runs, so not even a malformed path raises.
  EXPECT_EQ(empty.GetInteger("[[", 3), 3);
}

TEST(XMLDataTest, OnlyTheFirstMatchCounts) {
  auto data = Wrap("<r><v/><v>5</v></r>");
  // The first v is empty, so the answer is the default 9; the getter does not move on to the 5.
  EXPECT_EQ(data->GetInteger("v", 9), 9);
  // The list form passes over the empty element and goes on to the next match.
  EXPECT_EQ(data->GetRawStrings("v"), std::vector<std::string>{"5"});
}

TEST(XMLDataTest, ReadsEveryPathFormTheContentLoadersUse) {
  auto data = Wrap(
      "<bug name=\"Fly\">"
      "<speed type=\"walking\">10</speed><speed type=\"flying\">25.5</speed>"
      "<position x=\"3\" y=\"4\"/>"
      "<hud><ammo-bar path=\"bar.png\"/></hud>"
      "<sequence><frame file=\"a.png\" repeat=\"1\"/><frame file=\"b.png\" repeat=\"2\"/>"
      "<frame file=\"c.png\" repeat=\"3\"/></sequence>"
      "</bug>");
  EXPECT_EQ(data->GetRawString("@name", ""), "Fly");
  EXPECT_EQ(data->GetDouble("speed[@type='flying']", 0), 25.5);
  EXPECT_EQ(data->GetInteger("speed[@type='walking']", 0), 10);
  EXPECT_EQ(data->GetInteger("speed[@type='hopping']", -1), -1);
  EXPECT_EQ(data->GetInteger("position/@y", 0), 4);
  EXPECT_EQ(data->GetRawString("hud/ammo-bar/@path", ""), "bar.png");
  // Paths are relative to the wrapped node, so the frames are reached without naming the sequence
  // again.
  auto seq = data->GetXMLData("sequence");
  auto files = seq->GetRawStrings("frame/@file");
  ASSERT_EQ(files.size(), 3u);
  for (int i = 1; i <= 3; ++i) {
    // XPath counts positions from 1, not from 0.
    EXPECT_EQ(seq->GetInteger("frame[position()=" + std::to_string(i) + "]/@repeat", 0), i);
  }
  // With a node to search, a malformed path does raise, unlike on an empty wrapper.
  EXPECT_THROW((void)data->GetInteger("speed[", 0), fw::XmlException);
  // The empty path is no query for the value getters, although GetNode and GetXMLData take it as
  // the wrapped node itself.
  EXPECT_THROW((void)data->GetRawString("", "d"), fw::XmlException);

  auto doc = Wrap(
      "<screens><screen><name>menu</name></screen>"
      "<screen><name>game</name><x>1</x></screen></screens>");
  auto root = doc->GetNode("");
  // This query starts at the document, so the path has to name the root element too.
  auto game = root->OwnerDocument()->Xql("screens/screen[name='game']");
  ASSERT_EQ(game->Length(), 1);
  EXPECT_EQ(XMLData(game->Item(0)).GetInteger("x", 0), 1);
}

TEST(XMLDataTest, ConvertsColoursDatesAndDecodedTexts) {
  auto data = Wrap(
      "<r white=\"16777215\" grey=\"8355711\" t0=\"0\" t=\"90.5\">"
      "<url>a%20b%2Fc</url><latin>caf%E9</latin>"
      "<html>&amp;lt;b&amp;gt; &amp;euro;&amp;#65;&amp;bogus;</html></r>");
  EXPECT_EQ(data->GetColor("@white", fw::Color()), fw::Color::RGB(255, 255, 255));
  // The number packs red, green and blue as 65536, 256 and 1: 127 * 65536 + 127 * 256 + 127 =
  // 8355711.
  EXPECT_EQ(data->GetColor("@grey", fw::Color()), fw::Color::RGB(127, 127, 127));
  EXPECT_EQ(data->GetColor("@none", fw::Color::RGB(1, 2, 3)), fw::Color::RGB(1, 2, 3));
  auto t0 = data->GetDate("@t0", nullptr);
  ASSERT_FALSE(t0.IsNil());
  // Zero is a real date, the start of 1970, and must not be taken for an absent one.
  EXPECT_EQ(t0->SecondsFrom1970(), 0.0);
  EXPECT_EQ(data->GetDate("@t", nullptr)->SecondsFrom1970(), 90.5);
  auto fallback = fw::New<fw::DateTime>(5.0);
  // Compared by pointer: the default is handed back itself, not as a copy.
  EXPECT_EQ(data->GetDate("@none", fallback).get(), fallback.get());
  // Numbers no date can stand for read as absent, not as an error.
  for (const char* text : {"1e300", "-1e300", "1e999", "-1e999"}) {
    auto odd = Wrap(std::string("<r t=\"") + text + "\"/>");
    EXPECT_EQ(odd->GetDate("@t", fallback).get(), fallback.get()) << text;
  }
  EXPECT_EQ(data->GetURLDecodedString("url", "", false), "a b/c");
  // With the last argument true the decoded byte E9 stays as it is; with false it is converted to
  // UTF-8 and becomes C3 A9.
  EXPECT_EQ(data->GetURLDecodedString("latin", "", true), "caf\xE9");
  EXPECT_EQ(data->GetURLDecodedString("latin", "", false), "caf\xC3\xA9");
  // The default is returned untouched; its %20 is not decoded.
  EXPECT_EQ(data->GetURLDecodedString("none", "d%20", false), "d%20");
  // Two layers are removed: the XML parser turns &amp;lt; into &lt;, and the getter turns that
  // into the sign itself. An entity it does not know stays in the text.
  EXPECT_EQ(data->GetHTMLDecodedString("html", ""),
            "<b> \xE2\x82\xAC"
            "A&bogus;");
}

TEST(XMLDataTest, ParseFailureGoesToTheLogOrToTheMessageBoxNeverBoth) {
  {
    // The block ends this capture before the next begins, since there is just one sink of each
    // kind.
    Captured c;
    auto data = XMLData::CreateFromString("<a><b></a>", false);
    EXPECT_FALSE(data->Exists());
    ASSERT_EQ(c.log.size(), 1u);
    EXPECT_TRUE(c.boxes.empty());
    std::string eol(fw::EndOfLine());
    // Only the fixed start is compared; the error code and what follows depend on the parser.
    EXPECT_EQ(
        c.log[0].rfind("The string could not be parsed as XML." + eol + eol +
                           "Defaults will be used if applicable." + eol + eol + "Error Code: ",
                       0),
        0u)
        << c.log[0];
  }
  {
    Captured c;
    EXPECT_FALSE(XMLData::CreateFromString("nonsense", true)->Exists());
    EXPECT_TRUE(c.log.empty());
    ASSERT_EQ(c.boxes.size(), 1u);
  }
  {
    Captured c;
    // Empty text and a nil file count as nothing to read, not as errors, so no report appears even
    // though the message box was asked for.
    EXPECT_FALSE(XMLData::CreateFromString("", true)->Exists());
    EXPECT_FALSE(XMLData::CreateFromFile(nullptr, true)->Exists());
    EXPECT_TRUE(c.log.empty());
    EXPECT_TRUE(c.boxes.empty());
  }
}

TEST(XMLDataTest, CreateFromFileWrapsTheRootAndReportsABadFile) {
  const std::string home = std::getenv("HOME");
  const std::string good = home + "/good.xml", bad = home + "/bad.xml";
  { std::ofstream(good) << "<?xml version=\"1.0\"?>\n<levels><level>1</level></levels>"; }
  { std::ofstream(bad) << "<levels>"; }
  // Both writers were closed at the end of their blocks, so the files are complete before they are
  // read.
  Captured c;
  auto data = XMLData::CreateFromFile(fw::New<fw::FolderItem>(good), false);
  EXPECT_EQ(data->GetElementName(), "levels");
  EXPECT_EQ(data->GetInteger("level", 0), 1);
  EXPECT_FALSE(
      XMLData::CreateFromFile(fw::New<fw::FolderItem>(home + "/none.xml"), true)->Exists());
  // A file that does not exist is passed over silently; only one that exists and does not parse is
  // reported.
  EXPECT_TRUE(c.boxes.empty());
  EXPECT_FALSE(XMLData::CreateFromFile(fw::New<fw::FolderItem>(bad), false)->Exists());
  ASSERT_EQ(c.log.size(), 1u);
  EXPECT_EQ(c.log[0].rfind("The file \"bad.xml\" could not be read.", 0), 0u) << c.log[0];
  EXPECT_NE(c.log[0].find("Error Code:"), std::string::npos);
}

TEST(XMLDataTest, NodesAndWrappersByPath) {
  auto data = Wrap("<!-- lead --><r><c>1</c></r>");
  // The first node of the document is the comment before the root.
  EXPECT_EQ(data->GetElementName(), "#comment");
  auto root = Wrap("<r><c>1</c></r>");
  EXPECT_EQ(root->GetNode("")->Name(), "r");
  EXPECT_EQ(root->GetNode("c")->Name(), "c");
  EXPECT_TRUE(root->GetNode("d").IsNil());
  auto again = root->GetXMLData("");
  // A new wrapper round the same node: wrappers are separate objects, the tree below is shared.
  EXPECT_NE(again.get(), root.get());
  EXPECT_EQ(again->GetNode("").get(), root->GetNode("").get());
  EXPECT_FALSE(root->GetXMLData("d")->Exists());
  EXPECT_EQ(root->ToString(), "<r><c>1</c></r>");
}

TEST(XMLDataTest, ListsOfTexts) {
  auto data = Wrap(
      "<r><f a=\"1\">x</f><f a=\"\"/><f a=\"3\">z</f>"
      "<list><Item>a%20b</Item><ITEM>c</ITEM><other>o</other><item/>"
      "<deeper><item>no</item></deeper></list></r>");
  EXPECT_EQ(data->GetRawStrings("f"), (std::vector<std::string>{"x", "z"}));
  // An attribute that is present but empty counts as an entry, unlike the empty element in the
  // line before.
  EXPECT_EQ(data->GetRawStrings("f/@a"), (std::vector<std::string>{"1", "", "3"}));
  // Names match without regard to case and only among direct children, so the item inside deeper
  // is left out. An empty item gives an empty text here, where GetRawStrings would skip it. The
  // third argument decodes percent escapes, which turns a%20b into a b.
  EXPECT_EQ(data->GetArray("list", "item", false, true),
            (std::vector<std::string>{"a%20b", "c", ""}));
  EXPECT_EQ(data->GetArray("list", "item", true, false),
            (std::vector<std::string>{"a b", "c", ""}));
  EXPECT_EQ(data->GetArray("list", "item", true, true), (std::vector<std::string>{"a b", "c", ""}));
  EXPECT_TRUE(data->GetArray("missing", "item", false, false).empty());
  auto list = data->GetXMLData("list");
  EXPECT_EQ(list->GetArray("", "other", false, false), std::vector<std::string>{"o"});

  // A wide list: every entry, in order.
  std::string wide = "<r><list>";
  // The x elements between the items keep child position and item number apart: item 31337 is
  // child 62674, so an index mixed up between the two shows.
  for (int i = 0; i < 50000; ++i) wide += "<item>" + std::to_string(i) + "</item><x/>";
  auto big = Wrap(wide + "</list></r>");
  const std::vector<std::string> items = big->GetArray("list", "item", false, false);
  ASSERT_EQ(items.size(), 50000u);
  EXPECT_EQ(items.front(), "0");
  EXPECT_EQ(items[31337], "31337");
  EXPECT_EQ(items.back(), "49999");
}

TEST(XMLDataTest, SavedFileReferences) {
  const std::string home = std::getenv("HOME");
  const std::string path = home + "/saved.txt";
  { std::ofstream(path) << "x"; }
  auto ref = SmartFolderItemTVX::Create(fw::New<fw::FolderItem>(path));
  std::string stored;
  for (char c : ref->GetXML()) {
    // The stored form is percent-encoded, as the typed dictionary keeps it.
    const char* hex = "0123456789ABCDEF";
    // Escapes all bytes, even those that would not need it; the reader has to undo both kinds
    // alike.
    stored += '%';
    // Cast first, because a char may be negative and would then give an index below zero.
    stored += hex[static_cast<unsigned char>(c) >> 4];
    stored += hex[static_cast<unsigned char>(c) & 15];
  }
  auto data =
      Wrap("<r empty=\"\"><file>" + stored + "</file><plain>" + path + "</plain><nothing/></r>");
  auto file = data->GetFile("file", nullptr);
  ASSERT_FALSE(file.IsNil());
  EXPECT_EQ(file->NativePath(), path);
  // The same getter takes a plain path as well as a stored reference.
  EXPECT_EQ(data->GetFile("plain", nullptr)->NativePath(), path);
  auto fallback = fw::New<fw::FolderItem>(home);
  EXPECT_EQ(data->GetFile("missing", fallback).get(), fallback.get());
  EXPECT_EQ(data->GetFile("nothing", fallback).get(), fallback.get());
  // An absent node and an empty element give the fallback, but an attribute that is present and
  // empty gives nil: its value exists and names no file.
  EXPECT_TRUE(data->GetFile("@empty", fallback).IsNil());
  EXPECT_FALSE(data->GetSmartFile("file", nullptr).IsNil());
  EXPECT_TRUE(data->GetSmartFile("@empty", ref).IsNil());
  EXPECT_EQ(data->GetSmartFile("missing", ref).get(), ref.get());
}

}  // namespace
