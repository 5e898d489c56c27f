#pragma once
// The notice check: asks the maker's service for the product's current
// notice and shows it in a notice window unless the player has already seen
// it, ignored it, has it open, or put it aside with Remind Later since the
// last timed check. One socket serves every check; a check while a request
// is still running is skipped.

#include "core/HTTPSocketTVX.h"

#include "framework/Ref.h"
#include "framework/Timer.h"

#include <cstdint>
#include <functional>
#include <string>

class WebNotices final : public HTTPSocketTVX {
 public:
  WebNotices();

  // The reply as it arrived (the status is not examined: an error page goes
  // the same way and ends at the parse or the no-notice step).
  void HandlePage(const std::string& content);

  // The notice id of a UUID text: its leading number truncated toward zero,
  // 0 when there is none.
  [[nodiscard]] static int64_t NoticeId(const std::string& text);
};

// Every 12 hours: the background update check when "CheckUpdatesAtStartup"
// is set, then the notice check unless "WebNoticesCheckDisabled" is set.
class TimerCheckWebGlobal final : public fw::Timer {
 public:
  TimerCheckWebGlobal();
  void Event_Action();

  static constexpr int64_t kPeriod = 43'200'000;
  // Whether the late start-up has run; the application fills it.
  static inline std::function<bool()> StartupHandled;
};

namespace CoreWhiteLabel {

// The one socket of the notice checks; made once at start-up.
inline fw::Ref<WebNotices> xWebNoticeChecker;
// The running 12-hour timer, replaced by each StartWebNoticeChecks.
inline fw::Ref<TimerCheckWebGlobal> xTimerCheckGlobalWeb;

// Makes the one socket (once).
void MakeWebNoticeChecker();
// Fills the notice hooks of the commands below (the checker and its check).
void RegisterWebNotices();
// Asks the service for the current notice; nothing without a socket, while
// a request runs, or with no service configured.
void CheckForWebNotices();
// The request's address: the service's announcement page with the product,
// its version and the platform it was built for. Empty with no service.
[[nodiscard]] std::string WebNoticesAddress();
// What the late start-up does for notices each time the menu shows: a new
// 12-hour timer in place of the old one, and, when the start-up options
// allow the checks and "WebNoticesCheckDisabled" is off, a check now and the
// timer started.
void StartWebNoticeChecks(bool checkingAllowed);

}  // namespace CoreWhiteLabel
