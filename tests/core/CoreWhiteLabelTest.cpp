#include "core/CoreWhiteLabel.h"

#include "framework/net/HTTPSecureSocket.h"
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
  // The refusal is what a user who asked for a service is told: a
  // configured address that is not used says so, none configured says nothing.
  const std::string notHttps = "The configured service address was refused because it is not https.";
  const std::string notValid = "The configured service address was refused because it is not a valid https address.";
  struct Case {
    const char* env;
    const char* url;
    std::string refusal;
  };
  const Case cases[] = {
      {"https://service.example", "https://service.example", ""},
      {"https://127.0.0.1:8443/", "https://127.0.0.1:8443", ""},
      {"HTTPS://Service.example/base//", "HTTPS://Service.example/base", ""},
      {"http://service.example", "", notHttps},
      {"HTTP://127.0.0.1:8080/", "", notHttps},
      {"ftp://service.example", "", notHttps},
      {"https://", "", notValid},
      {"https:///path", "", notValid},
      {"https://:443", "", notValid},
      {"https://host name", "", notValid},
      {"https://service.example/?x=1", "", notValid},
      {"https://service.example/#f", "", notValid},
      {"https://service.example?x=1", "", notValid},
      {"https://service.example/base?", "", notValid},
      {"service.example", "", notHttps},
      {"", "", ""},
      {" /", "", ""},
  };
  for (const auto& c : cases) {
    ScopedEnv env("VELTANE_SERVICE_URL", c.env);
    EXPECT_EQ(CoreWhiteLabel::ServiceURL(), c.url) << c.env;
    EXPECT_EQ(CoreWhiteLabel::ServicesEnabled(), *c.url != '\0') << c.env;
    EXPECT_EQ(CoreWhiteLabel::ServiceAddressRefusal(), c.refusal) << c.env;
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
    // A host that trickles its reply cannot keep a request open for ever:
    // every service request has a deadline of tens of seconds.
    EXPECT_EQ(socket.DeadlineMilliseconds, CoreWhiteLabel::ServiceRequestDeadlineMilliseconds);
    EXPECT_GE(socket.DeadlineMilliseconds, 10000);
    EXPECT_LE(socket.DeadlineMilliseconds, 120000);
  }
  // Without a service there is no host for them to vouch for.
  ScopedEnv url("VELTANE_SERVICE_URL", "");
  fw::HTTPSecureSocket socket;
  CoreWhiteLabel::PrepareServiceSocket(socket);
  EXPECT_TRUE(socket.SSLEnabled);
  EXPECT_EQ(socket.TrustedRootsFile, "");
}

}  // namespace
