// The bug-report intake. A report is the form post of the program's
// bug-report form at "/postback/bugreporter.php"; each one is stored as a
// file of its own in the reports folder, named after its ticket, holding
// its fields as posted (decoded), one "== name ==" heading each. The reply
// is "success" and the ticket's address on this service; the ticket page
// only says that the report is there. A post without the report's fields
// is refused with a short reason and stores nothing.

#include "ServiceOptions.h"

#include <httplib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

const char* const kFields[] = {"reporttype", "appname", "appversion", "sysversion", "systemprofile", "name",
                               "email", "subject", "message", "crashlog", "contact_us_style"};

// 32 hex digits from the system's random source.
std::string NewTicket() {
  std::random_device random;
  std::string id;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) id += kHex[random() & 0xF];
  return id;
}

bool IsTicket(const std::string& id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Written once, never over another report.
bool StoreNew(const std::filesystem::path& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ::close(fd);
      std::remove(file.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0;
}

}  // namespace

void AddReportRoutes(httplib::Server& server, const ServiceOptions& options) {
  server.Post("/postback/bugreporter.php", [&options](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("reporttype") != "bugreport" || !req.has_param("email")) {
      res.set_content("The report has none of the fields of a bug report.", "text/plain; charset=utf-8");
      return;
    }
    std::string text;
    for (const char* field : kFields) text += std::string("== ") + field + " ==\n" + req.get_param_value(field) + "\n";
    for (int attempt = 0; attempt < 4; ++attempt) {
      const std::string ticket = NewTicket();
      if (!StoreNew(options.reports / (ticket + ".txt"), text)) continue;
      res.set_content("success https://" + req.local_addr + ":" + std::to_string(req.local_port) + "/tickets/" +
                          ticket,
                      "text/plain; charset=utf-8");
      return;
    }
    res.status = 500;
    res.set_content("The report could not be stored.", "text/plain; charset=utf-8");
  });
  server.Get(R"(/tickets/([0-9a-f]+))", [&options](const httplib::Request& req, httplib::Response& res) {
    const std::string ticket = req.matches[1];
    std::error_code ec;
    if (!IsTicket(ticket) || !std::filesystem::is_regular_file(options.reports / (ticket + ".txt"), ec)) {
      res.status = 404;
      res.set_content("<html><body><h1>No such ticket</h1></body></html>", "text/html; charset=utf-8");
      return;
    }
    res.set_content("<html><body><h1>Ticket " + ticket + "</h1><p>Your report has been received.</p></body></html>",
                    "text/html; charset=utf-8");
  });
}
