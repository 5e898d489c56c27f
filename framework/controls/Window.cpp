#include "framework/controls/Window.h"

#include "framework/system/Application.h"
#include "framework/controls/ContainerControl.h"
#include "framework/controls/Control.h"
#include "framework/controls/MenuItem.h"
#include "framework/controls/MenuItem_p.h"
#include "framework/graphics/PictureResolution.h"
#include "framework/graphics/Picture_p.h"
#include "framework/controls/PushButton.h"
#include "framework/base/QtText_p.h"
#include "framework/controls/TextEditView_p.h"
#include "framework/controls/Window_p.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QToolBar>
#include <QMenu>
#include <QMenuBar>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <map>

namespace fw {

namespace {

// The window list, frontmost first.
std::vector<Window*>& Order() {
  static std::vector<Window*> order;
  return order;
}
int64_t gNextHandle = 1;
// Shown windows are held here until they close, as the framework held them.
// Never destroyed: when the toolkit ends the process itself (the X server
// went away), the exit handlers run while it is half torn down, and a
// window let go then crashed the exit; the orderly quit empties it while
// the toolkit exists (ReleaseAllHeld).
std::vector<Ref<Window>>& Held() {
  static std::vector<Ref<Window>>& held = *new std::vector<Ref<Window>>();
  return held;
}

bool gActivationByFramework = false;

// While the framework decides the activation, the window system's focus
// changes never reach the toolkit: another program on the display taking the
// focus would otherwise deactivate our window behind the framework's back.
class FocusChangeFilter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
    if (!gActivationByFramework || type != "xcb_generic_event_t" || message == nullptr) return false;
    // The first byte of every X event is its kind; the top bit marks an
    // event sent by another client.
    constexpr unsigned kFocusIn = 9;
    constexpr unsigned kFocusOut = 10;
    const unsigned kind = *static_cast<const unsigned char*>(message) & 0x7fU;
    return kind == kFocusIn || kind == kFocusOut;
  }
};

void ActivateByFramework(QWidget& w) {
  w.raise();
  QApplication::setActiveWindow(&w);
}

// Hides the window; when it was the active one, the window next in the list
// takes the keyboard. Without a window manager the keyboard would otherwise
// reach no window of ours until a click, and the toolkit may already count
// the window as inactive by the time it reports the hiding. The next window
// takes it at once, before any work that follows the hiding (a closing
// window's Closed handlers): the X server routes a key when it is typed, and
// one typed while focus had fallen back to the screen reached a window the
// toolkit did not count as active, so its shortcut was lost.
void HideAndPassTheFocus(QWidget& w) {
  const bool wasActive = w.isActiveWindow();
  w.hide();
  if (!wasActive) return;
  if (const Application* app = Application::Current(); app && app->Quitting()) return;
  // The frontmost visible window of the list, unless another window of the
  // program counts as active already.
  QWidget* active = QApplication::activeWindow();
  if (active && active->isVisible() && active != &w) return;
  for (Window* win : Order()) {
    QWidget* next = win->NativeWidget()->window();
    if (next == &w || !next->isVisible() || next->isMinimized()) continue;
    if (gActivationByFramework) {
      QApplication::setActiveWindow(next);
    } else {
      next->activateWindow();
    }
    return;
  }
  if (gActivationByFramework && active == &w) QApplication::setActiveWindow(nullptr);
}

void MoveToFront(Window* w) {
  auto& order = Order();
  auto it = std::find(order.begin(), order.end(), w);
  if (it == order.end() || it == order.begin()) return;
  order.erase(it);
  order.insert(order.begin(), w);
}

// Never destroyed, as the held windows.
std::vector<Ref<Window>>& Graveyard() {
  static std::vector<Ref<Window>>& graveyard = *new std::vector<Ref<Window>>();
  return graveyard;
}

void ReleaseAllHeld() {
  Held().clear();
  Graveyard().clear();
}

void Hold(Window& w) {
  // Windows still shown when the toolkit goes are let go while it exists.
  static const bool cleanupRegistered = [] {
    qAddPostRoutine(ReleaseAllHeld);
    return true;
  }();
  (void)cleanupRegistered;
  Ref<Window> self = w.Self();
  if (self.IsNil()) return;
  auto& held = Held();
  if (std::find(held.begin(), held.end(), self) == held.end()) held.push_back(self);
}

