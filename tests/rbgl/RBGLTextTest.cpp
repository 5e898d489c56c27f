// Text blocks: settings, measures, the rendered picture's life and size.

#include "tests/rbgl/RBGLTestPeers.h"
#include "GLTestSupport.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLFont.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"
#include "rbgl/RBGLText.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/TextRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using RBGL::RBGLText;

// Makes a bitmap font that texts can then find by its name, in any letter case. The tests below
// count on its numbers, so changing a record changes their expected measures.
fw::Ref<RBGL::RBGLFont> SizedFont(const std::string& name) {
  // Size 20, height 24, ascent 18.
  auto map = fw::New<RBGL::RBGLPicture>(std::string(64 * 64, '\xff'), 64, 64);
  // Two characters are enough: code 65, "A", and code 32, the space. The last number of a record
  // is how far the character advances, 12 and 6 at the font's own size of 20.
  return RBGL::RBGLFont::Create(map, "fontName\t" + name +
                                         "\nfontSize\t20\ncharacterRecord\t65\t24\t-18\t10\t1\t0\t0\t12\n"
                                         "characterRecord\t32\t0\t0\t0\t1\t0\t0\t6\n");
}

TEST(TextBlock, PlatformPictureLeavesHalfALineOfMarginAndPowerOfTwoSides) {
  auto block = fw::New<RBGLText>("Hello, world", nullptr);
  EXPECT_EQ(block->FontName(), fw::TextRenderer::DefaultFontName());
  // Making a block renders nothing; the picture comes with the first request for it.
  EXPECT_TRUE(RBGL::RBGLTextTestPeer::private_picture(*block).IsNil());
  auto picture = RBGL::RBGLTextTestPeer::private_get_picture(*block);
  const double lh = block->LineHeight();
  // The width is rounded up before the line height is added, then the cast cuts the sum: a width
  // of 70.2 and a line height of 16.5 give 71 + 16.5 = 87.5, so 87 goes into the power-of-two
  // rounding. The height below is not rounded up first.
  EXPECT_EQ(picture->Width(),
            RBGL::private_round_to_power_of_two(static_cast<uint32_t>(std::ceil(block->Width()) + lh)));
  EXPECT_EQ(picture->Height(), RBGL::private_round_to_power_of_two(static_cast<uint32_t>(block->Height() + lh)));
  EXPECT_EQ(picture->Format(), RBGL::RBGLPicture::kAlpha);
  EXPECT_EQ(RBGL::RBGLTextTestPeer::private_get_picture(*block).get(), picture.get());
  EXPECT_EQ(block->TextDirection(), fw::TextDirection::LeftToRight);
}

// Runs one pair of calls per setter: setting the value already held must keep the rendered
// picture, and setting another must drop it. A setter that dropped it needlessly would cost a new
// rendering at each draw.
TEST(TextBlock, SettersKeepThePictureUnlessTheValueChanges) {
  auto block = fw::New<RBGLText>("Some text", nullptr);
  struct Case {
    const char* what;
    std::function<void()> same, other;
  } cases[] = {
      {"Text", [&] { block->SetText(block->Text()); }, [&] { block->SetText("some text"); }},
      {"Bold", [&] { block->SetBold(block->Bold()); }, [&] { block->SetBold(!block->Bold()); }},
      {"Italic", [&] { block->SetItalic(block->Italic()); }, [&] { block->SetItalic(!block->Italic()); }},
      {"Underline", [&] { block->SetUnderline(block->Underline()); }, [&] { block->SetUnderline(!block->Underline()); }},
      {"Condense", [&] { block->SetCondense(block->Condense()); }, [&] { block->SetCondense(!block->Condense()); }},
      {"FontSize", [&] { block->SetFontSize(block->FontSize()); }, [&] { block->SetFontSize(block->FontSize() + 1); }},
      {"FontName", [&] { block->SetFontName("Some Face"); }, [&] { block->SetFontName("Other Face"); }},
      {"WrapWidth", [&] { block->SetWrapWidth(10.0); }, [&] { block->SetWrapWidth(11.0); }},
      {"UseOldRenderer", [&] { block->SetUseOldRenderer(false); }, [&] { block->SetUseOldRenderer(true); }},
  };
  // Differs from the table's "Some Face" only in letter case, which for font names is no change.
  // For the text itself case does count: "some text" replaces "Some text" and drops the picture.
  block->SetFontName("some face");
  // The fraction is cut off, so the table's 10.0 is the value already held and 11.0 a new one.
  block->SetWrapWidth(10.7);
  EXPECT_EQ(block->WrapWidth(), 10.0);
  for (const Case& c : cases) {
    // Rendered afresh for each case, since the case before ended by dropping the picture.
    auto picture = RBGL::RBGLTextTestPeer::private_get_picture(*block);
    c.same();
    EXPECT_EQ(RBGL::RBGLTextTestPeer::private_picture(*block).get(), picture.get()) << c.what;
    if (std::string(c.what) == "FontName") block->SetFontName("SOME FACE");
    EXPECT_EQ(RBGL::RBGLTextTestPeer::private_picture(*block).get(), picture.get()) << c.what;
    c.other();
    EXPECT_TRUE(RBGL::RBGLTextTestPeer::private_picture(*block).IsNil()) << c.what;
  }
  // The last case set this to true, which dropped the picture, yet the property still reads false.
  EXPECT_FALSE(block->UseOldRenderer());
}

