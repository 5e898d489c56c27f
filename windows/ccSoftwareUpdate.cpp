/*
 * Shows the state of the software update check and lets the user start one or switch the automatic
 * check. Opening the pane loads the stored outcome, date and switch; during a check,
 * UpdateFromStatus swaps the date for a progress bar and swaps it back when idle. Every change of
 * the outcome text goes through ShowStatus, which wraps it, moves what lies below and adjusts the
 * pane's height. A resize runs the same layout, since a new width can change the number of lines.
 */
#include "windows/ccSoftwareUpdate.h"

#include "windows/ControlLayout_p.h"

#include "core/CorePreferences.h"
#include "core/ExtensionDate.h"
#include "ui/CoreBasicUI.h"
#include "ui/GlobalLocalization.h"

#include <algorithm>
#include <cmath>

namespace {

// Creates the control, lays it out and adds it to the pane. The type has to be named at the call,
// as no argument reveals it.
template <class C>
fw::Ref<C> Place(ccSoftwareUpdate& pane, const std::string& name, int left, int top, int width, int height,
                 std::string_view locks) {
  auto control = Laid(fw::New<C>(), name, left, top, width, height, locks);
  pane.AddControl(control);
  return control;
}

// The pane's own height, and the one line of the outcome.
constexpr int kPaneHeight = 215;
constexpr int kStatusLineHeight = 17;
// The most the outcome takes, some four lines; a longer one (a feed's
// version of any length goes into it) is cut there.
constexpr int kStatusMaxHeight = 4 * kStatusLineHeight;
// Between the outcome and the date or bar below it.
constexpr int kStatusGap = 5;
// Below the lowest control, within the pane.
constexpr int kBottomMargin = 6;

// The ^0 is a placeholder that LoadSettings fills in; until then the label holds this raw text.
constexpr char kDescription[] =
    "Software Update checks for new and updated versions of ^0 by requesting information from our website.";

}  // namespace

std::string ccSoftwareUpdate::kLocal_Never(const std::string&) { return "Never"; }
std::string ccSoftwareUpdate::kGUI_CheckUpdatesLaunch(const std::string&) { return "Check for updates on launch"; }
std::string ccSoftwareUpdate::kGUI_CheckNow(const std::string&) { return "Check Now"; }
std::string ccSoftwareUpdate::kLocalDyn_LastCheckedDate(const std::string&) { return "Last Checked: ^0"; }
std::string ccSoftwareUpdate::kGUI_LastCheck(const std::string&) { return "Last check:"; }
std::string ccSoftwareUpdate::kGUI_NotChecked(const std::string&) { return "Not checked."; }

ccSoftwareUpdate::ccSoftwareUpdate() {
  SetBounds(0, 0, 481, 218);

  auto description = Place<fw::Label>(*this, "lblDescription", 20, 14, 441, 34, "LTR");
  description->SetMultiline(true);
  description->SetValue(kDescription);

  auto check = Place<CheckboxTVX>(*this, "chkSUCheckAtStartup", 20, 68, 441, 20, "LT");
  check->SetCaption(kGUI_CheckUpdatesLaunch());
  check->Events.Action = [this] { chkSUCheckAtStartup_Action(); };

  auto button = Place<fw::PushButton>(*this, "btnUpdateCheck", 185, 104, 110, 20, "LT");
  button->SetCaption(kGUI_CheckNow());
  button->Action = [this] { btnUpdateCheck_Action(); };

  Place<fw::Separator>(*this, "Separator1", 20, 140, 441, 4, "LTR");

  auto bigInfo = Place<fw::Label>(*this, "lblBigInfo", 20, 156, 74, 17, "LT");
  bigInfo->SetValue(kGUI_LastCheck());
  bigInfo->SetAlignment(fw::Label::Alignments::Right);

  auto status = Place<fw::Label>(*this, "lblSoftwareUpdateBigStatus", 102, 156, 359, kStatusLineHeight, "LTR");
  status->SetMultiline(true);
  status->SetValue(kGUI_NotChecked());

  // Shares its top of 178 with the date label below. UpdateFromStatus keeps just one of the two
  // visible.
  auto bar = Place<fw::ProgressBar>(*this, "progUpdates", 103, 178, 358, 20, "LTR");
  bar->SetMaximum(100);
  bar->SetValue(0);
  bar->SetVisible(false);

  auto small = Place<fw::Label>(*this, "lblSoftwareUpdateSmallStatus", 102, 178, 359, 14, "LTR");
  small->SetFontName("SmallSystem");
  small->SetTextColor(fw::Color::RGB(0x6B, 0x6B, 0x6B));
  small->SetValue(kLocalDyn_LastCheckedDate());

  Events.Open = [this] { Event_Open(); };
  // Both events run the same layout, so the button and the wrapped text follow during a resize as
  // well as after it.
  Events.Resized = [this] { Event_Resized(); };
  Events.Resizing = [this] { Event_Resized(); };
}

