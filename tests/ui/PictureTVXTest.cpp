/*
 * Checks a pair of pictures that hold one image at single and double resolution. Given one picture
 * the pair derives the other, drawing calls go to both with lengths doubled on the larger, and
 * operations such as mirroring return new pairs. The tests compare sizes, single pixels and object
 * identity, since whether a picture is shared or copied matters to callers.
 */
#include "ui/PictureTVX.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/PictureResolution.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

fw::Ref<fw::Picture> Pic(int w, int h) { return fw::New<fw::Picture>(w, h, 32); }

const fw::Color kRed = fw::Color::RGB(255, 0, 0);
const fw::Color kWhite = fw::Color::RGB(255, 255, 255);

// A missing side is made from the given one; when both are given they are kept even if their sizes
// do not match, as with 10x10 and 7x3. A 1x1 double picture gives 1x1, never an empty one, and 5x4
// gives 2x1, not the 2x2 of halving each side alone.
TEST(PictureTVX, DerivesTheMissingResolution) {
  struct Case {
    int w1, h1;    // 0: no 1x picture given
    int w2, h2;    // 0: no 2x picture given
    int ew1, eh1;  // expected 1x size
    int ew2, eh2;  // expected 2x size
  };
  const std::vector<Case> cases = {
      {16, 16, 0, 0, 16, 16, 32, 32}, {0, 0, 32, 32, 16, 16, 32, 32}, {0, 0, 5, 4, 2, 1, 5, 4},
      {0, 0, 1, 1, 1, 1, 1, 1},       {10, 10, 7, 3, 10, 10, 7, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w1 << "x" << c.h1 << " / " << c.w2 << "x" << c.h2);
    // A width of 0 in the table passes nil for that side.
    auto one = c.w1 ? Pic(c.w1, c.h1) : nullptr;
    auto two = c.w2 ? Pic(c.w2, c.h2) : nullptr;
    PictureTVX pair(one, two);
    EXPECT_EQ(pair.Pic->Width(), c.ew1);
    EXPECT_EQ(pair.Pic->Height(), c.eh1);
    EXPECT_EQ(pair.Pic2x->Width(), c.ew2);
    EXPECT_EQ(pair.Pic2x->Height(), c.eh2);
    if (one) {
      EXPECT_EQ(pair.Pic.get(), one.get()) << "the caller's picture itself";
    }
    if (two) {
      EXPECT_EQ(pair.Pic2x.get(), two.get());
    }
    // Given and derived pictures alike must end at 72 dots per inch, the larger one included.
    for (const auto& p : {pair.Pic, pair.Pic2x}) {
      EXPECT_NEAR(fw::PictureResolution::Horizontal(*p), 72, 0.05);
      EXPECT_NEAR(fw::PictureResolution::Vertical(*p), 72, 0.05);
    }
  }
  // An empty pair may be made but fails on use, while the constructor that takes pictures refuses
  // two nils at once.
  PictureTVX empty;
  EXPECT_THROW((void)empty.WidthTVX(), fw::NilObjectException);
  EXPECT_THROW(PictureTVX(nullptr, nullptr), fw::NilObjectException);
}

