/*
 * Passes the text to the base class, then logs the base's stored copy.
 */
#include "rbgl/RBGLException.h"

#include "framework/base/System.h"

#include <utility>

namespace RBGL {

RBGLException::RBGLException(std::string message) : fw::RuntimeException(std::move(message)) {
  fw::System::DebugLog(Message);
}

}  // namespace RBGL
