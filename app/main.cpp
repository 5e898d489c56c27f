// The process entry: the framework's application, the audio device opening
// on a worker, the early start-up (file
// types, the application object with its version data and menu bar, the
// application's menu commands), then the event loop until the application
// quits. An error on the way ends the program through the application's
// handling of unhandled errors, with exit status 1.

#include "app/App.h"
#include "app/StartupMark.h"

#include "framework/system/Application.h"
#include "framework/gl/GLWorker.h"
#include "framework/system/QuitSignals.h"
#include "framework/sound/Sound.h"
#include "framework/base/System.h"
#include "rbgl/RBGLContext.h"

#include <exception>
#include <string>

int main(int argc, char** argv) {
  // Before anything is opened: only a pipe the process was given can be the
  // benchmark's mark.
  // The long-game benchmark asks for the live counts on the same pipe.
  if (const int mark = StartupMark::TakeInherited(); mark >= 0) (void)StartupMark::AnswerLiveCounts(mark);
  fw::Application application(argc, argv);
  // The loading screen's music wants the device at once; whatever the sound
  // system waits for as it opens (its server, a session bus that may not be
  // there) is waited for on a worker while the window and content come up.
  fw::Sound::OpenDeviceAhead();
  // The software renderer generates code for each drawing state the first
  // time it is drawn, tens of milliseconds each. The first screens' states
  // are drawn on a worker while the window and content come up; the
  // window's context then finds that code in the driver's cache.
  const fw::GLWorker firstStates(RBGL::RBGLContext::DrawFirstStates, [](const std::string& failure) {
    if (!failure.empty()) fw::System::DebugLog("The first screens' drawing states could not be drawn ahead: " + failure);
  });
  try {
    App::_EarlyStartup(application);
  } catch (...) {
    fw::ReportUnhandledException(std::current_exception());
    return 1;
  }
  fw::QuitSignals::Install();
  return application.Run();
}
