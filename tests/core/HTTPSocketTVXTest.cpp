/*
 * Drives HTTPSocketTVX against two loopback servers, one the target and one the proxy, and checks
 * which events reach the handlers, in what order and with what contents. Tests that await an
 * asynchronous reply start a request and then pump the application loop until the recorder is done
 * or a condition holds. Proxy settings reach the socket through the shared CorePreferences, which
 * the fixture prepares before each test. A gate in the target server holds one reply back, so a
 * socket can be closed or destroyed while its request is still open.
 */
#include "core/HTTPSocketTVX.h"

#include "core/CorePreferences.h"
#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"
#include "tests/framework/LoopbackServer.h"
#include "tests/framework/SocketRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

namespace SocketErrors = fw::SocketErrors;

// Counts the calls a shut-down makes on the socket.
class ProbeSocket : public HTTPSocketTVX {
 public:
  // Counts and then passes the call on, so the socket still shuts down for real.
  void Disconnect() override {
    ++disconnects;
    HTTPSocketTVX::Disconnect();
  }
  void Close() override {
    ++closes;
    HTTPSocketTVX::Close();
  }
  int disconnects = 0;
  int closes = 0;
};

using Recorder = testnet::SocketRecorder;

class HTTPSocketTVXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CorePreferences::SetBundleIdentifier("test.veltane.http");
    CorePreferences::Load();
    CorePreferences::SetPrefsValue("ProxyEnabled", false, true);
    server.Routes().Get("/page", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    // The byte E9 is an accented e in Latin-1 but is not valid UTF-8 on its own, so a missing
    // conversion shows up in the text.
    server.Routes().Get("/latin1", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("caf\xe9", "text/html; charset=ISO-8859-1");
    });
    server.Routes().Get("/nocharset", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("caf\xe9", "text/plain");
    });
    server.Routes().Get("/auth", [](const httplib::Request&, httplib::Response& res) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"Vault\"");
      res.set_content("denied", "text/plain");
    });
    // Answers only once the test opens the server's gate (or the server stops).
    server.Routes().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      server.Gate().Wait();
      res.set_content("late", "text/plain");
    });
    server.Start();

    // The pattern takes any request, because a proxy is asked for other hosts' pages. A target
    // containing "needs-login" gets a 407 and the rest get "proxied".
    proxy.Routes().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      ++proxyHits;
      if (req.target.find("needs-login") != std::string::npos) {
        res.status = 407;
        res.set_header("Proxy-Authenticate", "Basic realm=\"Gate\"");
        res.set_content("login", "text/plain");
        // Leaves before the normal answer below can replace the login body.
        return;
      }
      res.set_content("proxied", "text/plain");
    });
    proxy.Start();
  }

  // The port is stored as text, which lets a test pass a fraction or a zero as well as a plain
  // number.
  void UseProxy(const std::string& address, const std::string& port) {
    CorePreferences::SetPrefsValue("ProxyEnabled", true, false);
    CorePreferences::SetPrefsValue("ProxyAddress", address);
    CorePreferences::SetPrefsValue("ProxyPort", port);
  }

  // Opens the gate and lets the loop run past the moment the held answer
  // went out: whatever it would raise has had its chance.
  void ReleaseAndWatch() {
    server.Gate().Open();
    ASSERT_TRUE(fw::Application::RunUntil([this] { return server.Gate().Passed(); }, 10000));
    // The condition is never true, so this pumps for its full time. The result says nothing and is
    // ignored.
    fw::Application::RunUntil([] { return false; }, 300);
  }

  // Has no scheme, so a test can put one in front or leave it out.
  std::string ServerAddress() const { return "127.0.0.1:" + std::to_string(server.Port()); }

  testnet::LoopbackServer server;
  testnet::LoopbackServer proxy;
  // Atomic because the proxy's handler counts while the test's own thread reads.
  std::atomic<int> proxyHits{0};
};

TEST_F(HTTPSocketTVXTest, SchemeChoosesTlsAndPort) {
  struct Case {
    std::string url;
    bool tls;
  } cases[] = {
      {"HTTPS://nowhere.invalid/x", true},
      {"https://nowhere.invalid/x", true},
      {"http://nowhere.invalid/x", false},
      {"ftp://nowhere.invalid/x", false},
      {"nowhere.invalid/x", false},
  };
  // Names under .invalid do not resolve, so no reply matters here. The checks read what Get has
  // set by the time it returns, and the upper-case row shows that the scheme is matched without
  // regard to case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    HTTPSocketTVX s;
    s.Get(c.url);
    EXPECT_EQ(s.SSLEnabled, c.tls);
    EXPECT_EQ(s.Port, c.tls ? 443 : 80);
    s.CloseTVX();
  }
}

