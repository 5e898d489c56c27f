#pragma once
// A frame animation: pictures in play order, each with its own option set,
// played at FrameRate frames a second once or in a loop. The sequence keeps
// only a play time; its owner advances it with Update and shows
// CurrentFrame. Clones and copies share the frame lists (a frame added to
// one is in all of them) but never the play state, so many sprites can play
// one loaded animation at once.
//
// A sequence without frames, or with a FrameRate of 0 or below, has nothing
// to play: its first Update ends the play, so it reports itself finished
// instead of hanging the frame, and CurrentFrame gives nil without frames.

#include "rbgl/RBGLOptions.h"

#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace RBGLSprites {

class RBGLImageSequence {
 public:
  // Options (as read by RBGL::RBGLOptions): "AlwaysLoop", "FrameRate" and
  // "LoopStart", in that order. LoopStart is clamped to the frames there
  // are, so given here, before any frame exists, it reads -1 (and a loop
  // then starts again at the first frame).
  explicit RBGLImageSequence(const std::vector<fw::Variant>& options = {});
  virtual ~RBGLImageSequence() = default;
  RBGLImageSequence(const RBGLImageSequence&) = delete;
  RBGLImageSequence& operator=(const RBGLImageSequence&) = delete;

  bool AlwaysLoop = false;
  double FrameRate = 10.0;

  // A nil picture is a frame like any other.
  virtual void AddFrame(const fw::Ref<fw::Picture>& picture, const std::vector<fw::Variant>& options = {});
  // A new plain sequence sharing the frames, with a fresh play state.
  [[nodiscard]] virtual fw::Ref<RBGLImageSequence> Clone() const;
  // Takes the other's frames and settings; keeps its own play state.
  virtual void Copy(const fw::Ref<RBGLImageSequence>& other);
  [[nodiscard]] virtual bool IsPlaying() const noexcept { return private_playing_; }
  // 1 for nil, 0 when both share their frames, -1 otherwise.
  [[nodiscard]] virtual int Compare(const fw::Ref<RBGLImageSequence>& other) const noexcept;
  virtual void Play();
  // Neither restarts nor changes the mode of a playing sequence.
  virtual void PlayLooping();
  virtual void PlayOnce();
  // Keeps the play time, so the frame it stopped at stays current.
  virtual void Stop() noexcept { private_playing_ = false; }
  virtual void Update(double dt);

  // The frame at the play time; nil without frames. A play time outside
  // the frames (after a negative step) raises OutOfBoundsException.
  [[nodiscard]] fw::Ref<fw::Picture> CurrentFrame() const;
  [[nodiscard]] fw::Ref<RBGL::RBGLOptions> CurrentFrameOptions() const;
  // Frames / FrameRate.
  [[nodiscard]] double Duration() const noexcept;
  [[nodiscard]] int64_t LoopStart() const noexcept { return private_loopstart_; }
  void SetLoopStart(int64_t index) noexcept;
  [[nodiscard]] int64_t FrameCount() const noexcept;
  [[nodiscard]] double PlayTime() const noexcept { return private_time_; }
  [[nodiscard]] bool Looping() const noexcept { return private_looping_; }

 private:
  struct Frames {
    std::vector<fw::Ref<fw::Picture>> images;
    std::vector<fw::Ref<RBGL::RBGLOptions>> options;
  };
  [[nodiscard]] int64_t private_frame_index() const;

  std::shared_ptr<Frames> private_frames_ = std::make_shared<Frames>();
  bool private_looping_ = false;
  int64_t private_loopstart_ = 0;
  bool private_playing_ = false;
  double private_time_ = 0.0;
};


}  // namespace RBGLSprites
