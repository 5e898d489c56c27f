// The bug-report form and its three windows: reply parsing and the ticket
// link's host check, the post's fields and their encoding, the layout of
// each style and its re-centring, the window kinds; a report sent to the
// service tool on loopback and stored there; no service address: no request
// and the message; refusals and socket errors; closing a window stops the
// poll timer, the profile worker and the request; save, auto-fill and the
// close and quit buttons; the text shown before sending is the text sent;
// closing a window over unsent text asks first.

#include "windows/ccBugReporter.h"
#include "windows/wndBugReporter.h"
#include "windows/wndBugReporterFloating.h"
#include "windows/wndBugReporterInteractive.h"

#include "NoticeWindowsTestSupport.h"
#include "tests/common/ServiceTool.h"
#include "tests/common/TempFolder.h"

#include "core/CoreWhiteLabel.h"
#include "framework/files/FolderItem.h"
#include "framework/controls/MessageDialog.h"
#include "framework/controls/TextArea.h"
#include "framework/system/Thread.h"
#include "ui/CoreBasicUI.h"
#include "ui/ccMsgBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using noticetest::WaitFor;
using Style = ccBugReporter::ReporterStyles;
constexpr Style kStyles[] = {Style::Crashed, Style::ContactSupport, Style::EarlierCrash};

// A style as a trace names it.
std::string Named(Style style) {
  switch (style) {
    case Style::Crashed: return "crashed";
    case Style::ContactSupport: return "contact support";
    case Style::EarlierCrash: return "earlier crash";
  }
  return "style " + std::to_string(static_cast<int64_t>(style));
}

// The profile worker of these tests: pauses once for the interface update,
// then, when asked, "gathers" a fixed profile. hold keeps it running until
// released.
class FakeProfileWorker : public SystemProfileWorker {
 public:
  static inline bool hold = false;
  static inline int made = 0;
  FakeProfileWorker() {
    ++made;
    Run = [this] {
      RequestGUIUpdate(true);
      while (hold) fw::Thread::Sleep(5);
      if (ObtainProfile) SystemProfileResult = "==> Basic Information <==\nMemory: 4 GB";
    };
  }
  ~FakeProfileWorker() override { StopInDestructor(); }
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
  return files;
}

class ccBugReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    noticetest::FreshPreferences();
    ::unsetenv("VELTANE_SERVICE_URL");
    ::unsetenv("VELTANE_SERVICE_CA");
    FakeProfileWorker::hold = false;
    FakeProfileWorker::made = 0;
    SystemProfileWorker::Make = [] { return fw::New<FakeProfileWorker>().As<SystemProfileWorker>(); };
    SystemProfileWorker::GetSystemProfile = [](bool details, bool) {
      return std::string(details ? "DETAILED PROFILE" : "BASIC PROFILE");
    };
    ccBugReporter::NetworkConnected = [] { return true; };
    CoreBasicUI::SetMsgBoxResponder([this](WindowTVX&, ccMsgBox& box) {
      boxes.push_back(box.lblHeader()->Value() + "|" + box.lblDescription()->Value());
      box.btnDismiss()->Push();
    });
    // Questions before a close; the tests that close a filled form mean it.
    fw::SetMessageDialogResponder([this](fw::MessageDialog& d) {
      questions.push_back(d.Message + "|" + d.ActionButton->Caption + "|" + d.CancelButton->Caption +
                          (d.CancelButton->Default && !d.ActionButton->Default ? "|cancel is default" : ""));
      return discard ? d.ActionButton : d.CancelButton;
    });
  }
  void TearDown() override {
    CoreBasicUI::SetMsgBoxResponder(nullptr);
    fw::SetMessageDialogResponder(nullptr);
    SystemProfileWorker::Make = nullptr;
    SystemProfileWorker::GetSystemProfile = nullptr;
    ccBugReporter::NetworkConnected = nullptr;
    ccBugReporter::QuitNow = nullptr;
    ccBugReporter::AskSaveFile = nullptr;
    ::unsetenv("VELTANE_SERVICE_URL");
  }

  static fw::Ref<wndBugReporterInteractive> OpenContactSupport() {
    auto window = fw::New<wndBugReporterInteractive>();
    window->myBugReporter()->ReporterStyle = Style::ContactSupport;
    window->myBugReporter()->ConfigureControls();
    window->Show("", true);
    return window;
  }
  // The window each style opens in: the crash window (-1), the window of
  // an earlier run's crash report (1), Contact Support (0 and the rest).
  static fw::Ref<WindowTVX> OpenStyle(Style style) {
    fw::Ref<WindowTVX> window;
    fw::Ref<ccBugReporter> form;
    if (style == Style::Crashed) {
      auto w = fw::New<wndBugReporter>();
      window = w, form = w->myBugReporter();
    } else if (style == Style::EarlierCrash) {
      auto w = fw::New<wndBugReporterFloating>();
      window = w, form = w->myBugReporter();
    } else {
      auto w = fw::New<wndBugReporterInteractive>();
      window = w, form = w->myBugReporter();
    }
    form->ReporterStyle = style;
    form->ConfigureControls();
    window->Show("", true);
    return window;
  }
  static fw::Ref<ccBugReporter> FormOf(const fw::Ref<WindowTVX>& window) {
    return window->ControlByName("myBugReporter").As<ccBugReporter>();
  }
  static void Fill(const fw::Ref<ccBugReporter>& form) {
    form->txtName()->SetValue("Ada Tester");
    form->txtEMail()->SetValue("ada@example.com");
    form->txtNameOfFeature()->SetValue("Menu freezes");
    form->txtReproducing()->SetValue("Open the menu & wait.\nIt freezes.");
  }

  // The form filled in and its report posted: back once the post's
  // connection stands.
  static void PostFilled(const fw::Ref<ccBugReporter>& form) {
    Fill(form);
    form->btnSubmitReport()->Push();
    ASSERT_TRUE(WaitFor([&] { return form->sktReport().IsConnected(); }));
  }

  std::vector<std::string> boxes;
  std::vector<std::string> questions;
  bool discard = true;
};

