/*
 * Drives a worker thread that pauses itself with a numbered reason and stays paused until the
 * interface side finishes that reason and resumes it. A test gives a ThreadTVX a Run body, starts
 * it and then runs the application loop through RunUntil, so the polling happens on the test's own
 * thread. Body and poll share the test's locals by reference, and these must therefore outlive the
 * worker. The later tests cover a file search carried out while the worker is paused, and the
 * stopping of workers that have not ended by themselves.
 */
#include "core/ThreadTVX.h"

#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"
#include "framework/base/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using States = fw::Thread::ThreadStates;

// The interface side of the pause protocol: polls the worker like the
// window's repeating timer does, and records each pause it handles.
struct Poller {
  // Holds one entry per poll that meets an unfinished pause, so a pause that takes several polls
  // to finish is listed several times.
  std::vector<int64_t> handled;
  // When set, it takes over the whole duty of ending the pause. If it neither finishes the reason
  // nor resumes the worker, the next poll calls it again.
  std::function<void(ThreadTVX&)> onPause;

  // The time limit turns a worker that is stuck into a failed test instead of a hang.
  bool RunUntilEnded(ThreadTVX& w, int ms = 5000) {
    return fw::Application::RunUntil(
        [&] {
          // The state alone is not enough: a poll can still see Paused after Resume, and the flag
          // keeps the same pause from being handled twice.
          if (w.ThreadState() == States::Paused && !w.PauseReasonFinished) {
            handled.push_back(w.PauseReason);
            if (onPause) {
              onPause(w);
            } else {
              // Set before Resume. A resumed worker may reach its next pause at once, and a late
              // write would mark that new pause as handled.
              w.PauseReasonFinished = true;
              w.Resume();
            }
          }
          return w.ThreadState() == States::NotRunning;
        },
        ms);
  }
};

class ThreadTVXTest : public ::testing::Test {
 protected:
  // The clock a test installs refers to its locals, so it has to be gone before another test asks
  // for the time.
  void TearDown() override { fw::System::SetClock({}); }
};

TEST_F(ThreadTVXTest, NewWorkerAndWorkerWithoutBody) {
  ThreadTVX w;
  EXPECT_TRUE(w.Fresh);
  EXPECT_FALSE(w.Finished);
  EXPECT_EQ(w.PauseReason, 0);
  EXPECT_FALSE(w.PauseReasonFinished);
  EXPECT_TRUE(w.SpotlightResults.empty());

  w.Start();
  Poller p;
  ASSERT_TRUE(p.RunUntilEnded(w));
  EXPECT_FALSE(w.Fresh);
  EXPECT_TRUE(w.Finished);
}

TEST_F(ThreadTVXTest, BodyThatRaisesLeavesFinishedFalse) {
  int reported = 0;
  fw::Application::Current()->UnhandledException = [&](const fw::RuntimeException&) {
    ++reported;
    return true;
  };
  ThreadTVX w;
  w.Run = [] { throw fw::IOException("disk gone"); };
  w.Start();
  Poller p;
  ASSERT_TRUE(p.RunUntilEnded(w));
  EXPECT_FALSE(w.Fresh);
  // Fresh only tells that the worker was started; Finished is what separates a body that returned
  // from one that threw.
  EXPECT_FALSE(w.Finished);
  EXPECT_EQ(reported, 1);
  // The handler refers to the local counter, which is gone once the test returns.
  fw::Application::Current()->UnhandledException.Clear();
}

