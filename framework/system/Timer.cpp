#include "framework/system/Timer.h"

#include "framework/system/Application.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <vector>

namespace fw {

struct Timer::Impl {
  Timer* owner;
  // Made on the first start, so that timers can exist before the loop does.
  QTimer* qtimer = nullptr;
  RunModes mode = RunModes::Off;
  int64_t period = 1000;
  // Set while Action runs: a timer that dies in its own Action must not
  // delete the toolkit timer that is delivering the firing.
  bool firing = false;
  // Cleared by the destructor; a firing holds a copy to learn that its timer
  // died in Action.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  explicit Impl(Timer* t) : owner(t) {}

  ~Impl() {
    *alive = false;
    if (!qtimer) return;
    qtimer->stop();
    QObject::disconnect(qtimer, nullptr, nullptr, nullptr);
    if (firing) {
      qtimer->deleteLater();
    } else {
      delete qtimer;
    }
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void Apply() {
    if (mode == RunModes::Off) {
      if (qtimer) qtimer->stop();
      return;
    }
    if (!qtimer) {
      qtimer = new QTimer();
      // Whole milliseconds matter here (1 ms polls, 0 ms frame clocks); the
      // coarse kind may stretch a period by several percent.
      qtimer->setTimerType(Qt::PreciseTimer);
      QObject::connect(qtimer, &QTimer::timeout, qtimer, [this] { Fire(); });
    }
    qtimer->setSingleShot(mode == RunModes::Single);
    // A zero-interval toolkit timer fires once per pass of the loop, after
    // the input and posted events of that pass, so it never starves them.
    qtimer->start(static_cast<int>(std::clamp<int64_t>(period, 0, INT_MAX)));
  }

  void Fire() {
    std::shared_ptr<bool> stillAlive = alive;
    if (mode == RunModes::Single) mode = RunModes::Off;
    const bool outer = !firing;
    firing = true;
    Dispatch([this] { owner->Action(); });
    if (!*stillAlive) return;
    if (outer) firing = false;
  }
};

namespace {
// Never destroyed: timers owned by other statics (the update check's, the
// crash report offer's) die during static destruction in an order no one
// chooses, and each erases itself from this list as it goes. A list that
// outlives them all is the only order that holds for every such timer.
std::vector<Timer*>& LiveTimers() {
  static std::vector<Timer*>& timers = *new std::vector<Timer*>();
  return timers;
}
}  // namespace

Timer::Timer() : impl_(std::make_unique<Impl>(this)) { LiveTimers().push_back(this); }

Timer::~Timer() { std::erase(LiveTimers(), this); }

void Timer::StopAll() {
  const std::vector<Timer*> timers = LiveTimers();
  for (Timer* timer : timers) {
    if (timer->RunMode() != RunModes::Off) timer->SetRunMode(RunModes::Off);
  }
}

Timer::RunModes Timer::RunMode() const noexcept { return impl_->mode; }

void Timer::SetRunMode(RunModes mode) {
  impl_->mode = mode;
  impl_->Apply();
}

int64_t Timer::Period() const noexcept { return impl_->period; }

void Timer::SetPeriod(int64_t milliseconds) {
  impl_->period = std::clamp<int64_t>(milliseconds, 0, INT_MAX);
  if (impl_->mode != RunModes::Off) impl_->Apply();
}

}  // namespace fw
