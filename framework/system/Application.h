#pragma once
// The application object and its event loop. Exactly one exists while the
// program runs; everything the program does happens in events of its loop.
// No exception may cross into the toolkit: every entry from the loop runs
// through Dispatch, which hands anything uncaught to UnhandledException.

#include "framework/base/Event.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Ref.h"

#include <functional>
#include <memory>
#include <string>

namespace fw {

class FolderItem;

class Application {
 public:
  // Gui: windows, GL, fonts and input (connects to the display). Console:
  // the event loop, timers, threads, files and network only, with no
  // display at all (tools, and tests that need no window).
  enum class Kind { Gui, Console };

  // argc must outlive the application (the toolkit keeps a reference).
  Application(int& argc, char** argv);
  Application(int& argc, char** argv, Kind kind);
  // Stops every cooperative thread still alive, unwinding its stack.
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The running application, or nullptr before it is made and after it died.
  [[nodiscard]] static Application* Current() noexcept;
  [[nodiscard]] Kind ApplicationKind() const noexcept;

  // The running program's own file (links resolved); nil when the system
  // cannot tell. Answers with or without an application object.
  [[nodiscard]] static Ref<FolderItem> ExecutableFile();

  // The program's name as its users know it: every window and dialog that
  // has no title of its own is titled with it. Until it is set, the
  // executable file's name stands in. A window's own title is shown as it
  // is, without the name beside it.
  static void SetName(const std::string& name);
  [[nodiscard]] static std::string Name();

  // Raises Open, then runs the loop until Quit; raises Close on the way out.
  // Returns the exit status.
  int Run();
  // Ends the loop after the current event with this exit status.
  void Quit(int exitStatus = 0);
  [[nodiscard]] bool Quitting() const noexcept;

  // Lets the loop handle pending events (and wait up to maxWaitMs for one
  // when there is nothing to do), then returns. For blocking waits in
  // framework code and for tests. Called on a cooperative thread, it gives
  // way for one pass of the main loop instead (maxWaitMs is not waited).
  static void DoEvents(int maxWaitMs = 0);

  // Runs the loop until done() answers true or timeoutMs passes; returns
  // done()'s last answer. Tests use it to wait for timers and threads.
  static bool RunUntil(const std::function<bool()>& done, int timeoutMs);

  Event<void()> Open;
  Event<void()> Close;
  // An error that nothing caught. True means handled: the loop goes on.
  // Unhandled (or False) ends the program with exit status 1.
  Event<bool(const RuntimeException&)> UnhandledException;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs fn as an entry from the event loop: whatever it throws goes to the
// application's UnhandledException and never further.
void Dispatch(const std::function<void()>& fn) noexcept;

// Hands a caught exception to the application's UnhandledException, as if it
// had left an event handler.
void ReportUnhandledException(std::exception_ptr error) noexcept;

}  // namespace fw