// The last owner may be the list itself: let go on a later turn, so that the
// window never dies inside its own event handlers. The posted call holds no
// window itself: a window must never die inside the toolkit's event queue.
void BuryNow() {
  auto dead = std::move(Graveyard());
  Graveyard().clear();
  dead.clear();
}

void Release(Window& w) {
  auto& held = Held();
  auto it = std::find_if(held.begin(), held.end(), [&](const Ref<Window>& r) { return r.get() == &w; });
  if (it == held.end()) return;
  Graveyard().push_back(*it);
  held.erase(it);
  if (Graveyard().size() == 1 && QCoreApplication::instance())
    QTimer::singleShot(0, QCoreApplication::instance(), [] { BuryNow(); });
}

}  // namespace

namespace detail {

WindowWidget::WindowWidget(Window* owner, Window::Impl* impl) : owner_(owner), impl_(impl) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  // A full-screen window keeps covering its screen when the screen changes
  // size (a display-mode switch). Window managers do this for the windows
  // they manage; a session without one leaves it to the window.
  auto follow = [this](QScreen* s) {
    connect(s, &QScreen::geometryChanged, this, [this, s](const QRect& g) {
      if (impl_->wantFullScreen && screen() == s && geometry() != g) setGeometry(g);
    });
  };
  for (QScreen* s : QGuiApplication::screens()) follow(s);
  connect(qApp, &QGuiApplication::screenAdded, this, follow);
}

bool WindowWidget::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::WindowActivate:
      MoveToFront(owner_);
      Dispatch([this] {
        owner_->Activated();
        // Shortcuts follow the enabling of the window now in front.
        if (impl_->menuBar) {
          MenuCommands::EnableMenuItems(owner_);
          RebuildStateOfMenuBar();
        }
        auto controls = impl_->controls;
        for (const Ref<Control>& c : controls)
          if (auto container = c.As<ContainerControl>()) container->RaiseActivate();
      });
      break;
    case QEvent::WindowDeactivate:
      Dispatch([this] {
        owner_->Deactivated();
        auto controls = impl_->controls;
        for (const Ref<Control>& c : controls)
          if (auto container = c.As<ContainerControl>()) container->RaiseDeactivate();
      });
      break;
    case QEvent::WindowStateChange: {
      auto* sc = static_cast<QWindowStateChangeEvent*>(e);
      const Qt::WindowStates was = sc->oldState();
      const Qt::WindowStates now = windowState();
      const bool wasFull = was.testFlag(Qt::WindowFullScreen);
      const bool isFull = now.testFlag(Qt::WindowFullScreen);
      if (isFull && !wasFull) Dispatch([this] { owner_->FullScreenEntered(); });
      if (!isFull && wasFull) {
        if (!impl_->wantFullScreen) impl_->ApplyConstraints();
        Dispatch([this] { owner_->FullScreenExited(); });
      }
      if (now.testFlag(Qt::WindowMinimized) && !was.testFlag(Qt::WindowMinimized))
        Dispatch([this] { owner_->Minimized(); });
      if (now.testFlag(Qt::WindowMaximized) && !was.testFlag(Qt::WindowMaximized))
        Dispatch([this] { owner_->Maximized(); });
      if ((was.testFlag(Qt::WindowMaximized) || was.testFlag(Qt::WindowMinimized)) &&
          !now.testFlag(Qt::WindowMaximized) && !now.testFlag(Qt::WindowMinimized))
        Dispatch([this] { owner_->Restored(); });
      break;
    }
    default:
      break;
  }
  return QMainWindow::event(e);
}

void WindowWidget::closeEvent(QCloseEvent* e) {
  bool refuse = false;
  Dispatch([&] {
    const Application* app = Application::Current();
    refuse = owner_->CancelClose(app && app->Quitting());
  });
  if (refuse) {
    e->ignore();
    return;
  }
  e->accept();
  impl_->closed = true;
  // Gone from the screen before the close work runs, so that lists of the
  // visible windows made now leave it out.
  HideAndPassTheFocus(*this);
  Window* owner = owner_;
  Dispatch([owner] { owner->Closed(); });
  if (impl_->modalDepth > 0) impl_->modalDone = true;
  Release(*owner_);
}

