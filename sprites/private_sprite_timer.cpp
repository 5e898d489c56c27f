#include "sprites/private_sprite_timer.h"

#include "sprites/RBGLSpriteView.h"

#include "framework/system/Application.h"
#include "framework/system/Keyboard.h"
#include "framework/base/System.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <thread>
#include <utility>

namespace RBGLSprites {

namespace {

// Never destroyed: clocks may die during the program's own shutdown, after
// ordinary statics are gone.
std::vector<fw::WeakRef<private_sprite_timer>>& Registry() {
  static auto* timers = new std::vector<fw::WeakRef<private_sprite_timer>>();
  return *timers;
}

fw::WeakRef<private_sprite_timer>& RunningRole() {
  static auto* role = new fw::WeakRef<private_sprite_timer>();
  return *role;
}

private_sprite_timer::Wait& WaitHook() {
  static auto* wait = new private_sprite_timer::Wait();
  return *wait;
}

struct ByHand {
  bool on = false;
  bool stepping = false;
};

ByHand& SteppedByHand() {
  static auto* byHand = new ByHand();
  return *byHand;
}

uint64_t gFirings = 0;

constexpr double kBeat = RBGLSpriteView::kSleepingBeat * 1000000.0;

// Input wakes every sleeping view; while none sleeps it does nothing. Taken
// once, for the life of the program.
void ListenForInput(void (*arrived)()) {
  static const bool listening = [arrived] {
    (void)fw::Keyboard::AddInputListener([arrived] { arrived(); });
    return true;
  }();
  (void)listening;
}

void WaitFor(double microseconds) {
  if (const auto& hook = WaitHook()) {
    hook(microseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(std::ceil(microseconds))));
}

}  // namespace

private_sprite_timer::private_sprite_timer(const fw::Ref<RBGLSpriteView>& view) : private_view_(view) {
  SetPeriod(0);
  Action = [this] { Event_Action(); };
}

fw::Ref<private_sprite_timer> private_sprite_timer::Create(const fw::Ref<RBGLSpriteView>& view) {
  ListenForInput(&private_sprite_timer::private_input_arrived);
  auto timer = fw::New<private_sprite_timer>(view);
  Registry().emplace_back(timer);
  return timer;
}

private_sprite_timer::~private_sprite_timer() {
  if (!private_holds_role_) return;
  // Our own entry has already expired, so the walk cannot pick this clock.
  RunningRole().Reset();
  auto& timers = Registry();
  for (auto i = static_cast<int64_t>(timers.size()) - 1; i >= 0; --i) {
    fw::Ref<private_sprite_timer> t = timers[static_cast<size_t>(i)].Value();
    if (!t) {
      timers.erase(timers.begin() + i);
      continue;
    }
    RunningRole() = fw::WeakRef<private_sprite_timer>(t);
    t->private_holds_role_ = true;
    t->private_next_frame_ = 0.0;
    t->SetPeriod(0);
    t->SetRunMode(RunModes::Multiple);
    return;
  }
}

void private_sprite_timer::Run() {
  if (private_running_) return;
  fw::Ref<RBGLSpriteView> view = private_view_.Value();
  if (!view) return;
  private_period_ = view->FrameSpeed * kTick;
  private_had_surface_ = !view->Surface().IsNil();
  private_last_update_ = fw::System::Microseconds();
  private_running_ = true;
  fw::Ref<private_sprite_timer> holder = RunningRole().Value();
  if (!holder) {
    holder = fw::Ref<private_sprite_timer>(shared_from_this());
    RunningRole() = fw::WeakRef<private_sprite_timer>(holder);
    holder->private_holds_role_ = true;
  }
  if (holder->RunMode() == RunModes::Off && !SteppedByHand().on) {
    holder->private_next_frame_ = 0.0;
    holder->SetPeriod(0);
    holder->SetRunMode(RunModes::Multiple);
  }
}

bool private_sprite_timer::private_view_sleeps() const {
  fw::Ref<RBGLSpriteView> view = private_view_.Value();
  return view && view->Sleeping();
}

void private_sprite_timer::private_wake() {
  if (!private_running_ || SteppedByHand().on) return;
  fw::Ref<private_sprite_timer> holder = RunningRole().Value();
  if (!holder || holder->RunMode() == RunModes::Off) return;
  holder->SetPeriod(0);
}

uint64_t private_sprite_timer::private_firings() noexcept { return gFirings; }

void private_sprite_timer::private_input_arrived() {
  for (const fw::WeakRef<private_sprite_timer>& w : Registry()) {
    fw::Ref<private_sprite_timer> t = w.Value();
    if (!t || !t->private_running_) continue;
    // The view's own wake pokes the shared timer when it slept.
    if (fw::Ref<RBGLSpriteView> view = t->private_view_.Value(); view && view->Sleeping()) view->private_wake();
  }
}

void private_sprite_timer::Event_Action() {
  if (SteppedByHand().on && !SteppedByHand().stepping) {
    SetRunMode(RunModes::Off);
    return;
  }
  ++gFirings;
  auto& timers = Registry();
  // Strong references for the whole firing: a view that dies in its step
  // takes its clock along only once the firing is over.
  std::vector<fw::Ref<private_sprite_timer>> live;
  std::vector<double> remaining;
  for (auto i = static_cast<int64_t>(timers.size()) - 1; i >= 0; --i) {
    fw::Ref<private_sprite_timer> t = timers[static_cast<size_t>(i)].Value();
    if (!t) {
      timers.erase(timers.begin() + i);
      continue;
    }
    const double period = t->private_running_ && t->private_view_sleeps() ? kBeat : t->private_period_;
    const double rest = period - (fw::System::Microseconds() - t->private_last_update_);
    live.insert(live.begin(), std::move(t));
    remaining.insert(remaining.begin(), rest);
  }
  if (live.empty()) return;

  std::vector<size_t> order(live.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return remaining[a] < remaining[b]; });
  std::vector<fw::Ref<private_sprite_timer>> sorted;
  sorted.reserve(live.size());
  for (size_t k : order) sorted.push_back(live[k]);
  live = std::move(sorted);
  timers.assign(live.begin(), live.end());

