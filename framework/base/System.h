#pragma once
// Clocks and the debug log. The clock is injectable so that tests can drive
// time; everything that measures time in the program reads it from here.

#include <cstdint>
#include <functional>
#include <string_view>

namespace fw::System {

// Microseconds since the system started (a Double, as the framework had it).
[[nodiscard]] double Microseconds();
// Ticks of 1/60 s since the system started.
[[nodiscard]] int64_t Ticks();

// Replaces the clock behind Microseconds and Ticks; an empty function puts
// the system's monotonic clock back.
using Clock = std::function<double()>;
void SetClock(Clock clock);

// Writes a line to the system log (syslog). A sink installed with
// SetDebugLogSink receives the lines as well, so tests can capture them.
void DebugLog(std::string_view message);
using LogSink = std::function<void(std::string_view)>;
void SetDebugLogSink(LogSink sink);

}  // namespace fw::System
