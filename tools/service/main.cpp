// The maker's online service, small enough to run on loopback: the version
// feed and packages, the notices, the manual page and the bug-report intake,
// over HTTPS only. Tests start it; a developer can run it by hand:
//
//   veltane-service --root FOLDER [--port N] [--tls DIR] [--reports DIR]
//
// It prints "listening on https://127.0.0.1:PORT" once it serves. Without a
// certificate in the TLS folder it makes a self-signed one for 127.0.0.1
// and localhost there (cert.pem, key.pem); point VELTANE_SERVICE_CA at
// cert.pem and VELTANE_SERVICE_URL at the printed address.

#include "ServiceOptions.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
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
  if (!AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
      !AddExtension(cert.get(), NID_subject_key_identifier, "hash"))
    return false;
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return false;

  std::unique_ptr<FILE, decltype(&std::fclose)> k(std::fopen(keyFile.c_str(), "wx"), std::fclose);
  if (!k || PEM_write_PrivateKey(k.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) return false;
  fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write);
  std::unique_ptr<FILE, decltype(&std::fclose)> c(std::fopen(certFile.c_str(), "w"), std::fclose);
  return c && PEM_write_X509(c.get(), cert.get()) == 1;
}

httplib::SSLServer* running = nullptr;

void Stop(int) {
  if (running) running->stop();
}

}  // namespace

bool ReadServedFile(const ServiceOptions& options, const std::string& relative, std::string& text) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(options.root, ec);
  if (ec) return false;
  const fs::path file = fs::weakly_canonical(root / fs::path(relative).relative_path(), ec);
  if (ec) return false;
  const auto [end, _] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (end != root.end() || !fs::is_regular_file(file, ec)) return false;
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
  if (tls.empty()) tls = options.root / ".tls";
  if (options.reports.empty()) options.reports = options.root / "reports";
  std::error_code ec;
  fs::create_directories(tls, ec);
  fs::create_directories(options.reports, ec);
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