  if (remaining[order.front()] > kTick) {
    private_rearm();
    return;
  }

  bool stepped = false;
  for (auto i = static_cast<int64_t>(live.size()) - 1; i >= 0; --i) {
    const fw::Ref<private_sprite_timer>& t = live[static_cast<size_t>(i)];
    if (!t->private_running_) continue;
    stepped = true;
    // A sleeping view waits for its beat (a firing comes up to a
    // millisecond early, and a frame's lateness is no reason to wait more).
    if (t->private_view_sleeps() && fw::System::Microseconds() - t->private_last_update_ < kBeat - kTick) continue;
    try {
      t->private_update();
    } catch (...) {
      // One failing screen must not stop the others from being stepped.
      fw::ReportUnhandledException(std::current_exception());
    }
  }

  if (!stepped) {
    SetRunMode(RunModes::Off);
  } else {
    if (private_next_frame_ > 0.0) private_next_frame_ += kTick;
    private_rearm();
  }
  // `live` goes last: it may hold the last reference to this clock.
}

void private_sprite_timer::private_update() {
  fw::Ref<RBGLSpriteView> view = private_view_.Value();
  if (!view || (private_had_surface_ && view->Surface().IsNil())) {
    private_running_ = false;
    return;
  }
  for (;;) {
    const double rest = private_period_ - (fw::System::Microseconds() - private_last_update_);
    if (rest <= 0.0) break;
    // A hand-driven clock moves only between steps: waiting would never end.
    if (SteppedByHand().on) return;
    WaitFor(rest);
  }
  private_last_update_ = fw::System::Microseconds();
  view->Update(-1.0);
}

void private_sprite_timer::private_rearm() {
  if (RunMode() == RunModes::Off || SteppedByHand().on) return;
  const double now = fw::System::Microseconds();
  double due = HUGE_VAL;
  bool everyFrame = false;
  for (const fw::WeakRef<private_sprite_timer>& w : Registry()) {
    fw::Ref<private_sprite_timer> t = w.Value();
    if (!t || !t->private_running_) continue;
    if (t->private_view_sleeps()) {
      due = std::min(due, t->private_last_update_ + kBeat);
    } else if (t->private_period_ < kTick) {
      everyFrame = true;
    } else {
      due = std::min(due, t->private_last_update_ + t->private_period_);
    }
  }
  if (everyFrame) {
    // Behind by more than a frame: start the schedule afresh rather than
    // stepping several frames back to back.
    if (private_next_frame_ <= now) private_next_frame_ = now + kTick;
    due = std::min(due, private_next_frame_);
  } else {
    private_next_frame_ = 0.0;
  }
  if (due == HUGE_VAL) {
    // No clock runs: the next firing finds nothing to step and switches off.
    SetPeriod(0);
    return;
  }
  // Whole milliseconds, rounded down: a firing comes at most a millisecond
  // early and the step's own wait covers the rest.
  SetPeriod(static_cast<int64_t>(std::max(0.0, std::floor((due - now) / 1000.0))));
}

fw::Ref<private_sprite_timer> private_sprite_timer::private_running_timer() { return RunningRole().Value(); }

std::vector<fw::Ref<private_sprite_timer>> private_sprite_timer::private_timers() {
  std::vector<fw::Ref<private_sprite_timer>> out;
  for (const auto& w : Registry())
    if (auto t = w.Value()) out.push_back(t);
  return out;
}

void private_sprite_timer::private_set_wait(Wait wait) { WaitHook() = std::move(wait); }

void private_sprite_timer::private_set_stepped_by_hand(bool on) {
  SteppedByHand().on = on;
  fw::Ref<private_sprite_timer> holder = RunningRole().Value();
  if (!holder) return;
  if (on) {
    holder->SetRunMode(RunModes::Off);
    return;
  }
  // Back to the platform timer: it fires again while any clock runs.
  for (const fw::Ref<private_sprite_timer>& t : private_timers()) {
    if (!t->private_running_) continue;
    holder->private_next_frame_ = 0.0;
    holder->SetPeriod(0);
    holder->SetRunMode(RunModes::Multiple);
    return;
  }
}

void private_sprite_timer::private_step_by_hand() {
  fw::Ref<private_sprite_timer> holder = RunningRole().Value();
  if (!holder) return;
  ByHand& byHand = SteppedByHand();
  struct Stepping {
    bool& flag;
    bool was;
    ~Stepping() { flag = was; }
  } stepping{byHand.stepping, byHand.stepping};
  byHand.stepping = true;
  holder->Event_Action();
}

}  // namespace RBGLSprites
