#pragma once
// A picture kept at two resolutions: Pic at 1x and Pic2x at twice the pixel
// size, for high-density displays.

#include "framework/Picture.h"
#include "framework/Ref.h"

class PictureTVX final {
 public:
  PictureTVX() = default;
  // Keeps the pictures given and makes a missing one by scaling the other;
  // both missing raise NilObjectException.
  PictureTVX(const fw::Ref<fw::Picture>& pic, const fw::Ref<fw::Picture>& pic2x);

  fw::Ref<fw::Picture> Pic;
  fw::Ref<fw::Picture> Pic2x;
};
