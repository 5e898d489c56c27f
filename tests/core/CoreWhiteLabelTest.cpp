#include "core/CoreWhiteLabel.h"

#include "framework/HTTPSecureSocket.h"
#include "tests/common/NoDisplay.h"
#include "tests/common/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using veltanetest::ScopedEnv;

TEST(CoreWhiteLabelTest, OnlyAnHttpsAddressWithAHostSwitchesTheServicesOn) {
  struct Case {
    const char* env;
    const char* url;
  };
  const Case cases[] = {
      {"https://service.example", "https://service.example"},
      {"https://127.0.0.1:8443/", "https://127.0.0.1:8443"},
      {"HTTPS://Service.example/base//", "HTTPS://Service.example/base"},
      {"http://service.example", ""},
      {"ftp://service.example", ""},
      {"https://", ""},
      {"https:///path", ""},
      {"https://:443", ""},
      {"https://host name", ""},
      {"service.example", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    ScopedEnv env("VELTANE_SERVICE_URL", c.env);
    EXPECT_EQ(CoreWhiteLabel::ServiceURL(), c.url) << c.env;
    EXPECT_EQ(CoreWhiteLabel::ServicesEnabled(), *c.url != '\0') << c.env;
  }
}

TEST(CoreWhiteLabelTest, AddressesJoinTheServiceAndAPathOrStayEmptyWhenOff) {
  {
    ScopedEnv env("VELTANE_SERVICE_URL", "https://127.0.0.1:8443/base/");
    EXPECT_EQ(CoreWhiteLabel::ServiceAddress("/postback/versioncheck.php"),
              "https://127.0.0.1:8443/base/postback/versioncheck.php");
    EXPECT_EQ(CoreWhiteLabel::ServiceAddress("manual.php"), "https://127.0.0.1:8443/base/manual.php");
  }
  ScopedEnv off("VELTANE_SERVICE_URL", "http://127.0.0.1:8080");
  EXPECT_EQ(CoreWhiteLabel::ServiceAddress("/postback/versioncheck.php"), "");
}

TEST(CoreWhiteLabelTest, AServiceSocketIsSecureAndTrustsTheConfiguredRoots) {
  ScopedEnv roots("VELTANE_SERVICE_CA", "/tmp/service-roots.pem");
  {
    // The roots vouch for the service's own host alone.
    ScopedEnv url("VELTANE_SERVICE_URL", "https://Service.example:8443/base");
    fw::HTTPSecureSocket socket;
    CoreWhiteLabel::PrepareServiceSocket(socket);
    EXPECT_TRUE(socket.SSLEnabled);
    EXPECT_EQ(socket.TrustedRootsFile, "/tmp/service-roots.pem");
    EXPECT_EQ(socket.TrustedRootsHost, "service.example");
  }
  // Without a service there is no host for them to vouch for.
  ScopedEnv url("VELTANE_SERVICE_URL", "");
  fw::HTTPSecureSocket socket;
  CoreWhiteLabel::PrepareServiceSocket(socket);
  EXPECT_TRUE(socket.SSLEnabled);
  EXPECT_EQ(socket.TrustedRootsFile, "");
}

}  // namespace
