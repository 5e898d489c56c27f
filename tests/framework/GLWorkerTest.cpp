#include "framework/system/Application.h"
#include "framework/gl/GLWorker.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// What a work saw of the GL it was given, read on the worker.
struct Seen {
  std::mutex lock;
  std::thread::id thread;
  bool context = false;
  GLint framebuffer = 0;
  GLenum status = 0;
  std::array<int, 4> pixel{};
};

void Look(Seen& seen) {
  const std::lock_guard<std::mutex> hold(seen.lock);
  seen.thread = std::this_thread::get_id();
  seen.context = glGetString(GL_VERSION) != nullptr;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &seen.framebuffer);
  seen.status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  uint8_t px[4] = {};
  glReadPixels(63, 63, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  seen.pixel = {px[0], px[1], px[2], px[3]};
}

// Every way a work ends reaches the main thread once, with what went wrong.
TEST(GLWorker, EveryEndOfTheWorkIsReportedOnTheMainThreadOnce) {
  struct Case {
    const char* name;
    std::function<void(Seen&)> work;
    const char* failure;
  };
  const Case cases[] = {
      {"draws", [](Seen& seen) { Look(seen); }, ""},
      {"raises an error with a text",
       [](Seen& seen) {
         Look(seen);
         throw std::runtime_error("the glyph map was damaged");
       },
       "the glyph map was damaged"},
      {"raises something else", [](Seen&) { throw 42; }, "the work raised an error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    int calls = 0;
    std::optional<std::string> failure;
    std::thread::id reportedOn;
    fw::GLWorker worker([&seen, &c] { c.work(seen); },
                        [&](const std::string& text) {
                          ++calls;
                          failure = text;
                          reportedOn = std::this_thread::get_id();
                        });
    ASSERT_TRUE(fw::Application::RunUntil([&] { return calls > 0; }, 20000));
    // A later turn of the loop brings no second report.
    fw::Application::DoEvents(20);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(*failure, c.failure);
    EXPECT_EQ(reportedOn, std::this_thread::get_id());
    const std::lock_guard<std::mutex> hold(seen.lock);
    if (seen.thread == std::thread::id()) continue;  // the work looked at nothing
    EXPECT_NE(seen.thread, std::this_thread::get_id());
    EXPECT_TRUE(seen.context);
    EXPECT_NE(seen.framebuffer, 0);
    EXPECT_EQ(seen.status, static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(seen.pixel, (std::array<int, 4>{0, 255, 0, 255}));
  }
}

// An owner that waits takes the outcome itself: nothing comes later.
TEST(GLWorker, WaitingTakesTheOutcomeInsteadOfTheReport) {
  for (const bool raises : {false, true}) {
    SCOPED_TRACE(raises ? "raises" : "ends");
    std::atomic<bool> ran{false};
    int calls = 0;
    std::string failure = "not asked";
    {
      fw::GLWorker worker(
          [&] {
            ran = true;
            if (raises) throw std::runtime_error("out of memory");
          },
          [&](const std::string&) { ++calls; });
      failure = worker.Wait();
      fw::Application::DoEvents(50);
    }
    fw::Application::DoEvents(20);
    EXPECT_TRUE(ran);
    EXPECT_EQ(failure, raises ? "out of memory" : "");
    EXPECT_EQ(calls, 0);
  }
}

// The worker has an alternate signal stack, so that an overflow in the
// driver or in the work still leaves a report.
TEST(GLWorker, TheWorkRunsWithASignalStackOfItsOwn) {
  bool enabled = false;
  fw::GLWorker worker(
      [&] {
        stack_t current{};
        enabled = ::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
      },
      [](const std::string&) {});
  EXPECT_EQ(worker.Wait(), "");
  EXPECT_TRUE(enabled);
}

// An owner that goes first waits for the work, and is told nothing after.
TEST(GLWorker, AnOwnerThatGoesFirstWaitsForTheWork) {
  std::atomic<bool> ended{false};
  int calls = 0;
  {
    fw::GLWorker worker(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          ended = true;
        },
        [&](const std::string&) { ++calls; });
  }
  EXPECT_TRUE(ended);
  fw::Application::DoEvents(50);
  EXPECT_EQ(calls, 0);
}

}  // namespace
