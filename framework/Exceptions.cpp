/*
 * Records raw return addresses when an exception is built and turns them into text only when Stack
 * is asked for, so a throw does no symbol lookup. CaptureCallStack formats the caller's own stack
 * through the same DescribeCallStack.
 */
#include "framework/Exceptions.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace fw {

namespace {

// backtrace_symbols gives "binary(mangled+0x12) [0xaddr]"; show the
// demangled function where there is one.
std::string DescribeFrame(const char* symbol) {
  std::string s(symbol);
  auto open = s.find('(');
  auto plus = s.find('+', open == std::string::npos ? 0 : open);
  // "app(_ZN2fw3FooEv+0x12)" becomes "app: fw::Foo()"; "app(+0x12)" has no name between the marks
  // and is returned as it came.
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
  std::string mangled = s.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
  if (status != 0 || !demangled) return s;
  return s.substr(0, open) + ": " + demangled.get();
}

}  // namespace

std::string DescribeCallStack(void* const* frames, int count) {
  std::string out;
  if (count <= 0) return out;
  // The strings lie in the same block as the pointer array, so one free releases them all.
  std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames, count), std::free);
  if (!symbols) return out;
  for (int i = 0; i < count; ++i) {
    out += DescribeFrame(symbols.get()[i]);
    out += '\n';
  }
  return out;
}

std::string CaptureCallStack(int skipFrames) {
  void* frames[64];
  int n = ::backtrace(frames, 64);
  // The 1 drops this function's own frame; min keeps the count from going negative on a short
  // stack.
  int skip = std::min(n, 1 + skipFrames);
  return DescribeCallStack(frames + skip, n - skip);
}

RuntimeException::RuntimeException(std::string message, int32_t errorNumber)
    : Message(std::move(message)), ErrorNumber(errorNumber) {
  frameCount_ = ::backtrace(frames_, static_cast<int>(std::size(frames_)));
}

std::string RuntimeException::Stack() const {
  // Leave out the exception's own constructors.
  int skip = std::min(frameCount_, 1);
  return DescribeCallStack(frames_ + skip, frameCount_ - skip);
}

const char* RuntimeException::what() const noexcept {
  // Rebuilt on each call, so a pointer returned earlier must not be kept across another call.
  what_ = ClassName();
  if (!Message.empty()) what_ += ": " + Message;
  return what_.c_str();
}

}  // namespace fw
