#pragma once
// The framework's cooperative thread: a body with a stack of its own that
// runs on the main thread, in turns that the event loop hands out. A thread
// gives way only where it calls Sleep, YieldToNext, Pause or a framework wait
// (Application::DoEvents); between two turns the loop handles input, painting
// and timers. Only one piece of code runs at any moment, so threads share
// data with the main thread and with each other without locks.
//
// Nothing keeps a running thread alive: hold a reference for as long as it
// should run. Destroying a thread stops it. A subclass whose body uses the
// subclass's own members should call StopInDestructor in its destructor, so
// that the body's stack unwinds while those members still exist.
//
// Stopping a suspended thread unwinds its stack: destructors run, catch
// handlers for specific types do not. A catch (...) in a body must rethrow,
// or the stop cannot finish.

#include "framework/base/Event.h"

#include <cstdint>
#include <memory>

namespace fw {

namespace detail {
struct ThreadTask;
}

class Thread {
 public:
  // The framework's values. Waiting belongs to a thread blocked in a wait
  // of the framework that cannot be cut short; none of our waits blocks
  // that way, so a thread never reports it.
  enum class ThreadStates { Running = 0, Waiting = 1, Paused = 2, Sleeping = 3, NotRunning = 4 };

  Thread();
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // The thread's body, raised on the thread at each Start. An exception that
  // leaves it goes to the application's UnhandledException (from the main
  // context, once the thread has ended) and ends the thread.
  Event<void()> Run;

  // Makes the thread runnable; Run begins at its first turn. Starting a
  // thread that has not ended yet changes nothing.
  void Start();
  // Ends the thread. Called by the thread itself, it never returns: the
  // stack unwinds at once. Called on a suspended thread, its stack unwinds
  // before Stop returns. A thread that has not started ignores it.
  virtual void Stop();
  // Holds the thread until Resume. Called by the thread itself, it returns
  // once another party resumed it; called on another thread (also a
  // sleeping one), that thread gets no turn until it is resumed.
  void Pause();
  // Makes a paused or sleeping thread runnable again; otherwise nothing.
  void Resume();

  [[nodiscard]] ThreadStates ThreadState() const noexcept;

  // 5 until set. A thread of priority p gets p turns for every turn of a
  // thread of priority 1, among those that are ready; values below 1 count
  // as 1. Between threads of equal readiness the higher priority goes first.
  [[nodiscard]] int Priority() const noexcept;
  void SetPriority(int priority);

  // On a thread: it sleeps for at least this long while the others and the
  // loop go on; 0 or less is YieldToNext. On the main context (no thread):
  // the caller blocks for that long, in the framework's manner: the main
  // context is one of the threads, so the cooperative threads take their
  // turns meanwhile, but the loop does not turn, so no event or timer can
  // re-enter the sleeping code. The wait sleeps; it never spins.
  static void Sleep(int64_t milliseconds);
  // On a thread: gives way; the thread gets its next turn after the loop
  // has handled what is pending. On the main context: each thread that is
  // ready gets one turn.
  static void YieldToNext();
  // The thread whose body is running, or nullptr on the main context.
  [[nodiscard]] static Thread* Current() noexcept;

 protected:
  // Stop for a subclass's destructor: a suspended body unwinds now, while
  // the subclass's members still exist. When the body itself destroys its
  // thread, it cannot unwind under its own feet: it goes on and ends when it
  // next gives way, as when the base class is destroyed. (Stop would unwind
  // through the destructor and end the program.)
  void StopInDestructor() noexcept;

 private:
  // The scheduler's record of this thread; it outlives the thread object
  // while the thread's stack is in use.
  std::shared_ptr<detail::ThreadTask> task_;
};

}  // namespace fw
