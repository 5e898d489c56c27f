/*
 * Checks the plain helpers of RBGL without making a GL context: rounding sizes up to powers of
 * two, deciding whether a picture's mask counts, turning records into bytes and back, bounds
 * checks on matrix elements, and the exception type. The tests share no fixture and build their
 * own values. The record tests run the same data through both byte orders and compare the strings.
 * The exception test swaps the global debug log sink for its own and has to put it back.
 */
#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLRecords.h"

#include "framework/graphics/Graphics.h"
#include "framework/base/System.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RBGLModule, RoundToPowerOfTwo) {
  struct Case {
    uint32_t in, out;
  } cases[] = {{0, 0},       {1, 1},       {2, 2},          {3, 4},           {5, 8},
               {255, 256},   {300, 512},   {1025, 2048},    {4096, 4096},     {4097, 8192},
               {2147483647u, 2147483648u}, {2147483648u, 2147483648u}, {2147483649u, 0}};
  // The result is the smallest power of two not below the input, and 0 stays 0: 300 gives 512,
  // 4096 stays as it is. Above 2147483648 the next power no longer fits in 32 bits and the result
  // is 0.
  for (const auto& c : cases) EXPECT_EQ(RBGL::private_round_to_power_of_two(c.in), c.out) << c.in;
}

TEST(RBGLModule, HasMaskOnlyForDeepPicturesWithANonBlackMaskPixel) {
  EXPECT_FALSE(RBGL::private_has_mask(nullptr));

  auto noMask = fw::New<fw::Picture>(8, 8, 32);
  EXPECT_FALSE(RBGL::private_has_mask(noMask));

  // Mask(true) gives the picture a mask that is black throughout, which hides nothing, so having a
  // mask is not enough.
  auto blackMask = fw::New<fw::Picture>(8, 8, 32);
  (void)blackMask->Mask(true);
  EXPECT_FALSE(RBGL::private_has_mask(blackMask));

  auto onePixel = fw::New<fw::Picture>(8, 8, 32);
  // A red value of 1 in one pixel is enough. It stands at the end of the first row, so a scan that
  // stops a column short misses it.
  onePixel->Mask(true)->SetPixel(7, 0, fw::Color::RGB(1, 0, 0));
  EXPECT_TRUE(RBGL::private_has_mask(onePixel));

  // A mask read from a file has one byte a pixel. Rows of four such pixels
  // have no padding: reading three bytes a pixel would run past the last
  // row (a sanitiser build stops there).
  auto drawn = fw::New<fw::Picture>(4, 2, 32);
  (void)drawn->Mask(true);
  // This copy has to be taken while the mask is still black, before the next line clears a pixel.
  auto opaqueRead = fw::Picture::FromData(drawn->GetData(fw::Picture::FormatPNG));
  drawn->Mask(false)->SetPixel(3, 1, fw::Color::RGB(255, 255, 255));
  auto lastClearRead = fw::Picture::FromData(drawn->GetData(fw::Picture::FormatPNG));
  ASSERT_EQ(lastClearRead->Mask(false)->BytesPerPixel(), 1);
  EXPECT_TRUE(RBGL::private_has_mask(lastClearRead));
  // Shows that the mask survived the file, so the false below comes from its content and not from
  // a missing mask.
  ASSERT_TRUE(opaqueRead->HasMask());
  EXPECT_FALSE(RBGL::private_has_mask(opaqueRead));

  auto shallow = fw::New<fw::Picture>(8, 8, 24);
  shallow->Mask(true)->SetPixel(3, 3, fw::Color::RGB(255, 255, 255));
  EXPECT_FALSE(RBGL::private_has_mask(shallow));
}

TEST(RBGLModule, PictureOptionsBytesInEitherOrder) {
  RBGL::RBGLPictureOptions o;
  o.Stretch = true;
  o.Mipmapped = false;
  o.WrapX = 0x2900;
  o.WrapY = 0x2901;
  o.Upscaling = 0x2600;
  o.Downscaling = 0x12345678;
  const std::string le = o.StringValue(true);
  // Two one-byte flags and four fields of four bytes make 18, with no padding between them.
  // Downscaling therefore starts at 14, and its lowest byte, 0x78, comes first in little-endian
  // order.
  ASSERT_EQ(le.size(), 18u);
  EXPECT_EQ(le[0], 1);
  EXPECT_EQ(le[1], 0);
  EXPECT_EQ(static_cast<uint8_t>(le[2]), 0x00);
  EXPECT_EQ(static_cast<uint8_t>(le[3]), 0x29);
  EXPECT_EQ(static_cast<uint8_t>(le[14]), 0x78);
  EXPECT_EQ(static_cast<uint8_t>(le[17]), 0x12);

  const std::string be = o.StringValue(false);
  ASSERT_EQ(be.size(), 18u);
  EXPECT_EQ(be.substr(0, 2), le.substr(0, 2));
  // The fields start at 2, 6, 10 and 14. Byte i of a field in one order is byte 3 - i in the
  // other; the flags before them are single bytes and stay put.
  for (int field = 0; field < 4; ++field)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(be[2 + 4 * field + i], le[2 + 4 * field + 3 - i]);
  // Reading does not swap the record itself.
  // Copied out first: a reference to a field of a packed record may stand
  // at an address its type may not.
  EXPECT_EQ(uint32_t{o.WrapY}, 0x2901u);

  RBGL::RBGLPictureOptions back;
  back.SetStringValue(be, false);
  EXPECT_EQ(back.StringValue(false), be);
  EXPECT_EQ(uint32_t{back.Downscaling}, 0x12345678u);
}

TEST(RBGLModule, RectAndMatrixRecordsSwapEachField) {
  RBGL::private_rect_2ui r{1, 2, 3, 0x01020304};
  const std::string be = r.StringValue(false);
  ASSERT_EQ(be.size(), 16u);
  // The fourth field starts at byte 12.
  EXPECT_EQ(be.substr(12), std::string("\x01\x02\x03\x04", 4));

  RBGL::private_scalar_matrix_data m;
  m.m15 = 1.0;
  const std::string mb = m.StringValue(false);
  ASSERT_EQ(mb.size(), 128u);
  // m15 is the sixteenth double, so it starts at 15 * 8 = 120.
  EXPECT_EQ(static_cast<uint8_t>(mb[120]), 0x3F);  // 1.0 is 3FF0... most significant first

  RBGL::private_color_4ub c{1, 2, 3, 4};
  EXPECT_EQ(c.StringValue(false), c.StringValue(true));
}

TEST(RBGLModule, ArrayMatrixDataChecksItsIndex) {
  RBGL::private_array_matrix_data d;
  d.SetElement(15, 2.5);
  EXPECT_EQ(d.Element(15), 2.5);
  for (int64_t bad : {-1, 16, 1000}) {
    EXPECT_THROW((void)d.Element(bad), fw::OutOfBoundsException);
    EXPECT_THROW(d.SetElement(bad, 1), fw::OutOfBoundsException);
  }
}

TEST(RBGLModule, ExceptionIsARuntimeErrorAndLogsItsMessage) {
  std::vector<std::string> lines;
  fw::System::SetDebugLogSink([&](std::string_view l) { lines.emplace_back(l); });
  try {
    throw RBGL::RBGLException("Unable to bind context");
  } catch (const fw::RuntimeException& e) {
    EXPECT_EQ(e.Message, "Unable to bind context");
    EXPECT_EQ(e.ClassName(), "RBGLException");
  }
  // The sink refers to the local lines, so it has to be taken out before the test returns.
  fw::System::SetDebugLogSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Unable to bind context");
}

}  // namespace
