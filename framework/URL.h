#pragma once
// Reading web addresses: the scheme, an address resolved against the one it
// was found at (as a browser resolves a link or a redirect), and the last
// segment of the path.

#include <string>

namespace fw::URL {

// Lower case; "" for text that is no address.
[[nodiscard]] std::string Scheme(const std::string& url);
// reference read relative to base ("../b", "/c", "//host/d" or a whole
// address); "" when either is no valid address.
[[nodiscard]] std::string Resolve(const std::string& base, const std::string& reference);
// The path's last segment, percent escapes decoded, without query or
// fragment; "" when the path ends in "/".
[[nodiscard]] std::string LastPathSegment(const std::string& url);

}  // namespace fw::URL
