#pragma once
// SIGINT and SIGTERM end the application the orderly way: the event loop
// stops after its current event and the application's Close runs, as if
// the user had quit. A second signal while that runs ends the process at
// once. Needs the application object; main thread only.

namespace fw::QuitSignals {

// Installs the handlers; safe to call again.
void Install(int exitStatus = 0);

}  // namespace fw::QuitSignals
