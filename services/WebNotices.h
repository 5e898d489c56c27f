#pragma once
// The notice check: asks the maker's service for the product's current
// notice and shows it in a notice window unless the player has already seen
// it, ignored it or has it open. One socket serves every check; a check
// while a request is still running is skipped.

#include "core/HTTPSocketTVX.h"

#include "framework/base/Ref.h"

#include <cstdint>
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

namespace CoreWhiteLabel {

// The one socket of the notice checks; made once at start-up.
inline fw::Ref<WebNotices> xWebNoticeChecker;

// Makes the one socket (once).
void MakeWebNoticeChecker();
// Fills the notice hooks of the start-up below (the checker and its check,
// which the late start-up and the 12-hour timer run).
void RegisterWebNotices();
// Asks the service for the current notice; nothing without a socket, while
// a request runs, or with no service configured.
void CheckForWebNotices();
// The request's address: the service's announcement page with the product,
// its version and the platform it was built for. Empty with no service.
[[nodiscard]] std::string WebNoticesAddress();

}  // namespace CoreWhiteLabel
