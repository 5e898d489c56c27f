#include "framework/system/QuitSignals.h"

#include "framework/system/Application.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace fw::QuitSignals {

namespace {

int gPipe[2] = {-1, -1};
volatile std::sig_atomic_t gCount = 0;
int gStatus = 0;

// Only what is safe in a signal handler: a write to the pipe, or the
// immediate end when the orderly one has been asked for already.
void OnSignal(int sig) {
  if (gCount > 0) _exit(128 + sig);
  gCount = 1;
  const char c = static_cast<char>(sig);
  (void)!write(gPipe[1], &c, 1);
}

}  // namespace

void Install(int exitStatus) {
  gStatus = exitStatus;
  if (gPipe[0] >= 0 || !Application::Current()) return;
  if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char c;
    while (read(gPipe[0], &c, 1) == 1) {
    }
    if (Application* app = Application::Current()) app->Quit(gStatus);
  });
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace fw::QuitSignals
