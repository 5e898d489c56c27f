#include "core/ServiceHooks.h"

#include <deque>
#include <utility>

namespace ServiceHooks {

namespace {

std::deque<std::function<void()>>& Held() {
  static std::deque<std::function<void()>> held;
  return held;
}

bool Playing() { return GameInPlay && GameInPlay(); }

}  // namespace

void ShowWhenFree(std::function<void()> show) {
  if (!show) return;
  if (Playing()) {
    Held().push_back(std::move(show));
    return;
  }
  show();
}

void ReleaseHeld() {
  // A show may open a window that runs the event loop (a modal box), during
  // which a game could start again: each one is taken off before it runs and
  // the rest wait once a game is under way.
  while (!Held().empty() && !Playing()) {
    std::function<void()> show = std::move(Held().front());
    Held().pop_front();
    show();
  }
}

size_t HeldCount() { return Held().size(); }

void Reset() {
  ShowAboutWindow = nullptr;
  ShowRateWindow = nullptr;
  ShowPreferencesWindow = nullptr;
  ShowHelpViewer = nullptr;
  ShowVersionHistory = nullptr;
  ShowBugReporter = nullptr;
  BugReporterInitialize = nullptr;
  CrashLogCheck = nullptr;
  MakeWebNoticeChecker = nullptr;
  CheckForWebNotices = nullptr;
  GameInPlay = nullptr;
  Held().clear();
}

}  // namespace ServiceHooks
