#include "framework/net/HTTPSecureSocket.h"

#include "framework/system/Application.h"
#include "framework/base/Dictionary.h"
#include "framework/net/HTTPSecureSocket_p.h"
#include "framework/files/FolderItem.h"
#include "framework/base/QtText_p.h"
#include "framework/base/Text.h"
#include "framework/system/Thread.h"
#include "framework/net/URL.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#endif

#include <algorithm>
#include <set>
#include <optional>

namespace fw {

namespace {

struct Credentials {
  std::string name;
  std::string password;
  friend bool operator==(const Credentials&, const Credentials&) = default;
};

// Names under ".invalid" can never resolve; they are answered here, so that
// not even a DNS query leaves the machine for them.
bool IsReservedInvalidName(const std::string& host) {
  return AsciiEndsWith(host, ".invalid") || AsciiEndsWith(host, ".invalid.") ||
         host == "invalid";
}

bool IsLoopbackHost(const std::string& host) {
  if (host.empty()) return false;
  QString h = detail::ToQString(host);
  if (h.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress address;
  return address.setAddress(h) && address.isLoopback();
}

// The URL the request goes to, built from one reading of the text: the
// scheme must agree with SSLEnabled (an https address never goes out in
// the clear, an http one never pretends to be secure); the port comes from
// the URL when it names one.
struct Target {
  QUrl url;
  int32_t error = SocketErrors::NoError;
};

Target MakeTarget(const std::string& given, bool secure, int32_t defaultPort) {
  Target t;
  const URL::HttpAddress address = URL::ParseHttp(given);
  if ((address.scheme == "https" && !secure) || (address.scheme == "http" && secure)) {
    t.error = SocketErrors::SchemeMismatch;
    return t;
  }
  if (!address.valid) {
    t.error = address.badPort ? SocketErrors::InvalidPortError : SocketErrors::ProtocolError;
    return t;
  }
  if (address.host.empty()) {
    t.error = SocketErrors::NameResolutionError;
    return t;
  }
  int32_t port = address.port;
  if (port == -1) {
    if (defaultPort < 1 || defaultPort > 65535) {
      t.error = SocketErrors::InvalidPortError;
      return t;
    }
    port = defaultPort;
  }
  const bool literal6 = address.host.find(':') != std::string::npos;
  const std::string host = literal6 ? "[" + address.host + "]" : address.host;
  t.url = QUrl(detail::ToQString((secure ? "https://" : "http://") + host + ":" + std::to_string(port) +
                                 address.target),
               QUrl::TolerantMode);
  if (!t.url.isValid() || t.url.host().isEmpty()) t.error = SocketErrors::ProtocolError;
  return t;
}

int32_t CodeFor(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
      return SocketErrors::LostConnection;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
      return SocketErrors::NameResolutionError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
      return SocketErrors::TimedOut;
    case QNetworkReply::SslHandshakeFailedError:
      return SocketErrors::SecureConnectionError;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
      return SocketErrors::OpenDriverError;
    default:
      return SocketErrors::ProtocolError;
  }
}

// The connection itself failed (the transfer did not end as HTTP ends it),
// as against an error status that the toolkit also reports as an error.
bool BrokeOff(QNetworkReply::NetworkError error) {
  const int e = static_cast<int>(error);
  return (e >= 1 && e <= 199) || error == QNetworkReply::ProtocolFailure;
}

// A reply whose body ends only where the connection ends: no length, no
// chunks, over HTTP/1 (HTTP/2 frames every body itself). Over TLS only the
// close_notify alert tells such a body whole from one an attacker cut
// short with a bare TCP close, and the toolkit does not say which of the
// two ended the connection, so a secure request never takes one as whole.
// A length frames the body only when it is one: digits and nothing else
// ("abc" or "" is read as no length, and the body then ends at the close).
bool HasValidLength(const InternetHeaders& headers) {
  if (!headers.Has("Content-Length")) return false;
  const std::string length = Trim(headers.Value("Content-Length"));
  return !length.empty() && std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EndsOnlyAtTheClose(const InternetHeaders& headers, int32_t status, bool http2) {
  if (http2 || status < 200 || status == 204 || status == 304) return false;
  if (HasValidLength(headers)) return false;
  return detail::ToQString(headers.Value("Transfer-Encoding"))
             .indexOf(QStringLiteral("chunked"), 0, Qt::CaseInsensitive) < 0;
}

// The realm="..." parameter of a challenge, "" when there is none.
std::string RealmOf(const std::string& challenge) {
  QString c = detail::ToQString(challenge);
  int at = c.indexOf(QStringLiteral("realm="), 0, Qt::CaseInsensitive);
  if (at < 0) return {};
  at += 6;
  if (at < c.size() && c[at] == u'"') {
    int close = c.indexOf(u'"', at + 1);
    return detail::ToStdString(c.mid(at + 1, close < 0 ? -1 : close - at - 1));
  }
  int stop = c.indexOf(u',', at);
  return detail::ToStdString(c.mid(at, stop < 0 ? -1 : stop - at).trimmed());
}

std::optional<TextEncoding> CharsetOf(const InternetHeaders& headers) {
  QString type = detail::ToQString(headers.Value("Content-Type"));
  for (const QString& part : type.split(u';')) {
    QString p = part.trimmed();
    if (p.startsWith(QStringLiteral("charset="), Qt::CaseInsensitive)) {
      QString name = p.mid(8).trimmed();
      if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) name = name.mid(1, name.size() - 2);
      return TextEncoding::FromInternetName(detail::ToStdString(name));
    }
  }
  return std::nullopt;
}

}  // namespace

#if QT_CONFIG(ssl)
namespace detail {

QSslConfiguration SecureConfigurationFor(const std::string& host, const std::string& rootsFile,
                                         const std::string& rootsHost) {
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (rootsFile.empty()) return ssl;
  if (!rootsHost.empty() &&
      detail::ToQString(host).compare(detail::ToQString(rootsHost), Qt::CaseInsensitive) != 0)
    return ssl;
  // Any certificate set here stops the toolkit from finding the system's
  // roots on its own, so they are named here too: the extra file adds to
  // them, it never takes their place. Read once: they do not change while
  // the program runs.
  static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
  QList<QSslCertificate> roots = systemRoots;
  roots += ssl.caCertificates();
  roots += QSslCertificate::fromPath(detail::ToQString(rootsFile), QSsl::Pem,
                                     QSslCertificate::PatternSyntax::FixedString);
  ssl.setCaCertificates(roots);
  return ssl;
}

}  // namespace detail
#endif

struct HTTPSecureSocket::Impl {
  struct Request {
    std::string url;
    QByteArray verb;
    QByteArray body;
    QNetworkRequest request;
    QNetworkProxy proxy{QNetworkProxy::NoProxy};
    bool secure = false;
    bool loopbackProxy = false;
    bool sync = false;
    Ref<FolderItem> file;
    std::unique_ptr<QFile> out;
    int64_t limit = 0;

