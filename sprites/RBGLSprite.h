#pragma once
// A moving picture of a sprite view: everything on a play field is a
// subclass. The view holds its sprites strongly and calls Update once per
// frame step; a sprite holds its view only weakly (View reads nil once it is
// detached or the view is gone). Make sprites with fw::New: attaching needs
// the sprite's own reference.
//
// Update runs the sprite's clockwork in a fixed order: its timers (newest
// first), the next queued image sequence, the current sequence's frame into
// Image, its property animations, then the NextFrame event. Times are
// seconds of frame time, so they stand still while the view is not stepped.
//
// Placement: the image's pixel (u, v) shows at the view point (ScreenX,
// ScreenY) + R(Orientation) * (ScaleX * (u + OffsetX), ScaleY * (v +
// OffsetY)); a negative scale mirrors, a positive angle turns clockwise.
// The collision shape uses the same placement.
//
// Events are handled by subclasses (or the owner) by installing a handler;
// an unhandled event is not raised, and an unhandled Action counts as False.

#include "sprites/RBGLImageSequence.h"
#include "sprites/RBGLVector2D.h"
#include "sprites/private_timer_list.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLOptions.h"
#include "rbgl/RBGLPicture.h"

#include "framework/base/Event.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace RBGL {
class RBGLGraphics;
class RBGLText;
}

namespace RBGLSprites {

class RBGLSpriteCollider;
class RBGLSpriteSurface;
class RBGLSpriteView;

class RBGLSprite : public fw::Object, public std::enable_shared_from_this<RBGLSprite> {
 public:
  RBGLSprite() = default;
  ~RBGLSprite() override = default;
  RBGLSprite(const RBGLSprite&) = delete;
  RBGLSprite& operator=(const RBGLSprite&) = delete;
  // Sprites alive now (the long-game benchmark's read-out).
  [[nodiscard]] static int64_t Live() noexcept { return fw::LiveCount<RBGLSprite>::Now(); }

  double Opacity = 1.0;
  double Orientation = 0.0;
  double Priority = 0.0;
  double ScaleX = 1.0;
  double ScaleY = 1.0;
  double X = 0.0;
  double Y = 0.0;
  // A sprite whose look changes seldom, like a stain on the ground that
  // fades in steps. While settled sprites lie directly on the backdrop, the
  // view keeps them drawn with it in a layer that it puts back with one copy,
  // and draws them again only when one of them changes, comes or goes
  // (see RBGLSpriteView::UnderLook).
  bool Settled = false;

 private:
  // What the collision pass reads of a sprite in every pair it is in: kept
  // on the cache lines of the placement above and of Collision below, since
  // the second sprite of a pair is seldom in the cache.
  fw::WeakRef<RBGLSpriteView> private_view_;
  // The same view as a plain pointer, read only through private_view_peek.
  RBGLSpriteView* private_view_raw_ = nullptr;
  fw::Ref<RBGLSpriteCollider> private_collider_;
  double private_offset_x_ = 0.0;
  double private_offset_y_ = 0.0;
  // Counts the shapes the sprite was given, so that a shape kept from
  // earlier in a step is known for another even at the same address.
  uint32_t private_shape_version_ = 0;
  bool private_is_colliding_ = false;
  int64_t private_group_ = 0;

 public:
  // Events.
  fw::Event<void(const fw::Ref<RBGLSprite>& other)> Collision;
  fw::Event<bool(const fw::Variant& tag)> Action;
  fw::Event<void(double dt)> NextFrame;
  fw::Event<void(const fw::Ref<RBGL::RBGLGraphics>& g)> PaintOver;
  fw::Event<void(const fw::Ref<RBGL::RBGLGraphics>& g)> PaintUnder;
  // Whether the event of this name ("Action", "Collision", "NextFrame",
  // "PaintOver", "PaintUnder") is handled.
  [[nodiscard]] bool IsEventImplemented(std::string_view name) const;
  // Whether it paints in a GL frame of its own (PaintUnder or PaintOver):
  // then it may draw more than its picture, and it ends the renderer's
  // batch of quads.
  [[nodiscard]] bool private_paints_own_frame() const noexcept {
    return PaintUnder.IsImplemented() || PaintOver.IsImplemented();
  }

