// Fonts from packed font data: one of the game's fonts packed by the font
// tool, the three messages and their silent form, and hostile data that must
// be refused without a byte written outside the unpacking folder.

#include "tests/rbgl/RBGLTestPeers.h"

#include "rbgl/OpenAsRBGLFont.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLFont.h"
#include "rbgl/RBGLPackedFont_p.h"
#include "rbgl/RBGLPicture.h"

#include "framework/FolderItem.h"
#include "framework/StandardFolders.h"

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

namespace fs = std::filesystem;
using RBGL::RBGLFont;

// Options form a flat list in which each name is followed by its value, so a further option is
// added as another pair.
const std::vector<fw::Variant> kSuppress = {fw::Variant("SuppressErrors"), fw::Variant(true)};

// Only RBGLException is turned into text; an exception of another type passes through and fails
// the calling test. The marker for the case of no exception differs from the messages expected
// below, so a missing error shows up as a mismatch.
std::string MessageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const RBGL::RBGLException& e) {
    return e.Message;
  }
  return "(nothing raised)";
}

// A file that cannot be opened gives an empty string, which the check for "VFSv" in the first test
// then reports.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Four bytes, lowest first, whatever the machine's own byte order: 17 becomes 11 00 00 00 in
// hexadecimal.
std::string Number(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

// Both lengths count bytes and stand directly before what they measure. The map entry takes 4 + 11
// + 4 + 64 = 83 bytes.
std::string Entry(const std::string& name, const std::string& bytes) {
  return Number(static_cast<uint32_t>(name.size())) + name + Number(static_cast<uint32_t>(bytes.size())) + bytes;
}

// The count is taken from the list and so is right by construction; data with a false count or
// length has to be put together by hand from Number and Entry.
std::string Packed(const std::vector<std::pair<std::string, std::string>>& entries, uint32_t version = 1) {
  std::string out = "VFSv" + Number(version) + Number(static_cast<uint32_t>(entries.size()));
  for (const auto& [name, bytes] : entries) out += Entry(name, bytes);
  return out;
}

// The record reads: code 65, height 6, ascent 6 (written negative), width 4, map left 2, left
// offset 0, map top 1, advance 5. The map size of 8 x 8 must agree with the length of kMap.
const std::string kMetrics =
    "fileVersion\t1\nfontName\tPacked Small\nfontSize\t8\nfontMapWidth\t8\nfontMapHeight\t8\n"
    "characterRecord\t65\t6\t-6\t4\t2\t0\t1\t5\n";
// One byte for each pixel of the 8 x 8 map.
const std::string kMap(64, '\x80');

// What the user's temporary folder holds: the unpacking folders must not
// stay there.
std::vector<std::string> TemporaryEntries() {
  // Directory order is unspecified, so the names are sorted to make two listings comparable.
  std::vector<std::string> names;
  fw::Ref<fw::FolderItem> temp = fw::SpecialFolder::Temporary();
  for (const auto& e : fs::directory_iterator(temp->NativePath())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The packed font is opened first because the check that its name is still free means something
// only before the folder's font takes that name.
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
  EXPECT_EQ(packed->StringWidth("Swat the bugs! 0123 \xc3\xa9\xc3\xa0"), folder->StringWidth("Swat the bugs! 0123 \xc3\xa9\xc3\xa0"));
  // Apart from the letters A (65) and g (103), the codes cover both ends of the one-byte range and
  // é (233).
  for (int64_t code : {0, 65, 103, 233, 255}) {
    SCOPED_TRACE(code);
    const RBGL::private_glyph a = RBGL::RBGLFontTestPeer::private_lookup_char(*packed, code);
    const RBGL::private_glyph b = RBGL::RBGLFontTestPeer::private_lookup_char(*folder, code);
    // The whole record is compared as bytes, so texture coordinates must match exactly and not
    // just nearly.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a), sizeof a),
              std::string(reinterpret_cast<const char*>(&b), sizeof b));
  }
  fw::Ref<RBGL::RBGLPicture> mapA = RBGL::RBGLFontTestPeer::private_image(*packed);
  fw::Ref<RBGL::RBGLPicture> mapB = RBGL::RBGLFontTestPeer::private_image(*folder);
  EXPECT_EQ(mapA->Width(), mapB->Width());
  EXPECT_EQ(mapA->Height(), mapB->Height());
  // Compared inside EXPECT_TRUE so that a failure does not print both pixel maps.
  EXPECT_TRUE(mapA->Data() == mapB->Data());
}

// The name "Packed Small" holds no style word, so the italic flag can come only from the option
// handed to Create.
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
  // The length claims 65 bytes where 64 follow, the smallest possible overrun.
  std::string lengthPastEnd = "VFSv" + Number(1) + Number(2) + metrics + Number(11) + "fontMap.dat" + Number(65) + kMap;
  // Added to a position in 32 bits, this length would wrap round to one less than the position and
  // look as if it fitted.
  std::string hugeLength = "VFSv" + Number(1) + Number(2) + metrics + Number(11) + "fontMap.dat" +
                           Number(0xFFFFFFFFu) + kMap;
  // In 32-bit arithmetic this length acts as -16, so it tests the same wrap on the name field.
  std::string hugeNameLength = "VFSv" + Number(1) + Number(2) + Number(0xFFFFFFF0u) + metrics;
  // Several cases carry the text "fontMetrics.txt" so that a mere search for the name cannot be
  // what refuses them. "Cut in a length" drops the 64 map bytes and 2 more, leaving half of the
  // 4-byte length. The name with a NUL is given its length of 13 explicitly (11 + NUL + x); read
  // as a C string it would pass for "fontMap.dat".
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
  const std::vector<std::string> before = TemporaryEntries();
  // Where "../escaped" would land if it were written from a folder lying directly in the temporary
  // folder.
  const fs::path escaped = fs::path(fw::SpecialFolder::Temporary()->NativePath()) / "escaped";
  for (const auto& [what, data] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(MessageOf([&] { (void)RBGLFont::Create(data); }), "Font data is invalid");
    fw::Ref<RBGLFont> quiet;
    EXPECT_NO_THROW(quiet = RBGLFont::Create(data, kSuppress));
    // With errors suppressed the caller still gets an object, a font with no name and no height,
    // and not a nil reference.
    ASSERT_FALSE(quiet.IsNil());
    EXPECT_EQ(quiet->Name(), "");
    EXPECT_EQ(quiet->Height(), 0);
  }
  EXPECT_EQ(TemporaryEntries(), before);
  EXPECT_FALSE(fs::exists(escaped));
  EXPECT_FALSE(fs::exists("/tmp/escaped"));
  // The magic and the metrics name are compared with letter case ignored;
  // unknown entries with plain names are skipped.
  std::string lower = Packed({{"fontMetrics.txt", kMetrics}, {"fontMap.dat", kMap}, {"README", "x"}});
  // Only the letter case of the four magic bytes changes; the rest of the data stays as packed.
  lower.replace(0, 4, "vfsV");
  EXPECT_EQ(RBGLFont::Create(lower)->Name(), "Packed Small");
}

