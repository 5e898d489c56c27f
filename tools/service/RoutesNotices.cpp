// The notices and the manual. The current notice feed is the served folder's
// "notices.xml" (a feed with no notice when there is none); the manual page
// is its "manual.html" (not found when there is none). Each request reads
// the file again, so a test can change what the service says between checks.

#include "ServiceOptions.h"

#include <httplib.h>

namespace {

const char* const kNoNotice = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<notices/>\n";

}  // namespace

void AddNoticeRoutes(httplib::Server& server, const ServiceOptions& options) {
  server.Get("/postback/checkannouncements.php", [&options](const httplib::Request&, httplib::Response& res) {
    std::string feed;
    if (!ReadServedFile(options, "", "notices.xml", feed)) feed = kNoNotice;
    res.set_content(feed, "text/xml; charset=utf-8");
  });
  server.Get("/products/veltane/manual.php", [&options](const httplib::Request&, httplib::Response& res) {
    std::string page;
    if (!ReadServedFile(options, "", "manual.html", page)) {
      res.status = 404;
      res.set_content("<html><body><h1>Not found</h1></body></html>", "text/html; charset=utf-8");
      return;
    }
    res.set_content(page, "text/html; charset=utf-8");
  });
}
