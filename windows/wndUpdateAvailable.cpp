/*
 * Runs one download at a time, steered by the button's caption: a click reads it and starts,
 * stops, installs or opens the web site. BeginDownload clears the previous attempt, makes a
 * private file and starts the socket, whose callbacks follow redirects, verify the finished file
 * or report a failure. A failed or stopped download goes through CancelDownload, which deletes the
 * file and resets the controls. QuitAndInstall checks the waiting file against the stored digest,
 * moves it into place and ends the program. The file and its claim are held and dropped together.
 */
#include "windows/wndUpdateAvailable.h"

#include "windows/ControlLayout_p.h"

#include "windows/UpdatePackageFiles.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/CoreWhiteLabelUpdate.h"
#include "core/ErrorCodeHandler.h"
#include "core/GlobalMethods.h"
#include "ui/CoreBasicUI.h"
#include "ui/GlobalLocalization.h"

#include "framework/system/Application.h"
#include "framework/net/Crypto.h"
#include "framework/system/FileManager.h"
#include "framework/graphics/Graphics.h"
#include "framework/files/SafeFiles.h"
#include "framework/system/ShowURL.h"
#include "framework/net/SocketErrors.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"
#include "framework/net/URL.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

// The count is raised before it is compared, so five redirects are followed and the sixth fails.
constexpr int kMaxRedirects = 5;

// The name passed here is the one the getters below look up, so the two strings must stay the
// same.
template <class C>
fw::Ref<C> Place(wndUpdateAvailable& window, const std::string& name, int left, int top, int width, int height,
                 std::string_view locks) {
  auto control = Laid(fw::New<C>(), name, left, top, width, height, locks);
  window.AddControl(control);
  return control;
}

// Other 3xx answers, such as 304, are not followed: they reach the test for status 200 and end as
// a failed download.
bool IsRedirect(int32_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}


}  // namespace

