#pragma once
// How a toolbar back end reports what the user did to the toolbar control
// that owns it: a press on a button, a choice from a button's drop-down
// menu (the tool item named by its identifier).

#include "framework/controls/MenuItem.h"
#include "framework/base/Ref.h"

#include <string>

class ButtonInterfaceTVX {
 public:
  virtual ~ButtonInterfaceTVX() = default;
  virtual void ButtonPressed(const std::string& identifier) = 0;
  virtual void DropDownMenuAction(const std::string& toolItemName, const fw::Ref<fw::MenuItem>& menuItem) = 0;
};
