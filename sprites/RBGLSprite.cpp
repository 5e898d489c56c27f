/*
 * Runs a sprite through time, draws it and answers collision questions about it. Update steps the
 * timers, then the image sequence, then the animations, which between them change the image,
 * position, scale and opacity that DrawInto and the collision tests read. The collider comes from
 * the image or from a mask of its own, and takes the sprite's placement only just before it is
 * used. Without a view the sprite is idle: Update, DrawInto and the hit tests return at once.
 */
#include "sprites/RBGLSprite.h"

#include "sprites/RBGLSpriteCollider.h"
#include "sprites/RBGLSpriteView.h"
#include "sprites/RBGLSprites_p.h"
#include "sprites/private_pair_pass.h"

#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLMatrixScope.h"
#include "rbgl/RBGLText.h"

#include "framework/base/Exceptions.h"
#include "framework/base/ScopeGuard.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace RBGLSprites {

namespace {

constexpr double kTurn = 6.28318531;
constexpr double kDegrees = 57.2957795;

const RBGL::RBGLColor kWhite(255, 255, 255, 255);

// Copies of pictures with white made transparent, one per source picture,
// for SetImage without preserved transparency. The source is held weakly
// (by its control block, so a later picture at the same address is another
// key); its copy goes with it.
struct CopyLess {
  bool operator()(const std::weak_ptr<fw::Object>& a, const std::weak_ptr<fw::Object>& b) const noexcept {
    // owner_before orders by control block, which stays the same after the picture has gone, so
    // the map's order holds with expired keys in it.
    return a.owner_before(b);
  }
};

// Gives the same copy for the same source each time, as its pixels were at the first request.
// Expired entries are dropped only when the map has grown to pruneAt, which then moves to twice
// what is left: with 64 entries of which 14 have expired, 50 stay and the next sweep comes at 100.
fw::Ref<fw::Picture> WhiteTransparentCopy(const fw::Ref<fw::Picture>& source) {
  static auto* copies = new std::map<std::weak_ptr<fw::Object>, fw::Ref<fw::Picture>, CopyLess>();
  static std::size_t pruneAt = 64;
  const std::weak_ptr<fw::Object> key(source.Shared());
  auto it = copies->find(key);
  if (it != copies->end()) return it->second;
  if (copies->size() >= pruneAt) {
    for (auto k = copies->begin(); k != copies->end();) k = k->first.expired() ? copies->erase(k) : std::next(k);
    pruneAt = std::max<std::size_t>(64, copies->size() * 2);
  }
  const int w = source->Width(), h = source->Height();
  auto copy = fw::New<fw::Picture>(w, h, 32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) copy->SetPixel(x, y, source->Pixel(x, y));
  if (source->HasMask()) copy->ApplyMask(source->CopyMask());
  copy->SetTransparent(1);
  copies->emplace(key, copy);
  return copy;
}

}  // namespace

bool RBGLSprite::IsEventImplemented(std::string_view name) const {
  if (name == "Action") return Action.IsImplemented();
  if (name == "Collision") return Collision.IsImplemented();
  if (name == "NextFrame") return NextFrame.IsImplemented();
  if (name == "PaintOver") return PaintOver.IsImplemented();
  if (name == "PaintUnder") return PaintUnder.IsImplemented();
  return false;
}

void RBGLSprite::Update(double dt) {
  if (!private_view_peek()) return;
  // A handler may close the sprite and let go of it; it lives to the end
  // of its own step.
  const fw::Ref<RBGLSprite> keep = Self();

  // Timers, newest first.
  private_timers_.Step(dt, [this](const fw::Variant& tag) { return Action(tag); });

  // The next queued sequence once the current one has finished.
  if ((!private_sequence_ || !private_sequence_->IsPlaying()) && !private_sequence_queue_.empty()) {
    private_sequence_ = private_sequence_queue_.front();
    private_sequence_queue_.erase(private_sequence_queue_.begin());
    private_sequence_->Play();
  }

  if (private_sequence_ && private_sequence_->IsPlaying()) {
    const fw::Ref<RBGLImageSequence> sequence = private_sequence_;
    sequence->Update(dt);
    // A sequence that ended in this step still gives its last frame: three frames at 10 a second
    // stop at 0.299 s, which is frame 2. A nil frame leaves the image alone.
    if (fw::Ref<fw::Picture> frame = sequence->CurrentFrame()) SetImage(frame);
  }

  // Tested before the loop, so after the last running animation ends the next one begins in the
  // following Update, and time left over from the ending step is not carried across.
  if (private_animations_.empty() && !private_animation_queue_.empty()) {
    Animation next = std::move(private_animation_queue_.front());
    private_animation_queue_.erase(private_animation_queue_.begin());
    private_begin_animation(std::move(next));
  }

  for (std::size_t k = 0; k < private_animations_.size();) {
    const double remaining = private_update_animation(private_animations_[k], dt);
    private_animations_[k].time = remaining;
    // The last step returns exactly 0, since it subtracts the time from itself. After an erase the
    // next entry slides into slot k, so k stays.
    if (remaining != 0.0) {
      ++k;
      continue;
    }
    const bool closes = private_animations_[k].closes;
    private_animations_.erase(private_animations_.begin() + static_cast<std::ptrdiff_t>(k));
    if (closes) {
      Close();
      return;
    }
  }

  NextFrame(dt);
}