wndUpdateAvailable::wndUpdateAvailable() : socket_(fw::New<HTTPSocketTVX>()) {
  SetTitle("Update Available");
  SetType(kDocument);
  SetSize(650, 550);
  SetMinimumSize(500, 368);
  SetMaximumSize(32000, 32000);
  SetResizeable(true);
  SetHasCloseButton(true);
  SetHasMinimizeButton(true);
  SetHasMaximizeButton(true);
  SetHasFullScreenButton(false);
  SetPlacement(kPlacementParentScreen);
  SetMenuBarVisible(true);

  Place<ApplicationIconCanvas>(*this, "cvsAppIcon", 20, 15, 64, 64, "LT");
  auto message = Place<fw::Label>(*this, "lblMessage", 104, 15, 526, 17, "LTR");
  message->SetValue("A new version of ^0 is available!");
  message->SetBold(true);
  message->SetMultiline(true);
  auto details = Place<fw::Label>(*this, "lblDetails", 104, 40, 526, 28, "LTR");
  details->SetValue(
      "IMPORTANT: Please read the release notes carefully prior to downloading to ensure this computer meets the "
      "minimum requirements to run this latest version.");
  details->SetFontName("SmallSystem");
  details->SetTextColor(fw::Color::RGB(255, 0, 0));
  details->SetMultiline(true);
  auto installed = Place<fw::Label>(*this, "lblVuraVersionName", 382, 88, 248, 17, "TR");
  installed->SetValue("Installed Version: ^0");
  installed->SetAlignment(fw::Label::Alignments::Right);
  installed->SetMultiline(true);
  auto current = Place<fw::Label>(*this, "lblCurrentVersion", 104, 88, 266, 17, "LT");
  current->SetValue("What's new in version ^0:");
  current->SetFontSize(12);
  current->SetBold(true);
  auto updates = Place<CheckboxTVX>(*this, "chkUpdates", 104, 447, 526, 18, "LB");
  updates->SetCaption("Check for updates periodically");
  auto remind = Place<CheckboxTVX>(*this, "chkDoNotRemind", 104, 472, 526, 18, "LB");
  remind->SetCaption("Do not automatically remind me again for this version");
  auto button = Place<fw::PushButton>(*this, "btnDownload", 515, 510, 115, 20, "RB");
  button->SetCaption(kDownload);
  button->SetDefault(true);
  // The one control locked to all four sides, so it takes up the room when the window is resized;
  // the check boxes and the button below it are locked to the bottom.
  Place<HTMLViewerTVX>(*this, "htmlReleaseNotes", 104, 117, 526, 318, "LTRB");
  auto bar = Place<fw::ProgressBar>(*this, "progDownload", 104, 510, 229, 20, "LT");
  bar->SetMaximum(0);
  bar->SetValue(0);
  bar->SetVisible(false);
  auto status = Place<fw::Label>(*this, "lblDownloadProgress", 345, 511, 158, 17, "LT");
  status->SetValue("Idle.");
  status->SetVisible(false);
  Place<fw::ProgressWheel>(*this, "progWheel", 76, 512, 16, 16, "LT")->SetVisible(false);

  // Bound only after every control has its settings, so that no handler runs
  // while the form is built.
  updates->Events.Action = [this] { chkUpdates_Action(); };
  remind->Events.Action = [this] { chkDoNotRemind_Action(); };
  button->Action = [this] { btnDownload_Action(); };
  // These callbacks hold a bare this and are valid only while the window exists; the destructor
  // closes the socket before it does anything else.
  socket_->Connected = [this] { sktDownload_Connected(); };
  socket_->HeadersReceived = [this](const fw::InternetHeaders&, int32_t status) {
    sktDownload_HeadersReceived(status);
  };
  socket_->ReceiveProgress = [this](int64_t received, int64_t total, const std::string&) {
    sktDownload_ReceiveProgress(received, total);
  };
  socket_->DownloadComplete = [this](const std::string& url, int32_t status, const fw::InternetHeaders& headers,
                                     const fw::Ref<fw::FolderItem>& file) {
    sktDownload_DownloadComplete(url, status, headers, file);
  };
  socket_->Error = [this](int32_t code) { sktDownload_Error(code); };
  // Credentials are never given for a download.
  socket_->AuthenticationRequired = [this](const fw::InternetHeaders&, std::string&, std::string&) {
    SetStatus("Authentication Required!");
    return false;
  };
  // The qualified name picks the callback of the base class, even if HTTPSocketTVX has a member of
  // the same name.
  socket_->fw::HTTPSecureSocket::ProxyAuthenticationRequired = [this](const std::string&, const fw::InternetHeaders&,
                                                                      std::string&, std::string&) {
    SetStatus("Proxy Auth Required");
    return false;
  };

  AddStandardMenuHandlers();
  Events.Open = [this] {
    chkUpdates_Open();
    Event_Open();
  };
  Events.Close = [this] { Event_Close(); };
  Events.Paint = [this](fw::Graphics& g) { Event_Paint(g); };
}

// Covers a window that is destroyed without its close event. After a hand-over downloadedFile_ is
// null, so the installed package is left alone.
wndUpdateAvailable::~wndUpdateAvailable() {
  socket_->CloseTVX();
  RemovePartialFile();
}

