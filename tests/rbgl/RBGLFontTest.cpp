// Bitmap fonts: the metrics reader and its messages, the font folder reader,
// the registry by name, measuring and drawing glyphs, and fonts from packed
// font data (one of the game's fonts packed by the font tool, the three
// messages and their silent form, and hostile data that must be refused
// without a byte written outside the unpacking folder).

#include "tests/rbgl/RBGLTestPeers.h"
#include "GLFeedback.h"
#include "GLTestSupport.h"

#include "rbgl/OpenAsRBGLFont.h"
#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLFont.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/base/Exceptions.h"
#include "framework/files/FolderItem.h"
#include "framework/files/StandardFolders.h"
#include "framework/graphics/TextRenderer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using RBGL::RBGLFont;
using RBGL::RBGLPicture;
using rbgltest::FeedbackPrimitive;

// One byte for each pixel, all fully set. Metrics used with this picture must either leave out the
// map size or state 128 and 64, as the reader compares the two.
fw::Ref<RBGLPicture> Map(int width = 128, int height = 64) {
  return fw::New<RBGLPicture>(std::string(static_cast<size_t>(width * height), '\xff'), width, height);
}

// The least a font needs in these tests: a name and a size. Because the size is 16, drawing at 32
// doubles each measure. Style words inside the name set style flags, so names are not free text.
std::string Header(const std::string& name) { return "fontName\t" + name + "\nfontSize\t16\n"; }

// Name and value alternate in one flat list, the form that all option lists here take.
const std::vector<fw::Variant> kSuppress = {fw::Variant("SuppressErrors"), fw::Variant(true)};

// Catches the library's own exception only. Framework errors such as OutOfBoundsException pass
// through, which is why the tests expecting those use EXPECT_THROW instead.
std::string MessageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const RBGL::RBGLException& e) {
    return e.Message;
  }
  return "(nothing raised)";
}

// Without a format line the columns are code, height, ascent (negative above the baseline), width,
// map left, left offset, map top and advance. The expected numbers below follow from the two
// records read in that order.
TEST(FontMetrics, TheWorkedExampleGivesItsGlyphRecords) {
  const std::string metrics =
      "MossgroveFontDefinition\nfileVersion\t1\nfontName\tdigits bold\nfontSize\t16\nfontMapWidth\t128\n"
      "fontMapHeight\t64\ncharacterRecord\t48\t14\t-12\t8\t3\t1\t0\t10\n"
      "characterRecord\t49\t10\t-10\t6\t12\t0\t16\t7\n";
  auto font = RBGLFont::Create(Map(), metrics);
  EXPECT_EQ(font->Name(), "digits bold");
  // The flag comes from the word "bold" in the name; no option is given.
  EXPECT_TRUE(RBGL::RBGLFontTestPeer::private_bold(*font));
  EXPECT_FALSE(RBGL::RBGLFontTestPeer::private_italic(*font));
  // Ascent and height are those of the taller glyph, "0": 12 and 14 against 10 and 10.
  EXPECT_EQ(font->Ascent(), 12);
  EXPECT_EQ(font->Height(), 14);
  EXPECT_EQ(font->Size(), 16);
  const RBGL::private_glyph a = RBGL::RBGLFontTestPeer::private_lookup_char(*font, 48);
  // Texture coordinates are fractions of the 128 x 64 map, and the left edge lies one texel before
  // the stated column: (3 - 1) / 128 = 0.015625. The right edge is (3 + 8) / 128 = 0.0859375 and
  // the bottom 14 / 64 = 0.21875.
  EXPECT_FLOAT_EQ(a.map_top_left.x, 0.015625f);
  EXPECT_FLOAT_EQ(a.map_top_left.y, 0.0f);
  EXPECT_FLOAT_EQ(a.map_bottom_right.x, 0.0859375f);
  EXPECT_FLOAT_EQ(a.map_bottom_right.y, 0.21875f);
  EXPECT_EQ(a.ascent, 12);
  EXPECT_EQ(a.left_offset, 1);
  EXPECT_EQ(a.advance, 10);
  EXPECT_EQ(a.width, 8);
  EXPECT_EQ(a.height, 14);
  const RBGL::private_glyph b = RBGL::RBGLFontTestPeer::private_lookup_char(*font, 49);
  // The same rule for "1": left (12 - 1) / 128, top 16 / 64, right (12 + 6) / 128 and bottom (16 +
  // 10) / 64.
  EXPECT_FLOAT_EQ(b.map_top_left.x, 0.0859375f);
  EXPECT_FLOAT_EQ(b.map_top_left.y, 0.25f);
  EXPECT_FLOAT_EQ(b.map_bottom_right.x, 0.140625f);
  EXPECT_FLOAT_EQ(b.map_bottom_right.y, 0.40625f);
  // The sum of the advances, 10 + 7 + 7 + 10, and not of the glyph widths.
  EXPECT_EQ(font->StringWidth("0110"), 34);
  EXPECT_EQ(font->StringWidth(""), 0);
  // Create has entered the font in the registry, and the lookup ignores letter case.
  EXPECT_EQ(RBGLFont::Find("DIGITS BOLD").get(), font.get());
}

