/*
 * Translates toolbar item records into system toolbar items and answers the toolbar's lookups from
 * them. AddItemTVX picks an identifier by style, fills in picture, captions and state for ordinary
 * items, and stores the result both in xItems and in the base toolbar. A click runs the item's
 * Action, which passes its identifier to the control if that still exists.
 */
#include "ui/NSToolbarTVX.h"

#include "framework/base/Text.h"

bool SameText(const std::string& a, const std::string& b) { return fw::Equals(a, b); }

NSToolbarItemTVX::NSToolbarItemTVX(std::string identifier) : fw::SystemToolbarItem(std::move(identifier)) {
  Action = [this] {
    // Locked at the click, not at construction: ButtonInterface is set later by AddItemTVX and
    // stays empty for spaces, whose clicks go nowhere.
    if (auto receiver = ButtonInterface.lock()) receiver->ButtonPressed(ItemIdentifier());
  };
}

NSToolbarItemTVX::~NSToolbarItemTVX() { ButtonInterface.reset(); }

void NSToolbarTVX::AddItemTVX(const std::shared_ptr<ButtonInterfaceTVX>& control, int64_t scaling,
                              const fw::Ref<CrossToolbarItemTVX>& item) {
  fw::Ref<NSToolbarItemTVX> made;
  switch (item->Style) {
    // A separator shows as a plain space, as current systems draw it.
    case CrossToolbarItemTVX::kSeparator:
    case CrossToolbarItemTVX::kSpace:
      made = fw::New<NSToolbarItemTVX>(fw::SystemToolbarItem::kSpaceIdentifier);
      break;
    case CrossToolbarItemTVX::kFlexibleSpace:
      made = fw::New<NSToolbarItemTVX>(fw::SystemToolbarItem::kFlexibleSpaceIdentifier);
      break;
    default: {
      made = fw::New<NSToolbarItemTVX>(item->Identifier);
      made->SetEnabled(item->Enabled);
      if (item->Icon) {
        // The selected picture needs both the highlight and a SelectedIcon; otherwise the plain
        // icon is used.
        const fw::Ref<PictureTVX>& pair = item->Highlighted && item->SelectedIcon ? item->SelectedIcon : item->Icon;
        made->SetImage(scaling == 2 ? pair->Pic2x : pair->Pic);
      }
      made->SetLabel(item->Caption);
      made->SetPaletteLabel(item->Caption);
      made->ButtonInterface = control;
      made->IsToggleButton = item->Style == CrossToolbarItemTVX::kToggleButton;
      made->SetCheckable(made->IsToggleButton);
    }
  }
  xItems.push_back(made);
  AddItem(made);
}

fw::Ref<fw::Picture> NSToolbarTVX::CreateImageTVX(double scale, const fw::Ref<CrossToolbarItemTVX>& item) {
  fw::Ref<PictureTVX> pair;
  if (item->Highlighted && item->SelectedIcon) {
    pair = item->SelectedIcon;
  } else if (item->Icon) {
    pair = item->Icon;
  } else {
    return nullptr;
  }
  // Any scale above 1 takes the 2x picture, so 1.5 gives Pic2x and 1.0 gives Pic.
  return scale > 1.0 ? pair->Pic2x : pair->Pic;
}

fw::Ref<NSToolbarItemTVX> NSToolbarTVX::ItemForItemIdentifier(const std::string& identifier) const {
  for (const auto& item : xItems) {
    // Spaces share one identifier, so asking for it yields the first one added.
    if (SameText(item->ItemIdentifier(), identifier)) return item;
  }
  return nullptr;
}

std::vector<std::string> NSToolbarTVX::AllowedItemIdentifiers() const {
  std::vector<std::string> ids;
  for (const auto& item : xItems) ids.push_back(item->ItemIdentifier());
  return ids;
}

std::vector<std::string> NSToolbarTVX::SelectableItemIdentifiers() const {
  std::vector<std::string> ids;
  for (const auto& item : xItems) {
    if (item->IsToggleButton) ids.push_back(item->ItemIdentifier());
  }
  return ids;
}