TEST_F(HTTPSocketTVXTest, PortInTheUrlWinsAndAnySchemeMeansPlainHttp) {
  for (const std::string& url : {"http://" + ServerAddress() + "/page", "ftp://" + ServerAddress() + "/page",
                                 ServerAddress() + "/page"}) {
    SCOPED_TRACE(url);
    HTTPSocketTVX s;
    Recorder r;
    r.Attach(s);
    s.Get(url);
    // Port keeps the default of the scheme even though the URL names another port. That the page
    // arrives shows the request went to the port in the URL.
    EXPECT_EQ(s.Port, 80);
    ASSERT_TRUE(r.Wait());
    EXPECT_EQ(r.log, (std::vector<std::string>{"Connected", "HeadersReceived 200", "ReceiveProgress",
                                               "PageReceived 200"}));
    EXPECT_EQ(r.page, "hello");
    s.CloseTVX();
  }
}

// Both replies carry the single byte E9, which has to come out as the two bytes C3 A9, whether or
// not the server names a charset.
TEST_F(HTTPSocketTVXTest, PageTextArrivesAsUTF8) {
  // Named as Latin-1 by its Content-Type, or named as nothing at all.
  for (const char* path : {"/latin1", "/nocharset"}) {
    SCOPED_TRACE(path);
    HTTPSocketTVX s;
    Recorder r;
    r.Attach(s);
    s.Get("http://" + ServerAddress() + path);
    ASSERT_TRUE(r.Wait());
    EXPECT_EQ(r.page, "caf\xc3\xa9");
    s.CloseTVX();
  }
}

TEST_F(HTTPSocketTVXTest, DownloadEventsAreRelayed) {
  auto file = fw::FolderItem::TemporaryFile();
  HTTPSocketTVX s;
  Recorder r;
  r.Attach(s);
  // Takes the place of any handler the recorder may have set for this event, so it has to write
  // the log entry and set done itself. Without done, Wait would run into its limit.
  s.DownloadComplete = [&](const std::string& url, int32_t code, const fw::InternetHeaders& headers,
                           const fw::Ref<fw::FolderItem>& f) {
    r.log.push_back("DownloadComplete " + std::to_string(code));
    EXPECT_EQ(url, "http://" + ServerAddress() + "/latin1");
    EXPECT_EQ(headers.Value("Content-Type"), "text/html; charset=ISO-8859-1");
    EXPECT_EQ(f.get(), file.get());
    // Four bytes means the file holds the body as sent. Converted to UTF-8, the text would take
    // five.
    EXPECT_EQ(f->Length(), 4);
    r.done = true;
  };
  s.Get("http://" + ServerAddress() + "/latin1", file);
  ASSERT_TRUE(r.Wait());
  // With a target file, DownloadComplete ends the sequence where PageReceived would otherwise
  // stand.
  EXPECT_EQ(r.log, (std::vector<std::string>{"Connected", "HeadersReceived 200", "ReceiveProgress",
                                             "DownloadComplete 200"}));
  s.CloseTVX();
}

TEST_F(HTTPSocketTVXTest, ProxyPreferencesAreAppliedAndSwitchingOffTakesEffect) {
  // Adds a fraction to the real port: 8080 would be stored as "8080.9" and must be used as 8080.
  // Rounding would give 8081 and miss the proxy.
  UseProxy("127.0.0.1", std::to_string(proxy.Port()) + ".9");
  HTTPSocketTVX s;
  Recorder r;
  r.Attach(s);
  // This host cannot be resolved directly, so a page can come back only by way of the proxy.
  s.Get("http://target.invalid/page");
  EXPECT_EQ(s.HTTPProxyAddress, "127.0.0.1");
  EXPECT_EQ(s.HTTPProxyPort, proxy.Port()) << "the port is truncated toward zero";
  ASSERT_TRUE(r.Wait());
  EXPECT_EQ(r.page, "proxied");
  EXPECT_EQ(proxyHits.load(), 1);

  // The same long-lived socket goes direct as soon as the proxy is off.
  CorePreferences::SetPrefsValue("ProxyEnabled", false, false);
  // Starts from an empty recorder, so that Wait and the page check below speak of the second
  // request and not the first.
  r = Recorder();
  r.Attach(s);
  s.Get("http://" + ServerAddress() + "/page");
  ASSERT_TRUE(r.Wait());
  EXPECT_EQ(r.page, "hello");
  // Still one hit, so the second request did not pass through the proxy.
  EXPECT_EQ(proxyHits.load(), 1);
  EXPECT_EQ(s.HTTPProxyAddress, "");
  s.CloseTVX();
}

