// The software-update side of the service:
//
//   GET /postback/versioncheck.php  the version feed, ROOT/versioncheck.xml;
//                                   each request's query is added as a line
//                                   to ROOT/versioncheck.requests (at most
//                                   4 KB a line, control characters
//                                   escaped; past 1 MB it starts again)
//   GET /packages/NAME              a package (or its signature) as a file,
//                                   ROOT/packages/NAME
//   GET /redirect/NAME              302 to the address written in
//                                   ROOT/redirect/NAME (relative or absolute)
//   GET /short/NAME                 ROOT/packages/NAME announced at its full
//                                   length, cut off after half of it
//
// Nothing here decides what the program trusts: a package is accepted only
// with the signature of the maker's key.

#include "ServiceOptions.h"

#include <httplib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

constexpr std::uintmax_t kRequestLogLimit = 1024 * 1024;
constexpr size_t kRequestLineLimit = 4096;

// A field as the log shows it: every control character (and the backslash
// that starts an escape) written as an escape, so that a query's encoded
// line ends cannot begin a line of their own in the log.
std::string Logged(const std::string& field) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

// The log, like the tool's other files, is the developer's alone: 0600
// whatever the umask, also when an earlier run left it wider; a link in
// its place is not followed.
void AppendLine(const std::filesystem::path& file, bool restart, const std::string& line) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (restart ? O_TRUNC : O_APPEND),
                        0600);
  if (fd < 0) return;
  if (::fchmod(fd, 0600) == 0) {
    size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  ::close(fd);
}

void NotFound(httplib::Response& res) {
  res.status = 404;
  res.set_content("Not Found", "text/plain");
}

}  // namespace

void AddUpdateRoutes(httplib::Server& server, const ServiceOptions& options) {
  server.Get("/postback/versioncheck.php", [options](const httplib::Request& req, httplib::Response& res) {
    static std::mutex log;
    {
      std::lock_guard<std::mutex> lock(log);
      std::string query;
      for (const auto& [key, value] : req.params)
        query += (query.empty() ? "" : "&") + Logged(key) + "=" + Logged(value);
      // Bounded: past its limit the log starts again, so that a flood of
      // checks cannot fill the disk.
      const std::filesystem::path file = options.root / "versioncheck.requests";
      std::error_code ec;
      const auto size = std::filesystem::file_size(file, ec);
      const bool full = !ec && size >= kRequestLogLimit;
      if (query.size() > kRequestLineLimit) query.resize(kRequestLineLimit);
      AppendLine(file, full, query + "\n");
    }
    std::string feed;
    if (!ReadServedFile(options, "", "versioncheck.xml", feed)) return NotFound(res);
    res.set_content(feed, "text/xml; charset=utf-8");
  });

  server.Get(R"(/packages/(.+))", [options](const httplib::Request& req, httplib::Response& res) {
    std::string bytes;
    if (!ReadServedFile(options, "packages", req.matches[1].str(), bytes)) return NotFound(res);
    res.set_content(bytes, "application/octet-stream");
  });

  server.Get(R"(/redirect/(.+))", [options](const httplib::Request& req, httplib::Response& res) {
    std::string target;
    if (!ReadServedFile(options, "redirect", req.matches[1].str(), target)) return NotFound(res);
    while (!target.empty() && (target.back() == '\n' || target.back() == '\r')) target.pop_back();
    res.status = 302;
    res.set_header("Location", target);
    res.set_content("Moved", "text/plain");
  });

  server.Get(R"(/short/(.+))", [options](const httplib::Request& req, httplib::Response& res) {
    auto bytes = std::make_shared<std::string>();
    if (!ReadServedFile(options, "packages", req.matches[1].str(), *bytes)) return NotFound(res);
    const size_t half = bytes->size() / 2;
    res.set_content_provider(bytes->size(), "application/octet-stream",
                             [bytes, half](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= half) return false;  // drops the connection
                               sink.write(bytes->data() + offset, half - offset);
                               return true;
                             });
  });
}
