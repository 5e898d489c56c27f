/*
 * Pins down how text is converted between Unicode forms and single-byte code pages, mostly by
 * running tables of exact bytes through both directions. UTF-8 is the common form: ToUTF8 and
 * FromUTF8 go to and from it, while ConvertEncoding joins any two encodings directly. Ill-formed
 * input turns into U+FFFD, and characters a code page lacks turn into question marks. Validity is
 * checked beside conversion, because input that IsValidData rejects still converts. The last tests
 * cover text that carries its encoding as an optional tag.
 */
#include "framework/base/TextEncoding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using fw::TextEncoding;

// Takes ints so that values above 0x7F can be listed without a narrowing error, and builds the
// string byte by byte so that zero bytes, common in UTF-16 and UTF-32, do not end it.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Makes binary strings readable in failure messages, for example "E9 80" for two bytes. Zero bytes
// show up as 00.
std::string Hex(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: 0xE9 as a signed char would be negative, and shifting it would
  // index outside digits.
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A sample that needs a surrogate pair in UTF-16: "aé€😀".
const std::string kSample = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

TEST(TextEncoding, NamesAndLookUpByName) {
  struct Case {
    TextEncoding encoding;
    const char* internetName;
    // Spelled with other case, without the hyphen or as a different name altogether, to show that
    // lookup is not a plain comparison with InternetName.
    const char* alias;
  } cases[] = {
      {TextEncoding::UTF8(), "UTF-8", "utf8"},
      {TextEncoding::UTF16(), "UTF-16", "utf-16"},
      {TextEncoding::UTF16LE(), "UTF-16LE", "utf-16le"},
      {TextEncoding::UTF16BE(), "UTF-16BE", "UTF16BE"},
      {TextEncoding::UTF32LE(), "UTF-32LE", "utf-32le"},
      {TextEncoding::UTF32BE(), "UTF-32BE", "Utf-32BE"},
      {TextEncoding::ISOLatin1(), "ISO-8859-1", "latin1"},
      {TextEncoding::WindowsLatin1(), "windows-1252", "CP1252"},
      {TextEncoding::MacRoman(), "macintosh", "x-mac-roman"},
  };
  // Collects the display names; a set as large as the table proves that no two encodings share
  // one.
  std::set<std::string_view> names;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.internetName);
    EXPECT_EQ(c.encoding.InternetName(), c.internetName);
    EXPECT_FALSE(c.encoding.Name().empty());
    names.insert(c.encoding.Name());
    EXPECT_EQ(TextEncoding::FromInternetName(c.internetName), c.encoding);
    EXPECT_EQ(TextEncoding::FromInternetName(c.alias), c.encoding);
  }
  EXPECT_EQ(names.size(), std::size(cases));
  // Unknown and empty names both give nullopt rather than falling back to the default encoding.
  EXPECT_EQ(TextEncoding::FromInternetName("klingon"), std::nullopt);
  EXPECT_EQ(TextEncoding::FromInternetName(""), std::nullopt);
  EXPECT_EQ(TextEncoding::SystemDefault(), TextEncoding::WindowsLatin1());
}

