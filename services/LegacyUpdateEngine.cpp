/*
 * Runs a software-update check: it fetches an XML feed over https, compares the version posted for
 * this product with the running one and opens a window when the posted one is newer. CheckGet
 * starts a one-shot timer and the request, and the socket's callbacks or the timer carry the check
 * on from there. A received page goes through ParsePage, whose returned sentence is stored as the
 * last message, while failures end in EndFailedCheck. Both endings stop the timer and reset the
 * progress display. showAllNotices decides whether an outcome is also told in a message box.
 */
#include "services/LegacyUpdateEngine.h"

#include "windows/UtilityWindows.h"
#include "windows/wndUpdateAvailable.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/CoreWhiteLabelUpdate.h"
#include "core/ErrorCodeHandler.h"
#include "core/GlobalMethods.h"
#include "core/XMLData.h"
#include "ui/CoreBasicUI.h"
#include "ui/GlobalLocalization.h"

#include "framework/base/DateTime.h"
#include "framework/controls/HTMLViewer.h"
#include "framework/net/SocketErrors.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"
#include "framework/net/URL.h"

#include <cmath>

namespace {

void Notice(const std::string& outcome) {
  CoreBasicUI::MsgBoxTVX("Software Update check has been run.\n\n" + outcome);
}

std::string ReleaseNotesPage(const std::string& notes) {
  return "<html><head><title>Update Available</title>"
         "<style type='text/css'>body {font-family:Verdana;font-size:11px;padding:0px;margin:10px;}</style>"
         "</head><body bgcolor='#FFFFFF'>" +
         notes + "</body></html>";
}

// Gives -1 unless the text is one to 15 plain digits: "2048" gives 2048, while "", "-5" and "2 MB"
// give -1. The cap of 15 digits keeps std::stoll well inside 64 bits, so it cannot throw.
int64_t LengthFrom(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 15) return -1;
  return std::stoll(text);
}

}  // namespace

LegacyUpdateEngine::LegacyUpdateEngine() : RunningVersion(CoreWhiteLabel::kShortVersion) {
  Connected = [this] { Event_Connected(); };
  ReceiveProgress = [this](int64_t received, int64_t total, const std::string&) {
    Event_ReceiveProgress(received, total);
  };
  Error = [this](int32_t code) { Event_Error(code); };
  PageReceived = [this](const std::string&, int32_t, const fw::InternetHeaders&, const std::string& content) {
    Event_PageReceived(content);
  };
  timeout_.Action = [this] { Event_TimedOut(); };
}

// The handlers set in the constructor capture this, so the socket is closed before the object
// goes.
LegacyUpdateEngine::~LegacyUpdateEngine() { CloseTVX(); }

void LegacyUpdateEngine::CheckGet(const std::string& url) {
  Yield = true;
  // Only the configured service, only over https.
  if (!fw::URL::IsHttpsWithHost(url)) return EndFailedCheck(kNotSecureAddress, true);
  CoreWhiteLabel::PrepareServiceSocket(*this);
  // The timer is armed before the request, so a request that fails at once finds it running and
  // EndCheck can turn it off.
  timeout_.SetPeriod(TimeoutMilliseconds);
  timeout_.SetRunMode(fw::Timer::RunModes::Single);
  Get(url);
}

// An empty message leaves the stored one as it was. EndFailedCheck passes false for recordTime, so
// a failed request does not move the time of the last check.
void LegacyUpdateEngine::EndCheck(const std::string& message, bool recordTime) {
  timeout_.SetRunMode(fw::Timer::RunModes::Off);
  if (!message.empty()) CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", message);
  if (recordTime) CorePreferences::SetPrefsValue("SoftwareUpdateLastCheck", fw::New<fw::DateTime>(fw::DateTime::Now()));
  CoreWhiteLabel::SoftwareUpdateProgress(0, 0, false, "");
}

void LegacyUpdateEngine::Event_Connected() { iTotalBytesReceived = 0; }

void LegacyUpdateEngine::Event_ReceiveProgress(int64_t bytesReceived, int64_t totalBytes) {
  iTotalBytesReceived = bytesReceived;
  if (totalBytes != 0) {
    const double percent = static_cast<double>(iTotalBytesReceived) / static_cast<double>(totalBytes) * 100.0;
    // Rounds to the nearest whole percent: 2 of 3 bytes is 66.67 and shows as 67. The zero test
    // above guards the division when no total is known.
    CoreWhiteLabel::SoftwareUpdateProgress(static_cast<int64_t>(std::floor(percent + 0.5)), 100, true, "Checking...");
  } else {
    CoreWhiteLabel::SoftwareUpdateProgress(0, 0, true, "Checking...");
  }
}

// With store false the sentence is not kept as the last message, but the box still shows it when
// notices are on.
void LegacyUpdateEngine::EndFailedCheck(const std::string& sentence, bool store) {
  EndCheck(store ? "Error: " + sentence : "", false);
  if (showAllNotices)
    CoreBasicUI::MsgBoxTVX("The update check could not be completed.\n\n" + sentence);
}

