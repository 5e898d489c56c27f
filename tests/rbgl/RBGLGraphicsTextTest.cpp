// The drawing target's pictures, text and alert icons.

#include "tests/rbgl/RBGLTestPeers.h"
#include "GLTestSupport.h"

#include "rbgl/OpenAsRBGLFont.h"
#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLFont.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"
#include "rbgl/RBGLText.h"

#include "framework/base/Exceptions.h"
#include "framework/files/FolderItem.h"
#include "framework/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using RBGL::RBGLColor;
using RBGL::RBGLGraphics;
using RBGL::RBGLPicture;
using rbgltest::ReadPixel;
using rbgltest::RGBA;
using V = fw::Variant;

const RGBA kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

// Left half red, right half green.
fw::Ref<RBGLPicture> Halves() {
  // 8 of the 16 columns are repainted, so a wrong offset, rotation or source box shows up as the
  // wrong colour.
  auto p = rbgltest::SolidPicture(16, 16, fw::Color::RGB(255, 0, 0));
  p->Graphics()->SetForeColor(fw::Color::RGB(0, 255, 0));
  p->Graphics()->FillRectangle(8, 0, 8, 16);
  return RBGLPicture::From(p);
}

fw::Ref<RBGLPicture> White() { return RBGLPicture::From(rbgltest::SolidPicture(16, 16, fw::Color::RGB(255, 255, 255))); }

// The fore colour is blue so that tinting shows: a tinted white picture reads blue, an untinted
// one stays white.
class TargetDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = rbgltest::ClearedOffscreen(256, 256);
    g = ctx->Graphics();
    g->SetForeColor(RBGLColor(0, 0, 255, 255));
  }
  fw::Ref<RBGL::RBGLContext> ctx;
  fw::Ref<RBGLGraphics> g;
};

TEST_F(TargetDrawing, PicturesShowTheirOwnColoursUnlessBlendTintsThem) {
  g->DrawPicture(White(), 10, 10);
  EXPECT_EQ(ReadPixel(ctx, 15, 15), kWhite);
  // A single boolean option is taken as Blend.
  g->DrawPicture(White(), 40, 10, {V(true)});
  EXPECT_EQ(ReadPixel(ctx, 45, 15), (RGBA{0, 0, 255, 255}));
  // The target's colour is in force again after an untinted picture.
  g->FillRect(70, 10, 4, 4);
  EXPECT_EQ(ReadPixel(ctx, 71, 11), (RGBA{0, 0, 255, 255}));
  EXPECT_THROW(g->DrawPicture(nullptr, 0, 0), fw::NilObjectException);
}

// Opacity belongs to each target, not to the context: a second target from the same context draws
// at its own 0.5. The white pictures read 255 x 0.25 = 63 and 255 x 0.5 = 127 over black.
TEST_F(TargetDrawing, UntintedPicturesFollowTheOpacityInForceAtEveryCall) {
  g->DrawPicture(White(), 10, 10);
  g->SetOpacity(0.25);
  g->DrawPicture(White(), 40, 10);
  auto other = ctx->Graphics();
  other->SetOpacity(0.5);
  other->DrawPicture(White(), 70, 10);
  EXPECT_EQ(ReadPixel(ctx, 15, 15), kWhite);
  EXPECT_NEAR(ReadPixel(ctx, 45, 15)[0], 63, 2);
  EXPECT_NEAR(ReadPixel(ctx, 75, 15)[0], 127, 2);
}

// Nothing clamps the opacity: the white of an untinted picture takes the
// product's low 8 bits like any colour made with an opacity, and a factor
// without a whole-number product gives a clear white rather than garbage.
TEST_F(TargetDrawing, UntintedWhiteTakesTheLowBitsOfAnyOpacity) {
  g->SetOpacity(1.5);  // 382 -> 126
  g->DrawPicture(White(), 10, 10);
  EXPECT_NEAR(ReadPixel(ctx, 15, 15)[0], 126, 2);
  g->SetOpacity(std::numeric_limits<double>::infinity());
  g->DrawPicture(White(), 40, 10);
  // Pixel (80, 80) was never drawn on, so equality means the picture left the ground as it was.
  EXPECT_EQ(ReadPixel(ctx, 45, 15), ReadPixel(ctx, 80, 80));
}