// Each case adds one bad line to a header that is valid by itself. Strict reading must stop with
// that line's message; suppressed reading must drop the line and keep the rest, shown by the name
// surviving.
TEST(FontMetrics, MalformedTextRaisesTheReadersMessageOrIsSkippedWhenSuppressed) {
  struct Case {
    std::string line;
    // The values are measured against the 128 x 64 picture from Map. A height of 32.9 is reported
    // as 32, so the fraction is dropped before the comparison. A lone tab is not an empty line but
    // an entry with an empty name. The last case holds a NUL, so both strings need explicit
    // lengths: 13 bytes of garbage, and 38 + 13 = 51 for the message.
    std::string message;
  } cases[] = {
      {"fileVersion\t1.01", "Unsupported ZQMFontMetrics version: 1.01"},
      {"fontSize\t0.5", "Font size cannot be less than 1"},
      {"fontMapWidth\t64", "ZQMFontMetrics MapWidth: 64 does not match CharMap width: 128"},
      {"fontMapHeight\t32.9", "ZQMFontMetrics MapHeight: 32 does not match CharMap height: 64"},
      {"characterRecordFormat\tASCII\tWidthx", "Unrecognised characterRecordFormat component in ZQMFontMetrics"},
      {"characterRecord\t65\t1\t2\t3\t4\t5", "Malformed ZQMFontMetrics file"},
      {"characterRecord\t-1\t14\t-12\t8\t3\t1\t0\t10", "Invalid character code: -1"},
      {"bogus\t1", "Unrecognised entry in ZQMFontMetrics: bogus"},
      {"\t", "Unrecognised entry in ZQMFontMetrics: "},
      {std::string("\x01\xff\xfe garbage\0\x7f", 13), std::string("Unrecognised entry in ZQMFontMetrics: \x01\xff\xfe garbage\0\x7f", 51)},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A name of its own for each case, so that the error for a name already taken cannot hide the
    // one under test.
    const std::string name = "case " + std::to_string(n++);
    EXPECT_EQ(MessageOf([&] { (void)RBGLFont::Create(Map(), Header(name) + c.line + "\n"); }), c.message);
    fw::Ref<RBGLFont> quiet;
    EXPECT_NO_THROW(quiet = RBGLFont::Create(Map(), Header(name) + c.line + "\n", kSuppress)) << c.line;
    EXPECT_EQ(quiet->Name(), name);
  }
  // The size alone is not enough: a font without a name is refused with the same message as one
  // whose name is taken.
  EXPECT_EQ(MessageOf([&] { (void)RBGLFont::Create(Map(), "fontSize\t16\n"); }),
            "RBGLFonts must have a valid and unique name");
  // Missing value fields and columns are the framework's errors, whatever
  // the options say.
  EXPECT_THROW((void)RBGLFont::Create(Map(), Header("short") + "characterRecord\t65\t1\t2\t3\t4\t5\t6\n", kSuppress),
               fw::OutOfBoundsException);
  // The entry name stands alone with no value field after it. As with the record above, which has
  // seven of its eight values, suppressing errors does not help.
  EXPECT_THROW((void)RBGLFont::Create(Map(), "fontName\n", kSuppress), fw::OutOfBoundsException);
  // A nil picture is also reported by the framework and not by the reader's own messages.
  EXPECT_THROW((void)RBGLFont::Create(nullptr, Header("nil map")), fw::NilObjectException);
}

TEST(FontMetrics, LineEndingsColumnsCodesAndVersions) {
  // Fractions in character codes are cut towards zero: 65.7 is stored as 65 and -0.5 as 0, whereas
  // -1 is refused in the test above. The versions 0.5 and "abc" are both accepted; 1.01 is not.
  const std::string lines[] = {"fontName\tends", "fontSize\t20",
                               "characterRecord\t65.7\t10\t-8\t6\t1\t0\t0\t7",
                               "characterRecord\t-0.5\t3\t-1\t2\t1\t0\t0\t4",
                               "characterRecord\t128\t5\t-5\t9\t1\t0\t0\t11", "fileVersion\t0.5",
                               "fileVersion\tabc"};
  for (const char* ending : {"\n", "\r", "\r\n"}) {
    std::string text;
    // Each ending is written twice, so blank lines between entries must be skipped as well.
    for (const std::string& l : lines) text += l + ending + ending;
    // The font is released at the end of each pass, which frees the name "ends" for the next one.
    auto font = RBGLFont::Create(Map(), text);
    EXPECT_EQ(font->CharAdvance(65), 7);
    EXPECT_EQ(font->CharAdvance(0), 4);
    EXPECT_EQ(font->CharWidth(128), 9);
    EXPECT_EQ(font->CharWidth(66), 0);   // lacking, below 128: empty
    EXPECT_EQ(font->CharWidth(300), 2);  // lacking, above: the record at 0
    EXPECT_EQ(font->Height(), 10);
  }

  // Format lines take effect for the records below them; a name listed
  // twice keeps its leftmost column; unlisted components keep theirs.
  auto font = RBGLFont::Create(
      Map(), "fontName\tcolumns\nfontSize\t16\ncharacterRecord\t65\t10\t-8\t6\t1\t0\t0\t7\n"
             "characterRecordFormat\tASCII\tWidth\tHeight\tAscent\tWidth\n"
             "characterRecord\t66\t4\t10\t-8\t3\t0\t0\t9\n");
  // Read before the format line, so its width comes from the fourth column.
  EXPECT_EQ(font->CharWidth(65), 6);
  // Width is listed for columns 2 and 5. The record holds 4 and 3 there, and the leftmost wins.
  EXPECT_EQ(font->CharWidth(66), 4);
  EXPECT_EQ(font->CharHeight(66), 10);
  // Advance is not listed and stays in the eighth column, where the record has 9.
  EXPECT_EQ(font->CharAdvance(66), 9);
  EXPECT_EQ(font->Ascent(), 8);
}

