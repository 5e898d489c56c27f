// The start-up benchmark's mark: only the write end of a pipe the process
// was given is taken, never a file, a socket or a pipe's other end, and the
// variable does not pass on to the program's children.

#include "app/StartupMark.h"

#include "rbgl/RBGLPicture.h"
#include "sprites/RBGLSprite.h"

#include "framework/graphics/Picture.h"

#include "tests/common/NoDisplay.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

// A descriptor of at least 3, closed with the test.
struct Fd {
  int fd = -1;
  explicit Fd(int given) : fd(given >= 0 && given < 3 ? ::fcntl(given, F_DUPFD_CLOEXEC, 3) : given) {
    if (fd != given && given >= 0) ::close(given);
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] std::string Text() const { return std::to_string(fd); }
};

std::string TempPath(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/veltane-mark-" + std::to_string(::getpid()) + "-" + name;
}

TEST(StartupMarkTest, OnlyThePipesWriteEndIsTaken) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const Fd reading(ends[0]), writing(ends[1]);
  const std::string file = TempPath("file");
  const Fd written(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  const Fd both(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  ::unlink(file.c_str());
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const Fd socketEnd(pair[0]), otherSocketEnd(pair[1]);
  const std::string fifo = TempPath("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Fd fifoBoth(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  const Fd fifoWriting(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  ::unlink(fifo.c_str());
  ASSERT_GE(writing.fd, 3);
  ASSERT_GE(written.fd, 3);
  ASSERT_GE(fifoWriting.fd, 3);
  const int closed = ::dup(writing.fd);
  ::close(closed);

  struct Case {
    const char* what;
    std::string text;
    int taken;
  } cases[] = {
      {"a pipe's write end", writing.Text(), writing.fd},
      {"a FIFO opened for writing", fifoWriting.Text(), fifoWriting.fd},
      {"a pipe's read end", reading.Text(), -1},
      {"a file opened for writing", written.Text(), -1},
      {"a file opened for reading and writing", both.Text(), -1},
      {"a socket", socketEnd.Text(), -1},
      {"a FIFO opened for reading and writing", fifoBoth.Text(), -1},
      {"a closed descriptor", std::to_string(closed), -1},
      {"standard error", "2", -1},
      {"past the range", "1025", -1},
      {"negative", "-" + writing.Text(), -1},
      {"trailing text", writing.Text() + "x", -1},
      {"no number", "pipe", -1},
      {"empty", "", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(StartupMark::Accept(c.text.c_str()), c.taken) << c.what << ": " << c.text;
  EXPECT_EQ(StartupMark::Accept(nullptr), -1);
  // Looking changes nothing: the file is not written to nor closed.
  EXPECT_EQ(::fcntl(written.fd, F_GETFD) >= 0, true);
  struct stat st {};
  ASSERT_EQ(::fstat(written.fd, &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

TEST(StartupMarkTest, TheGivenPipeIsKeptFromChildrenAndTheVariableRemoved) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const Fd reading(ends[0]), writing(ends[1]);
  ASSERT_EQ(::fcntl(writing.fd, F_SETFD, 0), 0) << "as a child inherits it";
  ::setenv("VELTANE_STARTUP_MARK_FD", writing.Text().c_str(), 1);
  EXPECT_EQ(StartupMark::Descriptor(), -1) << "nothing before it is taken";
  EXPECT_EQ(StartupMark::TakeInherited(), writing.fd);
  EXPECT_EQ(StartupMark::Descriptor(), writing.fd);
  EXPECT_EQ(std::getenv("VELTANE_STARTUP_MARK_FD"), nullptr);
  EXPECT_NE(::fcntl(writing.fd, F_GETFD) & FD_CLOEXEC, 0);
  // Taken once: a later change of the variable changes nothing.
  ::setenv("VELTANE_STARTUP_MARK_FD", "9", 1);
  EXPECT_EQ(StartupMark::TakeInherited(), writing.fd);
  ::unsetenv("VELTANE_STARTUP_MARK_FD");
}

// The long-game benchmark's read-out: each SIGUSR1 writes the live counts
// as they stand on the pipe, sprites and pictures counted in and out as
// they are made and go; nothing is written or raised once nobody reads.
TEST(StartupMarkTest, TheSignalWritesTheLiveCountsOnThePipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Fd reading(ends[0]), writing(ends[1]);
  ASSERT_TRUE(StartupMark::AnswerLiveCounts(writing.fd));
  EXPECT_FALSE(StartupMark::AnswerLiveCounts(writing.fd)) << "one pipe for the process";
  // The mark closes its descriptor once the menu is out: the counts go on.
  ::close(writing.fd);
  writing.fd = -1;

  struct Counts {
    long sprites = -1, pictures = -1, glpictures = -1, textures = -1;
  };
  auto ask = [&] {
    Counts c;
    ::raise(SIGUSR1);
    pollfd waiting{reading.fd, POLLIN, 0};
    char line[200] = {};
    if (::poll(&waiting, 1, 5000) != 1 || ::read(reading.fd, line, sizeof line - 1) <= 0) return c;
    EXPECT_EQ(std::string(line).back(), '\n') << line;
    EXPECT_EQ(std::sscanf(line, "live sprites %ld pictures %ld glpictures %ld textures %ld\n", &c.sprites, &c.pictures,
                          &c.glpictures, &c.textures),
              4)
        << line;
    return c;
  };
  const Counts before = ask();
  EXPECT_EQ(before.sprites, RBGLSprites::RBGLSprite::Live());
  EXPECT_EQ(before.pictures, fw::Picture::Live());
  EXPECT_EQ(before.textures, RBGL::RBGLPicture::LiveTextures());
  {
    const auto sprites = std::vector{fw::New<RBGLSprites::RBGLSprite>(), fw::New<RBGLSprites::RBGLSprite>()};
    const auto picture = fw::New<fw::Picture>(4, 4);
    const auto gl = fw::New<RBGL::RBGLPicture>(picture, RBGL::RBGLPictureOptions{});
    const Counts during = ask();
    EXPECT_EQ(during.sprites, before.sprites + 2);
    EXPECT_GE(during.pictures, before.pictures + 1);
    EXPECT_EQ(during.glpictures, before.glpictures + 1);
  }
  const Counts after = ask();
  EXPECT_EQ(after.sprites, before.sprites);
  EXPECT_EQ(after.pictures, before.pictures);
  EXPECT_EQ(after.glpictures, before.glpictures);

  // The reader gone, the signal leaves the process alone (no SIGPIPE).
  ::close(reading.fd);
  reading.fd = -1;
  ::raise(SIGUSR1);
  SUCCEED();
}

}  // namespace
