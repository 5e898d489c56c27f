#include "sprites/RBGLSprite.h"

#include "sprites/RBGLSpriteView.h"
#include "sprites/RBGLSprites.h"

#include <cmath>

namespace RBGLSprites {

bool RBGLSprite::IsEventImplemented(std::string_view name) const {
  if (name == "Action") return Action.IsImplemented();
  if (name == "Collision") return Collision.IsImplemented();
  if (name == "NextFrame") return NextFrame.IsImplemented();
  if (name == "PaintOver") return PaintOver.IsImplemented();
  if (name == "PaintUnder") return PaintUnder.IsImplemented();
  return false;
}

void RBGLSprite::Update(double dt) {
  if (!View()) return;
  // A handler may close the sprite and let go of it; it lives to the end
  // of its own step.
  const fw::Ref<RBGLSprite> keep = Self();

  // Timers, newest first. Entries appended by a handler lie above the walk
  // and wait for the next frame; a removal only moves entries already passed.
  const auto count = static_cast<int64_t>(private_timer_countdowns_.size());
  for (int64_t i = count - 1; i >= 0; --i) {
    if (i >= static_cast<int64_t>(private_timer_countdowns_.size())) continue;
    const auto k = static_cast<size_t>(i);
    const double remaining = private_timer_countdowns_[k] - dt;
    if (remaining > 0.0) {
      private_timer_countdowns_[k] = remaining;
      continue;
    }
    private_timers_cleared_ = false;
    const fw::Variant tag = private_timer_tags_[k];
    const bool again = Action(tag);
    if (private_timers_cleared_) break;
    if (again) {
      private_timer_countdowns_[k] = private_timer_periods_[k];
    } else {
      private_timer_periods_.erase(private_timer_periods_.begin() + i);
      private_timer_countdowns_.erase(private_timer_countdowns_.begin() + i);
      private_timer_tags_.erase(private_timer_tags_.begin() + i);
    }
  }

  // The next queued sequence once the current one has finished.
  if ((!private_sequence_ || !private_sequence_->IsPlaying()) && !private_sequence_queue_.empty()) {
    private_sequence_ = private_sequence_queue_.front();
    private_sequence_queue_.erase(private_sequence_queue_.begin());
    private_sequence_->Play();
  }

  if (private_sequence_ && private_sequence_->IsPlaying()) {
    const fw::Ref<RBGLImageSequence> sequence = private_sequence_;
    sequence->Update(dt);
    if (fw::Ref<fw::Picture> frame = sequence->CurrentFrame()) SetImage(frame);
  }

  NextFrame(dt);
}

void RBGLSprite::SetTimer(double period, const fw::Variant& tag) {
  private_timer_periods_.push_back(period);
  private_timer_countdowns_.push_back(period);
  private_timer_tags_.push_back(tag);
}

void RBGLSprite::ClearTimers() {
  private_timer_periods_.clear();
  private_timer_countdowns_.clear();
  private_timer_tags_.clear();
  private_timers_cleared_ = true;
}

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
  if (private_sequence_ && private_sequence_->Compare(sequence) == 0) return;
  private_sequence_ = sequence->Clone();
}

void RBGLSprite::Close() {
  ClearSequences();
  ClearTimers();
  SetView(nullptr);
}

void RBGLSprite::SetView(const fw::Ref<RBGLSpriteView>& view) {
  if (view.get() == View().get()) return;
  private_view_ = fw::WeakRef<RBGLSpriteView>(view);
  if (view && !private_attaching_) {
    private_attaching_ = true;
    try {
      view->Attach(Self());
    } catch (...) {
      private_attaching_ = false;
      throw;
    }
    private_attaching_ = false;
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
    return;
  }
  fw::Ref<RBGL::RBGLPicture> converted = RBGL::RBGLPicture::From(picture);
  if (private_image_ && private_image_->Compare(converted) == 0) return;
  private_image_ = std::move(converted);
  private_width_ = private_image_->Width();
  private_height_ = private_image_->Height();
  if (private_centered_) {
    private_offset_x_ = -static_cast<double>(private_width_) * 0.5;
    private_offset_y_ = -static_cast<double>(private_height_) * 0.5;
  }
}

void RBGLSprite::SetCentered(bool centered) {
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

bool RBGLSprite::CanCollideWith(const fw::Ref<RBGLSprite>& other) const {
  if (private_group_ == 0) return false;
  const int64_t theirs = other->private_group_;
  if (theirs == 0) return false;
  return !(private_group_ > 0 && private_group_ == theirs);
}

bool RBGLSprite::CollidingWith(const fw::Ref<RBGLSprite>& other) {
  if (!other) return false;
  fw::Ref<RBGLSpriteView> view = View();
  if (!view || view != other->View()) return false;
  // Collision shapes come with the collision layer; until a sprite has one
  // it collides with nothing.
  return false;
}

void RBGLSprite::Collided(const fw::Ref<RBGLSprite>& other) {
  if (!View()) return;
  if (!other->View()) return;
  Collision(other);
}

bool RBGLSprite::IntersectingPoint(double, double) { return false; }

bool RBGLSprite::IntersectingRect(int64_t, int64_t, int64_t, int64_t) { return false; }

double RBGLSprite::ScreenX() const { return private_world_to_view_x(View(), X); }
double RBGLSprite::ScreenY() const { return private_world_to_view_y(View(), Y); }
void RBGLSprite::SetScreenX(double x) { X = private_view_to_world_x(View(), x); }
void RBGLSprite::SetScreenY(double y) { Y = private_view_to_world_y(View(), y); }

void RBGLSprite::SetPosition(const fw::Ref<RBGLVector2D>& position) {
  const RBGLVector2D& p = *position;
  X = p.X;
  Y = p.Y;
}

}  // namespace RBGLSprites
