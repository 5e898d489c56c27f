/*
 * Builds the prompt with ^0 and ^1 still in its texts, then fills them with the product name and
 * the day count when the window opens. The window keeps no state of its own: the handlers find
 * each control again by name, and a lasting choice goes straight into the preferences. Each button
 * ends by closing the window, except that Rate leaves it open when no page could be shown.
 */
#include "windows/wndRate.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/ExtensionDate.h"
#include "framework/controls/Cursors.h"
#include "framework/system/ShowURL.h"
#include "ui/CoreBasicUI.h"
#include "ui/GlobalLocalization.h"
#include "windows/DocumentWindowLayout_p.h"

#include <algorithm>
#include <cmath>

namespace {

// All labels share the left edge 96, which clears the icon that spans 20 to 84. The label is
// returned so that the caller can add a setting of its own, as the larger text does with bold.
fw::Ref<fw::Label> AddLabel(wndRate& window, const char* name, int top, int width, int height,
                            const char* font, const char* text) {
  auto label = fw::New<fw::Label>();
  window.AddControl(label);
  label->SetName(name);
  label->SetBounds(96, top, width, height);
  label->SetFontName(font);
  label->SetValue(text);
  label->SetMultiline(true);
  label->SetSelectable(false);
  return label;
}

// The buttons form one row, from 165 to 185 in a window 205 high. Only the left edge and the width
// differ, so a longer caption means working out its neighbours again: Not Now ends at 388 and Rate
// starts at 400.
fw::Ref<fw::PushButton> AddButton(wndRate& window, const char* name, const char* caption, int left,
                                  int width) {
  auto button = fw::New<fw::PushButton>();
  window.AddControl(button);
  button->SetName(name);
  button->SetCaption(caption);
  button->SetBounds(left, 165, width, 20);
  return button;
}

}  // namespace

wndRate::wndRate() {
  DocumentWindowLayout{.title = "", .width = 500, .height = 205}.ApplyTo(*this);

  auto icon = fw::New<ApplicationIconCanvas>();
  AddControl(icon);
  icon->SetName("cvsAppIcon");
  icon->SetBounds(20, 14, 64, 64);

  AddLabel(*this, "lblBigInfo", 14, 384, 51, "System",
           "If you enjoy using ^0, would you mind taking a moment to rate it? It won't take more than a "
           "minute. Thanks for your support!")
      ->SetBold(true);
  AddLabel(*this, "lblSmallInfo", 77, 372, 14, "SmallSystem", "You have been using ^0 for ^1 days.");

  // Created in the keyboard order, left to right.
  AddButton(*this, "btnDontAskAgain", "Don't Ask Again", 20, 134)->Action = [this] {
    btnDontAskAgain_Action();
  };
  auto notNow = AddButton(*this, "btnNotNow", "Not Now", 302, 86);
  notNow->SetCancel(true);
  notNow->Action = [this] { btnNotNow_Action(); };
  auto rate = AddButton(*this, "btnRate", "Rate", 400, 80);
  rate->SetDefault(true);
  rate->Action = [this] { btnRate_Action(); };
  // Nowhere to send the player: no Rate button (and Return presses nothing).
  rate->SetVisible(!ReviewPage().empty());

  AddStandardMenuHandlers();
  Events.Open = [this] { Event_Open(); };
  Events.Activate = [] { fw::Cursors::Show(); };
}

// The getters search by the names given in the constructor, so a name must be changed in both
// places.
fw::Ref<ApplicationIconCanvas> wndRate::cvsAppIcon() const {
  return ControlByName("cvsAppIcon").As<ApplicationIconCanvas>();
}
fw::Ref<fw::Label> wndRate::lblBigInfo() const { return ControlByName("lblBigInfo").As<fw::Label>(); }
fw::Ref<fw::Label> wndRate::lblSmallInfo() const { return ControlByName("lblSmallInfo").As<fw::Label>(); }
fw::Ref<fw::PushButton> wndRate::btnRate() const { return ControlByName("btnRate").As<fw::PushButton>(); }
fw::Ref<fw::PushButton> wndRate::btnNotNow() const { return ControlByName("btnNotNow").As<fw::PushButton>(); }
fw::Ref<fw::PushButton> wndRate::btnDontAskAgain() const {
  return ControlByName("btnDontAskAgain").As<fw::PushButton>();
}

// Both dates are put at offset 0 and their difference in seconds is cut to whole days. From 23:00
// to 22:00 two days later is 169200 seconds, or 1.958 days, which gives 1. A start 36 hours after
// now gives -1.5, cut to -1 and raised to 0.
int64_t wndRate::DaysOfUse(const fw::DateTime& start, const fw::DateTime& now) {
  const double a = ExtensionDate::CopyWithNewGMTOffset(now, 0).SecondsFrom1970();
  const double b = ExtensionDate::CopyWithNewGMTOffset(start, 0).SecondsFrom1970();
  const double days = std::trunc((a - b) / 60 / 60 / 24);
  return std::max<int64_t>(0, static_cast<int64_t>(days));
}

fw::DateTime wndRate::CurrentTime() { return fw::DateTime::Now(); }

std::string wndRate::ReviewPage() {
  return CoreWhiteLabel::ServiceAddress("/products/review.php?family_sku=veltane");
}

void wndRate::Event_Open() {
  // One reading serves as both the default date and the end of the count, so a missing date gives
  // exactly 0 days.
  const fw::DateTime now = CurrentTime();
  const fw::Ref<fw::DateTime> stored =
      CorePreferences::GetPrefsDateValue(CoreBasicUI::kFirstLaunchDateKey, fw::New<fw::DateTime>(now));
  // An unreadable stored date counts as today, as a missing one does.
  const fw::DateTime start = stored ? *stored : now;
  // The label's own text is the pattern, so this works once per window: afterwards no ^0 is left
  // to replace.
  lblBigInfo()->SetValue(GlobalLocalization::LocalizeTVX(lblBigInfo()->Value(), "Veltane"));
  lblSmallInfo()->SetValue(GlobalLocalization::LocalizeTVX(lblSmallInfo()->Value(), "Veltane",
                                                           std::to_string(DaysOfUse(start, now))));
  fw::Cursors::Show();
}

void wndRate::btnRate_Action() {
  const std::string page = ReviewPage();
  // The handler is public and can run without the button, so it tests for an empty page itself.
  // "HasRated" is written only once ShowURL reports success.
  if (page.empty() || !fw::ShowURL(page)) return;
  CorePreferences::SetPrefsValue("HasRated", true, false);
  Close();
}

void wndRate::btnNotNow_Action() { Close(); }

void wndRate::btnDontAskAgain_Action() {
  CorePreferences::SetPrefsValue("AppStoreRateDontAskAgain", true, false);
  Close();
}
