#pragma once
// Digests and signature checks for what the program downloads: SHA-256,
// Ed25519 signature verification and strict Base64. Keys and signatures are
// raw bytes held in std::string (a public key is 32 bytes, a signature 64).

#include <optional>
#include <string>
#include <string_view>

namespace fw {
class FolderItem;
}

namespace fw::Crypto {

inline constexpr std::size_t kEd25519PublicKeyBytes = 32;
inline constexpr std::size_t kEd25519SignatureBytes = 64;

// The 32-byte digest of the bytes.
[[nodiscard]] std::string SHA256(std::string_view bytes);
// The digest of a file's bytes, read in pieces; nullopt when it cannot be read.
[[nodiscard]] std::optional<std::string> SHA256OfFile(const FolderItem& file);
// Lower-case hexadecimal.
[[nodiscard]] std::string ToHex(std::string_view bytes);

// Standard alphabet with padding. Decoding ignores blanks and line ends and
// refuses anything else that is not Base64 (nullopt).
[[nodiscard]] std::string EncodeBase64(std::string_view bytes);
[[nodiscard]] std::optional<std::string> DecodeBase64(std::string_view text);

// True only when signature is a valid Ed25519 signature of message by the
// holder of publicKey; a key or signature of the wrong size is false.
[[nodiscard]] bool VerifyEd25519(std::string_view publicKey, std::string_view message,
                                 std::string_view signature);

}  // namespace fw::Crypto
