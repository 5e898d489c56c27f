/*
 * Reads web addresses in two ways. The general helpers hand the whole text to QUrl in strict mode
 * and return an empty string when it is refused. ParseHttp splits off scheme and authority by
 * hand, then lets QUrl read the rest in tolerant mode; IsHttpsWithHost decides from that result.
 */
#include "framework/net/URL.h"

#include "framework/base/QtText_p.h"
#include "framework/base/Text.h"

#include <QUrl>

#include <algorithm>
#include <cctype>

namespace fw::URL {

namespace {

QUrl Parse(const std::string& text) {
  return QUrl(detail::ToQString(text), QUrl::StrictMode);
}

}  // namespace

std::string Scheme(const std::string& url) {
  const QUrl u = Parse(url);
  return u.isValid() ? detail::ToStdString(u.scheme().toLower()) : std::string();
}

std::string Resolve(const std::string& base, const std::string& reference) {
  const QUrl b = Parse(base);
  const QUrl r = Parse(reference);
  if (!b.isValid() || b.isRelative() || !r.isValid()) return "";
  return detail::ToStdString(b.resolved(r).toString(QUrl::FullyEncoded));
}

std::string LastPathSegment(const std::string& url) {
  const QUrl u = Parse(url);
  if (!u.isValid()) return "";
  const QString path = u.path(QUrl::FullyDecoded);
  // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole path is returned.
  return detail::ToStdString(path.mid(path.lastIndexOf('/') + 1));
}

}  // namespace fw::URL

namespace fw::URL {

namespace {

bool IsSchemeText(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

HttpAddress ParseHttp(const std::string& url) {
  HttpAddress a;
  std::string rest = url;
  const size_t colon = rest.find(':');
  const size_t stop = rest.find_first_of("/?#");
  // A colon after the first "/", "?" or "#" belongs to the path or query, as in "host/a:b", and
  // marks no scheme.
  if (colon != std::string::npos && (stop == std::string::npos || colon < stop) &&
      IsSchemeText(rest.substr(0, colon))) {
    const std::string scheme = AsciiLowercase(rest.substr(0, colon));
    const bool slashes = rest.compare(colon + 1, 2, "//") == 0;
    // "host:port/path" stays a host; the web's own schemes never are one.
    if (slashes || scheme == "http" || scheme == "https") {
      a.scheme = scheme;
      rest.erase(0, colon + 1);
      if (!slashes) {
        // A scheme without an authority: nothing to connect to.
        a.valid = true;
        return a;
      }
      rest.erase(0, 2);
    }
  }
  const size_t end = rest.find_first_of("/?#");
  const std::string authority = rest.substr(0, end);
  std::string tail = end == std::string::npos ? std::string("/") : rest.substr(end);
  // "host?q=1" has no path, so its tail becomes "/?q=1".
  if (tail.front() != '/') tail.insert(tail.begin(), '/');
  if (authority.empty()) {
    a.valid = true;
    return a;
  }
  const QUrl u(detail::ToQString("http://" + authority + tail), QUrl::TolerantMode);
  if (!u.isValid()) {
    // The toolkit refuses a port it cannot hold; anything else is no address.
    a.badPort = authority.find(':') != std::string::npos && authority.find(']') == std::string::npos;
    return a;
  }
  a.valid = true;
  a.host = detail::ToStdString(u.host());
  a.port = u.port(-1);
  // The "@" test also catches an empty user part, as in "@host".
  a.userInfo = !u.userInfo().isEmpty() || authority.find('@') != std::string::npos;
  // QUrl accepts port 0, so it is refused here, with host and port already filled in.
  if (u.port(-1) == 0) a.badPort = true, a.valid = false;
  a.target = detail::ToStdString(u.path(QUrl::FullyEncoded));
  if (a.target.empty()) a.target = "/";
  if (u.hasQuery()) a.target += "?" + detail::ToStdString(u.query(QUrl::FullyEncoded));
  return a;
}

bool IsHttpsWithHost(const std::string& url) {
  const HttpAddress a = ParseHttp(url);
  return a.valid && a.scheme == "https" && !a.host.empty();
}

}  // namespace fw::URL
