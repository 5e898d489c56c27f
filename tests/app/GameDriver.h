#pragma once
// Drives the real application and game in the test's own process: the
// application object and its game window on the real content (the built
// resources folder), game time on a test clock that moves one sixtieth of a
// second per drawn frame, the game's random draws seeded, the mouse and the
// keys simulated. Answers the new-high-score window from a timer.

#include "framework/Ref.h"
#include "framework/Timer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Veltane {
class GameScreen;
}

class GameDriver {
 public:
  GameDriver();
  ~GameDriver();
  GameDriver(const GameDriver&) = delete;
  GameDriver& operator=(const GameDriver&) = delete;

  // The application's Open: preferences, sounds, scores, display switch and
  // the game window with the loading screen.
  void Start();

  // The name of the screen on the game surface ("" for none).
  [[nodiscard]] std::string ScreenName() const;
  // The play screen when it is the surface's page.
  [[nodiscard]] fw::Ref<Veltane::GameScreen> Play() const;

  // Runs the event loop until done() holds, for at most maxFrames drawn
  // frames (and a generous real-time limit).
  bool RunUntil(const std::function<bool()>& done, int maxFrames);
  void RunFrames(int frames);
  // Moves the mouse to the playfield point, presses and releases the button
  // over a few frames, then waits up to ten seconds of game time for done().
  bool ClickAndWait(int x, int y, const std::function<bool()>& done);
  // Holds the key for a few frames, then lets it go.
  void PressKey(int code);
  // Points at the nearest harmful bug and clicks every other frame.
  void AimAndFire();

  // From now on a timer types the name into the next new-high-score window
  // and presses "Add Me!".
  void AnswerNewHighScoreWith(std::string name);
  [[nodiscard]] bool HighScoreAnswered() const noexcept { return answered_; }

  // The exit status the game asked to quit with, once it asked.
  [[nodiscard]] std::optional<int> QuitStatus() const noexcept { return quitStatus_; }

 private:
  void Step();
  void GiveTheFocusBack();
  void MoveMouse(double x, double y);

  double now_ = 1.0e6;
  int frames_ = 0;
  int lastTrace_ = -1;
  int idleSteps_ = 0;
  double lastSeen_ = 0;
  bool fireDown_ = false;
  std::optional<int> quitStatus_;
  std::string answerName_;
  bool answered_ = false;
  std::unique_ptr<fw::Timer> answerTimer_;
};
