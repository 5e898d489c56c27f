/*
 * Tests the binary stream over files and over memory. The file tests work in a temporary folder
 * made for each test; where content matters they close the stream first and then read the file
 * back with a plain ifstream or a second stream, so the check is on what reached the file. The
 * memory test needs no folder and looks at the stream's own data.
 */
#include "framework/files/BinaryStream.h"

#include "framework/base/Exceptions.h"
#include "framework/files/FileErrors.h"
#include "framework/files/FolderItem.h"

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
using fw::BinaryStream;
using fw::FolderItem;

class BinaryStreamTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const veltanetest::TempFolder folder_{"bs", veltanetest::TempFolder::Place::Home};
  // Built from folder_, so it must stay declared after it: members are initialised in declaration
  // order.
  const std::string root_ = folder_.String();
};

TEST_F(BinaryStreamTest, CreateWithoutOverwriteNeverOpensWhatIsThere) {
  std::ofstream(Path("old")) << "keep";
  // The link points at a file that does not exist. Creating through it would make victim, which
  // the check after the loop rules out.
  fs::create_symlink(Path("victim"), Path("link"));
  for (const char* name : {"old", "link"}) {
    try {
      (void)BinaryStream::Create(FolderItem(Path(name), FolderItem::PathModes::Native, false), false);
      ADD_FAILURE() << name << " was opened";
    } catch (const fw::IOException& e) {
      EXPECT_NE(e.ErrorNumber, 0);
    }
  }
  EXPECT_EQ(Read(Path("old")), "keep");
  EXPECT_FALSE(fs::exists(Path("victim")));

  auto s = BinaryStream::Create(FolderItem(Path("old")), true);
  s->Write("new");
  s->Close();
  EXPECT_EQ(Read(Path("old")), "new");
}

TEST_F(BinaryStreamTest, NumbersKeepTheirByteOrder) {
  FolderItem file(Path("n.bin"));
  auto s = BinaryStream::Create(file);
  s->WriteUInt32(0x01020304);
  // The order can change midway and applies to the numbers that follow: 0x01020304 went out as 04
  // 03 02 01, while 0x0A0B goes out as 0A 0B.
  s->LittleEndian = false;
  s->WriteUInt16(0x0A0B);
  s->WriteInt64(-2);
  s->WriteDouble(2.5);
  s->Close();
  std::string bytes = Read(Path("n.bin"));
  ASSERT_EQ(bytes.size(), 4u + 2u + 8u + 8u);
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x04\x03\x02\x01\x0A\x0B", 6));

  auto r = BinaryStream::Open(file);
  EXPECT_EQ(r->ReadUInt32(), 0x01020304u);
  r->LittleEndian = false;
  EXPECT_EQ(r->ReadUInt16(), 0x0A0B);
  EXPECT_EQ(r->ReadInt64(), -2);
  EXPECT_EQ(r->ReadDouble(), 2.5);
  EXPECT_TRUE(r->EndOfFile());
  EXPECT_EQ(r->ReadUInt32(), 0u) << "past the end reads as 0";
  // The file holds 22 bytes, so from position 20 a read of 10 gives back just the last 2.
  r->SetPosition(20);
  EXPECT_EQ(r->Read(10).size(), 2u);
}

TEST_F(BinaryStreamTest, ErrorsCarryFileErrorNumbers) {
  struct Case {
    const char* what;
    std::function<void()> run;
    int32_t error;
  } cases[] = {
      {"open missing", [&] { (void)BinaryStream::Open(FolderItem(Path("none"))); },
       fw::FileErrors::FileNotFound},
      {"create in missing folder", [&] { (void)BinaryStream::Create(FolderItem(Path("no/x"))); },
       fw::FileErrors::DestDoesNotExistError},
      {"write read-only",
       [&] {
         std::ofstream(Path("ro")) << "x";
         BinaryStream::Open(FolderItem(Path("ro")))->Write("y");
       },
       fw::FileErrors::AccessDenied},
  };
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << " did not fail";
    } catch (const fw::IOException& e) {
      EXPECT_EQ(e.ErrorNumber, c.error) << c.what;
    }
  }
}

TEST(BinaryStreamMemory, ReadsWritesAndGrowsInMemory) {
  BinaryStream s(std::string("\xFF\xFE", 2));
  EXPECT_EQ(s.Length(), 2u);
  EXPECT_EQ(s.ReadUInt8(), 0xFF);
  // Position 4 lies past the 2 bytes held. The write there leaves bytes 2 and 3 as zeros and makes
  // the length 5.
  s.SetPosition(4);
  s.WriteUInt8(7);
  EXPECT_EQ(s.Data(), std::string("\xFF\xFE\0\0\x07", 5));
  s.SetPosition(0);
  s.Write("ab");
  EXPECT_EQ(s.Data().substr(0, 2), "ab");
  s.Close();
  EXPECT_THROW((void)s.Read(1), fw::IOException);
  // A second Close must be harmless; a throw here would fail the test.
  s.Close();
}

}  // namespace