    bool connected = false;
    // Per attempt (a repeat with credentials starts them again).
    bool metaSeen = false;
    int64_t received = 0;
    int64_t total = 0;
    QByteArray page;

    std::optional<Credentials> serverCredentials;
    std::optional<Credentials> proxyCredentials;
    bool serverCredentialsGiven = false;
    bool proxyCredentialsGiven = false;
    // The realm of a proxy that refused to open a tunnel: its 407 never
    // becomes a reply of ours, only the toolkit's challenge carries it.
    std::string tunnelRealm;
  };

  explicit Impl(HTTPSecureSocket& o) : owner(o), nam(new QNetworkAccessManager) {
    LiveSockets().insert(this);
    static const bool routineAdded = (qAddPostRoutine(EndAllManagers), true);
    (void)routineAdded;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, &guard, [this] {
      if (req && reply) Fail(SocketErrors::TimedOut);
    });
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &guard, [this] {
      if (req) Fail(SocketErrors::TimedOut);
    });
    nam->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QObject::connect(nam, &QNetworkAccessManager::authenticationRequired, &guard,
                     [this](QNetworkReply* r, QAuthenticator* a) { 
                       if (!req || r != reply || !req->secure || !req->serverCredentials ||
                           req->serverCredentialsGiven)
                         return;
                       req->serverCredentialsGiven = true;
                       a->setUser(detail::ToQString(req->serverCredentials->name));
                       a->setPassword(detail::ToQString(req->serverCredentials->password));
                     });
    QObject::connect(nam, &QNetworkAccessManager::proxyAuthenticationRequired, &guard,
                     [this](const QNetworkProxy&, QAuthenticator* a) {
                       if (req) req->tunnelRealm = detail::ToStdString(a->realm());
                       if (!req || !req->loopbackProxy || !req->proxyCredentials ||
                           req->proxyCredentialsGiven)
                         return;
                       req->proxyCredentialsGiven = true;
                       a->setUser(detail::ToQString(req->proxyCredentials->name));
                       a->setPassword(detail::ToQString(req->proxyCredentials->password));
                     });
  }

  ~Impl() {
    LiveSockets().erase(this);
    *alive = false;
    Abort();
    // The manager may be in the middle of emitting (a handler dropped the
    // last reference to the socket), so it goes once control is back in the loop.
    if (!nam) return;
    if (QCoreApplication::instance()) {
      nam->deleteLater();
    } else {
      delete nam;
    }
  }

  // Every socket alive; the set itself is never destroyed, so sockets that
  // outlive the application (static ones) still find it.
  static std::set<Impl*>& LiveSockets() {
    static auto* sockets = new std::set<Impl*>;
    return *sockets;
  }

  // Runs as the application object goes, while the toolkit's TLS backend
  // still exists: a manager ended later (a static socket's) stops its
  // connection thread after the backend is gone, and the toolkit complains
  // that there is none. Requests end here; a socket used afterwards fails.
  static void EndAllManagers() {
    for (Impl* impl : LiveSockets()) {
      impl->Abort();
      delete impl->nam;
      impl->nam = nullptr;
    }
    // Managers of sockets already gone wait for a loop that will not run again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Runs a handler; false when the socket died or the request was replaced
  // or ended meanwhile, so the caller must stop touching it.
  template <class F>
  bool Raise(F&& f) {
    auto token = alive;
    auto gen = generation;
    Dispatch(std::forward<F>(f));
    return *token && gen == generation && req;
  }

  bool Start(QByteArray verb, const std::string& url, bool toFile, const Ref<FolderItem>& file, bool sync);
  void Send();
  void Detach();
  void Abort();
  void Fail(int32_t code);
  void Complete();
  void Retry();

  bool OnConnected();
  void Alive();
  void OnUploadProgress(qint64 sent, qint64 total);
  void OnMetaData();
  void OnReadyRead();
  void OnFinished();
  bool Deliver(const QByteArray& chunk);
  bool HandleChallenge(bool proxy);
  bool RaiseHeaders();

  std::string RunSync(QByteArray verb, const std::string& url, bool toFile, const Ref<FolderItem>& file,
                      int32_t timeoutSeconds, bool& ok);

  HTTPSecureSocket& owner;
  QNetworkAccessManager* nam;
  QObject guard;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  uint64_t generation = 0;

  InternetHeaders requestHeaders;
  QByteArray postBody;
  QByteArray postType;

  int32_t lastError = 0;
  int32_t status = 0;
  InternetHeaders headers;
  bool headersRaised = false;

  std::unique_ptr<Request> req;
  QPointer<QNetworkReply> reply;
  // Restarted by every sign of life of the transfer; when it runs out the
  // request has stalled and fails.
  QTimer idle;
  // Runs from the start of a request (its repeats with credentials
  // included); when it runs out the request has taken too long and fails.
  QTimer deadline;

  // The outcome of a synchronous request, for its waiting loop.
  QEventLoop* waitLoop = nullptr;
  bool syncDone = false;
  bool syncOk = false;
  std::string syncBody;
};

