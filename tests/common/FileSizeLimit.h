#pragma once
// Writes that fail part way, as on a full disk, for every user (root too):
// while the object lives, no file of the process may grow past `bytes`, and
// a write that would is refused (EFBIG) instead of raising SIGXFSZ.

#include <csignal>
#include <cstddef>
#include <sys/resource.h>

namespace veltanetest {

class FileSizeLimit final {
 public:
  explicit FileSizeLimit(std::size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved_;
    tiny.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

}  // namespace veltanetest
