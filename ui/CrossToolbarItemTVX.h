/*
 * Pairs the description of one toolbar item, which CreateToolbar reads to build the native item,
 * with the record the toolbar keeps afterwards and hands to its event handlers. The identifier
 * ties the two together, so it should be unique within a toolbar.
 */
#pragma once
// One toolbar item as a window describes it, whatever back end shows it.
// Style: 0 push button, 1 separator (shown as a space), 2 toggle button,
// 3 drop-down button, 5 space, 6 flexible space.

#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include "ui/PictureTVX.h"

#include <cstdint>
#include <string>

class CrossToolbarItemTVX {
 public:
  static constexpr int64_t kPushButton = 0;
  static constexpr int64_t kSeparator = 1;
  static constexpr int64_t kToggleButton = 2;
  static constexpr int64_t kDropDownButton = 3;
  static constexpr int64_t kSpace = 5;
  static constexpr int64_t kFlexibleSpace = 6;

  CrossToolbarItemTVX() = default;
  CrossToolbarItemTVX(std::string identifier, std::string caption, fw::Variant tag, fw::Ref<PictureTVX> icon,
                      int64_t style, bool enabled, bool pressed)
      : Identifier(std::move(identifier)),
        Tag(std::move(tag)),
        Caption(std::move(caption)),
        Enabled(enabled),
        Style(style),
        Icon(std::move(icon)),
        Pressed(pressed) {}
  // A delegating constructor can have no other member initialisers, so the selected picture is
  // assigned in the body, once the shorter constructor has set the rest.
  CrossToolbarItemTVX(std::string identifier, std::string caption, fw::Variant tag, fw::Ref<PictureTVX> icon,
                      fw::Ref<PictureTVX> selectedIcon, int64_t style, bool enabled, bool pressed)
      : CrossToolbarItemTVX(std::move(identifier), std::move(caption), std::move(tag), std::move(icon), style,
                            enabled, pressed) {
    SelectedIcon = std::move(selectedIcon);
  }
  virtual ~CrossToolbarItemTVX() = default;

  std::string Identifier;
  fw::Variant Tag;
  std::string Caption;
  // An item made with the default constructor is therefore a disabled push button with an empty
  // identifier.
  bool Enabled = false;
  int64_t Style = kPushButton;
  fw::Ref<PictureTVX> Icon;
  bool Pressed = false;
  fw::Ref<PictureTVX> SelectedIcon;
  bool Highlighted = false;
};
