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

// The text of the file `name` inside the served folder's subfolder `folder`
// ("" for the served folder itself), or false when the name is no plain
// relative path (a ".." or "." segment, a percent sign, a backslash, a
// control character, a leading "/"), when its canonical path lies outside
// the folder's canonical path, or when it is not a regular file or cannot be
// read. Each route reads only from its own folder.
bool ReadServedFile(const ServiceOptions& options, const std::string& folder, const std::string& name,
                    std::string& text);
