#pragma once
// Reading web addresses: the scheme, an address resolved against the one it
// was found at (as a browser resolves a link or a redirect), the last
// segment of the path, and the parts an HTTP request is made of.

#include <cstdint>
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

// An address as an HTTP request reads it. Text of the form "host[:port]/path"
// (no "//" after a colon) names no scheme. "http" and "https" are always
// taken as schemes: "https:18480/pkg" and "https:/pkg" are https addresses
// without a host, never the host "https".
struct HttpAddress {
  // Lower case; "" when the text names none.
  std::string scheme;
  // Without brackets for an IPv6 literal; "" when there is none.
  std::string host;
  // -1 when the text names none.
  int32_t port = -1;
  // Path and query as they go on the request line, starting with "/".
  std::string target;
  // The text could be read (a port out of range or a malformed host is not).
  bool valid = false;
  // The text named a port that could not be read.
  bool badPort = false;
  // The authority carried a user part ("user@host").
  bool userInfo = false;
};
[[nodiscard]] HttpAddress ParseHttp(const std::string& url);

// The one answer to "may this go out over TLS to a named host": the scheme
// is https (any letter case) and the address names a host. Everything that
// decides between a secure and a plain request asks this.
[[nodiscard]] bool IsHttpsWithHost(const std::string& url);

}  // namespace fw::URL
