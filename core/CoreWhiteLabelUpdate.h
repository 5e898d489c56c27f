#pragma once
// The product's settings of the software update: the version-check
// addresses, the public key that update packages must be signed with and
// the maker's web site. (UpdateCheckURL itself is declared with the rest of
// the product configuration in core/CoreWhiteLabel.h.)

#include <string>
#include <string_view>

namespace CoreWhiteLabel {

// The product's short identifier, sent by the appcast updater's request.
inline constexpr char kProductSKU[] = "veltane";

// The version check of the appcast updater: the same service address and
// values as UpdateCheckURL, with the identifier under "appname" and
// "type=sparkle"; "" while the services are off.
[[nodiscard]] std::string UpdateCheckSparkleURL();

// A value percent-encoded for a query: every byte but A-Z a-z 0-9 - _ . ~.
[[nodiscard]] std::string EncodeURLComponent(std::string_view value);

// The 32 bytes of the Ed25519 public key that update packages are signed
// with: the build setting VELTANE_UPDATE_PUBLIC_KEY (Base64), which the
// environment variable of the same name overrides; "" when neither holds a
// usable key, and then no download can be verified.
[[nodiscard]] std::string UpdatePublicKey();

// The maker's web site (the build setting VELTANE_MAKER_SITE), offered when
// an update cannot be fetched or verified.
[[nodiscard]] std::string MakerWebSite();

}  // namespace CoreWhiteLabel