bool HTTPSecureSocket::Impl::Start(QByteArray verb, const std::string& url, bool toFile,
                                   const Ref<FolderItem>& file, bool sync) {
  Abort();
  lastError = SocketErrors::NoError;
  status = 0;
  headers.Clear();
  headersRaised = false;
  syncDone = false;
  syncOk = false;
  syncBody.clear();

  if (BeforeEachRequest) BeforeEachRequest(owner);
  auto r = std::make_unique<Request>();
  r->url = url;
  r->verb = std::move(verb);
  r->sync = sync;
  r->file = file;
  r->secure = owner.SSLEnabled;
  r->limit = toFile ? owner.DownloadSizeLimit : owner.PageSizeLimit;

  Target target = MakeTarget(url, r->secure, owner.Port);
  int32_t code = target.error;
  if (!code && !owner.HTTPProxyAddress.empty()) {
    if (owner.HTTPProxyPort < 1 || owner.HTTPProxyPort > 65535) {
      code = SocketErrors::InvalidPortError;
    } else {
      r->proxy = QNetworkProxy(QNetworkProxy::HttpProxy, detail::ToQString(owner.HTTPProxyAddress),
                               static_cast<quint16>(owner.HTTPProxyPort));
      r->loopbackProxy = IsLoopbackHost(owner.HTTPProxyAddress);
    }
  } else if (!code && IsReservedInvalidName(detail::ToStdString(target.url.host()))) {
    code = SocketErrors::NameResolutionError;
  }
  if (!code && toFile) {
    // A download without a file to go to must not quietly become a page.
    if (!file || file->IsFolder()) {
      code = SocketErrors::FileError;
    } else {
      r->out = std::make_unique<QFile>(detail::ToQString(file->NativePath()));
      if (!r->out->open(QIODevice::WriteOnly | QIODevice::Truncate)) code = SocketErrors::FileError;
    }
  }
  if (!code && !nam) code = SocketErrors::OpenDriverError;
  if (code) {
    lastError = code;
    if (sync) return false;
    // The caller hears of it the way it hears of everything: from the loop.
    auto gen = ++generation;
    QTimer::singleShot(0, &guard, [this, gen, code] {
      if (gen != generation || req) return;
      Raise([&] { owner.Error(code); });
    });
    return false;
  }

  QNetworkRequest q(target.url);
  q.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  q.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  q.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  q.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
#if QT_CONFIG(ssl)
  QSslConfiguration ssl = detail::SecureConfigurationFor(detail::ToStdString(target.url.host()), owner.TrustedRootsFile,
                                                         owner.TrustedRootsHost);
  q.setSslConfiguration(ssl);
#endif
  // Bodies are counted and limited as they travel; no transparent inflation.
  q.setRawHeader("Accept-Encoding", "identity");
  for (int32_t i = 0; i < requestHeaders.Count(); ++i) {
    q.setRawHeader(detail::ToQByteArray(requestHeaders.Name(i)),
                   detail::ToQByteArray(requestHeaders.ValueAt(i)));
  }
  if (r->verb == "POST") {
    r->body = postBody;
    if (!requestHeaders.Has("Content-Type")) {
      q.setHeader(QNetworkRequest::ContentTypeHeader,
                  postType.isEmpty() ? QByteArray("application/x-www-form-urlencoded") : postType);
    }
  }
  r->request = q;

  ++generation;
  req = std::move(r);
  auto token = alive;
  auto gen = generation;
  try {
    owner.Connect();
  } catch (...) {
    if (*token && gen == generation) Abort();
    throw;
  }
  if (!*token || gen != generation || !req) return false;
  if (owner.DeadlineMilliseconds > 0) deadline.start(owner.DeadlineMilliseconds);
  Send();
  return true;
}

