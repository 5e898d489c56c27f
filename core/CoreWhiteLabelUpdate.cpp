#include "core/CoreWhiteLabelUpdate.h"

#include "core/CoreWhiteLabel.h"
#include "framework/Crypto.h"
#include "framework/SystemInformation.h"
#include "framework/Text.h"

#include <cstdlib>

#ifndef VELTANE_DEFAULT_UPDATE_PUBLIC_KEY
#define VELTANE_DEFAULT_UPDATE_PUBLIC_KEY ""
#endif
#ifndef VELTANE_DEFAULT_MAKER_SITE
#define VELTANE_DEFAULT_MAKER_SITE "https://www.tarvik.example/veltane/"
#endif

namespace CoreWhiteLabel {

namespace {

// The three middle pairs both addresses share.
std::string SystemPairs() {
  return "&appversion=" + EncodeURLComponent(kShortVersion) +
         "&sysplatform=" + EncodeURLComponent(fw::SystemInformation::OSName()) +
         "&sysversion=" + EncodeURLComponent(fw::SystemInformation::OSVersionString());
}

std::string Address(const std::string& firstPair, const char* type) {
  const std::string base = ServiceAddress("/postback/versioncheck.php");
  if (base.empty()) return "";
  return base + "?" + firstPair + SystemPairs() + "&type=" + type;
}

}  // namespace

std::string EncodeURLComponent(std::string_view value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '_' ||
        b == '.' || b == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 15]);
    }
  }
  return out;
}

std::string UpdateCheckURL() {
  return Address("fullappname=" + EncodeURLComponent(kProductName), "normal");
}

std::string UpdateCheckSparkleURL() {
  return Address("appname=" + EncodeURLComponent(fw::Lowercase(kProductSKU)), "sparkle");
}

std::string UpdatePublicKey() {
  const char* env = std::getenv("VELTANE_UPDATE_PUBLIC_KEY");
  const std::optional<std::string> key = fw::Crypto::DecodeBase64(env ? env : VELTANE_DEFAULT_UPDATE_PUBLIC_KEY);
  return key && key->size() == fw::Crypto::kEd25519PublicKeyBytes ? *key : std::string();
}

std::string MakerWebSite() { return VELTANE_DEFAULT_MAKER_SITE; }

}  // namespace CoreWhiteLabel
