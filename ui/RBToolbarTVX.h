#pragma once
// The back end on the window's own toolbar control: one button per toolbar
// item record, presses reported by identifier through ButtonInterface. The
// window places it beside its cross-platform toolbar, which closes it when
// it builds the system toolbar.

#include "framework/controls/Control.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Variant.h"

#include "ui/ButtonInterfaceTVX.h"
#include "ui/CrossToolbarItemTVX.h"

#include <memory>
#include <string>
#include <vector>

class RBToolbarTVX : public fw::Control {
 public:
  struct Button {
    std::string Name;
    std::string Caption;
    fw::Variant Tag;
    fw::Ref<fw::Picture> Icon;
    int64_t ButtonStyle = 0;
    bool Pressed = false;
    bool Enabled = true;
  };

  RBToolbarTVX() = default;

  // Held weakly: the back end never keeps the toolbar control alive.
  std::weak_ptr<ButtonInterfaceTVX> ButtonInterface;

  void AddItemTVX(int64_t windowScale, const fw::Ref<CrossToolbarItemTVX>& item);
  [[nodiscard]] static fw::Ref<fw::Picture> CreateImageTVX(double scale, const fw::Ref<CrossToolbarItemTVX>& item);

  // The toolbar's own events: a press on the button of that name, a choice
  // from its drop-down menu. A closed toolbar reports nothing.
  void ButtonAction(const std::string& name);
  void ButtonDropDownMenuAction(const std::string& name, const fw::Ref<fw::MenuItem>& chosen);

  void Close();
  [[nodiscard]] bool Closed() const noexcept { return closed_; }
  [[nodiscard]] const std::vector<Button>& Buttons() const noexcept { return buttons_; }

 private:
  std::vector<Button> buttons_;
  bool closed_ = false;
};
