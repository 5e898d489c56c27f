#include "framework/system/Thread.h"

#include "framework/system/Application.h"
#include "framework/system/Thread_p.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <cxxabi.h>

#if defined(__SANITIZE_ADDRESS__)
#define FW_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FW_ASAN_FIBERS 1
#endif
#endif
#if defined(FW_ASAN_FIBERS)
#include <sanitizer/common_interface_defs.h>
#endif

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

// The C++ runtime keeps the exceptions being handled, and the count of those
// in flight, per system thread. Every fiber needs its own copy: a body that
// gives way inside a catch handler must find its own exception on top when
// the handler ends, not one that another body caught in the meantime. This is
// the runtime's own layout of that record on this platform.
namespace __cxxabiv1 {
struct __cxa_eh_globals {
  void* caughtExceptions;
  unsigned int uncaughtExceptions;
};
}  // namespace __cxxabiv1

namespace fw {

namespace ctx = boost::context;
using Clock = std::chrono::steady_clock;
using States = Thread::ThreadStates;

namespace detail {

struct ThreadTask {
  // The thread object; nullptr once it died.
  Thread* owner = nullptr;
  States state = States::NotRunning;
  int priority = 5;
  // From Start until the body has ended or unwound.
  bool started = false;
  // The suspended body; empty while it runs, and when there is none.
  ctx::fiber fiber;
  // While the body runs: where it goes back to when it gives way.
  ctx::fiber caller;
  // The body is on the system stack's chain of running code: the current
  // one, or one below a body that is being unwound.
  bool onStack = false;
  bool stopRequested = false;
  bool unwinding = false;
  Clock::time_point wakeAt{};
  // Turn accounting: the ready body with the least pass goes next; each turn
  // adds 1/priority, so higher priorities get proportionally more turns.
  double pass = 0.0;
  uint64_t lastTurn = 0;
  // What escaped the body, reported from the main context once it ended.
  std::exception_ptr error;
  __cxxabiv1::__cxa_eh_globals eh{nullptr, 0};
  // The body's stack, and the stack of whoever gave it its turn, for the
  // address sanitizer, which must hear of every switch between stacks.
  const void* stackBottom = nullptr;
  std::size_t stackSize = 0;
  const void* callerBottom = nullptr;
  std::size_t callerSize = 0;
  void* fakeStack = nullptr;
  bool entered = false;
};

}  // namespace detail

namespace {

using Task = detail::ThreadTask;

// Enough for toolkit and drawing calls made from a body; the pages are only
// committed as they are touched, and a guard page turns an overflow into a
// clean fault instead of corrupting the neighbouring memory.
constexpr std::size_t kStackSize = 1024 * 1024;

// Announces each switch between the main stack and a body's stack to the
// address sanitizer when the program is built with it (it would take the
// other stack for an overflow of this one); nothing otherwise.
namespace switches {

#if defined(FW_ASAN_FIBERS)
// Main (or another body) to the body t, right before the jump; the caller's
// side of the switch is finished by Returned.
void* ToBody(Task& t) {
  void* fake = nullptr;
  __sanitizer_start_switch_fiber(&fake, t.stackBottom, t.stackSize);
  return fake;
}
void Returned(void* fake) { __sanitizer_finish_switch_fiber(fake, nullptr, nullptr); }
// On the body's stack, right after landing there.
void Landed(Task& t, void* fake) {
  __sanitizer_finish_switch_fiber(fake, &t.callerBottom, &t.callerSize);
  t.entered = true;
}
// On the body's stack, right before the jump back; a body that ends takes
// its fake stack with it.
void ToCaller(Task& t, bool ending) {
  __sanitizer_start_switch_fiber(ending ? nullptr : &t.fakeStack, t.callerBottom, t.callerSize);
}
#else
void* ToBody(Task&) { return nullptr; }
void Returned(void*) {}
void Landed(Task& t, void*) { t.entered = true; }
void ToCaller(Task&, bool) {}
#endif

}  // namespace switches

// The guarded stack of a body, recorded for the switch announcements.
class RecordedStack {
 public:
  RecordedStack(Task& t, std::size_t size) : task_(t), inner_(size) {}
  ctx::stack_context allocate() {
    ctx::stack_context sc = inner_.allocate();
    task_.stackBottom = static_cast<char*>(sc.sp) - sc.size;
    task_.stackSize = sc.size;
    return sc;
  }
  void deallocate(ctx::stack_context& sc) noexcept { inner_.deallocate(sc); }

