#pragma once
// The screen catalogue's elements, shared with its tests.

#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <string>

namespace Veltane::Screens {

// The catalogue's element for that name, or nil.
[[nodiscard]] fw::Ref<fw::XmlNode> private_Element(const std::string& name);

}  // namespace Veltane::Screens
