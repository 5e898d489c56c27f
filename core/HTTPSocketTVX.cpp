/*
 * Puts a thin layer over fw::HTTPSecureSocket. The constructor hooks the base socket's events and
 * passes them on to this class's own events of the same names, unless the socket is shut down or
 * nobody listens. Each Get and Post runs PrepareRequest first, so TLS, port and proxy are set
 * before the base call starts. The proxy comes from the stored preferences through two validators;
 * address and port are set together or cleared together. WillBeDestroyed is the switch the event
 * relays share: CloseTVX and the destructor set it, and nothing sets it back.
 */
#include "core/HTTPSocketTVX.h"

#include "core/CorePreferences.h"
#include "core/GlobalMethods.h"
#include "core/UniversalExtension.h"
#include "framework/files/FolderItem.h"
#include "framework/net/URL.h"

#include <cctype>
#include <cmath>



HTTPSocketTVX::HTTPSocketTVX() {
  SSLEnabled = false;

  using Base = fw::HTTPSecureSocket;
  // This class declares events with the same names, which hide the base ones, so the Base:: prefix
  // is what reaches the socket's own event. Without a handler the answer is false, and name and
  // password stay as they came in.
  Base::AuthenticationRequired = [this](const std::string&, const fw::InternetHeaders& headers,
                                        std::string& name, std::string& password) {
    if (WillBeDestroyed || !AuthenticationRequired.IsImplemented()) return false;
    return AuthenticationRequired(headers, name, password);
  };
  Base::Connected = [this] {
    if (WillBeDestroyed || !Connected.IsImplemented()) return;
    Connected();
  };
  Base::DownloadComplete = [this](const std::string& url, int32_t status, const fw::InternetHeaders& headers,
                                  const fw::Ref<fw::FolderItem>& file) {
    if (WillBeDestroyed || !DownloadComplete.IsImplemented()) return;
    DownloadComplete(url, status, headers, file);
  };
  Base::Error = [this](int32_t code) {
    if (WillBeDestroyed || !Error.IsImplemented()) return;
    Error(code);
  };
  Base::HeadersReceived = [this](const fw::InternetHeaders& headers, int32_t status) {
    if (WillBeDestroyed || !HeadersReceived.IsImplemented()) return;
    HeadersReceived(headers, status);
  };
  Base::PageReceived = [this](const std::string& url, int32_t status, const fw::InternetHeaders& headers,
                              const fw::EncodedString& content) {
    if (WillBeDestroyed || !PageReceived.IsImplemented()) return;
    // The outgoing event carries a plain std::string without an encoding, so the conversion has to
    // happen here, while the content still knows its own.
    fw::EncodedString text = UniversalExtension::EnsureUTF8EncodingTVX(content);
    PageReceived(url, status, headers, text.Bytes);
  };
  Base::ReceiveProgress = [this](int64_t received, int64_t total, const std::string& data) {
    if (WillBeDestroyed || !ReceiveProgress.IsImplemented()) return;
    ReceiveProgress(received, total, data);
  };
  Base::SendProgress = [this](int64_t sent, int64_t left) {
    if (WillBeDestroyed || !SendProgress.IsImplemented()) return false;
    return SendProgress(sent, left);
  };
}

HTTPSocketTVX::~HTTPSocketTVX() {
  if (!WillBeDestroyed) {
    // Set before the close, so that an event the close itself raises is dropped by the relays
    // above. After CloseTVX the flag is already set and nothing is closed twice.
    WillBeDestroyed = true;
    // Qualified: a subclass's overrides are gone by now.
    fw::HTTPSecureSocket::Close();
  }
}

void HTTPSocketTVX::PrepareRequest(const std::string& url) {
  // The socket reads the same answer again and refuses an https address
  // that this leaves plain ("https:18480/pkg" names no host).
  SSLEnabled = fw::URL::IsHttpsWithHost(url);
  // Chosen anew for each request: a socket used for https and then for http goes back from 443 to
  // 80, and a Port the caller set beforehand is overwritten.
  Port = SSLEnabled ? 443 : 80;
  // Virtual, so a subclass that overrides SetProxyTVX decides the proxy for these requests too.
  SetProxyTVX();
}

void HTTPSocketTVX::Get(const std::string& url) {
  PrepareRequest(url);
  // The qualified name matters in all the Get and Post overloads: an unqualified call would pick
  // this override again and never return.
  fw::HTTPSecureSocket::Get(url);
}

void HTTPSocketTVX::Get(const std::string& url, const fw::Ref<fw::FolderItem>& file) {
  PrepareRequest(url);
  fw::HTTPSecureSocket::Get(url, file);
}

bool HTTPSocketTVX::Get(const std::string& url, const fw::Ref<fw::FolderItem>& file, int32_t timeoutSeconds) {
  PrepareRequest(url);
  return fw::HTTPSecureSocket::Get(url, file, timeoutSeconds);
}

std::string HTTPSocketTVX::Get(const std::string& url, int32_t timeoutSeconds) {
  PrepareRequest(url);
  return fw::HTTPSecureSocket::Get(url, timeoutSeconds);
}

