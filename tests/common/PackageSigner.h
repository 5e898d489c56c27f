#pragma once
// Signs update packages for tests with the maker's signing tool
// (VELTANE_UPDATESIGN_TOOL): one key pair per test process, whose public key
// the program takes from VELTANE_UPDATE_PUBLIC_KEY while the object lives.

#include "tests/common/TempFolder.h"

#include <filesystem>
#include <string>

class PackageSigner {
 public:
  PackageSigner();
  ~PackageSigner();
  PackageSigner(const PackageSigner&) = delete;
  PackageSigner& operator=(const PackageSigner&) = delete;

  // False (with the tool's complaint in Error()) when no key could be made.
  [[nodiscard]] bool Ready() const { return !publicKey_.empty(); }
  [[nodiscard]] const std::string& PublicKey() const { return publicKey_; }
  [[nodiscard]] const std::string& Error() const { return error_; }
  // The Base64 signature of the file's bytes; "" when signing failed.
  [[nodiscard]] std::string Sign(const std::filesystem::path& file) const;

 private:
  // The key pair's folder.
  const veltanetest::TempFolder folder_{"veltane-signer"};
  std::string publicKey_;
  std::string error_;
  std::string oldKey_;
  bool hadKey_ = false;
};
