#pragma once
// A stand-alone canvas control for one sprite scene: its main view is a
// sprite view, whose operations and settings the control offers as its own
// and whose notifications (the frame step, timer actions, collisions, the
// paint steps) it hears as the view's SpriteViewHost and turns into its own
// events. The backdrop
// is the control's, painted by the main view under its sprites.
//
// Run either hands the view to the engine's shared frame clock and returns
// (Asyncronous), or runs a blocking frame loop of its own until Stop. The
// blocking loop lets the event loop turn between frames, so the window
// stays responsive; it sleeps rather than spins while it waits for the next
// frame, and Running reads False once Run has returned, also by an error.
//
// Made with fw::New and held through fw::Ref, like every canvas. Main
// thread only.

#include "sprites/SpriteViewHost.h"

#include "rbgl/RBGLCanvas.h"

#include "framework/base/Event.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RBGLSprites {

class RBGLSprite;
class RBGLSpriteView;

class RBGLSpriteSurface : public RBGL::RBGLCanvas, public SpriteViewHost {
 public:
  explicit RBGLSpriteSurface(const fw::Ref<fw::Window>& window);
  ~RBGLSpriteSurface() override;

  // False: Run blocks in its own frame loop; True: Run starts the shared
  // frame clock and returns.
  bool Asyncronous = false;

  // The main view's settings.
  [[nodiscard]] bool ClickToStop();
  void SetClickToStop(bool value);
  [[nodiscard]] bool DebugCollisions();
  void SetDebugCollisions(bool value);
  [[nodiscard]] int64_t Depth() const noexcept { return 32; }
  void SetDepth(int64_t) noexcept {}
  [[nodiscard]] double FrameSpeed();
  void SetFrameSpeed(double value);
  [[nodiscard]] bool Running();
  [[nodiscard]] double ScrollX();
  void SetScrollX(double value);
  [[nodiscard]] double ScrollY();
  void SetScrollY(double value);
  [[nodiscard]] int64_t SpriteCount();
  [[nodiscard]] int64_t SurfaceLeft() const { return Left(); }
  [[nodiscard]] int64_t SurfaceTop() const { return Top(); }
  [[nodiscard]] int64_t SurfaceWidth() const { return fw::Canvas::Width(); }
  [[nodiscard]] int64_t SurfaceHeight() const { return fw::Canvas::Height(); }
  void SetSurfaceLeft(int64_t value) { SetLeft(static_cast<int>(value)); }
  void SetSurfaceTop(int64_t value) { SetTop(static_cast<int>(value)); }
  void SetSurfaceWidth(int64_t value) { fw::Canvas::SetWidth(static_cast<int>(value)); }
  void SetSurfaceHeight(int64_t value) { fw::Canvas::SetHeight(static_cast<int>(value)); }
  [[nodiscard]] int64_t TileWidth();
  void SetTileWidth(int64_t value);
  [[nodiscard]] int64_t TileHeight();
  void SetTileHeight(int64_t value);
  [[nodiscard]] double TimePassed();
  void SetTimePassed(double value);
  // The main view.
  [[nodiscard]] fw::Ref<RBGLSpriteView> View();

  // Stops the main view's clock; the control stays, and a blocking run
  // goes on.
  virtual void Close();
  virtual void Attach(const fw::Ref<RBGLSprite>& sprite);
  virtual void Clear();
  [[nodiscard]] virtual fw::Ref<RBGLSprite> FindSprite(int64_t x, int64_t y, int64_t width, int64_t height);
  [[nodiscard]] virtual std::vector<fw::Ref<RBGLSprite>> FindSprites(int64_t x, int64_t y, int64_t width,
                                                                     int64_t height);
  // The key state by the platform's virtual key code.
  [[nodiscard]] virtual bool KeyTest(int64_t key);
  // A new sprite with the picture at (x, y), attached through Attach.
  virtual fw::Ref<RBGLSprite> NewSprite(const fw::Ref<fw::Picture>& picture, int64_t x, int64_t y);
  virtual void Remove(const fw::Ref<RBGLSprite>& sprite);
  virtual void Run();
  virtual void Scroll(int64_t dx, int64_t dy);
  virtual void Stop();
  // One frame step of the main view, its time step measured.
  virtual void Update();

  // Whether the named event of this class is handled.
  [[nodiscard]] bool IsEventImplemented(const std::string& name) const override;

  // Events (they hide the canvas's Open and Paint, which the class handles).
  fw::Event<void()> Open;
  fw::Event<void(double dt)> NextFrame;
  // A view timer ran out; True keeps it.
  fw::Event<bool(const fw::Variant& tag)> Action;
  fw::Event<void(const fw::Ref<RBGLSprite>& a, const fw::Ref<RBGLSprite>& b)> Collision;
  // Raised once per cell of the tile grid, with a target clipped to the
  // cell and the cell's column and row in world tile coordinates.
  fw::Event<void(const fw::Ref<RBGL::RBGLGraphics>& g, int64_t column, int64_t row)> PaintTile;
  fw::Event<void(const fw::Ref<RBGL::RBGLGraphics>& g)> PaintOverlay;
  // Raised when the main view paints, after the backdrop and before the
  // tiles and sprites.
  fw::Event<void(const fw::Ref<RBGL::RBGLGraphics>& g)> Paint;
  // Notifications of other views by name.
  fw::Event<bool(const std::string& name, const fw::Ref<RBGL::RBGLView>& view, const std::vector<fw::Variant>& args)>
      ChildEvent;

 protected:
  // The main view's notifications.
  void SpriteViewNextFrame(double dt) override;
  bool SpriteViewAction(const fw::Variant& tag) override;
  void SpriteViewCollisions(const Collisions& pairs) override;
  void SpriteViewPaint(const fw::Ref<RBGL::RBGLGraphics>& g) override;
  void SpriteViewPaintTiles(const fw::Ref<RBGL::RBGLGraphics>& g) override;
  void SpriteViewPaintOverlay(const fw::Ref<RBGL::RBGLGraphics>& g) override;

  virtual bool Event_ChildEvent(const std::string& name, const fw::Ref<RBGL::RBGLView>& view,
                                const std::vector<fw::Variant>& args);
  virtual void Event_CanvasPaint(const fw::Ref<RBGL::RBGLGraphics>& g);
  virtual void Event_CanvasOpen();

  [[nodiscard]] fw::Ref<RBGL::RBGLView> private_create_main_view() override;
  // Draws nothing: the main view paints the backdrop.
  void private_draw_backdrop(const fw::Ref<RBGL::RBGLGraphics>& g, const fw::Ref<fw::Picture>& backdrop) override;

 private:
  // The tests look at the running flag.
  friend struct RBGLSpriteSurfaceTestPeer;

  [[nodiscard]] bool private_running() const noexcept { return private_running_; }
  void private_paint_tiles(const fw::Ref<RBGL::RBGLGraphics>& g);
  bool private_running_ = false;
};

}  // namespace RBGLSprites