void HTTPSecureSocket::Impl::Send() {
  req->metaSeen = false;
  req->received = 0;
  req->total = 0;
  req->page.clear();
  status = 0;
  headers.Clear();
  headersRaised = false;

  nam->setProxy(req->proxy);
  reply = req->verb == "GET" ? nam->get(req->request)
                             : nam->sendCustomRequest(req->request, req->verb, req->body);
  QNetworkReply* r = reply;
  QObject::connect(r, &QNetworkReply::encrypted, &guard, [this] { OnConnected(); });
  QObject::connect(r, &QNetworkReply::requestSent, &guard, [this] { OnConnected(); });
  QObject::connect(r, &QNetworkReply::uploadProgress, &guard,
                   [this](qint64 sent, qint64 total) { OnUploadProgress(sent, total); });
  QObject::connect(r, &QNetworkReply::metaDataChanged, &guard, [this] { OnMetaData(); });
  QObject::connect(r, &QNetworkReply::readyRead, &guard, [this] { OnReadyRead(); });
  QObject::connect(r, &QNetworkReply::finished, &guard, [this] { OnFinished(); });
  QObject::connect(r, &QNetworkReply::downloadProgress, &guard, [this](qint64, qint64) { Alive(); });
  Alive();
}

void HTTPSecureSocket::Impl::Alive() {
  idle.start(std::max<int32_t>(owner.IdleTimeoutMilliseconds, 1));
}

