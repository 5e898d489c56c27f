/*
 * Checks how text streams turn bytes into text and back. Input comes from a string in memory or
 * from a file, and the Encoding set before the first read decides where characters, and so lines,
 * begin and end. The output test writes through two streams in turn and compares the raw bytes
 * before decoding them again.
 */
#include "framework/files/TextStream.h"

#include "framework/files/FolderItem.h"
#include "framework/base/TextEncoding.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/NoDisplay.h"
#include "tests/common/TempFolder.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

namespace fs = std::filesystem;

TEST(TextInputStream, LinesEndAtCrLfCrOrLf) {
  fw::TextInputStream in("one\r\ntwo\rthree\nfour");
  EXPECT_EQ(in.ReadLine(), "one");
  EXPECT_EQ(in.ReadLine(), "two");
  EXPECT_EQ(in.ReadLine(), "three");
  EXPECT_FALSE(in.EndOfFile());
  EXPECT_EQ(in.ReadLine(), "four");
  EXPECT_TRUE(in.EndOfFile());
  EXPECT_EQ(in.ReadLine(), "");
}

TEST(TextInputStream, WideEncodingsAreSplitByCharacterNotByte) {
  // "a\n" then U+010A ("Ċ", whose low byte is 0x0A) in UTF-16LE.
  fw::TextInputStream in(std::string("a\0\n\0\x0A\x01", 6));
  // Split by bytes, the 0x0A in the second character would pass for a line end and yield an extra
  // line.
  in.Encoding = fw::TextEncoding::UTF16LE();
  EXPECT_EQ(in.ReadLine(), "a");
  EXPECT_EQ(in.ReadLine(), "\xC4\x8A");
  EXPECT_TRUE(in.EndOfFile());
}

TEST(TextOutputStream, WritesInItsEncodingAndAppendsOnOpen) {
  const veltanetest::TempFolder folder("ts", veltanetest::TempFolder::Place::Home);
  fw::FolderItem file((folder / "out.txt").string());
  {
    auto out = fw::TextOutputStream::Create(file);
    out->Encoding = fw::TextEncoding::WindowsLatin1();
    out->Delimiter = "\r\n";
    out->WriteLine("caf\xC3\xA9");
    out->Close();
  }
  {
    auto out = fw::TextOutputStream::Open(file);
    // This stream has no explicit Close, so its text must reach the file when the stream is
    // destroyed at the end of the block.
    out->Write("!");
  }
  std::ifstream in(file.NativePath(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "caf\xE9\r\n!");

  auto back = fw::TextInputStream::Open(file);
  back->Encoding = fw::TextEncoding::WindowsLatin1();
  EXPECT_EQ(back->ReadAll(), "caf\xC3\xA9\r\n!");
}

}  // namespace
