#pragma once
// The frame clock of one sprite view. Every view that was ever run owns one
// (the view holds it; it looks back at the view weakly), and all clocks are
// registered in one shared list. One clock at a time holds the running role:
// only its platform timer is on, and each of its firings steps every running
// view whose frame period has passed, calling the view's Update(-1).
//
// Pacing: the holder's timer is re-armed after each firing for the moment
// the next frame is due, so views step in time with the display (about 60
// frames a second) and the event loop sleeps between frames. A view with a
// frame period (FrameSpeed above 0) still waits out the rest of its period
// before its step, sleeping rather than spinning. A view that sleeps (see
// RBGLSpriteView::IdleWhenStill) is stepped only every kSleepingBeat
// seconds; when every running view sleeps, so does the event loop, until
// input arrives (which wakes every sleeping view) or a view is woken.
//
// An exception from a view's Update goes to the application's
// UnhandledException; the firing goes on with the other views.

#include "framework/base/Ref.h"
#include "framework/system/Timer.h"

#include <functional>
#include <vector>

namespace RBGLSprites {

class RBGLSpriteView;

class private_sprite_timer final : public fw::Timer, public std::enable_shared_from_this<private_sprite_timer> {
 public:
  // Microseconds in a tick of 1/60 s, as the engine has always counted them.
  static constexpr double kTick = 16666.6666666666;

  // A clock for the view, registered in the shared list; not yet running.
  [[nodiscard]] static fw::Ref<private_sprite_timer> Create(const fw::Ref<RBGLSpriteView>& view);
  // Hands the running role on when this clock holds it.
  ~private_sprite_timer() override;

  // Takes the view's frame period and surface state, stamps the start and
  // makes sure the shared timer fires. Nothing while running or when the
  // view is gone.
  void Run();
  // The view is no longer stepped; the clock stays registered.
  void Stop() noexcept { private_running_ = false; }
  [[nodiscard]] bool Running() const noexcept { return private_running_; }

  // One firing of the shared timer; normally raised by the platform timer.
  void Event_Action();

  // How a clock waits out the rest of a view's frame period: by default it
  // sleeps. Tests that drive the microsecond clock themselves install a
  // wait that moves their clock on by the given microseconds (through
  // private_set_wait); an empty function puts the sleep back.
  using Wait = std::function<void(double microseconds)>;

  explicit private_sprite_timer(const fw::Ref<RBGLSpriteView>& view);

 private:
  // The views hold and resume every clock around a modal window.
  friend class RBGLSpriteView;

  // This clock's view woke: the shared timer fires at once.
  void private_wake();
  // Firings of the shared timer since the program started: the loop's
  // wake-ups for frames.
  [[nodiscard]] static uint64_t private_firings() noexcept;
  // Input arrived: every sleeping view wakes.
  static void private_input_arrived();
  // Stepping by hand, for tests that drive the microsecond clock: while on,
  // the platform timer never fires and the running views are stepped only by
  // private_step_by_hand, so that each step of such a test is exactly one
  // frame whatever the machine's load. A view whose frame period has not
  // passed is left for a later step instead of being waited for.
  static void private_set_stepped_by_hand(bool on);
  // One firing of the shared clock, when a clock holds the running role.
  static void private_step_by_hand();
  // The tests look at the period, the stamp and the running role, and
  // install their wait.
  friend struct private_sprite_timerTestPeer;

  [[nodiscard]] double private_period() const noexcept { return private_period_; }
  [[nodiscard]] double private_last_update() const noexcept { return private_last_update_; }
  // The clock holding the running role, or nil.
  [[nodiscard]] static fw::Ref<private_sprite_timer> private_running_timer();
  // Live registered clocks, in the shared list's order.
  [[nodiscard]] static std::vector<fw::Ref<private_sprite_timer>> private_timers();
  static void private_set_wait(Wait wait);

  // One step of this clock: wait out the period, stamp, Update(-1).
  void private_update();
  // Whether the view sleeps; its step is due kSleepingBeat after its last.
  [[nodiscard]] bool private_view_sleeps() const;
  // Sets the platform timer to fire when the next frame is due.
  void private_rearm();

  bool private_had_surface_ = false;
  // Set while this clock holds the running role (a dying clock can no
  // longer be recognised through a weak reference).
  bool private_holds_role_ = false;
  double private_last_update_ = 0.0;
  double private_period_ = 0.0;
  bool private_running_ = false;
  fw::WeakRef<RBGLSpriteView> private_view_;
  // The holder's schedule for views stepped at every frame: absolute, so
  // that whole-millisecond timer periods still average out to 60 a second.
  double private_next_frame_ = 0.0;
};

}  // namespace RBGLSprites
