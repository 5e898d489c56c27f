#pragma once
// An HTTP(S) server for the network tests: it listens on 127.0.0.1 only, on a
// port the system picks, serves from its own thread, and stops when the test
// drops it or, at the latest, after a minute, so a stuck test cannot leave
// it running.

#include "tests/common/TempFolder.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace testnet {

// A gate that a route waits at until the test opens it, so that a test can
// act while a request is surely in flight and then watch past the moment
// the answer goes out. The server opens it when it stops; a route never
// waits more than a minute.
class Latch {
 public:
  // In a route: notes the arrival, then waits for the gate.
  void Wait() {
    std::unique_lock lock(mutex_);
    arrived_ = true;
    cv_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
    passed_ = true;
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  [[nodiscard]] bool Arrived() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  // The route went on: its answer is being sent.
  [[nodiscard]] bool Passed() {
    std::lock_guard lock(mutex_);
    return passed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
  bool arrived_ = false;
  bool passed_ = false;
};

class LoopbackServer {
 public:
  // Plain HTTP.
  LoopbackServer() : server_(std::make_unique<httplib::Server>()) { Tune(); }
  // HTTPS with this certificate and key (PEM texts).
  LoopbackServer(const std::string& certPem, const std::string& keyPem) {
    tls_.emplace("veltane-tls");
    const std::string cert = (*tls_ / "cert.pem").string(), key = (*tls_ / "key.pem").string();
    std::ofstream(cert) << certPem;
    std::ofstream(key) << keyPem;
    server_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    Tune();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() { Stop(); }

  httplib::Server& Routes() { return *server_; }
  // The server's one gate for held routes.
  Latch& Gate() { return gate_; }

  // Binds and starts serving; returns the port.
  int Start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    serving_ = std::thread([this] { server_->listen_after_bind(); });
    watchdog_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (!stopCv_.wait_for(lock, std::chrono::seconds(60), [this] { return stopping_; })) {
        server_->stop();
      }
    });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    stopCv_.notify_all();
    gate_.Open();
    server_->stop();
    if (serving_.joinable()) serving_.join();
    if (watchdog_.joinable()) watchdog_.join();
    tls_.reset();
  }

  [[nodiscard]] int Port() const { return port_; }
  [[nodiscard]] std::string Url(const std::string& path, bool secure = false) const {
    return std::string(secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // One request per connection, so that stopping never waits for an idle
  // keep-alive connection to time out.
  void Tune() {
    server_->set_keep_alive_max_count(1);
    server_->set_read_timeout(2, 0);
  }

  // The certificate and key of an HTTPS server, read as it starts.
  std::optional<veltanetest::TempFolder> tls_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread serving_;
  std::thread watchdog_;
  std::mutex mutex_;
  std::condition_variable stopCv_;
  bool stopping_ = false;
  Latch gate_;
};

}  // namespace testnet