// ---- Reply and ticket link --------------------------------------------------------

TEST_F(ccBugReporterTest, OnlyARepliesStartingWithSuccessAreAcceptedAndTheLinkIsTheTrimmedTextAfterIt) {
  const std::string longRefusal = "<b>refused</b> " + std::string(600, 'x');
  struct Case {
    const char* body;
    bool accepted;
    std::string link, shown;
  } cases[] = {
      {"success https://s.example/tickets/1", true, "https://s.example/tickets/1", ""},
      {"SUCCESS\n  https://s.example/t/2 \r\n", true, "https://s.example/t/2", ""},
      {"successhttps://a/ success https://b/", true, "https://a/", ""},
      {"success", true, "", ""},
      {"unsuccessful: no", false, "", "unsuccessful: no"},
      {"The report was refused. success", false, "", "The report was refused. success"},
      {"", false, "", ""},
      {longRefusal.c_str(), false, "", ("refused " + std::string(600, 'x')).substr(0, 500)},
      // A refusal as an HTML page reads as its text, not its source.
      {"<!DOCTYPE html>\n<html><head><title>503 Service Unavailable</title>"
       "<style>body { color: red; }</style><script>var x = 1 < 2;</script></head>\n"
       "<body><h1>Service   Unavailable</h1><p>Reports are closed &amp; will reopen <b>soon</b>.<br>"
       "Try again &lt;later&gt;.</p></body></html>",
       false, "", "503 Service Unavailable\n\nService Unavailable\n\nReports are closed & will reopen soon.\n"
                  "Try again <later>."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const ccBugReporter::Reply reply = ccBugReporter::ParseReply(c.body);
    EXPECT_EQ(reply.accepted, c.accepted);
    EXPECT_EQ(reply.ticketLink, c.link);
    EXPECT_EQ(reply.shownText, c.shown);
  }
  // Cut by characters, never inside one.
  std::string text;
  for (int i = 0; i < 600; ++i) text += "\xC3\xA4";
  EXPECT_EQ(ccBugReporter::ParseReply(text).shownText.size(), 1000u);
}

TEST_F(ccBugReporterTest, ATicketLinkIsOpenedOnlyWhenItIsHttpsOnTheServicesOwnHost) {
  const std::string service = "https://127.0.0.1:8443";
  struct Case {
    const char* link;
    bool openable;
  } cases[] = {
      {"https://127.0.0.1:8443/tickets/ab", true},
      {"HTTPS://127.0.0.1:8443?t=1", true},
      {"http://127.0.0.1:8443/tickets/ab", false},
      {"https://127.0.0.1:9999/tickets/ab", false},
      {"https://evil.example/tickets/ab", false},
      {"https://127.0.0.1:8443@evil.example/", false},
      {"https://127.0.0.1:8443/a b", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ccBugReporter::IsOpenableTicketLink(c.link, service), c.openable) << c.link;
  EXPECT_FALSE(ccBugReporter::IsOpenableTicketLink("https://127.0.0.1:8443/t", ""));
  // The host and port as the one address parser reads them: the https port
  // named or left out is the same port, and a user part is refused.
  EXPECT_TRUE(ccBugReporter::IsOpenableTicketLink("https://svc.example:443/tickets/ab", "https://svc.example"));
  EXPECT_TRUE(ccBugReporter::IsOpenableTicketLink("https://SVC.example/tickets/ab", "https://svc.example:443/"));
  EXPECT_FALSE(ccBugReporter::IsOpenableTicketLink("https://me@127.0.0.1:8443/tickets/ab", service));
}

// ---- The post ----------------------------------------------------------------------

TEST_F(ccBugReporterTest, ThePostCarriesElevenFieldsInOrderWithoutThePreferencesFile) {
  struct Case {
    const char* name;
    Style style;
    std::string message, crash, profile;
    std::string sentMessage, contactStyle;
  } cases[] = {
      {"contact support", Style::ContactSupport, "Hello", "", "", "Hello", "y"},
      {"crash", Style::Crashed, "", "CRASH TEXT", "PROFILE", "No information from the user provided.", "n"},
      {"earlier crash", Style::EarlierCrash, " ", "OLD CRASH", "", " ", "n"},
      {"unknown style", static_cast<Style>(7), "x", "", "", "x", "n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fields =
        ccBugReporter::BuildReportFields("N", " e@x", "S", c.message, c.crash, c.style, c.profile);
    std::vector<std::string> names;
    for (const auto& [name, value] : fields) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"reporttype", "appname", "appversion", "sysversion", "systemprofile",
                                               "name", "email", "subject", "message", "crashlog",
                                               "contact_us_style"}));
    EXPECT_EQ(fields[0].second, "bugreport");
    EXPECT_EQ(fields[1].second, "Veltane");
    EXPECT_EQ(fields[2].second, CoreWhiteLabel::kShortVersion);
    EXPECT_EQ(fields[4].second, c.profile);
    EXPECT_EQ(fields[6].second, " e@x");
    EXPECT_EQ(fields[8].second, c.sentMessage);
    EXPECT_EQ(fields[9].second, c.crash);
    EXPECT_EQ(fields[10].second, c.contactStyle);
  }
}