void HTTPSecureSocket::Impl::Detach() {
  idle.stop();
  if (reply) {
    QNetworkReply* r = reply;
    reply = nullptr;
    QObject::disconnect(r, nullptr, &guard, nullptr);
    // A reply that already failed (a declined challenge, say) is only closed:
    // aborting it would report a second error.
    if (r->error() == QNetworkReply::NoError) {
      r->abort();
    } else {
      r->close();
    }
    r->deleteLater();
  }
}

void HTTPSecureSocket::Impl::Abort() {
  ++generation;
  deadline.stop();
  Detach();
  if (req && req->out) req->out->close();
  req.reset();
  if (waitLoop) waitLoop->quit();
}

void HTTPSecureSocket::Impl::Fail(int32_t code) {
  deadline.stop();
  Detach();
  std::unique_ptr<Request> r = std::move(req);
  if (r->out) r->out->close();
  lastError = code;
  if (r->sync) {
    syncDone = true;
    syncOk = false;
    if (waitLoop) waitLoop->quit();
    return;
  }
  Dispatch([&] { owner.Error(code); });
}

void HTTPSecureSocket::Impl::Complete() {
  deadline.stop();
  Detach();
  std::unique_ptr<Request> r = std::move(req);
  bool written = true;
  if (r->out) {
    written = r->out->flush() && r->out->error() == QFileDevice::NoError;
    r->out->close();
  }
  if (!written) {
    lastError = SocketErrors::FileError;
    if (r->sync) {
      syncDone = true;
      if (waitLoop) waitLoop->quit();
    } else {
      Dispatch([&] { owner.Error(SocketErrors::FileError); });
    }
    return;
  }
  lastError = SocketErrors::NoError;
  std::optional<TextEncoding> charset = CharsetOf(headers);
  if (r->sync) {
    syncDone = true;
    syncOk = true;
    std::string bytes = detail::ToStdString(r->page);
    syncBody = charset ? charset->ToUTF8(bytes) : std::move(bytes);
    if (waitLoop) waitLoop->quit();
    return;
  }
  // Copies: a handler may start the next request on this socket at once.
  InternetHeaders replyHeaders = headers;
  int32_t replyStatus = status;
  if (r->file) {
    Dispatch([&] { owner.DownloadComplete(r->url, replyStatus, replyHeaders, r->file); });
  } else {
    EncodedString content{detail::ToStdString(r->page), charset};
    Dispatch([&] { owner.PageReceived(r->url, replyStatus, replyHeaders, content); });
  }
}

