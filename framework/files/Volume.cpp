/*
 * Reports the free space and name of the volume under a path, asking the provider that SetProvider
 * stored in a process-wide slot, or Qt when that slot is empty.
 */
#include "framework/files/Volume.h"

#include "framework/base/QtText_p.h"

#include <QStorageInfo>
#include <QString>

#include <filesystem>
#include <system_error>

namespace fw::Volume {

namespace {

Provider& Override() {
  static Provider provider;
  return provider;
}

}  // namespace

std::optional<Space> SpaceFor(const std::string& path) {
  if (Override()) return Override()(path);
  // A folder not made yet (a first start) lies on its nearest existing
  // parent's volume.
  std::filesystem::path p(path);
  std::error_code ec;
  while (!p.empty() && !std::filesystem::exists(p, ec)) {
    // A root is its own parent, so a missing one would loop for ever without this test. A relative
    // "a/b" shrinks to "a", then to an empty path, which ends the loop.
    if (p == p.parent_path()) break;
    p = p.parent_path();
  }
  if (p.empty() || !std::filesystem::exists(p, ec)) return std::nullopt;
  const QStorageInfo info(detail::ToQString(p.string()));
  if (!info.isValid() || !info.isReady()) return std::nullopt;
  Space space;
  space.FreeBytes = info.bytesAvailable();
  space.DisplayName = detail::ToStdString(info.displayName());
  if (space.DisplayName.empty()) space.DisplayName = detail::ToStdString(info.rootPath());
  return space;
}

void SetProvider(Provider provider) { Override() = std::move(provider); }

}  // namespace fw::Volume