// Style words count even inside longer words: "Boldface" sets bold and "Italics" sets italic.
TEST(FontMetrics, StyleFlagsFromTheNameThenFromTheOptions) {
  auto font = RBGLFont::Create(Map(), Header("Boldface Italics"));
  EXPECT_TRUE(RBGL::RBGLFontTestPeer::private_bold(*font));
  EXPECT_TRUE(RBGL::RBGLFontTestPeer::private_italic(*font));
  EXPECT_FALSE(RBGL::RBGLFontTestPeer::private_underlined(*font));
  auto plain = RBGLFont::Create(Map(), Header("Boldface Two"), {fw::Variant("Bold"), fw::Variant(false),
                                                                fw::Variant("Condensed"), fw::Variant(true)});
  // The name says bold, but the option is applied after it and switches the flag off.
  EXPECT_FALSE(RBGL::RBGLFontTestPeer::private_bold(*plain));
  EXPECT_TRUE(RBGL::RBGLFontTestPeer::private_condensed(*plain));
}

// The registry alone does not keep a font alive: the name is free again once the last reference
// goes, unless Cache was called. The steps depend on each other, since each needs the name to be
// free or taken as the one before left it.
TEST(FontRegistry, WeakUntilCachedAndSystemNamesStayFree) {
  auto font = RBGLFont::Create(Map(), Header("Registry One"));
  // Names that differ only in letter case collide.
  EXPECT_EQ(MessageOf([&] { (void)RBGLFont::Create(Map(), Header("registry one")); }),
            "RBGLFonts must have a valid and unique name");
  font.Reset();
  EXPECT_TRUE(RBGLFont::Find("Registry One").IsNil());
  font = RBGLFont::Create(Map(), Header("Registry One"));
  font->Cache();
  // A plain pointer, kept only to compare identity; a counted reference here would keep the font
  // alive and hide what Cache does.
  RBGLFont* cached = font.get();
  font.Reset();
  EXPECT_EQ(RBGLFont::Find("Registry One").get(), cached);
  // The reference returned by Find holds the font during the call; when it goes at the end of the
  // statement nothing else does, and the name is free.
  RBGLFont::Find("Registry One")->UnCache();
  EXPECT_TRUE(RBGLFont::Find("Registry One").IsNil());

  // Cache on a second font of a taken name moves the name to it.
  auto first = RBGLFont::Create(Map(), Header("Shared"));
  // The refusal still yields a usable font object, but one the registry does not know, so the name
  // keeps leading to the first.
  auto second = RBGLFont::Create(Map(), Header("Shared"), kSuppress);  // refused quietly
  EXPECT_EQ(RBGLFont::Find("Shared").get(), first.get());
  second->Cache();
  // Dropping the former owner must not take away the name, which now belongs to the second font.
  first.Reset();
  EXPECT_EQ(RBGLFont::Find("Shared").get(), second.get());

  const std::vector<std::string> system = fw::TextRenderer::FontNames();
  // At least one system font must be installed, as the next line takes the first name.
  ASSERT_FALSE(system.empty());
  const std::string systemName = system.front();
  // The registry has an entry for a system font's name but no RBGLFont behind it, so Find gives
  // nil and Create may take the name.
  EXPECT_TRUE(RBGLFont::Find(systemName).IsNil());
  auto taking = RBGLFont::Create(Map(), Header(systemName));
  EXPECT_EQ(RBGLFont::Find(systemName).get(), taking.get());
  taking.Reset();
  EXPECT_TRUE(RBGLFont::Find(systemName).IsNil());
  // Once the font that took the name is gone, the system's entry is still there, with nil behind
  // it again.
  EXPECT_TRUE(RBGL::private_fonts->HasKey(systemName));
}

// Gives tests real font folders below "fonts" in the home folder: Make writes the two files a font
// folder consists of, and Item wraps a path for the library. HOME must be set for the test
// process.
class FontFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::path(std::getenv("HOME")) / "fonts";
    std::filesystem::create_directories(root);
  }
  // Both streams are temporaries, so the files are written and closed before the path is returned.
  // Binary mode and a std::string let metrics with NUL bytes or odd line ends reach the disk
  // unchanged. Using a name again overwrites its files.
  std::filesystem::path Make(const std::string& name, const std::string& metrics, const std::string& map) {
    const auto dir = root / name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "fontMetrics.txt", std::ios::binary) << metrics;
    std::ofstream(dir / "fontMap.dat", std::ios::binary) << map;
    return dir;
  }
  static fw::Ref<fw::FolderItem> Item(const std::filesystem::path& p) {
    return fw::New<fw::FolderItem>(p.string());
  }
  std::filesystem::path root;
};