TEST(PictureTVX, DrawingLandsOnBothWithDoubledLengths) {
  PictureTVX pair(Pic(20, 20), nullptr);
  pair.SetFontSizeTVX(11);
  EXPECT_EQ(pair.FontSizeTVX(), 11);
  pair.SetForeColorTVX(kRed);
  EXPECT_EQ(pair.ForeColorTVX(), kRed);
  // Covers x 1 to 10 and y 2 to 6 on the single picture. Doubled, it starts at 2, 4 and is 20 by
  // 10, so it covers x 2 to 21 and y 4 to 13; the checks probe just inside and just outside these
  // edges.
  pair.FillRectangleTVX(1, 2, 10, 5);
  EXPECT_EQ(pair.Pic->Pixel(1, 2), kRed);
  EXPECT_EQ(pair.Pic->Pixel(10, 6), kRed);
  EXPECT_NE(pair.Pic->Pixel(11, 6), kRed);
  EXPECT_EQ(pair.Pic2x->Pixel(2, 4), kRed);
  EXPECT_EQ(pair.Pic2x->Pixel(21, 13), kRed);
  EXPECT_NE(pair.Pic2x->Pixel(22, 13), kRed);
  EXPECT_NE(pair.Pic2x->Pixel(1, 4), kRed);
  EXPECT_GT(pair.TextWidthTVX("Wide text"), pair.TextWidthTVX("W"));
  EXPECT_GT(pair.TextHeightTVX(), 0);
  // A width of 20 forces the text onto at least two lines; the 1 taken off allows for rounding.
  EXPECT_GE(pair.StringHeightTVX("one two three four five", 20), 2 * pair.TextHeightTVX() - 1);
  EXPECT_GT(pair.FontAscentTVX(), 0);
  pair.SetBoldTVX(true);
  // Nothing is compared here: the call only has to run without throwing.
  pair.DrawTextTVX("Hi", 3, 14, 0, false);
}

TEST(PictureTVX, DerivedPairsLeaveThisPairAlone) {
  auto one = Pic(4, 2);
  // Red in column 0 only, and below a mask that is white in column 3 only, so that mirroring
  // visibly swaps the ends of both.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) one->SetPixel(x, y, x == 0 ? kRed : kWhite);
  }
  auto mask = Pic(4, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) mask->SetPixel(x, y, x == 3 ? kWhite : fw::Color::RGB(0, 0, 0));
  }
  one->ApplyMask(mask);
  PictureTVX pair(one, nullptr);
  pair.Pic2x->ApplyMask(nullptr);
  auto masked2x = Pic(8, 4);
  masked2x->ApplyMask(Pic(8, 4));
  pair.Pic2x = masked2x;

  auto mirrored = pair.HMirrorTVX();
  EXPECT_EQ(mirrored->Pic->Pixel(3, 0), kRed);
  EXPECT_EQ(mirrored->Pic->Pixel(0, 0), kWhite);
  EXPECT_EQ(mirrored->Pic->Mask(false)->Pixel(0, 0), kWhite) << "the mask is mirrored alike";
  EXPECT_EQ(pair.Pic->Pixel(0, 0), kRed);

  auto inverted = pair.InvertTVX();
  // Each channel becomes 255 minus itself, so red 255, 0, 0 turns into 0, 255, 255.
  EXPECT_EQ(inverted->Pic->Pixel(0, 0), fw::Color::RGB(0, 255, 255));
  EXPECT_EQ(inverted->Pic->Mask(false)->Pixel(3, 0), kWhite) << "the mask is not inverted";

  // The 4x2 picture already fits into 100x100 and enlarging is not allowed, so the very same
  // picture object comes back.
  auto scaledSame = pair.ScaleTVX(100, 100, false, false, false, false);
  EXPECT_EQ(scaledSame->Pic.get(), pair.Pic.get());
  // The third argument allows enlarging: 4 wide grows to 8, in a new picture.
  auto enlarged = pair.ScaleTVX(8, 8, true, false, false, false);
  EXPECT_EQ(enlarged->Pic->Width(), 8);
  EXPECT_NE(enlarged->Pic.get(), pair.Pic.get());

  auto clone = pair.CloneTVX();
  // Unlike a scaling that changes nothing, a clone gets a picture of its own.
  EXPECT_NE(clone->Pic.get(), pair.Pic.get());
  EXPECT_EQ(clone->Pic->Pixel(0, 0), kRed);
  auto disabled = pair.CreateDisabledTVX();
  EXPECT_EQ(disabled->Pic->Width(), 4);
  EXPECT_EQ(pair.Pic->Pixel(0, 0), kRed);
}

}  // namespace
