#include "sprites/RBGLSpriteView.h"

#include "sprites/private_pair_pass.h"
#include "sprites/private_sprite_timer.h"

#include "sprites/RBGLSpriteCollider.h"
#include "sprites/RBGLSpriteSurface.h"
#include "sprites/RBGLSprites_p.h"

#include "rbgl/RBGLCanvas.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/system/Keyboard.h"
#include "framework/base/ScopeGuard.h"
#include "framework/base/System.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

namespace RBGLSprites {

namespace {
// Changes of picture or GL frame in one painting from which it is handed
// to the renderer once on its way, and after which share of them (an
// eighth): the sooner the renderer has a part, the longer it draws while
// the rest is sent; in the wave an eighth gave a frame about 4 % shorter
// than half did, and a second hand-over at half nothing more.
constexpr std::size_t kChangesForHandOver = 32;
constexpr std::size_t kHandOverShare = 8;

// Whether each sprite in turn changes picture or GL frame from the one
// before, given whether it paints in a frame of its own and the pixels of
// its picture.
struct ChangeCounter {
  const void* last = nullptr;
  bool operator()(bool ownFrame, const void* pixels) {
    const void* key = ownFrame ? nullptr : pixels;
    const bool change = ownFrame || key != last;
    last = key;
    return change;
  }
};
}  // namespace

RBGLSpriteView::RBGLSpriteView(int64_t width, int64_t height) : RBGLView(width, height) { InstallHandlers(); }

RBGLSpriteView::RBGLSpriteView(int64_t left, int64_t top, int64_t width, int64_t height)
    : RBGLView(left, top, width, height) {
  InstallHandlers();
}

RBGLSpriteView::RBGLSpriteView(const fw::Ref<RBGL::RBGLCanvas>& canvas) : RBGLView(canvas) { InstallHandlers(); }

RBGLSpriteView::~RBGLSpriteView() = default;

void RBGLSpriteView::InstallHandlers() {
  RBGL::RBGLView::Paint = [this](const fw::Ref<RBGL::RBGLGraphics>& g) { Event_Paint(g); };
}

bool RBGLSpriteView::IsEventImplemented(const std::string& name) const {
  if (name == "Action") return Action.IsImplemented();
  if (name == "Collision") return Collision.IsImplemented();
  if (name == "NextFrame") return NextFrame.IsImplemented();
  if (name == "Paint") return Paint.IsImplemented();
  if (name == "PaintTile") return PaintTile.IsImplemented();
  if (name == "PaintOverlay") return PaintOverlay.IsImplemented();
  return false;
}

void RBGLSpriteView::Event_Paint(const fw::Ref<RBGL::RBGLGraphics>& g) {
  const bool mainView = private_is_main_view();
  const std::size_t first = private_layer_.Paint(*this, g, mainView);
  // Sprites attached by a handler meanwhile wait for the next paint.
  private_paint_sprites(g, first, private_sorted_sprites_.size());

  if (mainView) {
    private_host().SpriteViewPaintOverlay(g);
  } else {
    PaintOverlay(g);
  }
}

void RBGLSpriteView::private_paint_under(const fw::Ref<RBGL::RBGLGraphics>& g, bool mainView) {
  const int64_t w = Width(), h = Height();
  if (fw::Ref<fw::Picture> backdrop = Backdrop()) {
    fw::Ref<RBGL::RBGLPicture> picture = RBGL::RBGLPicture::From(backdrop);
    if (StretchBackdrop()) {
      g->DrawPicture(picture, 0, 0,
                     {fw::Variant(w), fw::Variant(h), fw::Variant(0), fw::Variant(0),
                      fw::Variant(static_cast<int64_t>(backdrop->Width())),
                      fw::Variant(static_cast<int64_t>(backdrop->Height()))});
    } else {
      g->TilePicture(picture, 0, 0, static_cast<double>(w), static_cast<double>(h),
                     {fw::Variant(ScrollX), fw::Variant(ScrollY)});
    }
  }

  {
    const fw::FlagScope painting(private_in_paint_event_);
    if (mainView) {
      private_host().SpriteViewPaint(g);
    } else {
      Paint(g);
    }
  }

  if (TileWidth > 0 && TileHeight > 0) {
    if (mainView) {
      private_host().SpriteViewPaintTiles(g);
    } else if (PaintTile.IsImplemented()) {
      const int64_t tw = TileWidth, th = TileHeight;
      private_walk_tile_grid(ScrollX, ScrollY, tw, th, w, h, [&](int64_t left, int64_t top, int64_t column, int64_t row) {
        PaintTile(g->Clip(left, top, tw, th), column, row);
      });
    }
  }
}

void RBGLSpriteView::private_paint_sprites(const fw::Ref<RBGL::RBGLGraphics>& g, std::size_t first,
                                           std::size_t end) {
  // The renderer's threads draw nothing of a frame until it is handed to
  // them; until then this thread alone works, sending it. A crowd of one
  // picture is one draw, quickly sent, and a hand-over would only cost it a
  // pass of the renderer's own. A painting that changes picture or GL frame
  // every few sprites (a wave of bugs and their effects) spends a quarter of
  // its drawing sending those draws: it is handed over once, early among
  // its changes, so that the renderer draws the first part while the rest
  // is sent.
  //
  // Pictures are told apart by their pixels: Image() looks up the picture
  // each was made from, and twice a sprite in each frame that cost a fifth
  // of this thread's sending of a crowd.
  end = std::min(end, private_sorted_sprites_.size());
  auto changes = [](ChangeCounter& counter, const RBGLSprite& s) {
    return counter(s.private_paints_own_frame(), s.private_image_ ? s.private_image_->private_pixels_key() : nullptr);
  };
  std::size_t changeCount = 0;
  ChangeCounter counted;
  for (std::size_t k = first; k < end; ++k) changeCount += changes(counted, *private_sorted_sprites_[k]) ? 1 : 0;
  const std::size_t handOverAt =
      changeCount >= kChangesForHandOver ? (changeCount + kHandOverShare - 1) / kHandOverShare : 0;
  ChangeCounter drawn;
  std::size_t seen = 0;
  for (std::size_t k = first; k < end; ++k) {
    RBGLSprite& s = *private_sorted_sprites_[k];
    // Held while it draws where a paint handler of its own runs, which may
    // take it out of the view; any other sprite draws its picture and no
    // more, and a reference taken for each was a few percent of a crowd's sending.
    const fw::Ref<RBGLSprite> held = s.private_paints_own_frame() ? private_sorted_sprites_[k] : nullptr;
    const bool change = changes(drawn, s);
    seen += change ? 1 : 0;
    s.DrawInto(g, s.ScreenX(), s.ScreenY());
    if (change && seen == handOverAt) glFlush();
  }
}

bool RBGLSpriteView::private_backdrop_opaque() const {
  const fw::Ref<fw::Picture> backdrop = Backdrop();
  if (!backdrop) return false;
  const fw::Ref<RBGL::RBGLPicture> picture = RBGL::RBGLPicture::From(backdrop);
  return (picture->Format() == RBGL::RBGLPicture::kRGB || picture->Format() == RBGL::RBGLPicture::kLuminance) &&
         picture->Transparent() == 0;
}

bool RBGLSpriteView::private_paints_opaque(const RBGL::RBGLScreenCopy::Region& box) const {
  // A view's painting gets a target of its own, in the default colour:
  // opaque.
  return private_layer_.Covered() && *private_layer_.Covered() == box && private_backdrop_opaque();
}

fw::Ref<RBGLSpriteView> RBGLSpriteView::Self() {
  return fw::Ref<RBGLSpriteView>(std::static_pointer_cast<RBGLSpriteView>(shared_from_this()));
}

void RBGLSpriteView::Attach(const fw::Ref<RBGLSprite>& sprite) {
  if (!sprite || private_attaching_) return;
  // A sprite detached and attached again before the re-sort still has its
  // entry: a second one would step and draw it twice a frame.
  const bool listed = std::find(private_sorted_sprites_.begin(), private_sorted_sprites_.end(), sprite) !=
                      private_sorted_sprites_.end();
  // A sprite whose View was set to this view comes here from its setter
  // with its View already pointing here: it still needs its entry.
  const bool ours = sprite->View().get() == this;
  if (ours && listed) return;
  if (!listed) private_sorted_sprites_.push_back(sprite);
  private_wake();
  if (ours) return;
  const fw::FlagScope attaching(private_attaching_);
  sprite->SetView(Self());
}

void RBGLSpriteView::Clear() {
  for (size_t k = 0; k < private_sorted_sprites_.size(); ++k) {
    const fw::Ref<RBGLSprite> sprite = private_sorted_sprites_[k];
    if (sprite && sprite->View().get() == this) sprite->SetView(nullptr);
  }
}

void RBGLSpriteView::ClearTimers() { private_timers_.Clear(); }

fw::Ref<RBGLSprite> RBGLSpriteView::FindSprite(int64_t x, int64_t y, int64_t width, int64_t height) {
  std::vector<fw::Ref<RBGLSprite>> found = private_find_sprites(x, y, width, height, true);
  return found.empty() ? fw::Ref<RBGLSprite>() : found.front();
}

std::vector<fw::Ref<RBGLSprite>> RBGLSpriteView::FindSprites(int64_t x, int64_t y, int64_t width, int64_t height) {
  return private_find_sprites(x, y, width, height, false);
}

// Topmost first; a width and height of 0 ask for the sprites at a point.
std::vector<fw::Ref<RBGLSprite>> RBGLSpriteView::private_find_sprites(int64_t x, int64_t y, int64_t width,
                                                                     int64_t height, bool firstOnly) {
  std::vector<fw::Ref<RBGLSprite>> found;
  const bool point = width == 0 && height == 0;
  for (auto k = static_cast<int64_t>(private_sorted_sprites_.size()) - 1; k >= 0; --k) {
    if (k >= static_cast<int64_t>(private_sorted_sprites_.size())) continue;
    const fw::Ref<RBGLSprite> s = private_sorted_sprites_[static_cast<size_t>(k)];
    if (s->private_view_peek() != this) continue;
    const bool hit = point ? s->IntersectingPoint(static_cast<double>(x), static_cast<double>(y))
                           : s->IntersectingRect(x, y, width, height);
    if (!hit) continue;
    found.push_back(s);
    if (firstOnly) break;
  }
  return found;
}

fw::Ref<RBGLSprite> RBGLSpriteView::NewSprite(const fw::Ref<fw::Picture>& picture, int64_t x, int64_t y) {
  auto sprite = fw::New<RBGLSprite>();
  sprite->SetImage(picture);
  sprite->X = static_cast<double>(x);
  sprite->Y = static_cast<double>(y);
  Attach(sprite);
  return sprite;
}

void RBGLSpriteView::Remove(const fw::Ref<RBGLSprite>& sprite) {
  if (sprite->View().get() == this) sprite->SetView(nullptr);
}

void RBGLSpriteView::Invalidate(bool erase) {
  if (Running()) {
    private_redraw_asked_ = true;
    private_wake();
    return;
  }
  RBGL::RBGLView::Invalidate(erase);
}

void RBGLSpriteView::Run() {
  if (Running()) return;
  private_drawn_ = false;
  private_still_steps_ = 0;
  private_slept_ = false;
  private_last_update_ = fw::System::Microseconds();
  if (!private_timer_) private_timer_ = private_sprite_timer::Create(Self());
  private_timer_->Run();
}

void RBGLSpriteView::Stop() {
  if (private_timer_) private_timer_->Stop();
}

RBGLSpriteView::FrameClocks RBGLSpriteView::HoldFrameClocks() {
  FrameClocks held;
  for (const fw::Ref<private_sprite_timer>& clock : private_sprite_timer::private_timers()) {
    if (!clock->Running()) continue;
    clock->Stop();
    held.push_back(clock);
  }
  return held;
}

void RBGLSpriteView::ResumeFrameClocks(const FrameClocks& clocks) {
  for (const fw::Ref<private_sprite_timer>& clock : clocks) clock->Run();
}

void RBGLSpriteView::Scroll(int64_t dx, int64_t dy) {
  ScrollX = ScrollX + static_cast<double>(dx);
  ScrollY = ScrollY + static_cast<double>(dy);
}

void RBGLSpriteView::SetTimer(double period, const fw::Variant& tag) {
  private_timers_.Add(period, tag);
  private_wake();
}

void RBGLSpriteView::private_wake() {
  if (!Sleeping()) {
    private_still_steps_ = 0;
    return;
  }
  private_still_steps_ = 0;
  if (private_timer_) private_timer_->private_wake();
}

bool RBGLSpriteView::private_sprites_busy() const {
  for (const fw::Ref<RBGLSprite>& s : private_sorted_sprites_) {
    if (s->private_view_peek() != this) continue;
    if (s->TimerCount() > 0 || s->AnimationCount() > 0 || s->QueuedAnimationCount() > 0 ||
        s->QueuedSequenceCount() > 0)
      return true;
    if (const auto& sequence = s->Sequence(); sequence && sequence->IsPlaying()) return true;
  }
  return false;
}

void RBGLSpriteView::private_count_still(bool drew) {
  const bool still = IdleWhenStill && !drew && !DebugCollisions && ViewCount() == 0 && private_timers_.Count() == 0 &&
                     !private_sprites_busy();
  if (!still) {
    private_still_steps_ = 0;
    return;
  }
  if (private_still_steps_ < kStillSteps) ++private_still_steps_;
  if (Sleeping()) private_slept_ = true;
}

bool RBGLSpriteView::Running() const { return private_timer_ && private_timer_->Running(); }

void RBGLSpriteView::SetRunning(bool running) {
  if (running) {
    Run();
  } else {
    Stop();
  }
}

int64_t RBGLSpriteView::FrameRate() const noexcept {
  if (FrameSpeed == 0.0) return 0;
  return static_cast<int64_t>(60.0 / FrameSpeed);
}

void RBGLSpriteView::SetFrameRate(int64_t rate) noexcept {
  if (rate == 0) {
    FrameSpeed = 0.0;
    return;
  }
  FrameSpeed = std::max(0.0, 60.0 / static_cast<double>(rate));
}

fw::Ref<RBGLSpriteSurface> RBGLSpriteView::Surface() const {
  fw::Ref<RBGL::RBGLCanvas> canvas = Canvas();
  if (!canvas) return {};
  return fw::Ref<RBGLSpriteSurface>(std::dynamic_pointer_cast<RBGLSpriteSurface>(canvas.Shared()));
}

std::optional<uint64_t> RBGLSpriteView::UnderLook() const {
  if (private_is_main_view() || Paint.IsImplemented() || PaintTile.IsImplemented()) return std::nullopt;
  return 0;
}

// The main view of a sprite surface shows the control's own backdrop.
fw::Ref<fw::Picture> RBGLSpriteView::Backdrop() const {
  if (private_is_main_view()) return Surface()->fw::Canvas::Backdrop();
  return private_backdrop_;
}

void RBGLSpriteView::SetBackdrop(const fw::Ref<fw::Picture>& picture) {
  if (private_is_main_view()) {
    Surface()->fw::Canvas::SetBackdrop(picture);
    return;
  }
  private_backdrop_ = picture;
}

bool RBGLSpriteView::StretchBackdrop() const {
  if (private_is_main_view()) return Surface()->RBGL::RBGLCanvas::StretchBackdrop();
  return private_stretch_backdrop_;
}

void RBGLSpriteView::SetStretchBackdrop(bool stretch) {
  if (private_is_main_view()) {
    Surface()->RBGL::RBGLCanvas::SetStretchBackdrop(stretch);
    return;
  }
  private_stretch_backdrop_ = stretch;
}

bool RBGLSpriteView::private_is_main_view() const {
  if (Parent()) return false;
  return !Surface().IsNil();
}

void RBGLSpriteView::private_insert_in_order(std::vector<fw::Ref<RBGLSprite>>& list,
                                             const fw::Ref<RBGLSprite>& sprite) {
  const double priority = sprite->Priority;
  if (list.empty() || priority >= list.back()->Priority) {
    list.push_back(sprite);
    return;
  }
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(list.size()) - 1;
  int64_t mid = 0;
  do {
    mid = (lo + hi) / 2;
    if (list[static_cast<size_t>(mid)]->Priority <= priority) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  } while (hi >= lo);
  const int64_t at = list[static_cast<size_t>(mid)]->Priority <= priority ? mid + 1 : mid;
  list.insert(list.begin() + at, sprite);
}

SpriteViewHost& RBGLSpriteView::private_host() const {
  // The main view's canvas is its surface, and lives as long as the window
  // that holds it, past this call.
  return *Surface();
}

void RBGLSpriteView::private_collide(const fw::Ref<RBGLSprite>& a, const fw::Ref<RBGLSprite>& b, bool mainView,
                                     SpriteViewHost::Collisions& collisions) {
  if (!a->CollidingWith(b)) return;
  a->Collided(b);
  b->Collided(a);
  if (mainView) {
    collisions.emplace_back(a, b);
  } else {
    Collision(a, b);
  }
}

void RBGLSpriteView::Update(double dt) {
  if (private_stop_asked()) {
    Stop();
    return;
  }
  // A handler may close this view and let go of it: it lives to the end of
  // its own step, and so does each sprite while it is stepped.
  const fw::Ref<RBGLSpriteView> keep = Self();
  const bool mainView = private_is_main_view();
  // The painting to come begins with the settled layer: it is put back into
  // the target on a thread of its own while the sprites step, the software
  // renderer's other core being idle until the painting hands it work. Only
  // after a step that moved something: a still view keeps its frame.
  const bool ahead = private_moved_last_ && private_layer_.PutAhead();
  dt = private_advance_clock(dt);
  private_raise_frame_events(dt, mainView);
  const std::size_t stepped = private_step_sprites(dt);
  private_collision_pass(stepped, mainView);
  private_resort();
  // Child views and the collision marks draw from state the step does not
  // see: a view with them draws every frame.
  const bool always = ViewCount() > 0 || DebugCollisions;
  const uint64_t look = private_look();
  private_moved_last_ = always || !private_drawn_ || private_redraw_asked_ || look != private_drawn_look_;
  // The layer put back is in the frame now, to be painted over, moved or not.
  const bool draw = private_moved_last_ || ahead;
  if (draw) {
    private_drawn_ = true;
    private_redraw_asked_ = false;
    private_drawn_look_ = look;
  }
  // Counted before the redraw: a handler of the painting may ask for more.
  private_count_still(private_moved_last_);
  if (draw) Refresh(true);
}

uint64_t RBGLSpriteView::private_look() const {
  uint64_t look = 0;
  for (const int64_t v : {Left(), Top(), Width(), Height(), static_cast<int64_t>(Visible()), TileWidth, TileHeight,
                          static_cast<int64_t>(private_sorted_sprites_.size())})
    look = RBGLSprite::MixLook(look, static_cast<uint64_t>(v));
  look = RBGLSprite::MixLook(look, ScrollX);
  look = RBGLSprite::MixLook(look, ScrollY);
  look = RBGLSprite::MixLook(look, static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(Backdrop().get())));
  look = RBGLSprite::MixLook(look, static_cast<uint64_t>(StretchBackdrop()));
  for (const fw::Ref<RBGLSprite>& s : private_sorted_sprites_)
    if (s->private_view_peek() == this) look = RBGLSprite::MixLook(look, s->Look());
  return look;
}