TEST_F(ccBugReporterTest, FieldsAreEncodedForTheFormMediaType) {
  struct Case {
    std::string name, value, wire;
  } cases[] = {
      {"message", "a b&c", "message=a+b%26c"},
      {"contact_us_style", "y", "contact%5Fus%5Fstyle=y"},
      {"m", "1\r\n2\n", "m=1%0D%0A2%0A"},
      {"m", "100% =, /\\[]{}`~-_()*^$#!+;<>", "m=100%25+%3D%2C+%2F%5C%5B%5D%7B%7D%60%7E%2D%5F%28%29%2A%5E%24%23%21%2B%3B%3C%3E"},
      {"m", "K\xC3\xA4se.@:?'\"", "m=K\xC3\xA4se.@:?'\""},
      {"m", "", "m="},
  };
  for (const Case& c : cases) EXPECT_EQ(ccBugReporter::EncodeFields({{c.name, c.value}}), c.wire) << c.value;
  EXPECT_EQ(ccBugReporter::EncodeFields({{"a", "1"}, {"b", "2"}, {"c", "3"}}), "a=1&b=2&c=3");
  EXPECT_EQ(ccBugReporter::EncodeFields({}), "");
}

// ---- Styles and layout -------------------------------------------------------------

TEST_F(ccBugReporterTest, EachStyleGivesItsTitleTextsAndButtons) {
  ::setenv("VELTANE_SERVICE_URL", "https://service.example", 1);
  struct Case {
    Style style;
    std::string title, bold, subject, steps, closeCaption;
    bool closeVisible, saveVisible;
    int closeWidth, lastLeft, previewLeft;
  } cases[] = {
      {Style::Crashed, "Veltane has crashed!", "This program has become unstable and must be closed.",
       "Summary of issue:", "Steps to reproduce:", "Quit Now", true, true, 95, 252, 203},
      {Style::ContactSupport, "Contact Support", "Create a technical support ticket.", "Subject:", "Message:",
       "Close", false, false, 80, 260, 96},
      {Style::EarlierCrash, "Submit Crash Logs", "Veltane crashed last time it was used.", "Summary of issue:",
       "Steps to reproduce:", "Close", false, true, 80, 260, 96},
      {static_cast<Style>(2), "", "Create a technical support ticket.", "Subject:", "Message:", "Close", true,
       false, 80, 260, 188},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Named(c.style));
    auto window = fw::New<wndBugReporterFloating>();
    auto form = window->myBugReporter();
    form->TheCrashLog = std::string(100000, 'c');
    form->ReporterStyle = c.style;
    form->ConfigureControls();
    EXPECT_EQ(window->Title(), c.title);
    EXPECT_EQ(form->lblBigBoldInfo()->Value(), c.bold);
    EXPECT_EQ(form->lblSubjectTitle()->Value(), c.subject);
    EXPECT_EQ(form->lblStepsTitle()->Value(), c.steps);
    EXPECT_EQ(form->lblShortHelp()->Value(),
              "Providing as much information as possible can help dramatically reduce the time required to "
              "isolate and fix bugs.");
    EXPECT_EQ(form->btnCloseQuitFirstPage()->Caption(), c.closeCaption);
    EXPECT_EQ(form->btnCloseQuitFirstPage()->Visible(), c.closeVisible);
    // The received page always has its way out.
    EXPECT_TRUE(form->btnCloseQuitLastPage()->Visible());
    EXPECT_EQ(form->btnCloseQuitFirstPage()->Width(), c.closeWidth);
    EXPECT_EQ(form->btnCloseQuitFirstPage()->Left(), 96);
    EXPECT_EQ(form->btnCloseQuitLastPage()->Left(), c.lastLeft);
    EXPECT_EQ(form->btnSaveReport()->Visible(), c.saveVisible);
    // The preview never hides under another button of the row.
    EXPECT_EQ(form->btnShowReportText()->Left(), c.previewLeft);
    EXPECT_LT(form->btnShowReportText()->Left() + form->btnShowReportText()->Width(), form->btnSaveReport()->Left());
    EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kFormPage);
    EXPECT_EQ(form->lblBigInfo(0)->Value(), "Name:");
    EXPECT_EQ(form->lblBigInfo(1)->Value(), "E-Mail:");
    EXPECT_FALSE(form->lblBigInfo(2));
    window->Close();
  }
}

TEST_F(ccBugReporterTest, WithoutAServiceAddressSaveIsOfferedInEveryStyle) {
  for (const Style style : kStyles) {
    auto window = fw::New<wndBugReporterInteractive>();
    window->myBugReporter()->ReporterStyle = style;
    window->myBugReporter()->ConfigureControls();
    EXPECT_TRUE(window->myBugReporter()->btnSaveReport()->Visible()) << Named(style);
    window->Close();
  }
}