fw::Ref<ApplicationIconCanvas> wndUpdateAvailable::cvsAppIcon() const {
  return ControlByName("cvsAppIcon").As<ApplicationIconCanvas>();
}
fw::Ref<fw::Label> wndUpdateAvailable::lblMessage() const { return ControlByName("lblMessage").As<fw::Label>(); }
fw::Ref<fw::Label> wndUpdateAvailable::lblDetails() const { return ControlByName("lblDetails").As<fw::Label>(); }
fw::Ref<fw::Label> wndUpdateAvailable::lblVuraVersionName() const {
  return ControlByName("lblVuraVersionName").As<fw::Label>();
}
fw::Ref<fw::Label> wndUpdateAvailable::lblCurrentVersion() const {
  return ControlByName("lblCurrentVersion").As<fw::Label>();
}
fw::Ref<CheckboxTVX> wndUpdateAvailable::chkUpdates() const { return ControlByName("chkUpdates").As<CheckboxTVX>(); }
fw::Ref<CheckboxTVX> wndUpdateAvailable::chkDoNotRemind() const {
  return ControlByName("chkDoNotRemind").As<CheckboxTVX>();
}
fw::Ref<fw::PushButton> wndUpdateAvailable::btnDownload() const {
  return ControlByName("btnDownload").As<fw::PushButton>();
}
fw::Ref<HTMLViewerTVX> wndUpdateAvailable::htmlReleaseNotes() const {
  return ControlByName("htmlReleaseNotes").As<HTMLViewerTVX>();
}
fw::Ref<fw::ProgressBar> wndUpdateAvailable::progDownload() const {
  return ControlByName("progDownload").As<fw::ProgressBar>();
}
fw::Ref<fw::Label> wndUpdateAvailable::lblDownloadProgress() const {
  return ControlByName("lblDownloadProgress").As<fw::Label>();
}
fw::Ref<fw::ProgressWheel> wndUpdateAvailable::progWheel() const {
  return ControlByName("progWheel").As<fw::ProgressWheel>();
}

// ---- The window and its check boxes -----------------------------------------

void wndUpdateAvailable::Event_Open() {
  // The text is its own pattern, so this must run only once. The ^0 in lblCurrentVersion is not
  // touched here.
  lblVuraVersionName()->SetValue(
      GlobalLocalization::LocalizeTVX(lblVuraVersionName()->Value(), std::string(CoreWhiteLabel::kShortVersion)));
  lblMessage()->SetValue(
      GlobalLocalization::LocalizeTVX(lblMessage()->Value(), std::string(CoreWhiteLabel::kProductName)));
}

// Draws a frame one pixel outside the notes: a viewer at 104 and 526 wide gets a rectangle at 103
// and 528 wide. The bounds are read at each paint, so the frame follows a resize. The old colour
// is put back for whatever draws next.
void wndUpdateAvailable::Event_Paint(fw::Graphics& g) {
  const fw::Color saved = g.ForeColor();
  g.SetForeColor(fw::Color::RGB(0x8E, 0x8E, 0x8E));
  auto notes = htmlReleaseNotes();
  g.DrawRectangle(notes->Left() - 1, notes->Top() - 1, notes->Width() + 2, notes->Height() + 2);
  g.SetForeColor(saved);
}

// Closing discards a package that is verified and still waiting for "Quit && Install" as well as a
// partial one. After a successful hand-over there is no file left to remove.
void wndUpdateAvailable::Event_Close() { CancelDownload("Cancelled"); }