void RBGLSprite::Animate(double duration, const std::vector<fw::Variant>& values) {
  private_begin_animation(Animation(fw::New<RBGL::RBGLOptions>(values, std::vector<std::string>{}), duration));
}

void RBGLSprite::QueueAnimation(double duration, const std::vector<fw::Variant>& values) {
  Animation animation(fw::New<RBGL::RBGLOptions>(values, std::vector<std::string>{}), duration);
  if (private_animations_.empty()) {
    private_begin_animation(std::move(animation));
    return;
  }
  private_animation_queue_.push_back(std::move(animation));
}

void RBGLSprite::ClearAnimations() {
  private_animations_.clear();
  private_animation_queue_.clear();
}

void RBGLSprite::FadeIn(double duration) { Animate(duration, {"Opacity", 1.0}); }

// Close is passed even when it is false, so a fade-out without closing takes that name from an
// older animation and cancels its pending close.
void RBGLSprite::FadeOut(double duration, bool close) { Animate(duration, {"Opacity", 0.0, "Close", close}); }

// Each older animation is rebuilt from the names the newer one does not hold, so its targets, tint
// and closes stay in step. It keeps its remaining time even with no names left, and queued
// animations still wait for it. A move of X and Y, joined by a move of X, goes on with Y alone.
void RBGLSprite::private_begin_animation(Animation animation) {
  // The newer animation takes over every name it holds.
  for (std::size_t k = private_animations_.size(); k-- > 0;)
    private_animations_[k] =
        Animation(private_animations_[k].options->Subtract(*animation.options), private_animations_[k].time);
  private_animations_.push_back(std::move(animation));
}

// Reads the options once into typed targets, so a step needs no lookup by name. The targets follow
// the order of kNames: Scale is applied before ScaleX and ScaleY, which then adjust the single
// axes.
RBGLSprite::Animation::Animation(fw::Ref<RBGL::RBGLOptions> moves, double duration)
    : options(std::move(moves)), time(duration) {
  static constexpr std::pair<const char*, Property> kNames[] = {
      {"Opacity", Property::Opacity}, {"X", Property::X},           {"Y", Property::Y},
      {"Scale", Property::Scale},     {"ScaleX", Property::ScaleX}, {"ScaleY", Property::ScaleY},
      {"OffsetX", Property::OffsetX}, {"OffsetY", Property::OffsetY}, {"Orientation", Property::Orientation}};
  for (const auto& [name, property] : kNames)
    if (options->HasKey(name)) targets.emplace_back(property, options->Lookup(name).DoubleValue());
  tints = options->HasKey("Tint");
  if (tints) {
    const fw::Variant value = options->Lookup("Tint");
    if (value.Type() == fw::Variant::TypeColor) tint = RBGL::RBGLColor(value.ColorValue());
  }
  closes = options->Lookup("Close").BooleanValue();
}

