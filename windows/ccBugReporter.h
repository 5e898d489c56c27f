#pragma once
// The bug-report form that the three bug-report windows embed as their one
// control: the sender's name and e-mail address, a subject and a message,
// the choice to attach the anonymous system profile, and three pages (the
// form, the upload under way, the report received). ReporterStyle chooses
// the face (ReporterStyles).
//
// Openers make the host window, set TheCrashLog and ReporterStyle on its
// form, call ConfigureControls and then show the window.
//
// A report goes, over https with the certificate checked, only to the
// service address that CoreWhiteLabel configures; with none configured the
// form sends nothing, says so and offers Save Report instead. A send that
// fails (a refusal, a connection refused or broken, a certificate not
// trusted, no reply in time) returns to the form with the reason and
// offers Save Report too. Before
// sending, "Preview..." lets the user read exactly what will leave
// the machine; the profile shown there is the one sent. The preferences
// file is never attached.
//
// Sending: a profile worker (SystemProfileWorker::Make) runs while a 25 ms
// timer serves its one pause and, once it has ended, posts the report.
// Closing the host window (which calls Event_Close) stops the timer, the
// worker and the request, so that nothing reaches a closed form.

#include "ui/CanvasTVX.h"
#include "ui/CheckboxTVX.h"
#include "ui/ContainerTVX.h"
#include "ui/TextAreaUndo.h"
#include "ui/TextFieldUndo.h"

#include "core/HTTPSocketTVX.h"

#include "framework/controls/BevelButton.h"
#include "framework/controls/Label.h"
#include "framework/controls/PagePanel.h"
#include "framework/graphics/Picture.h"
#include "framework/controls/ProgressBar.h"
#include "framework/controls/PushButton.h"
#include "framework/system/Timer.h"

