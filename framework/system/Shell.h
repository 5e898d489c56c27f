#pragma once
// Runs one program, named by the path of its executable, with a list of
// arguments. No shell ever sees them: each argument reaches the program as
// it stands, spaces and quotes included. The program gets no standard input
// and inherits the application's environment and working folder. Its
// standard output and standard error are collected whole while it runs.
//
// The outputs are read from the event loop, so a caller that waits for the
// program waits with Wait (or another framework wait), never by blocking.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fw {

class Shell final {
 public:
  // The framework's values.
  enum class TerminationReasons { None = 0, Exit = 1, UncaughtSignal = 2 };

  Shell();
  // A program still running is killed.
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Starts the program and returns once it runs. False when the system could
  // not start it; LaunchErrorName and LaunchErrorReason then say why. A Shell
  // runs one program at a time: starting another kills the first.
  bool Start(const std::string& program, const std::vector<std::string>& arguments);

  [[nodiscard]] bool IsRunning() const noexcept;
  // True once the program has ended and both outputs have been read.
  [[nodiscard]] bool IsFinished() const noexcept;
  // Waits at most this long for the program to end, letting the loop (or,
  // on a cooperative thread, the other threads and the loop) run meanwhile;
  // returns IsFinished().
  bool Wait(int64_t milliseconds);

  [[nodiscard]] const std::string& StandardOutput() const noexcept;
  [[nodiscard]] const std::string& StandardError() const noexcept;
  // The exit status; for a program that a signal ended, the signal's number.
  [[nodiscard]] int32_t ExitCode() const noexcept;
  [[nodiscard]] TerminationReasons TerminationReason() const noexcept;

  // Why Start failed: a short name of the failure and the system's reason.
  [[nodiscard]] const std::string& LaunchErrorName() const noexcept;
  [[nodiscard]] const std::string& LaunchErrorReason() const noexcept;

  // Ends the program at once (SIGKILL).
  void Kill();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
