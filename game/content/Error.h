#pragma once
// The one error of the game's content loaders. Its ErrorNumber says which
// content failed (an ErrorType), its Message what went wrong, and RootCause
// the error the loader caught, when there was one. The factories only make
// the error: the caller throws it (or hands it to Veltane::Log).

#include "framework/base/Exceptions.h"

#include <exception>
#include <memory>
#include <string>

namespace Veltane {

class Error : public fw::RuntimeException {
 public:
  // Resources: a content file that is there but cannot be read (a picture
  // that does not decode); the message names the file.
  enum class ErrorType : int64_t { Levels = 0, Bugs = 1, Weapons = 2, Powerups = 3, HUD = 4, Screens = 5, Resources = 6 };

  // rootCause: the caught error (std::current_exception() in a catch), or
  // nullptr. The message is kept as given.
  Error(ErrorType type, std::exception_ptr rootCause, std::string message);

  [[nodiscard]] ErrorType Type() const noexcept { return static_cast<ErrorType>(ErrorNumber); }
  // The caught error as a runtime exception; nil when there is none or when
  // what was caught was no runtime exception.
  [[nodiscard]] const fw::RuntimeException* RootCause() const noexcept { return private_root_; }
  // The caught error as it was thrown, for rethrowing; nullptr without one.
  [[nodiscard]] std::exception_ptr RootCausePtr() const noexcept { return private_root_ptr_; }
  [[nodiscard]] std::string ClassName() const override { return "Veltane.Error"; }
  // The message, then each cause's in turn, one a line: the loader names its
  // file, the error it caught says what was wrong.
  [[nodiscard]] std::string FullMessage() const;

  [[nodiscard]] static Error LoadLevel(std::exception_ptr rootCause, std::string message);
  [[nodiscard]] static Error LoadBugs(std::exception_ptr rootCause, std::string message);
  [[nodiscard]] static Error LoadWeapons(std::exception_ptr rootCause, std::string message);
  [[nodiscard]] static Error LoadPowerups(std::exception_ptr rootCause, std::string message);
  [[nodiscard]] static Error LoadHUD(std::exception_ptr rootCause, std::string message);
  [[nodiscard]] static Error LoadScreens(std::exception_ptr rootCause, std::string message);

  // The shared message shapes of the loaders.
  // "Couldn't locate scripts/levels.xml file"
  [[nodiscard]] static std::string CouldNotLocate(const std::string& script);
  // "Couldn't parse scripts/levels.xml file"
  [[nodiscard]] static std::string CouldNotParse(const std::string& script);
  // "No levels in scripts/levels.xml file"
  [[nodiscard]] static std::string NoRecords(const std::string& plural, const std::string& script);
  // "\"ant\" not found in scripts/bugs.xml file"; the name exactly as given.
  [[nodiscard]] static std::string NotFound(const std::string& name, const std::string& script);

 private:
  std::exception_ptr private_root_ptr_;
  const fw::RuntimeException* private_root_ = nullptr;
};

}  // namespace Veltane