 private:
  Task& task_;
  ctx::protected_fixedsize_stack inner_;
};

// Started bodies that have not ended yet.
std::vector<std::shared_ptr<Task>> gTasks;
Task* gCurrent = nullptr;
// Drives the turns from the loop; made when the first thread needs it.
QTimer* gTimer = nullptr;
double gVirtualTime = 0.0;
uint64_t gTurnCount = 0;

// Puts the task's exception-handling record in place for the time that its
// body runs, and keeps what the body left there for its next turn.
class EhScope {
 public:
  explicit EhScope(Task& t) : task_(t), live_(abi::__cxa_get_globals()), saved_(*live_) {
    *live_ = task_.eh;
  }
  ~EhScope() {
    task_.eh = *live_;
    *live_ = saved_;
  }
  EhScope(const EhScope&) = delete;
  EhScope& operator=(const EhScope&) = delete;

 private:
  Task& task_;
  __cxxabiv1::__cxa_eh_globals* live_;
  __cxxabiv1::__cxa_eh_globals saved_;
};

bool Ready(const Task& t) {
  return t.started && t.fiber && !t.onStack && t.state == States::Running;
}

// A body that becomes ready again joins the others where they are, instead
// of catching up on the turns it missed while it slept or was paused.
void MakeReady(Task& t) { t.pass = std::max(t.pass, gVirtualTime); }

std::shared_ptr<Task> PickNext() {
  std::shared_ptr<Task> best;
  for (const auto& t : gTasks) {
    if (!Ready(*t)) continue;
    if (!best) {
      best = t;
      continue;
    }
    constexpr double kSame = 1e-9;
    if (t->pass < best->pass - kSame) {
      best = t;
    } else if (t->pass <= best->pass + kSame) {
      if (t->priority > best->priority ||
          (t->priority == best->priority && t->lastTurn < best->lastTurn)) {
        best = t;
      }
    }
  }
  return best;
}

void WakeDue(Clock::time_point now) {
  for (const auto& t : gTasks) {
    if (t->state == States::Sleeping && t->wakeAt <= now) {
      t->state = States::Running;
      MakeReady(*t);
    }
  }
}

void OnTimer();

// Sets the loop's timer for the next turn: at once when a body is ready, at
// the earliest wake time when all sleep, not at all when none can run. So the
// loop never spins while every thread sleeps or is paused.
void Arm() {
  if (!QCoreApplication::instance()) return;
  bool ready = false;
  bool sleeping = false;
  Clock::time_point wake = Clock::time_point::max();
  for (const auto& t : gTasks) {
    if (Ready(*t)) ready = true;
    if (t->state == States::Sleeping && t->fiber) {
      sleeping = true;
      wake = std::min(wake, t->wakeAt);
    }
  }
  if (!ready && !sleeping) {
    if (gTimer) gTimer->stop();
    return;
  }
  if (!gTimer) {
    gTimer = new QTimer();
    gTimer->setSingleShot(true);
    gTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(gTimer, &QTimer::timeout, gTimer, [] { OnTimer(); });
  }
  int64_t delay = 0;
  if (!ready) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
    delay = std::clamp<int64_t>(left, 0, INT_MAX);
  }
  gTimer->start(static_cast<int>(delay));
}

// The body ended or unwound: the thread is not running any more and may be
// started again. What escaped the body goes to the application now, from the
// main context.
void Finish(const std::shared_ptr<Task>& t) {
  t->started = false;
  t->state = States::NotRunning;
  t->stopRequested = false;
  std::erase(gTasks, t);
  if (t->error) {
    std::exception_ptr error = std::move(t->error);
    t->error = nullptr;
    ReportUnhandledException(error);
  }
}

// Destroys the suspended body, which unwinds its stack: destructors run on
// the body's own stack, and Current() names its thread meanwhile.
void Unwind(const std::shared_ptr<Task>& t) {
  Task* previous = gCurrent;
  gCurrent = t.get();
  t->onStack = true;
  t->unwinding = true;
  {
    EhScope eh(*t);
    void* fake = switches::ToBody(*t);
    if (t->entered) {
      ctx::fiber doomed = std::move(t->fiber);
      doomed = ctx::fiber();
    } else {
      // A body that never ran is entered and returns at once instead: an
      // unwinding would throw on its stack before any code of ours could
      // announce the switch, and the sanitizer would take that stack for
      // an overflow of this one.
      t->fiber = std::move(t->fiber).resume();
    }
    switches::Returned(fake);
  }
  t->unwinding = false;
  t->onStack = false;
  gCurrent = previous;
  Finish(t);
}

// One turn of one body, from the main context: it runs until it gives way or
// ends.
void RunTurn(const std::shared_ptr<Task>& t) {
  std::shared_ptr<Task> keep = t;
  gVirtualTime = t->pass;
  t->pass += 1.0 / std::max(1, t->priority);
  t->lastTurn = ++gTurnCount;
  t->onStack = true;
  gCurrent = t.get();
  {
    EhScope eh(*t);
    void* fake = switches::ToBody(*t);
    t->fiber = std::move(t->fiber).resume();
    switches::Returned(fake);
  }
  gCurrent = nullptr;
  t->onStack = false;
  if (!t->fiber) {
    Finish(t);
  } else if (t->stopRequested) {
    Unwind(t);
  }
}

void OnTimer() {
  if (gCurrent) {
    // A body runs a loop of its own (a modal dialog, say): turns are handed
    // out from the main context only, so try again later.
    gTimer->start(10);
    return;
  }
  WakeDue(Clock::now());
  if (auto t = PickNext()) RunTurn(t);
  Arm();
}

// On the body's own stack: back to the context that gave it this turn.
void GiveWay(Task& t) {
  // A body that is being unwound has nowhere to go; its destructors must
  // run to the end.
  if (t.unwinding || !t.caller) return;
  // Its thread object died during this turn: this is where it ends.
  if (!t.owner) t.stopRequested = true;
  // Back here either by the next turn or by the unwinding of the body (the
  // jump back then throws): both land on this stack.
  struct Land {
    Task& t;
    ~Land() { switches::Landed(t, t.fakeStack); }
  };
  switches::ToCaller(t, false);
  Land land{t};
  t.caller = std::move(t.caller).resume();
}

ctx::fiber Body(Task* t, ctx::fiber&& caller) {
  switches::Landed(*t, nullptr);
  t->caller = std::move(caller);
  try {
    if (t->owner && !t->unwinding) t->owner->Run();
  } catch (const ctx::detail::forced_unwind&) {
    switches::ToCaller(*t, true);
    throw;
  } catch (...) {
    t->error = std::current_exception();
  }
  switches::ToCaller(*t, true);
  return std::move(t->caller);
}

void StopTask(const std::shared_ptr<Task>& t) {
  if (!t->started || t->unwinding) return;
  if (t.get() == gCurrent) {
    t->stopRequested = true;
    GiveWay(*t);
    return;
  }
  if (t->onStack) {
    // Running further down, below a body being unwound: it ends when it
    // next gives way.
    t->stopRequested = true;
    return;
  }
  Unwind(t);
}

// The main context's turn-giving: each ready body once, higher priority first.
void MainRound() {
  WakeDue(Clock::now());
  std::vector<std::shared_ptr<Task>> round;
  for (const auto& t : gTasks) {
    if (Ready(*t)) round.push_back(t);
  }
  std::stable_sort(round.begin(), round.end(), [](const auto& a, const auto& b) {
    return a->priority > b->priority;
  });
  for (const auto& t : round) {
    if (Ready(*t)) RunTurn(t);
  }
  Arm();
}

// The moment `milliseconds` from now. The clock counts nanoseconds in 64
// bits, so a very long sleep is cut to a century instead of wrapping into
// the past and waking at once.
Clock::time_point After(int64_t milliseconds) {
  constexpr int64_t kCentury = int64_t{100} * 366 * 24 * 3600 * 1000;
  return Clock::now() + std::chrono::milliseconds(std::clamp<int64_t>(milliseconds, 0, kCentury));
}

void MainSleep(int64_t milliseconds) {
  const Clock::time_point deadline = After(milliseconds);
  for (;;) {
    Clock::time_point now = Clock::now();
    if (now >= deadline) break;
    WakeDue(now);
    if (auto t = PickNext()) {
      RunTurn(t);
      continue;
    }
    Clock::time_point until = deadline;
    for (const auto& t : gTasks) {
      if (t->state == States::Sleeping && t->fiber) until = std::min(until, t->wakeAt);
    }
    std::this_thread::sleep_until(until);
  }
  Arm();
}

}  // namespace

