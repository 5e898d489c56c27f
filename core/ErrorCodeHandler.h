#pragma once
// Readable messages for the error codes of a failed socket: the title (which
// names the error and its code) on the first line, an empty line, then the
// explanation. Codes the socket never reports as failures give "".

#include <cstdint>
#include <string>

namespace ErrorCodeHandler {

[[nodiscard]] std::string GetSocketErrorMsg(int64_t code);

}  // namespace ErrorCodeHandler
