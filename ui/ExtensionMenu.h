#pragma once
// Menu helpers: a separator, a fully set-up item in one call, an icon from a
// dual-resolution picture (its 2x bitmap, so it stays sharp).

#include "framework/controls/MenuItem.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <string>

class PictureTVX;

namespace ExtensionMenu {

void AddSeparatorTVX(const fw::Ref<fw::MenuItem>& menu);
void AppendTVX(const fw::Ref<fw::MenuItem>& menu, const std::string& text, const fw::Variant& tag,
               bool enabled, const fw::Ref<PictureTVX>& icon = nullptr, bool checkMark = false,
               const std::string& name = "", bool autoEnabled = true, int64_t index = -1);
void IconTVX(const fw::Ref<fw::MenuItem>& item, const fw::Ref<PictureTVX>& icon);

}  // namespace ExtensionMenu