TEST_F(ccBugReporterTest, TheFormFollowsItsWindowAndRecentresTheUploadAndReceivedPages) {
  auto window = fw::New<wndBugReporterInteractive>();
  auto form = window->myBugReporter();
  form->ConfigureControls();
  window->Show("", true);
  ASSERT_TRUE(WaitFor([&] { return window->Visible(); }));
  EXPECT_EQ(form->Left(), 0);
  EXPECT_EQ(form->Width(), 600);
  EXPECT_EQ(form->Height(), 550);

  window->SetSize(700, 650);
  ASSERT_TRUE(WaitFor([&] { return form->Width() == 700 && form->Height() == 650; }));
  EXPECT_EQ(form->txtName()->Width(), 481);
  EXPECT_EQ(form->txtReproducing()->Width(), 584);
  EXPECT_EQ(form->txtReproducing()->Height(), 293);
  EXPECT_EQ(form->txtReproducing()->Top(), 262);
  EXPECT_EQ(form->btnAutoFill()->Left(), 654);
  EXPECT_EQ(form->btnAutoFill()->Left(), form->txtName()->Left() + form->txtName()->Width() + 12);
  EXPECT_EQ(form->btnSubmitReport()->Left(), 566);
  EXPECT_EQ(form->btnSubmitReport()->Top(), 605);
  EXPECT_EQ(form->chkIncludeProfile()->Top(), 567);
  EXPECT_EQ(form->lblUploadingReport()->Width(), 660);
  EXPECT_EQ(form->arwBusy()->Left(), 334);
  EXPECT_EQ(form->lblReportReceived()->Left(), 70);
  EXPECT_EQ(form->cvsSmile()->Left(), 286);
  EXPECT_EQ(form->btnViewReport()->Left(), 278);

  // Odd differences and a form narrower than a control, truncated toward zero.
  form->SetWidth(601);
  EXPECT_EQ(form->arwBusy()->Left(), 284);
  form->SetWidth(455);
  EXPECT_EQ(form->lblReportReceived()->Left(), -52);
  window->Close();
}

TEST_F(ccBugReporterTest, TheThreeWindowsDifferInKindSizeAndFrame) {
  struct Case {
    fw::Ref<WindowTVX> window;
    int type, minWidth, minHeight;
    bool resizeable, closeBox;
  } cases[] = {
      {fw::New<wndBugReporter>(), fw::Window::kMovableModal, 454, 444, false, false},
      {fw::New<wndBugReporterInteractive>(), fw::Window::kDocument, 600, 550, true, true},
      {fw::New<wndBugReporterFloating>(), fw::Window::kGlobalFloating, 454, 444, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.window->Type(), c.type);
    EXPECT_EQ(c.window->Width(), 600);
    EXPECT_EQ(c.window->Height(), 550);
    EXPECT_EQ(c.window->MinimumWidth(), c.minWidth);
    EXPECT_EQ(c.window->MinimumHeight(), c.minHeight);
    EXPECT_EQ(c.window->ResizeableTVX(), c.resizeable);
    EXPECT_EQ(c.window->HasCloseBoxTVX(), c.closeBox);
    EXPECT_EQ(c.window->HasMinimizeBoxTVX(), c.closeBox);
    EXPECT_FALSE(c.window->Visible());
    EXPECT_EQ(c.window->Title(), "");
    c.window->Close();
  }
}

// ---- Submission ---------------------------------------------------------------------

TEST_F(ccBugReporterTest, AReportSentToTheServiceIsStoredThereAndTheTicketCanBeOpened) {
  ServiceTool service;
  ASSERT_TRUE(service.Start()) << service.Error();
  noticetest::BrowserCatcher browser;
  auto window = OpenContactSupport();
  auto form = window->myBugReporter();
  Fill(form);
  form->chkIncludeProfile()->SetValue(true);
  form->btnSubmitReport()->Push();
  EXPECT_TRUE(form->IsReporting());
  EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kUploadPage);
  ASSERT_TRUE(form->ProfileWorker());
  EXPECT_TRUE(form->ProfileWorker()->ObtainProfile);
  EXPECT_EQ(form->tmrThreadCheckFinished().RunMode(), fw::Timer::RunModes::Multiple);
  EXPECT_EQ(form->tmrThreadCheckFinished().Period(), 25);

  ASSERT_TRUE(WaitFor([&] { return !form->IsReporting(); })) << "no reply";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kReceivedPage);
  EXPECT_TRUE(form->ProfileWorker()->PauseReasonFinished);
  EXPECT_EQ(form->tmrThreadCheckFinished().RunMode(), fw::Timer::RunModes::Off);

  const auto stored = FilesIn(service.Reports());
  ASSERT_EQ(stored.size(), 1u);
  const std::string report = ReadAll(stored.front());
  for (const char* part : {"== name ==\nAda Tester\n", "== email ==\nada@example.com\n", "== subject ==\nMenu freezes\n",
                           "== message ==\nOpen the menu & wait.\nIt freezes.\n",
                           "== systemprofile ==\n==> Basic Information <==\nMemory: 4 GB\n",
                           "== contact_us_style ==\ny\n", "== appname ==\nVeltane\n"})
    EXPECT_NE(report.find(part), std::string::npos) << part << "\n---\n" << report;
  EXPECT_EQ(report.find("filedata"), std::string::npos);

  const std::string ticket = stored.front().stem().string();
  EXPECT_EQ(form->SupportTicketLink(), service.Url() + "/tickets/" + ticket);
  ASSERT_TRUE(form->btnViewReport()->Visible());
  form->btnViewReport()->Push();
  EXPECT_EQ(browser.opened, std::vector<std::string>{form->SupportTicketLink()});
  window->Close();
}