namespace detail {

bool InCooperativeThread() noexcept { return gCurrent != nullptr; }

void GiveWayToEventLoop() {
  if (gCurrent) GiveWay(*gCurrent);
}

void ShutdownThreads() noexcept {
  if (gCurrent) return;
  while (!gTasks.empty()) {
    std::shared_ptr<Task> t = gTasks.back();
    if (t->fiber) {
      Unwind(t);
    } else {
      std::erase(gTasks, t);
    }
  }
  delete gTimer;
  gTimer = nullptr;
}

}  // namespace detail

Thread::Thread() : task_(std::make_shared<detail::ThreadTask>()) { task_->owner = this; }

Thread::~Thread() {
  task_->owner = nullptr;
  StopInDestructor();
}

void Thread::Start() {
  Task& t = *task_;
  if (t.started) return;
  Task* raw = task_.get();
  t.entered = false;
  t.fakeStack = nullptr;
  t.fiber = ctx::fiber(std::allocator_arg, RecordedStack(t, kStackSize),
                       [raw](ctx::fiber&& caller) { return Body(raw, std::move(caller)); });
  t.started = true;
  t.state = States::Running;
  t.stopRequested = false;
  t.error = nullptr;
  t.eh = {nullptr, 0};
  MakeReady(t);
  gTasks.push_back(task_);
  Arm();
}

