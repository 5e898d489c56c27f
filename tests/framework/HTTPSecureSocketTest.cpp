/*
 * Runs an HTTP client socket against servers on the loopback interface and checks the order of its
 * events, its error codes and the bodies it returns. A test usually sets handlers on a socket,
 * starts a request, and then turns the application loop through the recorder's Wait, because the
 * events come from the loop and not from the call that starts the request. The forms that take a
 * time-out block instead, and answer through their return value and LastErrorCode. Handlers of the
 * servers run on other threads, so what they share with a test is atomic or goes through the
 * server's gate. TLS tests accept the test authority either through the process-wide default
 * configuration or through a roots file set on one socket.
 */
#include "framework/net/HTTPSecureSocket.h"

#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"
#include "framework/net/HTTPSecureSocket_p.h"
#include "framework/system/Thread.h"
#include "tests/framework/LoopbackServer.h"
#include "tests/framework/RawTlsServer.h"
#include "tests/framework/SocketRecorder.h"
#include "tests/framework/TestCertificates.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/NoDisplay.h"
#include "tests/common/TempFolder.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using fw::HTTPSecureSocket;
using fw::InternetHeaders;
namespace SocketErrors = fw::SocketErrors;

// Reads a copy of Qt's default configuration, extends it and sets it back. The change is
// process-wide and nothing here takes it out again, so sockets made by later tests in the same
// process accept the test authority too.
void TrustTestAuthority() {
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  conf.addCaCertificates(QSslCertificate::fromData(QByteArray(testcerts::kAuthority)));
  QSslConfiguration::setDefaultConfiguration(conf);
}

// Serves the canned replies every test here talks to.
void AddRoutes(httplib::Server& s, std::atomic<int>* authorizedHits = nullptr,
               std::atomic<int>* credentialHeadersSeen = nullptr) {
  // The five bytes of this body are what the event-order test expects both as the last running
  // total and as the announced total.
  s.Get("/page", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain; charset=utf-8");
  });
  // The byte E9 is a whole character in ISO-8859-1 but not a valid sequence by itself in UTF-8, so
  // a page that was read with the wrong charset shows up in the comparison.
  s.Get("/latin1", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("caf\xe9", "text/plain; charset=ISO-8859-1");
  });
  // The reply has a body of its own, so a test can tell a redirect that was handed over ("moved")
  // from one that was followed ("hello").
  s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/page");
    res.set_content("moved", "text/plain");
  });
  // 64 * 1024 is 65536 bytes: well over the limits of 1000 that the size tests set, and enough to
  // compare a download byte for byte.
  s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(64 * 1024, 'x'), "application/octet-stream");
  });
  s.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
    // The first argument is announced as the Content-Length. The first call, at offset 0, writes
    // 100 bytes; the next comes with offset 100 and returns false, which makes the server give up
    // the transfer 900 bytes short.
    res.set_content_provider(1000, "text/plain",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;
                               sink.write(std::string(100, 'a').data(), 100);
                               return true;
                             });
  });
  // The two counters differ: one counts every request that carries an Authorization header, right
  // or wrong, the other only those with the expected value. Both pointers are captured by value
  // and may be null, in which case nothing is counted, but the counters they point to must live as
  // long as requests can arrive.
  s.Get("/auth", [=](const httplib::Request& req, httplib::Response& res) {
    if (req.has_header("Authorization") && credentialHeadersSeen) ++*credentialHeadersSeen;
    // "alice:wonder" in Basic form.
    if (req.get_header_value("Authorization") == "Basic YWxpY2U6d29uZGVy") {
      if (authorizedHits) ++*authorizedHits;
      res.set_content("secret", "text/plain");
      return;
    }
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"Vault\"");
    res.set_content("denied", "text/plain");
  });
  // Joins the received type and body with a bar, so that one comparison checks both parts of what
  // was posted.
  s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
  });
}

using Recorder = testnet::SocketRecorder;

// Opens in binary mode so the bytes come back unchanged. A file that cannot be opened gives an
// empty string and no error, so a comparison with the expected content is what catches it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Fixture for requests without TLS: a started server with the common routes and the gated one, and
// a socket whose events go into a recorder. Tests that need other settings make further sockets
// and recorders of their own beside these.
class HTTPSecureSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddRoutes(server.Routes(), &authorizedHits, &credentialHeadersSeen);
    // Answers only once the test opens the server's gate.
    server.Routes().Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      // This blocks a thread of the server and not the application loop, so the client can time
      // out or disconnect meanwhile. A test that asks for this route has to open the gate before
      // it ends.
      server.Gate().Wait();
      res.set_content("late", "text/plain");
    });
    server.Start();
    rec.Attach(socket);
  }

  // Opens the gate and lets the loop run past the moment the held answer
  // went out: whatever it would raise has had its chance.
  void ReleaseAndWatch() {
    server.Gate().Open();
    ASSERT_TRUE(fw::Application::RunUntil([this] { return server.Gate().Passed(); }, 10000));
    // The condition never holds, so this is simply 300 ms of loop time. Other tests use the same
    // form to show that nothing arrives late.
    fw::Application::RunUntil([] { return false; }, 300);
  }

  // Members are destroyed in reverse order, so the server declared first outlives the socket that
  // talks to it.
  testnet::LoopbackServer server;
  std::atomic<int> authorizedHits{0};
  // Counts wrong credentials as well as right ones, so a zero here proves that no Authorization
  // header reached the route at all.
  std::atomic<int> credentialHeadersSeen{0};
  HTTPSecureSocket socket;
  Recorder rec;
};

TEST_F(HTTPSecureSocketTest, AsynchronousGetRaisesEventsInOrderAfterReturning) {
  socket.Get(server.Url("/page"));
  // True as soon as Get returns, although no Connected event has been raised yet: it tells that a
  // request is under way. It is false again once the request has ended.
  EXPECT_TRUE(socket.IsConnected());
  EXPECT_TRUE(rec.log.empty()) << "events must come from the loop, not from Get";
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.log, (std::vector<std::string>{"Connected", "HeadersReceived 200", "ReceiveProgress",
                                               "PageReceived 200"}));
  EXPECT_EQ(rec.page, "hello");
  ASSERT_TRUE(rec.pageEncoding.has_value());
  EXPECT_EQ(*rec.pageEncoding, fw::TextEncoding::UTF8());
  EXPECT_EQ(rec.received.back(), 5);
  EXPECT_EQ(rec.totals.back(), 5);
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_EQ(socket.LastErrorCode(), 0);
  EXPECT_EQ(socket.HTTPStatusCode(), 200);
}