TEST_F(ccBugReporterTest, WithoutAServiceAddressNothingIsSentAndTheUserIsTold) {
  // None configured, or one that is not https: either way nothing goes, and
  // a refused address is named as the reason.
  struct Case {
    const char* url;
    std::string reason;
  } cases[] = {
      {nullptr, "No address of the maker's service is configured, so nothing was sent."},
      {"http://127.0.0.1:8080", "The configured service address was refused because it is not https. Nothing was sent."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url ? c.url : "none");
    if (c.url) ::setenv("VELTANE_SERVICE_URL", c.url, 1);
    boxes.clear();
    auto window = OpenContactSupport();
    auto form = window->myBugReporter();
    Fill(form);
    form->btnSubmitReport()->Push();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), "Reports cannot be sent from this copy of Veltane.");
    EXPECT_EQ(boxes[0].substr(boxes[0].find('|') + 1).rfind(c.reason, 0), 0u) << boxes[0];
    EXPECT_EQ(FakeProfileWorker::made, 0);
    EXPECT_FALSE(form->IsReporting());
    EXPECT_FALSE(form->sktReport().IsConnected());
    EXPECT_EQ(form->tmrThreadCheckFinished().RunMode(), fw::Timer::RunModes::Off);
    EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kFormPage);
    EXPECT_TRUE(form->btnSaveReport()->Visible());
    window->Close();
    ::unsetenv("VELTANE_SERVICE_URL");
  }
}

TEST_F(ccBugReporterTest, ABlankAddressOrNoNetworkStartsNothing) {
  ::setenv("VELTANE_SERVICE_URL", "https://service.example", 1);
  struct Case {
    const char* name;
    std::string email;
    bool network;
    std::string heading;
  } cases[] = {
      {"blank address", " \t ", true, "Sorry, we cannot submit this report as you have not specified an e-mail address, "
                                      "and we need it to process this request."},
      {"both", "", false, "Sorry, we cannot submit this report as you have not specified an e-mail address, and we "
                          "need it to process this request."},
      {"no network", "a@b", false, "Failed to submit report as no internet connection was found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    ccBugReporter::NetworkConnected = [&c] { return c.network; };
    auto window = OpenContactSupport();
    auto form = window->myBugReporter();
    form->txtEMail()->SetValue(c.email);
    form->btnSubmitReport()->Push();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), c.heading);
    EXPECT_EQ(FakeProfileWorker::made, 0);
    EXPECT_FALSE(form->IsReporting());
    EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kFormPage);
    window->Close();
  }
}

TEST_F(ccBugReporterTest, ARefusalOrASocketErrorReturnsToTheFormWithTheReason) {
  ::setenv("VELTANE_SERVICE_URL", "https://service.example", 1);
  auto window = OpenContactSupport();
  auto form = window->myBugReporter();
  Fill(form);
  form->panMain()->SetSelectedPanelIndex(ccBugReporter::kUploadPage);
  form->sktReport_PageReceived("", 200, "Refused: <b>spam</b>");
  EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kFormPage);
  form->sktReport_PageReceived("", 500, "");
  form->sktReport_PageReceived("", 403, "<html><body> </body></html>");
  form->panMain()->SetSelectedPanelIndex(ccBugReporter::kUploadPage);
  form->sktReport_Error(103);
  EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kFormPage);
  // A connection that closed before the service said a word.
  form->panMain()->SetSelectedPanelIndex(ccBugReporter::kUploadPage);
  form->sktReport_PageReceived("", 0, "");
  EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kFormPage);
  const std::string save = "\n\nUse Save Report... to keep the report in a file.";
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "Report failed to be submitted!|Refused: spam" + save,
                       "Report failed to be submitted!|The service gave no reason (status 500)." + save,
                       "Report failed to be submitted!|The service gave no reason (status 403)." + save,
                       "Report failed to be submitted!|The server's address could not be found; check your internet "
                       "connection (code 103)." + save,
                       "Report failed to be submitted!|The server refused the connection or it broke off before the "
                       "reply was complete (code 102)." + save}));
  EXPECT_TRUE(form->btnSaveReport()->Visible());
  EXPECT_EQ(form->txtReproducing()->Value(), "Open the menu & wait.\nIt freezes.");
  EXPECT_EQ(form->SupportTicketLink(), "");

  // A link that leads away from the service is not offered.
  form->sktReport_PageReceived("", 200, "success https://elsewhere.example/t/1");
  EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kReceivedPage);
  EXPECT_FALSE(form->btnViewReport()->Visible());
  noticetest::BrowserCatcher browser;
  form->btnViewReport_Action();
  EXPECT_TRUE(browser.opened.empty());
  window->Close();
}

// A send that fails before the service replies (nothing listens at its
// address, or its certificate is not one the program trusts) says why in
// every style, and offers Save Report, which keeps what was typed.
TEST_F(ccBugReporterTest, ASendThatFailsBeforeAnyReplySaysWhyAndOffersSave) {
  ServiceTool service;
  ASSERT_TRUE(service.Start()) << service.Error();
  const std::string trusted = std::getenv("VELTANE_SERVICE_CA");
  const veltanetest::TempFolder folder("bugreport-failed");
  const fs::path target = folder.Path() / "report.txt";
  ccBugReporter::AskSaveFile = [&](const std::string&) { return fw::New<fw::FolderItem>(target.string()); };
  struct Case {
    const char* name;
    std::string url, ca, sentence;
  } cases[] = {
      {"nothing listens", "https://127.0.0.1:1", trusted,
       "The server refused the connection or it broke off before the reply was complete (code 102)."},
      {"certificate not trusted", service.Url(), "",
       "The server's certificate was refused, so no secure connection was made (code 109)."},
  };
  for (const Case& c : cases) {
    for (const Style style : kStyles) {
      SCOPED_TRACE(std::string(c.name) + ", " + Named(style));
      ::setenv("VELTANE_SERVICE_URL", c.url.c_str(), 1);
      ::setenv("VELTANE_SERVICE_CA", c.ca.c_str(), 1);
      boxes.clear();
      auto window = OpenStyle(style);
      auto form = FormOf(window);
      Fill(form);
      form->btnSubmitReport()->Push();
      ASSERT_TRUE(WaitFor([&] { return !form->IsReporting(); })) << "no end";
      EXPECT_EQ(boxes, std::vector<std::string>{"Report failed to be submitted!|" + c.sentence +
                                                "\n\nUse Save Report... to keep the report in a file."});
      EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kFormPage);
      EXPECT_EQ(form->txtReproducing()->Value(), "Open the menu & wait.\nIt freezes.");
      ASSERT_TRUE(form->btnSaveReport()->Visible());
      form->btnSaveReport()->Push();
      EXPECT_NE(ReadAll(target).find("Open the menu & wait.\nIt freezes."), std::string::npos);
      EXPECT_FALSE(form->HasUnsentText());
      window->Close();
      fs::remove(target);
    }
  }
  EXPECT_TRUE(FilesIn(service.Reports()).empty());
}