void wndUpdateAvailable::chkUpdates_Open() {
  // The flag makes the check box handlers return at once, so a value just read from the
  // preferences is not written back as if the user had clicked. The earlier value is restored, not
  // false, because a caller may already have set the flag for its own filling.
  const bool saved = assigning_values;
  assigning_values = true;
  chkUpdates()->SetValue(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup", "", false));
  assigning_values = saved;
}

void wndUpdateAvailable::chkUpdates_Action() {
  if (assigning_values) return;
  CoreWhiteLabel::SoftwareUpdateRefreshAutoCheckGUI(chkUpdates()->Value());
  CorePreferences::SetPrefsValue("CheckUpdatesAtStartup", chkUpdates()->Value(), false);
}

void wndUpdateAvailable::chkDoNotRemind_Action() {
  if (assigning_values) return;
  // One preference holds the ignored version, so ticking the box replaces any version ignored
  // earlier, and unticking it stores an empty text.
  CorePreferences::SetPrefsValue("SoftwareUpdateIgnoreVersion",
                                 chkDoNotRemind()->Value() ? std::string_view(foundVersion) : std::string_view());
}

// ---- The button --------------------------------------------------------------

void wndUpdateAvailable::btnDownload_Action() {
  // The caption is the only record of the state, so each SetCaption in this class also decides
  // what the next click does. A caption other than the four does nothing.
  const std::string caption = btnDownload()->Caption();
  if (fw::Equals(caption, kDownload)) {
    if (DownloadURL.empty()) {
      fw::ShowURL(CoreWhiteLabel::MakerWebSite());
      Close();
      return;
    }
    // The redirect count and the start time are reset here and not in BeginDownload, which also
    // runs for each redirect. Reset there, a chain of redirects would never reach its limit or its
    // deadline.
    redirects_ = 0;
    downloadStartedAt_ = std::chrono::steady_clock::now();
    BeginDownload(DownloadURL);
  } else if (fw::Equals(caption, kQuitInstall)) {
    QuitAndInstall();
  } else if (fw::Equals(caption, kStop)) {
    CancelDownload("Cancelled");
  } else if (fw::Equals(caption, kVisitSite)) {
    fw::ShowURL(CoreWhiteLabel::MakerWebSite());
    Close();
  }
}

// ---- The download ------------------------------------------------------------

void wndUpdateAvailable::SetStatus(const std::string& text) {
  // Progress reports repeat the same text many times, so the label is set only when the text
  // changes.
  if (lblDownloadProgress()->Value() != text) lblDownloadProgress()->SetValue(text);
}

// Does nothing when no file is held, so it can be called at any point. The claim is released last,
// which keeps the file marked as in use until it has been dealt with. A file that cannot be
// deleted is logged and then forgotten, so the next download can still start.
void wndUpdateAvailable::RemovePartialFile() {
  if (!downloadedFile_) return;
  try {
    if (downloadedFile_->Exists()) downloadedFile_->Remove();
  } catch (const fw::IOException& e) {
    fw::System::DebugLog("Failed to remove " + downloadedFile_->NativePath() + ": " + e.Message);
  }
  UpdatePackageFiles::RemovePrivateFolderIfEmpty(downloadedFile_->Parent());
  downloadedFile_ = nullptr;
  claim_.Release();
}

void wndUpdateAvailable::BeginDownload(const std::string& url) {
  btnDownload()->SetCaption(kStop);
  progDownload()->SetValue(0);
  progDownload()->SetMaximum(0);
  progDownload()->SetVisible(true);
  PlaceStatusForProgress();
  lblDownloadProgress()->SetVisible(true);
  lblDownloadProgress()->SetValue("Connecting...");
  progWheel()->SetVisible(true);
  // A redirect arrives with the file of the previous request still held. It is removed so that the
  // new reply gets a file of its own.
  RemovePartialFile();
  // The digest and the byte counts describe the previous file. An old total left here could make a
  // complete but smaller reply look cut short.
  verifiedDigest_.clear();
  totalReceivedBytes_ = 0;
  totalBytesReported_ = 0;

  // The signature is what is trusted, not the host: without the announced
  // length and signature, or without the product's key, nothing fetched
  // could be verified.
  if (ExpectedLength < 0 || ExpectedLength > UpdatePackageFiles::kMaxPackageBytes || ExpectedSignature.empty() ||
      CoreWhiteLabel::UpdatePublicKey().empty())
    return Fail(kNotVerified, true);
  // This guards the first address, which comes from the feed. A redirect target has passed the
  // same test before the call, where a refusal has its own wording.
  if (!fw::URL::IsHttpsWithHost(url))
    return Fail("The download address is not secure (https) and was refused.", true);
  // From here on a failure concerns folders on this computer, so the button goes back to
  // "Download" for another try. The refusals above would only repeat, so they offer the web site.
  fw::Ref<fw::FolderItem> destination = UpdatePackageFiles::DestinationFolder();
  if (!destination) return Fail("There is no Downloads, Desktop or Documents folder to put the update in.", false);
  fw::Ref<fw::FolderItem> folder = fw::SafeFiles::PrivateFolderOn(*destination, UpdatePackageFiles::kPrivateFolderName);
  // Without a private folder downloadedFile_ is null as well, so the single test below covers both
  // failures.
  downloadedFile_ = folder ? fw::SafeFiles::CreateUniqueFile(*folder, UpdatePackageFiles::kPartialPrefix) : nullptr;
  if (!downloadedFile_) return Fail("No file could be made for the download.", false);
  // Another copy of the program starting now must not take it for a leftover.
  claim_ = UpdatePackageFiles::Claim(*downloadedFile_);

  // Kept as the base for a relative redirect and as the source of the final file name.
  currentURL_ = url;
  CoreWhiteLabel::PrepareServiceSocket(*socket_);
  // A reply longer than announced cannot be the package.
  socket_->DownloadSizeLimit = std::max<int64_t>(ExpectedLength, 1);
  // A redirect starts a new request, not a new deadline. Real time, as the
  // socket's own deadline runs in it.
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                           downloadStartedAt_);
  // Only the time left is given: with the default 3600000 ms and a redirect after 90 seconds, the
  // new request gets 3510000. Once the time is used up the result would be zero or negative, so it
  // is raised to 1 and the request still has a deadline. The upper bound keeps the value within 32
  // bits before the cast.
  socket_->DeadlineMilliseconds = static_cast<int32_t>(std::clamp<int64_t>(
      DownloadDeadlineMilliseconds - spent.count(), 1, std::numeric_limits<int32_t>::max()));
  // Started last, because the callbacks rely on the file, the address and the cleared counts set
  // above.
  socket_->Get(url, downloadedFile_);
}

