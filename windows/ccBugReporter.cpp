/*
 * Lets the user write a report, preview it, save it to a file or post it, on a panel of three
 * pages: form, upload and received. Sending runs by events: the submit button starts a profile
 * worker and a polling timer, the timer posts once the worker has ended, and the reply, an error
 * or the time limit picks the next page. Preview, saved file and post are built from one field
 * list. ReporterStyle must be set before ConfigureControls runs, and Event_Close or the destructor
 * stops the timers, the worker and the socket.
 */
#include "windows/ccBugReporter.h"

#include "windows/ControlLayout_p.h"

#include "core/CoreWhiteLabel.h"
#include "core/ErrorCodeHandler.h"
#include "core/FolderItemExtension.h"
#include "core/GlobalMethods.h"
#include "framework/system/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/controls/MessageDialog.h"
#include "framework/base/ScopeGuard.h"
#include "framework/net/Network.h"
#include "framework/system/ShowURL.h"
#include "framework/files/StandardFolders.h"
#include "framework/net/SocketErrors.h"
#include "framework/system/SystemInformation.h"
#include "framework/base/Text.h"
#include "framework/controls/TextArea.h"
#include "framework/net/URL.h"
#include "framework/controls/Window.h"
#include "ui/CoreBasicUI.h"
#include "ui/GlobalLocalization.h"
#include "ui/WindowTVX.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

constexpr char kProduct[] = "Veltane";
constexpr char kNoMessage[] = "No information from the user provided.";
// Joined to the configured service by ReportAddress; an empty result there means that nothing can
// be sent.
constexpr char kReportPath[] = "/postback/bugreporter.php";
constexpr char kSaveReportHint[] = "Use Save Report... to keep the report in a file.";
// The big page captions are 24 pixels high, as the 34-pixel labels that hold
// them allow; the toolkit counts font sizes in points of 1/72 inch on a
// 96-dpi screen.
constexpr double kPageCaptionSize = 24.0 * 72.0 / 96.0;

// Makes a control, names and places it, then puts it on one page of the panel. The name matters as
// much as the place, since the accessors further down find the controls by it. Coordinates are
// those of the form at its full size of 600 x 550.
template <class C, class... Args>
fw::Ref<C> Place(fw::PagePanel& panel, int page, const std::string& name, int left, int top, int width,
                 int height, std::string_view locks, Args&&... args) {
  auto control = Laid(fw::New<C>(std::forward<Args>(args)...), name, left, top, width, height, locks);
  panel.AddControl(control, page);
  return control;
}

fw::Ref<fw::Label> PlaceLabel(fw::PagePanel& panel, int page, const std::string& name, int left, int top,
                              int width, int height, std::string_view locks, const std::string& text) {
  auto label = Place<fw::Label>(panel, page, name, left, top, width, height, locks);
  label->SetValue(text);
  label->SetSelectable(false);
  return label;
}

fw::Ref<fw::PushButton> PlaceButton(fw::PagePanel& panel, int page, const std::string& name, int left, int top,
                                    int width, std::string_view locks, const std::string& caption) {
  auto button = Place<fw::PushButton>(panel, page, name, left, top, width, 20, locks);
  button->SetCaption(caption);
  return button;
}

// Fields go on the form page only, all 22 high and locked left, top and right, so that they widen
// with the window.
fw::Ref<TextFieldUndo> PlaceField(fw::PagePanel& panel, const std::string& name, int left, int top, int width,
                                  const std::string& hint) {
  auto field = Place<TextFieldUndo>(panel, ccBugReporter::kFormPage, name, left, top, width, 22, "LTR");
  field->SetHint(hint);
  field->SetAllowFocusRing(true);
  field->SetAllowTabs(false);
  return field;
}

// A refusal as the user reads it: an HTML page's text without its markup
// (tags gone, scripts and styles with their content, the common entities
// decoded, a line break where a block ends), blank runs shortened; plain
// text comes through as it is.
std::string PlainReplyText(std::string_view body) {
  // Lower-casing ASCII letters keeps the length, so a position found in lower is also valid in
  // body. Tags and entities are matched in lower, while the text that is kept comes from body with
  // its case unchanged.
  const std::string lower = fw::AsciiLowercase(body);
  std::string text;
  size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '<') {
      const size_t end = body.find('>', i);
      // A '<' that no '>' follows ends the scan, and the rest is left out.
      if (end == std::string_view::npos) break;
      std::string tag = lower.substr(i + 1, end - i - 1);
      const bool closing = !tag.empty() && tag[0] == '/';
      // Cuts the tag down to its bare name: "/p" gives "p", "br/" gives "br" and "div class=x"
      // gives "div". When no delimiter is found the length stays huge even after the subtraction,
      // and substr then takes all that is left.
      tag = tag.substr(closing ? 1 : 0, tag.find_first_of(" \t\r\n/>", closing ? 1 : 0) - (closing ? 1 : 0));
      i = end + 1;
      if (!closing && (tag == "script" || tag == "style")) {
        // The content of a script or style is skipped up to its own closing tag, so that a '<'
        // within it is not taken for markup. Without a closing tag the rest of the page is
        // dropped.
        const size_t close = lower.find("</" + tag, i);
        if (close == std::string::npos) break;
        i = lower.find('>', close);
        i = i == std::string::npos ? body.size() : i + 1;
        continue;
      }
      static constexpr std::string_view kBlocks[] = {"br", "p", "div", "li", "tr", "h1", "h2", "h3",
                                                     "h4", "h5", "h6", "title", "pre", "table", "ul", "ol"};
      // Opening and closing tags both break the line: "<p>a</p><p>b</p>" gives two breaks between
      // a and b, which the second pass keeps as one empty line.
      if (std::find(std::begin(kBlocks), std::end(kBlocks), tag) != std::end(kBlocks)) text += '\n';
      continue;
    }
    if (c == '&') {
      static constexpr std::pair<std::string_view, char> kEntities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&apos;", '\''},
          {"&nbsp;", ' '}};
      bool decoded = false;
      for (const auto& [name, value] : kEntities) {
        if (lower.compare(i, name.size(), name) == 0) {
          // The decoded character goes straight to the output and is not scanned again, so
          // "&lt;b&gt;" shows as the text <b> and "&amp;lt;" as &lt;. An entity not in the table
          // falls through and stays as written.
          text += value;
          i += name.size();
          decoded = true;
          break;
        }
      }
      if (decoded) continue;
    }
    text += c;
    ++i;
  }
  // Blanks within a line shortened to one, at most one empty line in a row.
  std::string out;
  // breaks counts the line ends since the last visible character, and blank notes a space that is
  // owed but not yet written. The space is written only before another character of the same line,
  // so none is left at a line's start or end. For example "a", two blanks, three line ends and "b"
  // come out as "a", two line ends and "b".
  int breaks = 0;
  bool blank = false;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (!out.empty() && breaks < 2) out += '\n';
      ++breaks;
      blank = false;
      continue;
    }
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty() && out.back() != '\n') out += ' ';
    blank = false;
    breaks = 0;
    out += c;
  }
  return fw::Trim(out);
}

