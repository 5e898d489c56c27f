// The platform's display modes on the test's own X display, and the
// guardian that puts the user's mode back when the game dies.

#include "framework/controls/DisplayModes.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

extern char** environ;

namespace {

TEST(DisplayModesTest, TheX11BackEndReadsTheModeInForce) {
  if (!fw::DisplayModes::IsX11Session()) GTEST_SKIP() << "not an X11 session";
  auto backend = fw::DisplayModes::Backend();
  const auto current = backend->Current();
  if (!current) GTEST_SKIP() << "the X server offers no RandR 1.2 outputs";
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  EXPECT_EQ(current->Width, screen.width());
  EXPECT_EQ(current->Height, screen.height());
  EXPECT_EQ(current->Depth, 32);
  // The mode in force is among the modes offered, and found by its size.
  const auto exact = fw::DisplayModes::ExactMode(current->Width, current->Height);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->Width, current->Width);
  EXPECT_FALSE(fw::DisplayModes::ExactMode(1, 1));
}

// Starts the guardian with its standard input on a pipe; returns its pid
// and the pipe's write end.
pid_t StartGuardian(const std::string& display, int& pipeOut) {
  const std::string path = fw::DisplayModes::GuardianPath();
  int fds[2];
  if (path.empty() || pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  // A CRTC that does not exist: a restore cannot succeed, and touches
  // nothing of the test's display.
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(display.c_str()), const_cast<char*>("999999"),
                  const_cast<char*>("1"), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    return -1;
  }
  pipeOut = fds[1];
  return pid;
}

// Whether the process ignores SIGINT by now (read from /proc).
bool IgnoresInterrupt(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGINT - 1))) != 0;
  return false;
}

int WaitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DisplayModesTest, TheGuardianStaysQuietWhenDismissedAndRestoresWhenTheGameDies) {
  const char* display = std::getenv("DISPLAY");
  if (!display) GTEST_SKIP() << "no display";
  int pipe = -1;
  pid_t pid = StartGuardian(display, pipe);
  if (pid < 0) GTEST_SKIP() << "the guardian program is not built";
  // Dismissed: the game put the user's mode back itself.
  const char done = 'D';
  ASSERT_EQ(write(pipe, &done, 1), 1);
  close(pipe);
  EXPECT_EQ(WaitExit(pid), 0);

  // The game's end without a word (its pipe closes as the process dies): the
  // guardian tries to restore; the CRTC is not there, so it reports failure.
  pid = StartGuardian(display, pipe);
  ASSERT_GT(pid, 0);
  // A Ctrl-C for the whole group does not stop it from doing its work.
  QDeadlineTimer ready(30000);
  while (!IgnoresInterrupt(pid) && !ready.hasExpired()) QThread::msleep(10);
  kill(pid, SIGINT);
  close(pipe);
  EXPECT_EQ(WaitExit(pid), 1);
}

}  // namespace