// Moves each property by the share of the remaining time that this step takes, so no start value
// is stored. X from 0 to 100 over 1 s in steps of 0.25: first f is 0.25 and X becomes 25, then f
// is 0.25 / 0.75, a third of the 75 left, and X becomes 50. The last step has f = 1 and lands on
// the target.
double RBGLSprite::private_update_animation(const Animation& animation, double dt) {
  const double remaining = animation.time;
  const double step = std::min(remaining, dt);
  // A duration of 0 would divide 0 by 0; it jumps to the target instead.
  const double f = remaining == 0.0 ? 1.0 : step / remaining;
  using Property = Animation::Property;
  for (const auto& [property, target] : animation.targets) {
    switch (property) {
      case Property::Opacity: Opacity = Opacity + (target - Opacity) * f; break;
      case Property::X: X = X + (target - X) * f; break;
      case Property::Y: Y = Y + (target - Y) * f; break;
      case Property::Scale: SetScale(Scale() + (target - Scale()) * f); break;
      case Property::ScaleX: ScaleX = ScaleX + (target - ScaleX) * f; break;
      case Property::ScaleY: ScaleY = ScaleY + (target - ScaleY) * f; break;
      case Property::OffsetX: SetOffsetX(OffsetX() + (target - OffsetX()) * f); break;
      case Property::OffsetY: SetOffsetY(OffsetY() + (target - OffsetY()) * f); break;
      case Property::Orientation: Orientation = Orientation + (target - Orientation) * f; break;
    }
  }
  if (animation.tints) {
    if (!private_blend_color_) private_blend_color_ = kWhite;
    if (animation.tint) private_blend_color_ = private_blend_color_->Blend(*animation.tint, f, false);
  }
  return remaining - step;
}

void RBGLSprite::DrawInto(const fw::Ref<RBGL::RBGLGraphics>& g, double x, double y) {
  // Looked at without taking a reference: nothing drawn on the way to the
  // picture alone runs a handler that could let the view go.
  const RBGLSpriteView* peeked = private_view_peek();
  if (!peeked) return;
  RBGL::RBGLGraphics& target = *g;
  target.Bind();
  const bool turned = std::abs(Orientation) > 0.001;
  const auto degrees = turned ? static_cast<float>(Orientation * kDegrees) : 0.0f;
  const bool debugging = peeked->DebugCollisions && private_group_ != 0;
  if (!private_paints_own_frame() && !debugging) {
    // Nothing draws in the sprite's own frame but its picture: the picture
    // is placed on the CPU, and GL's matrix stays as it is, so that a run of
    // sprites on one picture (a wave's splats, smoke) is one draw for the
    // renderer.
    if (private_image_) {
      const RBGL::RBGLPlacement placement = RBGL::RBGLPlacement::Of(
          static_cast<float>(x), static_cast<float>(y), degrees, static_cast<float>(ScaleX), static_cast<float>(ScaleY));
      DrawImage(target, &placement);
    }
    private_is_colliding_ = false;
    return;
  }
  // Held from here on: a paint handler may take the sprite out of its view.
  const fw::Ref<RBGLSpriteView> view = View();
  if (!view) return;
  {
    // A handler that throws must not leave its push behind.
    const RBGL::RBGLMatrixScope frame;
    // GL applies the last call first: points are scaled, then turned, then moved, so the handlers
    // and the picture draw around (0, 0) in the sprite's own units.
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
    if (turned) glRotatef(degrees, 0.0f, 0.0f, 1.0f);
    glScalef(static_cast<float>(ScaleX), static_cast<float>(ScaleY), 1.0f);

    PaintUnder(g);
    if (private_image_) DrawImage(target, nullptr);
    PaintOver(g);

    if (view->DebugCollisions && private_group_ != 0) {
      target.SetOpacity(Opacity);
      target.SetForeColor(kWhite);
      if (!private_group_text_) {
        private_group_text_ = fw::New<RBGL::RBGLText>(std::to_string(private_group_), nullptr);
        private_group_text_->SetBold(true);
      }
      private_group_text_->SetText(std::to_string(private_group_));
      const double diagonal = std::sqrt(static_cast<double>(private_width_ * private_width_ +
                                                            private_height_ * private_height_));
      // Half the diagonal, and at least 10: a 30 by 40 picture has a diagonal of 50 and gets size
      // 25.
      private_group_text_->SetFontSize(std::max(10.0, 0.5 * diagonal));
      private_group_text_->DrawInto(g, -0.5 * private_group_text_->Width(),
                                    private_group_text_->Ascent() - 0.5 * private_group_text_->Height());
    }
  }
  // Outside the matrix scope, because the collider carries its own scale and turn; inside it they
  // would count twice.
  if (view->DebugCollisions && private_group_ != 0 && private_collider_) {
    target.SetOpacity(Opacity);
    target.SetForeColor(private_is_colliding_ ? kWhite : RBGL::RBGLColor::FromInteger(0xFFFFFF66));
    private_update_collider();
    private_collider_->DrawInto(g, x, y);
  }
  // CollidingWith sets this mark and each draw clears it, so the colour above shows only
  // collisions found since the previous draw.
  private_is_colliding_ = false;
}

