/*
 * Joins a canvas control to its main sprite view in both directions. Settings and sprite
 * operations go down through View(), so the scene's state lives in the view, while the events and
 * the flag of a blocking run live here. Notifications come back up through the SpriteView methods:
 * in a frame step NextFrame, then Action, then Collision; in a painting Paint, PaintTile and
 * PaintOverlay, with the sprites drawn before the overlay. The main view must exist before the
 * forwarders are used.
 */
#include "sprites/RBGLSpriteSurface.h"

#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteView.h"
#include "sprites/RBGLSprites_p.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"

#include "framework/system/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/system/Keyboard.h"
#include "framework/base/System.h"

#include <algorithm>
#include <cmath>

namespace RBGLSprites {

namespace {

// Run's frame times are in ticks of a sixtieth of a second, about 16.67 ms each.
constexpr double kMicrosecondsPerTick = 1000000.0 / 60.0;

}  // namespace

// The qualified names matter: this class's own Open, Paint and ChildEvent hide the canvas's.
// Unqualified, the handlers would land in the events meant for the host, and Event_CanvasOpen
// would raise itself without end.
RBGLSpriteSurface::RBGLSpriteSurface(const fw::Ref<fw::Window>& window) : RBGL::RBGLCanvas(window) {
  RBGL::RBGLCanvas::Open = [this] { Event_CanvasOpen(); };
  RBGL::RBGLCanvas::Paint = [this](const fw::Ref<RBGL::RBGLGraphics>& g) { Event_CanvasPaint(g); };
  RBGL::RBGLCanvas::ChildEvent = [this](const std::string& name, const fw::Ref<RBGL::RBGLView>& view,
                                        const std::vector<fw::Variant>& args) {
    return Event_ChildEvent(name, view, args);
  };
}

RBGLSpriteSurface::~RBGLSpriteSurface() = default;

// Nil while the canvas has no main view; a main view of another type throws.
fw::Ref<RBGLSpriteView> RBGLSpriteSurface::View() {
  fw::Ref<RBGL::RBGLView> view = RBGL::RBGLCanvas::View();
  if (view.IsNil()) return {};
  auto sprites = view.As<RBGLSpriteView>();
  if (sprites.IsNil()) throw fw::IllegalCastException();
  return sprites;
}

// shared_from_this needs a shared owner, so this cannot run from the constructor.
fw::Ref<RBGL::RBGLView> RBGLSpriteSurface::private_create_main_view() {
  return fw::New<RBGLSpriteView>(fw::Ref<RBGL::RBGLCanvas>(shared_from_this()));
}

void RBGLSpriteSurface::private_draw_backdrop(const fw::Ref<RBGL::RBGLGraphics>&, const fw::Ref<fw::Picture>&) {}

void RBGLSpriteSurface::Event_CanvasOpen() {
  // Set before Open is raised, so that a handler can choose another colour.
  private_context()->SetClearColor(RBGL::RBGLColor(0, 0, 0, 255));
  Open();
}

void RBGLSpriteSurface::Event_CanvasPaint(const fw::Ref<RBGL::RBGLGraphics>& g) {
  // The view tree tells the canvas before the main view paints as well;
  // only the main view's own Paint step, after its backdrop, reaches the host.
  fw::Ref<RBGL::RBGLView> view = RBGL::RBGLCanvas::View();
  auto sprites = view.As<RBGLSpriteView>();
  // The view holds this flag while private_paint_under raises its Paint step; a canvas Paint at
  // another moment is dropped.
  if (sprites && sprites->private_in_paint_event()) Paint(g);
}

bool RBGLSpriteSurface::Event_ChildEvent(const std::string& name, const fw::Ref<RBGL::RBGLView>& view,
                                         const std::vector<fw::Variant>& args) {
  // The main view tells its surface through SpriteViewHost; what comes by
  // name is another view's.
  return ChildEvent(name, view, args);
}

void RBGLSpriteSurface::SpriteViewNextFrame(double dt) { NextFrame(dt); }

bool RBGLSpriteSurface::SpriteViewAction(const fw::Variant& tag) { return Action(tag); }

// Comes once per step, after the view has asked all its pairs and the sprites have had their own
// Collided calls. A handler that removes a sprite therefore does not stop later pairs with it from
// being raised.
void RBGLSpriteSurface::SpriteViewCollisions(const Collisions& pairs) {
  for (const auto& [a, b] : pairs) Collision(a, b);
}

void RBGLSpriteSurface::SpriteViewPaint(const fw::Ref<RBGL::RBGLGraphics>& g) { Paint(g); }

void RBGLSpriteSurface::SpriteViewPaintTiles(const fw::Ref<RBGL::RBGLGraphics>& g) { private_paint_tiles(g); }

void RBGLSpriteSurface::SpriteViewPaintOverlay(const fw::Ref<RBGL::RBGLGraphics>& g) { PaintOverlay(g); }

void RBGLSpriteSurface::private_paint_tiles(const fw::Ref<RBGL::RBGLGraphics>& g) {
  // Read once, so a handler that changes the tile size does not alter the cells of this walk.
  const int64_t tw = TileWidth(), th = TileHeight();
  if (tw < 1 || th < 1) return;
  // Without a handler the walk would make a clipped target per cell for nothing.
  if (!PaintTile.IsImplemented()) return;
  RBGL::RBGLGraphics& target = *g;
  private_walk_tile_grid(ScrollX(), ScrollY(), tw, th, SurfaceWidth(), SurfaceHeight(),
                         [&](int64_t left, int64_t top, int64_t column, int64_t row) {
                           PaintTile(target.Clip(left, top, tw, th), column, row);
                         });
}

bool RBGLSpriteSurface::ClickToStop() { return View()->ClickToStop; }
void RBGLSpriteSurface::SetClickToStop(bool value) { View()->ClickToStop = value; }
bool RBGLSpriteSurface::DebugCollisions() { return View()->DebugCollisions; }
void RBGLSpriteSurface::SetDebugCollisions(bool value) { View()->DebugCollisions = value; }
double RBGLSpriteSurface::FrameSpeed() { return View()->FrameSpeed; }
void RBGLSpriteSurface::SetFrameSpeed(double value) { View()->FrameSpeed = value; }
// Either kind of run counts: the blocking loop's flag or the view's clock.
bool RBGLSpriteSurface::Running() { return private_running_ || View()->Running(); }
double RBGLSpriteSurface::ScrollX() { return View()->ScrollX; }
void RBGLSpriteSurface::SetScrollX(double value) { View()->ScrollX = value; }
double RBGLSpriteSurface::ScrollY() { return View()->ScrollY; }
void RBGLSpriteSurface::SetScrollY(double value) { View()->ScrollY = value; }
int64_t RBGLSpriteSurface::SpriteCount() { return View()->SpriteCount(); }
int64_t RBGLSpriteSurface::TileWidth() { return View()->TileWidth; }
void RBGLSpriteSurface::SetTileWidth(int64_t value) { View()->TileWidth = value; }
int64_t RBGLSpriteSurface::TileHeight() { return View()->TileHeight; }
void RBGLSpriteSurface::SetTileHeight(int64_t value) { View()->TileHeight = value; }
// The sum of the time steps, not wall time: with a MaxTimeStep of 0.1, a measured pause of 2
// seconds adds 0.1.
double RBGLSpriteSurface::TimePassed() { return View()->RunTime; }
void RBGLSpriteSurface::SetTimePassed(double value) { View()->RunTime = value; }

void RBGLSpriteSurface::Close() { View()->Stop(); }
void RBGLSpriteSurface::Attach(const fw::Ref<RBGLSprite>& sprite) { View()->Attach(sprite); }
void RBGLSpriteSurface::Clear() { View()->Clear(); }

// Searches from the end of the view's list, so a sprite newly added there counts as topmost until
// the next re-sort. Width and height both 0 test a point.
fw::Ref<RBGLSprite> RBGLSpriteSurface::FindSprite(int64_t x, int64_t y, int64_t width, int64_t height) {
  return View()->FindSprite(x, y, width, height);
}

std::vector<fw::Ref<RBGLSprite>> RBGLSpriteSurface::FindSprites(int64_t x, int64_t y, int64_t width,
                                                                int64_t height) {
  return View()->FindSprites(x, y, width, height);
}

bool RBGLSpriteSurface::KeyTest(int64_t key) { return fw::Keyboard::AsyncKeyDown(key); }

fw::Ref<RBGLSprite> RBGLSpriteSurface::NewSprite(const fw::Ref<fw::Picture>& picture, int64_t x, int64_t y) {
  return View()->NewSprite(picture, x, y);
}

// The sprite must not be null; one in another view is left alone. The list entry stays until the
// re-sort in the view's step.
void RBGLSpriteSurface::Remove(const fw::Ref<RBGLSprite>& sprite) { View()->Remove(sprite); }
void RBGLSpriteSurface::Scroll(int64_t dx, int64_t dy) { View()->Scroll(dx, dy); }

void RBGLSpriteSurface::Stop() {
  // Only ends the blocking loop at its next test of the flag; the handler that called Stop still
  // runs to its end.
  private_running_ = false;
  View()->Stop();
}

// Exactly -1 asks the view to measure the step; another value would be taken as seconds.
void RBGLSpriteSurface::Update() { View()->Update(-1); }

void RBGLSpriteSurface::Run() {
  // Also keeps a handler inside the blocking loop from starting a second loop within it.
  if (Running()) return;
  if (Asyncronous) {
    View()->Run();
    return;
  }
  // Hold the control for the whole run: a handler may let go of it.
  std::shared_ptr<RBGL::RBGLCanvas> self = shared_from_this();
  private_running_ = true;
  // However the run ends, by Stop or by an error, it is over.
  struct Over {
    bool& running;
    ~Over() { running = false; }
  } over{private_running_};
  // Without this the first measured step would include the time since the view's last update,
  // perhaps a long pause.
  View()->private_set_last_update(fw::System::Microseconds());
  fw::Application::DoEvents(0);
  while (private_running_) {
    // Taken before Update, so the work of the frame counts towards its length. A late frame is not
    // made up for: the next one starts from its own t0.
    const double t0 = static_cast<double>(fw::System::Ticks());
    Update();
    if (!private_running_) break;
    // The event loop turns at least once a frame, and sleeps in its wait
    // for events while the next frame is not yet due.
    for (;;) {
      // FrameSpeed is read again on each turn, so a change takes effect during the current wait.
      const double due = t0 + FrameSpeed();
      const double now = static_cast<double>(fw::System::Ticks());
      const double waitMs = (due - now) * kMicrosecondsPerTick / 1000.0;
      // With FrameSpeed 2 and no tick gone, 33.3 ms rounds up to 34 and is cut to 16, so the flag
      // and the due time are looked at again before the frame is due. Rounding up keeps a fraction
      // of a millisecond from becoming a wait of 0 that spins; a late frame gives 0 and still
      // handles events.
      fw::Application::DoEvents(static_cast<int>(std::clamp(std::ceil(waitMs), 0.0, 16.0)));
      if (!private_running_) return;
      if (due <= static_cast<double>(fw::System::Ticks())) break;
    }
  }
}

bool RBGLSpriteSurface::IsEventImplemented(const std::string& name) const {
  // Must ask this class's events: the constructor fills the canvas's Open, Paint and ChildEvent,
  // which would read as implemented even with no handler from the host.
  if (name == "Open") return Open.IsImplemented();
  if (name == "NextFrame") return NextFrame.IsImplemented();
  if (name == "Action") return Action.IsImplemented();
  if (name == "Collision") return Collision.IsImplemented();
  if (name == "PaintTile") return PaintTile.IsImplemented();
  if (name == "PaintOverlay") return PaintOverlay.IsImplemented();
  if (name == "Paint") return Paint.IsImplemented();
  if (name == "ChildEvent") return ChildEvent.IsImplemented();
  return RBGL::RBGLCanvas::IsEventImplemented(name);
}

}  // namespace RBGLSprites
