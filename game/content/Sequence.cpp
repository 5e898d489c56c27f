#include "game/content/Sequence.h"

#include "game/content/Error.h"
#include "game/content/Numbers.h"
#include "game/content/Veltane.h"

#include "core/XMLData.h"

#include <cmath>
#include <string>
#include <vector>

namespace Veltane {

Sequence::Sequence(const fw::Ref<fw::XmlNode>& node) {
  XMLData data(node);
  const std::vector<std::string> files = data.GetRawStrings("frame/@file");
  int64_t count = 0;
  fw::Ref<fw::Picture> first;
  for (std::size_t n = 0; n < files.size(); ++n) {
    fw::Ref<fw::Picture> picture = LoadPicture(files[n]);
    if (!picture) continue;
    const int64_t repeat = data.GetInteger("frame[position()=" + std::to_string(n + 1) + "]/@repeat", 1);
    // Checked before any frame is added: a repeat of two thousand million
    // would fill the memory one frame at a time.
    if (repeat > 0 && repeat > kMaxFrames - FrameCount()) {
      throw Error(Error::ErrorType::Resources, nullptr,
                  "Sequence \"" + data.GetRawString("@name", "") + "\" has more than " + std::to_string(kMaxFrames) +
                      " frames (" + files[n] + " repeats " + std::to_string(repeat) + " times)");
    }
    count = SaturatingAdd(count, repeat);
    for (int64_t i = 0; i < repeat; ++i) AddFrame(picture);
    if (!first && repeat > 0) first = picture;
  }
  AlwaysLoop = data.GetBoolean("@loop", false);
  const double duration = data.GetDouble("@duration", 0.1);
  const double rate = static_cast<double>(count) / duration;
  if (count > 0 && duration > 0.0 && std::isfinite(rate) && rate > 0.0) {
    FrameRate = rate;
    return;
  }
  // Nothing to time the frames by: a still sequence that shows its first
  // picture, at a frame rate the engine can step.
  FrameRate = 10.0;
  if (FrameCount() > 1) {
    auto still = fw::New<RBGLSprites::RBGLImageSequence>();
    still->AddFrame(first);
    still->AlwaysLoop = AlwaysLoop;
    still->FrameRate = FrameRate;
    Copy(still);
  }
}

}  // namespace Veltane