void HTTPSecureSocket::Impl::Retry() {
  Detach();
  // Basic credentials go with the repeated request itself; the toolkit's
  // own challenge handling still answers the schemes that need a round trip.
  auto basic = [](const Credentials& c) {
    return "Basic " + detail::ToQByteArray(c.name + ":" + c.password).toBase64();
  };
  if (req->serverCredentials) req->request.setRawHeader("Authorization", basic(*req->serverCredentials));
  // Only a plain request talks to the proxy itself; inside a tunnel this
  // header would reach the server, so there the toolkit answers the proxy.
  if (req->proxyCredentials && !req->secure) {
    req->request.setRawHeader("Proxy-Authorization", basic(*req->proxyCredentials));
  }
  if (req->out) {
    req->out->resize(0);
    req->out->seek(0);
  }
  Send();
}

bool HTTPSecureSocket::Impl::OnConnected() {
  if (!req) return false;
  Alive();
  if (req->connected) return true;
  req->connected = true;
  if (req->sync) return true;
  return Raise([&] { owner.Connected(); });
}

void HTTPSecureSocket::Impl::OnUploadProgress(qint64 sent, qint64 total) {
  // The toolkit also reports nothing sent as a request ends, one whose
  // connection was refused or whose certificate failed among them: only
  // bytes that went out show that a connection stands.
  if (sent <= 0) return;
  if (!OnConnected() || req->sync || total <= 0) return;
  bool stop = false;
  if (!Raise([&] { stop = owner.SendProgress(sent, total - sent); })) return;
  if (stop) Abort();
}

bool HTTPSecureSocket::Impl::RaiseHeaders() {
  if (headersRaised) return true;
  headersRaised = true;
  if (req->sync) return true;
  InternetHeaders copy = headers;
  int32_t code = status;
  return Raise([&] { owner.HeadersReceived(copy, code); });
}

void HTTPSecureSocket::Impl::OnMetaData() {
  if (!req || req->metaSeen || !reply) return;
  Alive();
  QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!code.isValid()) return;
  if (!OnConnected()) return;
  req->metaSeen = true;
  status = code.toInt();
  headers.Clear();
  for (const auto& [name, value] : reply->rawHeaderPairs()) {
    headers.AppendHeader(detail::ToStdString(name), detail::ToStdString(value));
  }
  req->total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
  if (!req->sync && (status == 401 || status == 407)) {
    if (HandleChallenge(status == 407)) return;
    if (!req) return;
  }
  if (req->limit > 0 && req->total > req->limit) {
    Fail(SocketErrors::ReplyTooLarge);
    return;
  }
  RaiseHeaders();
}

bool HTTPSecureSocket::Impl::HandleChallenge(bool proxy) {
  std::string realm = RealmOf(headers.Value(proxy ? "Proxy-Authenticate" : "WWW-Authenticate"));
  if (proxy && !headers.Has("Proxy-Authenticate")) realm = req->tunnelRealm;
  std::string name;
  std::string password;
  bool answer = false;
  InternetHeaders copy = headers;
  auto& event = proxy ? owner.ProxyAuthenticationRequired : owner.AuthenticationRequired;
  if (!Raise([&] { answer = event(realm, copy, name, password); })) return true;
  if (!answer) return false;
  bool safe = proxy ? req->loopbackProxy : req->secure;
  if (!safe) {
    Fail(SocketErrors::InsecureCredentials);
    return true;
  }
  Credentials offered{name, password};
  auto& current = proxy ? req->proxyCredentials : req->serverCredentials;
  // The same credentials were just turned down: asking again would only loop.
  if (current && *current == offered) return false;
  current = offered;
  (proxy ? req->proxyCredentialsGiven : req->serverCredentialsGiven) = false;
  Retry();
  return true;
}