// Covers what the folder reader refuses before any glyph is read, and which of its errors
// "SuppressErrors" silences.
TEST_F(FontFolder, RefusesWhatIsNoFontFolderAndBoundsTheMapSize) {
  const std::string map(16 * 16, '\xff');
  // The 1e12 sizes would give a product of 1e24, beyond 64 bits, so the bound has to hold before
  // anything is multiplied or allocated. 32768 x 1 is a small area, which shows that a single side
  // is bounded too. The map's wrong length is not the cause, since a short map does load.
  struct Case {
    std::filesystem::path path;
    std::string message;
  } cases[] = {
      {root / "missing", "Specified font file does not exist"},
      {Make("nowidth", "fontName\ta\nfontMapHeight\t16\n", map), "Invalid font file format"},
      {Make("minusone", "fontName\ta\nfontMapWidth\t-1\nfontMapHeight\t16\n", map), "Invalid font file format"},
      {Make("huge", "fontName\ta\nfontMapWidth\t1e12\nfontMapHeight\t1e12\n", map), "Invalid font file format"},
      {Make("toowide", "fontName\ta\nfontMapWidth\t32768\nfontMapHeight\t1\n", map), "Invalid font file format"},
  };
  std::ofstream(root / "plain.txt") << "x";
  EXPECT_EQ(MessageOf([&] { (void)RBGL::OpenAsRBGLFont(Item(root / "plain.txt")); }), "Unsupported format.");
  // A nil item is answered like a path that does not exist.
  EXPECT_EQ(MessageOf([&] { (void)RBGL::OpenAsRBGLFont(nullptr); }), "Specified font file does not exist");
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf([&] { (void)RBGL::OpenAsRBGLFont(Item(c.path)); }), c.message) << c.path;
    // Here suppression gives nil, unlike RBGLFont::Create from packed data, which gives a font
    // without a name.
    EXPECT_TRUE(RBGL::OpenAsRBGLFont(Item(c.path), kSuppress).IsNil());
    EXPECT_NO_THROW(RBGL::OpenAsRBGLFontCached(Item(c.path), kSuppress));
  }
  // Valid metrics but no fontMap.dat. The failed read is a framework error and is raised even with
  // errors suppressed.
  const auto noMap = root / "nomap";
  std::filesystem::create_directories(noMap);
  std::ofstream(noMap / "fontMetrics.txt") << "fontName\ta\nfontMapWidth\t16\nfontMapHeight\t16\n";
  EXPECT_THROW((void)RBGL::OpenAsRBGLFont(Item(noMap), kSuppress), fw::IOException);
}

// Two passes look at the map size. The folder reader takes the last width, 16, to size the
// picture; the metrics reader then compares each line with that picture and stops at the earlier
// 32.
TEST_F(FontFolder, TheLastMapSizeLineSizesTheMapAndTheReaderChecksEveryLine) {
  const std::string metrics = "fontName\ttwice\nfontSize\t16\nfontMapWidth\t32\nfontMapWidth\t16\nfontMapHeight\t16\n";
  const auto dir = Make("twice", metrics, std::string(16 * 16, '\x80'));
  EXPECT_EQ(MessageOf([&] { (void)RBGL::OpenAsRBGLFont(Item(dir)); }),
            "ZQMFontMetrics MapWidth: 32 does not match CharMap width: 16");
  // With errors suppressed the line with 32 is skipped and the font keeps the 16-wide map.
  auto font = RBGL::OpenAsRBGLFont(Item(dir), kSuppress);
  ASSERT_FALSE(font.IsNil());
  EXPECT_EQ(RBGL::RBGLFontTestPeer::private_image(*font)->Width(), 16);
}

// A map that cannot be used is no error: the font loads with its metrics, and its picture holds no
// data.
TEST_F(FontFolder, ShortOrOddMapsLoadWithoutPixels) {
  // Three bytes where 16 x 16 = 256 are needed.
  const auto shortMap = Make("short", Header("Short Map") + "fontMapWidth\t16\nfontMapHeight\t16\n", "abc");
  auto font = RBGL::OpenAsRBGLFont(Item(shortMap));
  EXPECT_TRUE(RBGL::RBGLFontTestPeer::private_image(*font)->Data().empty());
  // The length is right, 12 x 16 = 192, so here the 12-wide map is the cause and not missing
  // bytes.
  const auto odd = Make("odd", Header("Odd Map") + "fontMapWidth\t12\nfontMapHeight\t16\n", std::string(192, 'x'));
  auto oddFont = RBGL::OpenAsRBGLFont(Item(odd));
  EXPECT_TRUE(RBGL::RBGLFontTestPeer::private_image(*oddFont)->Data().empty());
  // Drawing such a font draws nothing and raises nothing.
  auto ctx = rbgltest::ClearedOffscreen(64, 64);
  auto g = ctx->Graphics();
  EXPECT_NO_THROW(oddFont->DrawString(g, "abc", 10, 20));
}

