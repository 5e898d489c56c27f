#include "sprites/private_settled_layer.h"

#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteView.h"

#include "rbgl/RBGLPicture.h"
#include "rbgl/RBGLScissorScope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace RBGLSprites {

namespace {

using Box = std::array<double, 4>;
using Region = RBGL::RBGLScreenCopy::Region;

constexpr Box kNoBox{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
// Holes beyond these many leave too little to gain.
constexpr std::size_t kMostHoles = 4;

void Join(Box& into, const Box& box) {
  into = {std::min(into[0], box[0]), std::min(into[1], box[1]), std::max(into[2], box[2]), std::max(into[3], box[3])};
}

// The box of view pixels a sprite's picture covers, a pixel wider all
// round for the filter; nothing when it may draw more than its picture.
// Of a picture known to show only some of its texels, the box of those.
std::optional<Box> PictureBox(const RBGLSprite& s, const RBGL::RBGLPicture* picture) {
  if (s.private_paints_own_frame()) return std::nullopt;
  const double x = s.ScreenX(), y = s.ScreenY(), c = std::cos(s.Orientation), n = std::sin(s.Orientation);
  double u0 = s.OffsetX(), v0 = s.OffsetY();
  double u1 = u0 + static_cast<double>(s.Width()), v1 = v0 + static_cast<double>(s.Height());
  if (picture) {
    // The sprite draws the whole picture from its offset, at the scale its
    // drawing reads.
    if (const auto shown = picture->ShownBox(std::min(std::fabs(s.ScaleX), std::fabs(s.ScaleY)))) {
      u1 = u0 + (*shown)[2], v1 = v0 + (*shown)[3];
      u0 += (*shown)[0], v0 += (*shown)[1];
    }
  }
  Box box = kNoBox;
  for (const double u : {u0, u1}) {
    for (const double v : {v0, v1}) {
      const double px = x + c * s.ScaleX * u - n * s.ScaleY * v, py = y + n * s.ScaleX * u + c * s.ScaleY * v;
      Join(box, {px, py, px, py});
    }
  }
  if (!std::isfinite(box[0] + box[1] + box[2] + box[3])) return std::nullopt;
  return Box{std::floor(box[0]) - 1, std::floor(box[1]) - 1, std::ceil(box[2]) + 1, std::ceil(box[3]) + 1};
}

// A box of view pixels as framebuffer pixels, cut to the view.
std::optional<Region> BoxRegion(RBGL::RBGLGraphics& g, const Box& box, double w, double h) {
  const double left = std::max(0.0, box[0]), top = std::max(0.0, box[1]);
  const double right = std::min(w, box[2]), bottom = std::min(h, box[3]);
  if (!(right > left && bottom > top)) return std::nullopt;
  return RBGL::RBGLScreenCopy::Find(g, left, top, right - left, bottom - top);
}

// A settled sprite at no opacity draws nothing, and may come or go
// without a change to the layer: one whose fade ended goes so. A hole is
// kept whatever it shows.
bool Kept(const RBGLSprite& s) {
  return !s.Settled || !(s.Opacity <= 0.0) || s.private_paints_own_frame();
}

}  // namespace

// The settled sprites at the bottom of the drawing order, with a few others
// among them (a boss under the splats): those others are holes, kept in the
// layer as they were when it was made, and drawn anew with everything under
// and around them in their box once they change. A sprite of another view
// still listed here ends the run.
private_settled_layer::Run private_settled_layer::PlanRun(const RBGLSpriteView& view) {
  const std::vector<fw::Ref<RBGLSprite>>& sprites = view.private_sorted_sprites_;
  Run run;
  run.holeBox = kNoBox;
  // The others count as holes only once a settled sprite follows them.
  std::size_t pending = 0;
  Box pendingBox = kNoBox;
  for (std::size_t k = 0; k < sprites.size() && !view.DebugCollisions; ++k) {
    const RBGLSprite& s = *sprites[k];
    if (s.private_view_peek() != &view) break;
    if (s.Settled) {
      run.end = k + 1;
      run.holes += pending;
      Join(run.holeBox, pendingBox);
      pending = 0;
      pendingBox = kNoBox;
      continue;
    }
    const std::optional<Box> box = PictureBox(s, s.private_image_.get());
    if (!box || run.holes + ++pending > kMostHoles) break;
    Join(pendingBox, *box);
  }
  return run;
}

uint64_t private_settled_layer::UnderKey(const RBGLSpriteView& view, uint64_t under, const RBGL::RBGLColor& colour) {
  uint64_t key = under;
  key = RBGLSprite::MixLook(key, static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(view.Backdrop().get())));
  for (const int64_t v : {static_cast<int64_t>(view.StretchBackdrop()), view.Width(), view.Height(), view.TileWidth,
                          view.TileHeight, static_cast<int64_t>(colour.Red()), static_cast<int64_t>(colour.Green()),
                          static_cast<int64_t>(colour.Blue())})
    key = RBGLSprite::MixLook(key, static_cast<uint64_t>(v));
  key = RBGLSprite::MixLook(key, view.ScrollX);
  return RBGLSprite::MixLook(key, view.ScrollY);
}