bool HTTPSecureSocket::Impl::Deliver(const QByteArray& chunk) {
  if (chunk.isEmpty()) return true;
  QNetworkReply* attempt = reply;
  if (!req->metaSeen) {
    OnMetaData();
    // A challenge answered with credentials started a new attempt.
    if (!req || reply != attempt) return false;
  } else if (!RaiseHeaders()) {
    return false;
  }
  req->received += chunk.size();
  if (req->limit > 0 && req->received > req->limit) {
    Fail(SocketErrors::ReplyTooLarge);
    return false;
  }
  if (req->out) {
    if (req->out->write(chunk) != chunk.size()) {
      Fail(SocketErrors::FileError);
      return false;
    }
  } else {
    req->page.append(chunk);
  }
  if (req->sync) return true;
  int64_t received = req->received;
  int64_t total = req->total;
  std::string data = detail::ToStdString(chunk);
  return Raise([&] { owner.ReceiveProgress(received, total, data); });
}

void HTTPSecureSocket::Impl::OnReadyRead() {
  if (!req || !reply) return;
  QNetworkReply* attempt = reply;
  if (!OnConnected() || reply != attempt) return;
  if (!req->metaSeen) {
    OnMetaData();
    if (!req || reply != attempt) return;
  }
  Deliver(reply->readAll());
}

void HTTPSecureSocket::Impl::OnFinished() {
  if (!req || !reply) return;
  QNetworkReply* attempt = reply;
  if (reply->isReadable() && !Deliver(reply->readAll())) return;
  if (!req || reply != attempt) return;
  QNetworkReply::NetworkError error = reply->error();
  if (!req->metaSeen && error == QNetworkReply::ProxyAuthenticationRequiredError && !req->sync) {
    // A proxy that refused to open a tunnel without credentials: its answer
    // never became a reply of ours, so it is asked for here.
    status = 407;
    req->metaSeen = true;
    if (HandleChallenge(true) || !req) return;
  }
  const bool unframedSecure =
      req->metaSeen && req->secure &&
      EndsOnlyAtTheClose(headers, status, reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool());
  if (req->metaSeen && (BrokeOff(error) || (req->total > 0 && req->received < req->total) || unframedSecure)) {
    // The reply stood, then its transfer broke (or nothing shows that it
    // did not): what arrived is no page.
    if (!RaiseHeaders()) return;
    Fail(BrokeOff(error) ? CodeFor(error) : SocketErrors::LostConnection);
    return;
  }
  if (req->metaSeen || req->connected) {
    if (req->metaSeen && !RaiseHeaders()) return;
    Complete();
  } else {
    Fail(CodeFor(error));
  }
}

std::string HTTPSecureSocket::Impl::RunSync(QByteArray verb, const std::string& url, bool toFile,
                                            const Ref<FolderItem>& file, int32_t timeoutSeconds,
                                            bool& ok) {
  ok = false;
  if (!Start(std::move(verb), url, toFile, file, true)) return {};
  auto token = alive;
  auto gen = generation;
  // However the wait ends (also by the stop of a cooperative thread, which
  // unwinds through here), no request may outlive it.
  struct EndWait {
    Impl* self;
    std::shared_ptr<bool> token;
    ~EndWait() {
      if (!*token) return;
      self->waitLoop = nullptr;
      if (self->req && self->req->sync) self->Abort();
    }
  } endWait{this, token};

  QDeadlineTimer deadline = timeoutSeconds > 0
                                ? QDeadlineTimer(static_cast<qint64>(timeoutSeconds) * 1000)
                                : QDeadlineTimer(QDeadlineTimer::Forever);
  QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
  if (!owner.Yield) flags |= QEventLoop::ExcludeUserInputEvents;
  while (!syncDone) {
    if (deadline.hasExpired()) {
      Abort();
      lastError = SocketErrors::TimedOut;
      return {};
    }
    int slice = static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 20));
    if (Thread::Current()) {
      // A cooperative thread must not run a loop on its own stack; it gives
      // way, and the main loop moves the transfer on meanwhile.
      Thread::Sleep(slice);
    } else {
      QEventLoop loop;
      waitLoop = &loop;
      QTimer::singleShot(slice, &loop, &QEventLoop::quit);
      loop.exec(flags);
      if (!*token) return {};
      waitLoop = nullptr;
    }
    if (!*token) return {};
    if (gen != generation) {
      // Something run meanwhile replaced or ended this request.
      if (!syncDone && !lastError) lastError = SocketErrors::InvalidStateError;
      return {};
    }
  }
  ok = syncOk;
  return ok ? std::move(syncBody) : std::string();
}