// Loads a font through the cached form, which returns nothing, so the font is fetched from the
// registry by name. The limits on its measures are loose, so modest changes in the font do not
// break the test.
TEST_F(FontFolder, TheToolsFontLoadsCachedAndDrawsItsGlyphs) {
  RBGL::OpenAsRBGLFontCached(Item(VELTANE_TEST_FONT_DIR), {fw::Variant("SuppressErrors"), fw::Variant(false)});
  fw::Ref<RBGLFont> font = RBGLFont::Find("Test Sans");
  ASSERT_FALSE(font.IsNil());
  EXPECT_EQ(font->Size(), 16);
  EXPECT_GT(font->CharAdvance('H'), 5);
  EXPECT_GT(font->Ascent(), 10);
  EXPECT_FALSE(RBGL::RBGLFontTestPeer::private_image(*font)->Data().empty());

  auto ctx = rbgltest::ClearedOffscreen(128, 64);
  auto g = ctx->Graphics();
  g->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
  // The font is called directly and not through g's own DrawString, so the context is made the
  // target first.
  g->Bind();
  font->DrawString(g, "HH", 10, 40);
  // Counts bright pixels in a box around the two letters: rows 20 to 41 enclose the baseline at
  // 40, and the columns run 2 beyond the measured width on both sides.
  int lit = 0;
  for (int y = 20; y < 42; ++y)
    for (int x = 8; x < 10 + static_cast<int>(font->StringWidth("HH")) + 2; ++x)
      if (rbgltest::ReadPixel(ctx, x, y)[0] > 128) ++lit;
  EXPECT_GT(lit, 20);
  // A point well away from the text must still be as cleared.
  EXPECT_EQ(rbgltest::ReadPixel(ctx, 100, 10)[0], 0);
}

// Damages valid metrics in 200 ways and reads each result strictly and with errors suppressed.
// Loading or raising a framework error are both fine; a crash or an exception of another kind is
// not.
TEST_F(FontFolder, DamagedMetricsNeverCrashTheReader) {
  const std::string good =
      "MossgroveFontDefinition\nfileVersion\t1\nfontName\tDamaged\nfontSize\t16\nfontMapWidth\t16\n"
      "fontMapHeight\t16\ncharacterRecordFormat\tASCII\tHeight\tAscent\tWidth\tMapLocLeft\tLeftOffset\t"
      "MapLocTop\tAdvance\ncharacterRecord\t65\t10\t-8\t6\t1\t0\t0\t7\n";
  const std::string map(16 * 16, '\x40');
  // A fixed seed repeats the same damage on each run of a build, so a failing round can be found
  // again.
  uint32_t seed = 12345;
  // Unsigned 32-bit arithmetic wraps by definition, which the generator relies on. It returns the
  // new state.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  // Bytes the format gives a meaning to: separators, line ends, a sign, a digit, an exponent mark
  // and a decimal point, besides NUL, a space and a byte outside ASCII.
  const char noise[] = {'\t', '\n', '\r', '-', '9', 'e', '\0', '\xff', ' ', '.'};
  for (int round = 0; round < 200; ++round) {
    std::string damaged = good;
    // The limit is drawn afresh on each pass, so low counts are more likely; there is at least one
    // change and there are at most six.
    for (int k = 0; k < 1 + static_cast<int>(next() % 6); ++k) {
      // The text cannot become empty, which would make this a division by zero: six erasures take
      // at most 48 bytes, far fewer than it has.
      const std::size_t at = next() % damaged.size();
      switch (next() % 3) {
        case 0:
          damaged[at] = noise[next() % sizeof(noise)];
          break;
        case 1:
          // A range running past the end is cut short by erase, so no check is needed.
          damaged.erase(at, 1 + next() % 8);
          break;
        default:
          damaged.insert(at, std::string(1 + next() % 4, noise[next() % sizeof(noise)]));
          break;
      }
    }
    // A folder for each round leaves the input of a failing one on disk to look at.
    const auto dir = Make("damaged" + std::to_string(round), damaged, map);
    for (const auto& options : {std::vector<fw::Variant>{}, kSuppress}) {
      try {
        (void)RBGL::OpenAsRBGLFont(Item(dir), options);
      } catch (const fw::RuntimeException& e) {
        // A clear error of the reader or the framework, never a crash.
        EXPECT_FALSE(e.ClassName().empty());
      }
    }
  }
}

// A font of height 20 whose glyph "A" is 10 x 20, advance 12, ascent 15.
fw::Ref<RBGLFont> BoxFont(const std::string& name) {
  // The space (32) has no height and no width, only an advance of 5. The name matters to the
  // callers, since style words in it set flags.
  return RBGLFont::Create(Map(), Header(name) + "characterRecord\t65\t20\t-15\t10\t1\t0\t0\t12\n"
                                                "characterRecord\t32\t0\t0\t0\t1\t0\t0\t5\n");
}

// Checks geometry and not pixels: drawing is recorded as the primitives GL would have rasterized,
// with their window positions.
class FontDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = rbgltest::ClearedOffscreen(256, 256);
    g = ctx->Graphics();
    g->Bind();
  }
  // Binds the context before each recording, as feedback is read from whichever context is
  // current. A quad comes back as two triangles, so sizes below are twice the number of quads.
  std::vector<FeedbackPrimitive> Record(const std::function<void()>& draw) {
    g->Bind();
    return rbgltest::Feedback(256, draw);
  }
  fw::Ref<RBGL::RBGLContext> ctx;
  fw::Ref<RBGL::RBGLGraphics> g;
};

// The topmost edge, as y grows downwards. With nothing drawn it stays at 1e9, which no expected
// position equals.
double MinY(const std::vector<FeedbackPrimitive>& prims) {
  double y = 1e9;
  for (const auto& p : prims)
    for (const auto& v : p.vertices) y = std::min(y, v.y);
  return y;
}

