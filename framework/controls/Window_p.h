/*
 * Splits a window into two Qt widgets, the framed top-level one and the one for its content, and
 * one state record they share. Both widgets hold plain pointers back to that record, which
 * contains the top-level widget by value, so the native window and the state live and die
 * together. Events enter through the widgets' overrides, while the record keeps the kind, size
 * limits, controls and menu links.
 */
#pragma once
// The toolkit side of fw::Window, shared with the menu code.

#include "framework/controls/MenuItem.h"
#include "framework/controls/Window.h"
#include "framework/controls/WindowBackground_p.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fw {

namespace detail {

class WindowWidget final : public QMainWindow {
 public:
  WindowWidget(Window* owner, Window::Impl* impl);
  [[nodiscard]] Window* Owner() const noexcept { return owner_; }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void RebuildStateOfMenuBar();
  Window* owner_;
  Window::Impl* impl_;
};

class ContentWidget final : public QWidget {
 public:
  explicit ContentWidget(Window::Impl* impl) : impl_(impl) {}

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  Window::Impl* impl_;
};

}  // namespace detail

struct Window::Impl {
  explicit Impl(Window* owner);

  [[nodiscard]] Qt::WindowFlags Flags() const;
  void ApplyFlags();
  [[nodiscard]] int MenuBarHeight() const;
  void ApplyConstraints();
  void ResizeContent(int w, int h);
  void UpdateMenuBar();
  void BuildMenu(QMenu* menu, const Ref<MenuItem>& parent);
  void SyncMenuStates();
  // The content area took a new size: controls follow by their locks.
  void ContentSizeChanged(QSize now);

  // Declared first, so it is built before the other members and destroyed after them: code that
  // runs during its destruction must not reach for them.
  detail::WindowWidget widget;
  detail::ContentWidget* content = nullptr;
  // Shows the background where no control covers the content area.
  detail::BackgroundPanes* background = nullptr;
  int64_t handle = 0;
  int type = kDocument;
  bool hasClose = true;
  bool hasMinimize = true;
  bool hasMaximize = true;
  bool hasFullScreen = false;
  bool zoomEnabled = true;
  bool resizeable = true;
  bool menuBarVisible = true;
  bool wantFullScreen = false;
  int placement = Window::kPlacementDefault;
  bool placed = false;
  int minW = 64;
  int minH = 64;
  int maxW = 32000;
  int maxH = 32000;
  bool keptWhileShown = false;
  bool closesWithKeyboard = false;
  // Starts as Qt's invalid size, -1 by -1, which no real content size equals.
  QSize lastContentSize;
  // The content size last set from code.
  QSize requested;
  bool opened = false;
  bool closed = false;
  int modalDepth = 0;
  bool modalDone = false;
  std::vector<Ref<Control>> controls;
  std::map<std::string, std::function<bool()>> menuHandlers;
  QMenuBar* menuBar = nullptr;
  // The references are weak, so an action does not keep its menu item alive and a lookup must
  // allow for an item that is gone.
  std::map<QAction*, WeakRef<MenuItem>> actions;
  uint64_t builtRevision = 0;
  WeakRef<MenuBar> listenerBar;
  int listenerId = 0;
};

}  // namespace fw