// No temporary folder to unpack into; a font the folder reader refuses.
// The unpacking folder goes on every way out.
TEST(PackedFont, TheOtherTwoMessagesAndTheFolderReadersOwnPassOn) {
  const std::vector<std::string> before = TemporaryEntries();
  // The packed layout is valid here but the metrics name no map size, so the refusal comes from
  // the folder reader after unpacking.
  const std::string noMapSize = Packed({{"fontMetrics.txt", "fontName\tNo Size\nfontSize\t8\n"}, {"fontMap.dat", kMap}});
  EXPECT_EQ(MessageOf([&] { (void)RBGLFont::Create(noMapSize); }), "Invalid font file format");
  fw::Ref<RBGLFont> quiet = RBGLFont::Create(noMapSize, kSuppress);
  EXPECT_EQ(quiet->Name(), "");
  // A second fontSize line follows the valid one, so the map size is accepted and the metrics
  // reader is what raises the error.
  const std::string smallSize = Packed({{"fontMetrics.txt", kMetrics + "fontSize\t0\n"}, {"fontMap.dat", kMap}});
  EXPECT_EQ(MessageOf([&] { (void)RBGLFont::Create(smallSize); }), "Font size cannot be less than 1");
  // Both fonts above failed after the packed layout had been accepted, so this covers the clean-up
  // on the error paths.
  EXPECT_EQ(TemporaryEntries(), before);

  // The cache folder cannot be made: no temporary folder at all.
  const std::string cache = std::getenv("XDG_CACHE_HOME");
  const std::string blocked = cache + "-blocked";
  // The stream is a temporary and closes at the end of the statement, so the file is in place
  // before Create runs. No folder can be made at a path that a plain file occupies.
  std::ofstream(blocked) << "a file where a folder must go";
  ::setenv("XDG_CACHE_HOME", blocked.c_str(), 1);
  const std::string good = Packed({{"fontMetrics.txt", kMetrics}, {"fontMap.dat", kMap}});
  // The results are kept and compared only once the variable is restored and the blocking file is
  // gone.
  const std::string message = MessageOf([&] { (void)RBGLFont::Create(good); });
  fw::Ref<RBGLFont> silent;
  EXPECT_NO_THROW(silent = RBGLFont::Create(good, kSuppress));
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  fs::remove(blocked);
  EXPECT_EQ(message, "Couldn't create temporary font file");
  EXPECT_EQ(silent->Name(), "");
}

}  // namespace