TEST_F(HTTPSocketTVXTest, ProxyIsAppliedOnlyWhenItIsUsable) {
  struct Case {
    bool enabled;
    std::string address;
    std::string port;  // "" stores nothing: the registered default applies
    std::string wantAddress;
    int32_t wantPort;
  } cases[] = {
      {true, "proxy.example", "", "proxy.example", 80},
      {true, "proxy.example", "3128.7", "proxy.example", 3128},
      {true, "proxy.example", "0", "", 0},
      {true, "", "3128", "", 0},
      {false, "proxy.example", "3128", "", 0},
  };
  // No request is sent here; SetProxyTVX is called directly. An address and a port above zero are
  // both needed: "proxy.example" with port "0" leaves neither set, and so does an empty address
  // with port "3128".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address + ":" + c.port);
    CorePreferences::SetPrefsValue("ProxyEnabled", c.enabled, false);
    CorePreferences::SetPrefsValue("ProxyAddress", c.address);
    CorePreferences::SetPrefsValue("ProxyPort", c.port);
    HTTPSocketTVX s;
    // Old values are planted so that an unusable setting has to clear both fields. Merely skipping
    // the assignment would leave stale.example in place.
    s.HTTPProxyAddress = "stale.example";
    s.HTTPProxyPort = 1;
    s.SetProxyTVX();
    EXPECT_EQ(s.HTTPProxyAddress, c.wantAddress);
    EXPECT_EQ(s.HTTPProxyPort, c.wantPort);
  }
}

TEST_F(HTTPSocketTVXTest, AuthenticationRelay) {
  // No handler: the 401 goes on like any other reply.
  {
    HTTPSocketTVX s;
    Recorder r;
    r.Attach(s);
    s.Get("http://" + ServerAddress() + "/auth");
    ASSERT_TRUE(r.Wait());
    EXPECT_EQ(r.log.back(), "PageReceived 401");
    EXPECT_EQ(r.page, "denied");
    s.CloseTVX();
  }
  // A handler that offers credentials over plain HTTP: the request fails.
  {
    HTTPSocketTVX s;
    Recorder r;
    r.Attach(s);
    int asked = 0;
    // Name and password are handed back through the references, and returning true offers them to
    // the socket.
    s.AuthenticationRequired = [&](const fw::InternetHeaders& h, std::string& name, std::string& password) {
      ++asked;
      EXPECT_EQ(h.Value("WWW-Authenticate"), "Basic realm=\"Vault\"");
      name = "alice";
      password = "wonder";
      return true;
    };
    s.Get("http://" + ServerAddress() + "/auth");
    ASSERT_TRUE(r.Wait());
    EXPECT_EQ(asked, 1);
    // The reply ends as an error and not as a page, because a login is not sent over a connection
    // without TLS. The handler is asked once, with no second attempt.
    EXPECT_EQ(r.log.back(), "Error " + std::to_string(SocketErrors::InsecureCredentials));
    s.CloseTVX();
  }
}

TEST_F(HTTPSocketTVXTest, CloseTVXSilencesEverythingButProxyAuthentication) {
  ProbeSocket s;
  Recorder r;
  r.Attach(s);
  // Closing comes before the first request on purpose: the Get calls below show that the socket
  // can still be used afterwards, while its handlers stay silent.
  s.CloseTVX();
  EXPECT_EQ(s.disconnects, 0) << "a socket that is not connected is only closed";
  EXPECT_EQ(s.closes, 1);

  UseProxy("127.0.0.1", std::to_string(proxy.Port()));
  bool proxyAsked = false;
  // The one event that still gets through after CloseTVX. Returning false declines to log in,
  // which lets the request end.
  s.ProxyAuthenticationRequired = [&](const std::string& realm, const fw::InternetHeaders&, std::string&,
                                      std::string&) {
    EXPECT_EQ(realm, "Gate");
    proxyAsked = true;
    return false;
  };
  s.Get("http://target.invalid/needs-login");
  // Waits on the connection itself, since the silenced recorder would not learn that the request
  // has ended.
  ASSERT_TRUE(fw::Application::RunUntil([&] { return !s.IsConnected(); }, 10000));
  EXPECT_TRUE(proxyAsked);
  EXPECT_TRUE(r.log.empty());

  // A late Error: with the proxy off the name cannot resolve.
  CorePreferences::SetPrefsValue("ProxyEnabled", false, false);
  s.Get("http://nowhere.invalid/");
  // No event will mark the failure, so the loop simply runs for a fixed time.
  fw::Application::RunUntil([] { return false; }, 200);
  // Shows that the failure did happen. Without this check, the empty log could also mean that the
  // lookup was still under way.
  EXPECT_EQ(s.LastErrorCode(), SocketErrors::NameResolutionError);
  EXPECT_TRUE(r.log.empty());
}