TEST(TextBlock, WrapWidthLimitsTheWidthAndAddsLines) {
  auto block = fw::New<RBGLText>("many words that together are far wider than the wrap width", nullptr);
  const double oneLine = block->Height();
  const double full = block->Width();
  // Makes sure that the text cannot fit on one line of 100, so at least two lines must follow
  // below.
  ASSERT_GT(full, 150);
  EXPECT_DOUBLE_EQ(oneLine, block->LineHeight());
  block->SetWrapWidth(100);
  // A wrapped block reports the wrap width itself, not the width of its longest line.
  EXPECT_EQ(block->Width(), 100);
  EXPECT_GE(block->Height(), 2 * oneLine);
  // Wrap widths no screen could show still give a picture GL can take.
  block->SetWrapWidth(-50);
  EXPECT_LE(RBGL::RBGLTextTestPeer::private_get_picture(*block)->Width(), 8192);
  block->SetWrapWidth(0);
  // Even at 2 pixels a letter, 5000 letters would come to 10000, so it is the limit on the
  // picture's side that keeps it within 8192.
  block->SetText(std::string(5000, 'W'));
  EXPECT_LE(RBGL::RBGLTextTestPeer::private_get_picture(*block)->Width(), 8192);
}

// Size 10 on a font made at 20 halves the measures: height 24 gives 12, ascent 18 gives 9, the
// remaining 6 of descent gives 3, and the advance of "A" goes from 12 to 6.
TEST(TextBlock, BitmapFontMetricsAreScaledByTheFontSize) {
  auto font = SizedFont("Sized");
  auto block = fw::New<RBGLText>("A", nullptr);
  block->SetFontSize(10);
  block->SetFontName("sized");
  // Stops here if the name did not find the font, as the measures below would then be the platform
  // font's.
  ASSERT_EQ(RBGL::RBGLTextTestPeer::private_font(*block).get(), font.get());
  EXPECT_EQ(block->LineHeight(), 12);
  EXPECT_EQ(block->Ascent(), 9);
  EXPECT_EQ(block->Descent(), 3);
  EXPECT_EQ(block->Height(), 12);
  EXPECT_EQ(block->Width(), 6);
  block->SetText("A A A");
  block->SetWrapWidth(20);
  // Three lines of 12.
  EXPECT_EQ(block->Height(), 36);
  EXPECT_EQ(block->TextDirection(), fw::TextDirection::LeftToRight);

  // A template passes its settings on, not its text or picture.
  auto copy = fw::New<RBGLText>("other", block);
  EXPECT_EQ(copy->Text(), "other");
  EXPECT_EQ(RBGL::RBGLTextTestPeer::private_font(*copy).get(), font.get());
  EXPECT_EQ(copy->WrapWidth(), 20);
  EXPECT_EQ(copy->FontSize(), 10);
  EXPECT_TRUE(RBGL::RBGLTextTestPeer::private_picture(*copy).IsNil());

  // The same name in other letters does not ask the registry again.
  auto plain = fw::New<RBGLText>("A", nullptr);
  plain->SetFontName("Later Font");
  // Must come after the first SetFontName: that call found no such font, and the test shows that
  // the block keeps this answer although the font exists by now.
  auto later = SizedFont("Later Font");
  plain->SetFontName("LATER FONT");
  EXPECT_TRUE(RBGL::RBGLTextTestPeer::private_font(*plain).IsNil());
}

TEST(TextBlock, DrawsIntoATargetAtItsBaseline) {
  auto ctx = rbgltest::ClearedOffscreen(256, 64);
  auto g = ctx->Graphics();
  g->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
  auto block = fw::New<RBGLText>("HHHH", nullptr);
  block->SetFontSize(20);
  block->DrawInto(g, 10, 40);
  int above = 0, below = 0;
  // The capitals have no part below the baseline at y = 40, so their bright pixels belong in rows
  // 20 to 40 and none in rows 43 to 63. Rows 41 and 42 are in neither count, which leaves room for
  // soft edges at the baseline.
  for (int x = 10; x < 60; ++x) {
    for (int y = 20; y <= 40; ++y) above += rbgltest::ReadPixel(ctx, x, y)[0] > 100;
    for (int y = 43; y < 64; ++y) below += rbgltest::ReadPixel(ctx, x, y)[0] > 100;
  }
  EXPECT_GT(above, 40);
  EXPECT_EQ(below, 0);
  EXPECT_THROW(block->DrawInto(nullptr, 0, 0), fw::NilObjectException);
}

}  // namespace