// Each drawing changes one thing against the plain one. The options may open with two bare
// numbers, size and then wrap width, before the named pairs.
TEST_F(FontDrawing, SizeBoldItalicAndWrapShapeTheQuads) {
  auto font = BoxFont("Box");
  auto plain = Record([&] { font->DrawString(g, "A", 10, 50); });
  EXPECT_EQ(plain.size(), 2u);  // one quad
  EXPECT_TRUE(rbgltest::DistinctVertices(plain).size() == 4u);
  // 50 - 15 = 35.
  EXPECT_DOUBLE_EQ(MinY(plain), 35);  // the baseline less the ascent

  auto bold = Record([&] { font->DrawString(g, "A", 10, 50, {fw::Variant("Bold"), fw::Variant(true)}); });
  // Four copies of two triangles each.
  EXPECT_EQ(bold.size(), 8u);  // four copies

  auto italic = Record([&] { font->DrawString(g, "A", 10, 50, {fw::Variant("Italic"), fw::Variant(true)}); });
  bool slanted = false;
  // The top left corner moves from x = 10 to 10 + 20 / 5 = 14.
  for (const auto& v : rbgltest::DistinctVertices(italic)) slanted = slanted || (v.y == 35 && v.x == 14);
  EXPECT_TRUE(slanted);  // the top moves height / 5 = 4 to the right

  auto doubled = Record([&] { font->DrawString(g, "A", 10, 100, {fw::Variant(32.0)}); });
  // Size 32 over the font's 16 doubles the ascent to 30, and 100 - 30 = 70.
  EXPECT_DOUBLE_EQ(MinY(doubled), 70);

  // A first word wider than the wrap width starts on the line below.
  auto wrapped = Record([&] { font->DrawString(g, "AA A", 10, 50, {fw::Variant(16.0), fw::Variant(5.0)}); });
  // The baseline moves down one line height, to 70, and 70 - 15 = 55.
  EXPECT_DOUBLE_EQ(MinY(wrapped), 55);
  // The word is 24 wide and the limit 5, so an empty first line is counted as well: 2 x 20.
  EXPECT_EQ(font->StringHeight("AA", 5), 40);
  // A width of 0 turns wrapping off, and the line break in the text adds no line either.
  EXPECT_EQ(font->StringHeight("AA A\nA", 0), 20);
  // A negative width still wraps, unlike 0: an empty first line and one line for each of the three
  // words, 4 x 20.
  EXPECT_EQ(font->StringHeight("A A A", -1), 80);
  // 12 + 5 + 5 + 12 = 34 fits into 100, so the doubled space causes no break.
  EXPECT_EQ(font->StringHeight("A  A", 100), 20);
}

// The glyphs are drawn at twice their size, yet the bar keeps a thickness and a distance of 1.
TEST_F(FontDrawing, UnderlineIsOnePixelBelowTheBaselineAtEverySize) {
  const std::vector<fw::Variant> options = {fw::Variant(32.0), fw::Variant(0.0), fw::Variant("Underlined"),
                                            fw::Variant(true)};
  auto plain = BoxFont("Plain Box");
  auto drawn = Record([&] { plain->DrawString(g, "AA", 10, 200, options); });
  // Two glyph quads, then the bar from x to the pen's end, 1 high at the
  // baseline + 1.
  EXPECT_EQ(drawn.size(), 6u);
  bool bar = false;
  // The bar's lower right corner: the pen ends at 10 + 2 x 24 = 58, and the bar reaches from 201
  // to 202.
  for (const auto& v : rbgltest::DistinctVertices(drawn)) bar = bar || (v.y == 202 && v.x == 58);
  EXPECT_TRUE(bar);
  // A font whose glyphs are underlined already gets no bar.
  auto underlined = BoxFont("Underlined Box");
  // The word in the name marks the font as underlined, so the same options give only the two glyph
  // quads.
  EXPECT_EQ(Record([&] { underlined->DrawString(g, "AA", 10, 200, options); }).size(), 4u);
}

// ---- Packed font data ----

namespace fs = std::filesystem;