// A reply that has not come when the reply's time runs out (the timer's
// action stands for it): the send ends as a failure, told, with Save Report
// offered, and the late reply reaches nothing.
TEST_F(ccBugReporterTest, AReplyThatDoesNotComeInTimeEndsTheSendAndOffersSave) {
  ServiceTool service;
  ASSERT_TRUE(service.Start()) << service.Error();
  auto window = OpenContactSupport();
  auto form = window->myBugReporter();
  EXPECT_FALSE(form->btnSaveReport()->Visible());
  ASSERT_NO_FATAL_FAILURE(PostFilled(form));
  EXPECT_EQ(form->tmrReplyTimeout().RunMode(), fw::Timer::RunModes::Single);
  EXPECT_EQ(form->tmrReplyTimeout().Period(), 60000);
  form->tmrReplyTimeout().Action();
  EXPECT_FALSE(form->IsReporting());
  EXPECT_FALSE(form->sktReport().IsConnected());
  EXPECT_EQ(boxes, std::vector<std::string>{"Report failed to be submitted!|The server took too long to answer "
                                            "(code 110).\n\nUse Save Report... to keep the report in a file."});
  EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kFormPage);
  EXPECT_TRUE(form->btnSaveReport()->Visible());
  fw::Application::RunUntil([] { return false; }, 300);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kFormPage);
  window->Close();
}

