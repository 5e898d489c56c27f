#include "tests/common/XServer.h"

#include <QByteArray>
#include <QDeadlineTimer>

namespace testing_x {

bool XServer::Start() {
  return Start("Xvfb", {"-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
}

bool XServer::Start(const QString& program, const QStringList& args, int timeoutMs) {
  server_.setProcessChannelMode(QProcess::SeparateChannels);
  server_.start(program, QStringList{"-displayfd", "1"} + args);
  if (!server_.waitForStarted(10000)) return false;
  QByteArray out;
  QDeadlineTimer up(timeoutMs);
  while (!out.contains('\n') && server_.state() == QProcess::Running && !up.hasExpired()) {
    server_.waitForReadyRead(200);
    out += server_.readAllStandardOutput();
  }
  bool ok = false;
  const int number = out.trimmed().toInt(&ok);
  if (!ok || server_.state() != QProcess::Running) return false;
  display_ = QString(":%1").arg(number);
  return true;
}

XServer::~XServer() {
  if (server_.state() == QProcess::NotRunning) return;
  server_.terminate();
  if (!server_.waitForFinished(10000)) {
    server_.kill();
    server_.waitForFinished();
  }
}

}  // namespace testing_x
