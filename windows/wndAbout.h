#pragma once
// The about box: the application's icon, name, version, a line about the
// game and the copyright line (the current year in place of "[THIS_YEAR]").
// Fixed size, never listed in the Window menu; Escape closes it. At most one
// exists: CoreBasicUI::ShowAboutWindow brings an open one forward.

#include "ui/ApplicationIconCanvas.h"
#include "ui/WindowTVX.h"

#include "framework/base/DateTime.h"
#include "framework/controls/Label.h"

#include <functional>
#include <string>

class wndAbout final : public WindowTVX {
 public:
  wndAbout();

  [[nodiscard]] fw::Ref<ApplicationIconCanvas> cvsAppIcon() const;
  [[nodiscard]] fw::Ref<fw::Label> lblAppName() const;
  [[nodiscard]] fw::Ref<fw::Label> lblAppVersion() const;
  [[nodiscard]] fw::Ref<fw::Label> lblAppInfo() const;
  [[nodiscard]] fw::Ref<fw::Label> lblCopyright() const;

  // "Version ^0", or its translation.
  [[nodiscard]] static std::string kLocal_Version(const std::string& language = "");

  // The application's copyright text; the application fills it at start-up.
  static inline std::function<std::string()> Copyright;

  // The copyright text with every "[THIS_YEAR]" replaced by the year, all
  // its digits and at least four.
  [[nodiscard]] static std::string CopyrightFor(const std::string& copyright, int year);

 private:
  void Event_Open();
  bool Event_KeyDown(const std::string& key);
};