// The answers the socket gets back from the relay of its two Boolean events.
TEST_F(HTTPSocketTVXTest, BooleanEventsAnswerFalseUnlessAHandlerSaysOtherwise) {
  struct Case {
    const char* what;
    bool handled;
    bool closed;
    bool answer;
  } cases[] = {
      {"no handler", false, false, false},
      {"handler", true, false, true},
      {"handler after CloseTVX", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HTTPSocketTVX s;
    // The derived class has handlers with the same names, which hide the base's events. Going
    // through the base reference raises the event as the socket would, and the relay then decides
    // whether the handler is called.
    fw::HTTPSecureSocket& base = s;
    int calls = 0;
    if (c.handled) {
      s.AuthenticationRequired = [&](const fw::InternetHeaders&, std::string& name, std::string& password) {
        ++calls;
        name = "alice";
        password = "wonder";
        return true;
      };
      s.SendProgress = [&](int64_t, int64_t) {
        ++calls;
        return true;
      };
    }
    if (c.closed) s.CloseTVX();
    std::string name;
    std::string password;
    EXPECT_EQ(base.AuthenticationRequired("Vault", fw::InternetHeaders(), name, password), c.answer);
    EXPECT_EQ(base.SendProgress(10, 20), c.answer);
    // Two calls are one for each event. With no handler, or after CloseTVX, neither is reached and
    // name stays empty.
    EXPECT_EQ(calls, c.answer ? 2 : 0);
    EXPECT_EQ(name, c.answer ? "alice" : "");
  }
}

TEST_F(HTTPSocketTVXTest, CloseTVXWhileConnectedDisconnectsFirst) {
  ProbeSocket s;
  Recorder r;
  r.Attach(s);
  s.Get("http://" + ServerAddress() + "/slow");
  // Holds as soon as Get returns, before the loop has run.
  ASSERT_TRUE(s.IsConnected());
  ASSERT_TRUE(fw::Application::RunUntil([&] { return server.Gate().Arrived(); }, 10000));
  // Events such as Connected may already be logged by now, so the later check compares with this
  // copy and does not expect an empty log.
  const std::vector<std::string> before = r.log;
  s.CloseTVX();
  EXPECT_EQ(s.disconnects, 1);
  EXPECT_EQ(s.closes, 1);
  // Lets the held answer go out, to show that it adds nothing to the log of a closed socket.
  ReleaseAndWatch();
  EXPECT_EQ(r.log, before);
}

TEST_F(HTTPSocketTVXTest, DroppingARunningSocketRaisesNothing) {
  std::vector<std::string> log;
  {
    // Lives in an inner block so that it is destroyed while the server still holds the reply. The
    // log stands outside because the handlers refer to it.
    auto s = std::make_unique<HTTPSocketTVX>();
    s->Error = [&](int32_t) { log.push_back("Error"); };
    s->PageReceived = [&](const std::string&, int32_t, const fw::InternetHeaders&, const std::string&) {
      log.push_back("PageReceived");
    };
    s->Get("http://" + ServerAddress() + "/slow");
    ASSERT_TRUE(fw::Application::RunUntil([&] { return server.Gate().Arrived(); }, 10000));
  }
  ReleaseAndWatch();
  EXPECT_TRUE(log.empty());
}

TEST_F(HTTPSocketTVXTest, SynchronousGetRaisesNoEvents) {
  HTTPSocketTVX s;
  Recorder r;
  r.Attach(s);
  EXPECT_EQ(s.Get("http://" + ServerAddress() + "/page", 10), "hello");
  // The gate is still shut, so the call gives up at its limit and returns an empty text. The
  // reason is left in LastErrorCode.
  EXPECT_EQ(s.Get("http://" + ServerAddress() + "/slow", 1), "");
  // Releases the handler that the timed-out request left waiting in the server.
  server.Gate().Open();
  EXPECT_EQ(s.LastErrorCode(), SocketErrors::TimedOut);
  EXPECT_TRUE(r.log.empty());
  s.CloseTVX();
}

}  // namespace
