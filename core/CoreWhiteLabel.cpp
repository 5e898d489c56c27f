#include "core/CoreWhiteLabel.h"


#include "framework/net/HTTPSecureSocket.h"
#include "framework/base/Text.h"
#include "framework/net/URL.h"

#include <cstdlib>

#ifndef VELTANE_DEFAULT_SERVICE_URL
#define VELTANE_DEFAULT_SERVICE_URL ""
#endif

namespace CoreWhiteLabel {

namespace {

void TrimTail(std::string& url) {
  while (!url.empty() && (url.back() == '/' || url.back() == ' ')) url.pop_back();
}

// An address counts only when it is https with a host; a plain-http or
// malformed value switches the services off rather than downgrade them.
// Every request's path is joined after the address as text, so one with a
// query or a fragment would send them all to its own path.
std::string Checked(std::string url) {
  TrimTail(url);
  if (!fw::URL::IsHttpsWithHost(url) || url.find_first_of("?#") != std::string::npos) return "";
  for (const char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return "";
  return url;
}

std::string Configured() {
  if (const char* env = std::getenv("VELTANE_SERVICE_URL")) return env;
  return VELTANE_DEFAULT_SERVICE_URL;
}

}  // namespace

std::string ServiceURL() { return Checked(Configured()); }

std::string ServiceAddressRefusal() {
  std::string configured = Configured();
  TrimTail(configured);
  if (configured.empty() || !Checked(configured).empty()) return "";
  if (fw::URL::ParseHttp(configured).scheme != "https")
    return "The configured service address was refused because it is not https.";
  return "The configured service address was refused because it is not a valid https address.";
}

bool ServicesEnabled() { return !ServiceURL().empty(); }

std::string ServiceAddress(const std::string& path) {
  const std::string base = ServiceURL();
  if (base.empty()) return "";
  if (path.empty()) return base;
  return path.front() == '/' ? base + path : base + "/" + path;
}

std::string ServiceTrustedRoots() {
  const char* env = std::getenv("VELTANE_SERVICE_CA");
  return env ? std::string(env) : std::string();
}

void PrepareServiceSocket(fw::HTTPSecureSocket& socket) {
  socket.SSLEnabled = true;
  socket.Port = 443;
  socket.DeadlineMilliseconds = ServiceRequestDeadlineMilliseconds;
  socket.TrustedRootsFile = ServiceTrustedRoots();
  // The extra root vouches for the service alone, never for a download host.
  socket.TrustedRootsHost = fw::URL::ParseHttp(ServiceURL()).host;
  if (socket.TrustedRootsHost.empty()) socket.TrustedRootsFile.clear();
}

}  // namespace CoreWhiteLabel

namespace CoreWhiteLabel {

void SoftwareUpdateProgress(int64_t value, int64_t maximum, bool busy, const std::string& message) {
  if (SoftwareUpdateProgressHandler) SoftwareUpdateProgressHandler(value, maximum, busy, message);
}

void SoftwareUpdateRefreshAutoCheckGUI(bool value) {
  if (SoftwareUpdateRefreshAutoCheckGUIHandler) SoftwareUpdateRefreshAutoCheckGUIHandler(value);
}

}  // namespace CoreWhiteLabel
