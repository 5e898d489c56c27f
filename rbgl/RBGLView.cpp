#include "rbgl/RBGLView.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLCanvas.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLGraphics.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"
#include "framework/controls/Window.h"
#include "framework/base/ScopeGuard.h"

#include <GL/gl.h>

#include <algorithm>

namespace RBGL {

namespace {

// Text-cache entries hold triples: text, block, life.
constexpr std::size_t kTriple = 3;
constexpr std::size_t kLife = 2;

// The current text cache is module state that outlives every view; at exit
// it lets go of its blocks (and their textures) while the rest of the
// module state their destructors look at still exists.
struct TextCacheRelease {
  ~TextCacheRelease() { private_current_text_cache.Reset(); }
};

}  // namespace

RBGLView::RBGLView(int64_t width, int64_t height) : RBGLView(0, 0, width, height) {}

RBGLView::RBGLView(int64_t left, int64_t top, int64_t width, int64_t height)
    : private_left_(left), private_top_(top), private_width_(width), private_height_(height) {}

RBGLView::RBGLView(const fw::Ref<RBGLCanvas>& canvas) {
  if (canvas.IsNil()) throw fw::NilObjectException();
  // While the canvas makes its own main view its View reads nil, so only a
  // second main view is refused here.
  if (!canvas->View().IsNil()) throw RBGLException("You cannot replace the main view of an RBGLCanvas");
  private_canvas_ = canvas;
  private_left_ = canvas->Left();
  private_top_ = canvas->Top();
  private_width_ = canvas->Width();
  private_height_ = canvas->Height();
}

RBGLView::~RBGLView() = default;

fw::Ref<RBGLCanvas> RBGLView::OwnCanvas() const noexcept { return private_canvas_.Value(); }

bool RBGLView::private_is_main_view() const noexcept { return Parent().IsNil() && !Canvas().IsNil(); }

int64_t RBGLView::Left() const {
  if (private_is_main_view()) private_left_ = OwnCanvas()->Left();
  return private_left_;
}
int64_t RBGLView::Top() const {
  if (private_is_main_view()) private_top_ = OwnCanvas()->Top();
  return private_top_;
}
int64_t RBGLView::Width() const {
  if (private_is_main_view()) private_width_ = OwnCanvas()->Width();
  return private_width_;
}
int64_t RBGLView::Height() const {
  if (private_is_main_view()) private_height_ = OwnCanvas()->Height();
  return private_height_;
}

void RBGLView::SetLeft(int64_t value) {
  private_left_ = value;
  if (private_is_main_view()) OwnCanvas()->SetLeft(static_cast<int>(value));
}
void RBGLView::SetTop(int64_t value) {
  private_top_ = value;
  if (private_is_main_view()) OwnCanvas()->SetTop(static_cast<int>(value));
}
void RBGLView::SetWidth(int64_t value) {
  private_width_ = value;
  if (private_is_main_view()) OwnCanvas()->SetWidth(static_cast<int>(value));
}
void RBGLView::SetHeight(int64_t value) {
  private_height_ = value;
  if (private_is_main_view()) OwnCanvas()->SetHeight(static_cast<int>(value));
}

void RBGLView::SetVisible(bool visible) {
  if (visible == private_visible_) return;
  private_visible_ = visible;
  if (auto canvas = Canvas()) canvas->Invalidate(true);
}

fw::Ref<RBGLView> RBGLView::Parent() const noexcept { return private_parent_.Value(); }

void RBGLView::SetParent(const fw::Ref<RBGLView>& parent) {
  if (private_is_main_view()) return;
  if (Parent() == parent) return;
  private_parent_ = parent;
  if (!parent.IsNil() && !private_attaching_to_parent_) {
    private_attaching_to_parent_ = true;
    // Inside the parent's own AddView the parent has appended already.
    if (!parent->private_attaching_view_) parent->private_children_.push_back(fw::Ref<RBGLView>(shared_from_this()));
    private_attaching_to_parent_ = false;
  }
}

fw::Ref<RBGLCanvas> RBGLView::Canvas() const noexcept {
  if (auto parent = Parent()) return parent->Canvas();
  return OwnCanvas();
}

fw::Ref<fw::Window> RBGLView::Window() const {
  auto canvas = Canvas();
  return canvas ? canvas->Window() : nullptr;
}

void RBGLView::AddView(const fw::Ref<RBGLView>& view) {
  if (view.IsNil()) throw fw::NilObjectException();
  if (view->Parent().get() == this || private_attaching_view_) return;
  private_children_.push_back(view);
  const fw::FlagScope attaching(private_attaching_view_);
  view->SetParent(fw::Ref<RBGLView>(shared_from_this()));
}

void RBGLView::RemoveView(int64_t index) {
  if (index < 0 || index >= ViewCount()) throw fw::OutOfBoundsException();
  private_children_[static_cast<std::size_t>(index)]->SetParent(nullptr);
}

void RBGLView::RemoveView(const fw::Ref<RBGLView>& view) {
  if (view.IsNil()) throw fw::NilObjectException();
  if (view->Parent().get() == this) view->SetParent(nullptr);
}

fw::Ref<RBGLView> RBGLView::View(int64_t index) const {
  if (index < 0 || index >= ViewCount()) throw fw::OutOfBoundsException();
  return private_children_[static_cast<std::size_t>(index)];
}

void RBGLView::Invalidate(bool erase) {
  if (auto canvas = Canvas()) canvas->Invalidate(erase);
}

void RBGLView::Refresh(bool erase) {
  if (auto canvas = Canvas()) canvas->Refresh(erase);
}

bool RBGLView::IsEventImplemented(const std::string& name) const {
  return fw::Equals(name, "Paint") && Paint.IsImplemented();
}

void RBGLView::DrawInto(const fw::Ref<RBGLGraphics>& g, int64_t x, int64_t y) {
  if (!private_visible_) return;
  if (g.IsNil()) throw fw::NilObjectException();
  // Keep this view alive for the whole draw: a handler may drop the last
  // other reference to it.
  fw::Ref<RBGLView> self(shared_from_this());
  fw::Ref<RBGLGraphics> clipped = g->Clip(x, y, Width(), Height());

  if (private_text_cache_.IsNil()) {
    private_text_cache_ = fw::New<fw::Dictionary>();
  } else {
    // One sweep per drawn frame: texts that stop being drawn (old scores,
    // timers) leave the cache instead of piling up for the view's life.
    private_sweep_cache(*private_text_cache_);
  }
  static TextCacheRelease release;
  private_current_text_cache = private_text_cache_;

  if (private_is_main_view()) (void)OwnCanvas()->BubbleEvent("Paint", self, {fw::Variant(clipped)});
  Paint(clipped);

  std::size_t count = private_children_.size();
  std::size_t i = 0;
  while (i < count) {
    fw::Ref<RBGLView> child = private_children_[i];
    // A child removed and added again before this draw stands in the list
    // twice; only its latest entry stays, so it paints once, on top.
    const auto end = private_children_.begin() + static_cast<std::ptrdiff_t>(count);
    const bool again = std::find(private_children_.begin() + static_cast<std::ptrdiff_t>(i + 1), end, child) != end;
    if (child->Parent().get() != this || again) {
      private_children_.erase(private_children_.begin() + static_cast<std::ptrdiff_t>(i));
      --count;
      continue;
    }
    child->DrawInto(clipped, child->Left(), child->Top());
    ++i;
  }
}

void RBGLView::ClearBeforeDrawing(const fw::Ref<RBGLGraphics>& g, int64_t x, int64_t y) {
  if (g.IsNil()) throw fw::NilObjectException();
  // The clear reaches the scissor box of the context current now; without
  // one it reaches the whole framebuffer, beyond any view.
  bool hidden = false;
  const fw::Ref<RBGLContext> ctx = private_current_context.Value();
  if (ctx && ctx == g->Context() && glIsEnabled(GL_SCISSOR_TEST)) {
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    RBGLScreenCopy::Region clear;
    clear.x = box[0], clear.y = box[1], clear.width = box[2], clear.height = box[3];
    hidden = private_covers(*g, g->private_rect(), x, y, clear);
  }
  if (!hidden) {
    RBGLContext::Clear();
    return;
  }
  // Only the colour is covered: a depth buffer is still cleared.
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  if (depthBits > 0) RBGLContext::Clear(static_cast<int32_t>(GL_DEPTH_BUFFER_BIT));
}

bool RBGLView::private_paints_opaque(const RBGLScreenCopy::Region&) const { return false; }

RBGLScreenCopy::Region RBGLView::private_box_of(const RBGLGraphics& g) { return private_box_of(g, g.private_rect()); }

RBGLScreenCopy::Region RBGLView::private_box_of(const RBGLGraphics& g, const private_rect_2ui& r) {
  RBGLScreenCopy::Region box;
  box.x = static_cast<int32_t>(r.left);
  box.y = static_cast<int32_t>(g.Context()->Height() - static_cast<int64_t>(r.top) - static_cast<int64_t>(r.height));
  box.width = static_cast<int32_t>(r.width);
  box.height = static_cast<int32_t>(r.height);
  box.context = g.Handle();
  return box;
}

bool RBGLView::private_covers(const RBGLGraphics& g, const private_rect_2ui& within, int64_t x, int64_t y,
                              const RBGLScreenCopy::Region& clear) {
  if (!private_visible_) return false;
  // The rectangle DrawInto's clipped target gives this view's painting, as
  // Clip works it out (without making one: that would bind it).
  private_rect_2ui r;
  r.left = static_cast<uint32_t>(int64_t{within.left} + x);
  r.top = static_cast<uint32_t>(int64_t{within.top} + y);
  r.width = static_cast<uint32_t>(std::min<int64_t>(Width(), within.width));
  r.height = static_cast<uint32_t>(std::min<int64_t>(Height(), within.height));
  const RBGLScreenCopy::Region box = private_box_of(g, r);
  if (box.x <= clear.x && box.y <= clear.y && int64_t{box.x} + box.width >= int64_t{clear.x} + clear.width &&
      int64_t{box.y} + box.height >= int64_t{clear.y} + clear.height && private_paints_opaque(box))
    return true;
  // A child drawn later covers whatever this view drew there.
  for (const fw::Ref<RBGLView>& child : private_children_) {
    if (child->Parent().get() == this && child->private_covers(g, r, child->Left(), child->Top(), clear)) return true;
  }
  return false;
}

void RBGLView::private_sweep_cache(fw::Dictionary& cache) {
  const std::vector<fw::Variant> keys = cache.Keys();
  const std::vector<fw::Variant> values = cache.Values();
  for (std::size_t k = keys.size(); k-- > 0;) {
    std::vector<fw::Variant>& triples = values[k].SharedArray();
    std::size_t t = 0;
    while (t + kLife < triples.size()) {
      const int64_t life = triples[t + kLife].Int64Value();
      if (life < 1) {
        if (triples.size() > kTriple) {
          triples.erase(triples.begin() + static_cast<std::ptrdiff_t>(t),
                        triples.begin() + static_cast<std::ptrdiff_t>(t + kTriple));
          continue;
        }
        cache.Remove(keys[k]);
        break;
      }
      triples[t + kLife] = fw::Variant(life - 1);
      t += kTriple;
    }
  }
}

}  // namespace RBGL