TEST_F(HTTPSecureSocketTest, RedirectIsHandedOverNotFollowed) {
  socket.Get(server.Url("/redirect"));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.status, 302);
  // The server wrote the name as "Location"; asking in lower case shows that the lookup does not
  // depend on the case used.
  EXPECT_EQ(rec.headers.Value("location"), "/page");
  EXPECT_EQ(rec.page, "moved");
}

// The event hands over the raw bytes together with their encoding, so the page still holds the
// single byte E9. The synchronous form has nowhere to report an encoding and converts instead: E9
// becomes the two UTF-8 bytes C3 A9.
TEST_F(HTTPSecureSocketTest, PageIsTaggedWithTheCharsetOfItsContentType) {
  socket.Get(server.Url("/latin1"));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.page, "caf\xe9");
  ASSERT_TRUE(rec.pageEncoding.has_value());
  EXPECT_EQ(*rec.pageEncoding, fw::TextEncoding::ISOLatin1());

  // The synchronous form applies it: the result is UTF-8.
  HTTPSecureSocket sync;
  EXPECT_EQ(sync.Get(server.Url("/latin1"), 10), "caf\xc3\xa9");
}

TEST_F(HTTPSecureSocketTest, DownloadWritesTheFileBeforeDownloadComplete) {
  auto file = fw::FolderItem::TemporaryFile();
  ASSERT_TRUE(file);
  std::string seenInHandler;
  // This takes the place of the recorder's own handler, so it must add the log entry and set done
  // itself, or Wait would run into its limit. The file is read inside the handler, because its
  // content at that very moment is what the test is about.
  socket.DownloadComplete = [&](const std::string& url, int32_t code, const InternetHeaders&,
                                const fw::Ref<fw::FolderItem>& f) {
    rec.log.push_back("DownloadComplete " + std::to_string(code));
    EXPECT_EQ(url, server.Url("/big"));
    EXPECT_EQ(f.get(), file.get());
    seenInHandler = ReadFile(f->NativePath());
    rec.done = true;
  };
  socket.Get(server.Url("/big"), file);
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.log.front(), "Connected");
  EXPECT_EQ(rec.log.back(), "DownloadComplete 200");
  EXPECT_EQ(seenInHandler, std::string(64 * 1024, 'x'));
  // A running total that ends at the announced length.
  ASSERT_FALSE(rec.received.empty());
  EXPECT_TRUE(std::is_sorted(rec.received.begin(), rec.received.end()));
  EXPECT_EQ(rec.received.back(), 64 * 1024);
  EXPECT_EQ(rec.totals.back(), 64 * 1024);
}

TEST_F(HTTPSecureSocketTest, UnusableDownloadTargetIsErrorOneAndNothingElse) {
  // A folder, or no file at all: a download never turns into a page request.
  for (const fw::Ref<fw::FolderItem>& target : {fw::FolderItem::TemporaryFile()->Parent(), fw::Ref<fw::FolderItem>()}) {
    SCOPED_TRACE(target ? "folder" : "nil");
    HTTPSecureSocket s;
    Recorder r;
    r.Attach(s);
    // The static type of the second argument picks the download form, even when the reference is
    // empty. The log must still be empty when Get returns: this error, too, comes from the loop.
    s.Get(server.Url("/page"), target);
    EXPECT_TRUE(r.log.empty());
    ASSERT_TRUE(r.Wait());
    EXPECT_EQ(r.log, (std::vector<std::string>{"Error 1"}));

    HTTPSecureSocket sync;
    EXPECT_FALSE(sync.Get(server.Url("/page"), target, 10));
    EXPECT_EQ(sync.LastErrorCode(), SocketErrors::FileError);
  }
}

TEST_F(HTTPSecureSocketTest, FailuresBeforeTheConnectionRaiseErrorAlone) {
  // A port that was just free: nothing listens there any more.
  int closedPort = 0;
  {
    testnet::LoopbackServer gone;
    closedPort = gone.Start();
  }
  // The port field is what the socket's Port is set to, and it counts only when the address names
  // no port. So ":99999" fails although Port is 80, being above 65535, while the address without a
  // port fails because Port is 0. The ending ".invalid" is reserved, so that name cannot resolve.
  struct Case {
    std::string url;
    int32_t port;
    int32_t code;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/page", 80, SocketErrors::LostConnection},
      {"http://nowhere.invalid/page", 80, SocketErrors::NameResolutionError},
      {"http://127.0.0.1/page", 0, SocketErrors::InvalidPortError},
      {"http://127.0.0.1:99999/page", 80, SocketErrors::InvalidPortError},
  };
  // A post fails the same way: the toolkit's word that nothing more will
  // be sent is no sign that a connection stood.
  for (const bool post : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(post ? "POST " : "GET ") + c.url);
      HTTPSecureSocket s;
      Recorder r;
      r.Attach(s);
      s.Port = c.port;
      if (post) {
        s.SetPostContent("a=1", "application/x-www-form-urlencoded");
        s.Post(c.url);
      } else {
        s.Get(c.url);
      }
      ASSERT_TRUE(r.Wait());
      // The whole log is compared, not just its last entry: a Connected event before the error
      // would fail the test.
      EXPECT_EQ(r.log, (std::vector<std::string>{"Error " + std::to_string(c.code)}));
      EXPECT_EQ(s.LastErrorCode(), c.code);
    }
  }
}

TEST_F(HTTPSecureSocketTest, SynchronousGetTimesOut) {
  // The route holds its answer until the gate opens after the call: only
  // the time-out can end the call.
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(socket.Get(server.Url("/held"), 1), "");
  auto took = std::chrono::steady_clock::now() - started;
  // Opened as soon as the time is taken, so that the server thread still waiting in the route can
  // finish.
  server.Gate().Open();
  EXPECT_EQ(socket.LastErrorCode(), SocketErrors::TimedOut);
  // Not before the second has passed (a little slack for coarse timers).
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_TRUE(rec.log.empty()) << "synchronous requests raise no events";
  EXPECT_FALSE(socket.IsConnected());
}

TEST_F(HTTPSecureSocketTest, SynchronousFormsReturnBodyAndSuccess) {
  EXPECT_EQ(socket.Get(server.Url("/page"), 10), "hello");
  // A failed request gives the same empty string as an empty page would, so a caller has to look
  // at LastErrorCode to tell the two apart.
  EXPECT_EQ(socket.Get("http://nowhere.invalid/", 10), "");
  EXPECT_EQ(socket.LastErrorCode(), SocketErrors::NameResolutionError);

  auto file = fw::FolderItem::TemporaryFile();
  EXPECT_TRUE(socket.Get(server.Url("/page"), file, 10));
  EXPECT_EQ(ReadFile(file->NativePath()), "hello");
  EXPECT_TRUE(rec.log.empty());
}