// Reads bytes as they are. The parentheses around the first iterator keep the line from being
// taken for a function declaration.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lowest byte first, as the packed layout stores its numbers: 65 becomes 41 00 00 00 in
// hexadecimal.
std::string Number(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

// No padding or terminator lies between the parts, so a wrong length shifts the reading of all
// that follows.
std::string Entry(const std::string& name, const std::string& bytes) {
  return Number(static_cast<uint32_t>(name.size())) + name + Number(static_cast<uint32_t>(bytes.size())) + bytes;
}

// The header is 12 bytes: the magic, the version and the number of entries. The version is a
// parameter so that a test can ask for one that is refused.
std::string Packed(const std::vector<std::pair<std::string, std::string>>& entries, uint32_t version = 1) {
  std::string out = "VFSv" + Number(version) + Number(static_cast<uint32_t>(entries.size()));
  for (const auto& [name, bytes] : entries) out += Entry(name, bytes);
  return out;
}

// Glyph "A" is 4 x 6 with an advance of 5, and the stated map size fits the 64 bytes of kMap.
const std::string kMetrics =
    "fileVersion\t1\nfontName\tPacked Small\nfontSize\t8\nfontMapWidth\t8\nfontMapHeight\t8\n"
    "characterRecord\t65\t6\t-6\t4\t2\t0\t1\t5\n";
const std::string kMap(64, '\x80');

// What the user's temporary folder holds: the unpacking folders must not
// stay there.
std::vector<std::string> TemporaryEntries() {
  // Only names are listed, sorted because the directory gives them in no fixed order.
  std::vector<std::string> names;
  fw::Ref<fw::FolderItem> temp = fw::SpecialFolder::Temporary();
  for (const auto& e : fs::directory_iterator(temp->NativePath())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Reads one font by both routes and expects no difference in names, measures, glyph records or
// pixels. The packed one comes first, while the name is still unused.
TEST(PackedFont, AGameFontPackedByTheFontToolReadsLikeItsFolder) {
  const std::vector<std::string> before = TemporaryEntries();
  const std::string data = ReadAll(VELTANE_PACKED_GAME_FONT);
  ASSERT_EQ(data.substr(0, 4), "VFSv");
  fw::Ref<RBGLFont> packed = RBGLFont::Create(data);
  EXPECT_EQ(TemporaryEntries(), before);
  // The packed font is a copy: the name stays free for the folder's font.
  EXPECT_TRUE(RBGLFont::Find(packed->Name()).IsNil());
  fw::Ref<RBGLFont> folder = RBGL::OpenAsRBGLFont(fw::New<fw::FolderItem>(VELTANE_GAME_FONT_DIR));

  EXPECT_EQ(packed->Name(), "Veltane Sans");
  EXPECT_EQ(packed->Name(), folder->Name());
  EXPECT_EQ(packed->Size(), folder->Size());
  EXPECT_EQ(packed->Ascent(), folder->Ascent());
  EXPECT_EQ(packed->Height(), folder->Height());
  // Ends in é and à written as UTF-8, so the comparison goes beyond ASCII.
  EXPECT_EQ(packed->StringWidth("Swat the bugs! 0123 \xc3\xa9\xc3\xa0"), folder->StringWidth("Swat the bugs! 0123 \xc3\xa9\xc3\xa0"));
  for (int64_t code : {0, 65, 103, 233, 255}) {
    SCOPED_TRACE(code);
    const RBGL::private_glyph a = RBGL::RBGLFontTestPeer::private_lookup_char(*packed, code);
    const RBGL::private_glyph b = RBGL::RBGLFontTestPeer::private_lookup_char(*folder, code);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a), sizeof a),
              std::string(reinterpret_cast<const char*>(&b), sizeof b));
  }
  fw::Ref<RBGL::RBGLPicture> mapA = RBGL::RBGLFontTestPeer::private_image(*packed);
  fw::Ref<RBGL::RBGLPicture> mapB = RBGL::RBGLFontTestPeer::private_image(*folder);
  EXPECT_EQ(mapA->Width(), mapB->Width());
  EXPECT_EQ(mapA->Height(), mapB->Height());
  EXPECT_TRUE(mapA->Data() == mapB->Data());
}

// No style word stands in the name, so only the option can have set the italic flag; the advance
// and map width show that the rest was read as usual.
TEST(PackedFont, StyleOptionsReachTheMetricsReader) {
  fw::Ref<RBGLFont> font =
      RBGLFont::Create(Packed({{"fontMetrics.txt", kMetrics}, {"fontMap.dat", kMap}}),
                       {fw::Variant("Italic"), fw::Variant(true)});
  EXPECT_EQ(font->Name(), "Packed Small");
  EXPECT_TRUE(RBGL::RBGLFontTestPeer::private_italic(*font));
  EXPECT_EQ(font->CharAdvance(65), 5);
  EXPECT_EQ(RBGL::RBGLFontTestPeer::private_image(*font)->Width(), 8);
}