std::size_t private_settled_layer::Paint(RBGLSpriteView& view, const fw::Ref<RBGL::RBGLGraphics>& g, bool mainView) {
  const Run run = PlanRun(view);
  // Under them, an opaque backdrop drawn opaque, so that nothing drawn
  // before this view shows through, and drawing the view can tell.
  const auto w = static_cast<double>(view.Width()), h = static_cast<double>(view.Height());
  const bool opaque = view.private_backdrop_opaque() && g->ForeColor().TimesOpacity(g->Opacity()).Alpha() == 255;
  // Such a backdrop over the whole target, placed pixel for pixel, leaves
  // nothing of what lay there: a clear before this painting shows nowhere.
  const std::optional<Region> whole = opaque ? RBGL::RBGLScreenCopy::Find(*g, 0, 0, w, h) : std::nullopt;
  covered_.reset();
  if (whole && *whole == RBGLSpriteView::private_box_of(*g)) covered_ = whole;
  const std::optional<uint64_t> under = run.end > 0 && opaque ? view.UnderLook() : std::nullopt;
  std::optional<Region> region;
  if (under) region = whole;
  // Holes over half the view leave too little to gain.
  if (region && run.holes > 0) {
    const Box& box = run.holeBox;
    const double area = std::max(0.0, std::min(w, box[2]) - std::max(0.0, box[0])) *
                        std::max(0.0, std::min(h, box[3]) - std::max(0.0, box[1]));
    if (area > 0.5 * w * h || (area > 0 && !BoxRegion(*g, box, w, h))) region.reset();
  }
  if (!region) {
    Drop();
    view.private_paint_under(g, mainView);
    return 0;
  }
  const RBGL::RBGLColor colour = g->ForeColor();
  const double opacity = g->Opacity();
  const uint64_t key = UnderKey(view, *under, colour);
  bool holesAsKept = true;
  if (!Reuse(view, g, run, *region, key, holesAsKept) && !Make(view, g, mainView, run, *region, key))
    return run.end;
  if (!holesAsKept) RedrawHoles(view, g, mainView, run, *region, colour, opacity);
  // The colour as drawing them all would have left it.
  const std::vector<fw::Ref<RBGLSprite>>& sprites = view.private_sorted_sprites_;
  for (std::size_t k = run.end; k-- > 0;) {
    const RBGLSprite& s = *sprites[k];
    if (!s.private_image_ || s.private_view_peek() != &view) continue;
    if (s.private_paints_own_frame()) break;
    g->SetForeColor(s.Tint());
    g->SetOpacity(s.Opacity);
    break;
  }
  return run.end;
}

