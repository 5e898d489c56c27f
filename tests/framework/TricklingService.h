#pragma once
// A stand-in for the maker's service that never finishes a reply: it
// answers every GET at once with its headers and then sends one byte every
// 50 ms, so that no idle time-out ever runs out. It serves HTTPS on
// 127.0.0.1 with the tests' loopback certificate and, while it lives, points
// the program's service settings (VELTANE_SERVICE_URL, VELTANE_SERVICE_CA)
// at itself; it stops trickling when the test drops it.

#include "tests/common/TempFolder.h"
#include "tests/framework/LoopbackServer.h"
#include "tests/framework/TestCertificates.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace testnet {

class TricklingService {
 public:
  TricklingService() {
    server_.Routes().Get(".*", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.set_content_provider(kLength, "text/plain", [this](size_t offset, size_t, httplib::DataSink& sink) {
        if (stopping_ || offset >= kLength) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sink.write("a", 1);
        return true;
      });
    });
    server_.Start();
    const std::string roots = (dir_ / "roots.pem").string();
    std::ofstream(roots) << testcerts::kAuthority;
    Keep("VELTANE_SERVICE_URL", oldUrl_);
    Keep("VELTANE_SERVICE_CA", oldCa_);
    ::setenv("VELTANE_SERVICE_URL", Url().c_str(), 1);
    ::setenv("VELTANE_SERVICE_CA", roots.c_str(), 1);
  }
  TricklingService(const TricklingService&) = delete;
  TricklingService& operator=(const TricklingService&) = delete;
  ~TricklingService() {
    stopping_ = true;
    server_.Stop();
    Restore("VELTANE_SERVICE_URL", oldUrl_);
    Restore("VELTANE_SERVICE_CA", oldCa_);
  }

  // "https://127.0.0.1:PORT", the service's address.
  [[nodiscard]] std::string Url() const { return "https://127.0.0.1:" + std::to_string(server_.Port()); }
  // Requests that have arrived so far.
  [[nodiscard]] int Requests() const { return requests_; }

 private:
  static constexpr size_t kLength = 100000;

  static void Keep(const char* name, std::optional<std::string>& old) {
    if (const char* value = std::getenv(name)) old = value;
  }
  static void Restore(const char* name, const std::optional<std::string>& old) {
    if (old) {
      ::setenv(name, old->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  LoopbackServer server_{testcerts::kLoopbackCert, testcerts::kLoopbackKey};
  std::atomic<int> requests_{0};
  std::atomic<bool> stopping_{false};
  // The trusted roots that VELTANE_SERVICE_CA names.
  const veltanetest::TempFolder dir_{"veltane-trickle"};
  std::optional<std::string> oldUrl_, oldCa_;
};

}  // namespace testnet
