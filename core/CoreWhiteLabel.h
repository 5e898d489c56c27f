#pragma once
// The product's configuration that every layer may read: where the maker's
// online service lives. The service address is a build setting
// (VELTANE_SERVICE_URL in the CMake cache, empty by default) that the
// environment variable of the same name overrides. Only an https address
// with a host switches the online services on; anything else leaves them
// off, and then no part of the program makes a request.

#include <cstdint>
#include <functional>
#include <string>

namespace fw {
class HTTPSecureSocket;
}

namespace CoreWhiteLabel {

// ---- The product ----------------------------------------------------------

inline constexpr char kProductName[] = "Veltane";
inline constexpr char kShortVersion[] = "1.3.1";
// The maker, as its messages name it and as its menu is titled.
inline constexpr char kCompanyName[] = "Tarvik Software, Inc.";
inline constexpr char kMakerName[] = "Tarvik";
// The maker's reverse-domain prefix: the desktop entries and icons of every
// application of the maker are named with it.
inline constexpr char kMakerIdPrefix[] = "com.tarvik.";
// This program's id: its desktop entry is "<id>.desktop", its icons "<id>.png".
inline constexpr char kApplicationId[] = "com.tarvik.Veltane";

// ---- Update status --------------------------------------------------------
// The update machinery holds no reference to the panes that show its state:
// each report goes to every open software-update pane through the handler
// that the settings pane registers (none registered: nothing to show).

inline std::function<void(int64_t value, int64_t maximum, bool busy, const std::string& message)>
    SoftwareUpdateProgressHandler;
inline std::function<void(bool value)> SoftwareUpdateRefreshAutoCheckGUIHandler;
void SoftwareUpdateProgress(int64_t value, int64_t maximum, bool busy, const std::string& message);
// The "check at start-up" box of an open preferences window follows a change
// made elsewhere.
void SoftwareUpdateRefreshAutoCheckGUI(bool value);

// The version feed's address (the software update's own module builds it,
// core/CoreWhiteLabelUpdate.cpp); "" while the services are off.
[[nodiscard]] std::string UpdateCheckURL();

// ---- Service address ------------------------------------------------------

// "https://host[:port][/path]" without a trailing slash, or "" when the
// online services are off.
[[nodiscard]] std::string ServiceURL();
[[nodiscard]] bool ServicesEnabled();
// Why a configured service address is not used, as a sentence for the user
// who asked for a service ("The configured service address was refused
// because it is not https."); "" when none is configured or it is used.
[[nodiscard]] std::string ServiceAddressRefusal();
// The service address joined with a path such as "/postback/versioncheck.php";
// "" when the services are off.
[[nodiscard]] std::string ServiceAddress(const std::string& path);

// A PEM file of extra roots that the service's requests trust besides the
// system's (VELTANE_SERVICE_CA, for a service with a certificate of its own,
// as the tests run it), or "".
[[nodiscard]] std::string ServiceTrustedRoots();

// The longest a request to the service may take from its start to its end
// (the version check, notices, the help page, a report and its reply),
// however steadily a host trickles its bytes; a download sets a longer one
// of its own. Tests shorten it.
inline int32_t ServiceRequestDeadlineMilliseconds = 60000;

// Readies a socket for a request the program makes on the user's behalf:
// secure, certificate checks on, the service's extra roots trusted for the
// service's own host (any other host answers to the system's roots alone),
// and the service's deadline.
void PrepareServiceSocket(fw::HTTPSecureSocket& socket);

}  // namespace CoreWhiteLabel