void wndUpdateAvailable::CancelDownload(const std::string& reason) {
  // Connected from the start of the request: a request still connecting is
  // ended too, and raises nothing afterwards.
  if (socket_->IsConnected()) socket_->Disconnect();
  // The request has been ended by now, so the file is not deleted while a reply is still being
  // written to it.
  RemovePartialFile();
  btnDownload()->SetCaption(kDownload);
  // The reason goes into a hidden label. After "Stop" nothing more is shown, while Fail calls
  // ShowReason next to bring the text into view.
  lblDownloadProgress()->SetVisible(false);
  lblDownloadProgress()->SetValue(reason);
  progDownload()->SetMaximum(100);
  progDownload()->SetValue(0);
  progDownload()->SetVisible(false);
  progWheel()->SetVisible(false);
}

void wndUpdateAvailable::Fail(const std::string& reason, bool offerSite) {
  // This must come first: it hides the label and sets the caption to "Download", which would undo
  // both steps below.
  CancelDownload(reason);
  ShowReason(reason);
  if (offerSite) btnDownload()->SetCaption(kVisitSite);
}

// Undoes the font, wrapping and bounds that ShowReason may have left from a failed attempt. The
// top is taken from the button, which moves with the window's bottom edge; at 510 it gives 511, as
// in the constructor.
void wndUpdateAvailable::PlaceStatusForProgress() {
  const fw::Ref<fw::Label> status = lblDownloadProgress();
  status->SetMultiline(false);
  status->SetFontName("System");
  status->SetBounds(345, btnDownload()->Top() + 1, 158, 17);
  Lock(*status, "LT");
}

void wndUpdateAvailable::ShowReason(const std::string& reason) {
  const fw::Ref<fw::Label> status = lblDownloadProgress();
  const fw::Ref<fw::PushButton> button = btnDownload();
  const int left = progDownload()->Left();
  // The text stops 12 short of the button: with the button at 515 and the bar at 104 the width is
  // 399. It does not go below 100.
  const int width = std::max(100, button->Left() - 12 - left);
  // Wrapping, font and text are set before the height is measured, since the measurement depends
  // on them.
  status->SetMultiline(true);
  status->SetFontName("SmallSystem");
  status->SetValue(reason);
  // From below the boxes to the button's bottom; a longer reason grows up
  // from the window's bottom edge.
  int top = button->Top() - 14;
  const int height = std::max(button->Top() + button->Height() - top,
                              static_cast<int>(std::ceil(status->WrappedTextHeight(width))));
  // With the button at 510 in a window 550 high, the top starts at 496 and the height is at least
  // 34. A reason 60 high would end at 556, so its top moves up to 486 and it ends at 546, 4 above
  // the edge.
  top = std::min(top, Height() - 4 - height);
  status->SetBounds(left, top, width, height);
  Lock(*status, "LRB");
  status->SetVisible(true);
}