TEST_F(ccBugReporterTest, ClosingTheWindowWhileTheProfileIsGatheredStopsEverythingAndSendsNothing) {
  ServiceTool service;
  ASSERT_TRUE(service.Start()) << service.Error();
  FakeProfileWorker::hold = true;
  auto window = OpenContactSupport();
  auto form = window->myBugReporter();
  Fill(form);
  form->btnSubmitReport()->Push();
  const fw::Ref<SystemProfileWorker> worker = form->ProfileWorker();
  ASSERT_TRUE(worker);
  ASSERT_TRUE(WaitFor([&] { return worker->PauseReasonFinished; }));
  window->Close();
  EXPECT_EQ(form->tmrThreadCheckFinished().RunMode(), fw::Timer::RunModes::Off);
  EXPECT_FALSE(form->ProfileWorker());
  EXPECT_EQ(worker->ThreadState(), fw::Thread::ThreadStates::NotRunning);
  fw::Application::RunUntil([] { return false; }, 300);
  EXPECT_TRUE(FilesIn(service.Reports()).empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ccBugReporterTest, ClosingTheWindowWhileThePostIsUnderWayLetsNoReplyReachTheForm) {
  ServiceTool service;
  ASSERT_TRUE(service.Start()) << service.Error();
  auto window = OpenContactSupport();
  auto form = window->myBugReporter();
  ASSERT_NO_FATAL_FAILURE(PostFilled(form));
  window->Close();
  EXPECT_FALSE(form->sktReport().IsConnected());
  fw::Application::RunUntil([] { return false; }, 500);
  EXPECT_EQ(form->panMain()->SelectedPanelIndex(), ccBugReporter::kUploadPage);
  EXPECT_TRUE(form->IsReporting());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ccBugReporterTest, WithoutAProfileWorkerTheReportGoesWithAnEmptyProfile) {
  ServiceTool service;
  ASSERT_TRUE(service.Start()) << service.Error();
  SystemProfileWorker::Make = nullptr;
  auto window = OpenContactSupport();
  auto form = window->myBugReporter();
  Fill(form);
  form->chkIncludeProfile()->SetValue(true);
  form->btnSubmitReport()->Push();
  ASSERT_TRUE(WaitFor([&] { return !form->IsReporting(); }));
  const auto stored = FilesIn(service.Reports());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(ReadAll(stored.front()).find("== systemprofile ==\n\n"), std::string::npos);
  window->Close();
}

TEST_F(ccBugReporterTest, TheTextShownBeforeSendingIsTheTextSent) {
  ServiceTool service;
  ASSERT_TRUE(service.Start()) << service.Error();
  auto window = OpenContactSupport();
  auto form = window->myBugReporter();
  Fill(form);
  form->chkIncludeProfile()->SetValue(true);
  std::string shown;
  fw::Timer reader;
  reader.SetPeriod(50);
  reader.Action = [&] {
    for (int i = 0; i < fw::Window::WindowCount(); ++i) {
      const fw::Ref<fw::Window> w = fw::Window::WindowAt(i);
      if (!w || w->Title() != "Report Text") continue;
      shown = w->ControlByName("txtReport").As<fw::TextArea>()->Value();
      w->Close();
      reader.SetRunMode(fw::Timer::RunModes::Off);
      return;
    }
  };
  reader.SetRunMode(fw::Timer::RunModes::Multiple);
  form->btnShowReportText()->Push();
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.find("To: " + service.Url() + "/postback/bugreporter.php"), std::string::npos);
  EXPECT_NE(shown.find("== systemprofile ==\nDETAILED PROFILE\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("== email ==\nada@example.com\n"), std::string::npos);

  form->btnSubmitReport()->Push();
  EXPECT_FALSE(form->ProfileWorker()->ObtainProfile);
  ASSERT_TRUE(WaitFor([&] { return !form->IsReporting(); }));
  const auto stored = FilesIn(service.Reports());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(ReadAll(stored.front()).find("== systemprofile ==\nDETAILED PROFILE\n"), std::string::npos);
  window->Close();
}

// ---- The other buttons -------------------------------------------------------------

TEST_F(ccBugReporterTest, QuitNowQuitsAndCloseOrDoneClosesTheWindow) {
  int quits = 0;
  ccBugReporter::QuitNow = [&] { ++quits; };
  auto crash = fw::New<wndBugReporter>();
  crash->myBugReporter()->ReporterStyle = Style::Crashed;
  crash->myBugReporter()->ConfigureControls();
  crash->Show("", true);
  crash->myBugReporter()->btnCloseQuitFirstPage()->Push();
  crash->myBugReporter()->btnCloseQuitLastPage_Action();
  EXPECT_EQ(quits, 2);
  EXPECT_FALSE(crash->IsClosed());
  crash->Close();

  auto other = fw::New<wndBugReporterFloating>();
  other->myBugReporter()->ReporterStyle = static_cast<Style>(2);
  other->myBugReporter()->ConfigureControls();
  other->Show("", true);
  other->myBugReporter()->btnCloseQuitLastPage_Action();
  EXPECT_TRUE(other->IsClosed());
  EXPECT_EQ(quits, 2);
}

// What the user wrote is never closed away without a word: in every style
// and every way a window closes (its close box, File > Close, which Escape
// and Ctrl+W also run, the form's own Close button), a field with text asks
// first. Keep Editing, the default, keeps the window and the text; Discard
// closes it. Blank fields, and a report the service has received, close
// without a question.
TEST_F(ccBugReporterTest, ClosingOverUnsentTextAsksAndKeepEditingKeepsIt) {
  const std::string asked = std::string(ccBugReporter::kDiscardQuestion) + "|Discard|Keep Editing|cancel is default";
  const auto open = OpenStyle;
  const auto formOf = FormOf;
  using Close = std::function<void(WindowTVX&)>;
  const std::pair<const char*, Close> closes[] = {
      {"close box", [](WindowTVX& w) { w.Close(); }},
      {"File > Close", [](WindowTVX& w) { EXPECT_TRUE(w.HandleMenuCommand("FileClose")); }},
  };
  using Field = std::function<void(ccBugReporter&)>;
  const std::pair<const char*, Field> fields[] = {
      {"name", [](ccBugReporter& f) { f.txtName()->SetValue("Ada"); }},
      {"e-mail", [](ccBugReporter& f) { f.txtEMail()->SetValue("ada@example.com"); }},
      {"subject", [](ccBugReporter& f) { f.txtNameOfFeature()->SetValue("Freezes"); }},
      {"message", [](ccBugReporter& f) { f.txtReproducing()->SetValue("It freezes.\n"); }},
  };
  for (const Style style : {Style::ContactSupport, Style::Crashed, Style::EarlierCrash}) {
    for (const auto& [how, close] : closes) {
      for (const auto& [field, type] : fields) {
        SCOPED_TRACE(Named(style) + ", " + how + ", " + field);
        auto window = open(style);
        type(*formOf(window));
        questions.clear();
        discard = false;
        close(*window);
        EXPECT_EQ(questions, std::vector<std::string>{asked});
        ASSERT_FALSE(window->IsClosed()) << "Keep Editing closed the window";
        EXPECT_TRUE(formOf(window)->HasUnsentText()) << "the text went";
        discard = true;
        close(*window);
        EXPECT_EQ(questions.size(), 2u);
        EXPECT_TRUE(window->IsClosed()) << "Discard did not close the window";
      }
    }
    // Nothing written, or only blanks: no question.
    auto blank = open(style);
    formOf(blank)->txtReproducing()->SetValue("  \n\t");
    questions.clear();
    blank->Close();
    EXPECT_TRUE(blank->IsClosed());
    EXPECT_TRUE(questions.empty());
  }

  // The form's own Close button (a style that keeps it) asks as well.
  auto other = open(static_cast<Style>(2));
  formOf(other)->txtReproducing()->SetValue("a note");
  discard = false;
  questions.clear();
  formOf(other)->btnCloseQuitFirstPage()->Push();
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_FALSE(other->IsClosed());
  // Once the service has received the report, nothing is lost by closing.
  formOf(other)->panMain()->SetSelectedPanelIndex(ccBugReporter::kReceivedPage);
  formOf(other)->btnCloseQuitLastPage()->Push();
  EXPECT_TRUE(other->IsClosed());
  EXPECT_EQ(questions.size(), 1u);
}

// A quit the user asks for (File > Quit, its key) asks each window as the
// quit would close it, while the event loop still runs: a bug-report window
// with unsent text asks the same question, and Keep Editing keeps it open,
// which cancels the quit; Discard lets the quit go on. A blank form does not
// ask.
TEST_F(ccBugReporterTest, AQuitAsksAboutUnsentTextBeforeItLeavesTheLoop) {
  const std::string asked = std::string(ccBugReporter::kDiscardQuestion) + "|Discard|Keep Editing|cancel is default";
  auto crash = fw::New<wndBugReporter>();
  auto floating = fw::New<wndBugReporterFloating>();
  auto support = fw::New<wndBugReporterInteractive>();
  const std::pair<fw::Ref<WindowTVX>, fw::Ref<ccBugReporter>> windows[] = {
      {crash, crash->myBugReporter()}, {floating, floating->myBugReporter()}, {support, support->myBugReporter()}};
  const Style styles[] = {Style::Crashed, Style::EarlierCrash, Style::ContactSupport};
  ASSERT_FALSE(fw::Application::Current()->Quitting());
  for (size_t i = 0; i < std::size(windows); ++i) {
    const auto& [window, form] = windows[i];
    SCOPED_TRACE(Named(styles[i]));
    form->ReporterStyle = styles[i];
    form->ConfigureControls();
    window->Show("", true);
    questions.clear();
    EXPECT_FALSE(window->Events.CancelClose(true)) << "a blank form held the quit";
    EXPECT_TRUE(questions.empty());
    form->txtReproducing()->SetValue("It freezes.");
    discard = false;
    EXPECT_TRUE(window->Events.CancelClose(true)) << "Keep Editing let the quit go on";
    EXPECT_EQ(questions, std::vector<std::string>{asked});
    EXPECT_FALSE(window->IsClosed());
    EXPECT_EQ(form->txtReproducing()->Value(), "It freezes.");
    discard = true;
    EXPECT_FALSE(window->Events.CancelClose(true)) << "Discard held the quit";
    EXPECT_EQ(questions.size(), 2u);
    discard = true;
    window->Close();
  }
}

// The saved file is what Send Report would send, as the preview shows it:
// the typed fields, the profile only when ticked, the crash text when there
// is one; a crash style proposes a crash log's name, a support message one
// of its own.
TEST_F(ccBugReporterTest, SaveWritesWhatTheReportWouldSend) {
  const fs::path folder = fs::temp_directory_path() / ("bugreport-save-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path target = folder / "report.txt";
  struct Case {
    Style style;
    bool profile;
    const char* crashLog;
    const char* proposed;
  } cases[] = {
      {Style::Crashed, false, "CRASH\nTEXT", "Crash log for Veltane (1.3.1).txt"},
      {Style::EarlierCrash, true, "CRASH\nTEXT", "Crash log for Veltane (1.3.1).txt"},
      {Style::ContactSupport, false, "", "Support message for Veltane (1.3.1).txt"},
      {Style::ContactSupport, true, "", "Support message for Veltane (1.3.1).txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Named(c.style) + (c.profile ? " with the profile" : " without the profile"));
    {
      std::ofstream old(target);
      old << "an older and much longer file that is replaced";
    }
    std::vector<std::string> proposed;
    bool cancel = true;
    ccBugReporter::AskSaveFile = [&](const std::string& name) -> fw::Ref<fw::FolderItem> {
      proposed.push_back(name);
      return cancel ? nullptr : fw::New<fw::FolderItem>(target.string());
    };
    auto window = fw::New<wndBugReporter>();
    auto form = window->myBugReporter();
    form->TheCrashLog = c.crashLog;
    form->ReporterStyle = c.style;
    form->ConfigureControls();
    Fill(form);
    form->chkIncludeProfile()->SetValue(c.profile);
    form->btnSaveReport()->Push();
    EXPECT_EQ(ReadAll(target), "an older and much longer file that is replaced");
    EXPECT_TRUE(form->HasUnsentText()) << "a cancelled save kept nothing";
    cancel = false;
    form->btnSaveReport()->Push();
    // What was saved is not lost by a close; what is typed after it is.
    EXPECT_FALSE(form->HasUnsentText()) << "the saved report still counts as unsent";
    const std::string saved = ReadAll(target);
    EXPECT_EQ(saved, ccBugReporter::ReadableReport(form->ReportFields(c.profile ? "DETAILED PROFILE" : "")));
    for (const char* typed : {"Ada Tester", "ada@example.com", "Menu freezes", "Open the menu & wait.\nIt freezes."})
      EXPECT_NE(saved.find(typed), std::string::npos) << typed;
    EXPECT_EQ(saved.find("PROFILE") != std::string::npos, c.profile) << saved;
    EXPECT_EQ(saved.find("CRASH\nTEXT") != std::string::npos, *c.crashLog != 0) << saved;
    EXPECT_EQ(saved.find("To: "), std::string::npos) << "no service, no address";
    EXPECT_EQ(proposed, (std::vector<std::string>(2, c.proposed)));
    EXPECT_TRUE(boxes.empty());
    form->txtReproducing()->SetValue(form->txtReproducing()->Value() + " Again.");
    EXPECT_TRUE(form->HasUnsentText()) << "text typed after the save";
    window->Close();
  }
  fs::remove_all(folder);
}

TEST_F(ccBugReporterTest, AutoFillTakesTheAccountsFullNameAndLeavesTheAddressEmpty) {
  auto window = OpenContactSupport();
  auto form = window->myBugReporter();
  form->txtName()->SetValue("typed");
  form->txtEMail()->SetValue("typed@example.com");
  form->btnAutoFill()->Push();
  EXPECT_EQ(form->txtEMail()->Value(), "");
  EXPECT_EQ(form->txtName()->Value(), ccBugReporter::AccountFullName());
  window->Close();
}

}  // namespace
