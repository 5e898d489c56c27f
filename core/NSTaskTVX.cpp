/*
 * Runs a tool through one fw::Shell and leaves the outcome in the runner's fields. Run stores path
 * and arguments, makes the shell and hands over to RunGUIVersion, which checks the path, starts
 * the tool, polls until it ends and derives Result and ErrorCode. The shell lives for one run, and
 * each way out of RunGUIVersion, exceptions included, drops it. A runner takes one run at a time:
 * other code gets turns during the wait, and a second Run would replace the shell being polled.
 */
#include "core/NSTaskTVX.h"

#include "core/UniversalExtension.h"
#include "framework/system/Shell.h"
#include "framework/base/Text.h"
#include "framework/system/Thread.h"

#include <filesystem>

namespace {

std::string Normalized(const std::string& bytes, bool normalize) {
  if (!normalize) return bytes;
  std::string text = UniversalExtension::EnsureUTF8EncodingTVX(bytes);
  std::string_view eol = fw::EndOfLine();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      // Skips the LF of a CR LF pair, so that "a\r\nb" gets one line ending and not two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += eol;
    } else if (c == '\n') {
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

NSTaskTVX::NSTaskTVX() = default;

// Defined here because the header only declares fw::Shell, and unique_ptr needs the full type to
// delete it.
NSTaskTVX::~NSTaskTVX() = default;

int64_t NSTaskTVX::Run(const std::string& toolPath, const std::vector<std::string>& toolArgs,
                       std::string& result, bool normalizeOutput) {
  NSTaskTVX runner;
  runner.Run(toolPath, toolArgs, normalizeOutput);
  result = runner.Result;
  return runner.ErrorCode;
}

void NSTaskTVX::Run(const std::string& toolPath, const std::vector<std::string>& toolArgs,
                    bool normalizeOutput) {
  ToolPath = toolPath;
  ToolArgs = toolArgs;
  // Tells only of a failed start: a tool that ran and exited with 3 leaves this false and
  // ErrorCode 3.
  HadError = false;
  xTask = std::make_unique<fw::Shell>();
  RunGUIVersion(normalizeOutput);
}

void NSTaskTVX::RunGUIVersion(bool normalizeOutput) {
  try {
    Result.clear();
    std::error_code ec;
    std::filesystem::path tool(ToolPath);
    // With ec, a failing lookup counts as "not there" instead of throwing.
    if (ToolPath.empty() || !tool.is_absolute() || !std::filesystem::exists(tool, ec)) {
      Result = "Failed to execute the command was the tool was not found: " + ToolPath;
      // A tool that never ran has not succeeded: callers that trust an exit
      // code of 0 must not read this message as the tool's output.
      ErrorCode = -1;
      HadError = true;
      CleanUpError();
      return;
    }
    if (!xTask->Start(ToolPath, ToolArgs)) {
      std::string eol(fw::EndOfLine());
      Result = xTask->LaunchErrorReason() + eol + eol + xTask->LaunchErrorName();
      ErrorCode = -1;
      HadError = true;
      CleanUpError();
      return;
    }
    while (!xTask->IsFinished()) {
      xTask->Wait(10);
      // On the main context the wait above ran the loop; the cooperative
      // threads get their turns here. On a thread, the wait already gave way.
      if (!fw::Thread::Current()) fw::Thread::YieldToNext();
    }
    std::string output = Normalized(xTask->StandardOutput(), normalizeOutput);
    std::string errors = Normalized(xTask->StandardError(), normalizeOutput);

    ErrorCode = xTask->ExitCode();
    auto reason = static_cast<int64_t>(xTask->TerminationReason());
    // Keeps a tool that was ended from passing as a success: exit code 0 with reason 9 becomes
    // ErrorCode 9.
    if (ErrorCode == 0 && reason != 1 && reason != 0) ErrorCode = reason;

    Result = output;
    // Exit code 2 with empty output yields the error text; with exit code 0, warnings on standard
    // error are left out.
    if (ErrorCode != 0 && Result.empty()) Result = errors;
    CleanUpError();
  } catch (...) {
    CleanUpError();
    throw;
  }
}

void NSTaskTVX::CleanUpError() { xTask.reset(); }