// What a positional value means depends on how many there are. Three are width, height and Blend;
// with four, the rotation comes before Blend; six are the destination size followed by the source
// box.
TEST_F(TargetDrawing, PositionalOptionsAreNamedByTheirNumber) {
  g->SetForeColor(RBGLColor(255, 255, 255, 255));
  // 40 x 20 tinted (white keeps the colours), then rotated half a turn.
  g->DrawPicture(Halves(), 10, 10, {V(40), V(20), V(true)});
  EXPECT_EQ(ReadPixel(ctx, 11, 11), kRed);
  EXPECT_EQ(ReadPixel(ctx, 48, 28), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 51, 28), kBlack);
  // Half a turn swaps the halves, so green is now on the left.
  g->DrawPicture(Halves(), 10, 40, {V(40), V(20), V(std::numbers::pi), V(false)});
  EXPECT_EQ(ReadPixel(ctx, 12, 50), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 47, 50), kRed);
  // Six values: destination and source, untinted; the seventh is Blend.
  g->SetForeColor(RBGLColor(0, 0, 255, 255));
  // The source box starts at x = 8 and is 8 wide, so only the green half is stretched over the 32
  // x 16 destination.
  g->DrawPicture(Halves(), 10, 70, {V(32), V(16), V(8), V(0), V(8), V(16)});
  EXPECT_EQ(ReadPixel(ctx, 12, 75), kGreen);
  g->DrawPicture(Halves(), 10, 100, {V(32), V(16), V(8), V(0), V(8), V(16), V(true)});
  EXPECT_EQ(ReadPixel(ctx, 12, 105), kBlack);  // green tinted blue
  // By name whatever the count.
  g->DrawPicture(Halves(), 100, 10, {V("Orientation"), V(std::numbers::pi)});
  EXPECT_EQ(ReadPixel(ctx, 102, 15), kGreen);
  // Nine positional values are refused with an exception.
  EXPECT_THROW(g->DrawPicture(Halves(), 0, 0, {V(1), V(1), V(0), V(0), V(1), V(1), V(0), V(false), V(3)}),
               RBGL::RBGLException);
}

TEST_F(TargetDrawing, TilesRepeatFromTheirOffset) {
  // An offset of 8 starts inside the picture: columns 0 to 7 are green, 8 to 15 red, then green
  // again from 16. The tiling stops at its 64-pixel width.
  g->TilePicture(Halves(), 0, 0, 64, 16, {V(8), V(0)});
  EXPECT_EQ(ReadPixel(ctx, 1, 5), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 9, 5), kRed);
  EXPECT_EQ(ReadPixel(ctx, 17, 5), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 65, 5), kBlack);
}