TEST_F(HTTPSecureSocketTest, TransferThatBreaksAfterTheHeadersIsAFailure) {
  // 100 of 1000 announced bytes, then the connection ends: as a page, as a
  // download and as a synchronous request alike.
  socket.Get(server.Url("/truncated"));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.log.back(), "Error " + std::to_string(SocketErrors::LostConnection));
  EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "PageReceived 200"), 0);

  HTTPSecureSocket d;
  Recorder drec;
  drec.Attach(d);
  d.Get(server.Url("/truncated"), fw::FolderItem::TemporaryFile());
  ASSERT_TRUE(drec.Wait());
  EXPECT_EQ(drec.log.back(), "Error " + std::to_string(SocketErrors::LostConnection));

  HTTPSecureSocket sync;
  // The 100 bytes that did arrive are dropped: the synchronous form returns a whole body or an
  // empty string, never a part.
  EXPECT_EQ(sync.Get(server.Url("/truncated"), 10), "");
  EXPECT_EQ(sync.LastErrorCode(), SocketErrors::LostConnection);
}

TEST_F(HTTPSecureSocketTest, StalledRequestEndsAtTheIdleTimeOut) {
  // One that stalls before its reply, one that stalls in the middle of its
  // body; the gate stays shut until both have given up.
  server.Routes().Get("/stall-body", [this](const httplib::Request&, httplib::Response& res) {
    // The first 100 bytes go out at once, so the client has its headers and a start of the body
    // before the second call, at offset 100, blocks on the gate. This covers a stall after
    // progress, where "/held" covers one before any reply.
    res.set_content_provider(1000, "text/plain", [this](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) {
        server.Gate().Wait();
        return false;
      }
      sink.write(std::string(100, 'a').data(), 100);
      return true;
    });
  });
  for (const std::string path : {"/held", "/stall-body"}) {
    SCOPED_TRACE(path);
    HTTPSecureSocket s;
    s.IdleTimeoutMilliseconds = 300;
    Recorder r;
    r.Attach(s);
    s.Get(server.Url(path));
    // The limit of 20 seconds is only there to keep a failing test from hanging; the time-out
    // under test is 300 ms.
    ASSERT_TRUE(r.Wait(20000));
    EXPECT_EQ(r.log.back(), "Error " + std::to_string(SocketErrors::TimedOut));
    EXPECT_FALSE(s.IsConnected());

    // A synchronous request without a time-out of its own ends there too.
    HTTPSecureSocket sync;
    sync.IdleTimeoutMilliseconds = 300;
    EXPECT_EQ(sync.Get(server.Url(path), 0), "");
    EXPECT_EQ(sync.LastErrorCode(), SocketErrors::TimedOut);
  }
  server.Gate().Open();
}

TEST_F(HTTPSecureSocketTest, TricklingTransferEndsAtItsDeadline) {
  // A byte every 50 ms never lets the idle time-out run out; only the
  // request's deadline ends it, before the reply's headers or inside its
  // body, as a page, a download and a synchronous request alike. The
  // server stops trickling once the test is done with it.
  std::atomic<bool> done{false};
  // Left alone, 2000 bytes at 50 ms each would take 100 seconds. The deadline of 400 ms cuts that
  // after about eight bytes, and the idle limit of 30 seconds set below is far longer than any gap
  // between bytes, so it cannot be what ends the request.
  auto trickle = [&done](size_t offset, httplib::DataSink& sink) {
    if (done || offset >= 2000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sink.write("a", 1);
    return true;
  };
  server.Routes().Get("/trickle-body", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(2000, "text/plain", [&](size_t offset, size_t, httplib::DataSink& sink) {
      return trickle(offset, sink);
    });
  });
  // The same trickle without an announced length, so the deadline is shown not to depend on a
  // known total.
  server.Routes().Get("/trickle-chunks", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
      return trickle(offset, sink);
    });
  });
  for (const std::string path : {"/trickle-body", "/trickle-chunks"}) {
    for (const bool toFile : {false, true}) {
      SCOPED_TRACE(path + (toFile ? " (download)" : " (page)"));
      HTTPSecureSocket s;
      s.IdleTimeoutMilliseconds = 30000;
      s.DeadlineMilliseconds = 400;
      Recorder r;
      r.Attach(s);
      if (toFile) {
        s.Get(server.Url(path), fw::FolderItem::TemporaryFile());
      } else {
        s.Get(server.Url(path));
      }
      ASSERT_TRUE(r.Wait(20000));
      EXPECT_EQ(r.log.back(), "Error " + std::to_string(SocketErrors::TimedOut));
      EXPECT_NE(std::find(r.log.begin(), r.log.end(), "ReceiveProgress"), r.log.end()) << "bytes came meanwhile";
      EXPECT_FALSE(s.IsConnected());
    }
    HTTPSecureSocket sync;
    // The call below passes 0, which sets no time-out of its own, so the deadline is what has to
    // end it.
    sync.DeadlineMilliseconds = 400;
    EXPECT_EQ(sync.Get(server.Url(path), 0), "");
    EXPECT_EQ(sync.LastErrorCode(), SocketErrors::TimedOut);
  }
  // The deadline counts from each request's start: a quick request after a
  // cut one is whole.
  HTTPSecureSocket s;
  s.DeadlineMilliseconds = 400;
  Recorder r;
  r.Attach(s);
  s.Get(server.Url("/page"));
  ASSERT_TRUE(r.Wait());
  EXPECT_EQ(r.log.back(), "PageReceived 200");
  // 600 ms reaches past the 400 ms deadline counted from the start of the request, so a timer left
  // running after the page arrived would fire here and add an error to the log.
  fw::Application::RunUntil([] { return false; }, 600);
  EXPECT_EQ(r.log.back(), "PageReceived 200") << "no time-out after the end";
  done = true;
}

