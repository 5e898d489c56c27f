#pragma once
// The base of every screen of the game: a page of the game surface built
// from one "screen" element of the screens script. It builds the screen's
// backdrop, pictures, buttons and pointer from the element, polls the
// keyboard on every frame and turns new presses into named KeyDown events,
// writes the frame rate into the window title, draws the screen's pictures
// behind or in front of the sprites, plays the screen's music when it is
// shown and keeps the screen's cursor sprite.
//
// A screen without a NextFrame handler of its own sleeps while it is still
// (RBGLSpriteView::IdleWhenStill): its buttons and pointer follow the
// input, which wakes it.
//
// Screens are made only by Screens::LoadScreen, in two steps: fw::New makes
// the object (a subclass installs its handlers in its own constructor), then
// Constructor(node) reads the element and raises CustomLoad. The events
// declared here hide the page's events of the same names, which the base
// handles itself.
//
// Ownership: the screen owns its pictures, buttons and cursor; `credits` and
// `gameover` hold overlays added over it. Main thread only.

#include "game/combat/CursorHost.h"

#include "sprites/SpritePage.h"

#include "framework/base/Event.h"
#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace RBGL {
class RBGLGraphics;
}

namespace Veltane {

class CreditsScreen;
class Cursor;
class GameOverScreen;
class ScreenImage;

class VeltaneScreen : public RBGLSprites::SpritePage, public CursorHost {
 public:
  // The longest time step a screen takes, in seconds.
  static constexpr double kLongestStep = 1.0 / 15.0;

  // The playfield's size; Constructor brings it up to date.
  VeltaneScreen();
  ~VeltaneScreen() override;

  // Builds the screen from its element: size, frame speed, name, backdrop,
  // tile size, pictures, buttons, a new Pointer as cursor, CustomLoad, then
  // the music path. Errors of the readers and loaders reach the caller.
  void Constructor(const fw::Ref<fw::XmlNode>& node);

  [[nodiscard]] std::string Name() const { return private_name; }

  // The cursor sprite, nil for none. Setting another cursor removes the old
  // one from the screen's sprites and attaches the new one.
  [[nodiscard]] fw::Ref<Veltane::Cursor> Cursor() const noexcept override { return mCursor; }
  void SetCursor(const fw::Ref<Veltane::Cursor>& c);

  // Resource path of the screen's music ("music/@path"); empty for none.
  std::string Music;
  // The credits and game-over overlays now added over this screen; nil
  // when there is none.
  fw::Ref<CreditsScreen> credits;
  fw::Ref<GameOverScreen> gameover;

  // The key name of a key code (the original platform's virtual codes);
  // the empty name for codes outside the table.
  [[nodiscard]] static std::string GetKey(int64_t code);
  // Events for the subclasses.
  fw::Event<void(const fw::Ref<fw::XmlNode>& node)> CustomLoad;
  fw::Event<void(const std::string& key)> KeyDown;
  fw::Event<void(double dt)> NextFrame;
  fw::Event<void(const fw::Ref<RBGL::RBGLGraphics>& g)> Paint;
  fw::Event<void(const fw::Ref<RBGL::RBGLGraphics>& g)> PaintOverlay;
  fw::Event<void()> Show;

  // The sprite view's frame step, under the game's guard for its content:
  // whatever the step builds late (a weapon, a power-up, a level, a screen)
  // and refuses with Veltane::Error stops this screen and goes to the
  // surface's ScreenHost::ContentFailed; on no such surface it is raised.
  void Update(double dt) override;

  [[nodiscard]] bool IsEventImplemented(const std::string& name) const override;
  // The page's, with the pictures behind the sprites; nothing when the
  // screen's Paint is handled.
  [[nodiscard]] std::optional<uint64_t> UnderLook() const override;

 protected:
  // Handlers of the page's and the sprite view's events.
  void Event_Paint(const fw::Ref<RBGL::RBGLGraphics>& g) override;
  void Event_NextFrame(double dt) override;
  virtual void Event_KeyDown(const std::string& key);
  virtual void Event_PaintOverlay(const fw::Ref<RBGL::RBGLGraphics>& g);
  virtual void Event_Show();

 private:
  // The tests check the title's wording.
  friend struct VeltaneScreenTestPeer;

  // The window title after a frame step of that length with that many
  // sprites: "60 fps, 12 sprites".
  [[nodiscard]] static std::string private_Title(double seconds, int64_t sprites);

  [[nodiscard]] fw::Ref<VeltaneScreen> Self();

  std::string private_name;
  std::vector<fw::Ref<ScreenImage>> images;
  // Per key code: 0 while up, else the RunTime at which the press was seen.
  std::array<double, 128> keysdown{};
  fw::Ref<Veltane::Cursor> mCursor;
  std::string lastTitle;
};

}  // namespace Veltane