void RBGLSprite::DrawImage(RBGL::RBGLGraphics& target, const RBGL::RBGLPlacement* placement) {
  if (!private_blend_color_) private_blend_color_ = kWhite;
  target.SetOpacity(Opacity);
  target.SetForeColor(*private_blend_color_);
  // Tinted by the fore colour, through the typed path: a frame of sprites
  // allocates nothing here.
  RBGL::private_draw_options tinted;
  tinted.blend = true;
  tinted.transform_scale = std::min(std::fabs(ScaleX), std::fabs(ScaleY));
  tinted.placement = placement;
  target.private_draw_picture(private_image_, OffsetX(), OffsetY(), tinted);
}

uint64_t RBGLSprite::MixLook(uint64_t look, uint64_t value) noexcept {
  // One round of a 64-bit multiplicative mix: cheap, and a change of any
  // bit of any field moves the whole fingerprint.
  look ^= value + 0x9E3779B97F4A7C15ull + (look << 6) + (look >> 2);
  look *= 0xFF51AFD7ED558CCDull;
  return look ^ (look >> 33);
}

uint64_t RBGLSprite::MixLook(uint64_t look, double value) noexcept {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return MixLook(look, bits);
}

// A fingerprint of how the sprite's picture appears: equal results mean, but for a rare clash,
// that nothing mixed in here has changed. A new property that alters the drawing has to be mixed
// in too. The screen position is used, so a change in the view's mapping counts as well.
uint64_t RBGLSprite::Look() const {
  uint64_t look = MixLook(uint64_t{0}, static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(this)));
  look = MixLook(look, static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(private_image_.get())));
  for (const double v : {ScreenX(), ScreenY(), Orientation, ScaleX, ScaleY, Opacity, private_offset_x_,
                         private_offset_y_})
    look = MixLook(look, v);
  if (const std::optional<RBGL::RBGLColor>& c = private_blend_color_)
    look = MixLook(look, static_cast<uint64_t>(c->Red()) << 24 | static_cast<uint64_t>(c->Green()) << 16 |
                             static_cast<uint64_t>(c->Blue()) << 8 | static_cast<uint64_t>(c->Alpha()));
  return look;
}

// Moves along the sprite's own x axis. Y grows downward, so at a quarter turn (pi / 2)
// MoveRight(10) adds 10 to Y and MoveUp(10) adds 10 to X.
void RBGLSprite::MoveRight(double distance) {
  X = X + std::cos(Orientation) * distance;
  Y = Y + std::sin(Orientation) * distance;
}

void RBGLSprite::MoveUp(double distance) {
  X = X + std::sin(Orientation) * distance;
  Y = Y - std::cos(Orientation) * distance;
}

// The difference is turned back by the other sprite's orientation; its scale plays no part. With
// the other at (10, 10) turned by pi / 2, a sprite at (10, 15) reads (5, 0), and SetPosition with
// (5, 0) puts it back there.
fw::Ref<RBGLVector2D> RBGLSprite::GetPosition(const fw::Ref<RBGLSprite>& relativeTo) const {
  if (!relativeTo) return fw::New<RBGLVector2D>(X, Y);
  const double dx = X - relativeTo->X, dy = Y - relativeTo->Y, phi = relativeTo->Orientation;
  return fw::New<RBGLVector2D>(dx * std::cos(phi) + dy * std::sin(phi), dy * std::cos(phi) - dx * std::sin(phi));
}

void RBGLSprite::SetPosition(double x, double y, const fw::Ref<RBGLSprite>& relativeTo) {
  if (!relativeTo) {
    X = x;
    Y = y;
    return;
  }
  const double phi = relativeTo->Orientation;
  Y = relativeTo->Y + x * std::sin(phi) + y * std::cos(phi);
  X = relativeTo->X + x * std::cos(phi) - y * std::sin(phi);
}

void RBGLSprite::SetPosition(const fw::Ref<RBGLVector2D>& position, const fw::Ref<RBGLSprite>& relativeTo) {
  const RBGLVector2D& p = *position;
  SetPosition(p.X, p.Y, relativeTo);
}

