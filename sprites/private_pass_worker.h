#pragma once
// A second thread for the pure parts of a large collision pass: one job at
// a time, handed over by Post and closed by Finish. The thread is started
// at the first Post and parked between jobs; the destructor ends it.
//
// A job shares its work with the posting thread (both take work as they
// go), so the poster never waits for the worker to wake: Finish closes a
// job the worker has not taken yet, and waits only for one it is running.
// A job reads nothing anyone may change until Finish returns, and must not
// throw. Used from one thread at a time.

#include <atomic>
#include <cstdint>
#include <thread>
#include <type_traits>

namespace RBGLSprites {

class private_pass_worker {
 public:
  private_pass_worker() = default;
  private_pass_worker(const private_pass_worker&) = delete;
  private_pass_worker& operator=(const private_pass_worker&) = delete;
  ~private_pass_worker();

  // Offers the job, an object called as job() that does not throw, to the
  // worker. It is held by reference, never copied: it stays alive and
  // unchanged until Finish returns. False when no thread could be started,
  // or the process may run on one processor only (as it may when the first
  // job is posted): the poster then does all of the work. Finish the last
  // job first.
  template <class Job>
    requires std::is_nothrow_invocable_r_v<void, Job&>
  bool Post(Job& job) noexcept {
    return PostJob(&job, [](void* held) noexcept { (*static_cast<Job*>(held))(); });
  }
  // Returns once the job posted last can no longer start and has ended;
  // true when the worker ran it. Nothing when no job is open.
  bool Finish() noexcept;

 private:
  // The job with its type taken off: how to run it, and the object.
  using Run = void (*)(void* job) noexcept;
  bool PostJob(void* job, Run run) noexcept;
  void Loop() noexcept;

  std::thread thread_;
  bool failed_ = false;
  bool open_ = false;
  // Written by the poster before it posts, read by the worker once it has
  // taken the job.
  Run run_ = nullptr;
  void* job_ = nullptr;
  std::atomic<bool> quit_{false};
  // Generations: of the job posted last, of the one taken (by the worker,
  // to run it, or by Finish, to close it) and of the one the worker ended.
  std::atomic<uint32_t> posted_{0}, taken_{0}, ended_{0};
};

}  // namespace RBGLSprites
