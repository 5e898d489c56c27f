/*
 * Builds menu items completely before adding them to a menu, and turns dual-resolution pictures
 * into menu icons. Both AppendTVX and IconTVX get their icon from MenuIcon, which needs the 2x
 * bitmap and throws without one.
 */
#include "ui/ExtensionMenu.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/PictureResolution.h"

#include "ui/ExtensionGraphics.h"
#include "ui/PictureTVX.h"

namespace ExtensionMenu {

namespace {

// The 2x bitmap at 144 dpi has the point size of the 1x bitmap, so the menu
// shows it at 1x size with double density.
fw::Ref<fw::Picture> MenuIcon(const fw::Ref<PictureTVX>& icon) {
  if (icon->Pic2x.IsNil()) throw fw::NilObjectException("The icon has no 2x picture");
  // The 144 dpi mark goes on a clone because the 2x bitmap is shared with whoever else uses the
  // icon and must not keep that resolution.
  fw::Ref<fw::Picture> copy = ExtensionGraphics::CloneTVX(icon->Pic2x);
  fw::PictureResolution::Set(*copy, 144, 144);
  return copy;
}

}  // namespace

void AddSeparatorTVX(const fw::Ref<fw::MenuItem>& menu) {
  if (menu.IsNil()) throw fw::NilObjectException("No menu");
  auto item = fw::New<fw::MenuItem>();
  item->SetValue("-");
  item->SetAutoEnabled(false);
  item->SetEnabled(false);
  menu->AddMenu(item);
}

// The icon is made before the item joins the menu, so an icon without a 2x picture throws and
// leaves the menu untouched. An index of -1 means that none is set, while 0 is a real index.
void AppendTVX(const fw::Ref<fw::MenuItem>& menu, const std::string& text, const fw::Variant& tag,
               bool enabled, const fw::Ref<PictureTVX>& icon, bool checkMark, const std::string& name,
               bool autoEnabled, int64_t index) {
  if (menu.IsNil()) throw fw::NilObjectException("No menu");
  auto item = fw::New<fw::MenuItem>();
  if (icon) item->SetIcon(MenuIcon(icon));
  item->SetValue(text);
  item->SetTag(tag);
  item->SetEnabled(enabled);
  item->SetHasCheckMark(checkMark);
  item->SetName(name);
  item->SetAutoEnabled(autoEnabled);
  if (index != -1) item->SetIndex(index);
  menu->AddMenu(item);
}

void IconTVX(const fw::Ref<fw::MenuItem>& item, const fw::Ref<PictureTVX>& icon) {
  if (item.IsNil()) throw fw::NilObjectException("No menu item");
  // A nil icon removes the one the item has.
  item->SetIcon(icon ? MenuIcon(icon) : nullptr);
}

}  // namespace ExtensionMenu