fw::Ref<RBGLVector2D> RBGLSprite::GetDirection(const fw::Ref<RBGLSprite>& relativeTo) const {
  double theta = Orientation;
  if (relativeTo) theta = theta - relativeTo->Orientation;
  return fw::New<RBGLVector2D>(-std::sin(theta), std::cos(theta));
}

void RBGLSprite::SetDirection(double x, double y, const fw::Ref<RBGLSprite>& relativeTo) {
  Orientation = std::atan2(x, y);
  if (relativeTo) Orientation = Orientation - relativeTo->Orientation;
}

void RBGLSprite::SetDirection(const fw::Ref<RBGLVector2D>& direction, const fw::Ref<RBGLSprite>& relativeTo) {
  const RBGLVector2D& d = *direction;
  SetDirection(d.X, d.Y, relativeTo);
}

void RBGLSprite::SetOrientation(double radians, const fw::Ref<RBGLSprite>& relativeTo) {
  Orientation = relativeTo ? radians - relativeTo->Orientation : radians;
}

double RBGLSprite::GetOrientation(bool normalized) const { return GetOrientation(nullptr, normalized); }

double RBGLSprite::GetOrientation(const fw::Ref<RBGLSprite>& relativeTo, bool normalized) const {
  double r = Orientation;
  if (relativeTo) r = r - relativeTo->Orientation;
  // floor brings negative angles up as well: -pi / 2 is -0.25 turns, floor gives -1, and the
  // result is 3 pi / 2.
  if (normalized) r = r - kTurn * std::floor(r / kTurn);
  return r;
}

// The root mean square of the two axes, so a flip does not show in it: 1 and -7 give 5.
double RBGLSprite::Scale() const noexcept { return std::sqrt((ScaleX * ScaleX + ScaleY * ScaleY) / 2.0); }

// Gives both axes the same size and keeps their signs: ScaleX -1 and ScaleY 2 become -3 and 3 for
// a scale of 3. An axis at 0 has no sign and stays 0.
void RBGLSprite::SetScale(double scale) noexcept {
  auto sign = [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; };
  ScaleX = sign(ScaleX) * std::abs(scale);
  ScaleY = sign(ScaleY) * std::abs(scale);
}

void RBGLSprite::SetFlipX(bool flip) noexcept { ScaleX = flip ? -std::abs(ScaleX) : std::abs(ScaleX); }
void RBGLSprite::SetFlipY(bool flip) noexcept { ScaleY = flip ? -std::abs(ScaleY) : std::abs(ScaleY); }

RBGL::RBGLColor RBGLSprite::Tint() const {
  if (!private_blend_color_) private_blend_color_ = kWhite;
  return *private_blend_color_;
}

void RBGLSprite::SetImage(const fw::Ref<fw::Picture>& picture, bool preserveTransparency) {
  if (!preserveTransparency && picture && picture->Transparent() != 1) {
    SetImage(WhiteTransparentCopy(picture));
    return;
  }
  SetImage(picture);
}

void RBGLSprite::SetCollisionMask(const fw::Ref<fw::Picture>& mask) {
  // While a mask is set, SetImage leaves the collider alone, so the hit area stays the same
  // through the frames of a sequence. Nil goes back to a shape made from the image.
  private_collision_mask_ = mask;
  if (mask) {
    auto shape = fw::New<RBGLSpriteCollider>();
    shape->AddBitmap(RBGL::RBGLPicture::From(mask), 255);
    private_set_collider(shape);
    return;
  }
  private_rebuild_collider_from_image();
}

bool RBGLSprite::private_has_mask(const fw::Ref<RBGL::RBGLPicture>& picture) {
  // A mask of its own, not the all-opaque one a picture would be given on
  // asking (a white-transparent picture has none and is traced by colour).
  if (picture->HasPicture()) return RBGL::RBGLPicture::PictureHasOwnMask(picture->ToPicture());
  return picture->Format() == RBGL::RBGLPicture::kRGBA || picture->Format() == RBGL::RBGLPicture::kLuminanceAlpha;
}

