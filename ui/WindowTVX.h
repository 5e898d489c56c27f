#pragma once
// The base class of every window of the program. It does the window's common
// work before or after raising its own events to the window class: keeps the
// Window menu's list of windows current, records the activation, maximised
// and closed states, redraws canvases when the activation changes, leaves
// full screen before it closes, enables the standard Window, File and View
// menu items and handles their commands, places the window from saved
// geometry and waits until the window system has applied it.
//
// A window class handles the events in `Events`, never the framework
// window's events of the same names (the base uses those itself).
//
// Make windows with fw::New<...>(); a shown window is kept alive by the
// window list until it closes.

#include "framework/base/Event.h"
#include "framework/base/Ref.h"
#include "framework/system/Timer.h"
#include "framework/controls/Window.h"
#include "framework/files/FolderItem.h"

#include "core/WindowDimensionsTVX.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fw {
class Control;
class Graphics;
}  // namespace fw

class CrossToolbarBaseTVX;
class TimerWindowResizeWait;
class TimerWindowWaitNotFullScreen;
class WindowTVX_NSWindowDelegate;

// How the full-screen wait timer reaches its window.
class TimerWindowWaitNotFullScreenInterface {
 public:
  virtual ~TimerWindowWaitNotFullScreenInterface() = default;
  virtual void Interface_CloseAsFullScreenExited() = 0;
  [[nodiscard]] virtual bool Interface_IsFullScreen() = 0;
};

// How the resize wait timer reaches its window.
class TimerWindowResizeWaitInterface {
 public:
  virtual ~TimerWindowResizeWaitInterface() = default;
  virtual void Interface_PositioningComplete() = 0;
  virtual void Interface_GetWindowRect(int64_t& top, int64_t& left, int64_t& width,
                                       int64_t& height) = 0;
};

// How the window's full-screen watcher reports to its window.
class WindowTVX_NSWindowDelegate_Interface {
 public:
  virtual ~WindowTVX_NSWindowDelegate_Interface() = default;
  virtual void Interface_FullScreenExited() = 0;
  virtual void Interface_FullScreenEntered() = 0;
};

// The events a window class handles.
struct WindowTVXEvents {
  fw::Event<void()> Activate;
  fw::Event<void()> Deactivate;
  fw::Event<void()> Moved;
  fw::Event<void()> Restore;
  fw::Event<void()> EnableMenuItems;
  fw::Event<void()> Maximize;
  fw::Event<void()> Close;
  fw::Event<void()> Resized;
  fw::Event<void()> Resizing;
  fw::Event<void()> PositioningComplete;
  fw::Event<void(fw::Graphics& g)> Paint;
  // True keeps the window open.
  fw::Event<bool(bool appQuitting)> CancelClose;
  fw::Event<void()> Open;
};

