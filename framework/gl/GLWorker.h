#pragma once
// GL work done on a thread of its own, beside the main thread: the thread
// has a GL context of its own, current on a small framebuffer object whose
// colour is kept as the surfaces keep their frames (8-bit RGBA), so that
// what it draws takes the same paths in the driver as the surfaces'
// drawing. Its objects are its own: nothing it makes is seen by another
// context. A software GL driver keeps the code it generates for a drawing
// state in its on-disk cache, so a state drawn here first is found there
// when a surface draws it, instead of being generated on the main thread.
//
// Made and destroyed on the main thread, with the application made. The
// worker makes its surface and context itself: the first context of the
// process loads and starts the GL driver, which is then off the main
// thread too.

#include <functional>
#include <memory>
#include <string>

namespace fw {

class GLWorker final {
 public:
  // Starts work on the worker. When it has ended, finished is called on
  // the main thread, on a turn of the event loop, with an empty text when
  // the work ran to its end and else with what went wrong (no context could
  // be made or made current, the framebuffer was refused, the work raised).
  // It is not called when the worker is destroyed first.
  GLWorker(std::function<void()> work, std::function<void(const std::string& failure)> finished);
  // Waits for the work to end.
  ~GLWorker();
  GLWorker(const GLWorker&) = delete;
  GLWorker& operator=(const GLWorker&) = delete;

  // Waits for the work to end; its failure as finished is given it (empty
  // when it ran to its end). finished is then not called.
  std::string Wait();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace fw
