#include "framework/system/Application.h"

#include "framework/files/FolderItem.h"
#include "framework/system/Keyboard.h"
#include "framework/base/QtText_p.h"
#include "framework/base/System.h"
#include "framework/system/Thread_p.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cxxabi.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <filesystem>
#include <system_error>

// Defaults for every program of the sanitizer build (the game, its tests
// and benchmarks all make an application, so this file is in each of them).
// Leaks are not checked: the toolkit, the GL driver and D-Bus keep
// allocations for the life of the process by design, and a program that
// ends well must not exit with a failure for them. Undefined behaviour ends
// the program with a call stack.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0:detect_stack_use_after_return=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
#endif

namespace fw {

namespace {

Application* gCurrent = nullptr;
// Set while UnhandledException runs, so an error inside it is not fed back in.
bool gInUnhandled = false;

// A last net under Dispatch: an exception that escapes a toolkit event
// handler still goes to UnhandledException instead of unwinding through Qt.
template <class Base>
class GuardedApplication final : public Base {
 public:
  using Base::Base;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return Base::notify(receiver, event);
    } catch (...) {
      ReportUnhandledException(std::current_exception());
      return false;
    }
  }
};

QtMessageHandler gToolkitHandler = nullptr;

// Without a login session (a bare X server, a shell over ssh) there is no
// XDG_RUNTIME_DIR; the toolkit then makes a private folder of its own and
// warns about the session, which a newcomer takes for the program's error.
// That warning is dropped; every other message goes on as before.
void ToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  if (gToolkitHandler) {
    gToolkitHandler(type, context, message);
    return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

std::unique_ptr<QCoreApplication> MakeToolkit(int& argc, char** argv, Application::Kind kind) {
  static const bool quieted = [] {
    gToolkitHandler = qInstallMessageHandler(ToolkitMessage);
#ifdef __GLIBC__
    // Pictures are decoded and made into textures through buffers of
    // megabytes that come and go. After the first such buffer is freed, glibc
    // raises its threshold for mapping blocks of their own to that size;
    // later ones are then cut from the heap and stay with the process once
    // freed. A fixed threshold hands each one back when it goes.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // A fixed threshold also fixes the heap's trim threshold at 128 KB: the
    // renderer's smaller blocks of each frame then gave the heap's top back
    // and took it again every frame, some 300 fresh pages a frame (a full
    // wave's frame 2-4 ms slower). A few megabytes of free top are kept.
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
    return true;
  }();
  (void)quieted;
  if (kind == Application::Kind::Console) return std::make_unique<GuardedApplication<QCoreApplication>>(argc, argv);
  return std::make_unique<GuardedApplication<QApplication>>(argc, argv);
}

void LogUnhandled(const RuntimeException& e) {
  std::string text = "Unhandled " + e.ClassName();
  if (!e.Message.empty()) text += ": " + e.Message;
  std::fprintf(stderr, "%s\n%s", text.c_str(), e.Stack().c_str());
  System::DebugLog(text);
}

}  // namespace

struct Application::Impl {
  Kind kind;
  std::unique_ptr<QCoreApplication> qt;
  bool quitting = false;
  int exitStatus = 0;

  Impl(int& argc, char** argv, Kind k) : kind(k), qt(MakeToolkit(argc, argv, k)) {}
};

Application::Application(int& argc, char** argv) : Application(argc, argv, Kind::Gui) {}

Application::Kind Application::ApplicationKind() const noexcept { return impl_->kind; }

Application::Application(int& argc, char** argv, Kind kind) : impl_(std::make_unique<Impl>(argc, argv, kind)) {
  gCurrent = this;
  // Keys held before the first frame must read as down, so the key state
  // listens from the start.
  Keyboard::Install();
}

Application::~Application() {
  // Suspended cooperative threads unwind while the application and the
  // toolkit still exist, so their destructors may use both.
  detail::ShutdownThreads();
  if (gCurrent == this) gCurrent = nullptr;
}

Application* Application::Current() noexcept { return gCurrent; }