void LegacyUpdateEngine::Event_Error(int32_t) {
  const int32_t code = LastErrorCode();
  // A service that stays silent past the socket's own time-out is the same
  // to the user as one that stays silent past the check's.
  if (code == fw::SocketErrors::TimedOut) return EndFailedCheck(kNoAnswer, true);
  // A connection the server closed records nothing, but the check is over.
  EndFailedCheck(ErrorCodeHandler::SocketFailureSentence(code), code != fw::SocketErrors::LostConnection);
}

void LegacyUpdateEngine::Event_TimedOut() {
  if (!IsConnected()) return;
  Disconnect();
  EndFailedCheck(kNoAnswer, true);
}

void LegacyUpdateEngine::Event_PageReceived(const std::string& content) {
  timeout_.SetRunMode(fw::Timer::RunModes::Off);
  // Taken before ParsePage, which may wait on a message box, so the stored time is when the page
  // arrived. It is recorded even when the feed turns out to be unreadable.
  const fw::Ref<fw::DateTime> now = fw::New<fw::DateTime>(fw::DateTime::Now());
  const std::string message = ParsePage(content);
  CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", message);
  CorePreferences::SetPrefsValue("SoftwareUpdateLastCheck", now);
  CoreWhiteLabel::SoftwareUpdateProgress(0, 0, false, "");
}

// Returns the sentence for the outcome in every case. The tests run from an unreadable feed
// through a missing product to the version comparison, and the code past them runs only for a
// newer version.
std::string LegacyUpdateEngine::ParsePage(const std::string& content) {
  const fw::Ref<XMLData> feed = XMLData::CreateFromString(content, showAllNotices);
  if (!feed->Exists()) {
    const std::string message = "Software Update XML could not be parsed.";
    if (showAllNotices) Notice(message);
    fw::System::DebugLog("Failed to parse update feed. Result returned was invalid.");
    fw::System::DebugLog(content);
    return message;
  }
  const fw::Ref<fw::XmlNode> node = feed->GetNode(CoreWhiteLabel::kProductSKU);
  const fw::Ref<XMLData> product = fw::New<XMLData>(node);
  if (!product->Exists()) {
    const std::string message = "Software not found in Software Update XML feed.";
    if (showAllNotices) Notice(message);
    return message;
  }
  const std::string version = product->GetRawString("version", "");
  const std::string address = product->GetRawString("macpath", "");
  const std::string notes = product->GetRawString("releasenotes", "");
  const int64_t length = LengthFrom(fw::Trim(product->GetRawString("length", "")));
  const std::string signature = fw::Trim(product->GetRawString("signature", ""));

  // Negative means the feed is behind: posted 1.2 against running 1.3 ends in the "newer than
  // posted" answer.
  const int64_t c = GlobalMethods::CompareVersions(version, RunningVersion);
  if (c < 0) {
    const std::string message = "This copy is newer than posted on our site!";
    if (showAllNotices) Notice(message);
    return message;
  }
  if (c == 0) {
    const std::string message = "No new software updates were available.";
    if (showAllNotices) Notice(message);
    return message;
  }
  const std::string message = GlobalLocalization::LocalizeTVX("An update to version ^0 is available.", version);
  // "Do not remind" compares versions by their numbers: "1.4" is "1.4.0".
  const std::string ignored = CorePreferences::GetPrefsStrValue("SoftwareUpdateIgnoreVersion", false);
  const bool isIgnored = !ignored.empty() && GlobalMethods::CompareVersions(ignored, version) == 0;
  // An ignored version silences only the background check, and the returned message still names
  // the update. A check the user asked for goes on and opens the window with the box already
  // ticked.
  if (isIgnored && !showAllNotices) return message;

  // Counts down so that closing a window cannot shift the ones still to be visited. A window
  // already offering this version stays and ends the search; one offering another version, say 1.4
  // when the feed now has 1.5, is closed and replaced.
  for (int i = fw::Window::WindowCount() - 1; i >= 0; --i) {
    auto open = fw::Window::WindowAt(i).As<wndUpdateAvailable>();
    if (!open || open->IsClosed()) continue;
    if (GlobalMethods::CompareVersions(open->foundVersion, version) == 0) return message;
    open->Close();
  }

  auto window = fw::New<wndUpdateAvailable>();
  window->RaiseOpen();
  window->lblCurrentVersion()->SetValue(GlobalLocalization::LocalizeTVX("What's new in version ^0:", version));
  window->DownloadURL = address;
  window->foundVersion = version;
  window->ExpectedLength = length;
  window->ExpectedSignature = signature;
  // The flag marks the tick below as set by code. Its earlier value is put back, not plain false,
  // so an assignment already under way keeps its mark.
  const bool saved = window->assigning_values;
  window->assigning_values = true;
  if (isIgnored) window->chkDoNotRemind()->SetValue(true);
  window->assigning_values = saved;
  // Without an HTML viewer the window still opens, only without the release notes.
  if (fw::HTMLViewer::IsAvailable()) window->htmlReleaseNotes()->LoadTemporaryPageTVX(ReleaseNotesPage(notes));

  // What the user asked for shows at once; a background check's find waits
  // for the menu while a game is being played.
  if (showAllNotices) {
    window->Show("", false);
  } else {
    UtilityWindows::ShowWhenFree(window);
  }
  return message;
}
