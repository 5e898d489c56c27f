#pragma once
// The system-toolbar back end: the window's own toolbar, holding one item
// per toolbar item record, in order; an ordinary item reports its clicks
// by identifier to the toolbar control (held weakly: an item never keeps
// its control alive).

#include "framework/graphics/Picture.h"
#include "framework/controls/SystemToolbar.h"

#include "ui/ButtonInterfaceTVX.h"
#include "ui/CrossToolbarItemTVX.h"

#include <memory>
#include <string>
#include <vector>

class CrossToolbarTVX;

class NSToolbarItemTVX : public fw::SystemToolbarItem {
 public:
  explicit NSToolbarItemTVX(std::string identifier);
  ~NSToolbarItemTVX() override;

  std::weak_ptr<ButtonInterfaceTVX> ButtonInterface;
  bool IsToggleButton = false;
};

class NSToolbarTVX : public fw::SystemToolbar {
 public:
  explicit NSToolbarTVX(std::string identifier) : fw::SystemToolbar(std::move(identifier)) {}

  void AddItemTVX(const std::shared_ptr<ButtonInterfaceTVX>& control, int64_t scaling,
                  const fw::Ref<CrossToolbarItemTVX>& item);
  // The picture the item shows at the scale (nil for none).
  [[nodiscard]] static fw::Ref<fw::Picture> CreateImageTVX(double scale, const fw::Ref<CrossToolbarItemTVX>& item);

  // The system's questions, answered from the items alone.
  [[nodiscard]] fw::Ref<NSToolbarItemTVX> ItemForItemIdentifier(const std::string& identifier) const;
  [[nodiscard]] std::vector<std::string> AllowedItemIdentifiers() const;
  [[nodiscard]] std::vector<std::string> DefaultItemIdentifiers() const { return AllowedItemIdentifiers(); }
  [[nodiscard]] std::vector<std::string> SelectableItemIdentifiers() const;

  std::vector<fw::Ref<NSToolbarItemTVX>> xItems;
};

// Identifiers, names and captions compare without regard to letter case.
[[nodiscard]] bool SameText(const std::string& a, const std::string& b);
