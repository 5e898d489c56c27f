#pragma once
// The program's HTTP(S) client: every request the library makes goes through
// it. Before each request it chooses TLS and the port from the URL
// (fw::URL::IsHttpsWithHost: TLS on port 443; anything else: plain HTTP on
// port 80, which the socket refuses for an address whose scheme is https) and applies the user's proxy preferences. It relays the
// socket's events as its own, with a page's text made UTF-8.
//
// CloseTVX shuts the socket down for good: none of its eight events reaches a
// handler afterwards (the socket's ProxyAuthenticationRequired still does).
// Owners call CloseTVX before they let go of a socket; the destructor only
// ends a request still running, without calling anything virtual.

#include "framework/net/HTTPSecureSocket.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {
class FolderItem;
}

class HTTPSocketTVX : public fw::HTTPSecureSocket {
 public:
  HTTPSocketTVX();
  ~HTTPSocketTVX() override;

  void Get(const std::string& url) override;
  void Get(const std::string& url, const fw::Ref<fw::FolderItem>& file) override;
  bool Get(const std::string& url, const fw::Ref<fw::FolderItem>& file, int32_t timeoutSeconds) override;
  std::string Get(const std::string& url, int32_t timeoutSeconds) override;
  void Post(const std::string& url) override;
  void Post(const std::string& url, const fw::Ref<fw::FolderItem>& file) override;
  bool Post(const std::string& url, const fw::Ref<fw::FolderItem>& file, int32_t timeoutSeconds) override;
  std::string Post(const std::string& url, int32_t timeoutSeconds) override;

  // Applies the proxy preferences again, as the request opens its connection.
  void Connect() override;

  // Applies "ProxyEnabled", "ProxyAddress" and "ProxyPort" to the socket.
  // When they do not name a usable proxy (switched off, no address, port 0),
  // the socket goes direct.
  virtual void SetProxyTVX();

  // The proxy preferences applied to any socket: a proxy that is switched
  // on with a usable address and port, else none. Start-up makes every
  // request of the run do this first (fw::HTTPSecureSocket::BeforeEachRequest).
  static void ApplyProxyPreferences(fw::HTTPSecureSocket& socket);
  // A port a proxy can listen on: a whole number from 1 to 65535.
  [[nodiscard]] static bool IsProxyPort(double port);
  // A host name or an IPv4 or IPv6 literal; nothing else (no scheme, path,
  // port or user).
  [[nodiscard]] static bool IsProxyAddress(std::string_view address);
  // Shuts the socket down for good (see above).
  virtual void CloseTVX();

  // The socket's events of the same names, as this class passes them on.
  fw::Event<bool(const fw::InternetHeaders& headers, std::string& name, std::string& password)>
      AuthenticationRequired;
  fw::Event<void()> Connected;
  fw::Event<void(const std::string& url, int32_t httpStatus, const fw::InternetHeaders& headers,
                 const fw::Ref<fw::FolderItem>& file)>
      DownloadComplete;
  fw::Event<void(int32_t code)> Error;
  fw::Event<void(const fw::InternetHeaders& headers, int32_t httpStatus)> HeadersReceived;
  // content is UTF-8.
  fw::Event<void(const std::string& url, int32_t httpStatus, const fw::InternetHeaders& headers,
                 const std::string& content)>
      PageReceived;
  fw::Event<void(int64_t bytesReceived, int64_t totalBytes, const std::string& newData)> ReceiveProgress;
  fw::Event<bool(int64_t bytesSent, int64_t bytesLeft)> SendProgress;

 private:
  void PrepareRequest(const std::string& url);

  bool WillBeDestroyed = false;
};
