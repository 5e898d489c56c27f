#pragma once
// The framework's runtime errors. Every error the program raises derives from
// RuntimeException; each captures the call stack where it was made, so the
// crash reporter can show where an unhandled one came from.

#include <cstdint>
#include <exception>
#include <string>

namespace fw {

class RuntimeException : public std::exception {
 public:
  explicit RuntimeException(std::string message = {}, int32_t errorNumber = 0);
  ~RuntimeException() override = default;

  std::string Message;
  int32_t ErrorNumber = 0;
  // Free text about the cause, where the raiser has more to say than Message.
  std::string Reason;
  // The call stack at construction as text, one frame per line. The frames
  // are recorded cheaply when the error is made and only named when asked.
  [[nodiscard]] std::string Stack() const;

  // The framework's class name of the error ("NilObjectException", ...).
  [[nodiscard]] virtual std::string ClassName() const { return "RuntimeException"; }
  [[nodiscard]] const char* what() const noexcept override;

 protected:
  // Takes these frames for the stack in place of the constructor's own.
  void AdoptFrames(void* const* frames, int count);

 private:
  void* frames_[48] = {};
  int frameCount_ = 0;
  mutable std::string what_;
};

#define FW_DECLARE_EXCEPTION(Name, Base)                                   \
  class Name : public Base {                                               \
   public:                                                                 \
    explicit Name(std::string message = {}, int32_t errorNumber = 0)       \
        : Base(std::move(message), errorNumber) {}                         \
    [[nodiscard]] std::string ClassName() const override { return #Name; } \
  };

FW_DECLARE_EXCEPTION(NilObjectException, RuntimeException)
FW_DECLARE_EXCEPTION(OutOfBoundsException, RuntimeException)
FW_DECLARE_EXCEPTION(IllegalCastException, RuntimeException)
FW_DECLARE_EXCEPTION(TypeMismatchException, RuntimeException)
FW_DECLARE_EXCEPTION(IOException, RuntimeException)
FW_DECLARE_EXCEPTION(InvalidArgumentException, RuntimeException)
FW_DECLARE_EXCEPTION(UnsupportedFormatException, RuntimeException)
FW_DECLARE_EXCEPTION(KeyNotFoundException, RuntimeException)
FW_DECLARE_EXCEPTION(XmlException, RuntimeException)
FW_DECLARE_EXCEPTION(StackOverflowException, RuntimeException)
FW_DECLARE_EXCEPTION(FunctionNotFoundException, RuntimeException)
FW_DECLARE_EXCEPTION(UnsupportedOperationException, RuntimeException)

#undef FW_DECLARE_EXCEPTION

// Something else than the framework's errors (a standard library exception,
// any other thrown value) on its way to the unhandled-exception road: its
// class as the language names it, its text, and the call stack where it was
// thrown (see ThrowSiteFrames).
class ForeignException final : public RuntimeException {
 public:
  ForeignException(std::string className, std::string message, void* const* frames, int count);
  [[nodiscard]] std::string ClassName() const override { return className_; }

 private:
  std::string className_;
};

// The return addresses recorded when the exception object at that address
// was thrown, most recent throw first (nullptr: the most recent throw of
// this thread); the number copied into frames, 0 when none was recorded.
// Every throw records them: the program's own, the standard library's.
int ThrowSiteFrames(const void* exceptionObject, void** frames, int maxFrames);

// The call stack of the caller as text, one demangled frame per line.
[[nodiscard]] std::string CaptureCallStack(int skipFrames = 0);
// Names raw return addresses, one demangled frame per line.
[[nodiscard]] std::string DescribeCallStack(void* const* frames, int count);

}  // namespace fw
