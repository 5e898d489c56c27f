#pragma once
// Starts the maker's service tool on loopback for one test: a served folder
// of the test's own, a self-signed certificate, and the program's service
// settings (VELTANE_SERVICE_URL, VELTANE_SERVICE_CA) pointed at it while the
// object lives. The tool's path comes from the build (VELTANE_SERVICE_TOOL).

#include "tests/common/TempFolder.h"

#include <filesystem>
#include <string>

class ServiceTool {
 public:
  // Makes the served folder; Start() runs the tool on it.
  ServiceTool();
  ~ServiceTool();
  ServiceTool(const ServiceTool&) = delete;
  ServiceTool& operator=(const ServiceTool&) = delete;

  // The folder the tool serves: put feeds, packages and pages here.
  [[nodiscard]] const std::filesystem::path& Root() const { return root_; }
  // Where the tool stores the reports it receives.
  [[nodiscard]] std::filesystem::path Reports() const { return root_ / "reports"; }
  // Writes a file under the served folder, making its folders.
  void Put(const std::string& relative, const std::string& content) const;

  // Starts the tool and sets the service settings; false (with the reason in
  // Error()) when it did not come up within a generous time.
  bool Start();
  void Stop();
  [[nodiscard]] const std::string& Url() const { return url_; }
  // The tool's certificate, in its TLS folder beside the served one.
  [[nodiscard]] std::filesystem::path Certificate() const { return base_ / "root-tls" / "cert.pem"; }
  [[nodiscard]] const std::string& Error() const { return error_; }

 private:
  // Removed last, once the tool has stopped.
  const veltanetest::TempFolder base_{"veltane-service"};
  std::filesystem::path root_;
  std::string url_;
  std::string error_;
  int pid_ = -1;
  std::string oldUrl_, oldCa_;
  bool hadUrl_ = false, hadCa_ = false;
};
