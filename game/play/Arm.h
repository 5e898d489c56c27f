#pragma once
// The player's arm in the bottom-right corner of the play screen: the arm
// picture with its bottom-right corner on the playfield's, placed once. It
// never collides; a bite tints it. Made with fw::New.

#include "sprites/RBGLSprite.h"

namespace Veltane {

class Arm final : public RBGLSprites::RBGLSprite {
 public:
  Arm();
};

}  // namespace Veltane