TEST_F(HTTPSecureSocketTest, SchemeThatDisagreesWithTlsSendsNothing) {
  // Whatever the text, a request goes out only as the scheme it names: the
  // plain socket refuses https addresses (also those without "//", which
  // once went out as "http://https:PORT/..."), the secure one refuses http.
  std::atomic<int> hits{0};
  server.Routes().Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("pkg", "text/plain");
  });
  const std::string port = std::to_string(server.Port());
  struct Case {
    std::string url;
    bool tls;
    int32_t code;
  } cases[] = {
      {"https:" + port + "/pkg", false, SocketErrors::SchemeMismatch},
      {"HTTPS:/pkg", false, SocketErrors::SchemeMismatch},
      {"https://127.0.0.1:" + port + "/pkg", false, SocketErrors::SchemeMismatch},
      {"http://127.0.0.1:" + port + "/pkg", true, SocketErrors::SchemeMismatch},
      {"https:" + port + "/pkg", true, SocketErrors::NameResolutionError},
      {"https:/pkg", true, SocketErrors::NameResolutionError},
      {"https:///pkg", true, SocketErrors::NameResolutionError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + (c.tls ? " (TLS)" : " (plain)"));
    HTTPSecureSocket s;
    s.SSLEnabled = c.tls;
    // Set to the real server's port, so that a request sent by mistake to the loopback address
    // would land on the route and be counted in hits, instead of failing unnoticed on some closed
    // port.
    s.Port = server.Port();
    Recorder r;
    r.Attach(s);
    s.Get(c.url);
    ASSERT_TRUE(r.Wait());
    EXPECT_EQ(r.log, (std::vector<std::string>{"Error " + std::to_string(c.code)}));
    // The same socket is used again at once, which also shows that a refused request leaves it
    // ready for the next one and that the blocking form refuses alike.
    EXPECT_EQ(s.Get(c.url, 5), "");
    EXPECT_EQ(s.LastErrorCode(), c.code);
  }
  EXPECT_EQ(hits, 0);
  // The agreeing plain form still goes.
  EXPECT_EQ(socket.Get("http://127.0.0.1:" + port + "/pkg", 10), "pkg");
}

TEST_F(HTTPSecureSocketTest, ReplyOverTheLimitIsAnError) {
  // Pages and downloads have separate limits, so each is set and tested on its own socket. The
  // body of 65536 bytes exceeds both.
  socket.PageSizeLimit = 1000;
  socket.Get(server.Url("/big"));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.log.back(), "Error " + std::to_string(SocketErrors::ReplyTooLarge));
  EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "PageReceived 200"), 0);

  auto file = fw::FolderItem::TemporaryFile();
  HTTPSecureSocket s;
  s.DownloadSizeLimit = 1000;
  EXPECT_FALSE(s.Get(server.Url("/big"), file, 10));
  EXPECT_EQ(s.LastErrorCode(), SocketErrors::ReplyTooLarge);
}

// Returning false declines to give credentials. The question comes before HeadersReceived, because
// the answer decides whether this 401 is the final reply; once declined, it is reported like any
// other page, with its body.
TEST_F(HTTPSecureSocketTest, DeclinedAuthenticationLetsThe401GoOn) {
  std::string realmSeen;
  socket.AuthenticationRequired = [&](const std::string& realm, const InternetHeaders&, std::string&,
                                      std::string&) {
    rec.log.push_back("AuthenticationRequired");
    realmSeen = realm;
    return false;
  };
  socket.Get(server.Url("/auth"));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.log, (std::vector<std::string>{"Connected", "AuthenticationRequired", "HeadersReceived 401",
                                               "ReceiveProgress", "PageReceived 401"}));
  EXPECT_EQ(realmSeen, "Vault");
  EXPECT_EQ(rec.page, "denied");
}

// The handler offers the right name and password, so only the missing TLS can be the reason for
// the error. Checking the count of all Authorization headers shows that nothing was sent first and
// regretted later.
TEST_F(HTTPSecureSocketTest, CredentialsAreNeverSentInTheClear) {
  socket.AuthenticationRequired = [&](const std::string&, const InternetHeaders&, std::string& name,
                                      std::string& password) {
    name = "alice";
    password = "wonder";
    return true;
  };
  socket.Get(server.Url("/auth"));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.log.back(), "Error " + std::to_string(SocketErrors::InsecureCredentials));
  EXPECT_EQ(credentialHeadersSeen.load(), 0);
  EXPECT_EQ(authorizedHits.load(), 0);
}

TEST_F(HTTPSecureSocketTest, PostSendsFormAndReportsSending) {
  // Names and values are percent-encoded one by one: the space becomes %20 and not a plus sign,
  // and the & and = inside "x&y=z" become %26 and %3D, so they cannot be taken for separators of
  // the form.
  socket.SetFormData({{"name", "A B"}, {"note", "x&y=z"}});
  socket.SendProgress = [&](int64_t sent, int64_t left) {
    // The number of progress events depends on timing, so repeated ones are folded into a single
    // entry. The search further down then checks that none follows the headers of the reply.
    if (rec.log.empty() || rec.log.back() != "SendProgress") rec.log.push_back("SendProgress");
    EXPECT_GE(sent, 0);
    EXPECT_GE(left, 0);
    // False lets the request go on; true would stop it, as the next test shows.
    return false;
  };
  socket.Post(server.Url("/echo"));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.page, "application/x-www-form-urlencoded|name=A%20B&note=x%26y%3Dz");
  auto headersAt = std::find(rec.log.begin(), rec.log.end(), "HeadersReceived 200");
  ASSERT_NE(headersAt, rec.log.end());
  EXPECT_EQ(std::find(headersAt, rec.log.end(), "SendProgress"), rec.log.end());

  HTTPSecureSocket raw;
  raw.SetPostContent("{\"a\":1}", "application/json");
  EXPECT_EQ(raw.Post(server.Url("/echo"), 10), "application/json|{\"a\":1}");
}

TEST_F(HTTPSecureSocketTest, SendProgressAnsweredTrueStopsTheRequest) {
  socket.SetPostContent(std::string(256 * 1024, 'p'), "application/octet-stream");
  bool asked = false;
  socket.SendProgress = [&](int64_t, int64_t) {
    asked = true;
    return true;
  };
  socket.Post(server.Url("/echo"));
  // Waits for the handler and not for the recorder, since a request stopped this way is not
  // expected to deliver a page that would end the wait. The 300 ms further down give a late page
  // the chance to appear.
  ASSERT_TRUE(fw::Application::RunUntil([&] { return asked; }, 5000));
  EXPECT_FALSE(socket.IsConnected());
  fw::Application::RunUntil([] { return false; }, 300);
  EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "PageReceived 200"), 0);
}

