#pragma once
// The menu pointer every screen starts with: the pointer picture with its
// tip (the picture's point 46, 30) on the mouse position, turned by -1
// radian about it, and out of the collision pass. Made with fw::New.

#include "game/combat/Cursor.h"

namespace Veltane {

class Pointer final : public Cursor {
 public:
  Pointer();
};

}  // namespace Veltane