// Shows the text the report will carry, read-only, until the user closes it.
class wndReportText final : public WindowTVX {
 public:
  // The text is handed over ready-made, so the window knows nothing of the form and shows a
  // snapshot. The area and the button both end at 540, 20 short of the window's width of 560, and
  // their right locks keep that margin as it is resized.
  explicit wndReportText(const std::string& text) {
    SetType(fw::Window::kMovableModal);
    SetTitle("Report Text");
    SetSize(560, 440);
    SetMinimumSize(400, 300);
    SetMaximumSize(32000, 32000);
    SetResizeable(true);
    SetHasCloseButton(true);
    SetHasMinimizeButton(false);
    SetHasMaximizeButton(false);
    SetHasFullScreenButton(false);
    SetPlacement(fw::Window::kPlacementParentScreen);
    SetMenuBarVisible(true);

    auto intro = fw::New<fw::Label>();
    intro->SetName("lblIntro");
    AddControl(intro);
    intro->SetBounds(20, 14, 520, 34);
    Lock(*intro, "LTR");
    intro->SetMultiline(true);
    intro->SetValue("This is exactly what Send Report sends, and nothing else goes with it:");

    auto area = fw::New<fw::TextArea>();
    area->SetName("txtReport");
    AddControl(area);
    area->SetBounds(20, 52, 520, 336);
    Lock(*area, "LTRB");
    area->SetMultiLine(true);
    area->SetHasVerticalScrollbar(true);
    area->SetValue(text);
    area->SetReadOnly(true);

    auto ok = fw::New<fw::PushButton>();
    ok->SetName("btnOK");
    AddControl(ok);
    ok->SetBounds(460, 404, 80, 20);
    Lock(*ok, "RB");
    ok->SetCaption("OK");
    // The one button answers Enter and Esc alike, as there is nothing to choose here.
    ok->SetDefault(true);
    ok->SetCancel(true);
    ok->Action = [this] { Close(); };
  }
};

}  // namespace

// Makes the form hidden and unlocked; whoever embeds it gives it bounds, locks and visibility. The
// panel's three pages have to match kFormPage, kUploadPage and kReceivedPage. The resize events
// are connected last, when the controls that RepositionControls looks up exist.
ccBugReporter::ccBugReporter()
    : sktReport_(std::make_unique<HTTPSocketTVX>()),
      tmrThreadCheckFinished_(std::make_unique<fw::Timer>()),
      tmrReplyTimeout_(std::make_unique<fw::Timer>()) {
  SetBounds(32, 32, kWidth, kHeight);
  Lock(*this, "");
  SetVisible(false);

  auto panel = fw::New<fw::PagePanel>(3);
  panel->SetName("panMain");
  AddControl(panel);
  panel->SetBounds(0, 0, kWidth, kHeight);
  Lock(*panel, "LTRB");
  PlaceFormPage(*panel);
  PlaceUploadPage(*panel);
  PlaceReceivedPage(*panel);
  ConnectRequest();

  Events.Resized = [this] { RepositionControls(); };
  Events.Resizing = [this] { RepositionControls(); };
}

