/*
 * Checks how a byte block stores, reads and resizes raw data, and that packed byte vectors come
 * back whole. Tests build their own blocks and write through the typed setters, then compare the
 * raw bytes from ToString or StringValue as well as the typed getters, so a fault shared by a
 * setter and its getter still shows. The byte order flag is the state that matters most: it
 * governs how numbers map to bytes, while the bytes themselves stay put when it changes. Groups of
 * similar checks run from tables of lambdas, with SCOPED_TRACE naming the row that failed.
 */
#include "framework/base/MemoryBlock.h"
#include "framework/base/PackedBytes.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

// Spells out raw bytes as a string. Taking ints lets values above 127 be listed without a
// narrowing error, and push_back keeps zero bytes, which a plain literal would be cut at.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(MemoryBlock, NewBlockIsZeroedAndLittleEndian) {
  fw::MemoryBlock block(6);
  EXPECT_EQ(block.Size(), 6u);
  EXPECT_TRUE(block.LittleEndian());
  EXPECT_EQ(block.ToString(), std::string(6, '\0'));
  EXPECT_EQ(fw::MemoryBlock().Size(), 0u);
}

TEST(MemoryBlock, ValuesLandInTheBlocksByteOrder) {
  struct Case {
    const char* what;
    std::size_t width;
    std::function<void(fw::MemoryBlock&)> write;
    std::function<bool(const fw::MemoryBlock&)> readsBack;
    std::string little;  // the bytes at offset 1, little endian
  } cases[] = {
      {"UInt16", 2, [](auto& m) { m.SetUInt16Value(1, 0xBEEF); },
       [](const auto& m) { return m.UInt16Value(1) == 0xBEEF; }, Bytes({0xEF, 0xBE})},
      {"Int16", 2, [](auto& m) { m.SetInt16Value(1, -2); }, [](const auto& m) { return m.Int16Value(1) == -2; },
       Bytes({0xFE, 0xFF})},
      {"UInt32", 4, [](auto& m) { m.SetUInt32Value(1, 0x01020304u); },
       [](const auto& m) { return m.UInt32Value(1) == 0x01020304u; }, Bytes({4, 3, 2, 1})},
      {"Int32", 4, [](auto& m) { m.SetInt32Value(1, std::numeric_limits<int32_t>::min()); },
       [](const auto& m) { return m.Int32Value(1) == std::numeric_limits<int32_t>::min(); }, Bytes({0, 0, 0, 0x80})},
      {"UInt64", 8, [](auto& m) { m.SetUInt64Value(1, 0x0102030405060708ull); },
       [](const auto& m) { return m.UInt64Value(1) == 0x0102030405060708ull; }, Bytes({8, 7, 6, 5, 4, 3, 2, 1})},
      {"Int64", 8, [](auto& m) { m.SetInt64Value(1, -1000); }, [](const auto& m) { return m.Int64Value(1) == -1000; },
       Bytes({0x18, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"Single", 4, [](auto& m) { m.SetSingleValue(1, 1.0f); }, [](const auto& m) { return m.SingleValue(1) == 1.0f; },
       Bytes({0, 0, 0x80, 0x3F})},
      {"Double", 8, [](auto& m) { m.SetDoubleValue(1, -2.5); }, [](const auto& m) { return m.DoubleValue(1) == -2.5; },
       Bytes({0, 0, 0, 0, 0, 0, 0x04, 0xC0})},
  };
  // Offset 1 puts the values off their natural alignment. The expected bytes run from the lowest:
  // -1000 ends in 0xFC18, so its row starts 0x18, 0xFC and goes on with the 0xFF of the sign.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Ten bytes are just enough for the widest case: eight bytes at offset 1 fill 1 to 8, leaving
    // 0 and 9 as the neighbours to check.
    fw::MemoryBlock little(10);
    c.write(little);
    EXPECT_EQ(little.StringValue(1, c.width), c.little);
    EXPECT_TRUE(c.readsBack(little));
    // Neighbouring bytes stay untouched.
    EXPECT_EQ(little.Byte(0), 0);
    EXPECT_EQ(little.Byte(1 + c.width), 0);

    fw::MemoryBlock big(10);
    big.SetLittleEndian(false);
    c.write(big);
    // Big endian is the same bytes backwards: 0xBEEF is stored as EF BE in the little block and BE
    // EF here.
    EXPECT_EQ(big.StringValue(1, c.width), std::string(c.little.rbegin(), c.little.rend()));
    EXPECT_TRUE(c.readsBack(big));

    // Bytes written in one order read back swapped in the other.
    big.SetLittleEndian(true);
    // Switching the flag must not reorder what is stored; it changes how later typed calls
    // interpret the bytes.
    EXPECT_EQ(big.StringValue(1, c.width), std::string(c.little.rbegin(), c.little.rend()));
  }
}

TEST(MemoryBlock, FlagChangesHowExistingBytesAreRead) {
  auto block = fw::MemoryBlock::FromString(Bytes({0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(block.UInt32Value(0), 0x78563412u);
  // Offset 2 holds 56 78, and the first byte counts as the low one, which gives 0x7856.
  EXPECT_EQ(block.UInt16Value(2), 0x7856u);
  block.SetLittleEndian(false);
  EXPECT_EQ(block.UInt32Value(0), 0x12345678u);
  EXPECT_EQ(block.UInt16Value(2), 0x5678u);
  // A single byte has no order, so it reads the same under either flag.
  EXPECT_EQ(block.Int8Value(0), 0x12);
}

TEST(MemoryBlock, NaNSignedZeroAndInfinitySurvive) {
  fw::MemoryBlock block(8);
  block.SetDoubleValue(0, std::numeric_limits<double>::quiet_NaN());
  // NaN is unequal to itself, so EXPECT_EQ could not check it; likewise -0.0 equals 0.0, so the
  // sign bit is tested below.
  EXPECT_TRUE(std::isnan(block.DoubleValue(0)));
  block.SetDoubleValue(0, -0.0);
  EXPECT_TRUE(std::signbit(block.DoubleValue(0)));
  // Bytes 4 to 7 are the last place where a four-byte value fits in this block.
  block.SetSingleValue(4, std::numeric_limits<float>::infinity());
  EXPECT_EQ(block.SingleValue(4), std::numeric_limits<float>::infinity());
}

TEST(MemoryBlock, AccessOutsideTheBlockRaisesOutOfBounds) {
  fw::MemoryBlock block(8);
  // Offsets near the top of size_t catch a bounds check that adds offset and width: huge - 1 plus
  // 4 wraps round to 2, which would seem to lie within the 8 bytes.
  const std::size_t huge = std::numeric_limits<std::size_t>::max();
  struct Case {
    const char* what;
    std::function<void()> access;
  } cases[] = {
      {"byte at the size", [&] { (void)block.Byte(8); }},
      {"set byte at the size", [&] { block.SetByte(8, 1); }},
      {"UInt16 over the end", [&] { (void)block.UInt16Value(7); }},
      {"UInt32 over the end", [&] { block.SetUInt32Value(5, 1); }},
      {"Int64 over the end", [&] { (void)block.Int64Value(1); }},
      {"Double past the end", [&] { block.SetDoubleValue(9, 1); }},
      {"Single at a wrapped negative offset", [&] { (void)block.SingleValue(huge - 1); }},
      {"UInt64 at a wrapped negative offset", [&] { (void)block.UInt64Value(static_cast<std::size_t>(-1)); }},
      {"StringValue too long", [&] { (void)block.StringValue(4, 5); }},
      {"StringValue of huge length", [&] { (void)block.StringValue(1, huge); }},
      {"SetStringValue over the end", [&] { block.SetStringValue(6, 3, "ab"); }},
      {"SetStringValue longer than its room", [&] { block.SetStringValue(0, 2, "abc"); }},
      {"Left beyond the size", [&] { (void)block.Left(9); }},
      {"Right beyond the size", [&] { (void)block.Right(9); }},
      {"Mid from beyond the size", [&] { (void)block.Mid(9); }},
      {"Mid over the end", [&] { (void)block.Mid(4, 5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The check has to come before the first byte is stored. SetUInt32Value(5, 1) needs bytes 5 to
    // 8; writing until the end was hit would leave a 1 in byte 5.
    EXPECT_THROW(c.access(), fw::OutOfBoundsException);
    // A refused write changes nothing.
    EXPECT_EQ(block.ToString(), std::string(8, '\0'));
  }
  // An empty read at the very end is fine.
  EXPECT_EQ(block.StringValue(8, 0), "");
  // A start equal to the size is allowed and gives an empty block, while Mid(9) in the table above
  // is refused.
  EXPECT_EQ(block.Mid(8).Size(), 0u);
  EXPECT_THROW((void)fw::MemoryBlock().Byte(0), fw::OutOfBoundsException);
}

TEST(MemoryBlock, ResizingKeepsContentAndZeroesNewBytes) {
  auto block = fw::MemoryBlock::FromString("abcdef");
  block.SetSize(3);
  EXPECT_EQ(block.ToString(), "abc");
  EXPECT_THROW((void)block.Byte(3), fw::OutOfBoundsException);
  // Growing again after the cut to 3 must give zeros, not the old "d" and "e" that may still lie
  // in the buffer.
  block.SetSize(5);
  EXPECT_EQ(block.ToString(), Bytes({'a', 'b', 'c', 0, 0}));
  block.SetSize(0);
  EXPECT_EQ(block.Size(), 0u);
}

TEST(MemoryBlock, GrowsAsAPackedQueueOfNames) {
  // Appending 32-bit names one after another, as texture names are queued.
  fw::MemoryBlock queue;
  for (uint32_t name : {7u, 300u, 0xFFFFFFFFu}) {
    // The old size is the offset of the new name, so it has to be taken before SetSize moves the
    // end.
    std::size_t at = queue.Size();
    queue.SetSize(at + 4);
    queue.SetUInt32Value(at, name);
  }
  ASSERT_EQ(queue.Size(), 12u);
  const auto* data = queue.Data();
  // Byte 4 is the low byte of the second name: 300 is 0x12C, so 0x2C is expected there.
  EXPECT_EQ(data[4], 300 & 0xFF);
  EXPECT_EQ(queue.UInt32Value(0), 7u);
  EXPECT_EQ(queue.UInt32Value(4), 300u);
  EXPECT_EQ(queue.UInt32Value(8), 0xFFFFFFFFu);
}

TEST(MemoryBlock, StringValueWritesAndPadsWithZeros) {
  auto block = fw::MemoryBlock::FromString("xxxxxxxx");
  // The room is four bytes and the text two, so bytes 4 and 5 are overwritten with zeros instead
  // of keeping their "x".
  block.SetStringValue(2, 4, "ab");
  EXPECT_EQ(block.ToString(), Bytes({'x', 'x', 'a', 'b', 0, 0, 'x', 'x'}));
  // The length is passed because the text begins with a zero byte, where a string built from the
  // bare literal would end.
  block.SetStringValue(0, 2, std::string("\0\xff", 2));
  EXPECT_EQ(block.StringValue(0, 3), Bytes({0, 0xFF, 'a'}));
  // Byte gives an unsigned value; a signed char would compare as -1 here.
  EXPECT_EQ(block.Byte(1), 0xFF);
}

TEST(MemoryBlock, PartsAreCopiesThatKeepTheByteOrder) {
  auto block = fw::MemoryBlock::FromString("0123456789");
  block.SetLittleEndian(false);
  struct Case {
    fw::MemoryBlock part;
    const char* bytes;
  } cases[] = {
      {block.Left(3), "012"},   {block.Left(0), ""},      {block.Right(2), "89"},
      {block.Mid(4), "456789"}, {block.Mid(4, 2), "45"}, {block.Mid(0, 10), "0123456789"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.part.ToString(), c.bytes);
    EXPECT_FALSE(c.part.LittleEndian());
  }
  // Writing to a part must leave the block it was taken from alone.
  auto left = block.Left(2);
  left.SetByte(0, 'X');
  EXPECT_EQ(block.Byte(0), '0');
}

TEST(MemoryBlock, EqualityComparesBytesOnly) {
  auto a = fw::MemoryBlock::FromString("abc");
  auto b = fw::MemoryBlock::FromString("abc");
  b.SetLittleEndian(false);
  EXPECT_EQ(a, b);
  b.SetByte(2, 'd');
  EXPECT_FALSE(a == b);
  // A shorter block is unequal even when its bytes all match the start of the longer one.
  EXPECT_FALSE(a == fw::MemoryBlock::FromString("ab"));
}

// Packed bytes come back as they were given, whatever they hold; a mostly
// empty map (what they are for) packs to a small part of its size.
TEST(PackedBytes, UnpackGivesTheBytesBack) {
  std::vector<uint8_t> sparse(2048 * 1024, 0);
  // One byte in 97 is set, and i % 255 + 1 stays within 1 to 255, so none of these is zero by
  // accident.
  for (std::size_t i = 0; i < sparse.size(); i += 97) sparse[i] = static_cast<uint8_t>(i % 255 + 1);
  std::vector<uint8_t> noise(4099);
  uint32_t state = 12345;
  // A fixed seed gives the same noise in each run. The top byte is used because the low bits of
  // such a generator repeat after short periods.
  for (uint8_t& b : noise) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  for (const std::vector<uint8_t>* bytes : {&sparse, &noise}) {
    const fw::PackedBytes packed(*bytes);
    EXPECT_EQ(packed.Size(), bytes->size());
    EXPECT_EQ(packed.Unpack(), *bytes);
  }
  // The limit is 209715 bytes for the 2 MiB map. The noise gets no such limit, as it has no long
  // runs to save on.
  EXPECT_LT(fw::PackedBytes(sparse).PackedSize(), sparse.size() / 10);
  const fw::PackedBytes empty(std::vector<uint8_t>{});
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_TRUE(empty.Unpack().empty());
}

}  // namespace