// Not packed font data, or hostile: refused before anything is written,
// and silently empty under "SuppressErrors".
TEST(PackedFont, DataOutsideTheLayoutIsInvalid) {
  const std::string metrics = Entry("fontMetrics.txt", kMetrics);
  const std::string map = Entry("fontMap.dat", kMap);
  const std::string good = Packed({{"fontMetrics.txt", kMetrics}, {"fontMap.dat", kMap}});
  // One byte more than is there: 65 against 64.
  std::string lengthPastEnd = "VFSv" + Number(1) + Number(2) + metrics + Number(11) + "fontMap.dat" + Number(65) + kMap;
  // The largest 32-bit length: a sum of position and length kept in 32 bits would wrap and seem to
  // lie inside the data.
  std::string hugeLength = "VFSv" + Number(1) + Number(2) + metrics + Number(11) + "fontMap.dat" +
                           Number(0xFFFFFFFFu) + kMap;
  std::string hugeNameLength = "VFSv" + Number(1) + Number(2) + Number(0xFFFFFFF0u) + metrics;
  // Where a case is about counts or entry names, the rest of its data is well formed, so the named
  // fault alone must lead to the refusal. Entries after the bad one, such as a proper map, must
  // not rescue the data.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"no magic", "VFSx" + good.substr(4)},
      {"no metrics name anywhere", Packed({{"fontMap.dat", kMap}})},
      {"magic only, metrics name in passing", "VFSvfontMetrics.txt"},
      {"version 2", Packed({{"fontMetrics.txt", kMetrics}, {"fontMap.dat", kMap}}, 2)},
      {"no entries", "VFSv" + Number(1) + Number(0) + "fontMetrics.txt"},
      {"huge entry count", "VFSv" + Number(1) + Number(0xFFFFFFFFu) + metrics + map},
      {"seventeen entries", "VFSv" + Number(1) + Number(17) + metrics + map},
      {"data length past the end", lengthPastEnd},
      {"data length near 4 GB", hugeLength},
      {"name length near 4 GB", hugeNameLength},
      {"cut in a length", good.substr(0, good.size() - kMap.size() - 2)},
      {"bytes after the last entry", good + "x"},
      {"name climbing out", Packed({{"fontMetrics.txt", kMetrics}, {"fontMap.dat", kMap}, {"../escaped", "x"}})},
      {"name with a slash", Packed({{"fontMetrics.txt", kMetrics}, {"sub/fontMap.dat", kMap}})},
      {"absolute name", Packed({{"fontMetrics.txt", kMetrics}, {"/tmp/escaped", kMap}, {"fontMap.dat", kMap}})},
      {"dot dot", Packed({{"fontMetrics.txt", kMetrics}, {"..", kMap}, {"fontMap.dat", kMap}})},
      {"hidden name", Packed({{"fontMetrics.txt", kMetrics}, {".fontMap.dat", kMap}, {"fontMap.dat", kMap}})},
      {"name with a NUL", Packed({{"fontMetrics.txt", kMetrics}, {std::string("fontMap.dat\0x", 13), kMap}})},
      {"empty name", Packed({{"fontMetrics.txt", kMetrics}, {"", kMap}, {"fontMap.dat", kMap}})},
      {"name twice", Packed({{"fontMetrics.txt", kMetrics}, {"fontMetrics.txt", kMetrics}, {"fontMap.dat", kMap}})},
      {"no map entry", Packed({{"fontMetrics.txt", kMetrics}, {"other.txt", kMap}})},
  };
  // Taken before the loop and compared after it, so one listing covers all the cases, strict and
  // suppressed.
  const std::vector<std::string> before = TemporaryEntries();
  const fs::path escaped = fs::path(fw::SpecialFolder::Temporary()->NativePath()) / "escaped";
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    // Named again: clang 14 cannot capture a structured binding in a lambda.
    const auto& data = bytes;
    EXPECT_EQ(MessageOf([&] { (void)RBGLFont::Create(data); }), "Font data is invalid");
    fw::Ref<RBGLFont> quiet;
    EXPECT_NO_THROW(quiet = RBGLFont::Create(data, kSuppress));
    // Stops here on nil, as the next lines use the font.
    ASSERT_FALSE(quiet.IsNil());
    EXPECT_EQ(quiet->Name(), "");
    EXPECT_EQ(quiet->Height(), 0);
  }
  EXPECT_EQ(TemporaryEntries(), before);
  // The folder listing would also show this name; the absolute path of the next line lies where
  // the listing may not look.
  EXPECT_FALSE(fs::exists(escaped));
  EXPECT_FALSE(fs::exists("/tmp/escaped"));
  // The magic and the metrics name are compared with letter case ignored;
  // unknown entries with plain names are skipped.
  std::string lower = Packed({{"fontMetrics.txt", kMetrics}, {"fontMap.dat", kMap}, {"README", "x"}});
  // Overwrites the magic in place with its letter case reversed.
  lower.replace(0, 4, "vfsV");
  EXPECT_EQ(RBGLFont::Create(lower)->Name(), "Packed Small");
}

// No temporary folder to unpack into; a font the folder reader refuses.
// The unpacking folder goes on every way out.
TEST(PackedFont, TheOtherTwoMessagesAndTheFolderReadersOwnPassOn) {
  const std::vector<std::string> before = TemporaryEntries();
  // Passes the layout checks, so the message is the folder reader's own and not "Font data is
  // invalid".
  const std::string noMapSize = Packed({{"fontMetrics.txt", "fontName\tNo Size\nfontSize\t8\n"}, {"fontMap.dat", kMap}});
  EXPECT_EQ(MessageOf([&] { (void)RBGLFont::Create(noMapSize); }), "Invalid font file format");
  fw::Ref<RBGLFont> quiet = RBGLFont::Create(noMapSize, kSuppress);
  EXPECT_EQ(quiet->Name(), "");
  // The valid size of kMetrics comes first and the 0 after it, so each fontSize line is checked
  // and not just the first.
  const std::string smallSize = Packed({{"fontMetrics.txt", kMetrics + "fontSize\t0\n"}, {"fontMap.dat", kMap}});
  EXPECT_EQ(MessageOf([&] { (void)RBGLFont::Create(smallSize); }), "Font size cannot be less than 1");
  EXPECT_EQ(TemporaryEntries(), before);

  // The cache folder cannot be made: no temporary folder at all.
  const std::string cache = std::getenv("XDG_CACHE_HOME");
  const std::string blocked = cache + "-blocked";
  // Closed at the end of the statement. With a plain file at this path, no folder can be created
  // there.
  std::ofstream(blocked) << "a file where a folder must go";
  ::setenv("XDG_CACHE_HOME", blocked.c_str(), 1);
  const std::string good = Packed({{"fontMetrics.txt", kMetrics}, {"fontMap.dat", kMap}});
  // Held back until the environment is restored below, so that no comparison runs while the cache
  // folder is blocked.
  const std::string message = MessageOf([&] { (void)RBGLFont::Create(good); });
  fw::Ref<RBGLFont> silent;
  EXPECT_NO_THROW(silent = RBGLFont::Create(good, kSuppress));
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  fs::remove(blocked);
  EXPECT_EQ(message, "Couldn't create temporary font file");
  EXPECT_EQ(silent->Name(), "");
}

}  // namespace
