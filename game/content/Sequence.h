#pragma once
// A frame animation read from one "sequence" element of a game script:
// each frame's picture (from the picture cache) repeated "repeat" times,
// looping when "loop" is set, one pass lasting "duration" seconds. Owners
// keep their sequences; sprites play clones, which share the frames.
//
// A sequence that cannot play (no frames, a duration of 0 or less, repeats
// that add up to 0 or less) is a still sequence: frame rate 10, not looping.

#include "sprites/RBGLImageSequence.h"

#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

namespace Veltane {

class Sequence : public RBGLSprites::RBGLImageSequence {
 public:
  // Far more frames than any animation shows on screen (at 60 frames a
  // second, close to three minutes).
  static constexpr int64_t kMaxFrames = 10000;

  // A nil node gives a still sequence without frames. Errors of the picture
  // loader pass through. Frames that repeat to more than kMaxFrames in all
  // raise Veltane::Error (Resources) naming the sequence and the frame.
  explicit Sequence(const fw::Ref<fw::XmlNode>& node);
};

}  // namespace Veltane