TEST_F(ThreadTVXTest, InterfaceUpdatesAreThrottledOnTheMicrosecondClock) {
  // Time stands still unless the body moves it, so the result does not depend on the speed of the
  // machine.
  double now = 1'000'000.0;
  fw::System::SetClock([&] { return now; });
  std::vector<int> pausedAt;
  ThreadTVX w;
  // Names the call about to be made. The poll copies it while the worker is paused, so pausedAt
  // ends up as the list of calls that paused.
  int step = 0;
  w.Run = [&] {
    step = 1;
    w.RequestGUIUpdate(false);  // the stamp starts at 0: pauses
    now = 1'250'000.0;
    step = 2;
    w.RequestGUIUpdate(false);  // exactly 250,000 later: no pause
    // The stamp is still 1,000,000 from the first pause, because the skipped call did not renew
    // it. The distance is now 250,001 and exceeds the limit; had the skipped call restamped, it
    // would be 1 and nothing would happen here.
    now = 1'250'001.0;
    step = 3;
    w.RequestGUIUpdate(false);  // later: pauses and restamps
    step = 4;
    w.RequestGUIUpdate(true);   // forced: always pauses, restamps
    step = 5;
    w.RequestGUIUpdate(false);  // right after a forced one: nothing
  };
  Poller p;
  p.onPause = [&](ThreadTVX& t) {
    pausedAt.push_back(step);
    t.PauseReasonFinished = true;
    t.Resume();
  };
  w.Start();
  ASSERT_TRUE(p.RunUntilEnded(w));
  EXPECT_EQ(pausedAt, (std::vector<int>{1, 3, 4}));
  // An interface update is an ordinary pause with the reason -1.
  EXPECT_EQ(p.handled, (std::vector<int64_t>{-1, -1, -1}));
  EXPECT_TRUE(w.Finished);
  EXPECT_EQ(w.PauseReason, -1) << "the last reason stays after it was handled";
  EXPECT_TRUE(w.PauseReasonFinished);
}

TEST_F(ThreadTVXTest, PauseForReasonWaitsForTheInterfaceSide) {
  ThreadTVX w;
  bool after = false;
  w.Run = [&] {
    w.LastMajorStatus = "working";
    w.PauseForReason(7);
    after = true;
  };
  w.Start();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return w.ThreadState() == States::Paused; }, 5000));
  EXPECT_EQ(w.PauseReason, 7);
  EXPECT_FALSE(w.PauseReasonFinished);
  EXPECT_EQ(w.LastMajorStatus, "working");
  // Nothing moves it on but the interface side.
  fw::Application::RunUntil([] { return false; }, 100);
  EXPECT_FALSE(after);
  // The poller is created long after the pause began. It looks at the state and waits for no
  // event, so it still finds the pause.
  Poller p;
  ASSERT_TRUE(p.RunUntilEnded(w));
  EXPECT_TRUE(after);
  EXPECT_EQ(p.handled, (std::vector<int64_t>{7}));
}

// The poller treats all reasons alike; a search takes place because onPause calls
// HandlePausedSpotlight.
constexpr int64_t kSearchPause = 42;

