/*
 * Connects the control's Open and Paint events to a GL context and a tree of views. Opening makes
 * the context; each repaint then runs Refresh, which draws backdrop and views through a fresh
 * Graphics and flushes. The main view is made on first use, and its Paint event comes back through
 * BubbleEvent to the canvas's own Paint. Flags guard view creation and Refresh against being
 * entered again from their own callbacks.
 */
#include "rbgl/RBGLCanvas.h"

#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"
#include "rbgl/RBGLView.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"
#include "framework/base/ScopeGuard.h"

namespace RBGL {

RBGLCanvas::RBGLCanvas(const fw::Ref<fw::Window>& window) : fw::Canvas(window) {
  // The handlers call virtual methods, so a subclass's override of Event_Open or Event_Paint is
  // reached although they are installed here.
  fw::Canvas::Open = [this] { Event_Open(); };
  fw::Canvas::Paint = [this] { Event_Paint(); };
}

RBGLCanvas::~RBGLCanvas() = default;

void RBGLCanvas::Event_Open() {
  RBGLContextOptions options = RBGLContext::DefaultOptions();
  Init(options);
  // shared_from_this needs a canvas already owned by a shared pointer, so this step cannot move
  // into the constructor.
  private_context_ = RBGLContext::Create(fw::Ref<fw::Canvas>(shared_from_this()), options);
  Open();
}

void RBGLCanvas::Event_Paint() { Refresh(private_erase_background_); }

fw::Ref<RBGLGraphics> RBGLCanvas::Graphics() { return private_context_->Graphics(); }

fw::Ref<RBGLView> RBGLCanvas::View() {
  // A read from inside private_create_main_view gets nil here instead of starting a second
  // creation.
  if (!private_view_.IsNil() || private_initialising_view_) return private_view_;
  // A failed creation may be tried again on the next read.
  const fw::FlagScope initialising(private_initialising_view_);
  private_view_ = private_create_main_view();
  return private_view_;
}

fw::Ref<RBGLView> RBGLCanvas::private_create_main_view() {
  return fw::New<RBGLView>(fw::Ref<RBGLCanvas>(shared_from_this()));
}

void RBGLCanvas::private_draw_backdrop(const fw::Ref<RBGLGraphics>& g, const fw::Ref<fw::Picture>& backdrop) {
  fw::Ref<RBGLPicture> picture = RBGLPicture::From(backdrop);
  if (!private_stretch_backdrop_) {
    g->DrawPicture(picture, 0, 0);
    return;
  }
  // Target size first, then the source rectangle: a 640 x 480 backdrop on an 800 x 600 control
  // passes 800, 600, 0, 0, 640, 480.
  g->DrawPicture(picture, 0, 0,
                 {fw::Variant(static_cast<int64_t>(Width())), fw::Variant(static_cast<int64_t>(Height())),
                  fw::Variant(0), fw::Variant(0), fw::Variant(picture->Width()), fw::Variant(picture->Height())});
}

void RBGLCanvas::Refresh(bool erase) {
  if (private_refreshing_) {
    private_refresh_queued_ = true;
    private_queued_erase_ = erase;
    return;
  }
  // Hold the canvas for the whole cycle: a handler may drop its owner's
  // reference.
  std::shared_ptr<RBGLCanvas> self = shared_from_this();
  private_refreshing_ = true;
  const int savedHeight = Height();
  const bool invisible = !Visible();
  // Whatever a step throws, the control gets its height back and can
  // refresh again; the error still reaches the caller. A refresh queued
  // before the failure is dropped with the failed cycle.
  struct Restore {
    RBGLCanvas* canvas;
    bool invisible;
    int height;
    ~Restore() {
      if (invisible) canvas->SetHeight(height);
      canvas->private_refreshing_ = false;
    }
  };
  bool queued = false;
  {
    // Nothing is queued outside a cycle; a cycle that fails leaves it so.
    const fw::FlagScope dropQueued(private_refresh_queued_, false);
    {
      // Lives in the inner block so that private_refreshing_ is false again before the queued
      // Refresh below; otherwise that call would merely queue itself.
      Restore restore{this, invisible, savedHeight};
      // An invisible control goes through the cycle with height 0; Restore puts the saved height
      // back.
      if (invisible) SetHeight(0);
      if (private_context_.IsNil()) throw fw::NilObjectException();
      fw::Ref<RBGLGraphics> g = Graphics();
      if (erase) View()->ClearBeforeDrawing(g, 0, 0);
      if (fw::Ref<fw::Picture> backdrop = Backdrop()) private_draw_backdrop(g, backdrop);
      View()->DrawInto(g, 0, 0);
      // Several GL errors can be pending at once, so codes are read until NoError comes back.
      for (RBGLErrorCode code = private_context_->LastError(); code != RBGLErrorCode::NoError;
           code = private_context_->LastError()) {
        Error(code);
      }
      private_context_->Flush();
    }
    // Copied while dropQueued is still in scope, since leaving that scope resets the flag.
    queued = private_refresh_queued_;
  }
  if (queued) Refresh(private_queued_erase_);
}

bool RBGLCanvas::BubbleEvent(const std::string& name, const fw::Ref<RBGLView>& view,
                             const std::vector<fw::Variant>& args) {
  if (view == View() && fw::Equals(name, "Paint")) {
    if (Paint.IsImplemented()) {
      if (args.empty()) throw fw::OutOfBoundsException();
      fw::Ref<RBGLGraphics> g;
      if (!args[0].IsNil()) {
        g = args[0].ObjectAs<RBGLGraphics>();
        if (g.IsNil()) throw fw::IllegalCastException();
      }
      Paint(g);
    }
    // The main view's Paint counts as handled even without a handler, so it does not reach
    // ChildEvent. A nil target is passed on as nil, while an object of another type raises.
    return true;
  }
  return ChildEvent(name, view, args);
}

uint64_t RBGLCanvas::FramesShown() const noexcept {
  return private_context_ ? private_context_->FramesShown() : 0;
}

fw::Ref<RBGLPicture> RBGLCanvas::GetPicture() { return GetPicture(0, 0, kDefaultSize, kDefaultSize); }

fw::Ref<RBGLPicture> RBGLCanvas::GetPicture(int64_t x, int64_t y, int64_t width, int64_t height) {
  return Graphics()->GetPicture(x, y, width, height);
}

bool RBGLCanvas::IsEventImplemented(const std::string& name) const {
  if (fw::Equals(name, "Init")) return Init.IsImplemented();
  if (fw::Equals(name, "Open")) return Open.IsImplemented();
  if (fw::Equals(name, "Paint")) return Paint.IsImplemented();
  if (fw::Equals(name, "Error")) return Error.IsImplemented();
  if (fw::Equals(name, "ChildEvent")) return ChildEvent.IsImplemented();
  return false;
}

}  // namespace RBGL
