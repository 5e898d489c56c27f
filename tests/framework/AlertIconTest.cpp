// The three alert icons: drawn within 32 x 32 at their place, each its own.

#include "framework/graphics/AlertIcon.h"
#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"

#include <gtest/gtest.h>

namespace {

TEST(AlertIcon, EachKindDrawsItsOwnPictureWithinItsSquare) {
  fw::Ref<fw::Picture> drawn[3];
  const fw::AlertIconKind kinds[] = {fw::AlertIconKind::Caution, fw::AlertIconKind::Note, fw::AlertIconKind::Stop};
  for (int k = 0; k < 3; ++k) {
    drawn[k] = fw::New<fw::Picture>(64, 64, 32);
    fw::AlertIcon::Draw(drawn[k], kinds[k], 10, 20);
    int inside = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const fw::Color c = drawn[k]->Pixel(x, y);
        // Anything not pure white counts as drawn, so the test relies on a new picture reading as
        // white wherever Draw leaves it alone.
        const bool white = c.Red() == 255 && c.Green() == 255 && c.Blue() == 255;
        // Half-open ranges: with the corner at 10, 20 the square covers x 10 to 41 and y 20 to 51.
        const bool in = x >= 10 && x < 42 && y >= 20 && y < 52;
        if (!white) (in ? inside : outside)++;
      }
    EXPECT_GT(inside, 200) << k;
    EXPECT_EQ(outside, 0) << k;
  }
  // The probes are offsets 16, 20 and 10, 10 within the icon, places where the compared kinds must
  // differ.
  EXPECT_NE(drawn[0]->Pixel(26, 40), drawn[2]->Pixel(26, 40));
  EXPECT_NE(drawn[1]->Pixel(20, 30), drawn[2]->Pixel(20, 30));
  EXPECT_THROW(fw::AlertIcon::Draw(nullptr, fw::AlertIconKind::Stop, 0, 0), fw::NilObjectException);
}

}  // namespace
