#pragma once
// The version history: one viewer that fills a floating window and shows
// the page that ships with the program. The viewer runs no scripts, and a
// link opens in the user's browser only for http and https.

#include "ui/HTMLViewerTVX.h"
#include "ui/WindowTVX.h"

#include <string>

class wndVersionHistory : public WindowTVX {
 public:
  wndVersionHistory();

  [[nodiscard]] fw::Ref<HTMLViewerTVX> htmlMessage() const;

  // The version-history command's side: an open window is only brought
  // forward (its page not reloaded); otherwise a new one loads the page at
  // fileURL and shows.
  static void ShowPage(const std::string& fileURL);
};
