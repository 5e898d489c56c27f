/*
 * Copies each item record into a plain Button, choosing picture and style once, at the time of
 * adding. Events from the toolbar are forwarded by name while the receiver still exists and Close
 * has not been called.
 */
#include "ui/RBToolbarTVX.h"

#include "ui/NSToolbarTVX.h"

void RBToolbarTVX::AddItemTVX(int64_t windowScale, const fw::Ref<CrossToolbarItemTVX>& item) {
  Button b;
  b.Name = item->Identifier;
  // A single "&" would mark a mnemonic: shown ampersands are doubled.
  for (char c : item->Caption) {
    // The caption "Cut & Paste" becomes "Cut && Paste".
    b.Caption += c;
    if (c == '&') b.Caption += '&';
  }
  b.Tag = item->Tag;
  if (item->Icon) b.Icon = windowScale == 2 ? item->Icon->Pic2x : item->Icon->Pic;
  // Separators show as spaces, as current systems draw them.
  b.ButtonStyle = item->Style == CrossToolbarItemTVX::kSeparator ? CrossToolbarItemTVX::kSpace : item->Style;
  // Pressed stays false for other styles, whatever the record says.
  if (b.ButtonStyle == CrossToolbarItemTVX::kToggleButton) b.Pressed = item->Pressed;
  b.Enabled = item->Enabled;
  buttons_.push_back(std::move(b));
}

fw::Ref<fw::Picture> RBToolbarTVX::CreateImageTVX(double scale, const fw::Ref<CrossToolbarItemTVX>& item) {
  return NSToolbarTVX::CreateImageTVX(scale, item);
}

void RBToolbarTVX::ButtonAction(const std::string& name) {
  if (closed_) return;
  if (auto receiver = ButtonInterface.lock()) receiver->ButtonPressed(name);
}

void RBToolbarTVX::ButtonDropDownMenuAction(const std::string& name, const fw::Ref<fw::MenuItem>& chosen) {
  if (closed_) return;
  if (auto receiver = ButtonInterface.lock()) receiver->DropDownMenuAction(name, chosen);
}

void RBToolbarTVX::Close() {
  // With the flag set first, an event raised while hiding is already dropped.
  closed_ = true;
  SetVisible(false);
}
