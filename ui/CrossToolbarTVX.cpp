/*
 * Builds a window's native toolbar from a list of item records and keeps both sides in step by
 * identifier. Presses come in through ButtonPressed, are matched against the records in xItems and
 * leave as events, while the setters for enabled state, caption and selection go straight to the
 * native items in xMacToolbar. Highlighting goes through the records first, because the pictures
 * are drawn from them. CreateToolbar must run before the setters have a native toolbar to act on.
 * With autosaving on, the user's choice of items is read back from the preferences then and
 * written again at each change.
 */
#include "ui/CrossToolbarTVX.h"

#include "core/CorePreferences.h"

#include "framework/base/Dictionary.h"
#include "framework/base/Exceptions.h"
#include "framework/controls/PopupMenu.h"
#include "framework/base/System.h"
#include "framework/controls/Window.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// A toolbar that keeps its configuration keeps the items the user chose in
// the application's preferences, under its identifier, one identifier a line.
std::string ConfigurationKey(const std::string& identifier) { return "ToolbarConfiguration " + identifier; }

// Spaces and separators are the identifiers that may occur repeatedly in a kept set, and they are
// accepted without being among the known items.
bool IsSpace(const std::string& id) {
  return id == fw::SystemToolbarItem::kSeparatorIdentifier || id == fw::SystemToolbarItem::kSpaceIdentifier ||
         id == fw::SystemToolbarItem::kFlexibleSpaceIdentifier;
}

// The kept set read from the preferences, or nothing when the value is not
// one the customisation sheet writes (another type, a known item twice,
// more text or spaces than any toolbar holds): a damaged file must not
// stop the window from being made, nor a huge one make it wait. Names of
// items this toolbar no longer has are left out.
std::optional<std::vector<std::string>> KeptItemIdentifiers(const fw::Dictionary& saved,
                                                            const std::vector<std::string>& known) {
  const fw::Variant value = saved.Lookup("ItemIdentifiers", fw::Variant());
  // A dictionary without the entry ends here too, since the empty default is not a string.
  if (value.Type() != fw::Variant::TypeString) return std::nullopt;
  const std::string text = value.StringValue();
  // Checked before the text is split, so the size of the stored value bounds the work below.
  if (text.size() > CrossToolbarTVX::kMaxKeptBytes) return std::nullopt;
  std::vector<std::string> ids;
  std::size_t spaces = 0;
  // Splits at line feeds; the last line needs none. "Save\n\nOpen" has 10 bytes: "Save" is read at
  // 0, the empty line at 5 is skipped, "Open" is read at 6, and start becomes 11, which ends the
  // loop.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string id = text.substr(start, end - start);
    start = end + 1;
    if (id.empty()) continue;
    if (IsSpace(id)) {
      // The 32nd space is still accepted; the 33rd rejects the whole set.
      if (++spaces > CrossToolbarTVX::kMaxKeptSpaces) return std::nullopt;
    } else if (std::find(known.begin(), known.end(), id) == known.end()) {
      // Unknown names are dropped before the test for duplicates, so an item that has since been
      // removed cannot make the set count as damaged, even if it is listed twice.
      continue;
    } else if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
      return std::nullopt;
    }
    ids.push_back(std::move(id));
  }
  // May be empty, which is a valid choice of no items and differs from nullopt, where the default
  // set is shown.
  return ids;
}

// Applies the kept set first and installs the change handler afterwards, so restoring the set does
// not write it back through that handler. Nothing stored under the key leaves the default set
// without a log entry.
void KeepConfiguration(const fw::Ref<NSToolbarTVX>& bar) {
  const std::string key = ConfigurationKey(bar->Identifier());
  if (fw::Ref<fw::Dictionary> saved = CorePreferences::GetPrefsDictionaryValue(key)) {
    if (auto ids = KeptItemIdentifiers(*saved, bar->AllowedItemIdentifiers())) {
      bar->SetShownItemIdentifiers(*ids);
    } else {
      fw::System::DebugLog("Toolbar " + bar->Identifier() +
                           ": the item set kept in the preferences is damaged; the default set is shown");
    }
  }
  // The handler is stored in the toolbar itself, so a strong reference captured in it would form a
  // cycle and keep the toolbar alive for good.
  fw::WeakRef<NSToolbarTVX> weak(bar);
  bar->ConfigurationChanged = [weak, key] {
    fw::Ref<NSToolbarTVX> toolbar = weak.Value();
    if (!toolbar) return;
    std::string text;
    // Must stay in the form KeptItemIdentifiers reads: one identifier a line, in the order shown,
    // under the same dictionary entry.
    for (const std::string& id : toolbar->ShownItemIdentifiers()) text += id + "\n";
    auto d = fw::New<fw::Dictionary>();
    d->Value(fw::Variant("ItemIdentifiers"), fw::Variant(text));
    CorePreferences::SetPrefsDictionaryValue(key, d);
  };
}

}  // namespace

