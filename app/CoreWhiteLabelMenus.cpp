#include "app/CoreWhiteLabelMenus.h"

#include "app/MenuItems.h"

#include "core/CoreWhiteLabel.h"
#include "core/FolderItemExtension.h"
#include "core/ServiceHooks.h"
#include "ui/CoreBasicUI.h"

#include "framework/FolderItem.h"
#include "framework/HTMLViewer.h"
#include "framework/MenuItem.h"
#include "framework/Window.h"

namespace CoreWhiteLabel {

namespace {

// Where the version-history window is not part of the build, the page still
// shows: in a plain viewer window of the framework's, also kept to one.
class VersionHistoryFallbackWindow final : public fw::Window {
 public:
  void Build(const std::string& fileURL) {
    SetTitle("Version History");
    SetSize(640, 480);
    viewer_ = fw::New<fw::HTMLViewer>();
    viewer_->SetBounds(0, 0, 640, 480);
    viewer_->LockRight = true;
    viewer_->LockBottom = true;
    AddControl(viewer_);
    viewer_->LoadURL(fileURL);
  }

 private:
  fw::Ref<fw::HTMLViewer> viewer_;
};

}  // namespace

void EnableMenus_AppHelp() {
  for (const auto& item : {fw::Ref<fw::MenuItem>(HelpCheckforUpdates()), fw::Ref<fw::MenuItem>(HelpAbout()),
                           HelpHelp(), HelpReleaseNotes(), HelpReportaBug()}) {
    if (item) item->SetEnabled(true);
  }
}

void ShowReleaseNotes() {
  const fw::Ref<fw::FolderItem> file = FolderItemExtension::GetLocalSupportFileTVX(false, "versionhistory.html");
  if (!file || !file->Exists()) {
    CoreBasicUI::MsgBoxTVX(std::string("Failed to locate the version history for this product.\n\n") +
                               "Please redownload and install this application. If the problem persists, "
                               "please contact " +
                               kCompanyName + ".",
                           false, true, false, nullptr);
    return;
  }
  const std::string url = file->URLPath();
  if (ServiceHooks::ShowVersionHistory) {
    ServiceHooks::ShowVersionHistory(url);
    return;
  }
  const int count = fw::Window::WindowCount();
  for (int i = 0; i < count; ++i) {
    auto window = fw::Window::WindowAt(i);
    if (window && !window->IsClosed() && window.As<VersionHistoryFallbackWindow>()) {
      window->Show();
      return;
    }
  }
  auto window = fw::New<VersionHistoryFallbackWindow>();
  window->Build(url);
  window->Show();
}

void StartupExtras() { CreateBusinessMenu(); }

void CreateBusinessMenu() {}

}  // namespace CoreWhiteLabel