void wndUpdateAvailable::sktDownload_Connected() { SetStatus("Connected"); }

void wndUpdateAvailable::sktDownload_HeadersReceived(int32_t) { SetStatus("Headers Received"); }

void wndUpdateAvailable::sktDownload_ReceiveProgress(int64_t bytesReceived, int64_t totalBytes) {
  // A report without a total leaves the last known one in place. If none was ever given, the bar
  // keeps its maximum of 0 and only the status text changes.
  if (totalBytes > 0) totalBytesReported_ = static_cast<double>(totalBytes);
  totalReceivedBytes_ = static_cast<double>(bytesReceived);
  if (totalBytesReported_ > 0) {
    // Rounded down, so 100 appears only when all bytes are in: 300 of 800 is 37.5 and shows as 37.
    progDownload()->SetValue(std::floor(totalReceivedBytes_ / totalBytesReported_ * 100));
    progDownload()->SetMaximum(100);
  }
  // The limit shows, so that a user who would not wait that long can stop.
  const int64_t minutes = std::max<int64_t>(1, (DownloadDeadlineMilliseconds + 59999) / 60000);
  // The minutes are rounded up, so 61000 ms counts as 2. Whole hours are shown as hours: 3600000
  // ms is 60 minutes and reads "1 h", while 5400000 ms reads "90 min".
  const std::string limit =
      minutes % 60 == 0 ? std::to_string(minutes / 60) + " h" : std::to_string(minutes) + " min";
  SetStatus("Downloading (" + limit + " max)");
}

// Handles every finished reply, whatever its status. The tests run in order: redirect, status,
// received length, then signature. Each failure returns at once, so the button reaches "Quit &&
// Install" only after all of them have passed.
void wndUpdateAvailable::sktDownload_DownloadComplete(const std::string& url, int32_t httpStatus,
                                                      const fw::InternetHeaders& headers,
                                                      const fw::Ref<fw::FolderItem>&) {
  progWheel()->SetVisible(false);
  if (IsRedirect(httpStatus)) {
    // If the reply has several Location headers, the last one is used.
    std::string target;
    for (int32_t i = 0; i < headers.Count(); ++i)
      if (fw::Equals(headers.Name(i), "Location")) target = headers.ValueAt(i);
    if (target.empty()) return Fail("Redirect Failed", false);
    if (++redirects_ > kMaxRedirects) return Fail("The download was redirected too many times.", false);
    // Location may be relative, so it is resolved against the address just requested, not the
    // first one.
    const std::string next = fw::URL::Resolve(currentURL_.empty() ? url : currentURL_, target);
    if (!fw::URL::IsHttpsWithHost(next))
      return Fail("The download was redirected to an address that is not secure (https) and was refused.", true);
    BeginDownload(next);
    return;
  }
  if (httpStatus != 200)
    return Fail("The download failed: the server answered with status " + std::to_string(httpStatus) + ".", false);
  // Tested before the signature so that a broken transfer asks the user to try again instead of
  // reporting an unverified file. When no total was reported, the length check in Verify has to
  // catch it.
  if (totalBytesReported_ > 0 && totalReceivedBytes_ < totalBytesReported_)
    return Fail("The download ended before it was complete. Please try again.", false);

  std::string digest;
  if (!downloadedFile_ || !UpdatePackageFiles::Verify(*downloadedFile_, ExpectedLength, ExpectedSignature,
                                                      CoreWhiteLabel::UpdatePublicKey(), digest)) {
    fw::System::DebugLog("Update download from " + currentURL_ + " failed its length or signature check");
    return Fail(kNotVerified, true);
  }
  // Kept so that QuitAndInstall can tell whether the file changed while it waited for the user's
  // click.
  verifiedDigest_ = digest;
  // The name comes from the address that delivered the file, after any redirects, and not from
  // DownloadURL.
  finalFileName_ = UpdatePackageFiles::SafeFileName(currentURL_);
  SetStatus("Download Complete");
  progDownload()->SetValue(100);
  progDownload()->SetMaximum(100);
  btnDownload()->SetCaption(kQuitInstall);
}