// Virtual so that a derived class can supply another scale for the item pictures.
double CrossToolbarTVX::WindowScale() const { return fw::SystemToolbar::WindowScaleFactor(TrueWindow()); }

void CrossToolbarTVX::CreateToolbar(const fw::Ref<RBToolbarTVX>& winToolbar, const std::string& identifier,
                                    bool customizable, bool autosaves, int64_t viewMode, int64_t viewSize,
                                    bool visible, const std::vector<fw::Ref<CrossToolbarItemTVX>>& items) {
  if (winToolbar) winToolbar->Close();
  fw::Ref<fw::Window> window = TrueWindow();
  if (!window) throw fw::NilObjectException("The toolbar is in no window");
  auto bar = fw::New<NSToolbarTVX>(identifier);
  bar->SetAllowsUserCustomization(customizable);
  bar->SetAutosavesConfiguration(autosaves);
  bar->SetDisplayMode(viewMode);
  bar->SetSizeMode(viewSize);
  // Set before the items are added, as each is made with it. The fraction is cut off: a factor of
  // 1.5 gives 1.
  Scaling = static_cast<int64_t>(WindowScale());
  // The toolbar's items are this call's: an earlier list is replaced, not
  // added to.
  xMacToolbar = bar;
  xItems.clear();
  // The items report to this control through a reference that does not
  // keep it alive.
  std::shared_ptr<ButtonInterfaceTVX> receiver(shared_from_this(), static_cast<ButtonInterfaceTVX*>(this));
  // Null entries are skipped. The others go to the native toolbar and to xItems in the same order,
  // and xItems shares the caller's records instead of copying them.
  for (const auto& item : items) {
    if (!item) continue;
    bar->AddItemTVX(receiver, Scaling, item);
    xItems.push_back(item);
  }
  // Comes after the items are added, because the kept names are checked against the toolbar's
  // allowed identifiers, and before AttachTo, so the kept set is in place when the window receives
  // the toolbar.
  if (autosaves) KeepConfiguration(bar);
  bar->AttachTo(window);
  bar->SetVisible(visible);
}

// A drop-down item ends the search at once and reports a menu choice instead of a press. For other
// styles the loop runs on, so the last item with the identifier is the one reported.
void CrossToolbarTVX::ButtonPressed(const std::string& identifier) {
  fw::Ref<CrossToolbarItemTVX> match;
  for (const auto& item : xItems) {
    if (!SameText(item->Identifier, identifier)) continue;
    match = item;
    if (match->Style == CrossToolbarItemTVX::kDropDownButton) {
      fw::Ref<fw::MenuItem> menu = fw::New<fw::MenuItem>();
      // The handler gets the menu by reference and may replace it or set it to null; with a null
      // menu nothing pops up, and with no choice made no event follows.
      Events.CreateMenuForItem(match, menu);
      fw::Ref<fw::MenuItem> chosen = menu ? fw::PopUpMenu(menu) : nullptr;
      if (chosen) Events.DropDownMenuAction(match, chosen);
      return;
    }
  }
  // A press that names no item of this toolbar is not reported.
  if (match) Events.Action(match);
}

void CrossToolbarTVX::DropDownMenuAction(const std::string& toolItemName, const fw::Ref<fw::MenuItem>& menuItem) {
  if (!xWinToolbar) return;
  for (const auto& item : xItems) {
    if (SameText(item->Identifier, toolItemName)) {
      Events.DropDownMenuAction(item, menuItem);
      return;
    }
  }
}

// Changes the native item only; the Enabled value of the record in xItems stays as it was given.
// The same holds for captions in SetButtonCaption.
void CrossToolbarTVX::SetButtonEnabled(const std::string& identifier, bool value) {
  if (!xMacToolbar) return;
  for (const auto& item : xMacToolbar->xItems) {
    if (SameText(item->ItemIdentifier(), identifier) && item->Enabled() != value) item->SetEnabled(value);
  }
}

