#pragma once
// The system's three alert icons (caution, note, stop), 32 x 32 pixels,
// drawn antialiased over whatever the picture holds, so that their edges
// and shadows blend with the ground.

#include "framework/base/Ref.h"

namespace fw {

class Picture;

enum class AlertIconKind { Caution = 0, Note = 1, Stop = 2 };

class AlertIcon final {
 public:
  static constexpr int kSize = 32;

  // Draws the icon with its top-left corner at (x, y). A nil picture, or
  // one below 24 bits, raises NilObjectException.
  static void Draw(const Ref<Picture>& picture, AlertIconKind kind, int x, int y);

  AlertIcon() = delete;
};

}  // namespace fw