TEST(TextEncoding, UpperHalvesOfTheCodePages) {
  // Anchors from each standard table.
  struct Case {
    TextEncoding encoding;
    // Kept as an int so that the trace prints the number, such as 128, and not a raw character.
    int byte;
    const char* utf8;
  } cases[] = {
      {TextEncoding::ISOLatin1(), 0x80, "\xC2\x80"},
      {TextEncoding::ISOLatin1(), 0xE9, "\xC3\xA9"},
      {TextEncoding::ISOLatin1(), 0xFF, "\xC3\xBF"},
      {TextEncoding::WindowsLatin1(), 0x80, "\xE2\x82\xAC"},  // euro
      {TextEncoding::WindowsLatin1(), 0x81, "\xC2\x81"},      // unassigned: the C1 control
      {TextEncoding::WindowsLatin1(), 0x8C, "\xC5\x92"},      // OE
      {TextEncoding::WindowsLatin1(), 0x93, "\xE2\x80\x9C"},  // left double quote
      {TextEncoding::WindowsLatin1(), 0x99, "\xE2\x84\xA2"},  // trade mark
      {TextEncoding::WindowsLatin1(), 0x9F, "\xC5\xB8"},      // Y diaeresis
      {TextEncoding::WindowsLatin1(), 0xA0, "\xC2\xA0"},
      {TextEncoding::WindowsLatin1(), 0xE9, "\xC3\xA9"},
      {TextEncoding::MacRoman(), 0x80, "\xC3\x84"},      // A diaeresis
      {TextEncoding::MacRoman(), 0x8E, "\xC3\xA9"},      // e acute
      {TextEncoding::MacRoman(), 0xA5, "\xE2\x80\xA2"},  // bullet
      {TextEncoding::MacRoman(), 0xCA, "\xC2\xA0"},      // no-break space
      {TextEncoding::MacRoman(), 0xDB, "\xE2\x82\xAC"},  // euro
      {TextEncoding::MacRoman(), 0xDE, "\xEF\xAC\x81"},  // fi ligature
      {TextEncoding::MacRoman(), 0xF0, "\xEF\xA3\xBF"},  // the private-use logo
      {TextEncoding::MacRoman(), 0xFF, "\xCB\x87"},      // caron
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encoding.InternetName()) + " byte " + std::to_string(c.byte));
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(c.encoding.ToUTF8(byte), c.utf8);
    // Checking the reverse direction too catches a table whose decoding is right but whose
    // encoding half disagrees with it.
    EXPECT_EQ(c.encoding.FromUTF8(c.utf8), byte);
  }
}

TEST(TextEncoding, EveryByteOfASingleByteCodePageRoundTrips) {
  for (TextEncoding e : {TextEncoding::ISOLatin1(), TextEncoding::WindowsLatin1(), TextEncoding::MacRoman()}) {
    SCOPED_TRACE(std::string(e.InternetName()));
    std::string all;
    // Holds the UTF-8 form of each decoded byte; fewer than 256 entries would mean two bytes
    // decode to the same character and one could not be restored.
    std::set<std::string> characters;
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::string utf8 = e.ToUTF8(byte);
      EXPECT_TRUE(fw::IsValidUTF8(utf8));
      // All three pages agree with ASCII in the lower half, so these bytes must come back
      // unchanged as UTF-8.
      if (b < 0x80) {
        EXPECT_EQ(utf8, byte);
      }
      EXPECT_EQ(e.FromUTF8(utf8), byte) << "byte " << b;
      characters.insert(utf8);
      all += byte;
    }
    // No two bytes share a character, and the whole page survives at once,
    // through UTF-16 and back.
    EXPECT_EQ(characters.size(), 256u);
    EXPECT_TRUE(e.IsValidData(all));
    const std::string utf16 = fw::ConvertEncoding(all, e, TextEncoding::UTF16BE());
    // 256 characters at two bytes each: every character on these pages fits in one UTF-16 unit,
    // with no surrogate pair.
    EXPECT_EQ(utf16.size(), 512u);
    EXPECT_EQ(fw::ConvertEncoding(utf16, TextEncoding::UTF16BE(), e), all);
  }
}

TEST(TextEncoding, CodePagesConvertIntoEachOther) {
  // e acute, euro, bullet, OE ligature.
  const std::string mac = Bytes({0x8E, 0xDB, 0xA5, 0xCE});
  // The same four characters sit at different positions: e acute moves from 8E to E9, the euro
  // from DB to 80, the bullet from A5 to 95 and the ligature from CE to 8C.
  EXPECT_EQ(Hex(fw::ConvertEncoding(mac, TextEncoding::MacRoman(), TextEncoding::WindowsLatin1())),
            "E9 80 95 8C");
  // ISO Latin-1 has only the e acute; the other three each become 3F, the question mark.
  EXPECT_EQ(Hex(fw::ConvertEncoding(mac, TextEncoding::MacRoman(), TextEncoding::ISOLatin1())), "E9 3F 3F 3F");
}

