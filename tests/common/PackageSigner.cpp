/*
 * Drives the signing tool through the shell and judges each run by the shape of the text it
 * prints, not by its exit status. The constructor makes a key pair in the object's folder and
 * publishes the public half in the environment; Sign needs the private key left there, and the
 * destructor puts the environment back.
 */
#include "tests/common/PackageSigner.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifndef VELTANE_UPDATESIGN_TOOL
#define VELTANE_UPDATESIGN_TOOL "veltane-updatesign"
#endif

namespace fs = std::filesystem;

namespace {

// The tool's one line of output; the arguments are our own paths, quoted.
std::string Run(const std::string& arguments) {
  std::string command = "'";
  command.append(VELTANE_UPDATESIGN_TOOL);
  command.append("' ");
  command.append(arguments);
  // Error text joins the same pipe, so after a failed keygen the constructor finds the complaint
  // in the returned string.
  command.append(" 2>&1");
  std::unique_ptr<FILE, decltype(&::pclose)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  if (!pipe) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string Quoted(const fs::path& p) {
  std::string quoted = "'";
  quoted.append(p.string());
  quoted.push_back('\'');
  return quoted;
}

}  // namespace

PackageSigner::PackageSigner() {
  const std::string key = Run("keygen " + Quoted(folder_.Path()));
  // 32 bytes in Base64 make 11 groups of four, 44 characters, the last one padding.
  if (key.size() != 44 || key.back() != '=') {
    error_ = key;
    return;
  }
  publicKey_ = key;
  if (const char* v = std::getenv("VELTANE_UPDATE_PUBLIC_KEY")) hadKey_ = true, oldKey_ = v;
  ::setenv("VELTANE_UPDATE_PUBLIC_KEY", publicKey_.c_str(), 1);
}

PackageSigner::~PackageSigner() {
  // An empty key means the constructor returned before it touched the environment.
  if (!publicKey_.empty()) {
    if (hadKey_) ::setenv("VELTANE_UPDATE_PUBLIC_KEY", oldKey_.c_str(), 1);
    else ::unsetenv("VELTANE_UPDATE_PUBLIC_KEY");
  }
}

std::string PackageSigner::Sign(const fs::path& file) const {
  const std::string signature = Run("sign " + Quoted(folder_ / "private.pem") + " " + Quoted(file));
  // 64 bytes in Base64 make 88 characters; text of another length counts as a failure.
  return signature.size() == 88 ? signature : std::string();
}
