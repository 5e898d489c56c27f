#pragma once
// The alternate signal stack of every thread the program starts, so that a
// stack overflow on any of them still leaves a crash report. Apart from the
// crash handler (CrashSignals.h, which declares these with it) because
// threads are started low in the framework, by the file search among others,
// below everything the handler stands on.

#include <cstddef>
#include <functional>
#include <thread>

namespace fw::CrashSignals {

// Gives the calling thread an alternate signal stack of its own, unless it
// has one: the stack is each thread's, and without one a worker whose stack
// overflowed ends with no report. StartThread calls it for every thread the
// program starts; a thread that a pool or a library runs our code on calls
// it at the top of that code (cheap after the first call on a thread); the
// stack goes with the thread.
void PrepareThread();
// Starts a thread that runs body on an alternate signal stack of its own
// (PrepareThread first): every thread the program starts goes through here,
// so that an overflow on any of them still leaves a report. Throws
// std::system_error, as std::thread does, when no thread can be started.
[[nodiscard]] std::thread StartThread(std::function<void()> body);
// The size of one alternate stack: room for the handler's own work above
// the least the system asks for.
[[nodiscard]] size_t AltStackSize();

}  // namespace fw::CrashSignals