TEST(TextEncoding, CharactersAnEncodingCannotHoldBecomeQuestionMarks) {
  struct Case {
    TextEncoding encoding;
    // Where a letter such as b follows a hex escape, the literal is split in two, since b is
    // itself a hex digit and would be read as part of the escape.
    const char* utf8;
    std::string expected;
  } cases[] = {
      {TextEncoding::ISOLatin1(), "a\xE2\x82\xAC" "b", "a?b"},
      {TextEncoding::WindowsLatin1(), "\xF0\x9F\x98\x80\xC3\xA9", Bytes({'?', 0xE9})},
      {TextEncoding::MacRoman(), "\xC2\xA4", "?"},  // the currency sign left the page for the euro
      {TextEncoding::MacRoman(), "\xC3\xBD", "?"},  // y acute is not on the page
      // Invalid input first becomes U+FFFD, which a code page cannot hold.
      {TextEncoding::WindowsLatin1(), "x\xFFy", "x?y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(c.encoding.FromUTF8(c.utf8), c.expected);
  }
}

TEST(TextEncoding, UnicodeFormsRoundTripTheSample) {
  struct Case {
    TextEncoding encoding;
    // The emoji U+1F600 shows the pair arithmetic: less 0x10000 it is 0xF600, whose upper ten bits
    // give D800 + 3D = D83D and lower ten DC00 + 200 = DE00. UTF-16 without a stated order is
    // written little endian and without a mark.
    std::string bytes;
  } cases[] = {
      {TextEncoding::UTF8(), kSample},
      {TextEncoding::UTF16LE(), Bytes({0x61, 0, 0xE9, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE})},
      {TextEncoding::UTF16BE(), Bytes({0, 0x61, 0, 0xE9, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00})},
      {TextEncoding::UTF16(), Bytes({0x61, 0, 0xE9, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE})},
      {TextEncoding::UTF32LE(), Bytes({0x61, 0, 0, 0, 0xE9, 0, 0, 0, 0xAC, 0x20, 0, 0, 0x00, 0xF6, 0x01, 0})},
      {TextEncoding::UTF32BE(), Bytes({0, 0, 0, 0x61, 0, 0, 0, 0xE9, 0, 0, 0x20, 0xAC, 0, 0x01, 0xF6, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encoding.InternetName()));
    // Compared as hex because most of these strings contain zero bytes, which would make a raw
    // mismatch hard to read.
    EXPECT_EQ(Hex(c.encoding.FromUTF8(kSample)), Hex(c.bytes));
    EXPECT_EQ(c.encoding.ToUTF8(c.bytes), kSample);
    EXPECT_TRUE(c.encoding.IsValidData(c.bytes));
    // Runs every ordered pair of the six forms, 36 conversions, including each form into itself.
    for (const auto& other : cases)
      EXPECT_EQ(Hex(fw::ConvertEncoding(c.bytes, c.encoding, other.encoding)), Hex(other.bytes));
  }
}

TEST(TextEncoding, UTF16WithoutAByteOrderFollowsItsMark) {
  // A mark selects the byte order and is dropped from the result, so FF FE alone decodes to empty
  // text. Both marked cases hold the same letter with its bytes swapped, and empty input is valid
  // as well.
  struct Case {
    std::string bytes;
    const char* utf8;
  } cases[] = {
      {Bytes({0xFF, 0xFE, 0x41, 0x00}), "A"},
      {Bytes({0xFE, 0xFF, 0x00, 0x41}), "A"},
      {Bytes({0x41, 0x00, 0x42, 0x00}), "AB"},  // no mark: little endian
      {Bytes({0xFF, 0xFE}), ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    EXPECT_EQ(TextEncoding::UTF16().ToUTF8(c.bytes), c.utf8);
    EXPECT_TRUE(TextEncoding::UTF16().IsValidData(c.bytes));
  }
  // The fixed orders take a mark as the character U+FEFF.
  EXPECT_EQ(TextEncoding::UTF16LE().ToUTF8(Bytes({0xFF, 0xFE, 0x41, 0x00})), "\xEF\xBB\xBF" "A");
}

TEST(TextEncoding, IllFormedUTF16AndUTF32BecomeReplacementCharacters) {
  // U+FFFD, the replacement character, in its three UTF-8 bytes.
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    TextEncoding encoding;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"lone high surrogate at the end", TextEncoding::UTF16LE(), Bytes({0x41, 0, 0x3D, 0xD8}), "A" + fffd},
      {"high surrogate before a letter", TextEncoding::UTF16LE(), Bytes({0x3D, 0xD8, 0x41, 0}), fffd + "A"},
      {"lone low surrogate", TextEncoding::UTF16BE(), Bytes({0xDE, 0x00, 0x00, 0x41}), fffd + "A"},
      {"two high surrogates then a low one", TextEncoding::UTF16BE(),
       Bytes({0xD8, 0x3D, 0xD8, 0x3D, 0xDE, 0x00}), fffd + "\xF0\x9F\x98\x80"},
      {"odd byte count", TextEncoding::UTF16LE(), Bytes({0x41, 0, 0x42}), "A" + fffd},
      {"UTF-32 above U+10FFFF", TextEncoding::UTF32LE(), Bytes({0, 0, 0x11, 0, 0x41, 0, 0, 0}), fffd + "A"},
      {"UTF-32 surrogate", TextEncoding::UTF32BE(), Bytes({0, 0, 0xD8, 0x00}), fffd},
      {"UTF-32 short tail", TextEncoding::UTF32BE(), Bytes({0, 0, 0, 0x41, 0, 0}), "A" + fffd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.encoding.IsValidData(c.bytes));
    EXPECT_EQ(Hex(c.encoding.ToUTF8(c.bytes)), Hex(c.utf8));
  }
}

// The number of replacements is fixed by the cases: a truncated but so far legal prefix gives one,
// so E2 82 becomes a single U+FFFD, while bytes that cannot start or continue a sequence are
// replaced one by one. E0 80 AF gives three, because 80 may not follow E0 and neither 80 nor AF
// can start a character.
TEST(TextEncoding, UTF8ValidationAndRepair) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    std::string bytes;
    std::string repaired;  // empty: valid, comes back as it is
  } cases[] = {
      {"ASCII", "plain text", ""},
      {"empty", "", ""},
      {"NUL inside", std::string("a\0b", 3), ""},
      {"two to four byte forms", kSample, ""},
      {"largest scalar value", "\xF4\x8F\xBF\xBF", ""},
      {"last before the surrogates", "\xED\x9F\xBF", ""},
      {"byte-order mark", "\xEF\xBB\xBF" "x", ""},
      {"overlong slash in two bytes", "\xC0\xAF", fffd + fffd},
      {"overlong NUL", "\xC0\x80", fffd + fffd},
      {"overlong in three bytes", "\xE0\x80\xAF", fffd + fffd + fffd},
      {"overlong in four bytes", "\xF0\x80\x80\xAF", fffd + fffd + fffd + fffd},
      {"high surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"low surrogate", "\xED\xBF\xBF", fffd + fffd + fffd},
      {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", fffd + fffd + fffd + fffd + fffd + fffd},
      {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"F5 lead byte", "\xF5\x80", fffd + fffd},
      {"stray continuation", "a\x80" "b", "a" + fffd + "b"},
      {"FF byte", "\xFF", fffd},
      {"truncated two-byte at the end", "a\xC3", "a" + fffd},
      {"truncated three-byte at the end", "a\xE2\x82", "a" + fffd},
      {"truncated four-byte at the end", "\xF0\x9F\x98", fffd},
      {"truncated sequence before ASCII", "\xE2\x82" "b", fffd + "b"},
      {"truncated sequence before a valid one", "\xE2\xC3\xA9", fffd + "\xC3\xA9"},
      {"Latin-1 text", "caf\xE9", "caf" + fffd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empty can serve as the marker for valid input because no repair in the table yields empty
    // text: each bad sequence leaves at least one U+FFFD.
    const bool valid = c.repaired.empty();
    EXPECT_EQ(fw::IsValidUTF8(c.bytes), valid);
    EXPECT_EQ(TextEncoding::UTF8().IsValidData(c.bytes), valid);
    const std::string expected = valid ? c.bytes : c.repaired;
    EXPECT_EQ(Hex(fw::RepairUTF8(c.bytes)), Hex(expected));
    // Decoding UTF-8 to UTF-8 repairs as well and must agree with RepairUTF8, unlike
    // ConvertEncoding between equal encodings, which copies the bytes.
    EXPECT_EQ(Hex(TextEncoding::UTF8().ToUTF8(c.bytes)), Hex(expected));
    EXPECT_TRUE(fw::IsValidUTF8(fw::RepairUTF8(c.bytes)));
  }
}

TEST(TextEncoding, ValidityOfArbitraryBytes) {
  // Single-byte pages accept every byte string; UTF-16 needs whole units.
  const std::string latin = "caf\xE9!";
  EXPECT_TRUE(TextEncoding::ISOLatin1().IsValidData(latin));
  // These are the five bytes windows-1252 leaves unassigned; they still count as valid because
  // they decode to the C1 controls of the same number.
  EXPECT_TRUE(TextEncoding::WindowsLatin1().IsValidData(Bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D})));
  EXPECT_TRUE(TextEncoding::MacRoman().IsValidData(latin));
  EXPECT_FALSE(TextEncoding::UTF8().IsValidData(latin));
  // Five bytes leave half a unit over. With the extra character there are six, three whole UTF-16
  // units and none of them a surrogate, but still no multiple of four for UTF-32.
  EXPECT_FALSE(TextEncoding::UTF16LE().IsValidData(latin));
  EXPECT_TRUE(TextEncoding::UTF16LE().IsValidData(latin + "?"));
  EXPECT_FALSE(TextEncoding::UTF32LE().IsValidData(latin + "?"));
}

