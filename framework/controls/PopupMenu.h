#pragma once
// Shows a menu of the menu model at the mouse and waits for the choice.

#include "framework/controls/MenuItem.h"
#include "framework/base/Ref.h"

#include <functional>

namespace fw {

// The chosen entry, or nil when the menu was dismissed (or empty).
[[nodiscard]] Ref<MenuItem> PopUpMenu(const Ref<MenuItem>& menu);

// Tests choose in place of the user (empty restores the real menu).
using PopupResponder = std::function<Ref<MenuItem>(const Ref<MenuItem>& menu)>;
void SetPopupResponder(PopupResponder responder);

}  // namespace fw
