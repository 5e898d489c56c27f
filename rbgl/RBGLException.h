#pragma once
// The drawing library's own error. Its message is fixed by the raiser and is
// written to the system's debug log as the error is made, also when someone
// catches it later.

#include "framework/base/Exceptions.h"

#include <string>

namespace RBGL {

class RBGLException final : public fw::RuntimeException {
 public:
  explicit RBGLException(std::string message);
  [[nodiscard]] std::string ClassName() const override { return "RBGLException"; }
};

}  // namespace RBGL
