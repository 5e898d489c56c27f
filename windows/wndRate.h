#pragma once
// The prompt that asks the player to rate the game: the icon, the request,
// how many days the game has been in use, and Don't Ask Again, Not Now and
// Rate. Rate opens the review page in the browser and records "HasRated";
// Don't Ask Again records "AppStoreRateDontAskAgain"; Not Now and the close
// box record nothing. Without a review page configured the Rate button is
// hidden. The days count from the first launch's date. A new window for each
// prompt; CoreBasicUI::AskToRate keeps the schedule.

#include "ui/ApplicationIconCanvas.h"
#include "ui/WindowTVX.h"

#include "framework/base/DateTime.h"
#include "framework/controls/Label.h"
#include "framework/controls/PushButton.h"

#include <cstdint>
#include <string>

class wndRate final : public WindowTVX {
 public:
  wndRate();

  [[nodiscard]] fw::Ref<ApplicationIconCanvas> cvsAppIcon() const;
  [[nodiscard]] fw::Ref<fw::Label> lblBigInfo() const;
  [[nodiscard]] fw::Ref<fw::Label> lblSmallInfo() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnRate() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnNotNow() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnDontAskAgain() const;

  // Whole days from start to now by the two wall-clock readings, so that a
  // change of summer time between them moves nothing; never negative (a
  // clock set back shows 0).
  [[nodiscard]] static int64_t DaysOfUse(const fw::DateTime& start, const fw::DateTime& now);
  // The review page on the maker's service (https), or "" when none is
  // configured.
  [[nodiscard]] static std::string ReviewPage();
  // The present moment, by the clock the rating prompt keeps its schedule by.
  [[nodiscard]] static fw::DateTime CurrentTime();

  void btnRate_Action();
  void btnNotNow_Action();
  void btnDontAskAgain_Action();

 private:
  void Event_Open();
};
