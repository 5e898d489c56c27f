#pragma once
// A window's toolbar as the application sees it: a control without a view
// that keeps the window's toolbar items, builds the window's own toolbar
// from them, reports presses as events and changes an item's enabled
// state, caption, selection and highlighted picture by its identifier, and
// the toolbar's visibility, display mode and size. Before CreateToolbar
// every change does nothing and every answer is neutral.
//
// Set handlers on Events.<Name>.

#include "framework/base/Event.h"
#include "framework/controls/MenuItem.h"

#include "ui/ButtonInterfaceTVX.h"
#include "ui/CrossToolbarBaseTVX.h"
#include "ui/CrossToolbarItemTVX.h"
#include "ui/NSToolbarTVX.h"
#include "ui/RBToolbarTVX.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CrossToolbarTVX : public CrossToolbarBaseTVX, public ButtonInterfaceTVX {
 public:
  CrossToolbarTVX() = default;

  // A toolbar that keeps its configuration shows the kept set only when it
  // is one the customisation sheet could have made: a text of at most
  // kMaxKeptBytes, each item at most once, at most kMaxKeptSpaces spaces
  // and separators. A damaged or larger value gives the default set.
  static constexpr std::size_t kMaxKeptBytes = 16 * 1024;
  static constexpr std::size_t kMaxKeptSpaces = 32;

  // Builds the window's toolbar (closing the window's own toolbar control
  // when one is given). A second call replaces the toolbar and its items.
  // The control must be placed in a window (NilObjectException otherwise).
  void CreateToolbar(const fw::Ref<RBToolbarTVX>& winToolbar, const std::string& identifier, bool customizable,
                     bool autosaves, int64_t viewMode, int64_t viewSize, bool visible,
                     const std::vector<fw::Ref<CrossToolbarItemTVX>>& items);

  void ButtonPressed(const std::string& identifier) override;
  void DropDownMenuAction(const std::string& toolItemName, const fw::Ref<fw::MenuItem>& menuItem) override;

  void SetButtonEnabled(const std::string& identifier, bool value);
  void SetButtonCaption(const std::string& identifier, const std::string& caption);
  [[nodiscard]] std::string GetButtonCaption(const std::string& identifier) const;
  void SetButtonPushed(const std::string& identifier, bool value);
  [[nodiscard]] bool GetButtonPushed(const std::string& identifier) const;
  void SetButtonHighlighted(const std::string& identifier, bool value);
  [[nodiscard]] fw::Ref<CrossToolbarItemTVX> GetToolbarItemCross(const std::string& identifier) const;
  [[nodiscard]] fw::Ref<NSToolbarItemTVX> GetToolbarItemMac(const std::string& identifier) const;

  [[nodiscard]] bool ToolbarVisible() const override;
  void SetToolbarVisible(bool value) override;
  [[nodiscard]] bool IsCustomizable() const override;
  void ShowCustomizationSheet() override;
  [[nodiscard]] int64_t ViewMode() const override;
  void SetViewMode(int64_t mode) override;
  [[nodiscard]] int64_t ViewSize() const override;
  void SetViewSize(int64_t size) override;

  // The window raises these when the control opens and closes.
  void RaiseOpen();
  void RaiseClose();

  // The window's scale factor, whole, when the toolbar was made.
  int64_t Scaling = 0;

  [[nodiscard]] fw::Ref<NSToolbarTVX> SystemToolbar() const { return xMacToolbar; }
  [[nodiscard]] const std::vector<fw::Ref<CrossToolbarItemTVX>>& Items() const noexcept { return xItems; }

  struct EventSet {
    fw::Event<void(const fw::Ref<CrossToolbarItemTVX>& item)> Action;
    fw::Event<void(const fw::Ref<CrossToolbarItemTVX>& item, const fw::Ref<fw::MenuItem>& chosen)>
        DropDownMenuAction;
    fw::Event<void()> RequestToolbarDetails;
    fw::Event<void()> Open;
    // The owner fills the menu, or puts another in its place.
    fw::Event<void(const fw::Ref<CrossToolbarItemTVX>& item, fw::Ref<fw::MenuItem>& menu)> CreateMenuForItem;
    fw::Event<void()> Close;
  } Events;

 protected:
  [[nodiscard]] virtual double WindowScale() const;

 private:
  fw::Ref<RBToolbarTVX> xWinToolbar;
  fw::Ref<NSToolbarTVX> xMacToolbar;
  std::vector<fw::Ref<CrossToolbarItemTVX>> xItems;
};
