/*
 * Asks the service for the product's current notice and opens a window for one the player has not
 * dealt with. CheckForWebNotices builds the address and starts the request on the one shared
 * socket; the reply comes back later through the PageReceived handler, and HandlePage decides
 * whether to show it. RegisterWebNotices only fills the hooks, so MakeWebNoticeChecker has to run
 * before a check does anything.
 */
#include "services/WebNotices.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/CoreWhiteLabelUpdate.h"
#include "core/GlobalMethods.h"
#include "core/ServiceHooks.h"
#include "core/UniversalExtension.h"
#include "core/XMLData.h"
#include "framework/net/SocketErrors.h"
#include "framework/base/System.h"
#include "framework/system/SystemInformation.h"
#include "framework/base/Text.h"
#include "windows/UtilityWindows.h"
#include "windows/wndWebNotice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

void Debug(const std::string& line) {
  if (GlobalMethods::DebuggingEnabledTVX()) fw::System::DebugLog(line);
}

bool Holds(const std::vector<int64_t>& ids, int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

WebNotices::WebNotices() {
  Connected = [] { Debug("WebNotices.Connected()"); };
  Error = [this](int32_t code) {
    const int32_t last = LastErrorCode();
    // Being offline is ordinary for a background check, so a lost connection or a failed name
    // lookup is not logged even while debugging.
    if (last == fw::SocketErrors::LostConnection || last == fw::SocketErrors::NameResolutionError) return;
    Debug("WebNotices.Error(); " + std::to_string(code));
    Debug("HTTP Status Code: " + std::to_string(HTTPStatusCode()));
  };
  PageReceived = [this](const std::string&, int32_t, const fw::InternetHeaders&, const std::string& content) {
    HandlePage(content);
  };
  DownloadComplete = [](const std::string&, int32_t, const fw::InternetHeaders&, const fw::Ref<fw::FolderItem>&) {
    Debug("WebNotices.DownloadComplete()");
  };
  HeadersReceived = [](const fw::InternetHeaders&, int32_t) { Debug("WebNotices.HeadersReceived()"); };
}

// Truncates, so "12.7" gives 12 and "-3.9" gives -3. Converting a double outside the int64_t range
// is undefined in C++, so values from 9.2e18 up, just below the type's limit of about 9.223e18,
// are clamped first, and a value that is not finite becomes 0.
int64_t WebNotices::NoticeId(const std::string& text) {
  const double value = std::trunc(fw::Val(text));
  if (!std::isfinite(value)) return 0;
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

void WebNotices::HandlePage(const std::string& content) {
  Debug("WebNotices.PageReceived()");
  const fw::Ref<XMLData> feed =
      XMLData::CreateFromString(UniversalExtension::EnsureUTF8EncodingTVX(content), false);
  if (!feed->Exists()) {
    fw::System::DebugLog("WebNotices.PageReceived(); Web Notice XML could not be parsed.");
    return;
  }
  const auto notice = fw::New<XMLData>(feed->GetNode("latestnotice"));
  if (!notice->Exists()) {
    Debug("WebNotices.PageReceived(); There was no notice for this product in the Web Notice XML feed.");
    return;
  }
  const std::vector<int64_t> acknowledged = wndWebNotice::ReadList(wndWebNotice::kAcknowledged);
  const std::vector<int64_t> ignored = wndWebNotice::ReadList(wndWebNotice::kIgnored);
  const int64_t id = NoticeId(notice->GetRawString("UUID", ""));
  // Both lists hold ids, so a changed notice needs a new id to reach a player who acknowledged or
  // ignored the earlier one.
  if (Holds(acknowledged, id) || Holds(ignored, id)) return;
  Debug("WebNotices.PageReceived(); Showing Notice...");
  // A later check can bring the same notice while its window is still open; this keeps it to one
  // window.
  if (wndWebNotice::OpenWindowFor(id)) return;

  auto window = fw::New<wndWebNotice>();
  window->ThisUUID = id;
  window->htmlMessage()->LoadTemporaryPageTVX(notice->GetRawString("message", ""));
  UtilityWindows::ShowWhenFree(window);
}

namespace CoreWhiteLabel {

std::string WebNoticesAddress() {
  const std::string page = ServiceAddress("/postback/checkannouncements.php");
  // The empty address is returned before the query is added; with the query it would no longer be
  // empty, and CheckForWebNotices would send it.
  if (page.empty()) return "";
  // The system's name and version as the version check sends them.
  return page + "?productsku=" + EncodeURLComponent(kProductName) + "&shortversion=" +
         EncodeURLComponent(kShortVersion) + "&osname=" + EncodeURLComponent(fw::SystemInformation::OSName()) +
         "&osversion=" + EncodeURLComponent(fw::SystemInformation::OSVersionString()) +
         "&appstore=False&setapp=False";
}

void CheckForWebNotices() {
  if (!xWebNoticeChecker) return;
  if (xWebNoticeChecker->IsConnected()) return;
  const std::string address = WebNoticesAddress();
  if (address.empty()) return;
  PrepareServiceSocket(*xWebNoticeChecker);
  xWebNoticeChecker->Yield = true;
  xWebNoticeChecker->Get(address);
}

void MakeWebNoticeChecker() {
  if (!xWebNoticeChecker) xWebNoticeChecker = fw::New<WebNotices>();
}

void RegisterWebNotices() {
  ServiceHooks::MakeWebNoticeChecker = MakeWebNoticeChecker;
  ServiceHooks::CheckForWebNotices = CheckForWebNotices;
}

}  // namespace CoreWhiteLabel
