/*
 * Builds the content loaders' exceptions and their wording. Each factory fixes the ErrorType,
 * which the constructor stores as the base class's error number, while the message helpers only
 * put text together. The constructor keeps the caught exception and a typed pointer into it, and
 * FullMessage follows those pointers from cause to cause.
 */
#include "game/content/Error.h"

#include <utility>

namespace Veltane {

Error::Error(ErrorType type, std::exception_ptr rootCause, std::string message)
    : fw::RuntimeException(std::move(message), static_cast<int32_t>(type)),
      private_root_ptr_(std::move(rootCause)) {
  // Rethrowing a null exception_ptr is undefined, so an error without a cause ends here with
  // RootCause nil.
  if (!private_root_ptr_) return;
  // The exception object lives as long as the pointer that holds it, and a
  // rethrow hands out that very object, so its address stays good.
  try {
    std::rethrow_exception(private_root_ptr_);
  } catch (const fw::RuntimeException& e) {
    // Points into the object that private_root_ptr_ holds. A copy of this Error shares that
    // holder, so its pointer stays good too.
    private_root_ = &e;
  } catch (...) {
  }
}

std::string Error::FullMessage() const {
  std::string text = Message;
  const fw::RuntimeException* cause = RootCause();
  // At most eight causes are followed. A cause with an empty message adds no line but still counts
  // as one of them.
  for (int depth = 0; cause && depth < 8; ++depth) {
    if (!cause->Message.empty()) text += "\n" + cause->Message;
    // Only an Error knows a further cause; another runtime exception ends the chain after its own
    // message.
    const auto* content = dynamic_cast<const Error*>(cause);
    cause = content ? content->RootCause() : nullptr;
  }
  return text;
}

Error Error::LoadLevel(std::exception_ptr rootCause, std::string message) {
  return Error(ErrorType::Levels, std::move(rootCause), std::move(message));
}
Error Error::LoadBugs(std::exception_ptr rootCause, std::string message) {
  return Error(ErrorType::Bugs, std::move(rootCause), std::move(message));
}
Error Error::LoadWeapons(std::exception_ptr rootCause, std::string message) {
  return Error(ErrorType::Weapons, std::move(rootCause), std::move(message));
}
Error Error::LoadPowerups(std::exception_ptr rootCause, std::string message) {
  return Error(ErrorType::Powerups, std::move(rootCause), std::move(message));
}
Error Error::LoadHUD(std::exception_ptr rootCause, std::string message) {
  return Error(ErrorType::HUD, std::move(rootCause), std::move(message));
}
Error Error::LoadScreens(std::exception_ptr rootCause, std::string message) {
  return Error(ErrorType::Screens, std::move(rootCause), std::move(message));
}

std::string Error::CouldNotLocate(const std::string& script) { return "Couldn't locate " + script + " file"; }
std::string Error::CouldNotParse(const std::string& script) { return "Couldn't parse " + script + " file"; }
std::string Error::NoRecords(const std::string& plural, const std::string& script) {
  return "No " + plural + " in " + script + " file";
}
std::string Error::NotFound(const std::string& name, const std::string& script) {
  return "\"" + name + "\" not found in " + script + " file";
}

}  // namespace Veltane