void wndUpdateAvailable::sktDownload_Error(int32_t code) {
  // A reply that stood and then broke off is a download cut short, whatever
  // the connection said about it.
  if (socket_->HTTPStatusCode() == 200 && code != fw::SocketErrors::ReplyTooLarge &&
      code != fw::SocketErrors::FileError && code != fw::SocketErrors::TimedOut)
    return Fail("The download ended before it was complete. Please try again.", false);
  // A reply that was too large, a file error and a timeout get the sentence for their code even
  // after status 200, because a general "try again" would hide the cause.
  Fail("The download failed. " + ErrorCodeHandler::SocketFailureSentence(code), false);
}

// ---- The hand-over -----------------------------------------------------------

void wndUpdateAvailable::QuitAndInstall() {
  // The user may click long after the download ended, and the file may be gone by then. The cancel
  // puts the button back to "Download" and hides the status, so the message box does the telling.
  if (!downloadedFile_ || !downloadedFile_->Exists()) {
    CancelDownload("Missing File");
    CoreBasicUI::MsgBoxTVX("File failed to be downloaded.\n\nPlease try again.");
    return;
  }
  // The file waited in a private folder; it must still be the bytes that
  // were verified.
  const auto digest = fw::Crypto::SHA256OfFile(*downloadedFile_);
  // A file that cannot be read gives no digest and counts as changed. Fail then deletes it.
  if (!digest || *digest != verifiedDigest_) return Fail(kNotVerified, true);

  // The folder is looked up again, as it may have gone since the download began. Failing here
  // discards the verified file, unlike a failed move below.
  fw::Ref<fw::FolderItem> folder = UpdatePackageFiles::DestinationFolder();
  if (!folder) return Fail("There is no Downloads, Desktop or Documents folder to put the update in.", false);
  std::string error;
  fw::Ref<fw::FolderItem> placed =
      UpdatePackageFiles::MoveToFreeName(*downloadedFile_, *folder, finalFileName_, error);
  // The file, its claim, the digest and the caption are left as they are, so the next click
  // repeats the whole hand-over, digest check included.
  if (!placed) {
    fw::System::DebugLog("Failed to move " + downloadedFile_->NativePath() + " to " + folder->NativePath() + ": " +
                         error);
    // The window stays, with the verified file, so the user can try again.
    ShowReason("The update could not be moved into place: " + error);
    return;
  }
  // The private folder it waited in is no folder of the user's.
  UpdatePackageFiles::RemovePrivateFolderIfEmpty(downloadedFile_->Parent());
  // From here on Fail and Close find no file to delete, so their clean-up cannot reach the package
  // in its new place.
  downloadedFile_ = nullptr;
  claim_.Release();
  // The earlier check covered the file before the move; this one covers the bytes now at the final
  // place.
  const auto placedDigest = fw::Crypto::SHA256OfFile(*placed);
  if (!placedDigest || *placedDigest != verifiedDigest_) {
    // Fail can no longer reach this file, since downloadedFile_ is null, so it is deleted here. If
    // that fails, the user is still told that the package was not verified.
    try {
      placed->Remove();
    } catch (const fw::IOException&) {
    }
    return Fail(kNotVerified, true);
  }
  installedFile_ = placed;
  // It was private while it waited; in place it is an ordinary file of the user's.
  try {
    // 0644 lets the owner write and everyone read. A failure is ignored, because the package is
    // already verified and in place.
    placed->SetPermissions(0644);
  } catch (const fw::IOException&) {
  }

  Close();
  // Saved before the request below, since its callback ends the program.
  CorePreferences::Save();
  // The file manager is asked without waiting; the program ends once it
  // has the request, so that the call is not lost with the process.
  fw::ShowInFileManager(*placed, [quit = QuitApplication] {
    // The lambda holds a copy of QuitApplication and no this, because the window is already closed
    // when it runs. If no function was set, the running application is told to quit with exit code
    // 0.
    if (quit) {
      quit();
    } else if (auto* application = fw::Application::Current()) {
      application->Quit(0);
    }
  });
}