// The form, its controls in the keyboard's order.
void ccBugReporter::PlaceFormPage(fw::PagePanel& pan) {
  auto icon = Place<CanvasTVX>(pan, kFormPage, "cvsAppIcon", 20, 14, 64, 64, "LT");
  icon->Events.Open = [this] { cvsAppIcon_Open(); };
  auto bold = PlaceLabel(pan, kFormPage, "lblBigBoldInfo", 96, 14, 484, 17, "LTR",
                         "Create a technical support ticket.");
  bold->SetBold(true);
  bold->SetMultiline(true);
  auto help = PlaceLabel(pan, kFormPage, "lblShortHelp", 96, 39, 484, 28, "LTR",
                         "Providing as much information as possible can help dramatically reduce the time "
                         "required to isolate and fix bugs.");
  help->SetFontName("SmallSystem");
  help->SetMultiline(true);
  // Two labels carry the name "lblBigInfo", and the accessor of that name tells them apart by
  // their order on the panel: this one is index 0, the e-mail label index 1. Placing them the
  // other way round would swap the two.
  PlaceLabel(pan, kFormPage, "lblBigInfo", 96, 99, 53, 17, "LT", "Name:")
      ->SetAlignment(fw::Label::Alignments::Right);
  PlaceField(pan, "txtName", 161, 96, 381, "your full name");
  PlaceLabel(pan, kFormPage, "lblBigInfo", 96, 133, 53, 17, "LT", "E-Mail:")
      ->SetAlignment(fw::Label::Alignments::Right);
  PlaceField(pan, "txtEMail", 161, 130, 381, "name@example.com");
  // Locked to the right with the fields beside it: locked left, it would
  // stand over a widened field and out of sight in a narrowed window.
  auto autoFill = Place<fw::BevelButton>(pan, kFormPage, "btnAutoFill", 554, 109, 26, 22, "RT");
  autoFill->SetCaption("\u270E");
  autoFill->Action = [this] { btnAutoFill_Action(); };
  Place<fw::Separator>(pan, kFormPage, "Separator1", 96, 164, 484, 2, "LTR");
  PlaceLabel(pan, kFormPage, "lblSubjectTitle", 96, 178, 484, 17, "LTR", "Subject:");
  PlaceField(pan, "txtNameOfFeature", 96, 203, 484, "a brief description of the problem");
  PlaceLabel(pan, kFormPage, "lblStepsTitle", 96, 237, 484, 17, "LTR", "Message:");
  auto message = Place<TextAreaUndo>(pan, kFormPage, "txtReproducing", 96, 262, 484, 193, "LTRB");
  message->SetMultiLine(true);
  message->SetHasVerticalScrollbar(true);
  message->SetHasHorizontalScrollbar(false);
  message->SetAllowStyledText(false);
  auto profile = Place<CheckboxTVX>(pan, kFormPage, "chkIncludeProfile", 96, 467, 484, 18, "LRB");
  profile->SetCaption("Attach anonymous system information");
  // Off until the user ticks it: SendReport and ProfileToSend both read this box, and unticked
  // they leave the profile empty.
  profile->SetValue(false);
  // What will leave the machine, readable before it does; beside the close
  // button (ConfigureControls moves it to where that button ends).
  auto showText = PlaceButton(pan, kFormPage, "btnShowReportText", 188, 505, 80, "LB", "Preview...");
  showText->Action = [this] { btnShowReportText_Action(); };
  auto close = PlaceButton(pan, kFormPage, "btnCloseQuitFirstPage", 96, 505, 80, "LB", "Close");
  close->Action = [this] { btnCloseQuitFirstPage_Action(); };
  auto save = PlaceButton(pan, kFormPage, "btnSaveReport", 336, 505, 118, "RB", "Save Report...");
  // Hidden at first. ConfigureControls shows it for the crash styles or when there is no address
  // to send to, and a failed or impossible submission shows it in any style.
  save->SetVisible(false);
  save->Action = [this] { btnSaveReport_Action(); };
  auto submit = PlaceButton(pan, kFormPage, "btnSubmitReport", 466, 505, 114, "RB", "Send Report");
  submit->Action = [this] { btnSubmitReport_Action(); };
}

void ccBugReporter::PlaceUploadPage(fw::PagePanel& pan) {
  // The wheel is 32 wide, so a left edge of 284 puts its middle at 300, half of the form's width.
  // Its locks do not keep it there when the form is resized; RepositionControls does.
  Place<fw::ProgressWheel>(pan, kUploadPage, "arwBusy", 284, 210, 32, 32, "LT");
  // Locked on both sides with its text centred, this label follows the width by itself and so is
  // not among the controls that RepositionControls moves.
  auto uploading = PlaceLabel(pan, kUploadPage, "lblUploadingReport", 20, 254, 560, 34, "LTR",
                              "Uploading report...");
  // kPageCaptionSize works out at 24 * 72 / 96 = 18 points.
  uploading->SetFontSize(kPageCaptionSize);
  uploading->SetBold(true);
  uploading->SetAlignment(fw::Label::Alignments::Center);
}

void ccBugReporter::PlaceReceivedPage(fw::PagePanel& pan) {
  auto smile = Place<CanvasTVX>(pan, kReceivedPage, "cvsSmile", 236, 114, 128, 128, "LT");
  smile->Events.Open = [this] { cvsSmile_Open(); };
  auto received = PlaceLabel(pan, kReceivedPage, "lblReportReceived", 20, 254, 560, 34, "LT",
                             "Report received. Thank you!");
  received->SetFontSize(kPageCaptionSize);
  received->SetBold(true);
  received->SetAlignment(fw::Label::Alignments::Center);
  auto view = PlaceButton(pan, kReceivedPage, "btnViewReport", 228, 300, 144, "LT", "View Report Online");
  // Whether the button is seen is settled when the reply arrives, by the link that came with it.
  view->Action = [this] { btnViewReport_Action(); };
  // Every style's received page keeps its way out: Done, Enter or Esc.
  auto done = PlaceButton(pan, kReceivedPage, "btnCloseQuitLastPage", 260, 332, 80, "LT", "Done");
  done->SetDefault(true);
  done->SetCancel(true);
  done->Action = [this] { btnCloseQuitLastPage_Action(); };
}

// The request's replies, the poll of the profile worker and the reply's
// time limit, each to its handler.
void ccBugReporter::ConnectRequest() {
  // The handlers hold a bare pointer to the form. The socket and the timers are the form's own
  // members, and Event_Close and the destructor stop them before it goes.
  sktReport_->PageReceived = [this](const std::string& url, int32_t status, const fw::InternetHeaders&,
                                    const std::string& content) { sktReport_PageReceived(url, status, content); };
  sktReport_->Error = [this](int32_t code) { sktReport_Error(code); };
  tmrThreadCheckFinished_->SetRunMode(fw::Timer::RunModes::Off);
  // In milliseconds, so the worker is looked at about forty times a second while a submission
  // waits for it. The timer stays off until the submit button starts it.
  tmrThreadCheckFinished_->SetPeriod(25);
  tmrThreadCheckFinished_->Action = [this] { tmrThreadCheckFinished_Action(); };
  tmrReplyTimeout_->SetRunMode(fw::Timer::RunModes::Off);
  tmrReplyTimeout_->SetPeriod(int64_t{kReplyTimeoutSeconds} * 1000);
  // The request is dropped first and the failure then reported through the socket's own error
  // handler, so a timeout ends just as a network error does.
  tmrReplyTimeout_->Action = [this] {
    sktReport_->Disconnect();
    sktReport_Error(fw::SocketErrors::TimedOut);
  };
}

