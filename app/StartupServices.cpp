// The registration point of the windows and services built in the layers
// below the application: each feature adds the one call that fills its hooks
// (core/ServiceHooks.h, core/UpdateCheckerTVX.h, CoreWhiteLabel's update
// status handlers). Start-up runs it before its first step.

#include "app/Startup.h"

// Software update:
#include "services/SoftwareUpdate.h"
// Web notices, help, about and rating windows:
// Crash handling and the bug-report form:
// Preferences window:

namespace Startup {

void RegisterServices() {
  // Software update:
  SoftwareUpdate::Register();

  // Web notices, help, about and rating windows:

  // Crash handling and the bug-report form:

  // Preferences window:
}

}  // namespace Startup
