#pragma once
// Between the application's loop and the cooperative threads' scheduler; not
// for code outside framework/.

namespace fw::detail {

// True while a cooperative thread's fiber is the running code.
[[nodiscard]] bool InCooperativeThread() noexcept;

// Called on a cooperative thread by a framework wait (Application::DoEvents):
// the thread gives way, the loop handles what is pending, and the thread
// goes on at its next turn.
void GiveWayToEventLoop();

// Ends every cooperative thread, unwinding the stacks of those that are
// suspended, while the application still exists.
void ShutdownThreads() noexcept;

}  // namespace fw::detail
