/*
 * Makes a menu item from a desktop entry, taking its identifier and caption from it; choosing the
 * item launches the entry and shows a message if that fails.
 */
#include "app/BusinessAppMenuItemTVX.h"

#include "ui/CoreBasicUI.h"

BusinessAppMenuItemTVX::BusinessAppMenuItemTVX(fw::DesktopEntry entry) : entry_(std::move(entry)) {
  BundleUID = entry_.Id;
  SetName("BusinessApp:" + entry_.Id);
  // "&" would mark an access key in a caption.
  std::string caption;
  // Doubled, it shows as itself: "R&D" becomes "R&&D".
  for (const char c : entry_.Name) caption += c == '&' ? std::string("&&") : std::string(1, c);
  SetValue(caption);
  SetEnabled(true);
  Action = [this] { return Event_Action(); };
}

bool BusinessAppMenuItemTVX::Event_Action() {
  if (!fw::LaunchDesktopEntry(entry_))
    CoreBasicUI::MsgBoxTVX("Could not open " + entry_.Name + ".\n\nThe application may have been removed.");
  return true;
}
