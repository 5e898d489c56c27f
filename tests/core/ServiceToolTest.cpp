// The maker's service tool as every online feature's tests use it: it comes
// up on loopback with a certificate of its own, and a socket readied for the
// service trusts that certificate and no other socket does.

#include "core/CoreWhiteLabel.h"
#include "core/HTTPSocketTVX.h"
#include "tests/common/NoDisplay.h"
#include "tests/common/ServiceTool.h"

#include "framework/net/SocketErrors.h"

#include <gtest/gtest.h>

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

TEST(ServiceToolTest, ServesOnLoopbackToServiceSocketsOnly) {
  ServiceTool service;
  ASSERT_TRUE(service.Start()) << service.Error();
  ASSERT_EQ(service.Url().rfind("https://127.0.0.1:", 0), 0u) << service.Url();
  EXPECT_EQ(CoreWhiteLabel::ServiceURL(), service.Url());

  HTTPSocketTVX trusted;
  CoreWhiteLabel::PrepareServiceSocket(trusted);
  (void)trusted.Get(CoreWhiteLabel::ServiceAddress("/no/such/page"), 20);
  EXPECT_EQ(trusted.LastErrorCode(), 0);
  EXPECT_EQ(trusted.HTTPStatusCode(), 404);

  HTTPSocketTVX plain;
  plain.SSLEnabled = true;
  (void)plain.Get(CoreWhiteLabel::ServiceAddress("/no/such/page"), 20);
  EXPECT_EQ(plain.LastErrorCode(), fw::SocketErrors::SecureConnectionError);

  // The service's extra root vouches for the service's own host only: the
  // same server under another of its names (as a download host would be)
  // answers to the system's roots, which do not know it.
  std::string other = CoreWhiteLabel::ServiceAddress("/no/such/page");
  other.replace(other.find("127.0.0.1"), 9, "localhost");
  HTTPSocketTVX download;
  CoreWhiteLabel::PrepareServiceSocket(download);
  (void)download.Get(other, 20);
  EXPECT_EQ(download.LastErrorCode(), fw::SocketErrors::SecureConnectionError);

  service.Stop();
  EXPECT_FALSE(CoreWhiteLabel::ServicesEnabled());
}

}  // namespace