// Does the same stops as Event_Close and may run after it: that call leaves the worker nil, hence
// the check below.
ccBugReporter::~ccBugReporter() {
  // A form let go without its window's close still leaves nothing running.
  tmrThreadCheckFinished_->SetRunMode(fw::Timer::RunModes::Off);
  tmrReplyTimeout_->SetRunMode(fw::Timer::RunModes::Off);
  if (xSystemProfilerThread) xSystemProfilerThread->ResumeAndStop();
  sktReport_->CloseTVX();
}

// ---- Controls -----------------------------------------------------------------

fw::Ref<fw::PagePanel> ccBugReporter::panMain() const { return ControlByName("panMain").As<fw::PagePanel>(); }

namespace {
// Looks the control up by name on each call, so the form keeps no second set of references. The
// result is nil when there is no panel or no control of that name, and callers that use it
// unchecked rely on the constructor having placed it.
template <class C>
fw::Ref<C> OnPanel(const ccBugReporter& form, std::string_view name) {
  const fw::Ref<fw::PagePanel> panel = form.panMain();
  return panel ? panel->ControlByName(name).As<C>() : fw::Ref<C>();
}
}  // namespace

fw::Ref<fw::Label> ccBugReporter::lblBigBoldInfo() const { return OnPanel<fw::Label>(*this, "lblBigBoldInfo"); }
fw::Ref<fw::Label> ccBugReporter::lblShortHelp() const { return OnPanel<fw::Label>(*this, "lblShortHelp"); }
fw::Ref<CanvasTVX> ccBugReporter::cvsAppIcon() const { return OnPanel<CanvasTVX>(*this, "cvsAppIcon"); }
fw::Ref<fw::PushButton> ccBugReporter::btnSubmitReport() const {
  return OnPanel<fw::PushButton>(*this, "btnSubmitReport");
}
fw::Ref<fw::ProgressWheel> ccBugReporter::arwBusy() const { return OnPanel<fw::ProgressWheel>(*this, "arwBusy"); }
fw::Ref<fw::Label> ccBugReporter::lblUploadingReport() const {
  return OnPanel<fw::Label>(*this, "lblUploadingReport");
}
fw::Ref<fw::Label> ccBugReporter::lblReportReceived() const { return OnPanel<fw::Label>(*this, "lblReportReceived"); }
fw::Ref<CanvasTVX> ccBugReporter::cvsSmile() const { return OnPanel<CanvasTVX>(*this, "cvsSmile"); }
fw::Ref<fw::PushButton> ccBugReporter::btnCloseQuitFirstPage() const {
  return OnPanel<fw::PushButton>(*this, "btnCloseQuitFirstPage");
}
fw::Ref<fw::PushButton> ccBugReporter::btnCloseQuitLastPage() const {
  return OnPanel<fw::PushButton>(*this, "btnCloseQuitLastPage");
}
fw::Ref<fw::PushButton> ccBugReporter::btnSaveReport() const { return OnPanel<fw::PushButton>(*this, "btnSaveReport"); }
fw::Ref<fw::PushButton> ccBugReporter::btnViewReport() const { return OnPanel<fw::PushButton>(*this, "btnViewReport"); }
fw::Ref<fw::Label> ccBugReporter::lblBigInfo(int index) const {
  const fw::Ref<fw::PagePanel> panel = panMain();
  if (!panel || index < 0) return nullptr;
  // seen goes up only for controls of the right name, since && stops before seen++ otherwise.
  // Index 1 thus passes over the first match, where seen is 0, and returns the second. A negative
  // index or one past the last match gives nil.
  int seen = 0;
  for (int i = 0; i < panel->ControlCount(); ++i) {
    const fw::Ref<fw::Control> control = panel->ControlAt(i);
    if (control && control->Name() == "lblBigInfo" && seen++ == index) return control.As<fw::Label>();
  }
  return nullptr;
}
fw::Ref<TextFieldUndo> ccBugReporter::txtEMail() const { return OnPanel<TextFieldUndo>(*this, "txtEMail"); }
fw::Ref<TextFieldUndo> ccBugReporter::txtName() const { return OnPanel<TextFieldUndo>(*this, "txtName"); }
fw::Ref<fw::Label> ccBugReporter::lblSubjectTitle() const { return OnPanel<fw::Label>(*this, "lblSubjectTitle"); }
fw::Ref<fw::Separator> ccBugReporter::Separator1() const { return OnPanel<fw::Separator>(*this, "Separator1"); }
fw::Ref<TextFieldUndo> ccBugReporter::txtNameOfFeature() const {
  return OnPanel<TextFieldUndo>(*this, "txtNameOfFeature");
}
fw::Ref<fw::Label> ccBugReporter::lblStepsTitle() const { return OnPanel<fw::Label>(*this, "lblStepsTitle"); }
fw::Ref<TextAreaUndo> ccBugReporter::txtReproducing() const { return OnPanel<TextAreaUndo>(*this, "txtReproducing"); }
fw::Ref<CheckboxTVX> ccBugReporter::chkIncludeProfile() const {
  return OnPanel<CheckboxTVX>(*this, "chkIncludeProfile");
}
fw::Ref<fw::BevelButton> ccBugReporter::btnAutoFill() const { return OnPanel<fw::BevelButton>(*this, "btnAutoFill"); }
fw::Ref<fw::PushButton> ccBugReporter::btnShowReportText() const {
  return OnPanel<fw::PushButton>(*this, "btnShowReportText");
}

// ---- Styles ---------------------------------------------------------------------