#include "windows/SystemProfileWorker.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ccBugReporter : public ContainerTVX {
 public:
  // The pages of panMain.
  enum Page : int { kFormPage = 0, kUploadPage = 1, kReceivedPage = 2 };
  // The form's own size; a host window fills its content with it.
  static constexpr int kWidth = 600;
  static constexpr int kHeight = 550;
  // A request without a reply is given up after this long, as an error.
  static constexpr int kReplyTimeoutSeconds = 60;
  // The longest part of a refused reply that the user is shown.
  static constexpr size_t kShownReplyLength = 500;

  ccBugReporter();
  ~ccBugReporter() override;

  // The form's faces. The values are the ones the maker's service and the
  // stored reports have always used for them.
  enum class ReporterStyles : int64_t {
    // The running program has crashed: its buttons quit.
    Crashed = -1,
    // The user writes to support.
    ContactSupport = 0,
    // A crash report that an earlier run left behind.
    EarlierCrash = 1,
  };

  // Set by the opener before ConfigureControls.
  std::string TheCrashLog;
  ReporterStyles ReporterStyle = ReporterStyles::ContactSupport;
  // The window title, icon, texts and buttons of ReporterStyle.
  void ConfigureControls();

  // What "Quit Now" runs: the orderly quit pass (display restored,
  // preferences saved) then the process ends with status 1. Filled by the
  // application; empty: the process ends with status 1 at once.
  static inline std::function<void()> QuitNow;
  // The form's pictures by resource name ("picReportABug",
  // "picReportABug2x", ...); the application fills it. Unfilled or nil for
  // both of a pair: the canvas shows nothing.
  static inline std::function<fw::Ref<fw::Picture>(const std::string& name)> PictureProvider;

  // ---- Replaceable for tests ------------------------------------------------
  // Whether the machine has a network (fw::Network::IsConnected).
  static inline std::function<bool()> NetworkConnected;
  // Where Save Report writes: nil when the user cancelled (the save dialog).
  static inline std::function<fw::Ref<fw::FolderItem>(const std::string& proposedName)> AskSaveFile;

  // ---- Controls -------------------------------------------------------------
  [[nodiscard]] fw::Ref<fw::PagePanel> panMain() const;
  [[nodiscard]] fw::Ref<fw::Label> lblBigBoldInfo() const;
  [[nodiscard]] fw::Ref<fw::Label> lblShortHelp() const;
  [[nodiscard]] fw::Ref<CanvasTVX> cvsAppIcon() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnSubmitReport() const;
  [[nodiscard]] fw::Ref<fw::ProgressWheel> arwBusy() const;
  [[nodiscard]] fw::Ref<fw::Label> lblUploadingReport() const;
  [[nodiscard]] fw::Ref<fw::Label> lblReportReceived() const;
  [[nodiscard]] fw::Ref<CanvasTVX> cvsSmile() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnCloseQuitFirstPage() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnCloseQuitLastPage() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnSaveReport() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnViewReport() const;
  // 0 "Name:", 1 "E-Mail:"; nil for another index.
  [[nodiscard]] fw::Ref<fw::Label> lblBigInfo(int index) const;
  [[nodiscard]] fw::Ref<TextFieldUndo> txtEMail() const;
  [[nodiscard]] fw::Ref<TextFieldUndo> txtName() const;
  [[nodiscard]] fw::Ref<fw::Label> lblSubjectTitle() const;
  [[nodiscard]] fw::Ref<fw::Separator> Separator1() const;
  [[nodiscard]] fw::Ref<TextFieldUndo> txtNameOfFeature() const;
  [[nodiscard]] fw::Ref<fw::Label> lblStepsTitle() const;
  [[nodiscard]] fw::Ref<TextAreaUndo> txtReproducing() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkIncludeProfile() const;
  [[nodiscard]] fw::Ref<fw::BevelButton> btnAutoFill() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnShowReportText() const;
  [[nodiscard]] HTTPSocketTVX& sktReport() const { return *sktReport_; }
  [[nodiscard]] fw::Timer& tmrThreadCheckFinished() const { return *tmrThreadCheckFinished_; }
  // Ends a post whose reply has not come after kReplyTimeoutSeconds.
  [[nodiscard]] fw::Timer& tmrReplyTimeout() const { return *tmrReplyTimeout_; }

  // ---- Handlers (bound to the controls; public for tests) -------------------
  void cvsAppIcon_Open();
  void cvsSmile_Open();
  void btnSubmitReport_Action();
  void btnCloseQuitFirstPage_Action();
  void btnCloseQuitLastPage_Action();
  void btnSaveReport_Action();
  void btnViewReport_Action();
  void btnAutoFill_Action();
  void btnShowReportText_Action();
  void sktReport_PageReceived(const std::string& url, int32_t httpStatus, const std::string& content);
  void sktReport_Error(int32_t code);
  void tmrThreadCheckFinished_Action();
  // The host window calls it as it closes.
  void Event_Close();
  // The host window asks it before it closes (True keeps the window open):
  // with text written and not yet received by the service, the user is
  // asked kDiscardQuestion, Keep Editing being the default answer. A quit
  // asks the same before it leaves the event loop; once it has left it, the
  // window closes without a question.
  [[nodiscard]] bool Event_CancelClose(bool appQuitting);
  // A field holds something the user wrote, the report has not been
  // received, and Save Report has not kept the fields as they stand.
  [[nodiscard]] bool HasUnsentText() const;
  // Name, e-mail, subject and message as they stand.
  [[nodiscard]] std::array<std::string, 4> TypedFields() const;
  static constexpr const char* kDiscardQuestion = "Discard this report?";
  static constexpr const char* kKeepEditing = "Keep Editing";
  static constexpr const char* kDiscard = "Discard";

  // ---- State ----------------------------------------------------------------
  [[nodiscard]] bool IsReporting() const noexcept { return IsReporting_; }
  [[nodiscard]] const std::string& SupportTicketLink() const noexcept { return SupportTicketLink_; }
  [[nodiscard]] fw::Ref<SystemProfileWorker> ProfileWorker() const { return xSystemProfilerThread; }

  // ---- The post and its reply -----------------------------------------------
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // The form's fields as they stand, with the given profile text.
  [[nodiscard]] Fields ReportFields(const std::string& systemProfile) const;
  // The fields of a report in their order ("systemprofile" empty when no
  // profile goes with it; an empty message becomes the stock sentence).
  [[nodiscard]] static Fields BuildReportFields(const std::string& name, const std::string& email,
                                                const std::string& subject, const std::string& message,
                                                const std::string& crashLog, ReporterStyles style,
                                                const std::string& systemProfile);
  // The body as it goes on the wire (application/x-www-form-urlencoded).
  [[nodiscard]] static std::string EncodeFields(const Fields& fields);
  // The same fields as the user reads them before sending.
  [[nodiscard]] static std::string ReadableReport(const Fields& fields);
  // Where reports go: the service address + "/postback/bugreporter.php", or
  // "" when no service is configured.
  [[nodiscard]] static std::string ReportAddress();

  struct Reply {
    bool accepted = false;
    // The ticket address the reply names (may be empty or not openable).
    std::string ticketLink;
    // For a refusal: the body as plain text (an HTML page's markup taken
    // out), cut to kShownReplyLength characters.
    std::string shownText;
  };
  // A reply is accepted only when its body starts with "success" (any
  // letter case); the link is the text after it up to a second "success",
  // trimmed.
  [[nodiscard]] static Reply ParseReply(const std::string& body);
  // Whether a ticket link may be opened: https on the service's own host.
  [[nodiscard]] static bool IsOpenableTicketLink(const std::string& link, const std::string& serviceURL);
  // The account's full name from the account database's comment field (up
  // to its first ","), or "" when it has none.
  [[nodiscard]] static std::string AccountFullName();

 private:
  // The constructor's steps: the three pages, then the request's wiring.
  void PlaceFormPage(fw::PagePanel& pan);
  void PlaceUploadPage(fw::PagePanel& pan);
  void PlaceReceivedPage(fw::PagePanel& pan);
  void ConnectRequest();
  void RepositionControls();
  void SendReport();
  void StopRequestTimeout();
  // Back to the form with the reason told, and Save Report offered.
  void ReportFailed(const std::string& reason);
  [[nodiscard]] fw::Ref<PictureTVX> PicturePair(const std::string& name) const;
  void ShowPage(int page);
  void QuitOrClose(const fw::Ref<fw::PushButton>& sender);
  // The profile that goes with the report: none unless the box is ticked,
  // else the one gathered for the first preview or save, read once.
  std::string ProfileToSend();

  bool IsReporting_ = false;
  fw::Ref<SystemProfileWorker> xSystemProfilerThread;
  std::string SupportTicketLink_;
  // The profile the user read in "Show Report Text..."; sent as it is.
  std::string previewedProfile_;
  bool hasPreviewedProfile_ = false;
  // The discard question is on screen.
  bool asking_ = false;
  // The typed fields as Save Report last wrote them to a file.
  std::optional<std::array<std::string, 4>> savedFields_;
  std::unique_ptr<HTTPSocketTVX> sktReport_;
  std::unique_ptr<fw::Timer> tmrThreadCheckFinished_;
  std::unique_ptr<fw::Timer> tmrReplyTimeout_;
};
