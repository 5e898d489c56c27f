#pragma once
// The picture a screens script names: nil for an empty path, which names
// no picture, without asking the cache (whose empty key other loaders use).

#include "game/content/Veltane.h"

#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"

#include <string>

namespace Veltane {

inline fw::Ref<fw::Picture> private_ScriptPicture(const std::string& path) {
  return path.empty() ? fw::Ref<fw::Picture>() : LoadPicture(path);
}

}  // namespace Veltane
