/*
 * Hashes, encodes and verifies raw byte strings through OpenSSL's EVP calls. Digests and decoded
 * data may contain zero bytes, so they need ToHex or EncodeBase64 to become text. The functions
 * share no state and can be called in any order. Failure comes back in the result, as an empty
 * string, nullopt or false, depending on the function.
 */
#include "framework/net/Crypto.h"

#include "framework/files/FileDescriptor.h"
#include "framework/files/FolderItem.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <vector>

namespace fw::Crypto {

namespace {

// Lets MdCtx free the context on every return path, early failures included.
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PKeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

}  // namespace

std::string SHA256(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // On failure the result is empty rather than 32 bytes long.
  if (EVP_Digest(bytes.data(), bytes.size(), out, &length, EVP_sha256(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::optional<std::string> SHA256OfFile(const FolderItem& file) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, which gives
  // nullopt.
  const FileDescriptor fd = FileDescriptor::Open(file.NativePath(), O_RDONLY | O_NOFOLLOW);
  if (!fd) return std::nullopt;
  MdCtx ctx(EVP_MD_CTX_new());
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  std::vector<char> buffer(1 << 16);
  while (ok) {
    const ssize_t n = ::read(fd.Get(), buffer.data(), buffer.size());
    // A read error clears ok while end of file (0) leaves it set, so a partly read file never
    // yields a digest.
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) == 1;
  }
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ok || EVP_DigestFinal_ex(ctx.get(), out, &length) != 1) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::string ToHex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Without the cast a byte above 127 could be negative and index outside digits.
    const auto b = static_cast<unsigned char>(c);
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 15]);
  }
  return hex;
}

std::string EncodeBase64(std::string_view bytes) {
  // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
  // appends: 4 bytes need 9, and the resize below leaves 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return std::nullopt;
    clean.push_back(c);
  }
  if (clean.size() % 4 != 0) return std::nullopt;
  // Padding only at the very end, at most two.
  const size_t firstPad = clean.find('=');
  // "TQ==" passes with its first pad at 2 of 4; "T===" has three pads, and "TQ=A" has data after
  // one.
  if (firstPad != std::string::npos &&
      (clean.size() - firstPad > 2 || clean.find_first_not_of('=', firstPad) != std::string::npos))
    return std::nullopt;
  if (clean.empty()) return std::string();
  std::string out(clean.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(clean.data()),
                                static_cast<int>(clean.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  const size_t pads = firstPad == std::string::npos ? 0 : clean.size() - firstPad;
  // "TQ==" decodes to 3 bytes, and taking off 2 pads leaves the single byte "M".
  out.resize(static_cast<size_t>(n) - pads);
  return out;
}

bool VerifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature) {
  if (publicKey.size() != kEd25519PublicKeyBytes || signature.size() != kEd25519SignatureBytes) return false;
  std::unique_ptr<EVP_PKEY, PKeyFree> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size()));
  if (!key) return false;
  MdCtx ctx(EVP_MD_CTX_new());
  // No digest is named because Ed25519 does its own hashing and takes the whole message in one
  // call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Comparing with 1 turns both a mismatch (0) and a negative error code into false.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace fw::Crypto