// A server that takes the request and hangs up without a word: the
// connection stood, so the request completes, with status 0 and no headers.
TEST_F(HTTPSecureSocketTest, ConnectionClosedBeforeAnyReplyCompletesWithStatusZero) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The port stays 0, so the system picks a free one, and getsockname reads back which it was.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  std::atomic<bool> stop{false};
  std::thread hangUp([&] {
    while (!stop) {
      pollfd p{listener, POLLIN, 0};
      // Waits at most 50 ms at a time, so the thread sees the stop flag soon even when nobody
      // connects; a blocking accept could hold up the join for good.
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept(listener, nullptr, nullptr);
      if (c < 0) continue;
      // The request is read before the connection is closed. Closing a socket with unread input
      // makes Linux send a reset, and the client would then see a broken connection instead of an
      // orderly end.
      char buf[4096];
      (void)::recv(c, buf, sizeof buf, 0);
      ::close(c);
    }
  });

  auto file = fw::FolderItem::TemporaryFile();
  socket.Get("http://127.0.0.1:" + std::to_string(port) + "/", file);
  // The result is kept and asserted only after the thread has been joined. An ASSERT that fails
  // returns from the test at once, and destroying a thread that is still joinable ends the whole
  // program.
  bool finished = rec.Wait();
  stop = true;
  hangUp.join();
  ::close(listener);
  ASSERT_TRUE(finished);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"Connected", "DownloadComplete 0"}));
  EXPECT_EQ(rec.headers.Count(), 0);
}

TEST_F(HTTPSecureSocketTest, HandlerErrorsGoToUnhandledException) {
  int reported = 0;
  fw::Application::Current()->UnhandledException = [&](const fw::RuntimeException& e) {
    EXPECT_EQ(e.Message, "handler failed");
    ++reported;
    // True marks the exception as dealt with.
    return true;
  };
  socket.PageReceived = [&](const std::string&, int32_t, const InternetHeaders&, const fw::EncodedString&) {
    // Set before the throw, as nothing after it would run and Wait would not end.
    rec.done = true;
    throw fw::RuntimeException("handler failed");
  };
  socket.Get(server.Url("/page"));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(reported, 1);
  EXPECT_FALSE(socket.IsConnected());
  // The socket still works afterwards.
  EXPECT_EQ(socket.Get(server.Url("/page"), 10), "hello");
  // The application outlives this test and its handler refers to a local counter, so the handler
  // is removed before the counter goes away.
  fw::Application::Current()->UnhandledException.Clear();
}

TEST_F(HTTPSecureSocketTest, SynchronousGetOnACooperativeThread) {
  std::string body;
  bool ended = false;
  int otherTurns = 0;
  fw::Thread worker;
  worker.Run = [&] {
    body = socket.Get(server.Url("/page"), 10);
    ended = true;
  };
  fw::Thread other;
  other.Run = [&] {
    // If the blocking Get kept every other thread from running, ended would already be true at
    // this loop's first turn and otherTurns would stay 0. A count above 0 therefore shows that Get
    // gives up its turn while it waits.
    while (!ended) {
      ++otherTurns;
      fw::Thread::Sleep(1);
    }
  };
  worker.Start();
  other.Start();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return ended; }, 10000));
  EXPECT_EQ(body, "hello");
  EXPECT_GT(otherTurns, 0);
}

TEST_F(HTTPSecureSocketTest, DisconnectEndsTheRequestSilently) {
  socket.Get(server.Url("/held"));
  // Disconnecting is meant to hit a request that the server is already working on, so the test
  // first waits until the route has been entered.
  ASSERT_TRUE(fw::Application::RunUntil([&] { return server.Gate().Arrived(); }, 10000));
  socket.Disconnect();
  EXPECT_FALSE(socket.IsConnected());
  // Events up to this point are allowed, whichever they are; the test only demands that the held
  // answer adds nothing to them once it is released.
  auto before = rec.log;
  ReleaseAndWatch();
  EXPECT_EQ(rec.log, before);
}

TEST_F(HTTPSecureSocketTest, HandlerMayStartTheNextRequestOrDestroyTheSocket) {
  int pages = 0;
  socket.PageReceived = [&](const std::string&, int32_t, const InternetHeaders&, const fw::EncodedString&) {
    // The first page is the 302 itself, since redirects are not followed. Starting the next
    // request from inside its handler must work, and done is set only by the second page, so Wait
    // spans both requests.
    if (++pages == 1) {
      socket.Get(server.Url("/page"));
    } else {
      rec.done = true;
    }
  };
  socket.Get(server.Url("/redirect"));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(pages, 2);

  auto owned = std::make_unique<HTTPSecureSocket>();
  bool destroyed = false;
  owned->Connected = [&] {
    owned.reset();
    destroyed = true;
  };
  owned->Get(server.Url("/page"));
  ASSERT_TRUE(fw::Application::RunUntil([&] { return destroyed; }, 5000));
  // Gives anything still queued for the destroyed socket 200 ms to be delivered, while the test is
  // there to notice it.
  fw::Application::RunUntil([] { return false; }, 200);
}

// Fixture for requests over TLS. The server's certificate comes from the test authority, which a
// new socket does not accept by itself: a test has to call TrustTestAuthority or set a roots file
// before it can expect a page.
class HTTPSecureSocketTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddRoutes(server.Routes(), &authorizedHits);
    server.Start();
    socket.SSLEnabled = true;
    rec.Attach(socket);
  }

  testnet::LoopbackServer server{testcerts::kLoopbackCert, testcerts::kLoopbackKey};
  std::atomic<int> authorizedHits{0};
  HTTPSecureSocket socket;
  Recorder rec;
};

// Relies on the default configuration not holding the test authority, so it must not run after
// TrustTestAuthority in the same process. The whole log is one error, without Connected: a
// connection counts as standing only after the handshake has been verified. The post checks that
// this holds when there is a body to send.
TEST_F(HTTPSecureSocketTlsTest, UntrustedCertificateIsAnError) {
  socket.Get(server.Url("/page", true));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.log, (std::vector<std::string>{"Error " + std::to_string(SocketErrors::SecureConnectionError)}));

  HTTPSecureSocket post;
  Recorder posted;
  posted.Attach(post);
  post.SSLEnabled = true;
  post.SetPostContent("a=1", "application/x-www-form-urlencoded");
  post.Post(server.Url("/echo", true));
  ASSERT_TRUE(posted.Wait());
  EXPECT_EQ(posted.log, (std::vector<std::string>{"Error " + std::to_string(SocketErrors::SecureConnectionError)}));
}

