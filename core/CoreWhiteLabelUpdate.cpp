/*
 * Builds the two version-check addresses and supplies the update public key and the maker's site.
 * Both addresses go through one helper, so they differ just in their first pair and their type
 * value, and both come out empty when the service address is empty. Nothing is cached here: each
 * call assembles its answer anew.
 */
#include "core/CoreWhiteLabelUpdate.h"

#include "core/CoreWhiteLabel.h"
#include "core/XMLText_p.h"
#include "framework/net/Crypto.h"
#include "framework/system/SystemInformation.h"
#include "framework/base/Text.h"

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
  // An empty base must stay empty: with a query appended, callers could no longer see that there
  // is no address.
  if (base.empty()) return "";
  return base + "?" + firstPair + SystemPairs() + "&type=" + type;
}

}  // namespace

std::string EncodeURLComponent(std::string_view value) { return xmltext::EncodeURL(value); }

std::string UpdateCheckURL() {
  return Address("fullappname=" + EncodeURLComponent(kProductName), "normal");
}

std::string UpdateCheckSparkleURL() {
  return Address("appname=" + EncodeURLComponent(fw::Lowercase(kProductSKU)), "sparkle");
}

std::string UpdatePublicKey() {
  const char* env = std::getenv("VELTANE_UPDATE_PUBLIC_KEY");
  // A set environment variable wins even when its text is unusable; the built-in key is not tried
  // after it.
  const std::optional<std::string> key = fw::Crypto::DecodeBase64(env ? env : VELTANE_DEFAULT_UPDATE_PUBLIC_KEY);
  // A key of the wrong length gives the same empty answer as text that is no Base64.
  return key && key->size() == fw::Crypto::kEd25519PublicKeyBytes ? *key : std::string();
}

std::string MakerWebSite() { return VELTANE_DEFAULT_MAKER_SITE; }

}  // namespace CoreWhiteLabel