Ref<FolderItem> Application::ExecutableFile() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string path = ec ? std::string() : exe.string();
  // Without /proc (a restricted container) the toolkit still knows the path
  // it was started by, once the application object exists.
  if (path.empty() && QCoreApplication::instance())
    path = detail::ToStdString(QCoreApplication::applicationFilePath());
  if (path.empty()) return nullptr;
  try {
    return New<FolderItem>(path);
  } catch (const UnsupportedFormatException&) {
    return nullptr;
  }
}

// The toolkit falls back on the application's name where a window has no
// title; its display name would instead be added to every title.
void Application::SetName(const std::string& name) { QCoreApplication::setApplicationName(detail::ToQString(name)); }

std::string Application::Name() { return detail::ToStdString(QCoreApplication::applicationName()); }

int Application::Run() {
  Dispatch([this] { Open(); });
  if (!impl_->quitting) {
    int status = QCoreApplication::exec();
    if (!impl_->quitting) impl_->exitStatus = status;
  }
  Dispatch([this] { Close(); });
  return impl_->exitStatus;
}

void Application::Quit(int exitStatus) {
  impl_->quitting = true;
  impl_->exitStatus = exitStatus;
  QCoreApplication::exit(exitStatus);
}

bool Application::Quitting() const noexcept { return impl_->quitting; }

void Application::DoEvents(int maxWaitMs) {
  if (detail::InCooperativeThread()) {
    // A nested loop on a thread's stack would run event handlers there, and
    // a stop of that thread would unwind through the toolkit. The thread
    // gives way instead; the main loop handles the events before its next
    // turn.
    detail::GiveWayToEventLoop();
    return;
  }
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (maxWaitMs > 0 && dispatcher) {
    // The toolkit's timed processEvents never waits for an event, so a
    // caller that loops on it would spin. Wait for the next event instead,
    // with a timer of our own to end the wait at the latest, then handle
    // whatever that event brought along (a paint after an expose, say).
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(maxWaitMs);
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents, maxWaitMs);
  } else {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool Application::RunUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return done();
    auto left = static_cast<int>(std::max<qint64>(1, std::min<qint64>(deadline.remainingTime(), 20)));
    DoEvents(left);
  }
  return true;
}

void Dispatch(const std::function<void()>& fn) noexcept {
  try {
    fn();
  } catch (...) {
    ReportUnhandledException(std::current_exception());
  }
}

namespace {

// Asks the application about one error; the error keeps its own class.
void HandleUnhandled(const RuntimeException& e) {
  Application* app = Application::Current();
  if (!app) {
    LogUnhandled(e);
    return;
  }
  if (gInUnhandled) {
    // A further error while the application deals with the first (its crash
    // report is up and the user is reading it): logged and let go, so the
    // report stays usable. The first one decides how the program ends.
    LogUnhandled(e);
    return;
  }
  bool handled = false;
  gInUnhandled = true;
  try {
    handled = app->UnhandledException(e);
  } catch (...) {
    // A handler that fails cannot be asked again about its own failure.
    handled = false;
  }
  gInUnhandled = false;
  if (!handled) {
    LogUnhandled(e);
    app->Quit(1);
  }
}

// Called inside a catch handler: the caught object's class as the
// language names it, with the stack of its throw.
ForeignException Foreign(const void* object, std::string message) {
  std::string name = "unknown exception";
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                     std::free);
    name = status == 0 && demangled ? demangled.get() : type->name();
  }
  void* frames[48];
  const int count = ThrowSiteFrames(object, frames, 48);
  return ForeignException(std::move(name), std::move(message), frames, count);
}

}  // namespace

void ReportUnhandledException(std::exception_ptr error) noexcept {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const RuntimeException& e) {
      HandleUnhandled(e);
    } catch (const std::exception& e) {
      // The object's own address: the one its throw was recorded under.
      HandleUnhandled(Foreign(dynamic_cast<const void*>(&e), e.what()));
    } catch (...) {
      HandleUnhandled(Foreign(nullptr, {}));
    }
  } catch (...) {
    std::fputs("Unhandled exception while reporting an unhandled exception\n", stderr);
  }
}

}  // namespace fw