TEST_F(HTTPSecureSocketTlsTest, ASocketsOwnRootsFileIsTrustedForItsRequestsOnly) {
  const veltanetest::TempFolder folder("veltane-roots");
  const std::string dir = folder.String();
  const std::string roots = dir + "/roots.pem";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the socket reads it.
  std::ofstream(roots) << testcerts::kAuthority;

  socket.TrustedRootsFile = roots;
  socket.Get(server.Url("/page", true));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.page, "hello");

  // Another socket of the same process still trusts only the system's roots,
  // and a roots file that cannot be read trusts nothing more.
  for (const std::string& file : {std::string(), dir + "/missing.pem"}) {
    HTTPSecureSocket other;
    other.SSLEnabled = true;
    other.TrustedRootsFile = file;
    Recorder otherRec;
    otherRec.Attach(other);
    other.Get(server.Url("/page", true));
    ASSERT_TRUE(otherRec.Wait());
    EXPECT_EQ(otherRec.log, (std::vector<std::string>{"Error " + std::to_string(SocketErrors::SecureConnectionError)}))
        << "roots file '" << file << "'";
  }
}

// Run by the test below in a process of its own: a socket that lives until
// the program's very end (as the program's long-lived sockets do) after a
// secure request. Disabled, so that the suite never lists it as a test of
// its own.
TEST(HTTPSecureSocketEnd, DISABLED_ChildMakesASecureRequestFromAStaticSocket) {
  if (!std::getenv("VELTANE_TLS_END_CHILD")) GTEST_SKIP() << "run by NoComplaintAboutTlsAtTheProgramsEnd";
  // Static objects are destroyed in reverse order of construction, so at the program's end the
  // socket goes first, while its server still exists. Making both static moves that moment past
  // the end of the test, which is the point of the exercise.
  static testnet::LoopbackServer server(testcerts::kLoopbackCert, testcerts::kLoopbackKey);
  AddRoutes(server.Routes());
  server.Start();
  const std::string roots = std::string(std::getenv("HOME")) + "/roots.pem";
  std::ofstream(roots) << testcerts::kAuthority;
  static HTTPSecureSocket socket;
  socket.SSLEnabled = true;
  socket.TrustedRootsFile = roots;
  EXPECT_EQ(socket.Get(server.Url("/page", true), 20), "hello");
}

TEST(HTTPSecureSocketEnd, NoComplaintAboutTlsAtTheProgramsEnd) {
  // A connection thread ended after the toolkit's TLS backend was gone once
  // printed "No TLS backend is available" at every end of the program.
  QProcess child;
  // Setting a process environment replaces the inherited one, so the variable is added to a full
  // copy of the current environment.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VELTANE_TLS_END_CHILD", "1");
  child.setProcessEnvironment(env);
  // Starts this same test program again with a filter for the one child test. The second option is
  // needed, because a disabled test would not run even though the filter names it.
  child.start(QStringLiteral("/proc/self/exe"),
              {QStringLiteral("--gtest_filter=HTTPSecureSocketEnd.DISABLED_ChildMakesASecureRequestFromAStaticSocket"),
               QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString output = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // The exit code alone is not enough: it is also 0 when the child test is skipped or the filter
  // matches nothing. Only the count of one passed test shows that the secure request was really
  // made.
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("TLS backend"))) << output.toStdString();
}

TEST(HTTPSecureSocketRoots, TheExtraRootsFileAddsToTheSystemRootsForItsHostOnly) {
  const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
  if (system.isEmpty()) GTEST_SKIP() << "this machine has no system roots to keep";
  const veltanetest::TempFolder folder("veltane-roots");
  const std::string dir = folder.String();
  const std::string roots = dir + "/roots.pem";
  std::ofstream(roots) << testcerts::kAuthority;
  const QSslCertificate extra = QSslCertificate::fromData(QByteArray(testcerts::kAuthority)).value(0);

  // An empty rootsHost lets the extra root count for every host; otherwise it must equal the host,
  // without regard to case, so "SERVICE.test" matches "service.test" and "downloads.test" does
  // not.
  struct Case {
    std::string host;
    std::string rootsHost;
    bool extraTrusted;
  } cases[] = {
      {"127.0.0.1", "", true},
      {"service.test", "service.test", true},
      {"SERVICE.test", "service.test", true},
      {"downloads.test", "service.test", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + " / " + c.rootsHost);
    const QSslConfiguration conf = fw::detail::SecureConfigurationFor(c.host, roots, c.rootsHost);
    EXPECT_EQ(conf.peerVerifyMode(), QSslSocket::VerifyPeer);
    const QList<QSslCertificate> trusted = conf.caCertificates();
    EXPECT_EQ(trusted.contains(extra), c.extraTrusted);
    if (c.extraTrusted) {
      // Named explicitly, the system's roots must all be there besides it.
      for (const QSslCertificate& root : system) ASSERT_TRUE(trusted.contains(root)) << root.subjectDisplayName().toStdString();
    } else {
      // Left alone, the toolkit finds the system's roots itself.
      EXPECT_EQ(trusted, QSslConfiguration::defaultConfiguration().caCertificates());
    }
  }
}

TEST_F(HTTPSecureSocketTlsTest, TrustedCertificateForAnotherNameIsAnError) {
  // With the authority accepted, the chain of the certificate is in order, so the name is the one
  // thing left that can cause the error.
  TrustTestAuthority();
  testnet::LoopbackServer other(testcerts::kWrongNameCert, testcerts::kWrongNameKey);
  AddRoutes(other.Routes());
  other.Start();
  socket.Get(other.Url("/page", true));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.log, (std::vector<std::string>{"Error " + std::to_string(SocketErrors::SecureConnectionError)}));
}

TEST_F(HTTPSecureSocketTlsTest, VerifiedConnectionCarriesCredentials) {
  TrustTestAuthority();
  int asked = 0;
  socket.AuthenticationRequired = [&](const std::string& realm, const InternetHeaders& h, std::string& name,
                                      std::string& password) {
    ++asked;
    EXPECT_EQ(realm, "Vault");
    EXPECT_EQ(h.Value("WWW-Authenticate"), "Basic realm=\"Vault\"");
    name = "alice";
    password = "wonder";
    return true;
  };
  socket.Get(server.Url("/auth", true));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(asked, 1);
  // The 401 that led to the question leaves no trace in the log: the handler answered it, the
  // request was repeated with the credentials, and only the final reply raises events.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"Connected", "HeadersReceived 200", "ReceiveProgress",
                                               "PageReceived 200"}));
  EXPECT_EQ(rec.page, "secret");
  EXPECT_EQ(authorizedHits.load(), 1);
}