fw::Ref<PictureTVX> ccBugReporter::PicturePair(const std::string& name) const {
  // Without a provider the form simply goes without pictures. One picture of the pair is enough to
  // make a result; nil comes back only when both are missing.
  if (!PictureProvider) return nullptr;
  const fw::Ref<fw::Picture> one = PictureProvider(name);
  const fw::Ref<fw::Picture> two = PictureProvider(name + "2x");
  if (!one && !two) return nullptr;
  return fw::New<PictureTVX>(one, two);
}

// Sets a general picture as the canvas opens; ConfigureControls puts the style's own in its place.
void ccBugReporter::cvsAppIcon_Open() { cvsAppIcon()->SetBackdropTVX(PicturePair("picReportABug")); }

void ccBugReporter::cvsSmile_Open() { cvsSmile()->SetBackdropTVX(PicturePair("picReportReceived128px")); }

// Fits titles, captions, pictures and buttons to ReporterStyle. The window's title is set only
// when the form already lies in a window, so the form should be added to one first. A style
// outside the three cases leaves everything as it was.
void ccBugReporter::ConfigureControls() {
  const fw::Ref<fw::Window> window = TrueWindow();
  switch (ReporterStyle) {
    case ReporterStyles::Crashed:
      if (window) window->SetTitle(GlobalLocalization::LocalizeTVX("^0 has crashed!", std::string(kProduct)));
      cvsAppIcon()->SetBackdropTVX(PicturePair("picBugReporterCrashed64px"));
      lblBigBoldInfo()->SetValue("This program has become unstable and must be closed.");
      lblStepsTitle()->SetValue("Steps to reproduce:");
      lblSubjectTitle()->SetValue("Summary of issue:");
      // The caption is more than text: QuitOrClose reads it from the button to decide between
      // ending the program and closing the window.
      btnCloseQuitFirstPage()->SetCaption("Quit Now");
      btnCloseQuitFirstPage()->SetWidth(95);
      btnCloseQuitLastPage()->SetCaption("Quit Now");
      btnCloseQuitLastPage()->SetWidth(95);
      // The last page's button has just grown from 80 to 95 and would stand off centre: at a width
      // of 600 its left edge moves from 260 to 252.
      RepositionControls();
      btnSaveReport()->SetVisible(true);
      break;
    case ReporterStyles::ContactSupport:
      if (window) window->SetTitle("Contact Support");
      cvsAppIcon()->SetBackdropTVX(PicturePair("picBugReporterContactUs64px"));
      // Not final: the last step of this method shows the button again when there is no address to
      // send to.
      btnSaveReport()->SetVisible(false);
      btnCloseQuitFirstPage()->SetVisible(false);
      break;
    case ReporterStyles::EarlierCrash:
      if (window) window->SetTitle("Submit Crash Logs");
      cvsAppIcon()->SetBackdropTVX(PicturePair("picBugReporterSendLogs64px"));
      lblBigBoldInfo()->SetValue(std::string(kProduct) + " crashed last time it was used.");
      lblSubjectTitle()->SetValue("Summary of issue:");
      lblStepsTitle()->SetValue("Steps to reproduce:");
      btnCloseQuitFirstPage()->SetVisible(false);
      btnSaveReport()->SetVisible(true);
      break;
    default:
      return;
  }
  const fw::Ref<fw::PushButton> close = btnCloseQuitFirstPage();
  // Preview follows the close button at a gap of 12, or takes its place when that is hidden. In
  // the crashed style that gives 96 + 95 + 12 = 203, in the other two 96. It has to come after the
  // switch, which sets both width and visibility.
  btnShowReportText()->SetLeft(close->Visible() ? close->Left() + close->Width() + 12 : close->Left());
  // Nowhere to send a report: keeping it in a file is the way left.
  if (ReportAddress().empty()) btnSaveReport()->SetVisible(true);
}

void ccBugReporter::RepositionControls() {
  const int width = Width();
  // Takes half of the free width, cut to a whole pixel: the 32-wide wheel on a form of 600 gets
  // (600 - 32) * 0.5 = 284, the place it was made at. Controls not found are passed over.
  auto centre = [width](const fw::Ref<fw::Control>& control) {
    if (control) control->SetLeft(static_cast<int>((width - control->Width()) * 0.5));
  };
  centre(arwBusy());
  centre(lblReportReceived());
  centre(cvsSmile());
  centre(btnViewReport());
  centre(btnCloseQuitLastPage());
}

void ccBugReporter::ShowPage(int page) { panMain()->SetSelectedPanelIndex(page); }

// ---- Submission -----------------------------------------------------------------

std::string ccBugReporter::ReportAddress() { return CoreWhiteLabel::ServiceAddress(kReportPath); }

