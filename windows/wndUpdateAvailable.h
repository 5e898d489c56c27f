#pragma once
// The window that offers a newer version: the installed and offered
// versions, the release notes, the two update preferences, and one button
// that downloads the package ("Download", "Stop"), then hands it over
// ("Quit && Install"). The button's caption is the download's state.
//
// A package is offered for installation only when it has the length and
// the Ed25519 signature (by the product's key) that the version feed
// announced; otherwise the window says it could not be verified and offers
// the maker's web site ("Visit Web Site"). Every address it fetches, the
// redirects included, must be https. Installing shows the file in the
// file manager and quits the application; the file is never opened or run.
//
// Made by the update engine, one per offered version; filled, then shown.

#include "ui/ApplicationIconCanvas.h"
#include "ui/CheckboxTVX.h"
#include "ui/HTMLViewerTVX.h"
#include "ui/WindowTVX.h"

#include "core/HTTPSocketTVX.h"
#include "framework/controls/Label.h"
#include "framework/controls/ProgressBar.h"
#include "framework/controls/PushButton.h"
#include "framework/files/SafeFiles.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class wndUpdateAvailable : public WindowTVX {
 public:
  wndUpdateAvailable();
  ~wndUpdateAvailable() override;

  // Filled by the update engine from the version feed.
  std::string DownloadURL;
  bool assigning_values = false;
  std::string foundVersion;
  // The package's announced length in bytes (-1: none announced) and the
  // Base64 Ed25519 signature of its bytes ("" : none).
  int64_t ExpectedLength = -1;
  std::string ExpectedSignature;
  // The longest a download may take, redirects included, however steadily
  // the host sends; the window shows it while the download runs, beside the
  // button that stops it. In milliseconds.
  int64_t DownloadDeadlineMilliseconds = 60 * 60 * 1000;

  // The captions, which are the download's states.
  static constexpr char kDownload[] = "Download";
  static constexpr char kStop[] = "Stop";
  static constexpr char kQuitInstall[] = "Quit && Install";
  static constexpr char kVisitSite[] = "Visit Web Site";
  static constexpr char kNotVerified[] = "The download could not be verified.";

  [[nodiscard]] fw::Ref<ApplicationIconCanvas> cvsAppIcon() const;
  [[nodiscard]] fw::Ref<fw::Label> lblMessage() const;
  [[nodiscard]] fw::Ref<fw::Label> lblDetails() const;
  [[nodiscard]] fw::Ref<fw::Label> lblVuraVersionName() const;
  [[nodiscard]] fw::Ref<fw::Label> lblCurrentVersion() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkUpdates() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkDoNotRemind() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnDownload() const;
  [[nodiscard]] fw::Ref<HTMLViewerTVX> htmlReleaseNotes() const;
  [[nodiscard]] fw::Ref<fw::ProgressBar> progDownload() const;
  [[nodiscard]] fw::Ref<fw::Label> lblDownloadProgress() const;
  [[nodiscard]] fw::Ref<fw::ProgressWheel> progWheel() const;
  [[nodiscard]] HTTPSocketTVX& sktDownload() const { return *socket_; }

  // What the tests and the engine read of the download.
  [[nodiscard]] const fw::Ref<fw::FolderItem>& DownloadedFile() const noexcept { return downloadedFile_; }
  [[nodiscard]] const std::string& FinalFileName() const noexcept { return finalFileName_; }
  // Where the last hand-over put the package (nil before one).
  [[nodiscard]] const fw::Ref<fw::FolderItem>& InstalledFile() const noexcept { return installedFile_; }

  void chkUpdates_Open();
  void chkUpdates_Action();
  void chkDoNotRemind_Action();
  void btnDownload_Action();

  // How the hand-over ends the application: the orderly quit (tests catch it).
  static inline std::function<void()> QuitApplication;

 private:
  void Event_Open();
  void Event_Close();
  void Event_Paint(fw::Graphics& g);

  void BeginDownload(const std::string& url);
  void CancelDownload(const std::string& reason);
  // Ends the download and keeps the reason on screen; with offerSite the
  // button offers the maker's web site instead of another download.
  void Fail(const std::string& reason, bool offerSite);
  void RemovePartialFile();
  void QuitAndInstall();

  void sktDownload_Connected();
  void sktDownload_HeadersReceived(int32_t httpStatus);
  void sktDownload_ReceiveProgress(int64_t bytesReceived, int64_t totalBytes);
  void sktDownload_DownloadComplete(const std::string& url, int32_t httpStatus, const fw::InternetHeaders& headers,
                                    const fw::Ref<fw::FolderItem>& file);
  void sktDownload_Error(int32_t code);
  void SetStatus(const std::string& text);
  // The status as a short line beside the progress bar while a download
  // runs, or, for a reason it failed, wrapped over the bar's room up to the
  // button, so that the whole reason shows.
  void PlaceStatusForProgress();
  void ShowReason(const std::string& reason);

  fw::Ref<HTTPSocketTVX> socket_;
  fw::Ref<fw::FolderItem> downloadedFile_;
  fw::Ref<fw::FolderItem> installedFile_;
  std::string currentURL_;
  std::string finalFileName_;
  std::string verifiedDigest_;
  double totalReceivedBytes_ = 0;
  double totalBytesReported_ = 0;
  int redirects_ = 0;
  // When the user started the download.
  std::chrono::steady_clock::time_point downloadStartedAt_;
  // The claim on downloadedFile_ while this window owns it (none: not held).
  fw::SafeFiles::FileLock claim_;
};