TEST(TextEncoding, ConvertingBetweenEqualEncodingsKeepsTheBytes) {
  const std::string broken = "a\xFF";
  // Equal encodings skip both validation and repair, so the invalid FF survives here although
  // ToUTF8 would replace it.
  EXPECT_EQ(fw::ConvertEncoding(broken, TextEncoding::UTF8(), TextEncoding::UTF8()), broken);
  const std::string marked = Bytes({0xFF, 0xFE, 0x41, 0x00});
  EXPECT_EQ(fw::ConvertEncoding(marked, TextEncoding::UTF16(), TextEncoding::UTF16()), marked);
  // To another encoding the mark is read, not carried over.
  EXPECT_EQ(fw::ConvertEncoding(marked, TextEncoding::UTF16(), TextEncoding::UTF8()), "A");
}

TEST(TextEncoding, TaggedTexts) {
  const auto latin = fw::DefineEncoding("caf\xE9", TextEncoding::ISOLatin1());
  EXPECT_EQ(latin.Bytes, "caf\xE9");
  EXPECT_EQ(latin.Encoding, TextEncoding::ISOLatin1());

  // Re-tagging changes no byte.
  const auto retagged = fw::DefineEncoding(latin.Bytes, TextEncoding::MacRoman());
  EXPECT_EQ(retagged.Bytes, latin.Bytes);

  const auto utf8 = fw::ConvertEncoding(latin, TextEncoding::UTF8());
  EXPECT_EQ(utf8.Bytes, "caf\xC3\xA9");
  EXPECT_EQ(utf8.Encoding, TextEncoding::UTF8());
  // The tag decides the meaning of the byte: E9 is e acute in ISO Latin-1 but E grave, U+00C8, in
  // MacRoman, hence C3 88 instead of C3 A9.
  EXPECT_EQ(fw::ConvertEncoding(retagged, TextEncoding::UTF8()).Bytes, "caf\xC3\x88");

  // Nothing is known of untagged bytes, so they cannot be converted.
  const auto untagged = fw::DefineEncoding("caf\xE9", std::nullopt);
  // The text comes back whole with its tag still empty; the requested target encoding is not
  // stamped onto bytes that were not converted.
  EXPECT_EQ(fw::ConvertEncoding(untagged, TextEncoding::UTF8()), untagged);
  EXPECT_FALSE(fw::ConvertEncoding(untagged, TextEncoding::UTF8()).Encoding.has_value());
}

}  // namespace