  // The frame step; dt in seconds. Does nothing while detached.
  virtual void Update(double dt);

  // Timers: Action(tag) after period seconds of frame time; True from the
  // handler keeps the timer for another full period.
  virtual void SetTimer(double period, const fw::Variant& tag);
  virtual void ClearTimers();
  [[nodiscard]] int64_t TimerCount() const noexcept {
    return private_timers_.Count();
  }

  // Plays a clone of the sequence now, or after the current one ends when
  // it is still playing. Nil raises NilObjectException.
  virtual void QueueSequence(const fw::Ref<RBGLImageSequence>& sequence);
  // Stops the current sequence (its last frame stays) and empties the queue.
  virtual void ClearSequences();
  [[nodiscard]] fw::Ref<RBGLImageSequence> Sequence() const noexcept { return private_sequence_; }
  // A clone becomes the current sequence, not started; a clone of the
  // current sequence keeps it as it is. Nil leaves everything as it is.
  void SetSequence(const fw::Ref<RBGLImageSequence>& sequence);
  [[nodiscard]] int64_t QueuedSequenceCount() const noexcept {
    return static_cast<int64_t>(private_sequence_queue_.size());
  }

  // Drops animations, sequences and timers, then detaches. The sprite may be
  // attached again.
  virtual void Close();

  // Property animations: values are names and targets ("Opacity", "X",
  // "Y", "Scale", "ScaleX", "ScaleY", "OffsetX", "OffsetY", "Orientation",
  // "Tint" with a colour, "Close" True to close the sprite at the end), as
  // RBGLOptions reads them. Each frame moves every named property the share
  // dt / remaining of its remaining distance, so it lands on its target when
  // the time is up. A newer animation takes over the names it holds from
  // the running ones. RBGLException for values RBGLOptions cannot read.
  virtual void Animate(double duration, const std::vector<fw::Variant>& values);
  // Begins at once when nothing runs, else waits until everything running
  // (and queued before it) has ended.
  virtual void QueueAnimation(double duration, const std::vector<fw::Variant>& values);
  // Drops running and queued animations; properties stay where they are.
  virtual void ClearAnimations();
  virtual void FadeIn(double duration);
  virtual void FadeOut(double duration, bool close);
  [[nodiscard]] int64_t AnimationCount() const noexcept { return static_cast<int64_t>(private_animations_.size()); }
  [[nodiscard]] int64_t QueuedAnimationCount() const noexcept {
    return static_cast<int64_t>(private_animation_queue_.size());
  }

  // Draws the sprite with its origin at the view point (x, y) of g: nothing
  // without a view. PaintUnder and PaintOver run in the sprite's own turned
  // and scaled frame. Leaves g's Opacity and ForeColor as it set them, and
  // the GL matrix stack as it found it, also when a handler throws.
  virtual void DrawInto(const fw::Ref<RBGL::RBGLGraphics>& g, double x, double y);
  // A fingerprint of everything DrawInto draws from. The view draws a frame
  // only when some sprite's look (or its own) changed since the last one it
  // drew, so a subclass whose PaintUnder or PaintOver draws from fields of
  // its own mixes them in with MixLook.
  [[nodiscard]] virtual uint64_t Look() const;
  [[nodiscard]] static uint64_t MixLook(uint64_t look, uint64_t value) noexcept;
  [[nodiscard]] static uint64_t MixLook(uint64_t look, double value) noexcept;