TEST_F(TargetDrawing, AlertIconsAre32SquareBuiltOnceAndBlendable) {
  // Slot 2 holds the stop icon and is reached without a target, so this expects that nothing has
  // filled it before the first DrawStopIcon.
  EXPECT_TRUE(RBGL::RBGLGraphicsTestPeer::private_icons()[2].IsNil());
  g->DrawStopIcon(10, 20);
  auto built = RBGL::RBGLGraphicsTestPeer::private_icons()[2];
  ASSERT_FALSE(built.IsNil());
  EXPECT_EQ(built->Width(), 32);
  EXPECT_TRUE(built->HasMask());
  // The centre of a 32-pixel icon at (10, 20) is (26, 36). Columns 9 and 42 lie just outside its
  // span of 10 to 41.
  const RGBA centre = ReadPixel(ctx, 26, 36);
  EXPECT_NE(centre, kBlack);
  EXPECT_EQ(ReadPixel(ctx, 9, 36), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 42, 36), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 10, 20), kBlack);  // the octagon's cut corner shows the ground
  g->DrawStopIcon(60, 20);
  // The same pointer shows that the second drawing reused the icon instead of building another.
  EXPECT_EQ(RBGL::RBGLGraphicsTestPeer::private_icons()[2].get(), built.get());
  EXPECT_EQ(ReadPixel(ctx, 76, 36), centre);

  g->DrawCautionIcon(100, 20);
  g->DrawNoteIcon(140, 20);
  EXPECT_NE(ReadPixel(ctx, 116, 44), kBlack);
  EXPECT_NE(ReadPixel(ctx, 156, 30), kBlack);

  g->SetForeColor(RBGLColor(0, 0, 0, 255));
  g->DrawStopIcon(10, 100, {V(true)});
  EXPECT_EQ(ReadPixel(ctx, 16, 116), kBlack);  // tinted black
}

// The text cache is global, so each test installs an empty one, and TearDown drops it to keep
// blocks from reaching the next test.
class TargetText : public TargetDrawing {
 protected:
  void SetUp() override {
    TargetDrawing::SetUp();
    RBGL::private_current_text_cache = fw::New<fw::Dictionary>();
    // LitPixels looks at the red channel only, where the blue set by the base class would read as
    // 0.
    g->SetForeColor(RBGLColor(255, 255, 255, 255));
  }
  void TearDown() override { RBGL::private_current_text_cache.Reset(); }

  // Counts pixels over 100 in a half-open box: x1 and y1 themselves are not read.
  int LitPixels(int x0, int y0, int x1, int y1) {
    int lit = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (ReadPixel(ctx, x, y)[0] > 100) ++lit;
    return lit;
  }
  // A cache entry is an array with three values for each block, so an entry of six values counts
  // as two blocks. Counting keys alone would miss blocks that share an entry.
  int64_t Blocks() {
    int64_t n = 0;
    for (const V& entry : RBGL::private_current_text_cache->Values()) n += static_cast<int64_t>(entry.ArrayValue().size() / 3);
    return n;
  }
};

// The baseline is y = 60: ink is expected in rows 40 to 60 and none from row 62 down or left of x
// = 18.
TEST_F(TargetText, PlatformTextDrawsAboveItsBaselineInTheForeColour) {
  g->SetTextSize(20);
  g->DrawString("HHH", 20, 60);
  EXPECT_GT(LitPixels(20, 40, 60, 61), 30);
  EXPECT_EQ(LitPixels(20, 62, 60, 80), 0);
  EXPECT_EQ(LitPixels(0, 0, 18, 80), 0);

  RBGL::private_current_text_cache.Reset();
  // Drawing text without a cache throws rather than creating one.
  EXPECT_THROW(g->DrawString("x", 0, 0), fw::NilObjectException);
}

TEST_F(TargetText, BitmapFontsDrawByNameAtTheTextSize) {
  RBGL::OpenAsRBGLFontCached(fw::New<fw::FolderItem>(VELTANE_TEST_FONT_DIR));
  // The lower-case name still finds the font registered as Test Sans.
  g->SetTextFont("test sans");
  g->SetTextSize(32);
  // A font object here means that the bitmap font was chosen over platform text.
  EXPECT_FALSE(RBGL::RBGLTextTestPeer::private_font(*RBGL::RBGLGraphicsTestPeer::private_text(*g)).IsNil());
  // Size 32 doubles the font's own measures, so height and width both scale by the same factor of
  // 2.
  EXPECT_DOUBLE_EQ(g->TextHeight(), RBGL::RBGLFont::Find("Test Sans")->Height() * 2);
  g->DrawString("HH", 20, 100);
  EXPECT_GT(LitPixels(20, 60, 70, 101), 60);
  EXPECT_EQ(LitPixels(20, 104, 70, 120), 0);
  EXPECT_DOUBLE_EQ(g->StringWidth("HH"), RBGL::RBGLFont::Find("Test Sans")->StringWidth("HH") * 2);
  EXPECT_EQ(g->StringDirection("HH"), fw::TextDirection::LeftToRight);
}