// Checks the address, the e-mail field and the network in that order, and changes nothing about
// the submission until all three pass. A refusal leaves the user on the form page with the text as
// it was. Nothing is posted here; the poll timer started at the end goes on from there.
void ccBugReporter::btnSubmitReport_Action() {
  if (ReportAddress().empty()) {
    btnSaveReport()->SetVisible(true);
    // An address that was set but refused is said as such, so that whoever
    // set it knows what to mend.
    const std::string refusal = CoreWhiteLabel::ServiceAddressRefusal();
    CoreBasicUI::MsgBoxTVX(
        "Reports cannot be sent from this copy of Veltane.\n\n" +
        (refusal.empty() ? std::string("No address of the maker's service is configured, so nothing was sent.")
                         : refusal + " Nothing was sent.") +
        " " + kSaveReportHint);
    return;
  }
  if (fw::Trim(txtEMail()->Value()).empty()) {
    CoreBasicUI::MsgBoxTVX(
        "Sorry, we cannot submit this report as you have not specified an e-mail address, and we need it "
        "to process this request.\n\nIf we cannot reproduce this issue from the details in the report, we "
        "may need to contact you for more information. Additionally, without specifying an e-mail "
        "address, we would not be able to contact you when this bug has been resolved.");
    return;
  }
  // NetworkConnected, when set, answers in place of the real network check.
  if (!(NetworkConnected ? NetworkConnected() : fw::Network::IsConnected())) {
    CoreBasicUI::MsgBoxTVX(
        "Failed to submit report as no internet connection was found.\n\nPlease connect to the internet "
        "and try again.");
    return;
  }
  IsReporting_ = true;
  ShowPage(kUploadPage);
  // A profile the user has read is the one that goes; no worker gathers
  // another.
  const bool wanted = chkIncludeProfile()->Value();
  // A worker left from an earlier attempt is stopped before its reference is replaced, or it would
  // run on with nobody to resume it.
  if (xSystemProfilerThread) xSystemProfilerThread->ResumeAndStop();
  // Without a maker the worker is nil, and the timer's first tick goes straight to sending.
  xSystemProfilerThread = SystemProfileWorker::Make ? SystemProfileWorker::Make() : nullptr;
  if (xSystemProfilerThread) {
    // The worker is started even when no profile is wanted or one is already at hand; it then
    // gathers nothing, and the submission takes the same path through the timer.
    xSystemProfilerThread->ObtainProfile = wanted && !hasPreviewedProfile_;
    xSystemProfilerThread->Start();
  }
  tmrThreadCheckFinished_->SetRunMode(fw::Timer::RunModes::Multiple);
}

// Moves the submission on one step per tick. A paused worker is served and resumed, one in any
// other state but NotRunning is left alone until the next tick, and a worker that has ended, or
// none at all, leads to the post.
void ccBugReporter::tmrThreadCheckFinished_Action() {
  const fw::Ref<SystemProfileWorker> worker = xSystemProfilerThread;
  if (worker) {
    const auto state = worker->ThreadState();
    if (state == fw::Thread::ThreadStates::Paused) {
      // This pause has been answered and the worker is on its way; it must not be resumed a second
      // time.
      if (worker->PauseReasonFinished) return;
      if (worker->PauseReason == -1) Invalidate(true);
      // Set before Resume, so the worker finds the pause marked as answered when it goes on.
      worker->PauseReasonFinished = true;
      worker->Resume();
      return;
    }
    if (state != fw::Thread::ThreadStates::NotRunning) return;
  }
  // Turned off before the post: the timer runs repeatedly, and a further tick would send the
  // report again.
  tmrThreadCheckFinished_->SetRunMode(fw::Timer::RunModes::Off);
  SendReport();
}

// Takes the fields as they stand at the moment of the call. Send, save and preview all come
// through here, which keeps the three alike.
ccBugReporter::Fields ccBugReporter::ReportFields(const std::string& systemProfile) const {
  return BuildReportFields(txtName()->Value(), txtEMail()->Value(), txtNameOfFeature()->Value(),
                           txtReproducing()->Value(), TheCrashLog, ReporterStyle, systemProfile);
}

void ccBugReporter::SendReport() {
  std::string profile;
  // The box is read again at this point. A profile gathered for a preview or a saved file goes
  // before the worker's, so what the user has seen is what is sent. Reading the worker's result is
  // allowed here because the timer calls this only after the run has ended.
  if (chkIncludeProfile()->Value()) {
    if (hasPreviewedProfile_)
      profile = previewedProfile_;
    else if (xSystemProfilerThread)
      profile = xSystemProfilerThread->SystemProfileResult;
  }
  const std::string address = ReportAddress();
  // The address was checked on submission but is asked for afresh. Going through the error handler
  // brings the user back from the upload page to the form.
  if (address.empty()) {
    sktReport_Error(fw::SocketErrors::InvalidStateError);
    return;
  }
  CoreWhiteLabel::PrepareServiceSocket(*sktReport_);
  sktReport_->SetPostContent(EncodeFields(ReportFields(profile)), "application/x-www-form-urlencoded");
  // Started before Post so that the limit covers the whole exchange, and single because one expiry
  // ends the request. Each way the request can end turns it off again.
  tmrReplyTimeout_->SetRunMode(fw::Timer::RunModes::Single);
  sktReport_->Post(address);
}

void ccBugReporter::StopRequestTimeout() { tmrReplyTimeout_->SetRunMode(fw::Timer::RunModes::Off); }

void ccBugReporter::sktReport_PageReceived(const std::string&, int32_t httpStatus, const std::string& content) {
  // No status: the connection closed before the service said a word.
  if (httpStatus == 0) return sktReport_Error(fw::SocketErrors::LostConnection);
  // Only a real reply gets this far; with status 0 the error handler has already stopped the timer
  // and cleared the flag.
  StopRequestTimeout();
  IsReporting_ = false;
  // The body alone decides whether the report was accepted. The status serves only to word the
  // failure when the body leaves nothing to show.
  const Reply reply = ParseReply(content);
  if (reply.accepted) {
    // Kept for btnViewReport_Action, which tests the link once more before it opens it.
    SupportTicketLink_ = reply.ticketLink;
    // A link that does not lead to the service's own pages is not offered.
    btnViewReport()->SetVisible(IsOpenableTicketLink(SupportTicketLink_, CoreWhiteLabel::ServiceURL()));
    ShowPage(kReceivedPage);
    return;
  }
  ReportFailed(fw::Trim(reply.shownText).empty()
                   ? "The service gave no reason (status " + std::to_string(httpStatus) + ")."
                   : reply.shownText);
}

// The common end of socket errors, the time limit, a lost connection and a missing address, each
// told apart only by its code.
void ccBugReporter::sktReport_Error(int32_t code) {
  StopRequestTimeout();
  IsReporting_ = false;
  ReportFailed(ErrorCodeHandler::SocketFailureSentence(code));
}

