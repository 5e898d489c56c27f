#pragma once
// The canvas control through which the library reaches the screen. When the
// control opens it makes one GL context on itself and keeps it for its
// life; it hosts a tree of views (the main view covers the control) and
// runs the refresh cycle: clear when asked to erase, draw the backdrop,
// draw the view tree, report pending GL errors through Error, flush.
//
// Subclasses adapt it through private_create_main_view (a view subclass as
// the main view), private_draw_backdrop, and ChildEvent, which receives the
// named events that views pass up through BubbleEvent.
//
// Canvases are made with fw::New and held through fw::Ref (views look back
// at them weakly). The Open and Paint declared here hide the control's own
// events of those names, which the class handles itself. Main thread only.

#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLRecords.h"

#include "framework/controls/Canvas.h"
#include "framework/base/Event.h"
#include "framework/graphics/Picture.h"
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

class RBGLGraphics;
class RBGLPicture;
class RBGLView;
struct RBGLCanvasTestPeer;

class RBGLCanvas : public fw::Canvas, public std::enable_shared_from_this<RBGLCanvas> {
 public:
  // A nil window raises NilObjectException. The context is made when the
  // control opens (the event loop's next turn, or RaiseOpen).
  explicit RBGLCanvas(const fw::Ref<fw::Window>& window);
  ~RBGLCanvas() override;

  // Runs the refresh cycle at once. Asked for while a refresh runs, it only
  // queues one more refresh, which runs right after the current one with
  // the erase flag of the last such call. An exception from a step ends the
  // refresh and reaches the caller; the canvas can refresh again afterwards.
  // Before the control opened it raises NilObjectException.
  void Refresh(bool erase) override;

  // Passes a view's named event to the canvas: "Paint" (any letter case)
  // from the main view raises Paint with args[0] as the drawing target and
  // answers True; everything else goes to ChildEvent (False unhandled).
  virtual bool BubbleEvent(const std::string& name, const fw::Ref<RBGLView>& view,
                           const std::vector<fw::Variant>& args);

  // The whole drawing area, or a rectangle of it, read back as a picture
  // (kDefaultSize, -10000, stands for the full width or height).
  [[nodiscard]] virtual fw::Ref<RBGLPicture> GetPicture();
  // Frames the control has shown since it opened (0 before), not counting
  // the window system's own repaints of the last one.
  [[nodiscard]] uint64_t FramesShown() const noexcept;
  [[nodiscard]] virtual fw::Ref<RBGLPicture> GetPicture(int64_t x, int64_t y, int64_t width, int64_t height);

  // A new drawing target over the whole context at each read (binds the
  // context and brings its size up to date). NilObjectException before the
  // control opened.
  [[nodiscard]] fw::Ref<RBGLGraphics> Graphics();
  // The main view, made on first read; nil while it is being made.
  [[nodiscard]] fw::Ref<RBGLView> View();

  // Erase flag of the refreshes that the control's repaints start.
  [[nodiscard]] bool EraseBackground() const noexcept { return private_erase_background_; }
  void SetEraseBackground(bool value) noexcept { private_erase_background_ = value; }
  // True: the backdrop is scaled to the control's size.
  [[nodiscard]] bool StretchBackdrop() const noexcept { return private_stretch_backdrop_; }
  void SetStretchBackdrop(bool value) noexcept { private_stretch_backdrop_ = value; }

  // Whether this instance handles the named event of the class ("Init",
  // "Open", "Paint", "Error", "ChildEvent"; letter case ignored).
  [[nodiscard]] virtual bool IsEventImplemented(const std::string& name) const;

  // Before the context is made; the handler may change its options.
  fw::Event<void(RBGLContextOptions& options)> Init;
  // After the context is made and stored.
  fw::Event<void()> Open;
  // The main view's drawing target, clipped to the main view.
  fw::Event<void(const fw::Ref<RBGLGraphics>& g)> Paint;
  // Once for each GL error pending after the view tree was drawn.
  fw::Event<void(RBGLErrorCode code)> Error;
  // Every event passed up by a view except the main view's "Paint".
  fw::Event<bool(const std::string& name, const fw::Ref<RBGLView>& view, const std::vector<fw::Variant>& args)>
      ChildEvent;

 protected:
  // Handlers of the control's own Open and Paint events.
  virtual void Event_Open();
  virtual void Event_Paint();

  // Makes the main view: a plain RBGLView made with the canvas constructor.
  [[nodiscard]] virtual fw::Ref<RBGLView> private_create_main_view();
  // Draws the control's backdrop under the view tree: at its own size, or
  // scaled to the control with StretchBackdrop.
  virtual void private_draw_backdrop(const fw::Ref<RBGLGraphics>& g, const fw::Ref<fw::Picture>& backdrop);

  // The context made when the control opened; nil before.
  [[nodiscard]] fw::Ref<RBGLContext> private_context() const noexcept { return private_context_; }
  [[nodiscard]] bool private_refreshing() const noexcept { return private_refreshing_; }
  [[nodiscard]] bool private_refresh_queued() const noexcept { return private_refresh_queued_; }

 private:
  // The tests look at the refresh state and the context.
  friend struct RBGLCanvasTestPeer;

  fw::Ref<RBGLContext> private_context_;
  fw::Ref<RBGLView> private_view_;
  bool private_initialising_view_ = false;
  bool private_refreshing_ = false;
  bool private_refresh_queued_ = false;
  bool private_queued_erase_ = false;
  bool private_erase_background_ = false;
  bool private_stretch_backdrop_ = false;
};

}  // namespace RBGL