// The position is not part of what identifies a block, so the second "Score" reuses the first.
// Letter case, bold, each option, the size and the font all count.
TEST_F(TargetText, OneBlockPerDistinctTextAndSettings) {
  g->DrawString("Score", 10, 30);
  g->DrawString("Score", 10, 60);
  EXPECT_EQ(Blocks(), 1);
  g->DrawString("score", 10, 90);
  EXPECT_EQ(Blocks(), 2);
  g->SetBold(true);
  g->DrawString("Score", 10, 120);
  EXPECT_EQ(Blocks(), 3);
  // The width makes the fourth block and the extra option the fifth; the new size and the new font
  // bring the total to seven.
  g->DrawString("Score", 10, 150, {V(100)});
  g->DrawString("Score", 10, 150, {V(100), V(true)});
  g->SetTextSize(30);
  g->DrawString("Score", 10, 180);
  g->SetTextFont("Some Other Face");
  g->DrawString("Score", 10, 210);
  EXPECT_EQ(Blocks(), 7);
  g->DrawString("Score", 10, 210);
  EXPECT_EQ(Blocks(), 7);
}

TEST_F(TargetText, MeasuresUseTheSettingsLastStored) {
  const std::string text = "a rather long line of text that needs more than a hundred pixels";
  const double unwrapped = g->StringWidth(text);
  // The text has to be wider than 100 unwrapped, or wrapping at 100 would prove nothing.
  ASSERT_GT(unwrapped, 100);
  // DrawString stores its wrap width, and StringWidth then measures with it. Drawing again without
  // options puts the unwrapped width back.
  g->DrawString(text, 0, 20, {V(100)});
  EXPECT_LE(g->StringWidth(text), 100);
  g->DrawString(text, 0, 20);
  EXPECT_DOUBLE_EQ(g->StringWidth(text), unwrapped);
  // StringHeight takes its own wrap width, where 0 means no wrapping.
  EXPECT_GT(g->StringHeight(text, 100), g->StringHeight(text, 0));
  g->SetUseOldRenderer(true);
  // Asking for the old renderer has no effect: it still reads as false.
  EXPECT_FALSE(g->UseOldRenderer());
}

TEST_F(TargetText, StringHeightIsTruncated) {
  auto map = fw::New<RBGLPicture>(std::string(64 * 64, '\xff'), 64, 64);
  // Character 65 is "A", recorded with 17.9. The text size equals the font size of 10, so nothing
  // scales and the result is cut to 17, where rounding would give 18.
  auto font = RBGL::RBGLFont::Create(map, "fontName\tTall\nfontSize\t10\ncharacterRecord\t65\t17.9\t-10\t5\t1\t0\t0\t6\n");
  g->SetTextFont("Tall");
  g->SetTextSize(10);
  EXPECT_EQ(g->StringHeight("A", 0), 17);
}

TEST_F(TargetText, TheCacheKeyCarriesEverySetting) {
  g->SetBold(true);
  g->SetUnderline(true);
  g->SetTextSize(12.5);
  g->SetTextFont("Face");
  const std::string key = RBGL::RBGLGraphicsTestPeer::private_text_cache_key(*g, "x");
  // The settings come first, up to and including the separator: b for bold, u for underline, the
  // size 12.5, then the font name. What follows depends on the text, case included.
  EXPECT_EQ(key.substr(0, key.find('|') + 1), "0bu12.5Face|");
  EXPECT_NE(key, RBGL::RBGLGraphicsTestPeer::private_text_cache_key(*g, "X"));
}

}  // namespace
