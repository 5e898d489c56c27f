#pragma once
// The TLS settings of one request, apart so that tests can read which roots
// a request trusts.

#include <QSslConfiguration>

#include <string>

namespace fw::detail {

// Peer verification on; the system's roots always; the certificates of
// rootsFile besides them when rootsHost is empty or names host (letter
// case aside).
[[nodiscard]] QSslConfiguration SecureConfigurationFor(const std::string& host, const std::string& rootsFile,
                                                       const std::string& rootsHost);

}  // namespace fw::detail