// The click (when ClickToStop) or Command-Q that stops a running view.
bool RBGLSpriteView::private_stop_asked() const {
  if (ClickToStop && fw::Mouse::ButtonDown()) return true;
  return CommandQToStop && fw::Keyboard::AsyncCommandKey() && fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyQ);
}

// The step's time (measured when dt is exactly -1, within MaxTimeStep),
// added to RunTime.
double RBGLSpriteView::private_advance_clock(double dt) {
  if (dt == -1.0 && private_slept_) {
    // Nothing was due while the view slept: its frame time went on by one
    // frame, whatever the wall clock did meanwhile.
    dt = private_sprite_timer::kTick / 1000000.0;
  } else if (dt == -1.0) {
    dt = (fw::System::Microseconds() - private_last_update_) / 1000000.0;
    if (MaxTimeStep > 0.0) dt = std::min(dt, MaxTimeStep);
  }
  if (!Sleeping()) private_slept_ = false;
  private_last_update_ = fw::System::Microseconds();
  RunTime = RunTime + dt;
  return dt;
}

// NextFrame, then the view timers, newest first.
void RBGLSpriteView::private_raise_frame_events(double dt, bool mainView) {
  if (mainView) {
    private_host().SpriteViewNextFrame(dt);
  } else {
    NextFrame(dt);
  }
  private_timers_.Step(dt, [this, mainView](const fw::Variant& tag) {
    private_redraw_asked_ = true;
    return mainView ? private_host().SpriteViewAction(tag) : Action(tag);
  });
}

