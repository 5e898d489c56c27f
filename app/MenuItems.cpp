/*
 * Finds menu items by name afresh on each call. A macro generates the accessors and uses each
 * function's own name as the lookup key, so it must be spelled exactly like the name in the menu
 * table. A call runs through Find, which gets the item from LookupMenuItem and casts it to the
 * wanted kind.
 */
#include "app/MenuItems.h"

#include "app/App.h"

#include "framework/base/Exceptions.h"

namespace {

// Keeps two cases apart: an absent item gives nil, a present one of the wrong class throws. The
// result shares ownership with the item found.
template <class T>
fw::Ref<T> Find(std::string_view name) {
  fw::Ref<fw::MenuItem> item = LookupMenuItem(name);
  if (item.IsNil()) return nullptr;
  auto cast = std::dynamic_pointer_cast<T>(item.Shared());
  if (!cast) throw fw::IllegalCastException("The menu item " + std::string(name) + " is of another kind");
  return fw::Ref<T>(cast);
}

}  // namespace

fw::Ref<fw::MenuItem> LookupMenuItem(std::string_view name) {
  const auto app = App::Current();
  if (app.IsNil()) throw fw::NilObjectException("No application object");
  // Reads the application's current bar, so a replaced bar takes effect at the next call.
  const auto bar = app->MenuBar;
  if (bar.IsNil()) throw fw::NilObjectException("The application has no menu bar");
  return bar->Lookup(name);
}

// HelpAbout, for example, becomes a function that calls
// Find<fw::ApplicationMenuItem>("HelpAbout").
#define VELTANE_MENU_ACCESSOR(Name, Kind) \
  fw::Ref<Kind> Name() { return Find<Kind>(#Name); }

// Each kind must agree with the class that the item's table row creates.
VELTANE_MENU_ACCESSOR(FileClose, fw::MenuItem)
VELTANE_MENU_ACCESSOR(EditUndo, fw::MenuItem)
VELTANE_MENU_ACCESSOR(EditSelectAll, fw::MenuItem)
VELTANE_MENU_ACCESSOR(EditFind, fw::MenuItem)
VELTANE_MENU_ACCESSOR(FindNext, fw::MenuItem)
VELTANE_MENU_ACCESSOR(FindPrevious, fw::MenuItem)
VELTANE_MENU_ACCESSOR(SpeechStartSpeaking, fw::MenuItem)
VELTANE_MENU_ACCESSOR(SpeechStopSpeaking, fw::MenuItem)
VELTANE_MENU_ACCESSOR(EditPreferences, fw::PrefsMenuItem)
VELTANE_MENU_ACCESSOR(ViewHideShowToolbar, fw::MenuItem)
VELTANE_MENU_ACCESSOR(ToolbarViewIcons, fw::MenuItem)
VELTANE_MENU_ACCESSOR(ToolbarViewIconsText, fw::MenuItem)
VELTANE_MENU_ACCESSOR(ToolbarViewText, fw::MenuItem)
VELTANE_MENU_ACCESSOR(ToolbarViewSmall, fw::MenuItem)
VELTANE_MENU_ACCESSOR(ViewCustomizeToolbar, fw::MenuItem)
VELTANE_MENU_ACCESSOR(WindowMenu, fw::MenuItem)
VELTANE_MENU_ACCESSOR(WindowMinimize, fw::MenuItem)
VELTANE_MENU_ACCESSOR(WindowZoom, fw::MenuItem)
VELTANE_MENU_ACCESSOR(WindowBringAlltoFront, fw::MenuItem)
VELTANE_MENU_ACCESSOR(HelpHelp, fw::MenuItem)
VELTANE_MENU_ACCESSOR(HelpReportaBug, fw::MenuItem)
VELTANE_MENU_ACCESSOR(HelpReleaseNotes, fw::MenuItem)
VELTANE_MENU_ACCESSOR(HelpAbout, fw::ApplicationMenuItem)
VELTANE_MENU_ACCESSOR(HelpCheckforUpdates, fw::ApplicationMenuItem)
VELTANE_MENU_ACCESSOR(HelpDividerSection4, fw::ApplicationMenuItem)

#undef VELTANE_MENU_ACCESSOR
