// The collision pass's second thread: each posted job runs at most once,
// never after Finish has closed it, and has ended when Finish says it ran.

#include "sprites/private_pass_worker.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

using RBGLSprites::private_pass_worker;

struct Job {
  std::atomic<int> runs{0};
  std::atomic<bool> ended{false};
  // Some work, so that a job still running is seen.
  volatile uint64_t sum = 0;
  void operator()() noexcept {
    runs.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < 100000; ++i) sum = sum + static_cast<uint64_t>(i);
    ended.store(true, std::memory_order_relaxed);
  }
};

TEST(PassWorker, AJobRunsOnceWhenTakenAndNeverWhenClosed) {
  private_pass_worker worker;
  std::vector<std::unique_ptr<Job>> jobs;
  std::vector<bool> ran;
  {
    Job first;
    if (!worker.Post(first)) GTEST_SKIP() << "one processor: no second thread";
    worker.Finish();
  }
  for (int i = 0; i < 1000; ++i) {
    jobs.push_back(std::make_unique<Job>());
    ASSERT_TRUE(worker.Post(*jobs.back()));
    EXPECT_FALSE(worker.Post(*jobs.back())) << "posted over an open job";
    // Now and then the worker has time to take it.
    if (i % 2) {
      for (int yield = 0; yield < 100; ++yield) std::this_thread::yield();
    }
    ran.push_back(worker.Finish());
    if (ran.back()) {
      EXPECT_TRUE(jobs.back()->ended.load()) << "job " << i << " had not ended";
    }
    EXPECT_FALSE(worker.Finish()) << "nothing is open";
  }
  // Later jobs changed nothing of a closed one.
  int taken = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(jobs[i]->runs.load(), ran[i] ? 1 : 0) << "job " << i;
    taken += ran[i] ? 1 : 0;
  }
  EXPECT_GT(taken, 0) << "the worker never took a job";
}

// The worker has an alternate signal stack, so that an overflow in a pass
// still leaves a report.
TEST(PassWorker, TheJobRunsWithASignalStackOfItsOwn) {
  struct Seen {
    std::atomic<bool> enabled{false};
    void operator()() noexcept {
      stack_t current{};
      enabled = ::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
    }
  };
  private_pass_worker worker;
  // Posted until the worker takes one, as Finish may close a job first.
  for (int i = 0; i < 1000; ++i) {
    Seen seen;
    if (!worker.Post(seen)) GTEST_SKIP() << "one processor: no second thread";
    for (int yield = 0; yield < 1000; ++yield) std::this_thread::yield();
    if (!worker.Finish()) continue;
    EXPECT_TRUE(seen.enabled.load());
    return;
  }
  FAIL() << "the worker never took a job";
}

// Ended with a job open, with none, or never used: the destructor ends the
// job and the thread.
TEST(PassWorker, EndsWhateverItIsDoing) {
  Job job;
  {
    private_pass_worker worker;
    if (!worker.Post(job)) GTEST_SKIP() << "one processor: no second thread";
  }
  EXPECT_LE(job.runs.load(), 1);
  EXPECT_EQ(job.runs.load() == 1, job.ended.load());
  {
    private_pass_worker worker;
    ASSERT_TRUE(worker.Post(job));
    worker.Finish();
  }
  { private_pass_worker unused; }
}

}  // namespace
