#pragma once
// Records the events of an HTTP socket as short texts, in order, with what
// the reply brought. Attaches to the framework's socket and to the core's,
// which raises the same events with the page as UTF-8 text.

#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"
#include "framework/net/HTTPSecureSocket.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testnet {

struct SocketRecorder {
  std::vector<std::string> log;
  std::string page;
  // The page's encoding, where the socket tells it.
  std::optional<fw::TextEncoding> pageEncoding;
  int32_t status = -1;
  fw::InternetHeaders headers;
  std::vector<int64_t> received;
  std::vector<int64_t> totals;
  bool done = false;

  template <class Socket>
  void Attach(Socket& s) {
    s.Connected = [this] { log.push_back("Connected"); };
    s.HeadersReceived = [this](const fw::InternetHeaders& h, int32_t code) {
      log.push_back("HeadersReceived " + std::to_string(code));
      headers = h;
    };
    s.ReceiveProgress = [this](int64_t got, int64_t total, const std::string&) {
      if (log.empty() || log.back() != "ReceiveProgress") log.push_back("ReceiveProgress");
      received.push_back(got);
      totals.push_back(total);
    };
    s.PageReceived = [this](const std::string&, int32_t code, const fw::InternetHeaders& h, const auto& content) {
      log.push_back("PageReceived " + std::to_string(code));
      status = code;
      headers = h;
      Keep(content);
      done = true;
    };
    s.DownloadComplete = [this](const std::string&, int32_t code, const fw::InternetHeaders& h,
                                const fw::Ref<fw::FolderItem>&) {
      log.push_back("DownloadComplete " + std::to_string(code));
      status = code;
      headers = h;
      done = true;
    };
    s.Error = [this](int32_t code) {
      log.push_back("Error " + std::to_string(code));
      done = true;
    };
  }

  bool Wait(int ms = 10000) {
    return fw::Application::RunUntil([this] { return done; }, ms);
  }

 private:
  void Keep(const fw::EncodedString& content) {
    page = content.Bytes;
    pageEncoding = content.Encoding;
  }
  void Keep(const std::string& content) { page = content; }
};

}  // namespace testnet
