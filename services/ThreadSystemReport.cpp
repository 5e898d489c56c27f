#include "services/ThreadSystemReport.h"

#include "services/BugReporter.h"

#include "framework/base/System.h"

ThreadSystemReport::ThreadSystemReport() {
  Run = [this] {
    RequestGUIUpdate(true);
    if (!ObtainProfile) return;
    // Only the framework's errors are caught: a stop of the thread unwinds
    // through here and must go on.
    try {
      SystemProfileResult = BugReporter::GetSystemProfile(true, true);
    } catch (const fw::RuntimeException& e) {
      SystemProfileResult.clear();
      fw::System::DebugLog("The system profile could not be gathered: " + std::string(e.what()));
    } catch (const std::exception& e) {
      SystemProfileResult.clear();
      fw::System::DebugLog("The system profile could not be gathered: " + std::string(e.what()));
    }
  };
}

ThreadSystemReport::~ThreadSystemReport() { StopInDestructor(); }
