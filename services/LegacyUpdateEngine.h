#pragma once
// The maker's own version check: fetches the version feed from the service
// (https, certificate checks on), compares the posted version with the
// running one, records the outcome ("SoftwareUpdateLastMsg",
// "SoftwareUpdateLastCheck"), reports progress and the end of the check to
// every Updates pane, and opens the update window for a newer version.
//
// Every end of a check (a reply, any error, the time-out) reports the idle
// state, so no pane stays busy, and a check the user asked for always ends
// in a box that says what happened. A window found by a background check waits
// while a game is being played (ServiceHooks::ShowWhenFree).

#include "core/HTTPSocketTVX.h"
#include "core/UpdateCheckerTVX.h"
#include "framework/system/Timer.h"

#include <cstdint>
#include <string>

class LegacyUpdateEngine : public HTTPSocketTVX, public CoreBasicUI::UpdateCheckerTVX {
 public:
  LegacyUpdateEngine();
  ~LegacyUpdateEngine() override;

  [[nodiscard]] bool CheckConnected() const override { return IsConnected(); }
  void CheckGet(const std::string& url) override;

  // Reads the feed and acts on it; returns the outcome message.
  std::string ParsePage(const std::string& content);

  // How long a check may take before it is given up, in milliseconds.
  int64_t TimeoutMilliseconds = 30000;
  // The running version, three numbers.
  std::string RunningVersion;

  // What a check the user asked for says when it ends without a reply, and
  // the outcome stored for it ("Error: " and the same words).
  static constexpr char kNoAnswer[] = "The update service did not answer in time. Try again later.";
  static constexpr char kTimedOut[] = "Error: The update service did not answer in time. Try again later.";
  static constexpr char kNotSecureAddress[] = "The update service address is not secure (https).";
  static constexpr char kNotSecure[] = "Error: The update service address is not secure (https).";

 private:
  void Event_Connected();
  void Event_ReceiveProgress(int64_t bytesReceived, int64_t totalBytes);
  void Event_Error(int32_t code);
  void Event_PageReceived(const std::string& content);
  void Event_TimedOut();
  void EndCheck(const std::string& message, bool recordTime);
  // Ends a check that got no usable reply: stores "Error: " + sentence
  // unless store is false, and shows the sentence when the user asked.
  void EndFailedCheck(const std::string& sentence, bool store);

  int64_t iTotalBytesReceived = 0;
  fw::Timer timeout_;
};