// The copy still holds: the sprites it was made of, in their order, are
// the first kept ones now, the settled ones with their looks; settled
// sprites after them are drawn over it. Holes that changed since, or came
// since, are drawn anew in their box.
bool private_settled_layer::Reuse(const RBGLSpriteView& view, const fw::Ref<RBGL::RBGLGraphics>& g, const Run& run,
                                  const Region& region, uint64_t key, bool& holesAsKept) {
  if (!copy_ || !copy_->Holds(region) || key != under_) return false;
  const std::vector<fw::Ref<RBGLSprite>>& sprites = view.private_sorted_sprites_;
  std::size_t matched = 0, k = 0;
  bool holesChanged = false;
  for (; k < run.end && matched < entries_.size(); ++k) {
    const RBGLSprite& s = *sprites[k];
    if (!Kept(s)) continue;
    const Entry& entry = entries_[matched];
    if (entry.sprite != &s) break;
    if (entry.look != s.Look()) {
      if (s.Settled) break;
      holesChanged = true;
    }
    ++matched;
  }
  if (matched != entries_.size() || !copy_->Put(region)) return false;
  holesAsKept = !holesChanged;
  made_last_ = false;
  for (; k < run.end; ++k) {
    const fw::Ref<RBGLSprite> s = sprites[k];
    if (s->Settled) {
      s->DrawInto(g, s->ScreenX(), s->ScreenY());
    } else {
      holesAsKept = false;
    }
  }
  return true;
}

// A layer that changes at every frame would cost a copy at each: it is made
// at most every other frame, and otherwise the painting goes on as ever.
bool private_settled_layer::Make(RBGLSpriteView& view, const fw::Ref<RBGL::RBGLGraphics>& g, bool mainView,
                                 const Run& run, const Region& region, uint64_t key) {
  view.private_paint_under(g, mainView);
  const bool make = !made_last_;
  made_last_ = false;
  entries_.clear();
  view.private_paint_sprites(g, 0, run.end);
  if (!make) {
    if (copy_) copy_->Release();
    return false;
  }
  if (!copy_) copy_ = std::make_unique<RBGL::RBGLScreenCopy>();
  // The region as the painting left it bound: a handler may have bound
  // another target.
  const auto w = static_cast<double>(view.Width()), h = static_cast<double>(view.Height());
  if (RBGL::RBGLScreenCopy::Find(*g, 0, 0, w, h) == region && copy_->Take(region)) {
    const std::vector<fw::Ref<RBGLSprite>>& sprites = view.private_sorted_sprites_;
    for (std::size_t k = 0; k < run.end; ++k) {
      const RBGLSprite& s = *sprites[k];
      if (Kept(s)) entries_.push_back({&s, s.Look()});
    }
    under_ = key;
    holes_ = run.holeBox;
    made_last_ = true;
  }
  return true;
}

void private_settled_layer::RedrawHoles(RBGLSpriteView& view, const fw::Ref<RBGL::RBGLGraphics>& g, bool mainView,
                                        const Run& run, const Region& region, const RBGL::RBGLColor& colour,
                                        double opacity) {
  Box box = run.holeBox;
  Join(box, holes_);
  const auto w = static_cast<double>(view.Width()), h = static_cast<double>(view.Height());
  const Region cut = BoxRegion(*g, box, w, h).value_or(region);
  g->SetForeColor(colour);
  g->SetOpacity(opacity);
  // A handler that throws leaves the scissor as it found it.
  const RBGL::RBGLScissorScope scissor(cut.x, cut.y, cut.width, cut.height);
  view.private_paint_under(g, mainView);
  view.private_paint_sprites(g, 0, run.end);
}

bool private_settled_layer::PutAhead() {
  return copy_ && covered_ && copy_->Holds(*covered_) && copy_->PutAhead();
}

void private_settled_layer::Drop() {
  if (copy_) copy_->Release();
  entries_.clear();
  made_last_ = false;
}

}  // namespace RBGLSprites
