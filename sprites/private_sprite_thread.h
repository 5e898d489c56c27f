#pragma once
// The second way to step a sprite view: a cooperative thread that calls the
// view's Update(-1) in a loop, paced by the view's FrameSpeed in ticks of
// 1/60 s (read anew in every pass). It refuses a view that its frame clock
// already steps, and ends when the view goes or loses the sprite surface it
// had when the loop began. Between passes it sleeps, giving way to the event
// loop and the other threads. The game itself steps its views with the
// frame clock.

#include "framework/base/Ref.h"
#include "framework/system/Thread.h"

#include <cstdint>

namespace RBGLSprites {

class RBGLSpriteView;

class private_sprite_thread final : public fw::Thread {
 public:
  explicit private_sprite_thread(const fw::Ref<RBGLSpriteView>& view);
  ~private_sprite_thread() override;

  // Starts the loop at this priority; nothing while the loop runs.
  void Run(int64_t priority);
  // Ends the loop at its next check; the thread is not killed.
  void Stop() override { private_running_ = false; }
  [[nodiscard]] bool Running() const noexcept { return private_running_; }

 private:
  void Event_Run();

  bool private_had_surface_ = false;
  bool private_running_ = false;
  fw::WeakRef<RBGLSpriteView> private_view_;
};

}  // namespace RBGLSprites
