#pragma once
// The switches of the shared start-up sequence's optional services; this
// product turns every one on. The application's Open makes the record and
// start-up keeps it for the whole run; nothing changes a switch afterwards.

class StartupOptionsTVX final {
 public:
  // False: the Help menu loses its help item and the divider after it.
  bool HasOnlineHelp = true;
  // False: no "Check for Updates" item and no update mechanism at all.
  bool UpdateCheckingAllowed = true;
  // False: no notice check and no 12-hour background timer.
  bool WebNoticeCheckingAllowed = true;
  // False: no "ResourceInventory.txt" is needed.
  bool CheckInventory = true;
  // False: only the maker's own version check exists.
  bool AllowSparkle = true;
  // False: the rating prompt is never offered.
  bool AllowAskToRate = true;
};