TEST_F(HTTPSecureSocketTlsTest, RefusedCredentialsAreNotRepeatedForever) {
  TrustTestAuthority();
  int asked = 0;
  socket.AuthenticationRequired = [&](const std::string&, const InternetHeaders&, std::string& name,
                                      std::string& password) {
    ++asked;
    name = "alice";
    password = "wrong";
    return true;
  };
  socket.Get(server.Url("/auth", true));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.log.back(), "PageReceived 401");
  // The handler gives the same wrong answer each time. It is asked once for the first 401 and once
  // more after its answer was refused; then the 401 is handed over as the page, so a handler that
  // cannot do better does not cause an endless loop.
  EXPECT_EQ(asked, 2);
}

// A forward proxy on loopback: it answers every request itself and names
// the URL it was asked for.
void AddProxyRoutes(httplib::Server& s, std::atomic<int>& hits) {
  // A request to a proxy carries the full address as its target, and echoing it lets a test see
  // exactly what was asked for. Only addresses containing "needs-login" are met with a 407, so the
  // other tests can use the proxy without credentials.
  auto handler = [&hits](const httplib::Request& req, httplib::Response& res) {
    ++hits;
    if (req.target.find("needs-login") != std::string::npos &&
        req.get_header_value("Proxy-Authorization") != "Basic Ym9iOmJ1aWxkZXI=") {
      res.status = 407;
      res.set_header("Proxy-Authenticate", "Basic realm=\"Gate\"");
      res.set_content("login", "text/plain");
      return;
    }
    res.set_content("proxied " + req.target, "text/plain");
  };
  s.Get(".*", handler);
}

// A proxy that only opens tunnels (CONNECT), and only to 127.0.0.1. With
// wantLogin it first turns away every tunnel request without bob's credentials.
class TunnelProxy {
 public:
  explicit TunnelProxy(bool wantLogin) : wantLogin_(wantLogin) {}
  TunnelProxy(const TunnelProxy&) = delete;
  TunnelProxy& operator=(const TunnelProxy&) = delete;
  // The order matters. The flag ends the loops, then the acceptor is joined, because it is the one
  // that adds to the list of tunnel threads; only after that can the list be walked. The listener
  // is closed last, when nobody polls it any more. Without a call to Start there is no acceptor to
  // join and no listener to close.
  ~TunnelProxy() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& t : tunnels_) t.join();
    if (listener_ >= 0) ::close(listener_);
  }

  // Binds to port 0 so that the system picks a free one, and returns it. Connections are accepted
  // in the background, each served on a thread of its own, so a tunnel that stays open does not
  // keep the next client waiting.
  int Start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    acceptor_ = std::thread([this] {
      while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        int c = ::accept(listener_, nullptr, nullptr);
        if (c >= 0) tunnels_.emplace_back([this, c] { Serve(c); });
      }
    });
    return ntohs(addr.sin_port);
  }

  std::atomic<int> tunnelsOpened{0};

 private:
  // Handles one client from its request to the end of its tunnel. It reads the head, refuses or
  // connects, and then copies bytes both ways without looking at them, so the TLS handshake takes
  // place between the client and the real server.
  void Serve(int client) {
    std::string head;
    char buf[16384];
    // The head may arrive in several pieces, so reading goes on until the empty line that ends it.
    // A client that leaves earlier ends the loop with a partial head.
    while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      head.append(buf, static_cast<size_t>(n));
    }
    // Without MSG_NOSIGNAL, writing to a client that has already gone would raise SIGPIPE and end
    // the whole test program.
    auto reply = [&](const std::string& text) { (void)::send(client, text.data(), text.size(), MSG_NOSIGNAL); };
    std::string target = head.substr(0, head.find("\r\n"));
    const std::string prefix = "CONNECT 127.0.0.1:";
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the request line begins with the prefix.
    if (target.rfind(prefix, 0) != 0) {
      reply("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      ::close(client);
      return;
    }
    // A refusal closes the connection, so the client's second try comes as a new connection with a
    // new thread and is judged afresh.
    if (wantLogin_ && head.find("Proxy-Authorization: Basic Ym9iOmJ1aWxkZXI=") == std::string::npos) {
      reply("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"Gate\"\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n");
      ::close(client);
      return;
    }
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(std::stoi(target.substr(prefix.size()))));
    if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      reply("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      ::close(server);
      ::close(client);
      return;
    }
    // Counted before the reply goes out, so a test that has received its page is sure to see the
    // tunnel in the count. Refused requests do not get this far.
    ++tunnelsOpened;
    reply("HTTP/1.1 200 Connection established\r\n\r\n");
    pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    while (!stop_) {
      if (::poll(both, 2, 50) <= 0) continue;
      bool open = true;
      for (int i = 0; i < 2 && open; ++i) {
        // Hang-ups and errors are let through as well: recv then returns 0 or less, which is how
        // the end of either side is noticed.
        if (!(both[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = ::recv(both[i].fd, buf, sizeof buf, 0);
        // The other end is 1 - i: what comes from the client (0) goes to the server (1), and the
        // reverse. If one side ends, or a send takes fewer bytes than were read, the whole tunnel
        // is closed, so no bytes are lost in the middle of a stream that goes on.
        open = n > 0 && ::send(both[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) == n;
      }
      if (!open) break;
    }
    ::close(server);
    ::close(client);
  }

  bool wantLogin_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  // Added to by the acceptor thread alone and read by the destructor after that thread has been
  // joined, which is why no lock is needed. Finished threads stay here until then.
  std::vector<std::thread> tunnels_;
};

TEST_F(HTTPSecureSocketTlsTest, SecureRequestIsTunnelledAndVerifiedThroughTheProxy) {
  TrustTestAuthority();
  std::atomic<int> proxyHeadersAtServer{0};
  server.Routes().Get("/through", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.has_header("Proxy-Authorization")) ++proxyHeadersAtServer;
    res.set_content("tunnelled", "text/plain");
  });
  TunnelProxy proxy(true);
  socket.HTTPProxyAddress = "127.0.0.1";
  socket.HTTPProxyPort = proxy.Start();
  int asked = 0;
  socket.ProxyAuthenticationRequired = [&](const std::string& realm, const InternetHeaders&, std::string& name,
                                           std::string& password) {
    ++asked;
    EXPECT_EQ(realm, "Gate");
    name = "bob";
    password = "builder";
    return true;
  };
  socket.Get(server.Url("/through", true));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(rec.log.back(), "PageReceived 200");
  EXPECT_EQ(rec.page, "tunnelled");
  // The first CONNECT was turned away for lack of credentials and is not counted, so two
  // connections to the proxy make one tunnel.
  EXPECT_EQ(proxy.tunnelsOpened.load(), 1);
  EXPECT_EQ(proxyHeadersAtServer.load(), 0) << "proxy credentials must stay outside the tunnel";

  // The tunnel changes nothing about the checks: a certificate for another
  // name is still refused.
  testnet::LoopbackServer other(testcerts::kWrongNameCert, testcerts::kWrongNameKey);
  AddRoutes(other.Routes());
  other.Start();
  // A new recorder drops the log and the done state of the first request; it has to be attached
  // again so that the socket's events go to it.
  rec = Recorder();
  rec.Attach(socket);
  socket.Get(other.Url("/page", true));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.log.back(), "Error " + std::to_string(SocketErrors::SecureConnectionError));
}

