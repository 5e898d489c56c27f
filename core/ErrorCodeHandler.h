#pragma once
// Readable messages for the error codes of a failed socket: the title (which
// names the error and its code) on the first line, an empty line, then the
// explanation. Codes the socket never reports as failures give "".

#include <cstdint>
#include <string>

namespace ErrorCodeHandler {

[[nodiscard]] std::string GetSocketErrorMsg(int64_t code);

// What a failed request tells the user: one sentence in plain words for the
// code (fw::SocketErrors) with the code after it in brackets, such as "The
// server took too long to answer (code 110)." Every window that reports a
// socket failure words it with this, so the same failure reads the same
// everywhere. Codes the socket does not know get a sentence too.
[[nodiscard]] std::string SocketFailureSentence(int64_t code);

}  // namespace ErrorCodeHandler