// ---- HTTPSecureSocket -------------------------------------------------------

HTTPSecureSocket::HTTPSecureSocket() : impl_(std::make_unique<Impl>(*this)) {}

HTTPSecureSocket::~HTTPSecureSocket() = default;

void HTTPSecureSocket::Get(const std::string& url) { impl_->Start("GET", url, false, nullptr, false); }

void HTTPSecureSocket::Get(const std::string& url, const Ref<FolderItem>& file) {
  impl_->Start("GET", url, true, file, false);
}

bool HTTPSecureSocket::Get(const std::string& url, const Ref<FolderItem>& file, int32_t timeoutSeconds) {
  bool ok = false;
  impl_->RunSync("GET", url, true, file, timeoutSeconds, ok);
  return ok;
}

std::string HTTPSecureSocket::Get(const std::string& url, int32_t timeoutSeconds) {
  bool ok = false;
  return impl_->RunSync("GET", url, false, nullptr, timeoutSeconds, ok);
}

void HTTPSecureSocket::Post(const std::string& url) { impl_->Start("POST", url, false, nullptr, false); }

void HTTPSecureSocket::Post(const std::string& url, const Ref<FolderItem>& file) {
  impl_->Start("POST", url, true, file, false);
}

bool HTTPSecureSocket::Post(const std::string& url, const Ref<FolderItem>& file, int32_t timeoutSeconds) {
  bool ok = false;
  impl_->RunSync("POST", url, true, file, timeoutSeconds, ok);
  return ok;
}

std::string HTTPSecureSocket::Post(const std::string& url, int32_t timeoutSeconds) {
  bool ok = false;
  return impl_->RunSync("POST", url, false, nullptr, timeoutSeconds, ok);
}

void HTTPSecureSocket::Connect() {
  // The request opens its own connection; this is only the moment it does so.
}

void HTTPSecureSocket::Disconnect() { impl_->Abort(); }

void HTTPSecureSocket::Close() { impl_->Abort(); }

bool HTTPSecureSocket::IsConnected() const noexcept { return static_cast<bool>(impl_->req); }

int32_t HTTPSecureSocket::LastErrorCode() const noexcept { return impl_->lastError; }

int32_t HTTPSecureSocket::HTTPStatusCode() const noexcept { return impl_->status; }

const InternetHeaders& HTTPSecureSocket::PageHeaders() const noexcept { return impl_->headers; }

void HTTPSecureSocket::SetRequestHeader(const std::string& name, const std::string& value) {
  impl_->requestHeaders.SetHeader(name, value);
}

void HTTPSecureSocket::ClearRequestHeaders() { impl_->requestHeaders.Clear(); }

void HTTPSecureSocket::SetFormData(const FormData& form) {
  impl_->postBody = detail::ToQByteArray(EncodeFormData(form));
  impl_->postType = "application/x-www-form-urlencoded";
}

void HTTPSecureSocket::SetFormData(const Dictionary& form) {
  FormData fields;
  for (const Variant& key : form.Keys()) fields.emplace_back(key.StringValue(), form.Value(key).StringValue());
  SetFormData(fields);
}

std::string HTTPSecureSocket::EncodeFormData(const FormData& form) {
  QByteArray out;
  for (const auto& [name, value] : form) {
    if (!out.isEmpty()) out += '&';
    out += detail::ToQByteArray(name).toPercentEncoding();
    out += '=';
    out += detail::ToQByteArray(value).toPercentEncoding();
  }
  return detail::ToStdString(out);
}

void HTTPSecureSocket::SetPostContent(const std::string& content, const std::string& contentType) {
  impl_->postBody = detail::ToQByteArray(content);
  impl_->postType = detail::ToQByteArray(contentType);
}

}  // namespace fw