TEST_F(HTTPSecureSocketTest, ProxyIsUsedWhileSetAndDroppedWhenCleared) {
  testnet::LoopbackServer proxy;
  std::atomic<int> proxyHits{0};
  AddProxyRoutes(proxy.Routes(), proxyHits);
  proxy.Start();

  socket.HTTPProxyAddress = "127.0.0.1";
  socket.HTTPProxyPort = proxy.Port();
  // This host name cannot resolve, so a page can come back only if the name was left to the proxy.
  // The expected target also shows that the default port 80 is written out.
  socket.Get("http://target.invalid/page");
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.page, "proxied http://target.invalid:80/page");
  EXPECT_EQ(proxyHits.load(), 1);

  rec = Recorder();
  rec.Attach(socket);
  // Emptying the address is enough to go direct again, although the proxy's port is still set. The
  // unchanged count of one at the end shows that the second request passed the proxy by.
  socket.HTTPProxyAddress.clear();
  socket.Get(server.Url("/page"));
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(rec.page, "hello");
  EXPECT_EQ(proxyHits.load(), 1);
}

// A web server is refused credentials over plain HTTP even on loopback, as an earlier test shows,
// while a proxy on loopback may have them. The 407 is answered inside the request, so the final
// status is 200.
TEST_F(HTTPSecureSocketTest, LoopbackProxyMayReceiveCredentials) {
  testnet::LoopbackServer proxy;
  std::atomic<int> proxyHits{0};
  AddProxyRoutes(proxy.Routes(), proxyHits);
  proxy.Start();

  std::string realmSeen;
  socket.ProxyAuthenticationRequired = [&](const std::string& realm, const InternetHeaders&,
                                           std::string& name, std::string& password) {
    rec.log.push_back("ProxyAuthenticationRequired");
    realmSeen = realm;
    name = "bob";
    password = "builder";
    return true;
  };
  socket.HTTPProxyAddress = "127.0.0.1";
  socket.HTTPProxyPort = proxy.Port();
  socket.Get("http://target.invalid/needs-login");
  ASSERT_TRUE(rec.Wait());
  EXPECT_EQ(realmSeen, "Gate");
  EXPECT_EQ(rec.status, 200);
  EXPECT_EQ(rec.page, "proxied http://target.invalid:80/needs-login");
}


TEST(HTTPSecureSocketTlsEnd, UnframedReplyCutByABareCloseIsABrokenTransfer) {
  // Without a length or chunks, only the TLS close_notify says that a reply
  // is whole; a bare TCP close may be an attacker cutting it short. A reply
  // that has no body by its status needs neither.
  const veltanetest::TempFolder dir("veltane-roots");
  const std::string roots = (dir / "roots.pem").string();
  std::ofstream(roots) << testcerts::kAuthority;
  const std::string unframed = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\nhello";
  const std::string framed =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
  const std::string chunked = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
                              "Connection: close\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
  // The chunk of five bytes is complete, but the chunk of length 0 that ends the body is missing,
  // so the data looks whole while the framing says it is not.
  const std::string chunkedCut = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
                                 "Connection: close\r\n\r\n5\r\nhello\r\n";
  const std::string empty = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
  // A length that is no number frames nothing.
  const auto badLength = [](const std::string& length) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + length +
           "\r\nConnection: close\r\n\r\nhello";
  };
  // Here closeNotify tells the server how to end the connection, and whole is what the socket is
  // expected to conclude. The last two fields have defaults, since only the 204 reply differs in
  // status and body.
  struct Case {
    const char* name;
    std::string reply;
    bool closeNotify;
    bool whole;
    int status = 200;
    std::string body = "hello";
  } cases[] = {
      {"unframed, bare close", unframed, false, false},
      // The toolkit does not say whether the close_notify came, so even a
      // body that TLS ended properly cannot be told whole.
      {"unframed, close_notify", unframed, true, false},
      {"length, bare close after the last byte", framed, false, true},
      {"chunks, bare close after the last chunk", chunked, false, true},
      {"chunks, bare close before the last chunk", chunkedCut, false, false},
      {"no body by its status, bare close", empty, false, true, 204, ""},
      {"length that is no number, bare close", badLength("abc"), false, false},
      {"empty length, bare close", badLength(""), false, false},
      {"negative length, bare close", badLength("-1"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One server serves all three requests of a case: page, download and synchronous form must
    // judge the same bytes alike.
    testnet::RawTlsServer server(testcerts::kLoopbackCert, testcerts::kLoopbackKey, c.reply, c.closeNotify);
    for (const bool toFile : {false, true}) {
      SCOPED_TRACE(toFile ? "download" : "page");
      HTTPSecureSocket s;
      s.SSLEnabled = true;
      s.TrustedRootsFile = roots;
      Recorder r;
      r.Attach(s);
      if (toFile) {
        s.Get(server.Url("/page"), fw::FolderItem::TemporaryFile());
      } else {
        s.Get(server.Url("/page"));
      }
      ASSERT_TRUE(r.Wait());
      if (c.whole) {
        EXPECT_EQ(r.log.back(), (toFile ? "DownloadComplete " : "PageReceived ") + std::to_string(c.status));
        if (!toFile) {
          EXPECT_EQ(r.page, c.body);
        }
      } else {
        EXPECT_EQ(r.log.back(), "Error " + std::to_string(SocketErrors::LostConnection));
      }
    }
    HTTPSecureSocket sync;
    sync.SSLEnabled = true;
    sync.TrustedRootsFile = roots;
    // For the 204 reply the expected body is empty, the same as for a failure, so the error code
    // checked next is what tells the two apart.
    EXPECT_EQ(sync.Get(server.Url("/page"), 10), c.whole ? c.body : "");
    EXPECT_EQ(sync.LastErrorCode(), c.whole ? SocketErrors::NoError : SocketErrors::LostConnection);
  }
}

}  // namespace