// Takes the most exact source there is: the picture's own mask, then its white-transparent
// colours, then a box of the full picture size. Without an image there is no collider, and the
// sprite hits nothing.
void RBGLSprite::private_rebuild_collider_from_image() {
  if (!private_image_) {
    private_set_collider(nullptr);
    return;
  }
  auto shape = fw::New<RBGLSpriteCollider>();
  if (private_has_mask(private_image_)) {
    shape->AddBitmap(private_image_->Mask(true), 127);
  } else if (private_image_->Transparent() == 1 ||
             (private_image_->HasPicture() && private_image_->ToPicture()->Transparent() == 1)) {
    shape->AddBitmap(private_image_, 255);
  } else {
    shape->AddBox(0, 0, static_cast<double>(private_width_), static_cast<double>(private_height_));
  }
  private_set_collider(shape);
}

// Replace the collider only through here: the version rises each time, also for nil, so code that
// remembers a version can tell that the shape has changed.
void RBGLSprite::private_set_collider(fw::Ref<RBGLSpriteCollider> shape) noexcept {
  private_collider_ = std::move(shape);
  ++private_shape_version_;
}

// The sprite's fields change without telling the collider, so this must run before the shape is
// tested or drawn here. It places the shape by ScreenX and ScreenY, so the hit tests take view
// coordinates.
void RBGLSprite::private_update_collider() {
  if (!private_collider_) return;
  RBGLSpriteCollider& shape = *private_collider_;
  shape.ScaleX = ScaleX;
  shape.ScaleY = ScaleY;
  shape.OffsetX = OffsetX();
  shape.OffsetY = OffsetY();
  shape.X = ScreenX();
  shape.Y = ScreenY();
  shape.Orientation = Orientation;
}

// Timers are stepped in Update, so they stand still while the sprite has no view.
void RBGLSprite::SetTimer(double period, const fw::Variant& tag) { private_timers_.Add(period, tag); }

void RBGLSprite::ClearTimers() { private_timers_.Clear(); }

// Works on a clone, so sprites sharing the frames each keep their own play time. A sequence
// looping over its frames does not finish by itself, so what is queued behind it waits until it is
// stopped.
void RBGLSprite::QueueSequence(const fw::Ref<RBGLImageSequence>& sequence) {
  fw::Ref<RBGLImageSequence> clone = sequence->Clone();
  if (private_sequence_ && private_sequence_->IsPlaying()) {
    private_sequence_queue_.push_back(std::move(clone));
    return;
  }
  private_sequence_ = std::move(clone);
  private_sequence_->Play();
}

void RBGLSprite::ClearSequences() {
  if (private_sequence_) private_sequence_->Stop();
  private_sequence_queue_.clear();
}

void RBGLSprite::SetSequence(const fw::Ref<RBGLImageSequence>& sequence) {
  if (!sequence) return;
  // Compare gives 0 for shared frames, so setting the same animation again does not restart it.
  // Otherwise the clone comes in stopped, and Update steps it only after a Play.
  if (private_sequence_ && private_sequence_->Compare(sequence) == 0) return;
  private_sequence_ = sequence->Clone();
}

void RBGLSprite::Close() {
  ClearAnimations();
  ClearSequences();
  ClearTimers();
  // With the queues and timers already cleared, nothing old resumes if the sprite is given a view
  // again.
  SetView(nullptr);
}

void RBGLSprite::SetView(const fw::Ref<RBGLSpriteView>& view) {
  if (view.get() == private_view_peek()) return;
  private_view_ = fw::WeakRef<RBGLSpriteView>(view);
  private_view_raw_ = view.get();
  // While Attach runs the flag is up: a SetView made from inside it stores the view and does not
  // attach again.
  if (view && !private_attaching_) {
    const fw::FlagScope attaching(private_attaching_);
    view->Attach(Self());
  }
}

fw::Ref<RBGLSpriteSurface> RBGLSprite::Surface() const {
  if (fw::Ref<RBGLSpriteView> view = View()) return view->Surface();
  return {};
}

fw::Ref<fw::Picture> RBGLSprite::Image() const {
  if (!private_image_) return {};
  return private_image_->ToPicture();
}

