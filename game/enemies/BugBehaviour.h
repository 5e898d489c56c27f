#pragma once
// A pluggable driver of a bug's motion and under-paint. The bug owns its
// behaviour; the behaviour looks back at its bug weakly. Constructing a
// behaviour raises Begin through the subclass's handler, so a subclass
// installs its handlers before the base constructor's work: subclasses pass
// their handlers up through Handlers.

#include "framework/base/Event.h"
#include "framework/base/Ref.h"

namespace RBGL {
class RBGLGraphics;
}

namespace Veltane {

class Bug;

class BugBehaviour {
 public:
  virtual ~BugBehaviour() = default;
  BugBehaviour(const BugBehaviour&) = delete;
  BugBehaviour& operator=(const BugBehaviour&) = delete;

  // The bug served, or nil once it is gone.
  [[nodiscard]] fw::Ref<Veltane::Bug> Bug() const noexcept { return private_bug.Value(); }
  void PaintUnder(const fw::Ref<RBGL::RBGLGraphics>& g) { PaintUnderEvent(g); }
  void Update(double step) { NextFrame(step); }

  fw::Event<void()> Begin;
  fw::Event<void(double step)> NextFrame;
  fw::Event<void(const fw::Ref<RBGL::RBGLGraphics>& g)> PaintUnderEvent;

 protected:
  // Stores the weak link; the subclass raises Begin once its handlers are in.
  explicit BugBehaviour(const fw::Ref<Veltane::Bug>& bug) : private_bug(bug) {}

 private:
  fw::WeakRef<Veltane::Bug> private_bug;
};

}  // namespace Veltane
