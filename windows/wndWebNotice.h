#pragma once
// The window of one announcement from the maker's service: the notice's page
// under a red heading, with Ignore, Remind Later and Done. Closing it records
// the notice as seen ("WebNoticesAcknowledged"), except through Remind Later,
// which records nothing, so that the next check (the 12-hour one or the next
// start) shows it again; Ignore also records it in "WebNoticesIgnored". The page is shown by a viewer that runs no scripts,
// loads nothing from elsewhere and opens no window.
//
// Made hidden by the notice check, which sets ThisUUID, loads the page and
// shows it. Several can be open at once, one per notice.

#include "ui/CanvasTVX.h"
#include "ui/HTMLViewerTVX.h"
#include "ui/WindowTVX.h"

#include "framework/controls/Label.h"
#include "framework/controls/PushButton.h"

#include <cstdint>
#include <string_view>
#include <vector>

class wndWebNotice final : public WindowTVX {
 public:
  wndWebNotice();

  // The notice shown; 0 until the check sets it.
  int64_t ThisUUID = 0;

  [[nodiscard]] fw::Ref<fw::PushButton> btnDone() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnRemindMeLater() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnIgnore() const;
  [[nodiscard]] fw::Ref<fw::Label> lblBigInfo() const;
  [[nodiscard]] fw::Ref<CanvasTVX> Rectangle1() const;
  [[nodiscard]] fw::Ref<HTMLViewerTVX> htmlMessage() const;

  // The two preference lists of notices dealt with, and adding to one (an
  // id goes at the end, once).
  static constexpr std::string_view kAcknowledged = "WebNoticesAcknowledged";
  static constexpr std::string_view kIgnored = "WebNoticesIgnored";
  [[nodiscard]] static std::vector<int64_t> ReadList(std::string_view key);
  static void AddToList(std::string_view key, int64_t id);

  // The open notice window of that id, or nil.
  [[nodiscard]] static fw::Ref<wndWebNotice> OpenWindowFor(int64_t id);

 private:
  void btnDone_Action();
  void btnRemindMeLater_Action();
  void btnIgnore_Action();
  void Event_Close();

  bool remindLater_ = false;
};
