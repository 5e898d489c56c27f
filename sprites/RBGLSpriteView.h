#pragma once
// A view of the view tree that owns a list of sprites kept in drawing order
// by Priority, a set of view timers, a backdrop, a scroll position and a
// frame clock. Every screen of the game is one. Run hands the view to the
// engine's shared frame clock, which calls Update(-1) once per frame; Update
// is the whole frame: stop keys, measured time step, NextFrame, view timers,
// each sprite's step, the collision pass, the re-sort and the redraw. The
// redraw happens only when the frame would differ from the last one drawn:
// a sprite's look changed (it moved, turned, animated, came or went), the
// view's own placement, scroll or backdrop changed, a view timer ran out,
// or someone asked through Invalidate. The window system's own repaints
// (shown, exposed, resized) reach the canvas directly. Stepping goes on
// every frame either way, so game logic and timers never wait on drawing.
// The
// collision pass places every shape once, when it begins, and asks
// CollidingWith only of pairs whose placed shapes have bounds that meet (a
// sprite without a shape is always asked).
//
// The view holds its sprites strongly; a sprite looks back at its view
// weakly. Detaching a sprite only clears its View: the list drops the entry
// at the re-sort of the next frame step, and every pass skips it until then.
// Sprites may be attached, detached and re-prioritised at any time, also by
// handlers during a step. Views are made with fw::New. Main thread only.
//
// The main view of a sprite surface raises none of its own events: it tells
// its surface, through the surface's SpriteViewHost interface.
//
// Painting, whenever the canvas draws the view: the backdrop (stretched over
// the view, or tiled with the scroll position as its phase), Paint, a
// PaintTile for every cell of the tile grid around the view, every sprite in
// drawing order, then PaintOverlay.
//
// The settled layer: where the first sprites in drawing order are Settled
// and the view can tell what it draws under them (UnderLook), the painting
// keeps its opaque backdrop, what is drawn under the sprites and those
// settled sprites, as the frame shows them, in a copy, and later frames put
// the copy back in place of drawing them all. Settled sprites that came
// since are drawn over it; a settled sprite that changed or went while it
// showed (or anything under them that changed) draws the layer anew. A few
// other sprites among them with nothing but a picture to draw (a boss under
// the splats) are held in the layer too, as they were when it was made;
// once one changes, its box, where it was and where it is, is drawn anew
// over the copy. The pixels are the same either way. When the last painting
// began with the layer over the whole target, a step that follows a step
// that moved something puts the copy back into the target while the
// sprites step (fw::GLSurface::CopyAhead), for the painting to come, which
// then always draws: what is drawn into the target between the step and
// the painting lies over the layer, a clear excepted (the copy is put again).

#include "sprites/RBGLSprite.h"
#include "sprites/SpriteViewHost.h"
#include "sprites/private_settled_layer.h"
#include "sprites/private_timer_list.h"

#include "rbgl/RBGLScreenCopy.h"
#include "rbgl/RBGLView.h"

#include "framework/base/Event.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace RBGLSprites {

class RBGLSpriteSurface;
class private_pair_pass;
class private_sprite_timer;

class RBGLSpriteView : public RBGL::RBGLView {
 public:
  RBGLSpriteView(int64_t width, int64_t height);
  RBGLSpriteView(int64_t left, int64_t top, int64_t width, int64_t height);
  explicit RBGLSpriteView(const fw::Ref<RBGL::RBGLCanvas>& canvas);
  ~RBGLSpriteView() override;

  // When True, a frame step that finds the mouse button down stops the view.
  bool ClickToStop = false;
  // When True, a frame step that finds Command-Q held stops the view. A
  // program whose own quit takes Command-Q switches it off: a view stopped
  // by a press that did not quit would take no input again.
  bool CommandQToStop = true;
  bool DebugCollisions = false;
  // The frame period in ticks of 1/60 s; 0 steps at every frame. The clock
  // takes it at Run, so a change reaches a running view at its next Run.
  double FrameSpeed = 2.0;
  // The longest measured time step in seconds; 0 for no bound. A longer
  // step (the machine stalled) plays as this long: the view slows down for a
  // moment instead of jumping ahead.
  double MaxTimeStep = 0.0;
  // Seconds of frame time: each step adds its time step.
  double RunTime = 0.0;
  double ScrollX = 0.0;
  double ScrollY = 0.0;
  int64_t TileHeight = 64;
  int64_t TileWidth = 64;
  // When True, the view sleeps once it has been still for kStillSteps frame
  // steps in a row: its frame clock stops stepping it at every frame and
  // wakes it at the next input (a key, the mouse, a window coming to the
  // front), at Invalidate, Attach, SetTimer or Run, and otherwise only
  // every kSleepingBeat seconds. Still means: the step drew nothing, no view
  // timer is set, no child view is added, and no sprite has a timer, a
  // property animation or an image sequence playing. Frame time stands
  // still while it sleeps: each step of a sleeping view, and the one that
  // wakes it, counts as one frame. For views whose own handlers only follow
  // the input; anything else that changes with frame time keeps it awake.
  bool IdleWhenStill = false;
  static constexpr int kStillSteps = 3;
  static constexpr double kSleepingBeat = 0.5;

