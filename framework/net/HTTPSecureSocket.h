#pragma once
// The framework's HTTP(S) client socket. It carries one request at a time.
// Asynchronous requests return at once and report on the main thread through
// the events below; synchronous ones block the caller up to a time-out and
// raise no event. Redirections are not followed: a 3xx reply is handed over
// like any other.
//
// Certificates and host names are always verified; a failed check ends the
// request with SocketErrors::SecureConnectionError. Credentials that a
// handler supplies on a 401 or 407 go out only over TLS (to a proxy, only
// when it runs on this machine); otherwise the request fails with
// SocketErrors::InsecureCredentials and the credentials are dropped.
//
// Event order of an asynchronous request: Connected once the connection
// stands; AuthenticationRequired / ProxyAuthenticationRequired for a 401 /
// 407 reply; HeadersReceived; ReceiveProgress for every piece of the body;
// then DownloadComplete (request with a file) or PageReceived (without).
// A request that fails before its connection stands raises Error alone. Once
// a reply stands (HeadersReceived), a transfer that breaks off before the
// body is whole (the connection fails, fewer bytes than announced, or the
// idle time-out) is an Error, never a complete page or download; so is a
// reply over the size limit. A secure HTTP/1 reply with neither a length nor
// chunks, whose end only the closing connection marks, counts as broken off
// too (LostConnection): the toolkit cannot tell its TLS close_notify from a
// bare TCP close that cut it short. A connection that closes before any reply
// completes the request with status 0.

#include "framework/base/Event.h"
#include "framework/net/InternetHeaders.h"
#include "framework/base/Ref.h"
#include "framework/net/SocketErrors.h"
#include "framework/base/TextEncoding.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fw {

class Dictionary;
class FolderItem;

class HTTPSecureSocket {
 public:
  using FormData = std::vector<std::pair<std::string, std::string>>;

  HTTPSecureSocket();
  // Ends a running request without raising any event. Subclasses that must
  // do more on shut-down do it before the last reference goes: the
  // destructor calls nothing virtual.
  virtual ~HTTPSecureSocket();
  HTTPSecureSocket(const HTTPSecureSocket&) = delete;
  HTTPSecureSocket& operator=(const HTTPSecureSocket&) = delete;

  // Runs on every socket as each request starts, before the settings below
  // are read: where the program keeps settings that every request must
  // follow at once (the user's proxy), whatever socket makes it.
  static inline std::function<void(HTTPSecureSocket& socket)> BeforeEachRequest;

  // Read when a request starts.
  bool SSLEnabled = false;
  // Used when the URL names no port.
  int32_t Port = 80;
  // A non-empty address sends the request through this HTTP proxy
  // (secure requests are tunnelled).
  std::string HTTPProxyAddress;
  int32_t HTTPProxyPort = 0;
  // True: a synchronous request lets every other event run while it waits.
  // False: it keeps user input back until it returns.
  bool Yield = false;
  // Longest body, in bytes, that a request without a file keeps in memory.
  int64_t PageSizeLimit = 16 * 1024 * 1024;
  // Longest body written to a file; 0 for no limit.
  int64_t DownloadSizeLimit = 0;
  // A request that goes this long without a sign of life (a byte received
  // or sent, the connection or a reply standing) has stalled: it ends with
  // SocketErrors::TimedOut. In milliseconds, at least 1.
  int32_t IdleTimeoutMilliseconds = 30000;
  // The longest a request may take from its start to its end, however
  // steadily bytes keep coming (a host that sends one byte a second never
  // stalls): past it the request ends with SocketErrors::TimedOut. In
  // milliseconds; 0 or less for no limit besides the idle time-out.
  int32_t DeadlineMilliseconds = 0;
  // A PEM file whose certificates this socket's secure requests trust
  // besides the system's roots (a service with a certificate of its own, as
  // on a test machine). Empty: the system's roots only. A file that cannot
  // be read adds nothing, so the request fails its certificate check unless
  // the system's roots vouch for the server.
  std::string TrustedRootsFile;
  // When set, TrustedRootsFile counts only for requests to this host (letter
  // case aside); every other host is checked against the system's roots.
  std::string TrustedRootsHost;

