#pragma once
// The window's own toolbar (the strip under the menu bar): items with a
// label, a picture and an enabled state, spaces, flexible spaces and
// separators, shown as icons and text, icons only or text only, at a
// regular or small size. Toggle items are checkable; the selected item is
// the one checked. When the user may customise it, a sheet of ours over the
// window lets the user choose which items show and in what order, from the
// items it was made with. Main thread only.

#include "framework/base/Event.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"

#include <memory>
#include <string>
#include <vector>

namespace fw {

class Window;
class SystemToolbar;

class SystemToolbarItem : public Object {
 public:
  // The identifiers that make an item a separator or a space.
  static constexpr const char* kSeparatorIdentifier = "SeparatorItem";
  static constexpr const char* kSpaceIdentifier = "SpaceItem";
  static constexpr const char* kFlexibleSpaceIdentifier = "FlexibleSpaceItem";

  explicit SystemToolbarItem(std::string identifier);
  ~SystemToolbarItem() override;

  [[nodiscard]] const std::string& ItemIdentifier() const noexcept { return identifier_; }
  [[nodiscard]] bool IsSpaceOrSeparator() const;
  [[nodiscard]] const std::string& Label() const noexcept { return label_; }
  void SetLabel(const std::string& label);
  [[nodiscard]] const std::string& PaletteLabel() const noexcept { return paletteLabel_; }
  void SetPaletteLabel(const std::string& label) { paletteLabel_ = label; }
  [[nodiscard]] Ref<Picture> Image() const { return image_; }
  void SetImage(const Ref<Picture>& image);
  [[nodiscard]] bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool value);
  [[nodiscard]] bool Checkable() const noexcept { return checkable_; }
  void SetCheckable(bool value);

  // Clicks the item as the user would (nothing when it is disabled).
  void Click();

  // A click on the item.
  Event<void()> Action;

  struct Impl;

 private:
  friend class SystemToolbar;
  std::string identifier_;
  std::string label_;
  std::string paletteLabel_;
  Ref<Picture> image_;
  bool enabled_ = true;
  bool checkable_ = false;
  std::unique_ptr<Impl> impl_;
};

class SystemToolbar : public Object {
 public:
  // 0 the default, 1 icons and text, 2 icons only, 3 text only.
  enum DisplayModes { DisplayDefault = 0, DisplayIconAndLabel = 1, DisplayIconOnly = 2, DisplayLabelOnly = 3 };
  // 0 the default, 1 regular, 2 small.
  enum SizeModes { SizeDefault = 0, SizeRegular = 1, SizeSmall = 2 };

  explicit SystemToolbar(std::string identifier);
  ~SystemToolbar() override;

  [[nodiscard]] const std::string& Identifier() const noexcept { return identifier_; }
  // Appends the item to the toolbar's items and shows it at the end. The
  // items added, in their order, are the toolbar's default set and all that
  // a user may choose from (with spaces, which may show any number of times).
  void AddItem(const Ref<SystemToolbarItem>& item);
  [[nodiscard]] const std::vector<Ref<SystemToolbarItem>>& Items() const noexcept { return items_; }

  // The identifiers of the items shown, in order.
  [[nodiscard]] std::vector<std::string> ShownItemIdentifiers() const;
  // Shows these items in this order: each names the first item of that
  // identifier not yet shown; a space or flexible space may come any
  // number of times; names of no item are left out.
  void SetShownItemIdentifiers(const std::vector<std::string>& identifiers);
  // Shows the default set again.
  void UseDefaultSet();
  // Raised after the user changed the shown items in the customisation sheet.
  Event<void()> ConfigurationChanged;

  [[nodiscard]] bool AllowsUserCustomization() const noexcept { return customizable_; }
  void SetAllowsUserCustomization(bool value) { customizable_ = value; }
  [[nodiscard]] bool AutosavesConfiguration() const noexcept { return autosaves_; }
  void SetAutosavesConfiguration(bool value) { autosaves_ = value; }
  [[nodiscard]] int64_t DisplayMode() const noexcept { return displayMode_; }
  void SetDisplayMode(int64_t mode);
  [[nodiscard]] int64_t SizeMode() const noexcept { return sizeMode_; }
  void SetSizeMode(int64_t mode);
  [[nodiscard]] bool Visible() const noexcept { return visible_; }
  void SetVisible(bool value);
  [[nodiscard]] const std::string& SelectedItemIdentifier() const noexcept { return selected_; }
  void SetSelectedItemIdentifier(const std::string& identifier);
  // Opens the customisation sheet over the toolbar's window and returns at
  // once; nothing when the toolbar is not customisable, not in a window, or
  // its sheet is open already.
  void RunCustomizationPalette();
  [[nodiscard]] bool CustomizationPaletteIsRunning() const;

  // Shows the toolbar in the window, in place of a toolbar shown there
  // before. A nil window raises NilObjectException.
  void AttachTo(const Ref<Window>& window);
  [[nodiscard]] bool Attached() const;
  // The device pixels per point of the window's screen (1 without one).
  [[nodiscard]] static double WindowScaleFactor(const Ref<Window>& window);

  // The toolkit's style and icon size in force (for tests): the button
  // style (0 icon only, 1 text only, 2 text beside icon, 3 text under icon,
  // 4 the platform's) and the icon side in pixels.
  [[nodiscard]] int NativeButtonStyle() const;
  [[nodiscard]] int NativeIconSize() const;

  struct Impl;

 private:
  std::string identifier_;
  void ShowItems(std::vector<Ref<SystemToolbarItem>> shown);

  std::vector<Ref<SystemToolbarItem>> items_;
  // What shows, in order: items of items_ and spaces made for the purpose.
  std::vector<Ref<SystemToolbarItem>> shown_;
  bool customizable_ = false;
  bool autosaves_ = false;
  int64_t displayMode_ = 0;
  int64_t sizeMode_ = 0;
  bool visible_ = true;
  std::string selected_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
