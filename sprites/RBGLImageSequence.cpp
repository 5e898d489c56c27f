#include "sprites/RBGLImageSequence.h"

#include "framework/base/Exceptions.h"

#include <algorithm>
#include <string>

namespace RBGLSprites {

RBGLImageSequence::RBGLImageSequence(const std::vector<fw::Variant>& options) {
  if (options.empty()) return;
  RBGL::RBGLOptions set(options, {});
  if (set.HasKey("AlwaysLoop")) AlwaysLoop = set.Lookup("AlwaysLoop").BooleanValue();
  if (set.HasKey("FrameRate")) FrameRate = set.Lookup("FrameRate").DoubleValue();
  if (set.HasKey("LoopStart")) SetLoopStart(set.Lookup("LoopStart").Int64Value());
}

void RBGLImageSequence::AddFrame(const fw::Ref<fw::Picture>& picture, const std::vector<fw::Variant>& options) {
  // Built first: an option list it cannot read adds nothing.
  auto set = fw::New<RBGL::RBGLOptions>(options, std::vector<std::string>{});
  private_frames_->images.push_back(picture);
  private_frames_->options.push_back(std::move(set));
}

fw::Ref<RBGLImageSequence> RBGLImageSequence::Clone() const {
  auto clone = fw::New<RBGLImageSequence>();
  clone->private_frames_ = private_frames_;
  clone->private_loopstart_ = private_loopstart_;
  clone->FrameRate = FrameRate;
  clone->AlwaysLoop = AlwaysLoop;
  return clone;
}

void RBGLImageSequence::Copy(const fw::Ref<RBGLImageSequence>& other) {
  const RBGLImageSequence& o = *other;
  private_frames_ = o.private_frames_;
  private_loopstart_ = o.private_loopstart_;
  FrameRate = o.FrameRate;
  AlwaysLoop = o.AlwaysLoop;
}

int RBGLImageSequence::Compare(const fw::Ref<RBGLImageSequence>& other) const noexcept {
  if (!other) return 1;
  return other->private_frames_ == private_frames_ ? 0 : -1;
}

void RBGLImageSequence::Play() {
  if (AlwaysLoop) {
    PlayLooping();
  } else {
    PlayOnce();
  }
}

void RBGLImageSequence::PlayLooping() {
  if (private_playing_) return;
  private_time_ = 0.0;
  private_playing_ = true;
  private_looping_ = true;
}

void RBGLImageSequence::PlayOnce() {
  if (private_playing_) return;
  private_time_ = 0.0;
  private_playing_ = true;
  private_looping_ = false;
}

void RBGLImageSequence::Update(double dt) {
  if (!private_playing_) return;
  private_time_ += dt;
  const double frameTime = FrameRate == 0.0 ? 0.0 : 1.0 / FrameRate;
  const double end = static_cast<double>(FrameCount()) * frameTime;
  // A loop without frames or without a positive frame time gains nothing
  // per wrap and would never end; such a sequence has nothing to play and
  // ends like a play-once sequence.
  const bool canLoop = private_looping_ && frameTime > 0.0 && FrameCount() > 0;
  // A loop start given before there were frames reads -1; a wrap to it
  // would land before the first frame.
  const auto loopStart = static_cast<double>(std::max<int64_t>(0, private_loopstart_));
  while (end <= private_time_) {
    if (canLoop) {
      private_time_ = loopStart * frameTime + (private_time_ - end);
    } else {
      private_playing_ = false;
      private_time_ = std::max(0.0, end - 0.001);
      break;
    }
  }
}

int64_t RBGLImageSequence::private_frame_index() const {
  auto index = static_cast<int64_t>(static_cast<int32_t>(private_time_ * FrameRate));
  // A play time a hair short of the end, which Update lets play on, can
  // round up to the frame after the last one; it still shows the last.
  if (index == FrameCount() && FrameRate > 0.0 && private_time_ < static_cast<double>(index) * (1.0 / FrameRate))
    index = FrameCount() - 1;
  if (index < 0 || index >= FrameCount())
    throw fw::OutOfBoundsException("Frame " + std::to_string(index) + " is not in the sequence");
  return index;
}

fw::Ref<fw::Picture> RBGLImageSequence::CurrentFrame() const {
  if (FrameCount() == 0) return {};
  return private_frames_->images[static_cast<size_t>(private_frame_index())];
}

fw::Ref<RBGL::RBGLOptions> RBGLImageSequence::CurrentFrameOptions() const {
  if (FrameCount() == 0) return {};
  return private_frames_->options[static_cast<size_t>(private_frame_index())];
}

double RBGLImageSequence::Duration() const noexcept {
  return static_cast<double>(FrameCount()) / FrameRate;
}

void RBGLImageSequence::SetLoopStart(int64_t index) noexcept {
  private_loopstart_ = std::min(std::max<int64_t>(index, 0), FrameCount() - 1);
}

int64_t RBGLImageSequence::FrameCount() const noexcept {
  return static_cast<int64_t>(private_frames_->images.size());
}

}  // namespace RBGLSprites
