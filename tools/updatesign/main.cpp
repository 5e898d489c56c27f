// Signs the program's update packages.
//
//   veltane-updatesign keygen FOLDER        makes FOLDER/private.pem (mode 0600,
//                                           never overwritten) and prints the
//                                           public key in Base64
//   veltane-updatesign pubkey PRIVATE.pem   prints the public key in Base64
//   veltane-updatesign sign PRIVATE.pem FILE prints the Base64 Ed25519
//                                           signature of FILE's bytes
//
// The program is built with the public key (the CMake setting
// VELTANE_UPDATE_PUBLIC_KEY); the version feed carries each package's
// signature and length beside its address.

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

int Usage() {
  std::cerr << "usage: veltane-updatesign keygen FOLDER | pubkey PRIVATE.pem | sign PRIVATE.pem FILE\n";
  return 2;
}

std::string Base64(const unsigned char* bytes, size_t size) {
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(size));
  out.resize(static_cast<size_t>(n));
  return out;
}

PKey ReadKey(const std::string& path) {
  std::unique_ptr<FILE, decltype(&std::fclose)> f(std::fopen(path.c_str(), "r"), std::fclose);
  if (!f) return PKey(nullptr, EVP_PKEY_free);
  PKey key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) key.reset();
  return key;
}

bool PrintPublic(EVP_PKEY* key) {
  unsigned char raw[32];
  size_t size = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key, raw, &size) != 1 || size != sizeof raw) return false;
  std::cout << Base64(raw, size) << "\n";
  return true;
}

// The hidden temporary that keygen writes before it links the key in. A
// signal that ends the run (a file-size limit, an interrupt) removes it on
// the way out, so that no run, however it ends, leaves one behind.
char pendingTemp[4096];
volatile sig_atomic_t tempPending = 0;
constexpr int kEndingSignals[] = {SIGXFSZ, SIGINT, SIGTERM, SIGHUP};

void RemoveTempAndEnd(int signal) {
  if (tempPending) ::unlink(pendingTemp);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Signals that are ignored stay so: a write past an ignored size limit
// then fails as a write, and the run ends in words.
void RemoveTempOnEndingSignals() {
  for (const int signal : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTempAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

// The ending signals held back while the temporary's name is made known to
// the handler or taken back, so none comes half-way.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

// mkostemp with the name handed to the signal handler before any signal
// can end the run; -1 when the file cannot be made.
int CreatePendingTemp(std::string& temp) {
  if (temp.size() >= sizeof pendingTemp) {
    errno = ENAMETOOLONG;
    return -1;
  }
  EndingSignalsHeld held;
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd >= 0) {
    std::memcpy(pendingTemp, temp.c_str(), temp.size() + 1);
    tempPending = 1;
  }
  return fd;
}

void RemovePendingTemp() {
  EndingSignalsHeld held;
  ::unlink(pendingTemp);
  tempPending = 0;
}

int KeyGen(const std::string& folder) {
  PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
  if (!key) {
    std::cerr << "veltane-updatesign: cannot make a key\n";
    return 1;
  }
  const std::string path = folder + "/private.pem";
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0 || errno != ENOENT) {
    std::cerr << "veltane-updatesign: cannot create " << path << " (it must not exist yet)\n";
    return 1;
  }
  // Written to a new file of its own beside the key, flushed to the disk and
  // only then linked in as private.pem: a run cut short (a full disk, or
  // killed by a size limit half-way) leaves no key file that would sign
  // nothing yet look like a key. Linking never replaces a key that appeared
  // meanwhile.
  std::string temp = folder + "/.private.pem.XXXXXX";
  RemoveTempOnEndingSignals();
  const int fd = CreatePendingTemp(temp);
  if (fd < 0) {
    std::cerr << "veltane-updatesign: cannot create a file in " << folder << "\n";
    return 1;
  }
  FILE* f = ::fdopen(fd, "w");
  bool ok = ::fchmod(fd, 0600) == 0 && f &&
            PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
            std::fflush(f) == 0 && ::fsync(fd) == 0;
  ok = (f ? std::fclose(f) == 0 : ::close(fd) == 0) && ok;
  const bool linked = ok && ::link(temp.c_str(), path.c_str()) == 0;
  const int linkError = errno;
  RemovePendingTemp();
  if (!ok) {
    std::cerr << "veltane-updatesign: cannot write " << path << " whole\n";
    return 1;
  }
  if (!linked) {
    std::cerr << "veltane-updatesign: cannot create " << path
              << (linkError == EEXIST ? " (it must not exist yet)" : "") << "\n";
    return 1;
  }
  // The new name is kept on the disk too.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return PrintPublic(key.get()) ? 0 : 1;
}

int Sign(const std::string& keyPath, const std::string& file) {
  PKey key = ReadKey(keyPath);
  if (!key) {
    std::cerr << "veltane-updatesign: " << keyPath << " holds no Ed25519 private key\n";
    return 1;
  }
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::cerr << "veltane-updatesign: " << file << " is a folder; give the package file to sign\n";
    return 1;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "veltane-updatesign: cannot read " << file << "\n";
    return 1;
  }
  // The stream raises for a read that fails half-way (or a file too large
  // to hold): said in words, never an abort.
  std::string bytes;
  bool whole = true;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    whole = false;
  }
  if (!whole) {
    std::cerr << "veltane-updatesign: cannot read " << file << " whole\n";
    return 1;
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char signature[64];
  size_t size = sizeof signature;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size()) != 1) {
    std::cerr << "veltane-updatesign: signing failed\n";
    return 1;
  }
  std::cout << Base64(signature, size) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "keygen" && argc == 3) return KeyGen(argv[2]);
  if (command == "pubkey" && argc == 3) {
    PKey key = ReadKey(argv[2]);
    return key && PrintPublic(key.get()) ? 0 : 1;
  }
  if (command == "sign" && argc == 4) return Sign(argv[2], argv[3]);
  return Usage();
}
