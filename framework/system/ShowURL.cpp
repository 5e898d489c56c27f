/*
 * Checks the address's scheme against a short list, then hands the original text to the
 * replacement opener if one is set, else the parsed URL to the desktop.
 */
#include "framework/system/ShowURL.h"

#include "framework/base/QtText_p.h"

#include <QDesktopServices>
#include <QUrl>

namespace fw {

namespace {

std::function<void(const std::string&)>& Opener() {
  static std::function<void(const std::string&)> opener;
  return opener;
}

}  // namespace

bool ShowURL(const std::string& address) {
  const QUrl url(detail::ToQString(address), QUrl::TolerantMode);
  // Text without a scheme, such as "example.org", yields an empty one and is refused.
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                         scheme != QLatin1String("mailto"))) {
    return false;
  }
  if (Opener()) {
    Opener()(address);
    return true;
  }
  return QDesktopServices::openUrl(url);
}

void SetURLOpener(std::function<void(const std::string&)> opener) { Opener() = std::move(opener); }

}  // namespace fw