void RBGLSprite::SetImage(const fw::Ref<fw::Picture>& picture) {
  if (!picture) {
    if (!private_image_) return;
    private_image_ = nullptr;
    private_width_ = 0;
    private_height_ = 0;
    if (private_centered_) {
      private_offset_x_ = 0.0;
      private_offset_y_ = 0.0;
    }
    if (!private_collision_mask_) private_set_collider(nullptr);
    return;
  }
  fw::Ref<RBGL::RBGLPicture> converted = RBGL::RBGLPicture::From(picture);
  // The same picture again ends here, before the collider is rebuilt, which matters because Update
  // sets the current frame in each step of a sequence.
  if (private_image_ && private_image_->Compare(converted) == 0) return;
  private_image_ = std::move(converted);
  // The sizes come first: the centred offsets and the box collider are worked out from them. A
  // centred 40 by 30 picture gets offsets of -20 and -15.
  private_width_ = private_image_->Width();
  private_height_ = private_image_->Height();
  if (private_centered_) {
    private_offset_x_ = -static_cast<double>(private_width_) * 0.5;
    private_offset_y_ = -static_cast<double>(private_height_) * 0.5;
  }
  if (!private_collision_mask_) private_rebuild_collider_from_image();
}

void RBGLSprite::SetCentered(bool centered) {
  // Without this, turning centring off when it is already off would wipe offsets set by hand.
  if (centered == private_centered_) return;
  private_centered_ = centered;
  if (centered) {
    private_offset_x_ = -static_cast<double>(private_width_) * 0.5;
    private_offset_y_ = -static_cast<double>(private_height_) * 0.5;
  } else {
    private_offset_x_ = 0.0;
    private_offset_y_ = 0.0;
  }
}

void RBGLSprite::SetOffsetX(double x) noexcept {
  private_offset_x_ = x;
  private_centered_ = false;
}

void RBGLSprite::SetOffsetY(double y) noexcept {
  private_offset_y_ = y;
  private_centered_ = false;
}

// Group 0 collides with nothing, and equal positive groups pass through each other, while equal
// negative ones do collide: 2 meets 3 and -1 meets -1, but 2 does not meet 2.
bool RBGLSprite::CanCollideWith(const fw::Ref<RBGLSprite>& other) const {
  if (private_group_ == 0) return false;
  const int64_t theirs = other->private_group_;
  if (theirs == 0) return false;
  return !(private_group_ > 0 && private_group_ == theirs);
}

bool RBGLSprite::CollidingWith(const fw::Ref<RBGLSprite>& other) {
  if (!other) return false;
  const RBGLSpriteView* view = private_view_peek();
  if (!view || view != other->private_view_peek()) return false;
  if (!private_collider_ || !other->private_collider_) return false;
  // Asked by the view's collision pass: the shapes it placed when it began
  // stand for both, unless a handler has moved or changed one since.
  const std::optional<bool> asked = view->private_asking_ ? view->private_asking_->Meet(*this, *other) : std::nullopt;
  // An empty answer means the pass has no result for this pair, and both shapes are then placed
  // and tested here; an answer of false is final.
  if (asked) {
    if (!*asked) return false;
  } else {
    private_update_collider();
    other->private_update_collider();
    if (!private_collider_->CollidingWith(other->private_collider_)) return false;
  }
  private_is_colliding_ = true;
  other->private_is_colliding_ = true;
  return true;
}

void RBGLSprite::Collided(const fw::Ref<RBGLSprite>& other) {
  // A handler may have closed either sprite after the hit was found; the event is then dropped.
  if (!private_view_peek() || !other->private_view_peek()) return;
  Collision(other);
}

bool RBGLSprite::IntersectingPoint(double x, double y) {
  if (!View() || !private_collider_) return false;
  private_update_collider();
  return private_collider_->IntersectingPoint(x, y);
}

bool RBGLSprite::IntersectingRect(int64_t left, int64_t top, int64_t width, int64_t height) {
  if (!View() || !private_collider_) return false;
  private_update_collider();
  return private_collider_->IntersectingRect(static_cast<double>(left), static_cast<double>(top),
                                             static_cast<double>(width), static_cast<double>(height));
}

// X and Y are world coordinates; these four convert through the sprite's view at each call, so no
// stored screen position can go stale.
double RBGLSprite::ScreenX() const { return private_world_to_view_x(private_view_peek(), X); }
double RBGLSprite::ScreenY() const { return private_world_to_view_y(private_view_peek(), Y); }
void RBGLSprite::SetScreenX(double x) { X = private_view_to_world_x(private_view_peek(), x); }
void RBGLSprite::SetScreenY(double y) { Y = private_view_to_world_y(private_view_peek(), y); }

}  // namespace RBGLSprites