namespace {

// The first visible, enabled push button with the wanted role, in the order
// the controls were added, looking into containers too.
template <class List>
Ref<PushButton> FindButton(const List& owner, bool wantDefault) {
  for (int i = 0; i < owner.ControlCount(); ++i) {
    Ref<Control> c = owner.ControlAt(i);
    if (auto b = c.template As<PushButton>()) {
      if ((wantDefault ? b->Default() : b->Cancel()) && b->NativeWidget()->isVisible() &&
          b->NativeWidget()->isEnabled())
        return b;
    } else if (auto container = c.template As<ContainerControl>()) {
      if (auto found = FindButton(*container, wantDefault)) return found;
    }
  }
  return nullptr;
}

}  // namespace

// Keys reach the window only when the focused control did not take them.
void WindowWidget::keyPressEvent(QKeyEvent* e) {
  if (owner_->KeyDown.IsImplemented()) {
    const std::string typed = detail::TypedKey(e);
    bool handled = false;
    if (!typed.empty()) Dispatch([&] { handled = owner_->KeyDown(typed); });
    if (handled) {
      e->accept();
      return;
    }
  }
  const int key = e->key();
  const bool confirm = key == Qt::Key_Return || key == Qt::Key_Enter;
  // The keypad's Enter carries the keypad modifier; it is Enter all the same.
  const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
  if ((confirm || key == Qt::Key_Escape) && modifiers == Qt::NoModifier) {
    if (Ref<PushButton> b = FindButton(*owner_, confirm)) {
      e->accept();
      b->Push();
      return;
    }
  }
  if (impl_->closesWithKeyboard && ((key == Qt::Key_Escape && modifiers == Qt::NoModifier) ||
                                    (key == Qt::Key_W && modifiers == Qt::ControlModifier))) {
    e->accept();
    owner_->Close();
    return;
  }
  QMainWindow::keyPressEvent(e);
}

void WindowWidget::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  Dispatch([this] { owner_->Moved(); });
}

void WindowWidget::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  Dispatch([this] {
    owner_->Resizing();
    owner_->Resized();
  });
}

void WindowWidget::RebuildStateOfMenuBar() { impl_->SyncMenuStates(); }

void ContentWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  impl_->ContentSizeChanged(e->size());
}

}  // namespace detail

Window::Impl::Impl(Window* owner) : widget(owner, this) {
  content = new detail::ContentWidget(this);
  widget.setCentralWidget(content);
  background = new detail::BackgroundPanes(content);
}

Qt::WindowFlags Window::Impl::Flags() const {
  Qt::WindowFlags f;
  bool framed = true;
  switch (type) {
    case kMovableModal:
    case kModal:
    case kModelessDialog:
    case kSheet:
      f = Qt::Dialog;
      break;
    case kFloating:
      f = Qt::Tool;
      break;
    case kGlobalFloating:
      f = Qt::Tool | Qt::WindowStaysOnTopHint;
      break;
    case kPlainBox:
    case kShadowedBox:
    case kRounded:
      f = Qt::Window | Qt::FramelessWindowHint;
      framed = false;
      break;
    default:
      f = Qt::Window;
      break;
  }
  if (framed) {
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (hasClose) f |= Qt::WindowCloseButtonHint;
    if (hasMinimize) f |= Qt::WindowMinimizeButtonHint;
    if (hasMaximize && zoomEnabled) f |= Qt::WindowMaximizeButtonHint;
  }
  return f;
}

void Window::Impl::ApplyFlags() {
  const bool wasVisible = widget.isVisible();
  const QRect geometry = widget.geometry();
  widget.setWindowFlags(Flags());
  // The toolkit hides a window whose flags change; a window on screen stays
  // on screen, where it was.
  if (wasVisible) {
    widget.setGeometry(geometry);
    widget.show();
  }
}

int Window::Impl::MenuBarHeight() const {
  // The layout gives the bar its preferred height; the widget's own height
  // is not laid out yet while the window is hidden.
  int height = (!menuBar || menuBar->isHidden()) ? 0 : menuBar->sizeHint().height();
  // A toolbar across the top lies outside the content area too.
  for (QToolBar* bar : widget.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!bar->isHidden() && widget.toolBarArea(bar) == Qt::TopToolBarArea) height += bar->sizeHint().height();
  }
  return height;
}