void ccBugReporter::ReportFailed(const std::string& reason) {
  // Back to the form before the message shows, so the user finds the text still in the fields and
  // can try again.
  ShowPage(kFormPage);
  // What the user wrote did not leave the machine: a file keeps it.
  btnSaveReport()->SetVisible(true);
  CoreBasicUI::MsgBoxTVX("Report failed to be submitted!\n\n" + reason + "\n\n" + kSaveReportHint);
}

// The timers go first, so that no tick can start a post while the rest is taken down. The worker
// may be paused, waiting for an answer that only the timer gave, and so is resumed in order to
// stop.
void ccBugReporter::Event_Close() {
  tmrThreadCheckFinished_->SetRunMode(fw::Timer::RunModes::Off);
  StopRequestTimeout();
  if (xSystemProfilerThread) xSystemProfilerThread->ResumeAndStop();
  xSystemProfilerThread = nullptr;
  sktReport_->CloseTVX();
}

// A snapshot of what the user typed, compared as a whole with savedFields_. The check box and the
// crash log are not part of it, so changing the box after a save does not count as new text.
std::array<std::string, 4> ccBugReporter::TypedFields() const {
  return {txtName()->Value(), txtEMail()->Value(), txtNameOfFeature()->Value(), txtReproducing()->Value()};
}

// On the received page the text has reached the service, so there is nothing to lose. Fields that
// hold only blanks count as empty. After a save, one added letter makes the text unsent again, and
// taking it out makes it match the saved copy once more.
bool ccBugReporter::HasUnsentText() const {
  if (panMain()->SelectedPanelIndex() == kReceivedPage) return false;
  const std::array<std::string, 4> typed = TypedFields();
  // What Save Report put in a file is kept, until the user changes it.
  if (savedFields_ && *savedFields_ == typed) return false;
  for (const std::string& text : typed)
    if (!fw::Trim(text).empty()) return true;
  return false;
}

// True keeps the window open. It lets the close go on without a question when nothing unsent is
// there or the event loop is already ending, and otherwise returns what the user chooses.
bool ccBugReporter::Event_CancelClose(bool appQuitting) {
  // Once a quit has left the event loop no question can be answered; a quit
  // the user asked for asks while the loop still runs.
  if (appQuitting) {
    const fw::Application* application = fw::Application::Current();
    if (!application || application->Quitting()) return false;
  }
  // Another close asked while the question is up waits for its answer.
  if (asking_) return true;
  if (!HasUnsentText()) return false;
  fw::MessageDialog dialog;
  dialog.IconType = fw::MessageDialog::IconCaution;
  dialog.Message = kDiscardQuestion;
  dialog.Explanation = "What you wrote has not been sent and will be lost.";
  dialog.ActionButton->Caption = kDiscard;
  // The default is taken from the discard button and given to the other, so that a hasty Enter
  // keeps the text.
  dialog.ActionButton->Default = false;
  dialog.CancelButton->Caption = kKeepEditing;
  dialog.CancelButton->Visible = true;
  dialog.CancelButton->Default = true;
  // Holds asking_ true while the dialog is up and lets it go on the way out, however the method is
  // left.
  const fw::FlagScope asking(asking_);
  // Only the discard button lets the close go on; any other way out of the dialog keeps the
  // window.
  return dialog.ShowModalWithin(TrueWindow()) != dialog.ActionButton;
}

// ---- The post -------------------------------------------------------------------

ccBugReporter::Fields ccBugReporter::BuildReportFields(const std::string& name, const std::string& email,
                                                       const std::string& subject, const std::string& message,
                                                       const std::string& crashLog, ReporterStyles style,
                                                       const std::string& systemProfile) {
  return {{"reporttype", "bugreport"},
          {"appname", kProduct},
          {"appversion", CoreWhiteLabel::kShortVersion},
          {"sysversion", GlobalMethods::GetSystemVersion(false)},
          {"systemprofile", systemProfile},
          {"name", name},
          {"email", email},
          {"subject", subject},
          {"message", message.empty() ? std::string(kNoMessage) : message},
          {"crashlog", crashLog},
          {"contact_us_style", style == ReporterStyles::ContactSupport ? "y" : "n"}};
}

std::string ccBugReporter::EncodeFields(const Fields& fields) {
  // Characters listed here become a percent sign and two hex digits. Having '+' and '%' among them
  // keeps them apart from the '+' that stands for a blank and from the escapes themselves.
  static constexpr std::string_view kEncoded = "%&=,/\\[]{}`~-_()*^$#!+;<>\r\n";
  auto encode = [](const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
      if (c == ' ') {
        out += '+';
      } else if (kEncoded.find(c) != std::string_view::npos) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        // The high half of the byte comes first, then the low one: '&' is 0x26 and gives "%26", so
        // "a b&c" becomes "a+b%26c".
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
      } else {
        out += c;
      }
    }
    return out;
  };
  std::string body;
  for (const auto& [name, value] : fields) {
    // An empty body marks the first pair. Each pair adds at least its '=', so every later one gets
    // the separator.
    if (!body.empty()) body += '&';
    body += encode(name) + '=' + encode(value);
  }
  return body;
}

// Writes the fields unencoded, each under a heading of its own, with the address on top when there
// is one. Without an address a field a with the value x gives "== a ==", then x on the next line;
// the empty line before a heading is left out for the first.
std::string ccBugReporter::ReadableReport(const Fields& fields) {
  const std::string address = ReportAddress();
  std::string text = address.empty() ? "" : "To: " + address + "\n";
  for (const auto& [name, value] : fields) text += (text.empty() ? "== " : "\n== ") + name + " ==\n" + value + "\n";
  return text;
}

