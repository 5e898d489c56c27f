#pragma once
// A node of the tree of rectangles that a canvas draws on every refresh.
// Drawing a view clips the drawing target to its rectangle, raises Paint
// with the clipped target (coordinates start at the view's top left), then
// draws its children over it in list order.
//
// Ownership: a view holds its children strongly and its parent and canvas
// weakly, so the canvas (which holds the main view) keeps the tree alive.
// Removing a view only clears its Parent; the parent's children list drops
// it at the parent's next draw. Views are made with fw::New and live in
// fw::Ref. Main thread only.

#include "rbgl/RBGLScreenCopy.h"

#include "framework/base/Dictionary.h"
#include "framework/base/Event.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fw {
class Window;
}  // namespace fw

namespace RBGL {

class RBGLCanvas;
class RBGLGraphics;

class RBGLView : public fw::Object, public std::enable_shared_from_this<RBGLView> {
 public:
  // A view of that size at 0, 0.
  RBGLView(int64_t width, int64_t height);
  // A view with that rectangle, in its parent's coordinates.
  RBGLView(int64_t left, int64_t top, int64_t width, int64_t height);
  // The canvas's main view: its geometry is the control's. Raises
  // RBGLException "You cannot replace the main view of an RBGLCanvas" when
  // the canvas already has one; a nil canvas raises NilObjectException.
  explicit RBGLView(const fw::Ref<RBGLCanvas>& canvas);
  ~RBGLView() override;
  RBGLView(const RBGLView&) = delete;
  RBGLView& operator=(const RBGLView&) = delete;

  // Makes the view the last child of this one (nothing when it already is
  // a child). A nil view raises NilObjectException.
  virtual void AddView(const fw::Ref<RBGLView>& view);
  // Draws this view and its subtree with its top left at (x, y) of g.
  virtual void DrawInto(const fw::Ref<RBGLGraphics>& g, int64_t x, int64_t y);
  // Clears g's target as a frame begins (RBGLContext::Clear), except for
  // colour that drawing this view into g at (x, y) is known to cover opaque
  // from the start wherever the clear reaches: that clear would show
  // nowhere, and on the software renderer it is a pass over every pixel.
  void ClearBeforeDrawing(const fw::Ref<RBGLGraphics>& g, int64_t x, int64_t y);
  // The canvas control's Invalidate(erase); nothing without a canvas.
  virtual void Invalidate(bool erase);
  // The canvas's Refresh(erase) at once; nothing without a canvas.
  virtual void Refresh(bool erase);
  // Clears the Parent of the entry at index; OutOfBoundsException outside
  // the children list.
  virtual void RemoveView(int64_t index);
  // Clears view's Parent when it is this view. Nil raises NilObjectException.
  virtual void RemoveView(const fw::Ref<RBGLView>& view);
  // The entry at index of the children list (0-based), also one removed
  // since the last draw; OutOfBoundsException outside the list.
  [[nodiscard]] virtual fw::Ref<RBGLView> View(int64_t index) const;

  // Geometry. For a main view these read and write the canvas control's.
  [[nodiscard]] int64_t Left() const;
  [[nodiscard]] int64_t Top() const;
  [[nodiscard]] int64_t Width() const;
  [[nodiscard]] int64_t Height() const;
  void SetLeft(int64_t value);
  void SetTop(int64_t value);
  void SetWidth(int64_t value);
  void SetHeight(int64_t value);

  // An invisible view draws nothing, neither itself nor its children.
  // Changing it asks the canvas control for a repaint.
  [[nodiscard]] bool Visible() const noexcept { return private_visible_; }
  void SetVisible(bool visible);

  // The parent, or nil (also once it has gone). Setting a parent makes
  // this view its last child; a main view keeps no parent.
  [[nodiscard]] fw::Ref<RBGLView> Parent() const noexcept;
  void SetParent(const fw::Ref<RBGLView>& parent);

  // Entries of the children list, removed ones included until the next draw.
  [[nodiscard]] int64_t ViewCount() const noexcept { return static_cast<int64_t>(private_children_.size()); }
  // The canvas of the tree (through the parents), or nil.
  [[nodiscard]] fw::Ref<RBGLCanvas> Canvas() const noexcept;
  // The window of that canvas, or nil.
  [[nodiscard]] fw::Ref<fw::Window> Window() const;

  // Whether this instance handles the named event of the class ("Paint").
  [[nodiscard]] virtual bool IsEventImplemented(const std::string& name) const;

  // Raised by DrawInto with the drawing target clipped to this view.
  fw::Event<void(const fw::Ref<RBGLGraphics>& g)> Paint;

 protected:
  // Whether drawing this view into a target clipped to it, which reaches
  // the framebuffer pixels `box`, begins by covering all of them with
  // opaque colour, whatever lay there. No view claims it unless it knows.
  [[nodiscard]] virtual bool private_paints_opaque(const RBGLScreenCopy::Region& box) const;
  // The framebuffer pixels g reaches (its scissor box when bound).
  [[nodiscard]] static RBGLScreenCopy::Region private_box_of(const RBGLGraphics& g);

 private:
  // The tests look at the main-view test, the text cache and its sweep.
  friend struct RBGLViewTestPeer;

  // No parent and a live canvas.
  [[nodiscard]] bool private_is_main_view() const noexcept;

  // The view's text cache: nil until the first draw. Made current while the
  // view draws; DrawString of the drawing target fills it.
  [[nodiscard]] fw::Ref<fw::Dictionary> private_text_cache() const noexcept { return private_text_cache_; }
  // Ages the entries of a text cache by one frame, dropping those not drawn
  // for the last five sweeps. DrawInto sweeps the view's own cache once per
  // drawn frame.
  static void private_sweep_cache(fw::Dictionary& cache);

  [[nodiscard]] fw::Ref<RBGLCanvas> OwnCanvas() const noexcept;

  // The framebuffer pixels a rectangle of g's context reaches.
  [[nodiscard]] static RBGLScreenCopy::Region private_box_of(const RBGLGraphics& g, const private_rect_2ui& r);
  // Whether this view or one of the children it would draw covers the
  // framebuffer pixels `clear` opaque, drawn at (x, y) of the rectangle
  // `within` of g's context.
  [[nodiscard]] bool private_covers(const RBGLGraphics& g, const private_rect_2ui& within, int64_t x, int64_t y,
                                    const RBGLScreenCopy::Region& clear);

  mutable int64_t private_left_ = 0;
  mutable int64_t private_top_ = 0;
  mutable int64_t private_width_ = 0;
  mutable int64_t private_height_ = 0;
  bool private_visible_ = true;
  fw::WeakRef<RBGLView> private_parent_;
  fw::WeakRef<RBGLCanvas> private_canvas_;
  std::vector<fw::Ref<RBGLView>> private_children_;
  fw::Ref<fw::Dictionary> private_text_cache_;
  bool private_attaching_view_ = false;
  bool private_attaching_to_parent_ = false;
};

}  // namespace RBGL
