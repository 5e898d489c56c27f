#pragma once
// The Updates pane of the preferences window: what the update check does,
// the switch for the automatic checks, "Check Now", and the outcome and
// date of the last check, or the progress of the check under way. The
// update machinery never holds a pane: it reports through
// CoreWhiteLabel::SoftwareUpdateProgress, which reaches every open pane
// (SoftwareUpdateStatus).

#include "ui/CheckboxTVX.h"
#include "ui/ContainerTVX.h"

#include "framework/controls/Label.h"
#include "framework/controls/ProgressBar.h"
#include "framework/controls/PushButton.h"

#include <cstdint>
#include <functional>
#include <string>

class ccSoftwareUpdate : public ContainerTVX {
 public:
  ccSoftwareUpdate();
  ~ccSoftwareUpdate() override;

  // True while LoadSettings copies the preferences into the controls: the
  // check box's handler then writes nothing.
  bool assigning_values = false;

  [[nodiscard]] fw::Ref<fw::Label> lblDescription() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkSUCheckAtStartup() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnUpdateCheck() const;
  [[nodiscard]] fw::Ref<fw::Separator> Separator1() const;
  // The label set has one member, index 1.
  [[nodiscard]] fw::Ref<fw::Label> lblBigInfo(int index) const;
  [[nodiscard]] fw::Ref<fw::Label> lblSoftwareUpdateBigStatus() const;
  [[nodiscard]] fw::Ref<fw::ProgressBar> progUpdates() const;
  [[nodiscard]] fw::Ref<fw::Label> lblSoftwareUpdateSmallStatus() const;

  void LoadSettings();
  // busy: the bar, the message and a disabled button; idle: the stored
  // outcome and date of the last check and an enabled button.
  void UpdateFromStatus(int64_t value, int64_t maximum, bool busy, const std::string& message);

  // Called when a long outcome has made the pane taller or a short one has
  // given the room back; the window that holds the pane fits itself to it.
  std::function<void()> HeightChanged;

  void chkSUCheckAtStartup_Action();
  void btnUpdateCheck_Action();

  static std::string kLocal_Never(const std::string& language = "");
  static std::string kGUI_CheckUpdatesLaunch(const std::string& language = "");
  static std::string kGUI_CheckNow(const std::string& language = "");
  static std::string kLocalDyn_LastCheckedDate(const std::string& language = "");
  static std::string kGUI_LastCheck(const std::string& language = "");
  static std::string kGUI_NotChecked(const std::string& language = "");

 private:
  void Event_Open();
  void Event_Resized();
  // The outcome or progress message, wrapped to the pane's width.
  void ShowStatus(const std::string& text);
  void LayOutStatus();
  // "Last Checked: " and the stored date, or "Never" when none is stored
  // (or it cannot be read as a date).
  void ShowLastCheckedDate();
};