class WindowTVX : public fw::Window,
                  public TimerWindowWaitNotFullScreenInterface,
                  public TimerWindowResizeWaitInterface,
                  public WindowTVX_NSWindowDelegate_Interface {
 public:
  WindowTVX();
  ~WindowTVX() override;

  WindowTVXEvents Events;

  // State.
  bool IsMaximizedTVX = false;
  bool IncludeInWindowMenu = true;
  bool ClosedForSureTVX = false;
  bool IsActive = false;
  bool HasHiddenFloaters = false;
  bool HideFloatersWhenShowWithin = true;

  // The floaters a sheet of this window hid; shown again when it closes.
  // Held weakly: a floater closed meanwhile is simply skipped.
  [[nodiscard]] const std::vector<fw::WeakRef<fw::Window>>& HiddenWindows() const noexcept {
    return hiddenWindows_;
  }

  // Showing (the framework's plain Show stays as it is).
  // skipActivation True leaves the application's activation alone.
  void Show(const std::string& unused, bool skipActivation);
  using fw::Window::Show;
  virtual void ShowModal();
  virtual void ShowWithin(const fw::Ref<fw::Window>& parent, int placement);
  virtual void ShowModalWithin(const fw::Ref<fw::Window>& parent);
  // 1 utility, 2 alert, 3 document; reads back the window system's number.
  [[nodiscard]] int AnimationStyle() const noexcept { return animationBehavior_; }
  void SetAnimationStyle(int style);

  // Placement and geometry.
  virtual void PositionWindowStrTVX(const std::string& top, const std::string& left,
                                    const std::string& width, const std::string& height);
  virtual void SetWindowCenterTVX();
  [[nodiscard]] virtual int64_t ScreenIndexTVX();
  virtual void GetWindowRect(int64_t& top, int64_t& left, int64_t& width, int64_t& height);
  [[nodiscard]] virtual int64_t GetWindowFrameHeight();
  [[nodiscard]] virtual int64_t GetWindowMenuBarHeightTVX() { return 0; }
  // Every geometry write of the base goes through these.
  virtual void SetTopTVX(int64_t value);
  virtual void SetLeftTVX(int64_t value);
  virtual void SetWidthTVX(int64_t value);
  virtual void SetHeightTVX(int64_t value);

  // Full screen as the window system last reported it.
  [[nodiscard]] bool FullScreen() const noexcept { return macFullScreen_; }

  // Menu enabling and commands.
  virtual bool _WindowMinimize_Action();
  virtual bool _WindowZoom_Action();
  virtual bool _FileClose_Action();
  virtual bool _ViewHideShowToolbar_Action();
  virtual bool _ViewCustomizeToolbar_Action();
  virtual bool _ToolbarViewIcons_Action();
  virtual bool _ToolbarViewText_Action();
  virtual bool _ToolbarViewIconsText_Action();
  virtual bool _ToolbarViewSmall_Action();
  // Binds the nine items above to this window's handlers.
  void AddStandardMenuHandlers();

  virtual void MinimizeTVX();
  virtual void MaximizeTVX();
  [[nodiscard]] virtual bool IsMinimizedTVX();
  [[nodiscard]] virtual bool ResizeableTVX();
  virtual void SetResizeableTVX(bool value);
  [[nodiscard]] virtual bool HasCloseBoxTVX();
  virtual void SetHasCloseBoxTVX(bool value);
  [[nodiscard]] virtual bool HasMinimizeBoxTVX();
  virtual void SetHasMinimizeBoxTVX(bool value);
  [[nodiscard]] virtual bool HasMaximizeBoxTVX();
  virtual void SetHasMaximizeBoxTVX(bool value);
  [[nodiscard]] virtual fw::Ref<CrossToolbarBaseTVX> GetToolbarTVX();

  // Control checks, window file, undo reset.
  static void AdjustControlHeightForWin32TVX(const fw::Ref<fw::Control>& control);
  static void DebugCheckControlHeightsMacTVX(const fw::Ref<fw::Control>& control);
  virtual void ResetUndo();
  [[nodiscard]] virtual fw::Ref<fw::FolderItem> GetWindowFileTVX();
  virtual void SetWindowFileTVX(const fw::Ref<fw::FolderItem>& file);
  virtual void Win32BringSelfForemostTVX() {}

  // The interfaces of the timers and the full-screen watcher.
  void Interface_CloseAsFullScreenExited() override;
  bool Interface_IsFullScreen() override { return macFullScreen_; }
  void Interface_PositioningComplete() override;
  void Interface_GetWindowRect(int64_t& top, int64_t& left, int64_t& width,
                               int64_t& height) override;
  void Interface_FullScreenExited() override { macFullScreen_ = false; }
  void Interface_FullScreenEntered() override { macFullScreen_ = true; }

  // For tests and the window's own helpers.
  [[nodiscard]] TimerWindowResizeWait* ResizeWaitTimer() const noexcept {
    return tmrWindowResizeWait_.get();
  }
  [[nodiscard]] TimerWindowWaitNotFullScreen* FullScreenWaitTimer() const noexcept {
    return tmrWindowWaitNotFullScreen_.get();
  }
  [[nodiscard]] WindowTVX_NSWindowDelegate* FullScreenDelegate() const noexcept {
    return xNSWindowDeletegate_.get();
  }

  // The framework window's events, handled by the base.
  void Event_Open();
  void Event_Activate();
  void Event_Deactivate();
  void Event_Resized();
  void Event_Resizing();
  void Event_Moved();
  void Event_Paint(fw::Graphics& g);
  void Event_Maximize();
  void Event_Restore();
  bool Event_CancelClose(bool appQuitting);
  void Event_Close();
  void Event_EnableMenuItems();

  // The activation test of showing: does it bring the application forward?
  [[nodiscard]] static bool ActivationWanted();

 private:
  void InitializeWindow();
  void ActivateDeactivate();
  void HideFloaters();
  void FixTopLeftTVX(WindowDimensionsTVX& d);
  void FixWidthHeightTVX(WindowDimensionsTVX& d);

  // The base handles these; window classes use Events.
  using fw::Window::Open;
  using fw::Window::Activated;
  using fw::Window::Deactivated;
  using fw::Window::Moved;
  using fw::Window::Resized;
  using fw::Window::Resizing;
  using fw::Window::Maximized;
  using fw::Window::Restored;
  using fw::Window::Paint;
  using fw::Window::CancelClose;
  using fw::Window::Closed;
  using fw::Window::EnableMenuItems;

  bool isRestoring_ = false;
  bool closingAfterWait_ = false;
  bool hasInitialized_ = false;
  bool macFullScreen_ = false;
  int animationBehavior_ = 0;
  fw::Ref<fw::FolderItem> xAssociatedFileWin32_;
  std::vector<fw::WeakRef<fw::Window>> hiddenWindows_;
  std::unique_ptr<TimerWindowResizeWait> tmrWindowResizeWait_;
  std::unique_ptr<TimerWindowWaitNotFullScreen> tmrWindowWaitNotFullScreen_;
  std::unique_ptr<WindowTVX_NSWindowDelegate> xNSWindowDeletegate_;
};
