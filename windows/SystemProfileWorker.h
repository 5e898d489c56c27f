#pragma once
// What the bug-report form needs of crash handling's profile worker. The form
// lives below crash handling, so it names the worker by this base; crash
// handling derives its worker from it and fills the two makers when it
// registers. Both empty: a build without crash handling, whose form sends no
// profile.
//
// The form touches ObtainProfile and SystemProfileResult only before Start and
// after the run has ended; the run pauses once for an interface update
// (RequestGUIUpdate) before it gathers anything.

#include "core/ThreadTVX.h"

#include "framework/base/Ref.h"

#include <functional>
#include <string>

class SystemProfileWorker : public ThreadTVX {
 public:
  // Whether the run gathers the profile.
  bool ObtainProfile = false;
  // The profile text once gathered; empty otherwise.
  std::string SystemProfileResult;

  // A new worker, not started.
  static inline std::function<fw::Ref<SystemProfileWorker>()> Make;
  // The profile text (main thread or worker), details or the basic sections
  // only; quiet keeps failures out of message boxes.
  static inline std::function<std::string(bool includeDetails, bool quiet)> GetSystemProfile;
};
