// Descriptors that own themselves and the one write loop, and the scope
// flags that nest.

#include "framework/files/FileDescriptor.h"
#include "framework/base/ScopeGuard.h"
#include "tests/common/NoDisplay.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptorTest, OneOwnerClosesOnceAndAMoveHandsTheDescriptorOn) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int raw = ends[0];
  ::close(ends[1]);
  {
    fw::FileDescriptor first(raw);
    fw::FileDescriptor second(std::move(first));
    EXPECT_FALSE(first.Valid());
    EXPECT_EQ(second.Get(), raw);
    fw::FileDescriptor third;
    third = std::move(second);
    EXPECT_FALSE(second.Valid());
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));

  fw::FileDescriptor missing = fw::FileDescriptor::Open("/nonexistent/veltane", O_RDONLY);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.Close(), 0);
  fw::FileDescriptor root = fw::FileDescriptor::Open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(root);
  EXPECT_TRUE(::fcntl(root.Get(), F_GETFD) & FD_CLOEXEC);
  const int released = root.Release();
  EXPECT_FALSE(root.Valid());
  EXPECT_TRUE(IsOpen(released));
  ::close(released);
}

void NoteSignal(int) {}

// A writer blocked on a full pipe is interrupted by signals (installed
// without SA_RESTART, as a program's own handlers may be): a short write and
// EINTR both happen, and every byte still arrives, in order.
TEST(FileDescriptorTest, WriteAllGoesOnAfterSignalsAndShortWrites) {
  struct sigaction action {}, saved {};
  action.sa_handler = NoteSignal;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &saved), 0);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  fw::FileDescriptor reader(ends[0]), writer(ends[1]);
  std::string bytes(256 * 1024, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);

  std::atomic<bool> done{false};
  bool written = false;
  std::thread thread([&] {
    written = writer.WriteAll(bytes);
    writer.Close();
    done = true;
  });
  const pthread_t handle = thread.native_handle();
  std::string received;
  char buffer[1024];
  for (;;) {
    if (!done) ::pthread_kill(handle, SIGUSR1);
    ::usleep(100);
    const ssize_t n = ::read(reader.Get(), buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  thread.join();
  ::sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_TRUE(written);
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
}

TEST(FileDescriptorTest, AFailedWriteSaysSo) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  fw::FileDescriptor writer(ends[1]);
  ::close(ends[0]);
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &saved);
  errno = 0;
  EXPECT_FALSE(writer.WriteAll("no reader"));
  EXPECT_EQ(errno, EPIPE);
  ::sigaction(SIGPIPE, &saved, nullptr);
}

// A flag set for a scope gets back what it was, so that an inner scope
// ending leaves the outer one's flag standing.
TEST(FlagScopeTest, ScopesNestAndGiveTheFlagBack) {
  bool busy = false;
  {
    const fw::FlagScope outer(busy);
    EXPECT_TRUE(busy);
    {
      const fw::FlagScope inner(busy);
      EXPECT_TRUE(busy);
    }
    EXPECT_TRUE(busy) << "the inner scope took the outer one's flag down";
    {
      const fw::FlagScope cleared(busy, false);
      EXPECT_FALSE(busy);
    }
    EXPECT_TRUE(busy);
  }
  EXPECT_FALSE(busy);
  try {
    const fw::FlagScope during(busy);
    throw 1;
  } catch (int) {
  }
  EXPECT_FALSE(busy);
}

}  // namespace
