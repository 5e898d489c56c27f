#pragma once
// The resolution a picture is marked with, in dots per inch, horizontal and
// vertical: it tells how many points the picture covers (a 32-pixel picture
// at 144 dpi is 16 points wide). New pictures are marked 72.

#include "framework/graphics/Picture.h"

namespace fw::PictureResolution {

[[nodiscard]] double Horizontal(const Picture& picture);
[[nodiscard]] double Vertical(const Picture& picture);
void Set(Picture& picture, double horizontal, double vertical);

}  // namespace fw::PictureResolution
