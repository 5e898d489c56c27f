/*
 * Starts an X server as a child process and learns its display number from its standard output.
 * RanOnDisplayOfItsOwn builds on that: it runs the test program again with DISPLAY set to the new
 * server and a filter for the current test, then turns the child's result into expectations of the
 * parent. An environment variable tells the two processes apart.
 */
#include "tests/common/XServer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace testing_x {

bool XServer::Start() {
  return Start("Xvfb", {"-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
}

bool XServer::Start(const QString& program, const QStringList& args, int timeoutMs) {
  // The number is read from standard output, so the server's messages on standard error must not
  // mix with it.
  server_.setProcessChannelMode(QProcess::SeparateChannels);
  server_.start(program, QStringList{"-displayfd", "1"} + args);
  if (!server_.waitForStarted(10000)) return false;
  QByteArray out;
  QDeadlineTimer up(timeoutMs);
  // Waiting in slices of 200 ms lets the loop notice a server that has died or a deadline that has
  // passed.
  while (!out.contains('\n') && server_.state() == QProcess::Running && !up.hasExpired()) {
    server_.waitForReadyRead(200);
    out += server_.readAllStandardOutput();
  }
  bool ok = false;
  // Output "7\n" gives display ":7"; empty or other text leaves ok false.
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

bool RanOnDisplayOfItsOwn(const char* screen) {
  constexpr char kChild[] = "VELTANE_TEST_ON_OWN_DISPLAY";
  // The child finds the variable set and runs the test body; without this check it would start a
  // child of its own in turn.
  if (qEnvironmentVariableIsSet(kChild)) return false;
  XServer server;
  if (!server.Start("Xvfb", {"-screen", "0", screen, "-nolisten", "tcp", "-noreset"})) {
    // Answering true keeps the body from running on the shared display after the failure is
    // recorded.
    ADD_FAILURE() << "no X server of the test's own (Xvfb)";
    return true;
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", server.Display());
  env.remove("XAUTHORITY");
  env.insert(kChild, "1");
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  child.start(QCoreApplication::applicationFilePath(),
              {QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
  if (!child.waitForStarted(30000)) {
    ADD_FAILURE() << "the test's own process did not start";
    return true;
  }
  const bool ended = child.waitForFinished(120000);
  if (!ended) {
    child.kill();
    child.waitForFinished();
  }
  const std::string out = child.readAll().toStdString();
  EXPECT_TRUE(ended) << "the test did not end within two minutes\n" << out;
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
  EXPECT_EQ(child.exitCode(), 0) << out;
  // A filter that matches nothing also exits with 0, and so does a skipped test, so the count of
  // passed tests is checked as well.
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  return true;
}

}  // namespace testing_x
