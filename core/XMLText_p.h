#pragma once
// Text conversions shared by XMLData, XMLExtension and the preference store:
// percent encoding as the stored XML formats use it, HTML character
// references, and whole numbers read exactly. Private to core.

#include <cstdint>
#include <string>
#include <string_view>

namespace xmltext {

// Every byte except the unreserved characters A-Z a-z 0-9 - _ . ~ as "%XX".
std::string EncodeURL(std::string_view bytes);
// "%XX" back to its byte; a "%" not followed by two hexadecimal digits, and
// "+", stay as they are.
std::string DecodeURL(std::string_view text);
// Named (the HTML 4 set) and numeric character references replaced by their
// characters in UTF-8; an unknown or malformed reference stays as it is.
std::string DecodeHTML(std::string_view text);
// The text's number truncated toward zero to 64 bits; a whole number
// written in digits is read exactly, beyond the 2^53 a Double holds.
int64_t IntegerOf(std::string_view text);
// A number truncated toward zero, held within 64 bits; NaN gives 0.
int64_t TruncateToInt64(double value);

}  // namespace xmltext
