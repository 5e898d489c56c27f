#pragma once
// The help window: one HTML view filling a resizable window, showing the
// manual. With the maker's service configured it asks the service for its
// manual page (over HTTPS, certificates checked) and shows it once it has
// arrived whole; otherwise, and whenever that request fails, it shows the
// manual that ships in the resources ("help/manual.html"). The view runs no
// scripts and loads nothing from elsewhere; web links open in the browser.
//
// The opener constructs it, calls ConfigureControls, then shows it.

#include "ui/HTMLViewerTVX.h"
#include "ui/WindowTVX.h"

#include <string>

class HTTPSocketTVX;

class wndLocalHelpViewer final : public WindowTVX {
 public:
  wndLocalHelpViewer();
  ~wndLocalHelpViewer() override;

  [[nodiscard]] fw::Ref<HTMLViewerTVX> htmlViewHelp() const;

  // Starts showing the manual (see above); returns without waiting.
  void ConfigureControls();

  // Where the service keeps its manual.
  static constexpr const char* kManualPath = "/products/veltane/manual.php";
  // The shipped manual's text; empty when it cannot be read.
  [[nodiscard]] static std::string LocalManual();

  // Which manual the view shows: none yet, the service's, or our own.
  enum class Source { None, Loading, Service, Local };
  [[nodiscard]] Source Showing() const noexcept { return showing_; }

 private:
  // note, when given, heads the page: why the service's manual is not shown.
  void ShowLocalManual(const std::string& note = "");
  void EndRequest();

  fw::Ref<HTTPSocketTVX> socket_;
  Source showing_ = Source::None;
};
