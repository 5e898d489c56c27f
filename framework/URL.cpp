/*
 * Parses addresses with QUrl in strict mode, so malformed text gives an empty result instead of
 * being repaired.
 */
#include "framework/URL.h"

#include <QUrl>

namespace fw::URL {

namespace {

QUrl Parse(const std::string& text) {
  return QUrl(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
}

}  // namespace

std::string Scheme(const std::string& url) {
  const QUrl u = Parse(url);
  return u.isValid() ? u.scheme().toLower().toStdString() : std::string();
}

std::string Resolve(const std::string& base, const std::string& reference) {
  const QUrl b = Parse(base);
  const QUrl r = Parse(reference);
  // A base without a scheme is refused, since nothing absolute could come of it: base "/a" with
  // reference "b" gives "".
  if (!b.isValid() || b.isRelative() || !r.isValid()) return "";
  return b.resolved(r).toString(QUrl::FullyEncoded).toStdString();
}

std::string LastPathSegment(const std::string& url) {
  const QUrl u = Parse(url);
  if (!u.isValid()) return "";
  const QString path = u.path(QUrl::FullyDecoded);
  // For "/a/b.txt" the last slash is at 2, so the segment starts at 3. Without a slash the index
  // is -1 and the whole path is returned.
  return path.mid(path.lastIndexOf('/') + 1).toStdString();
}

}  // namespace fw::URL
