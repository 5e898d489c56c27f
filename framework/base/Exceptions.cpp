#include "framework/base/Exceptions.h"

#include <cxxabi.h>
#include <dlfcn.h>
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
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
  std::string mangled = s.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
  if (status != 0 || !demangled) return s;
  return s.substr(0, open) + ": " + demangled.get();
}

// The call stacks of the latest throws on this thread. A throw's stack is
// gone once the exception is caught, so it is taken where the object is
// thrown; the unhandled-exception road asks for it by the object's address.
struct ThrowSite {
  const void* object = nullptr;
  void* frames[48] = {};
  int count = 0;
};
constexpr int kThrowSites = 8;
thread_local ThrowSite tSites[kThrowSites];
thread_local int tNextSite = 0;
thread_local bool tRecording = false;

[[gnu::noinline]] void RecordThrow(const void* object) {
  if (tRecording) return;
  tRecording = true;
  ThrowSite& site = tSites[tNextSite];
  tNextSite = (tNextSite + 1) % kThrowSites;
  site.object = object;
  site.count = ::backtrace(site.frames, static_cast<int>(std::size(site.frames)));
  tRecording = false;
}

}  // namespace

int ThrowSiteFrames(const void* exceptionObject, void** frames, int maxFrames) {
  for (int i = 1; i <= kThrowSites; ++i) {
    const ThrowSite& site = tSites[(tNextSite - i + kThrowSites) % kThrowSites];
    if (site.count <= 0 || (exceptionObject && site.object != exceptionObject)) continue;
    // Leave out the recording itself (this throw hook).
    const int skip = std::min(site.count, 2);
    const int n = std::min(maxFrames, site.count - skip);
    std::copy(site.frames + skip, site.frames + skip + n, frames);
    return n;
  }
  return 0;
}

std::string DescribeCallStack(void* const* frames, int count) {
  std::string out;
  if (count <= 0) return out;
  std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames, count), std::free);
  if (!symbols) return out;
  for (int i = 0; i < count; ++i) {
    std::string frame = DescribeFrame(symbols.get()[i]);
    // A call that never returns may be a function's last instruction: its
    // return address then lies past the function. The call itself names it.
    if (frame.find("(+0x") != std::string::npos && frames[i]) {
      void* inside = static_cast<char*>(frames[i]) - 1;
      std::unique_ptr<char*, void (*)(void*)> retry(::backtrace_symbols(&inside, 1), std::free);
      if (retry && std::string(retry.get()[0]).find("(+0x") == std::string::npos) frame = DescribeFrame(retry.get()[0]);
    }
    out += frame;
    out += '\n';
  }
  return out;
}

std::string CaptureCallStack(int skipFrames) {
  void* frames[64];
  int n = ::backtrace(frames, 64);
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

void RuntimeException::AdoptFrames(void* const* frames, int count) {
  // The first frame is skipped by Stack (it is the constructor's own
  // otherwise), so these are kept behind an empty slot.
  frames_[0] = nullptr;
  frameCount_ = 1 + std::clamp(count, 0, static_cast<int>(std::size(frames_)) - 1);
  std::copy(frames, frames + (frameCount_ - 1), frames_ + 1);
}

ForeignException::ForeignException(std::string className, std::string message, void* const* frames, int count)
    : RuntimeException(std::move(message)), className_(std::move(className)) {
  AdoptFrames(frames, count);
}

const char* RuntimeException::what() const noexcept {
  what_ = ClassName();
  if (!Message.empty()) what_ += ": " + Message;
  return what_.c_str();
}

}  // namespace fw

// Every throw of the process passes here first (the executable's symbol is
// found before the C++ runtime's, for the runtime's own throws as well), so
// the stack of an exception that nobody catches is the stack where it was
// thrown, whatever its class. GCC 12's runtime calls __cxa_throw through its
// symbol table, which makes this work for throws inside libstdc++ too, where
// a link-time wrap of the symbol would see only our own objects' throws.
// The runtime's header already declares it never returning; the attribute
// belongs on that first declaration only (clang refuses a repeat here).
namespace __cxxabiv1 {
extern "C" {
void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
  using Throw = void (*)(void*, std::type_info*, void (*)(void*));
  static const Throw real = reinterpret_cast<Throw>(::dlsym(RTLD_NEXT, "__cxa_throw"));
  if (!real) std::abort();
  fw::RecordThrow(object);
  real(object, type, destructor);
  std::abort();
}
}
}  // namespace __cxxabiv1