void Thread::Stop() { StopTask(task_); }

void Thread::StopInDestructor() noexcept {
  Task& t = *task_;
  if (!t.started || t.unwinding) return;
  if (t.onStack) {
    // Destroyed by its own body (or below a body being unwound): the body
    // may finish what it is doing but ends when it next gives way.
    t.stopRequested = true;
    return;
  }
  Unwind(task_);
}

void Thread::Pause() {
  Task& t = *task_;
  if (!t.started || t.unwinding) return;
  t.state = States::Paused;
  if (&t == gCurrent) GiveWay(t);
}

void Thread::Resume() {
  Task& t = *task_;
  if (!t.started) return;
  if (t.state == States::Paused || t.state == States::Sleeping) {
    t.state = States::Running;
    MakeReady(t);
    Arm();
  }
}

Thread::ThreadStates Thread::ThreadState() const noexcept { return task_->state; }

int Thread::Priority() const noexcept { return task_->priority; }

void Thread::SetPriority(int priority) { task_->priority = priority; }

void Thread::Sleep(int64_t milliseconds) {
  if (Task* t = gCurrent) {
    if (milliseconds <= 0) {
      GiveWay(*t);
      return;
    }
    if (t->unwinding) return;
    t->state = States::Sleeping;
    t->wakeAt = After(milliseconds);
    GiveWay(*t);
    return;
  }
  if (milliseconds > 0) MainSleep(milliseconds);
}

void Thread::YieldToNext() {
  if (gCurrent) {
    GiveWay(*gCurrent);
  } else {
    MainRound();
  }
}

Thread* Thread::Current() noexcept { return gCurrent ? gCurrent->owner : nullptr; }

}  // namespace fw
