#pragma once
// The product's configuration that every layer may read: where the maker's
// online service lives. The service address is a build setting
// (VELTANE_SERVICE_URL in the CMake cache, empty by default) that the
// environment variable of the same name overrides. Only an https address
// with a host switches the online services on; anything else leaves them
// off, and then no part of the program makes a request.

#include <string>

namespace fw {
class HTTPSecureSocket;
}

namespace CoreWhiteLabel {

// "https://host[:port][/path]" without a trailing slash, or "" when the
// online services are off.
[[nodiscard]] std::string ServiceURL();
[[nodiscard]] bool ServicesEnabled();
// The service address joined with a path such as "/postback/versioncheck.php";
// "" when the services are off.
[[nodiscard]] std::string ServiceAddress(const std::string& path);

// A PEM file of extra roots that the service's requests trust besides the
// system's (VELTANE_SERVICE_CA, for a service with a certificate of its own,
// as the tests run it), or "".
[[nodiscard]] std::string ServiceTrustedRoots();

// Readies a socket for a request the program makes on the user's behalf:
// secure, certificate checks on, the service's extra roots trusted.
void PrepareServiceSocket(fw::HTTPSecureSocket& socket);

}  // namespace CoreWhiteLabel