  // Events, raised by the frame step.
  // A view timer ran out; True keeps it for another period.
  fw::Event<bool(const fw::Variant& tag)> Action;
  fw::Event<void(const fw::Ref<RBGLSprite>& a, const fw::Ref<RBGLSprite>& b)> Collision;
  fw::Event<void(double dt)> NextFrame;
  // Raised by the painting (they hide the view tree's own Paint, which the
  // class handles itself): after the backdrop; once per tile cell with a
  // target clipped to the cell and the cell's column and row in world tile
  // coordinates; after the sprites.
  fw::Event<void(const fw::Ref<RBGL::RBGLGraphics>& g)> Paint;
  fw::Event<void(const fw::Ref<RBGL::RBGLGraphics>& g, int64_t column, int64_t row)> PaintTile;
  fw::Event<void(const fw::Ref<RBGL::RBGLGraphics>& g)> PaintOverlay;
  // Whether the named event of this class is handled ("Action",
  // "Collision", "NextFrame", "Paint", "PaintTile", "PaintOverlay").
  [[nodiscard]] bool IsEventImplemented(const std::string& name) const override;

  // Enters a sprite into this view (appended; it takes its place by
  // Priority at the step's re-sort). Nil does nothing. A sprite that still
  // has its entry here (detached and attached again before the next step)
  // keeps that one entry, so it is stepped, tested and drawn once.
  virtual void Attach(const fw::Ref<RBGLSprite>& sprite);
  // Detaches every sprite of this view.
  virtual void Clear();
  // Removes every view timer; inside an Action handler it ends the timer pass.
  virtual void ClearTimers();
  // The topmost sprite of this view at the point (width and height 0) or
  // touching the rectangle, in view coordinates; nil when none.
  [[nodiscard]] virtual fw::Ref<RBGLSprite> FindSprite(int64_t x, int64_t y, int64_t width, int64_t height);
  // All of them, topmost first.
  [[nodiscard]] virtual std::vector<fw::Ref<RBGLSprite>> FindSprites(int64_t x, int64_t y, int64_t width,
                                                                     int64_t height);
  // A new sprite with this image at (x, y) in world coordinates, attached.
  virtual fw::Ref<RBGLSprite> NewSprite(const fw::Ref<fw::Picture>& picture, int64_t x, int64_t y);
  // Detaches the sprite when it belongs to this view. Nil raises
  // NilObjectException.
  virtual void Remove(const fw::Ref<RBGLSprite>& sprite);
  // While the view runs: the frame step draws at its end even when nothing
  // it can see changed (for painting that draws from state of its own).
  // Otherwise the canvas control's Invalidate, as for any view.
  void Invalidate(bool erase) override;
  // Starts and stops the frame clock. Run resets the step's reference point,
  // so a paused view does not jump.
  virtual void Run();
  virtual void Stop();
  virtual void Scroll(int64_t dx, int64_t dy);
  // A view timer: Action(tag) after period seconds of frame time.
  virtual void SetTimer(double period, const fw::Variant& tag);
  // One frame step; dt in seconds, or exactly -1 to measure the time since
  // the last step (or Run) on the microsecond clock, bounded by MaxTimeStep
  // when that is set. An exception from a
  // handler ends the step and reaches the caller.
  virtual void Update(double dt);

  [[nodiscard]] bool Running() const;
  // Whether the view sleeps now (see IdleWhenStill).
  [[nodiscard]] bool Sleeping() const noexcept { return private_still_steps_ >= kStillSteps; }
  void SetRunning(bool running);
  // 60 / FrameSpeed truncated; 0 when FrameSpeed is 0.
  [[nodiscard]] int64_t FrameRate() const noexcept;
  void SetFrameRate(int64_t rate) noexcept;
  // Entries of the sprite list, sprites detached since the last step included.
  [[nodiscard]] int64_t SpriteCount() const noexcept { return static_cast<int64_t>(private_sorted_sprites_.size()); }
  [[nodiscard]] int64_t TimerCount() const noexcept { return private_timers_.Count(); }
  // The view's canvas when that is a sprite surface, else nil.
  [[nodiscard]] fw::Ref<RBGLSpriteSurface> Surface() const;

  // A fingerprint of what the painting draws between the backdrop and the
  // sprites (Paint, PaintTile), or nothing when the view cannot tell: then
  // it keeps no settled layer. Nothing whenever Paint or PaintTile is
  // handled, and for the main view of a surface; a subclass that handles
  // them itself answers for what they draw.
  [[nodiscard]] virtual std::optional<uint64_t> UnderLook() const;

  [[nodiscard]] fw::Ref<fw::Picture> Backdrop() const;
  void SetBackdrop(const fw::Ref<fw::Picture>& picture);
  [[nodiscard]] bool StretchBackdrop() const;
  void SetStretchBackdrop(bool stretch);

  // Holding still while a modal window runs its own event loop: stops the
  // frame clock of every running view, other surfaces' views included, and
  // gives back the clocks it stopped; ResumeFrameClocks runs them again.
  // The views' own last-step stamps are left as they are.
  using FrameClocks = std::vector<fw::Ref<private_sprite_timer>>;
  [[nodiscard]] static FrameClocks HoldFrameClocks();
  static void ResumeFrameClocks(const FrameClocks& clocks);