ccSoftwareUpdate::~ccSoftwareUpdate() = default;

fw::Ref<fw::Label> ccSoftwareUpdate::lblDescription() const { return ControlByName("lblDescription").As<fw::Label>(); }
fw::Ref<CheckboxTVX> ccSoftwareUpdate::chkSUCheckAtStartup() const {
  return ControlByName("chkSUCheckAtStartup").As<CheckboxTVX>();
}
fw::Ref<fw::PushButton> ccSoftwareUpdate::btnUpdateCheck() const {
  return ControlByName("btnUpdateCheck").As<fw::PushButton>();
}
fw::Ref<fw::Separator> ccSoftwareUpdate::Separator1() const { return ControlByName("Separator1").As<fw::Separator>(); }
fw::Ref<fw::Label> ccSoftwareUpdate::lblBigInfo(int index) const {
  return index == 1 ? ControlByName("lblBigInfo").As<fw::Label>() : fw::Ref<fw::Label>();
}
fw::Ref<fw::Label> ccSoftwareUpdate::lblSoftwareUpdateBigStatus() const {
  return ControlByName("lblSoftwareUpdateBigStatus").As<fw::Label>();
}
fw::Ref<fw::ProgressBar> ccSoftwareUpdate::progUpdates() const {
  return ControlByName("progUpdates").As<fw::ProgressBar>();
}
fw::Ref<fw::Label> ccSoftwareUpdate::lblSoftwareUpdateSmallStatus() const {
  return ControlByName("lblSoftwareUpdateSmallStatus").As<fw::Label>();
}

void ccSoftwareUpdate::Event_Open() {
  // Replaces the constructor's 218 before the settings load; LayOutStatus then grows the pane from
  // here if the stored outcome needs it.
  SetHeight(kPaneHeight);
  LoadSettings();
}

void ccSoftwareUpdate::Event_Resized() {
  auto button = btnUpdateCheck();
  // Truncated toward zero, also for a pane narrower than the button.
  button->SetLeft(static_cast<int>((Width() - button->Width()) * 0.5));
  LayOutStatus();
}

// Setting the label directly would leave the height and the controls below fitted to the old text,
// so new outcomes and messages come through here.
void ccSoftwareUpdate::ShowStatus(const std::string& text) {
  lblSoftwareUpdateBigStatus()->SetValue(text);
  LayOutStatus();
}

