#pragma once
// An X server of a test's own, so that windows of tests running beside it
// can neither cover what the test looks at nor take its input. The server
// picks a free display number itself and tells it once it takes
// connections: two tests starting at once never end up on one server.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing_x {

class XServer {
 public:
  XServer() = default;
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Xvfb with one 1280 x 1024 screen.
  bool Start();
  // Any server that takes "-displayfd" (Xvfb, Xorg), with these further
  // arguments; false when it did not take connections within the time.
  bool Start(const QString& program, const QStringList& args, int timeoutMs = 30000);
  // ":N" once started; empty before.
  [[nodiscard]] QString Display() const { return display_; }

 private:
  QProcess server_;
  QString display_;
};

// For a test that must not share its display with tests running beside it
// (it reads the clipboard, or covers the screen): in the test's own process
// this starts an X server of its own, runs the same test again there in a
// child process, reports the child's failures as the test's, and answers
// true (the test returns at once). In the child it answers false, and the
// test runs its body. The server's one screen is `screen` (Xvfb's
// WIDTHxHEIGHTxDEPTH).
bool RanOnDisplayOfItsOwn(const char* screen = "1280x1024x24");

}  // namespace testing_x
