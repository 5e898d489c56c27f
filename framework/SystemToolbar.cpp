/*
 * Keeps a toolbar's and its items' settings in plain fields and mirrors them onto Qt objects while
 * those exist. An item has no QAction until AddItem creates one and copies the settings gathered
 * so far; later setter calls update both sides. A click travels from the action's triggered signal
 * through Dispatch to the item's Action. AttachTo finally places the bar in a window's
 * QMainWindow.
 */
#include "framework/SystemToolbar.h"
#include "framework/Application.h"

#include "framework/Exceptions.h"
#include "framework/Picture_p.h"
#include "framework/Window.h"

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QSizePolicy>
#include <QStyle>
#include <QToolBar>
#include <QWidget>

namespace fw {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

struct SystemToolbarItem::Impl {
  QPointer<QAction> action;
};

struct SystemToolbar::Impl {
  // Once a main window takes the bar, Qt deletes it along with that window. The QPointer then
  // turns null, which is why the methods test it before use.
  QPointer<QToolBar> bar;
};

SystemToolbarItem::SystemToolbarItem(std::string identifier)
    : identifier_(std::move(identifier)), impl_(std::make_unique<Impl>()) {}

SystemToolbarItem::~SystemToolbarItem() {
  // Deletion is deferred because the item may die at the end of its own click, while the action is
  // still emitting the signal.
  if (impl_->action) impl_->action->deleteLater();
}

bool SystemToolbarItem::IsSpaceOrSeparator() const {
  return identifier_ == kSeparatorIdentifier || identifier_ == kSpaceIdentifier ||
         identifier_ == kFlexibleSpaceIdentifier;
}

void SystemToolbarItem::SetLabel(const std::string& label) {
  label_ = label;
  if (impl_->action) impl_->action->setText(Q(label));
}

void SystemToolbarItem::SetImage(const Ref<Picture>& image) {
  image_ = image;
  if (impl_->action) {
    impl_->action->setIcon(image ? QIcon(QPixmap::fromImage(image->Internals().Drawable())) : QIcon());
  }
}

void SystemToolbarItem::SetEnabled(bool value) {
  enabled_ = value;
  if (impl_->action) impl_->action->setEnabled(value);
}

void SystemToolbarItem::SetCheckable(bool value) {
  checkable_ = value;
  if (impl_->action) impl_->action->setCheckable(value);
}

// Going through the action also flips the checked state of a checkable item, as a real click does.
// An item without an action runs Action directly.
void SystemToolbarItem::Click() {
  if (impl_->action) {
    impl_->action->trigger();
  } else if (enabled_) {
    Action();
  }
}

SystemToolbar::SystemToolbar(std::string identifier)
    : identifier_(std::move(identifier)), impl_(std::make_unique<Impl>()) {
  impl_->bar = new QToolBar;
  impl_->bar->setObjectName(Q(identifier_));
  impl_->bar->setMovable(false);
  impl_->bar->setFloatable(false);
  impl_->bar->setProperty("fwSystemToolbar", true);
}

SystemToolbar::~SystemToolbar() {
  if (impl_->bar) impl_->bar->deleteLater();
}

void SystemToolbar::AddItem(const Ref<SystemToolbarItem>& item) {
  if (!item) throw NilObjectException("No toolbar item");
  items_.push_back(item);
  // The item is already recorded at this point, so a missing native bar skips only the widgets.
  QToolBar* bar = impl_->bar;
  if (!bar) return;
  const std::string& id = item->ItemIdentifier();
  if (id == SystemToolbarItem::kSeparatorIdentifier) {
    bar->addSeparator();
    return;
  }
  if (id == SystemToolbarItem::kSpaceIdentifier || id == SystemToolbarItem::kFlexibleSpaceIdentifier) {
    auto* space = new QWidget(bar);
    if (id == SystemToolbarItem::kFlexibleSpaceIdentifier) {
      // The expanding policy takes up spare width and pushes later items towards the far end.
      space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
      space->setFixedWidth(12);
    }
    bar->addWidget(space);
    return;
  }
  auto* action = bar->addAction(Q(item->Label()));
  item->impl_->action = action;
  action->setEnabled(item->Enabled());
  action->setCheckable(item->Checkable());
  // Setting the same image again builds the icon, which SetImage skipped while there was no
  // action.
  if (item->Image()) item->SetImage(item->Image());
  // The item is held weakly: the toolbar does not keep it alive.
  WeakRef<SystemToolbarItem> weak(item);
  // A click finds no item once it has been destroyed, and is dropped. Otherwise the reference in
  // "it" keeps the item alive until Action returns.
  QObject::connect(action, &QAction::triggered, action, [weak] {
    if (auto it = weak.Value()) Dispatch([&it] { it->Action(); });
  });
  // Applies a selection made before this item was added. setChecked does not emit triggered, so
  // Action does not run.
  if (!selected_.empty() && selected_ == id && item->Checkable()) action->setChecked(true);
}

void SystemToolbar::SetDisplayMode(int64_t mode) {
  displayMode_ = mode;
  if (!impl_->bar) return;
  // A mode that matches none of the three leaves the choice to the desktop's style.
  Qt::ToolButtonStyle style = Qt::ToolButtonFollowStyle;
  if (mode == DisplayIconAndLabel) style = Qt::ToolButtonTextUnderIcon;
  if (mode == DisplayIconOnly) style = Qt::ToolButtonIconOnly;
  if (mode == DisplayLabelOnly) style = Qt::ToolButtonTextOnly;
  impl_->bar->setToolButtonStyle(style);
}

void SystemToolbar::SetSizeMode(int64_t mode) {
  sizeMode_ = mode;
  if (!impl_->bar) return;
  const int regular = 32;
  const int small = 24;
  // Any mode other than small (24) or regular (32) takes the icon size from the bar's current
  // style.
  const int side = mode == SizeSmall ? small
                   : mode == SizeRegular
                       ? regular
                       : impl_->bar->style()->pixelMetric(QStyle::PM_ToolBarIconSize, nullptr, impl_->bar);
  impl_->bar->setIconSize(QSize(side, side));
}

void SystemToolbar::SetVisible(bool value) {
  visible_ = value;
  if (impl_->bar) impl_->bar->setVisible(value);
}

void SystemToolbar::SetSelectedItemIdentifier(const std::string& identifier) {
  selected_ = identifier;
  for (const auto& item : items_) {
    if (item->impl_->action && item->Checkable()) {
      // An identifier that matches no item unchecks all the checkable ones.
      item->impl_->action->setChecked(item->ItemIdentifier() == identifier);
    }
  }
}

void SystemToolbar::AttachTo(const Ref<Window>& window) {
  if (!window) throw NilObjectException("A toolbar needs a window");
  QWidget* content = window->NativeWidget();
  // A window without a native widget and one whose top level is no QMainWindow both end in the
  // exception below.
  auto* main = content ? qobject_cast<QMainWindow*>(content->window()) : nullptr;
  if (!main) throw NilObjectException("The window has no native window");
  // One toolbar per window: a toolbar made earlier for it goes.
  for (QToolBar* other : main->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    // The property set in the constructor marks the bars made by this class, so other toolbars in
    // the window stay. A replaced bar is removed but not deleted, since its own SystemToolbar does
    // that.
    if (other != impl_->bar && other->property("fwSystemToolbar").toBool()) {
      main->removeToolBar(other);
      other->hide();
    }
  }
  if (impl_->bar) {
    main->addToolBar(Qt::TopToolBarArea, impl_->bar);
    // Removing a bar hides it, so attaching it again must restore the visibility last asked for.
    impl_->bar->setVisible(visible_);
  }
}

double SystemToolbar::WindowScaleFactor(const Ref<Window>& window) {
  QWidget* w = window ? window->NativeWidget() : nullptr;
  return w ? w->devicePixelRatioF() : 1.0;
}

// The constructor makes the bar without a parent; being added to a main window gives it one.
bool SystemToolbar::Attached() const { return impl_->bar && impl_->bar->parentWidget() != nullptr; }

int SystemToolbar::NativeButtonStyle() const {
  return impl_->bar ? static_cast<int>(impl_->bar->toolButtonStyle()) : -1;
}

int SystemToolbar::NativeIconSize() const { return impl_->bar ? impl_->bar->iconSize().width() : 0; }

}  // namespace fw