TEST_F(ThreadTVXTest, FileSearchPause) {
  // A scope folder, and the process's own home folder for a search without one.
  const std::string home = std::getenv("HOME");
  // The scope lies below the home folder. The case without a scope therefore asks for home.*, a
  // name that just one of these files has, so its result shows where the search looked.
  const std::string scope = home + "/scope";
  std::filesystem::create_directories(scope);
  std::ofstream(scope + "/a.txt") << "a";
  std::ofstream(scope + "/b.md") << "b";
  std::ofstream(home + "/home.txt") << "h";
  struct Case {
    std::string query;
    bool scoped;
    std::vector<std::string> found;  // behind the entry that was there
  } cases[] = {
      {"", true, {}},
      {"   ", true, {}},
      {"name == \"*.txt\"", true, {}},  // not the query language: no search
      {"kMDItemFSName == \"*.txt\"", true, {scope + "/a.txt"}},
      {"kMDItemFSName == \"*.zip\"", true, {}},
      {"kMDItemFSName == \"home.*\"", false, {home + "/home.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    ThreadTVX w;
    // An entry put in beforehand shows that a search appends to the list and does not replace it.
    w.SpotlightResults = {"/already/there"};
    w.Run = [&] {
      // Set before the pause, so that the query is in place when the interface side reads it.
      w.SpotlightQuery = c.query;
      w.PauseForReason(kSearchPause);
    };
    int calls = 0;
    Poller p;
    p.onPause = [&](ThreadTVX& t) {
      // A search pause is handled by HandlePausedSpotlight alone.
      ++calls;
      t.HandlePausedSpotlight(c.scoped ? fw::New<fw::FolderItem>(scope) : nullptr);
    };
    w.Start();
    ASSERT_TRUE(p.RunUntilEnded(w));
    // True for the refused queries as well: it says that the search pause was taken up, not that a
    // search ran.
    EXPECT_TRUE(w.SpotlightBegan);
    EXPECT_TRUE(w.PauseReasonFinished);
    EXPECT_TRUE(w.Finished);
    // A query that cannot be made resumes at once; one that runs is
    // collected on a later poll, once its walk is over.
    const bool made = c.query.find("kMDItem") != std::string::npos;
    // One call starts the walk and a later one collects it. How many polls lie between depends on
    // timing, so only the lower bound is fixed.
    if (made) {
      EXPECT_GE(calls, 2);
    } else {
      EXPECT_EQ(calls, 1);
    }
    std::vector<std::string> expected{"/already/there"};
    expected.insert(expected.end(), c.found.begin(), c.found.end());
    EXPECT_EQ(w.SpotlightResults, expected);
  }
}

TEST_F(ThreadTVXTest, AskedToStopEndsTheSearchWithWhatItFound) {
  const std::string scope = std::string(std::getenv("HOME")) + "/many";
  // The walk may or may not be over by the second poll, which is why the checks below give upper
  // bounds and no exact count.
  for (int i = 0; i < 200; ++i) {
    std::filesystem::create_directories(scope + "/f" + std::to_string(i));
    std::ofstream(scope + "/f" + std::to_string(i) + "/x.txt") << "x";
  }
  ThreadTVX w;
  w.Run = [&] {
    w.SpotlightQuery = "kMDItemFSName == \"*.txt\"";
    w.PauseForReason(kSearchPause);
  };
  int calls = 0;
  Poller p;
  p.onPause = [&](ThreadTVX& t) {
    // Asked to stop on the poll after the walk began: the next call ends it.
    if (++calls == 2) t.AskedToStop = true;
    t.HandlePausedSpotlight(fw::New<fw::FolderItem>(scope));
  };
  w.Start();
  ASSERT_TRUE(p.RunUntilEnded(w));
  EXPECT_TRUE(w.Finished);
  EXPECT_LE(calls, 2);
  EXPECT_LE(w.SpotlightResults.size(), 200u);
  for (const std::string& path : w.SpotlightResults) EXPECT_TRUE(path.ends_with("/x.txt")) << path;
}

TEST_F(ThreadTVXTest, WorkersLeftBehindAreResumedAndStopped) {
  bool unwound = false;
  // Its destructor shows that stopping a paused worker unwinds the stack of its body, so objects
  // living there are still destroyed.
  struct Flag {
    bool& f;
    ~Flag() { f = true; }
  };
  ThreadTVX paused;
  paused.Run = [&] {
    Flag flag{unwound};
    paused.PauseForReason(1);
  };
  ThreadTVX sleeping;
  sleeping.Run = [] {
    // This body has no end of its own; it can leave the loop only by being stopped.
    for (;;) fw::Thread::Sleep(1000);
  };
  // Never started: stopping all workers has to cope with one that has nothing to stop.
  ThreadTVX idle;
  paused.Start();
  sleeping.Start();
  // Both states must be reached first, or the stop could meet a worker that is still on its way
  // there.
  ASSERT_TRUE(fw::Application::RunUntil(
      [&] { return paused.ThreadState() == States::Paused && sleeping.ThreadState() == States::Sleeping; },
      5000));

  ThreadTVX::StopAllWorkers();
  // Checked without running the loop again, so the workers have to be down by the time
  // StopAllWorkers returns.
  EXPECT_EQ(paused.ThreadState(), States::NotRunning);
  EXPECT_EQ(sleeping.ThreadState(), States::NotRunning);
  EXPECT_EQ(idle.ThreadState(), States::NotRunning);
  EXPECT_TRUE(unwound);
  EXPECT_FALSE(paused.Finished);
}

TEST_F(ThreadTVXTest, AWorkerThatStopsAllWorkersStopsItselfLast) {
  ThreadTVX quitter;  // known before the paused one, so it would come first
  ThreadTVX paused;
  paused.Run = [&] { paused.PauseForReason(1); };
  bool quitterWentOn = false;
  quitter.Run = [&] {
    // Control does not come back from this call: the paused worker is stopped first, then the
    // caller is unwound from here.
    ThreadTVX::StopAllWorkers();
    quitterWentOn = true;
  };
  paused.Start();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return paused.ThreadState() == States::Paused; }, 5000));
  quitter.Start();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return quitter.ThreadState() == States::NotRunning; }, 5000));
  EXPECT_EQ(paused.ThreadState(), States::NotRunning);
  EXPECT_FALSE(quitterWentOn);
  EXPECT_FALSE(quitter.Finished);
}

}  // namespace