// Steps every sprite of the list as it stands now; sprites attached from
// here on wait for the next step (but are drawn). Returns how many entries
// were stepped.
std::size_t RBGLSpriteView::private_step_sprites(double dt) {
  const std::size_t count = private_sorted_sprites_.size();
  for (std::size_t k = 0; k < count; ++k) {
    const fw::Ref<RBGLSprite> s = private_sorted_sprites_[k];
    if (s->private_view_peek() == this) s->Update(dt);
  }
  return count;
}

// Tests the pairs of the first `stepped` entries and raises their events.
void RBGLSpriteView::private_collision_pass(std::size_t stepped, bool mainView) {
  // A handler that steps this view again from inside the pass gets a pass
  // of its own: the outer one goes on with its pairs afterwards.
  std::unique_ptr<private_pair_pass> nested;
  if (!private_pass_) private_pass_ = std::make_unique<private_pair_pass>();
  private_pair_pass* pass = private_pass_.get();
  if (private_asking_) {
    nested = std::make_unique<private_pair_pass>(false);
    pass = nested.get();
  }
  pass->Begin(this, private_sorted_sprites_, stepped);
  private_pair_pass* const outer = private_asking_;
  private_asking_ = pass;
  const fw::ScopeExit done([this, pass, outer] {
    private_asking_ = outer;
    pass->End();
  });
  SpriteViewHost::Collisions collisions;
  const std::size_t count = pass->PairCount();
  for (std::size_t k = 0; k < count; ++k) {
    const auto [a, b] = pass->Ask(k);
    private_collide(*a, *b, mainView, collisions);
  }
  if (mainView) private_host().SpriteViewCollisions(collisions);
}

// Drops detached entries and sorts the rest by Priority (equal ones keep
// their order).
void RBGLSpriteView::private_resort() {
  // Mostly the list stands as it did: every entry attached and none of
  // lower Priority than the one before (a not-a-number compares as out of
  // order), and the insertion below would leave it as it is.
  bool ordered = true;
  for (size_t k = 0; ordered && k < private_sorted_sprites_.size(); ++k) {
    const RBGLSprite& s = *private_sorted_sprites_[k];
    ordered = s.private_view_peek() == this && (k == 0 || private_sorted_sprites_[k - 1]->Priority <= s.Priority);
  }
  if (ordered) return;
  std::vector<fw::Ref<RBGLSprite>> sorted;
  sorted.reserve(private_sorted_sprites_.size());
  for (size_t k = 0; k < private_sorted_sprites_.size(); ++k) {
    const fw::Ref<RBGLSprite>& s = private_sorted_sprites_[k];
    if (s->private_view_peek() == this) private_insert_in_order(sorted, s);
  }
  private_sorted_sprites_ = std::move(sorted);
}

}  // namespace RBGLSprites
