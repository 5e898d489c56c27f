#pragma once
// Runs one command-line tool, named by the absolute path of its executable,
// with a list of arguments, and waits until it has ended. The tool is started
// directly, never through a shell, with no standard input; it inherits the
// application's environment and working folder. While it runs, the event
// loop keeps turning in slices of at most 10 ms and the other cooperative
// threads get their turns, so windows and timers stay alive.
//
// The outcome: ErrorCode (the exit status; the signal for a tool a signal
// ended; -1 when the tool could not be started at all) and Result (standard
// output, or standard error when standard output stayed empty and the tool
// failed; the reason when it could not be started).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fw {
class Shell;
}

class NSTaskTVX {
 public:
  NSTaskTVX();
  virtual ~NSTaskTVX();
  NSTaskTVX(const NSTaskTVX&) = delete;
  NSTaskTVX& operator=(const NSTaskTVX&) = delete;

  // Runs the tool with a runner of its own; the runner's Result goes into
  // result, its ErrorCode is returned.
  static int64_t Run(const std::string& toolPath, const std::vector<std::string>& toolArgs,
                     std::string& result, bool normalizeOutput);

  // normalizeOutput: each output is made UTF-8 and its line endings (CR, LF,
  // CR LF) become the platform's; otherwise the bytes come back untouched.
  virtual void Run(const std::string& toolPath, const std::vector<std::string>& toolArgs,
                   bool normalizeOutput);

  std::string Result;
  bool HadError = false;
  int64_t ErrorCode = 0;

 private:
  void RunGUIVersion(bool normalizeOutput);
  void CleanUpError();

  std::vector<std::string> ToolArgs;
  std::string ToolPath;
  std::unique_ptr<fw::Shell> xTask;
};