void HTTPSocketTVX::Post(const std::string& url) {
  PrepareRequest(url);
  fw::HTTPSecureSocket::Post(url);
}

void HTTPSocketTVX::Post(const std::string& url, const fw::Ref<fw::FolderItem>& file) {
  PrepareRequest(url);
  fw::HTTPSecureSocket::Post(url, file);
}

bool HTTPSocketTVX::Post(const std::string& url, const fw::Ref<fw::FolderItem>& file, int32_t timeoutSeconds) {
  PrepareRequest(url);
  return fw::HTTPSecureSocket::Post(url, file, timeoutSeconds);
}

std::string HTTPSocketTVX::Post(const std::string& url, int32_t timeoutSeconds) {
  PrepareRequest(url);
  return fw::HTTPSecureSocket::Post(url, timeoutSeconds);
}

void HTTPSocketTVX::Connect() {
  // Only the proxy is refreshed here; SSLEnabled and Port stay as they were last set.
  SetProxyTVX();
  fw::HTTPSecureSocket::Connect();
}

void HTTPSocketTVX::SetProxyTVX() { ApplyProxyPreferences(*this); }

void HTTPSocketTVX::ApplyProxyPreferences(fw::HTTPSecureSocket& socket) {
  std::string address;
  // Zero fails IsProxyPort, so a switched-off proxy falls into the clearing branch below without a
  // test of its own.
  double port = 0;
  if (CorePreferences::GetPrefsBoolValue("ProxyEnabled", "", false)) {
    address = CorePreferences::GetPrefsStrValue("ProxyAddress", false);
    // A stored fraction counts by its whole part, as it always has.
    port = std::trunc(CorePreferences::GetPrefsNumberValue("ProxyPort", ""));
  }
  // The range check must come before the cast below, because converting a NaN or a far too large
  // double to int32_t is undefined. A stored 8080.9 arrives here as 8080 and passes; 0.5 arrives
  // as 0 and clears the proxy.
  if (IsProxyPort(port) && IsProxyAddress(address)) {
    socket.HTTPProxyAddress = address;
    socket.HTTPProxyPort = static_cast<int32_t>(port);
  } else {
    // A proxy switched off (or left without a usable address or port) stops
    // being used at once, also by the sockets that live for the whole run.
    socket.HTTPProxyAddress.clear();
    socket.HTTPProxyPort = 0;
  }
}

bool HTTPSocketTVX::IsProxyPort(double port) {
  // The last test is for callers that pass a number as it was typed: 8080.5 is refused here, while
  // ApplyProxyPreferences has already cut the fraction off.
  return std::isfinite(port) && port >= 1 && port <= 65535 && std::trunc(port) == port;
}

bool HTTPSocketTVX::IsProxyAddress(std::string_view address) {
  if (address.empty() || address.size() > 253) return false;
  auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  // One colon anywhere makes the text an IPv6 candidate, which is how a host with a port is
  // refused: "host:80" fails on the letter h, and "cafe:80", though all hex, has fewer than two
  // colons.
  if (address.find(':') != std::string_view::npos) {
    // An IPv6 literal, bare or in brackets: hex groups, colons and at most
    // one "::", an IPv4 tail allowed.
    std::string_view v6 = address;
    if (v6.front() == '[') {
      if (v6.back() != ']') return false;
      v6 = v6.substr(1, v6.size() - 2);
    }
    // The shortest form accepted is "::"; "[:]" leaves a single colon and stops here.
    if (v6.size() < 2) return false;
    int colons = 0;
    for (char c : v6) {
      if (c == ':') {
        ++colons;
      } else if (!isHex(c) && c != '.') {
        return false;
      }
    }
    const size_t doubleColon = v6.find("::");
    // The second search starts one character on, so it finds a separate second pair as in
    // "a::b::c" and also the overlapping one in ":::".
    if (doubleColon != std::string_view::npos && v6.find("::", doubleColon + 1) != std::string_view::npos)
      return false;
    // Eight full groups have seven colons between them, and the shortest forms, such as "::1",
    // have two.
    return colons >= 2 && colons <= 7 && v6.find(":::") == std::string_view::npos;
  }
  // A host name (an IPv4 literal is one too): labels of letters, digits and
  // hyphens, 1 to 63 long, no hyphen at either end.
  size_t start = 0;
  // The bound includes address.size() so that a trailing dot is seen: for "a." the second round
  // starts at 2, finds an empty label and refuses. For "a.b" the second label ends at the end of
  // the text, and the break leaves the loop.
  while (start <= address.size()) {
    size_t dot = address.find('.', start);
    if (dot == std::string_view::npos) dot = address.size();
    const std::string_view label = address.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    start = dot + 1;
    if (dot == address.size()) break;
  }
  return true;
}

void HTTPSocketTVX::CloseTVX() {
  // First, so that events raised by Disconnect or Close no longer reach a handler. It also tells
  // the destructor that the closing is done.
  WillBeDestroyed = true;
  if (IsConnected()) Disconnect();
  Close();
}