// Works downward from the outcome label. One line of 17 puts the date at 156 + 17 + 5 = 178 and
// the pane stays at 215. Four lines of 17 put it at 229, so with a date 14 high the pane becomes
// 229 + 14 + 6 = 249.
void ccSoftwareUpdate::LayOutStatus() {
  // An outcome told in words (a failure and its reason) takes two lines and
  // more at the pane's width: it wraps, and the date or the bar below it
  // moves down with it.
  const fw::Ref<fw::Label> status = lblSoftwareUpdateBigStatus();
  // Rounded up so that a fraction of a pixel does not clip the last line. The lower bound keeps
  // one line's room for an empty text.
  const int height = std::clamp(static_cast<int>(std::ceil(status->WrappedTextHeight(status->Width()))),
                                kStatusLineHeight, kStatusMaxHeight);
  status->SetHeight(height);
  const int below = status->Top() + height + kStatusGap;
  const fw::Ref<fw::Label> date = lblSoftwareUpdateSmallStatus();
  const fw::Ref<fw::ProgressBar> bar = progUpdates();
  date->SetTop(below);
  bar->SetTop(below);
  // Both controls are moved, but only the visible one counts towards the height: the bar is 20
  // high, the date 14. Visibility must therefore be set before this runs.
  const int lowest = below + (bar->Visible() ? bar->Height() : date->Height());
  // The pane grows only when its own height no longer holds them; its
  // window then makes room.
  const int paneHeight = std::max(kPaneHeight, lowest + kBottomMargin);
  // HeightChanged is reached only on a real change. This also ends the matter if setting the
  // height brings another resize event with the same result.
  if (paneHeight == Height()) return;
  SetHeight(paneHeight);
  // The callback is optional, and calling an empty std::function throws.
  if (HeightChanged) HeightChanged();
}

void ccSoftwareUpdate::ShowLastCheckedDate() {
  const fw::Ref<fw::DateTime> date = CorePreferences::GetPrefsDateValue("SoftwareUpdateLastCheck", nullptr);
  const std::string when = date ? ExtensionDate::NiceDateTVX(*date, true, true) : kLocal_Never();
  lblSoftwareUpdateSmallStatus()->SetValue(GlobalLocalization::LocalizeTVX(kLocalDyn_LastCheckedDate(), when));
}

void ccSoftwareUpdate::LoadSettings() {
  const bool saved = assigning_values;
  assigning_values = true;
  // The label's own text is the template, so the placeholder is used up by the first load.
  lblDescription()->SetValue(GlobalLocalization::LocalizeTVX(lblDescription()->Value(), std::string("Veltane")));
  ShowStatus(CorePreferences::GetPrefsStrValue("SoftwareUpdateLastMsg", false));
  ShowLastCheckedDate();
  chkSUCheckAtStartup()->SetValue(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup", "", false));
  assigning_values = saved;
}

// Switches the pane between its two states. When not busy, the value, maximum and message
// arguments are ignored, and the stored outcome is shown instead.
void ccSoftwareUpdate::UpdateFromStatus(int64_t value, int64_t maximum, bool busy, const std::string& message) {
  if (busy) {
    lblSoftwareUpdateSmallStatus()->SetVisible(false);
    // The swap of date and bar comes before ShowStatus, whose layout measures whichever of them is
    // visible; the idle branch keeps the same order.
    progUpdates()->SetVisible(true);
    btnUpdateCheck()->SetEnabled(false);
    ShowStatus(message);
    progUpdates()->SetValue(static_cast<double>(value));
    progUpdates()->SetMaximum(maximum);
    return;
  }
  lblSoftwareUpdateSmallStatus()->SetVisible(true);
  progUpdates()->SetVisible(false);
  btnUpdateCheck()->SetEnabled(true);
  ShowStatus(CorePreferences::GetPrefsStrValue("SoftwareUpdateLastMsg", false));
  ShowLastCheckedDate();
  // Returns the bar to the constructor's 0 of 100, so the next check does not start with old
  // progress.
  progUpdates()->SetValue(0);
  progUpdates()->SetMaximum(100);
}

void ccSoftwareUpdate::chkSUCheckAtStartup_Action() {
  if (assigning_values) return;
  CorePreferences::SetPrefsValue("CheckUpdatesAtStartup", chkSUCheckAtStartup()->Value(), false);
}

// Changes no control itself; the button is disabled and the bar shown when UpdateFromStatus is
// told that a check is busy.
void ccSoftwareUpdate::btnUpdateCheck_Action() { CoreBasicUI::ShowCheckForUpdates("", false); }