void Window::Impl::ApplyConstraints() {
  const int mb = MenuBarHeight();
  // A full-screen window takes its screen's size whatever its limits say;
  // they come back when it leaves full screen.
  if (wantFullScreen || widget.isFullScreen()) {
    widget.setMinimumSize(0, 0);
    widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return;
  }
  if (!resizeable) {
    // The size last asked for, not the one a full screen left behind.
    const QSize s = requested.isValid() ? QSize(requested.width(), requested.height() + mb) : widget.size();
    widget.setMinimumSize(s);
    widget.setMaximumSize(s);
    return;
  }
  widget.setMinimumSize(minW, minH + mb);
  widget.setMaximumSize(std::min(maxW, QWIDGETSIZE_MAX), std::min(maxH + mb, QWIDGETSIZE_MAX));
}

void Window::Impl::ResizeContent(int w, int h) {
  const int mb = MenuBarHeight();
  if (!resizeable) {
    widget.setMinimumSize(0, 0);
    widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  // Sizes given in full screen (a window system without full-screen support
  // gets the screen's size that way) are not the window's own.
  if (!wantFullScreen && !widget.isFullScreen()) requested = QSize(w, h);
  widget.resize(w, h + mb);
  ApplyConstraints();
  // A hidden window lays out its content only when shown; its controls
  // follow the new size now all the same.
  if (!widget.isVisible()) {
    content->resize(w, h);
    ContentSizeChanged(QSize(w, h));
  }
}

void Window::Impl::ContentSizeChanged(QSize now) {
  if (!lastContentSize.isValid()) {
    lastContentSize = now;
    return;
  }
  if (now == lastContentSize) return;
  const QSize old = lastContentSize;
  lastContentSize = now;
  auto list = controls;
  for (const Ref<Control>& c : list) c->HolderResized(old.width(), old.height(), now.width(), now.height());
}

void Window::Impl::UpdateMenuBar() {
  Ref<MenuBar> model = MenuBar::Current();
  const bool wanted = menuBarVisible && type == kDocument && !model.IsNil();
  if (!wanted) {
    if (menuBar) {
      const QSize content(widget.width(), widget.height() - MenuBarHeight());
      menuBar->hide();
      widget.setMenuBar(nullptr);  // deletes the old bar
      menuBar = nullptr;
      actions.clear();
      ResizeContent(content.width(), content.height());
    }
    return;
  }
  if (listenerBar.Value().get() != model.get()) {
    if (Ref<MenuBar> old = listenerBar.Value()) old->RemoveChangeListener(listenerId);
    listenerBar = model;
    Window* owner = widget.Owner();
    listenerId = model->AddChangeListener([owner](bool structural) {
      Impl* impl = owner->impl_.get();
      if (structural) {
        impl->builtRevision = 0;
        impl->UpdateMenuBar();
      } else {
        impl->SyncMenuStates();
      }
    });
  }
  if (menuBar && builtRevision == model->StructureRevision()) return;
  // Never rebuild under an open menu: the change shows when it closes.
  if (menuBar && QApplication::activePopupWidget()) {
    QTimer::singleShot(50, &widget, [this] { UpdateMenuBar(); });
    return;
  }
  const int contentW = widget.width();
  const int contentH = widget.height() - MenuBarHeight();
  auto* bar = new QMenuBar(&widget);
  actions.clear();
  Window* owner = widget.Owner();
  for (int i = 0; i < model->Count(); ++i) {
    Ref<MenuItem> top = model->Item(i);
    QMenu* menu = bar->addMenu(detail::ToQString(top->Value()));
    menu->menuAction()->setVisible(top->Visible());
    actions[menu->menuAction()] = top;
    BuildMenu(menu, top);
    QObject::connect(menu, &QMenu::aboutToShow, &widget, [owner] {
      Dispatch([owner] { MenuCommands::EnableMenuItems(owner); });
      owner->impl_->SyncMenuStates();
    });
  }
  widget.setMenuBar(bar);
  menuBar = bar;
  builtRevision = model->StructureRevision();
  bar->show();
  bar->adjustSize();
  ResizeContent(contentW, contentH);
  SyncMenuStates();
}

void Window::Impl::BuildMenu(QMenu* menu, const Ref<MenuItem>& parent) {
  Window* owner = widget.Owner();
  for (int i = 0; i < parent->Count(); ++i) {
    Ref<MenuItem> item = parent->Item(i);
    if (item->IsSeparator()) {
      QAction* sep = menu->addSeparator();
      sep->setVisible(item->Visible());
      actions[sep] = item;
      continue;
    }
    if (item->Count() > 0) {
      QMenu* sub = menu->addMenu(detail::ToQString(item->Value()));
      actions[sub->menuAction()] = item;
      BuildMenu(sub, item);
      continue;
    }
    QAction* a = menu->addAction(detail::ToQString(item->Value()));
    a->setShortcut(detail::ShortcutToQt(item->Shortcut()));
    a->setShortcutContext(Qt::WindowShortcut);
    actions[a] = item;
    WeakRef<MenuItem> weak = item;
    QPointer<QWidget> guard(&widget);
    QObject::connect(a, &QAction::triggered, &widget, [owner, weak, guard] {
      Ref<MenuItem> it = weak.Value();
      if (it.IsNil()) return;
      Dispatch([&] {
        // A shortcut arrives without the menu having opened: the enabling
        // pass decides first, as it would for a menu.
        MenuCommands::EnableMenuItems(owner);
        if (it->Enabled()) MenuCommands::Dispatch(it, owner);
      });
      if (guard) owner->impl_->SyncMenuStates();
    });
  }
}

void Window::Impl::SyncMenuStates() {
  for (auto& [action, weak] : actions) {
    Ref<MenuItem> item = weak.Value();
    if (item.IsNil()) continue;
    action->setVisible(item->Visible());
    if (item->IsSeparator()) continue;
    action->setText(detail::ToQString(item->Value()));
    if (item->Count() == 0) {
      action->setCheckable(item->HasCheckMark());
      action->setChecked(item->HasCheckMark());
    }
    action->setEnabled(item->Enabled());
    if (Ref<Picture> icon = item->Icon()) {
      // A picture marked above 72 dpi is shown at its point size, sharper.
      QPixmap pixmap = QPixmap::fromImage(icon->Internals().Drawable());
      pixmap.setDevicePixelRatio(std::max(1.0, PictureResolution::Horizontal(*icon) / 72.0));
      action->setIcon(QIcon(pixmap));
    } else {
      action->setIcon(QIcon());
    }
  }
}

Window::Window() : impl_(std::make_unique<Impl>(this)) {
  impl_->handle = gNextHandle++;
  Order().push_back(this);
  impl_->widget.setWindowFlags(impl_->Flags());
  // The framework raised Open for a new window on the loop's next turn when
  // nothing showed it before.
  if (QCoreApplication::instance()) {
    QTimer::singleShot(0, &impl_->widget, [this] { RaiseOpen(); });
  }
}

Window::~Window() {
  auto& order = Order();
  order.erase(std::remove(order.begin(), order.end(), this), order.end());
  if (Ref<MenuBar> bar = impl_->listenerBar.Value()) bar->RemoveChangeListener(impl_->listenerId);
  for (const Ref<Control>& c : impl_->controls) c->Detach();
  impl_->controls.clear();
}

int64_t Window::Handle() const noexcept { return impl_->handle; }

int Window::WindowCount() {
  int n = 0;
  for (Window* w : Order())
    if (!w->weak_from_this().expired()) ++n;
  return n;
}

Ref<Window> Window::WindowAt(int index) {
  if (index < 0) return nullptr;
  for (Window* w : Order()) {
    auto p = w->weak_from_this().lock();
    if (!p) continue;
    if (index-- == 0) return Ref<Window>(p);
  }
  return nullptr;
}

Ref<Window> Window::FromHandle(int64_t handle) {
  for (Window* w : Order())
    if (w->impl_->handle == handle) return w->Self();
  return nullptr;
}

Ref<Window> Window::Self() { return Ref<Window>(weak_from_this().lock()); }

void Window::SetKeptWhileShown(bool value) noexcept { impl_->keptWhileShown = value; }

void Window::SetTitle(const std::string& title) { impl_->widget.setWindowTitle(detail::ToQString(title)); }
std::string Window::Title() const { return detail::ToStdString(impl_->widget.windowTitle()); }

void Window::SetSize(int width, int height) { impl_->ResizeContent(width, height); }
int Window::Width() const { return impl_->widget.width(); }
int Window::Height() const { return impl_->widget.height() - impl_->MenuBarHeight(); }
int Window::Left() const { return impl_->widget.geometry().x(); }
int Window::Top() const { return impl_->widget.geometry().y() + impl_->MenuBarHeight(); }
void Window::SetWidth(int width) { impl_->ResizeContent(width, Height()); }
void Window::SetHeight(int height) { impl_->ResizeContent(Width(), height); }
void Window::SetLeft(int left) {
  QRect g = impl_->widget.geometry();
  g.moveLeft(left);
  impl_->widget.setGeometry(g);
}
void Window::SetTop(int top) {
  QRect g = impl_->widget.geometry();
  g.moveTop(top - impl_->MenuBarHeight());
  impl_->widget.setGeometry(g);
}
int Window::MinimumWidth() const { return impl_->minW; }
int Window::MinimumHeight() const { return impl_->minH; }
int Window::MaximumWidth() const { return impl_->maxW; }
int Window::MaximumHeight() const { return impl_->maxH; }
void Window::SetMinimumSize(int width, int height) {
  impl_->minW = std::max(0, width);
  impl_->minH = std::max(0, height);
  impl_->ApplyConstraints();
}
void Window::SetMaximumSize(int width, int height) {
  impl_->maxW = std::max(0, width);
  impl_->maxH = std::max(0, height);
  impl_->ApplyConstraints();
}

int Window::FrameHeight() const {
  const int title = impl_->widget.geometry().y() - impl_->widget.frameGeometry().y();
  return std::max(0, title) + impl_->MenuBarHeight();
}

void Window::SetBackgroundColor(Color c) {
  QPalette pal = impl_->widget.palette();
  pal.setColor(QPalette::Window, QColor(c.Red(), c.Green(), c.Blue(), 255 - c.Alpha()));
  impl_->widget.setPalette(pal);
  impl_->widget.setAutoFillBackground(true);
  impl_->content->setPalette(pal);
  impl_->content->setAutoFillBackground(true);
  // The X server shows the colour where no control lies; the toolkit paints
  // it under the controls, and everywhere where the server cannot.
  impl_->background->SetColor(QColor(c.Red(), c.Green(), c.Blue(), 255 - c.Alpha()));
}

Color Window::BackgroundColor() const {
  const QColor c = impl_->widget.palette().color(QPalette::Window);
  return Color::RGB(c.red(), c.green(), c.blue(), 255 - c.alpha());
}

int Window::Type() const noexcept { return impl_->type; }
void Window::SetType(int type) {
  impl_->type = type;
  impl_->ApplyFlags();
  impl_->UpdateMenuBar();
}
bool Window::HasCloseButton() const noexcept { return impl_->hasClose; }
void Window::SetHasCloseButton(bool value) {
  impl_->hasClose = value;
  impl_->ApplyFlags();
}
bool Window::HasMinimizeButton() const noexcept { return impl_->hasMinimize; }
void Window::SetHasMinimizeButton(bool value) {
  impl_->hasMinimize = value;
  impl_->ApplyFlags();
}
bool Window::HasMaximizeButton() const noexcept { return impl_->hasMaximize; }
void Window::SetHasMaximizeButton(bool value) {
  impl_->hasMaximize = value;
  impl_->ApplyFlags();
}
bool Window::HasFullScreenButton() const noexcept { return impl_->hasFullScreen; }
void Window::SetHasFullScreenButton(bool value) { impl_->hasFullScreen = value; }
bool Window::Resizeable() const noexcept { return impl_->resizeable; }
void Window::SetResizeable(bool value) {
  impl_->resizeable = value;
  if (value) {
    impl_->widget.setMinimumSize(0, 0);
    impl_->widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  impl_->ApplyConstraints();
}
bool Window::ZoomButtonEnabled() const noexcept { return impl_->zoomEnabled; }
void Window::SetZoomButtonEnabled(bool value) {
  impl_->zoomEnabled = value;
  impl_->ApplyFlags();
}

bool Window::MenuBarVisible() const noexcept { return impl_->menuBarVisible; }
void Window::SetMenuBarVisible(bool value) {
  impl_->menuBarVisible = value;
  impl_->UpdateMenuBar();
}
QWidget* Window::NativeMenuBar() const { return impl_->menuBar; }

void Window::RaiseOpen() {
  if (impl_->opened) return;
  impl_->opened = true;
  impl_->UpdateMenuBar();
  // Controls open before their window, as the framework had it.
  auto controls = impl_->controls;
  for (const Ref<Control>& c : controls)
    if (auto container = c.As<ContainerControl>()) Dispatch([&] { container->RaiseOpen(); });
  Dispatch([this] { Open(); });
}
bool Window::IsOpen() const noexcept { return impl_->opened; }

bool Window::ClosesWithKeyboard() const noexcept { return impl_->closesWithKeyboard; }
void Window::SetClosesWithKeyboard(bool value) noexcept { impl_->closesWithKeyboard = value; }

int Window::Placement() const noexcept { return impl_->placement; }
void Window::SetPlacement(int placement) { impl_->placement = placement; }

void Window::Show() {
  RaiseOpen();
  impl_->closed = false;
  if (!impl_->placed && !impl_->wantFullScreen) {
    impl_->placed = true;
    PlaceOnFirstShow();
  }
  if (impl_->keptWhileShown) Hold(*this);
  if (impl_->wantFullScreen) {
    impl_->widget.showFullScreen();
  } else {
    impl_->widget.show();
  }
  if (gActivationByFramework) {
    ActivateByFramework(impl_->widget);
    return;
  }
  impl_->widget.raise();
  impl_->widget.activateWindow();
}

void Window::PlaceOnFirstShow() {
  if (impl_->placement == kPlacementDefault) return;
  // The parent is the frontmost other window on screen.
  QWidget* parent = nullptr;
  for (int i = 0; i < WindowCount() && !parent; ++i) {
    Ref<Window> w = WindowAt(i);
    if (w && w.get() != this && w->impl_->widget.isVisible()) parent = &w->impl_->widget;
  }
  QRect area;
  if (impl_->placement == kPlacementParent && parent) {
    area = parent->frameGeometry();
  } else {
    QScreen* screen = nullptr;
    if (impl_->placement != kPlacementMainScreen && parent) screen = parent->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    area = screen->availableGeometry();
  }
  QWidget& me = impl_->widget;
  me.ensurePolished();
  const QSize size = me.size();
  me.move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

void Window::ShowModal() {
  impl_->widget.setWindowModality(Qt::ApplicationModal);
  ++impl_->modalDepth;
  impl_->modalDone = false;
  Show();
  // The loop waits for events, so a modal window costs no processor time.
  while (!impl_->modalDone && !impl_->closed && impl_->widget.isVisible()) {
    Application::DoEvents(100);
    const Application* app = Application::Current();
    if (app && app->Quitting()) break;
  }
  --impl_->modalDepth;
  impl_->widget.setWindowModality(Qt::NonModal);
}

void Window::ShowWithin(const Ref<Window>& parent, int /*placement*/) {
  if (parent.IsNil()) throw NilObjectException("A sheet needs a parent window");
  QWidget& me = impl_->widget;
  me.winId();
  parent->impl_->widget.winId();
  if (me.windowHandle() && parent->impl_->widget.windowHandle())
    me.windowHandle()->setTransientParent(parent->impl_->widget.windowHandle());
  me.setWindowModality(Qt::WindowModal);
  // A sheet sits centred on its parent.
  const QRect p = parent->impl_->widget.frameGeometry();
  const QSize s = me.size();
  me.move(p.x() + (p.width() - s.width()) / 2, p.y() + (p.height() - s.height()) / 2);
  Show();
}

void Window::ShowModalWithin(const Ref<Window>& parent) {
  ++impl_->modalDepth;
  impl_->modalDone = false;
  try {
    ShowWithin(parent);
  } catch (...) {
    --impl_->modalDepth;
    throw;
  }
  while (!impl_->modalDone && !impl_->closed && impl_->widget.isVisible()) {
    Application::DoEvents(100);
    const Application* app = Application::Current();
    if (app && app->Quitting()) break;
  }
  --impl_->modalDepth;
}

void Window::Hide() { HideAndPassTheFocus(impl_->widget); }
void Window::Close() { impl_->widget.close(); }
bool Window::Visible() const { return impl_->widget.isVisible(); }
bool Window::IsClosed() const noexcept { return impl_->closed; }

bool Window::IsActiveWindow() const { return impl_->widget.isActiveWindow(); }
void Window::Activate() {
  if (gActivationByFramework) {
    if (impl_->widget.isVisible()) ActivateByFramework(impl_->widget);
    return;
  }
  impl_->widget.raise();
  impl_->widget.activateWindow();
}

void Window::SetActivationByFramework(bool on) {
  static FocusChangeFilter filter;
  static bool installed = false;
  if (on && !installed) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) throw NilObjectException("The framework's activation needs the application object");
    app->installNativeEventFilter(&filter);
    installed = true;
  }
  gActivationByFramework = on;
}

bool Window::ActivationByFramework() noexcept { return gActivationByFramework; }

void Window::Minimize() { impl_->widget.showMinimized(); }
void Window::Maximize() { impl_->widget.showMaximized(); }
void Window::Restore() { impl_->widget.showNormal(); }
bool Window::IsMinimized() const { return impl_->widget.isMinimized(); }
bool Window::IsMaximized() const { return impl_->widget.isMaximized(); }

bool Window::FullScreen() const {
  return impl_->widget.isVisible() ? impl_->widget.isFullScreen() : impl_->wantFullScreen;
}
void Window::SetFullScreen(bool value) {
  impl_->wantFullScreen = value;
  if (value) impl_->ApplyConstraints();
  if (!impl_->widget.isVisible()) return;
  if (value) {
    // Not showFullScreen: it activates the window too, and a window that is
    // only refitted (the game does so on losing the focus, after giving the
    // user's display mode back) would take the focus back from the program
    // the user went to.
    impl_->widget.setWindowState((impl_->widget.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) |
                                 Qt::WindowFullScreen);
  } else {
    impl_->widget.showNormal();
    impl_->ApplyConstraints();
  }
}
void Window::ToggleFullScreen() { SetFullScreen(!FullScreen()); }

void Window::SetCursorVisible(bool visible) {
  if (visible) {
    impl_->content->unsetCursor();
  } else {
    impl_->content->setCursor(Qt::BlankCursor);
  }
}

int Window::ControlCount() const noexcept { return static_cast<int>(impl_->controls.size()); }
Ref<Control> Window::ControlAt(int index) const {
  if (index < 0 || index >= ControlCount()) throw OutOfBoundsException();
  return impl_->controls[static_cast<size_t>(index)];
}
Ref<Control> Window::ControlByName(std::string_view name) const {
  for (const Ref<Control>& c : impl_->controls)
    if (c->Name() == name) return c;
  return nullptr;
}
void Window::AddControl(const Ref<Control>& control) {
  if (control.IsNil()) throw NilObjectException("No control to add");
  control->AttachTo(impl_->content, this, nullptr);
  impl_->controls.push_back(control);
}
void Window::RemoveControl(const Ref<Control>& control) {
  auto& cs = impl_->controls;
  auto it = std::find(cs.begin(), cs.end(), control);
  if (it == cs.end()) return;
  (*it)->Detach();
  cs.erase(it);
}

void Window::AddMenuHandler(std::string name, std::function<bool()> handler) {
  impl_->menuHandlers[std::move(name)] = std::move(handler);
}
bool Window::HandleMenuCommand(std::string_view name) {
  auto it = impl_->menuHandlers.find(std::string(name));
  if (it == impl_->menuHandlers.end() || !it->second) return false;
  auto handler = it->second;
  return handler();
}

void Window::Refresh(bool /*eraseBackground*/) {
  impl_->widget.update();
  impl_->content->update();
}

QWidget* Window::NativeWidget() const { return impl_->content; }

}  // namespace fw
