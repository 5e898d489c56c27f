#pragma once
// A top-level window: a toolkit window with the framework's events, window
// kinds and frame buttons, modal and sheet showing, and its own menu bar
// built from the application's menu model.
//
// Every live window is in the application's window list (WindowCount,
// WindowAt), frontmost first: the order in which windows were last activated,
// since the toolkit does not report the stacking order. Each window has a
// Handle that no other window of the run ever gets, not even after it closed.
//
// Ownership: whoever makes a window holds it (make it with New<Window>() so
// that the window list can hand it out). A window kept while shown (see
// SetKeptWhileShown) is also held by the list from Show until it closes, so
// it needs no other owner.
//
// Events come from the event loop. Open once, before the window is first
// shown (or on the loop's next turn after it was made); Activate/Deactivate
// as it gains and loses the focus; Moved, Resized, Maximize, Minimize,
// Restore as the window system reports them; CancelClose (True keeps the
// window open), then Closed, when it is asked to close. FullScreenEntered and
// FullScreenExited follow the window system's reports of a completed change.
// Whatever a handler throws goes to the application's UnhandledException.

#include "framework/base/Color.h"
#include "framework/base/Event.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace fw {

class Control;
class Graphics;

class Window : public std::enable_shared_from_this<Window> {
 public:
  // The framework's window kinds (the values of its Type property).
  enum Types : int {
    kDocument = 0,
    kMovableModal = 1,
    kModal = 2,
    kFloating = 3,
    kPlainBox = 4,
    kShadowedBox = 5,
    kRounded = 6,
    kGlobalFloating = 7,
    kSheet = 8,
    kMetal = 9,
    kModelessDialog = 11,
  };
  // Where a window first appears (the framework's Placement values). Any
  // but the default centres the window when it is first shown: on the
  // frontmost other window, on the main screen, or on that window's screen.
  enum Placements : int {
    kPlacementDefault = 0,
    kPlacementParent = 1,
    kPlacementMainScreen = 2,
    kPlacementParentScreen = 3,
  };

  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Never 0, never reused within a run.
  [[nodiscard]] int64_t Handle() const noexcept;

  // The window list, frontmost first. WindowAt is nil outside the list or for
  // a window that is not held by a Ref.
  [[nodiscard]] static int WindowCount();
  [[nodiscard]] static Ref<Window> WindowAt(int index);
  // The live window with that handle, or nil.
  [[nodiscard]] static Ref<Window> FromHandle(int64_t handle);
  // This window as a Ref (nil when it is not held by one).
  [[nodiscard]] Ref<Window> Self();
  // Whether the window list holds the window from Show until it closes, as
  // the framework held its windows. Off for a new window.
  void SetKeptWhileShown(bool value) noexcept;

  void SetTitle(const std::string& title);
  [[nodiscard]] std::string Title() const;

  // Geometry of the content area in global screen coordinates (the menu bar
  // and the frame lie outside it).
  void SetSize(int width, int height);
  [[nodiscard]] int Width() const;
  [[nodiscard]] int Height() const;
  [[nodiscard]] int Left() const;
  [[nodiscard]] int Top() const;
  void SetWidth(int width);
  void SetHeight(int height);
  void SetLeft(int left);
  void SetTop(int top);
  [[nodiscard]] int MinimumWidth() const;
  [[nodiscard]] int MinimumHeight() const;
  [[nodiscard]] int MaximumWidth() const;
  [[nodiscard]] int MaximumHeight() const;
  void SetMinimumSize(int width, int height);
  void SetMaximumSize(int width, int height);
  // Height of the decorations above the content (title bar and, when shown,
  // the window's menu bar); 0 before the window system framed it.
  [[nodiscard]] int FrameHeight() const;

  void SetBackgroundColor(Color c);
  // The colour the window's content is cleared to (a GL surface on the
  // window starts with it as its clear colour).
  [[nodiscard]] Color BackgroundColor() const;

  // Kind and frame. Changing them on a shown window keeps it on screen.
  [[nodiscard]] int Type() const noexcept;
  void SetType(int type);
  [[nodiscard]] bool HasCloseButton() const noexcept;
  void SetHasCloseButton(bool value);
  [[nodiscard]] bool HasMinimizeButton() const noexcept;
  void SetHasMinimizeButton(bool value);
  [[nodiscard]] bool HasMaximizeButton() const noexcept;
  void SetHasMaximizeButton(bool value);
  [[nodiscard]] bool HasFullScreenButton() const noexcept;
  void SetHasFullScreenButton(bool value);
  [[nodiscard]] bool Resizeable() const noexcept;
  void SetResizeable(bool value);
  // The zoom button of the frame may be disabled without removing it; the
  // window system here shows it as absent.
  [[nodiscard]] bool ZoomButtonEnabled() const noexcept;
  void SetZoomButtonEnabled(bool value);