  // Placement. relativeTo nil is absolute.
  virtual void MoveRight(double distance);
  virtual void MoveUp(double distance);
  [[nodiscard]] virtual fw::Ref<RBGLVector2D> GetPosition(const fw::Ref<RBGLSprite>& relativeTo = nullptr) const;
  virtual void SetPosition(double x, double y, const fw::Ref<RBGLSprite>& relativeTo = nullptr);
  // Nil raises NilObjectException.
  virtual void SetPosition(const fw::Ref<RBGLVector2D>& position, const fw::Ref<RBGLSprite>& relativeTo = nullptr);
  // The unit vector (-sin, cos) of the orientation.
  [[nodiscard]] virtual fw::Ref<RBGLVector2D> GetDirection(const fw::Ref<RBGLSprite>& relativeTo = nullptr) const;
  virtual void SetDirection(double x, double y, const fw::Ref<RBGLSprite>& relativeTo = nullptr);
  virtual void SetDirection(const fw::Ref<RBGLVector2D>& direction, const fw::Ref<RBGLSprite>& relativeTo = nullptr);
  virtual void SetOrientation(double radians, const fw::Ref<RBGLSprite>& relativeTo = nullptr);
  // normalized: reduced into [0, one turn).
  [[nodiscard]] virtual double GetOrientation(bool normalized) const;
  [[nodiscard]] virtual double GetOrientation(const fw::Ref<RBGLSprite>& relativeTo, bool normalized) const;

  // Appearance. Scale is the mean magnitude of both axes; setting it keeps
  // each axis's sign (an axis at 0 stays 0). A flip keeps the magnitude.
  [[nodiscard]] double Scale() const noexcept;
  void SetScale(double scale) noexcept;
  [[nodiscard]] bool FlipX() const noexcept { return ScaleX < 0; }
  void SetFlipX(bool flip) noexcept;
  [[nodiscard]] bool FlipY() const noexcept { return ScaleY < 0; }
  void SetFlipY(bool flip) noexcept;
  // The tint; opaque white until one is set (reading it sets that white).
  [[nodiscard]] RBGL::RBGLColor Tint() const;
  void SetTint(const RBGL::RBGLColor& colour) { private_blend_color_ = colour; }

  // A picture whose white is to be transparent: with preserveTransparency
  // False the sprite shows (and collides by) a copy of it with white
  // transparent, so the caller's picture, which other sprites may share,
  // is left as it is. With True the same as setting the image.
  virtual void SetImage(const fw::Ref<fw::Picture>& picture, bool preserveTransparency);
  // A picture whose dark pixels (red or green below 255) are solid gives
  // the collision shape instead of the image; nil gives the image's back.
  [[nodiscard]] fw::Ref<fw::Picture> CollisionMask() const noexcept { return private_collision_mask_; }
  void SetCollisionMask(const fw::Ref<fw::Picture>& mask);

  // The view, or nil. Setting it attaches the sprite to the new view; the
  // old view drops its entry at its next frame step.
  [[nodiscard]] fw::Ref<RBGLSpriteView> View() const noexcept { return private_view_.Value(); }
  void SetView(const fw::Ref<RBGLSpriteView>& view);
  [[nodiscard]] fw::Ref<RBGLSpriteSurface> Surface() const;

  // The image. A picture with the same pixel data as the current image
  // changes nothing; nil removes the image.
  [[nodiscard]] fw::Ref<fw::Picture> Image() const;
  void SetImage(const fw::Ref<fw::Picture>& picture);
  [[nodiscard]] int64_t Width() const noexcept { return private_width_; }
  [[nodiscard]] int64_t Height() const noexcept { return private_height_; }

  [[nodiscard]] bool Centered() const noexcept { return private_centered_; }
  void SetCentered(bool centered);
  [[nodiscard]] double OffsetX() const noexcept { return private_offset_x_; }
  void SetOffsetX(double x) noexcept;
  [[nodiscard]] double OffsetY() const noexcept { return private_offset_y_; }
  void SetOffsetY(double y) noexcept;

  // Collision group: 0 never collides; a positive group never collides with
  // itself; negative groups collide with every non-zero group.
  [[nodiscard]] int64_t Group() const noexcept { return private_group_; }
  void SetGroup(int64_t group) noexcept { private_group_ = group; }
  [[nodiscard]] virtual bool CanCollideWith(const fw::Ref<RBGLSprite>& other) const;
  // The geometric test between two sprites of one view. A sprite without a
  // collision shape collides with nothing.
  [[nodiscard]] virtual bool CollidingWith(const fw::Ref<RBGLSprite>& other);
  // Raises Collision(other) when both sprites still have a view.
  virtual void Collided(const fw::Ref<RBGLSprite>& other);
  // Point and rectangle tests in view coordinates; False without a view or
  // a collision shape.
  [[nodiscard]] virtual bool IntersectingPoint(double x, double y);
  [[nodiscard]] virtual bool IntersectingRect(int64_t left, int64_t top, int64_t width, int64_t height);

