/*
 * Sizes the arm's picture and subtracts that from the window's size to place it.
 */
#include "game/play/Arm.h"

#include "game/content/Images.h"
#include "game/content/Veltane.h"

namespace Veltane {

Arm::Arm() {
  const fw::Ref<fw::Picture> picture = Images::Arm();
  SetImage(picture);
  // Without a picture the size is zero, leaving the position at the window's corner.
  const int64_t width = picture ? picture->Width() : 0;
  const int64_t height = picture ? picture->Height() : 0;
  X = static_cast<double>(WindowWidth - width);
  Y = static_cast<double>(WindowHeight - height);
}

}  // namespace Veltane
