#include "windows/wndLocalHelpViewer.h"

#include "core/CoreWhiteLabel.h"
#include "core/FolderItemExtension.h"
#include "core/HTTPSocketTVX.h"
#include "windows/DocumentWindowLayout_p.h"
#include "framework/controls/Cursors.h"
#include "framework/base/Text.h"
#include "game/content/Veltane.h"

namespace {

const char* const kLoading =
    "<html><body><p style=\"color:#808080\">Loading the manual&hellip;</p></body></html>";
const char* const kMissing =
    "<html><body><h2>Veltane Help</h2><p>The manual that comes with the game could not be read. "
    "Installing the game again puts it back.</p></body></html>";

}  // namespace

wndLocalHelpViewer::wndLocalHelpViewer() {
  DocumentWindowLayout{.title = "Veltane Help", .width = 600, .height = 450, .minimizeAndZoom = true,
                       .resizeable = true, .placement = kPlacementParentScreen}
      .ApplyTo(*this);

  auto view = fw::New<HTMLViewerTVX>();
  AddControl(view);
  view->SetName("htmlViewHelp");
  view->SetBounds(0, 0, 600, 450);
  view->LockLeft = view->LockTop = view->LockRight = view->LockBottom = true;

  AddStandardMenuHandlers();

  // The game hides the pointer; the manual must be usable with the mouse.
  // The page has the keyboard from the start, so that the Edit menu's Copy
  // and Select All and their shortcuts act on it.
  Events.Open = [this] {
    fw::Cursors::Show();
    htmlViewHelp()->SetFocus();
  };
  Events.Activate = [] { fw::Cursors::Show(); };
  Events.Close = [this] { EndRequest(); };
}

wndLocalHelpViewer::~wndLocalHelpViewer() { EndRequest(); }

fw::Ref<HTMLViewerTVX> wndLocalHelpViewer::htmlViewHelp() const {
  return ControlByName("htmlViewHelp").As<HTMLViewerTVX>();
}

std::string wndLocalHelpViewer::LocalManual() {
  const fw::Ref<fw::FolderItem> file = Veltane::Resource("help/manual.html");
  if (!file || !file->Exists()) return {};
  fw::EncodedString text;
  if (!FolderItemExtension::ReadContentsSmartTVX(file, text, std::nullopt, false, false, true)) return {};
  return text.Bytes;
}

void wndLocalHelpViewer::ShowLocalManual(const std::string& note) {
  const std::string manual = LocalManual();
  std::string page = manual.empty() ? kMissing : manual;
  if (!note.empty()) {
    // Right after the body's opening tag, or first when the page has none.
    const std::string lower = fw::Lowercase(page);
    size_t at = 0;
    if (const size_t body = lower.find("<body"); body != std::string::npos) {
      if (const size_t close = lower.find('>', body); close != std::string::npos) at = close + 1;
    }
    // The notes are the program's own sentences: nothing in them to escape.
    page.insert(at, "<p style=\"color:#a00000\">" + note + "</p>");
  }
  htmlViewHelp()->LoadTemporaryPageTVX(page);
  showing_ = Source::Local;
}

void wndLocalHelpViewer::ConfigureControls() {
  const std::string address = CoreWhiteLabel::ServiceAddress(kManualPath);
  if (address.empty()) {
    // A service address that was set but refused is said, above the manual
    // that comes with the game.
    const std::string refusal = CoreWhiteLabel::ServiceAddressRefusal();
    ShowLocalManual(refusal.empty() ? "" : refusal + " The manual that comes with the game is shown.");
    return;
  }
  EndRequest();
  htmlViewHelp()->LoadTemporaryPageTVX(kLoading);
  showing_ = Source::Loading;
  socket_ = fw::New<HTTPSocketTVX>();
  CoreWhiteLabel::PrepareServiceSocket(*socket_);
  // Only a whole page that the service answered as found replaces the
  // shipped manual; an error page would tell the player nothing.
  socket_->PageReceived = [this](const std::string&, int32_t status, const fw::InternetHeaders&,
                                 const std::string& content) {
    if (status == 200 && !content.empty()) {
      htmlViewHelp()->LoadTemporaryPageTVX(content);
      showing_ = Source::Service;
    } else {
      ShowLocalManual();
    }
  };
  socket_->Error = [this](int32_t) { ShowLocalManual(); };
  socket_->Get(address);
}

void wndLocalHelpViewer::EndRequest() {
  if (!socket_) return;
  socket_->CloseTVX();
  socket_ = nullptr;
}
