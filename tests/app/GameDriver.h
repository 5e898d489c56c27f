#pragma once
// Drives the real application and game in the test's own process: the
// application object and its game window on the real content (the built
// resources folder), game time on a test clock that moves one sixtieth of a
// second per step, each step one frame of every running screen (the frame
// clock is stepped by hand, never by its timer), the game's random draws
// seeded, the mouse and the keys simulated: the same steps play the same
// game however busy the machine. Answers the new-high-score window from a
// timer.

#include "framework/base/Ref.h"
#include "framework/system/Timer.h"

#include <cstdint>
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

  // Runs the event loop until done() holds, for at most maxFrames frames
  // (and a generous real-time limit).
  bool RunUntil(const std::function<bool()>& done, int maxFrames);
  void RunFrames(int frames);
  // Moves the mouse to the playfield point, presses and releases the button
  // over a few frames, then waits up to ten seconds of game time for done().
  bool ClickAndWait(int x, int y, const std::function<bool()>& done);
  // Holds the key for a few frames, then lets it go.
  void PressKey(int code);
  // Plays one frame as a steady player would: moves the pointer at a hand's
  // speed towards the harmful bug on the playfield nearest to it and swats
  // when over it, at most every 0.4 s.
  void AimAndFire();

  // From now on a timer types the name into the next new-high-score window
  // and presses "Add Me!".
  void AnswerNewHighScoreWith(std::string name);
  [[nodiscard]] bool HighScoreAnswered() const noexcept { return answered_; }

  // A digest of the play screen's state (its clock, health, points and
  // every bug's place); 0 off the play screen.
  [[nodiscard]] uint64_t PlayFingerprint() const;
  [[nodiscard]] int Frames() const noexcept { return frames_; }

  // The exit status the game asked to quit with, once it asked.
  [[nodiscard]] std::optional<int> QuitStatus() const noexcept { return quitStatus_; }

 private:
  void Step();
  void GiveTheFocusBack();
  void MoveMouse(double x, double y);

  double now_ = 1.0e6;
  int frames_ = 0;
  int lastTrace_ = -1;
  bool fireDown_ = false;
  int sinceSwat_ = 0;
  double aimX_ = 400;
  double aimY_ = 300;
  std::optional<int> quitStatus_;
  std::string answerName_;
  bool answered_ = false;
  std::unique_ptr<fw::Timer> answerTimer_;
};