  // The URL is read once (URL::ParseHttp) and the request is built from that
  // reading. Its scheme must agree with SSLEnabled: an https address on a
  // plain socket, or an http one on a secure socket, ends the request with
  // SocketErrors::SchemeMismatch before anything is sent. An address without
  // a scheme, or with another one, goes as SSLEnabled says. A port written in
  // the URL wins over Port.
  virtual void Get(const std::string& url);
  // The body goes into file, which is created or emptied first. A nil file,
  // a folder or one that cannot be written ends the request with
  // SocketErrors::FileError and sends nothing.
  virtual void Get(const std::string& url, const Ref<FolderItem>& file);
  // Synchronous; true when the transfer ended without an error code. A
  // time-out of 0 or less waits as long as it takes.
  virtual bool Get(const std::string& url, const Ref<FolderItem>& file, int32_t timeoutSeconds);
  // Synchronous; the body, or "" when none arrived. A charset named by the
  // reply's Content-Type has been applied (the result is UTF-8).
  virtual std::string Get(const std::string& url, int32_t timeoutSeconds);
  // The same for POST, with the body set by SetFormData or SetPostContent.
  virtual void Post(const std::string& url);
  virtual void Post(const std::string& url, const Ref<FolderItem>& file);
  virtual bool Post(const std::string& url, const Ref<FolderItem>& file, int32_t timeoutSeconds);
  virtual std::string Post(const std::string& url, int32_t timeoutSeconds);

  // Called by every request as it opens its connection, after it has taken
  // the address, port and proxy it will use.
  virtual void Connect();
  // Ends the running request at once; it raises no further event.
  virtual void Disconnect();
  virtual void Close();

  // True from the start of a request until its last event.
  [[nodiscard]] bool IsConnected() const noexcept;
  // The code of the last failure (SocketErrors), 0 after a request that
  // ended without one.
  [[nodiscard]] int32_t LastErrorCode() const noexcept;
  [[nodiscard]] int32_t ErrorCode() const noexcept { return LastErrorCode(); }
  // Status and headers of the last reply (0 and none before one arrives).
  [[nodiscard]] int32_t HTTPStatusCode() const noexcept;
  [[nodiscard]] const InternetHeaders& PageHeaders() const noexcept;

  void SetRequestHeader(const std::string& name, const std::string& value);
  void ClearRequestHeaders();
  // The body of the next POSTs as an HTML form (application/x-www-form-urlencoded).
  void SetFormData(const FormData& form);
  // The same from a dictionary: its keys in their order, values as text.
  void SetFormData(const Dictionary& form);
  [[nodiscard]] static std::string EncodeFormData(const FormData& form);
  // The body of the next POSTs as it stands, with its MIME type.
  void SetPostContent(const std::string& content, const std::string& contentType);
  void SetRequestContent(const std::string& content, const std::string& contentType) {
    SetPostContent(content, contentType);
  }

  // Answer true with name and password filled in to repeat the request with
  // them; false lets the 401 / 407 reply go on like any other. When a proxy
  // refuses to open the tunnel of a secure request, its 407 is no reply of
  // this request: the handler gets the proxy's realm but no headers.
  Event<bool(const std::string& realm, const InternetHeaders& headers, std::string& name,
             std::string& password)>
      AuthenticationRequired;
  Event<bool(const std::string& realm, const InternetHeaders& headers, std::string& name,
             std::string& password)>
      ProxyAuthenticationRequired;
  Event<void()> Connected;
  // After the file has been closed. Status 0 and no headers when the
  // connection ended before a reply came.
  Event<void(const std::string& url, int32_t httpStatus, const InternetHeaders& headers,
             const Ref<FolderItem>& file)>
      DownloadComplete;
  Event<void(int32_t code)> Error;
  Event<void(const InternetHeaders& headers, int32_t httpStatus)> HeadersReceived;
  // The body tagged with the charset its Content-Type names, untagged when it
  // names none (or one the framework does not know).
  Event<void(const std::string& url, int32_t httpStatus, const InternetHeaders& headers,
             const EncodedString& content)>
      PageReceived;
  // bytesReceived counts the body so far, this piece included; totalBytes is
  // the announced length, 0 when none was announced.
  Event<void(int64_t bytesReceived, int64_t totalBytes, const std::string& newData)> ReceiveProgress;
  // Answer true to stop sending (the request ends as by Disconnect).
  Event<bool(int64_t bytesSent, int64_t bytesLeft)> SendProgress;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
