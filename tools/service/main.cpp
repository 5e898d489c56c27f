// The maker's online service, small enough to run on loopback: the version
// feed and packages, the notices, the manual page and the bug-report intake,
// over HTTPS only. Tests start it; a developer can run it by hand:
//
//   veltane-service --root FOLDER [--port N] [--tls DIR] [--reports DIR]
//
// It prints "listening on https://127.0.0.1:PORT" once it serves. Without a
// certificate in the TLS folder it makes a self-signed leaf certificate for
// 127.0.0.1 and localhost there (cert.pem, key.pem; it can vouch for no
// other name and sign no other certificate); point VELTANE_SERVICE_CA at
// cert.pem and VELTANE_SERVICE_URL at the printed address. The TLS folder
// (by default FOLDER-tls, beside the served folder) must lie outside the
// served folder; it and the reports folder are kept closed to other users
// (0700), the key file is made 0600.
//
// Each route reads from its own folder only: a request whose target holds a
// ".." segment, an encoded dot, slash or backslash or a %uXXXX escape is
// refused (404) before any route sees it.

#include "ServiceOptions.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::cerr << "usage: veltane-service --root FOLDER [--port N] [--tls DIR] [--reports DIR]\n";
  return 2;
}

// Creates file (never over an existing one) with mode, writes it with
// write and keeps it only when every byte reached the disk.
template <class Write>
bool WriteNew(const fs::path& file, mode_t mode, Write write) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  FILE* f = ::fdopen(fd, "w");
  if (!f) {
    ::close(fd);
    ::unlink(file.c_str());
    return false;
  }
  bool ok = write(f) && std::fflush(f) == 0 && ::fsync(fd) == 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) ::unlink(file.c_str());
  return ok;
}

bool AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A self-signed certificate for the loopback names, valid for a year.
bool MakeCertificate(const fs::path& certFile, const fs::path& keyFile) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  if (!key || !cert) return false;
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(std::time(nullptr)));
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  // A leaf: whoever trusts it trusts these two names and nothing it could sign.
  if (!AddExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !AddExtension(cert.get(), NID_ext_key_usage, "serverAuth") ||
      !AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
      !AddExtension(cert.get(), NID_subject_key_identifier, "hash"))
    return false;
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return false;

  // The key is private from its first byte: made 0600, never over a file.
  if (!WriteNew(keyFile, 0600, [&](FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
      }))
    return false;
  return WriteNew(certFile, 0644, [&](FILE* f) { return PEM_write_X509(f, cert.get()) == 1; });
}

// A folder closed to other users: made 0700, or an existing one of this
// user's, closed if it was open.
bool PrivateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  return (st.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

// Whether inner is outer or lies inside it (both canonical).
bool Within(const fs::path& outer, const fs::path& inner) {
  const auto [end, _] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return end == outer.end();
}

// A request target that tries to climb out of a route's folder, plainly or
// encoded (also twice: "%252e", or as the server's decoder also reads it,
// "%u002e"), never reaches a route.
bool ClimbingTarget(const std::string& target) {
  std::string path = target.substr(0, target.find('?'));
  for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (path.find('%') != std::string::npos) {
    for (const char* encoded : {"%2e", "%2f", "%5c", "%25", "%00", "%u"})
      if (path.find(encoded) != std::string::npos) return true;
  }
  if (path.find('\\') != std::string::npos) return true;
  std::string segment;
  std::istringstream parts(path);
  while (std::getline(parts, segment, '/'))
    if (segment == "." || segment == "..") return true;
  return false;
}

httplib::SSLServer* running = nullptr;

void Stop(int) {
  if (running) running->stop();
}

}  // namespace

bool ReadServedFile(const ServiceOptions& options, const std::string& folder, const std::string& name,
                    std::string& text) {
  if (name.empty() || name.front() == '/' || name.find_first_of("%\\") != std::string::npos) return false;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  for (const auto& segment : fs::path(name))
    if (segment == "." || segment == ".." || segment.empty()) return false;
  std::error_code ec;
  const fs::path base = fs::canonical(folder.empty() ? options.root : options.root / folder, ec);
  if (ec) return false;
  const fs::path file = fs::canonical(base / name, ec);
  if (ec || !Within(base, file) || !fs::is_regular_file(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (!in && !in.eof()) return false;
  text = buffer.str();
  return true;
}

int main(int argc, char** argv) {
  ServiceOptions options;
  fs::path tls;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--root") options.root = value;
    else if (arg == "--port") port = std::atoi(value.c_str());
    else if (arg == "--tls") tls = value;
    else if (arg == "--reports") options.reports = value;
    else return Usage();
  }
  if (options.root.empty()) return Usage();
  std::error_code ec;
  fs::create_directories(options.root, ec);
  options.root = fs::canonical(options.root, ec);
  if (ec) {
    std::cerr << "veltane-service: cannot serve " << options.root << "\n";
    return 1;
  }
  if (tls.empty()) tls = options.root.parent_path() / (options.root.filename().string() + "-tls");
  if (options.reports.empty()) options.reports = options.root / "reports";
  if (!PrivateFolder(tls) || !PrivateFolder(options.reports)) {
    std::cerr << "veltane-service: " << tls << " and " << options.reports
              << " must be folders of this user's that others cannot enter\n";
    return 1;
  }
  tls = fs::canonical(tls, ec);
  if (ec || Within(options.root, tls)) {
    std::cerr << "veltane-service: the TLS folder " << tls << " must lie outside the served folder\n";
    return 1;
  }
  const fs::path cert = tls / "cert.pem", key = tls / "key.pem";
  if (!fs::exists(cert) || !fs::exists(key)) {
    fs::remove(cert, ec);
    fs::remove(key, ec);
    if (!MakeCertificate(cert, key)) {
      std::cerr << "veltane-service: could not make a certificate in " << tls << "\n";
      return 1;
    }
  }

  httplib::SSLServer server(cert.c_str(), key.c_str());
  if (!server.is_valid()) {
    std::cerr << "veltane-service: the certificate or key in " << tls << " cannot be used\n";
    return 1;
  }
  server.set_keep_alive_max_count(1);
  server.set_payload_max_length(8 * 1024 * 1024);
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (!ClimbingTarget(req.target)) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 404;
    res.set_content("Not Found", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  AddUpdateRoutes(server, options);
  AddNoticeRoutes(server, options);
  AddReportRoutes(server, options);

  const int bound = port ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
  if (bound <= 0) {
    std::cerr << "veltane-service: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  running = &server;
  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);
  std::cout << "listening on https://127.0.0.1:" << bound << std::endl;
  server.listen_after_bind();
  return 0;
}
