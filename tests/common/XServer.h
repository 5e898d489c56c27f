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

}  // namespace testing_x
