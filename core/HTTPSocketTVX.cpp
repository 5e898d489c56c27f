#include "core/HTTPSocketTVX.h"

#include "core/CorePreferences.h"
#include "core/GlobalMethods.h"
#include "core/UniversalExtension.h"
#include "framework/FolderItem.h"

#include <cmath>
#include <limits>

namespace {

// "ProxyPort" truncated toward zero; 0 for what no port can be.
int32_t ProxyPortFrom(double value) {
  if (!std::isfinite(value)) return 0;
  double whole = std::trunc(value);
  if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(whole);
}

}  // namespace

HTTPSocketTVX::HTTPSocketTVX() {
  SSLEnabled = false;

  using Base = fw::HTTPSecureSocket;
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
    WillBeDestroyed = true;
    // Qualified: a subclass's overrides are gone by now.
    fw::HTTPSecureSocket::Close();
  }
}

void HTTPSocketTVX::PrepareRequest(const std::string& url) {
  SSLEnabled = GlobalMethods::LeftMatchTVX(url, "https://");
  Port = SSLEnabled ? 443 : 80;
  SetProxyTVX();
}

void HTTPSocketTVX::Get(const std::string& url) {
  PrepareRequest(url);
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
  SetProxyTVX();
  fw::HTTPSecureSocket::Connect();
}

void HTTPSocketTVX::SetProxyTVX() {
  std::string address;
  int32_t port = 0;
  if (CorePreferences::GetPrefsBoolValue("ProxyEnabled", "", false)) {
    address = CorePreferences::GetPrefsStrValue("ProxyAddress", false);
    port = ProxyPortFrom(CorePreferences::GetPrefsNumberValue("ProxyPort", ""));
  }
  if (port != 0 && !address.empty()) {
    HTTPProxyAddress = address;
    HTTPProxyPort = port;
  } else {
    // A proxy switched off (or left without address or port) stops being
    // used at once, also by the sockets that live for the whole run.
    HTTPProxyAddress.clear();
    HTTPProxyPort = 0;
  }
}

void HTTPSocketTVX::CloseTVX() {
  WillBeDestroyed = true;
  if (IsConnected()) Disconnect();
  Close();
}
