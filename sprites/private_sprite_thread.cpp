#include "sprites/private_sprite_thread.h"

#include "sprites/RBGLSpriteView.h"

#include "framework/base/System.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace RBGLSprites {

private_sprite_thread::private_sprite_thread(const fw::Ref<RBGLSpriteView>& view) : private_view_(view) {
  fw::Thread::Run = [this] { Event_Run(); };
}

private_sprite_thread::~private_sprite_thread() { StopInDestructor(); }

void private_sprite_thread::Run(int64_t priority) {
  if (private_running_) return;
  SetPriority(static_cast<int>(std::clamp<int64_t>(priority, INT32_MIN, INT32_MAX)));
  Start();
}

void private_sprite_thread::Event_Run() {
  {
    fw::Ref<RBGLSpriteView> view = private_view_.Value();
    // A view that its frame clock steps is not stepped twice.
    if (!view || view->Running()) {
      private_running_ = false;
      return;
    }
    private_had_surface_ = !view->Surface().IsNil();
  }
  private_running_ = true;
  while (private_running_) {
    {
      fw::Ref<RBGLSpriteView> view = private_view_.Value();
      if (!view || (private_had_surface_ && view->Surface().IsNil())) {
        private_running_ = false;
        return;
      }
      const auto t0 = static_cast<double>(fw::System::Ticks());
      view->Update(-1.0);
      while (private_running_) {
        const double due = t0 + view->FrameSpeed;
        const auto ticks = static_cast<double>(fw::System::Ticks());
        if (due <= ticks) break;
        // Sleep to the next tick boundary rather than spin on the counter.
        const double ms = (due - ticks) * 1000.0 / 60.0;
        fw::Thread::Sleep(std::max<int64_t>(1, static_cast<int64_t>(std::ceil(ms))));
      }
    }
    // The view is let go between passes, so the loop never keeps it alive.
    fw::Thread::YieldToNext();
  }
}

}  // namespace RBGLSprites