  // Position in view coordinates (the world position less the view's scroll).
  [[nodiscard]] double ScreenX() const;
  [[nodiscard]] double ScreenY() const;
  void SetScreenX(double x);
  void SetScreenY(double y);


 private:
  // The view steps, places and collides its sprites.
  friend class RBGLSpriteView;
  // The collision pass keeps each sprite's placed shape for its pairs.
  friend class private_pair_pass;
  // The settled layer plans its run from the sprites' pictures and views.
  friend class private_settled_layer;
  // The tests look at the collision shape, the collision flag and the image.
  friend struct RBGLSpriteTestPeer;

  struct Animation;
  void private_begin_animation(Animation animation);
  // Moves the animation's properties one step of dt; returns its time left.
  double private_update_animation(const Animation& animation, double dt);

  [[nodiscard]] fw::Ref<RBGLSpriteCollider> private_collider() const noexcept { return private_collider_; }
  [[nodiscard]] bool private_is_colliding() const noexcept { return private_is_colliding_; }
  // Whether the picture carries transparency of its own (a mask or alpha).
  [[nodiscard]] static bool private_has_mask(const fw::Ref<RBGL::RBGLPicture>& picture);
  // Copies the placement (in view coordinates) into the shape.
  void private_update_collider();
  // The picture in the target's colour at this sprite's opacity and tint; placed by
  // GL's matrix unless a placement is given.
  void DrawImage(RBGL::RBGLGraphics& target, const RBGL::RBGLPlacement* placement);
  [[nodiscard]] fw::Ref<RBGL::RBGLPicture> private_image() const noexcept { return private_image_; }

  [[nodiscard]] fw::Ref<RBGLSprite> Self() { return fw::Ref<RBGLSprite>(shared_from_this()); }
  void private_rebuild_collider_from_image();
  void private_set_collider(fw::Ref<RBGLSpriteCollider> shape) noexcept;

  // A property animation: what it moves where, and its time left (running)
  // or its whole duration (queued).
  struct Animation {
    enum class Property : uint8_t { Opacity, X, Y, Scale, ScaleX, ScaleY, OffsetX, OffsetY, Orientation };
    Animation(fw::Ref<RBGL::RBGLOptions> options, double time);
    fw::Ref<RBGL::RBGLOptions> options;
    double time = 0.0;
    // What it does, read from the options once: options never change (a
    // newer animation taking a name over makes new ones), and looking every
    // name up at every step cost more than the rest of a sprite's step.
    // The targets, in the order they are moved:
    std::vector<std::pair<Property, double>> targets;
    bool tints = false;
    std::optional<RBGL::RBGLColor> tint;
    // Whether the sprite closes when it ends.
    bool closes = false;
  };
  std::vector<Animation> private_animation_queue_;
  std::vector<Animation> private_animations_;
  bool private_attaching_ = false;
  // Made white on first read (a lazy default, so reading stays const).
  mutable std::optional<RBGL::RBGLColor> private_blend_color_;
  fw::Ref<fw::Picture> private_collision_mask_;
  fw::Ref<RBGL::RBGLText> private_group_text_;
  bool private_centered_ = false;
  int64_t private_height_ = 0;
  fw::Ref<RBGL::RBGLPicture> private_image_;
  fw::Ref<RBGLImageSequence> private_sequence_;
  std::vector<fw::Ref<RBGLImageSequence>> private_sequence_queue_;
  private_timer_list private_timers_;
  int64_t private_width_ = 0;

  // The view without taking a share in it, nil once it went. The engine's
  // own loops ask every sprite for its view several times a step, and a
  // share costs two atomic operations each time; sprites and views live on
  // the main thread, so a view with owners left stays while this is used.
  [[nodiscard]] RBGLSpriteView* private_view_peek() const noexcept {
    return private_view_.IsNil() ? nullptr : private_view_raw_;
  }
  [[no_unique_address]] fw::LiveCount<RBGLSprite> live_;
};

}  // namespace RBGLSprites