void CrossToolbarTVX::SetButtonCaption(const std::string& identifier, const std::string& caption) {
  if (!xMacToolbar) return;
  for (const auto& item : xMacToolbar->xItems) {
    if (SameText(item->ItemIdentifier(), identifier) && !SameText(item->Label(), caption)) {
      item->SetLabel(caption);
      // The palette label is the name shown in the customisation sheet, so it is changed along
      // with the label.
      item->SetPaletteLabel(caption);
    }
  }
}

std::string CrossToolbarTVX::GetButtonCaption(const std::string& identifier) const {
  auto item = GetToolbarItemMac(identifier);
  return item ? item->Label() : std::string();
}

// The native toolbar holds a single selected identifier, so pushing one item releases the previous
// one. Releasing clears it only when it names this item: with "a" selected, releasing "b" changes
// nothing.
void CrossToolbarTVX::SetButtonPushed(const std::string& identifier, bool value) {
  if (!xMacToolbar) return;
  if (value) {
    xMacToolbar->SetSelectedItemIdentifier(identifier);
  } else if (SameText(xMacToolbar->SelectedItemIdentifier(), identifier)) {
    xMacToolbar->SetSelectedItemIdentifier("");
  }
}

bool CrossToolbarTVX::GetButtonPushed(const std::string& identifier) const {
  return xMacToolbar && SameText(xMacToolbar->SelectedItemIdentifier(), identifier);
}

void CrossToolbarTVX::SetButtonHighlighted(const std::string& identifier, bool value) {
  for (const auto& item : xItems) {
    // True makes the highlight exclusive: the named item gets it and the others lose it.
    const bool same = SameText(item->Identifier, identifier);
    // False clears only the items of that identifier.
    item->Highlighted = value ? same : (same ? false : item->Highlighted);
  }
  if (!xMacToolbar) return;
  bool made = false;
  // Pictures are made anew for every native item that has a record, not just the named one,
  // because setting one highlight may have cleared another.
  for (const auto& sys : xMacToolbar->xItems) {
    if (auto record = GetToolbarItemCross(sys->ItemIdentifier())) {
      sys->SetImage(NSToolbarTVX::CreateImageTVX(static_cast<double>(Scaling), record));
      made = true;
    }
  }
  if (!made) fw::System::DebugLog("Failed to SetButtonPushed with name: " + identifier);
}

fw::Ref<CrossToolbarItemTVX> CrossToolbarTVX::GetToolbarItemCross(const std::string& identifier) const {
  for (const auto& item : xItems) {
    if (SameText(item->Identifier, identifier)) return item;
  }
  return nullptr;
}

fw::Ref<NSToolbarItemTVX> CrossToolbarTVX::GetToolbarItemMac(const std::string& identifier) const {
  return xMacToolbar ? xMacToolbar->ItemForItemIdentifier(identifier) : nullptr;
}

bool CrossToolbarTVX::ToolbarVisible() const { return xMacToolbar && xMacToolbar->Visible(); }
void CrossToolbarTVX::SetToolbarVisible(bool value) {
  if (xMacToolbar) xMacToolbar->SetVisible(value);
}
bool CrossToolbarTVX::IsCustomizable() const { return xMacToolbar && xMacToolbar->AllowsUserCustomization(); }
void CrossToolbarTVX::ShowCustomizationSheet() {
  if (xMacToolbar) xMacToolbar->RunCustomizationPalette();
}
int64_t CrossToolbarTVX::ViewMode() const { return xMacToolbar ? xMacToolbar->DisplayMode() : 0; }
void CrossToolbarTVX::SetViewMode(int64_t mode) {
  if (xMacToolbar) xMacToolbar->SetDisplayMode(mode);
}
int64_t CrossToolbarTVX::ViewSize() const { return xMacToolbar ? xMacToolbar->SizeMode() : 0; }
void CrossToolbarTVX::SetViewSize(int64_t size) {
  if (xMacToolbar) xMacToolbar->SetSizeMode(size);
}

void CrossToolbarTVX::RaiseOpen() {
  Events.Open();
  // Raised after Open, so whatever an Open handler prepares is ready when the toolbar's details
  // are asked for.
  Events.RequestToolbarDetails();
}

void CrossToolbarTVX::RaiseClose() { Events.Close(); }
