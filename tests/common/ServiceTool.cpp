/*
 * Spawns the service tool with its standard output on a pipe and waits for the line that announces
 * its address. Only then does Start save the old service settings and set the new ones, so a
 * failed start leaves the environment as it was. Stop ends the process first and restores the
 * settings after it; the destructor calls it too.
 */
#include "tests/common/ServiceTool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

extern char** environ;

#ifndef VELTANE_SERVICE_TOOL
#define VELTANE_SERVICE_TOOL "veltane-service"
#endif

namespace fs = std::filesystem;

ServiceTool::ServiceTool() {
  // The tool keeps its TLS material beside the served folder, never in it.
  root_ = base_ / "root";
  fs::create_directories(root_);
}

ServiceTool::~ServiceTool() {
  Stop();
}

void ServiceTool::Put(const std::string& relative, const std::string& content) const {
  const fs::path file = root_ / relative;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

bool ServiceTool::Start() {
  int out[2];
  // Close-on-exec keeps both pipe ends out of the tool; the copy that dup2 makes as its standard
  // output does not carry the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string tool = VELTANE_SERVICE_TOOL, root = root_.string();
  std::vector<char*> argv = {const_cast<char*>(tool.c_str()), const_cast<char*>("--root"),
                             const_cast<char*>(root.c_str()), nullptr};
  const int rc = ::posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    pid_ = -1;
    error_ = "cannot start " + tool;
    return false;
  }
  // The tool prints one line once it serves: "listening on https://...".
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  // The 20 seconds are allowed for each wait, and the line may arrive in several pieces.
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
    char buffer[256];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    // The parent has closed its own write end, so a tool that exits early shows up here as end of
    // file instead of a full wait.
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  const std::string prefix = "listening on ";
  if (line.rfind(prefix, 0) != 0 || line.find('\n') == std::string::npos) {
    error_ = "the service tool did not come up: '" + line + "'";
    Stop();
    return false;
  }
  // The count leaves out the newline, so url_ holds just the address.
  url_ = line.substr(prefix.size(), line.find('\n') - prefix.size());
  if (const char* v = std::getenv("VELTANE_SERVICE_URL")) hadUrl_ = true, oldUrl_ = v;
  if (const char* v = std::getenv("VELTANE_SERVICE_CA")) hadCa_ = true, oldCa_ = v;
  ::setenv("VELTANE_SERVICE_URL", url_.c_str(), 1);
  ::setenv("VELTANE_SERVICE_CA", Certificate().c_str(), 1);
  return true;
}

void ServiceTool::Stop() {
  // Nothing runs before a start or after an earlier Stop, so a repeated call does nothing.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Up to 200 polls 10 ms apart give the tool about two seconds to end by itself.
  for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(10000);
  // Zero means still running. If the loop has already reaped the process, this call returns -1 and
  // no kill is sent.
  if (::waitpid(pid_, &status, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  // url_ is still empty when a first start failed, and then no setting was changed.
  if (!url_.empty()) {
    if (hadUrl_) ::setenv("VELTANE_SERVICE_URL", oldUrl_.c_str(), 1);
    else ::unsetenv("VELTANE_SERVICE_URL");
    if (hadCa_) ::setenv("VELTANE_SERVICE_CA", oldCa_.c_str(), 1);
    else ::unsetenv("VELTANE_SERVICE_CA");
  }
}
