#pragma once
// What the maker's service tool serves and where it keeps what it receives.
// Each online feature adds its routes in a file of its own (Routes*.cpp).

#include <filesystem>
#include <string>

namespace httplib {
class Server;
}

struct ServiceOptions {
  // The folder whose files the routes serve (feeds, packages, pages).
  std::filesystem::path root;
  // The folder where received reports are stored, one file each.
  std::filesystem::path reports;
};

void AddUpdateRoutes(httplib::Server& server, const ServiceOptions& options);
void AddNoticeRoutes(httplib::Server& server, const ServiceOptions& options);
void AddReportRoutes(httplib::Server& server, const ServiceOptions& options);

// The text of a file under the served folder, or false when the relative
// path leaves it, is not a regular file or cannot be read.
bool ReadServedFile(const ServiceOptions& options, const std::string& relative, std::string& text);
