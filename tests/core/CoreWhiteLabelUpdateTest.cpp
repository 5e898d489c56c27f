// The version-check addresses and the update settings: both addresses go to
// the configured service only, carry each value percent-encoded on its own,
// and differ only where their types differ; the package key is taken only
// when it is a whole Ed25519 public key.

#include "core/CoreWhiteLabel.h"
#include "core/CoreWhiteLabelUpdate.h"
#include "framework/system/SystemInformation.h"
#include "tests/common/NoDisplay.h"
#include "tests/common/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using veltanetest::ScopedEnv;

TEST(CoreWhiteLabelUpdateTest, EncodesEachValueAndNoSeparator) {
  struct Case {
    const char* value;
    const char* encoded;
  } cases[] = {
      {"Veltane", "Veltane"},
      {"Debian GNU/Linux", "Debian%20GNU%2FLinux"},
      {"a&b=c?d#e", "a%26b%3Dc%3Fd%23e"},
      {"1.3.1-rc_2~x", "1.3.1-rc_2~x"},
      {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"},
      {"100%", "100%25"},
  };
  for (const Case& c : cases) EXPECT_EQ(CoreWhiteLabel::EncodeURLComponent(c.value), c.encoded) << c.value;
}

TEST(CoreWhiteLabelUpdateTest, AddressesGoToTheServiceWithTheirTypes) {
  {
    ScopedEnv off("VELTANE_SERVICE_URL", nullptr);
    EXPECT_EQ(CoreWhiteLabel::UpdateCheckURL(), "");
    EXPECT_EQ(CoreWhiteLabel::UpdateCheckSparkleURL(), "");
  }
  ScopedEnv on("VELTANE_SERVICE_URL", "https://updates.example:8443/");
  const std::string middle = "&appversion=1.3.1&sysplatform=" +
                             CoreWhiteLabel::EncodeURLComponent(fw::SystemInformation::OSName()) +
                             "&sysversion=" +
                             CoreWhiteLabel::EncodeURLComponent(fw::SystemInformation::OSVersionString());
  EXPECT_EQ(CoreWhiteLabel::UpdateCheckURL(),
            "https://updates.example:8443/postback/versioncheck.php?fullappname=Veltane" + middle + "&type=normal");
  EXPECT_EQ(CoreWhiteLabel::UpdateCheckSparkleURL(),
            "https://updates.example:8443/postback/versioncheck.php?appname=veltane" + middle + "&type=sparkle");
  EXPECT_FALSE(fw::SystemInformation::OSName().empty());
}

TEST(CoreWhiteLabelUpdateTest, PublicKeyOnlyWhenWhole) {
  // RFC 8032's first test key, in Base64.
  const std::string key = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
  struct Case {
    const char* value;
    size_t bytes;
  } cases[] = {
      {key.c_str(), 32},
      {"11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcH", 0},  // 30 bytes
      {"not base64 at all!", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    ScopedEnv setting("VELTANE_UPDATE_PUBLIC_KEY", c.value);
    EXPECT_EQ(CoreWhiteLabel::UpdatePublicKey().size(), c.bytes) << c.value;
  }
  EXPECT_EQ(CoreWhiteLabel::MakerWebSite().rfind("https://", 0), 0u);
}

}  // namespace