  // Whether the window shows the application's menu bar. Only document
  // windows ever show one.
  [[nodiscard]] bool MenuBarVisible() const noexcept;
  void SetMenuBarVisible(bool value);
  // The menu bar the window shows right now (nullptr when none), for tests
  // and the menu code.
  [[nodiscard]] QWidget* NativeMenuBar() const;

  [[nodiscard]] int Placement() const noexcept;
  void SetPlacement(int placement);

  // Shows the window (raising Open first, once) without waiting and brings
  // it forward. While it is active, Return and Enter that no control takes
  // press its default push button, Escape its cancel button.
  void Show();
  // Whether Escape (when there is no cancel button to press) and Ctrl+W,
  // when no control or menu shortcut takes them, close the window as its
  // close box does (CancelClose may refuse). Off for a new window.
  [[nodiscard]] bool ClosesWithKeyboard() const noexcept;
  void SetClosesWithKeyboard(bool value) noexcept;
  // Shows the window application-modal and returns when it has closed.
  void ShowModal();
  // Shows the window as a sheet of parent (modal to that window only,
  // centred on it) and returns at once. Nil parent: NilObjectException.
  void ShowWithin(const Ref<Window>& parent, int placement = -1);
  // The same, returning when the sheet has closed.
  void ShowModalWithin(const Ref<Window>& parent);
  void Hide();
  // Asks the window to close (CancelClose may refuse).
  void Close();
  [[nodiscard]] bool Visible() const;
  // Closed once and not shown since.
  [[nodiscard]] bool IsClosed() const noexcept;
  // Raises Open now unless it was raised already.
  void RaiseOpen();
  [[nodiscard]] bool IsOpen() const noexcept;

  // The window system's notion of the active window.
  [[nodiscard]] bool IsActiveWindow() const;
  // Brings the window forward and asks for the focus.
  void Activate();

  // For tests on a display shared with other programs, which take the
  // keyboard focus whenever they like: with this on, Show and Activate make
  // the window the application's active one at once, through the toolkit's
  // own activation (Activated, Deactivated, the focused control, the window
  // list's order all follow as for a real activation), and the window
  // system's own focus changes are ignored. Off by default; set it with the application
  // object alive.
  //
  // Either way, when the active window is hidden or closed the next visible
  // window of the list becomes the active one, as a window manager would
  // have it (without one the keyboard would reach no window of ours).
  static void SetActivationByFramework(bool on);
  [[nodiscard]] static bool ActivationByFramework() noexcept;

  void Minimize();
  void Maximize();
  void Restore();
  [[nodiscard]] bool IsMinimized() const;
  [[nodiscard]] bool IsMaximized() const;

  // The framework's FullScreen property: the window covers its screen.
  [[nodiscard]] bool FullScreen() const;
  void SetFullScreen(bool value);
  // Starts a change of the full-screen state and returns without waiting;
  // FullScreenEntered or FullScreenExited follows once it is done.
  void ToggleFullScreen();

  // Whether the mouse pointer shows over the window's content.
  void SetCursorVisible(bool visible);

  // Controls placed directly in the window, in the order they were added.
  [[nodiscard]] int ControlCount() const noexcept;
  [[nodiscard]] Ref<Control> ControlAt(int index) const;
  [[nodiscard]] Ref<Control> ControlByName(std::string_view name) const;
  // Places the control in the window's content area (taking it from where
  // it was). Nil: NilObjectException.
  void AddControl(const Ref<Control>& control);
  void RemoveControl(const Ref<Control>& control);

  // Menu commands of this window: item name to handler (True = handled).
  void AddMenuHandler(std::string name, std::function<bool()> handler);
  // The handler bound to the name, run; false when none is bound.
  bool HandleMenuCommand(std::string_view name);

  // Asks the content to repaint (Paint follows on a later turn).
  void Refresh(bool eraseBackground = true);

  Event<void()> Open;
  Event<void()> Activated;
  Event<void()> Deactivated;
  Event<void()> Moved;
  Event<void()> Resized;
  // Raised while the user drags the frame; here together with Resized.
  Event<void()> Resizing;
  Event<void()> Maximized;
  Event<void()> Minimized;
  Event<void()> Restored;
  Event<void(Graphics& g)> Paint;
  // appQuitting: the application is quitting. True keeps the window open.
  Event<bool(bool appQuitting)> CancelClose;
  // Raised after the window closed, whoever closed it.
  Event<void()> Closed;
  Event<void()> FullScreenEntered;
  Event<void()> FullScreenExited;
  // The window's share of the menu enabling pass.
  Event<void()> EnableMenuItems;
  // A key that no control took, as the text it types (Escape "\x1b",
  // Return "\r", Enter "\x03"); True when handled. It comes before Return,
  // Enter and Escape press the default or cancel button.
  Event<bool(const std::string& key)> KeyDown;

  // The toolkit widget of the content area, for framework classes that place
  // controls in it.
  [[nodiscard]] QWidget* NativeWidget() const;

  struct Impl;

 private:
  void PlaceOnFirstShow();
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
