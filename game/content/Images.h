#pragma once
// The six interface pictures of the folder "miscellaneous", each read once
// (as PNG with its transparency) on its first call and the same object on
// every later call. They bypass the content cache.

#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"

namespace Veltane::Images {

[[nodiscard]] fw::Ref<fw::Picture> Arm();
[[nodiscard]] fw::Ref<fw::Picture> Button();
[[nodiscard]] fw::Ref<fw::Picture> ButtonDown();
[[nodiscard]] fw::Ref<fw::Picture> ButtonHover();
[[nodiscard]] fw::Ref<fw::Picture> Pointer();
[[nodiscard]] fw::Ref<fw::Picture> Splat();

}  // namespace Veltane::Images