ccBugReporter::Reply ccBugReporter::ParseReply(const std::string& body) {
  constexpr std::string_view kWord = "success";
  Reply reply;
  const std::string lower = fw::AsciiLowercase(body);
  // The word has to open the body, in any mix of cases. Anything else is a refusal, whose text is
  // freed of markup before it is cut, so tags do not use up the length shown.
  if (lower.compare(0, kWord.size(), kWord) != 0) {
    reply.shownText = fw::Left(PlainReplyText(body), kShownReplyLength);
    return reply;
  }
  reply.accepted = true;
  // The link is what lies between the opening word and its next occurrence, or the end of the
  // body: "success LINK success" gives LINK. It is cut from body, not from lower, because a link's
  // path may depend on case.
  const size_t next = lower.find(kWord, kWord.size());
  reply.ticketLink = fw::Trim(body.substr(kWord.size(), next == std::string::npos ? std::string::npos
                                                                                    : next - kWord.size()));
  return reply;
}

// Accepts a link only when it is https, has no user part and agrees with the service's own address
// in host and port. The path is not compared, so any page of that host will do.
bool ccBugReporter::IsOpenableTicketLink(const std::string& link, const std::string& serviceURL) {
  // The link goes to the browser as it stands: nothing in it that a browser
  // might read otherwise than fw::URL does (blanks, control characters,
  // backslashes), and no user part that shows one host and hides another.
  for (char c : link)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '\\') return false;
  if (!fw::URL::IsHttpsWithHost(link) || !fw::URL::IsHttpsWithHost(serviceURL)) return false;
  const fw::URL::HttpAddress a = fw::URL::ParseHttp(link), service = fw::URL::ParseHttp(serviceURL);
  // A port that is not given comes back negative and counts as 443, so a link that names port 443
  // matches a service address that names none.
  constexpr int32_t kHttpsPort = 443;
  return !a.userInfo && fw::AsciiEquals(a.host, service.host) &&
         (a.port < 0 ? kHttpsPort : a.port) == (service.port < 0 ? kHttpsPort : service.port);
}

std::string ccBugReporter::AccountFullName() { return fw::SystemInformation::AccountFullName(); }

// ---- The other buttons ----------------------------------------------------------

void ccBugReporter::QuitOrClose(const fw::Ref<fw::PushButton>& sender) {
  // ConfigureControls gives this caption in the crashed style alone; with any other caption the
  // button closes the window.
  if (fw::Equals(sender->Caption(), "quit now")) {
    if (QuitNow) {
      QuitNow();
      return;
    }
    // _Exit ends the process without running destructors or exit handlers, which is wanted in a
    // program already unstable, but it need not write out buffered output. The flush of all
    // streams does that first.
    std::fflush(nullptr);
    std::_Exit(1);
  }
  const fw::Ref<fw::Window> window = TrueWindow();
  if (!window) throw fw::NilObjectException("The bug-report form is in no window.");
  window->Close();
}

void ccBugReporter::btnCloseQuitFirstPage_Action() { QuitOrClose(btnCloseQuitFirstPage()); }
void ccBugReporter::btnCloseQuitLastPage_Action() { QuitOrClose(btnCloseQuitLastPage()); }

void ccBugReporter::btnSaveReport_Action() {
  // Both crash styles share the wording of the file name and of the failure message; the proposal
  // reads like "Crash log for", the product, and the version in brackets.
  const bool crash = ReporterStyle == ReporterStyles::Crashed || ReporterStyle == ReporterStyles::EarlierCrash;
  const std::string proposed =
      GlobalLocalization::LocalizeTVX(crash ? "Crash log for ^0" : "Support message for ^0",
                                      std::string(kProduct) + " (" + CoreWhiteLabel::kShortVersion + ")") +
      ".txt";
  // Where a user keeps what they write; the program's working folder is
  // no place of theirs.
  fw::Ref<fw::FolderItem> start = fw::SpecialFolder::Documents();
  if (!start || !start->IsFolder()) start = fw::SpecialFolder::UserHome();
  // AskSaveFile, when set, stands in for the dialog. No file means the user gave up, and it is
  // tested before the report is built so that no profile is gathered for nothing.
  const fw::Ref<fw::FolderItem> file =
      AskSaveFile ? AskSaveFile(proposed) : FolderItemExtension::GetSaveFileTVX("", "", proposed, start, {});
  if (!file) return;
  // The file keeps what Send Report would send, as the preview shows it.
  const std::string text = ReadableReport(ReportFields(ProfileToSend()));
  // On failure savedFields_ stays as it was, so closing the window still asks about the text.
  if (!FolderItemExtension::SaveInfoToFileTVX(file, std::string_view(text), true)) {
    CoreBasicUI::MsgBoxTVX(crash ? "Failed to save crash report!" : "Failed to save the report!");
    return;
  }
  savedFields_ = TypedFields();
}

void ccBugReporter::btnViewReport_Action() {
  // Tested here as well as when the button was shown, so a press with a link that does not qualify
  // does nothing.
  if (!IsOpenableTicketLink(SupportTicketLink_, CoreWhiteLabel::ServiceURL())) return;
  fw::ShowURL(SupportTicketLink_);
}

void ccBugReporter::btnAutoFill_Action() {
  // No address book here, and the e-mail address is the user's to type.
  txtEMail()->SetValue("");
  txtName()->SetValue(AccountFullName());
}

std::string ccBugReporter::ProfileToSend() {
  if (!chkIncludeProfile()->Value()) return "";
  // Gathered once and then kept, so preview, saved file and post carry the same profile. Unticking
  // the box returns an empty text above but keeps the copy for when it is ticked again. Without a
  // maker the kept text is empty, and that counts as gathered too.
  if (!hasPreviewedProfile_) {
    previewedProfile_ =
        SystemProfileWorker::GetSystemProfile ? SystemProfileWorker::GetSystemProfile(true, true) : "";
    hasPreviewedProfile_ = true;
  }
  return previewedProfile_;
}

void ccBugReporter::btnShowReportText_Action() {
  // Fetching the profile this way also marks it as previewed, so a later Send Report uses this
  // copy instead of having the worker gather a new one.
  auto window = fw::New<wndReportText>(ReadableReport(ReportFields(ProfileToSend())));
  window->ShowModal();
}