 protected:
  // The view tree's Paint: the whole painting of the view.
  virtual void Event_Paint(const fw::Ref<RBGL::RBGLGraphics>& g);

  // True while the painting raises (or bubbles) its Paint.
  [[nodiscard]] bool private_in_paint_event() const noexcept { return private_in_paint_event_; }

  // The last painting began with the opaque backdrop (or the layer that
  // holds it) over all of those pixels, and would again now.
  [[nodiscard]] bool private_paints_opaque(const RBGL::RBGLScreenCopy::Region& box) const override;

 private:
  // The surface stamps its main view's steps and paints through it.
  friend class RBGLSpriteSurface;
  // The frame clock wakes a sleeping view when input arrives.
  friend class private_sprite_timer;
  // A sprite's own pair test asks the running collision pass first.
  friend class RBGLSprite;
  // The tests look at the sprite list, the clock and the step stamp.
  friend struct RBGLSpriteViewTestPeer;
  // The settled layer paints the view's backdrop and first sprites.
  friend class private_settled_layer;

  // No parent, and the canvas is a sprite surface.
  [[nodiscard]] bool private_is_main_view() const;
  // Inserts after every entry of lower or equal Priority.
  static void private_insert_in_order(std::vector<fw::Ref<RBGLSprite>>& list, const fw::Ref<RBGLSprite>& sprite);
  // The sprite list in drawing order.
  [[nodiscard]] const std::vector<fw::Ref<RBGLSprite>>& private_sorted_sprites() const noexcept {
    return private_sorted_sprites_;
  }

  [[nodiscard]] double private_last_update() const noexcept { return private_last_update_; }
  void private_set_last_update(double microseconds) noexcept { private_last_update_ = microseconds; }
  [[nodiscard]] fw::Ref<private_sprite_timer> private_timer() const noexcept { return private_timer_; }

  std::vector<fw::Ref<RBGLSprite>> private_find_sprites(int64_t x, int64_t y, int64_t width, int64_t height,
                                                        bool firstOnly);
  void InstallHandlers();
  [[nodiscard]] fw::Ref<RBGLSpriteView> Self();
  // The main view's path for its events: its surface, as SpriteViewHost.
  [[nodiscard]] SpriteViewHost& private_host() const;
  void private_collide(const fw::Ref<RBGLSprite>& a, const fw::Ref<RBGLSprite>& b, bool mainView,
                       SpriteViewHost::Collisions& collisions);
  // The frame step's parts, in the order Update takes them.
  [[nodiscard]] bool private_stop_asked() const;
  double private_advance_clock(double dt);
  void private_raise_frame_events(double dt, bool mainView);
  std::size_t private_step_sprites(double dt);
  void private_collision_pass(std::size_t stepped, bool mainView);
  void private_resort();
  // A fingerprint of what the painting draws from, beyond its handlers.
  [[nodiscard]] uint64_t private_look() const;
  // Counts the step towards sleep, or starts the count again.
  void private_count_still(bool drew);
  // Whether some sprite of the view changes with frame time by itself.
  [[nodiscard]] bool private_sprites_busy() const;
  // Ends a sleep: the frame clock steps the view at once.
  void private_wake();

  // The painting's parts: under the sprites, and the sprites from `first`.
  void private_paint_under(const fw::Ref<RBGL::RBGLGraphics>& g, bool mainView);
  void private_paint_sprites(const fw::Ref<RBGL::RBGLGraphics>& g, std::size_t first, std::size_t end);
  // Whether the backdrop is opaque all over (drawn in an opaque colour).
  [[nodiscard]] bool private_backdrop_opaque() const;

  // The settled layer, and what the last painting covered first.
  private_settled_layer private_layer_;

  bool private_attaching_ = false;
  // The fingerprint of the last frame the step drew, and whether one was
  // drawn since Run; a redraw asked for by Invalidate or a view timer.
  uint64_t private_drawn_look_ = 0;
  bool private_drawn_ = false;
  // Whether the last step found something moved: the next one then puts
  // the settled layer back ahead of its painting.
  bool private_moved_last_ = false;
  bool private_redraw_asked_ = false;
  // Still steps in a row (up to kStillSteps), and whether the view slept
  // since its last step.
  int private_still_steps_ = 0;
  bool private_slept_ = false;
  fw::Ref<fw::Picture> private_backdrop_;
  bool private_in_paint_event_ = false;
  double private_last_update_ = 0.0;
  std::vector<fw::Ref<RBGLSprite>> private_sorted_sprites_;
  bool private_stretch_backdrop_ = false;
  fw::Ref<private_sprite_timer> private_timer_;
  private_timer_list private_timers_;
  // The collision pass's buffers, kept from step to step, and the pass
  // that is asking its pairs now (nil outside the pass).
  std::unique_ptr<private_pair_pass> private_pass_;
  private_pair_pass* private_asking_ = nullptr;
};

}  // namespace RBGLSprites
