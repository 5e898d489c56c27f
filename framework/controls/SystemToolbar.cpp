/*
 * Models a window's toolbar as two lists, the items it has and the items it shows, and mirrors the
 * second on a native bar. AddItem, SetShownItemIdentifiers and UseDefaultSet all end in ShowItems,
 * which rebuilds the bar. An ordinary item gets its native action when it is first shown; from
 * then on the item's setters update both the stored value and the action, and triggering the
 * action raises the item's Action. The customisation sheet edits the shown list through the same
 * public methods. Bar, actions and sheet are held by pointers that turn null when Qt destroys the
 * object, which is why they are tested before use.
 */
#include "framework/controls/SystemToolbar.h"
#include "framework/system/Application.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture_p.h"
#include "framework/base/QtText_p.h"
#include "framework/controls/Window.h"

#include <algorithm>

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSizePolicy>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

namespace fw {

namespace {

// These may stand on the toolbar any number of times, since SetShownItemIdentifiers makes a new
// item for each.
bool IsSpace(const std::string& id) {
  return id == SystemToolbarItem::kSpaceIdentifier || id == SystemToolbarItem::kFlexibleSpaceIdentifier ||
         id == SystemToolbarItem::kSeparatorIdentifier;
}

// The customisation sheet: the items the toolbar may show that it does not,
// the items it shows in their order, and the buttons that move items between
// the two. Every change shows on the toolbar at once, as the user makes it.
class CustomizationSheet final : public QDialog {
 public:
  CustomizationSheet(SystemToolbar& toolbar, QWidget* parent) : QDialog(parent), toolbar_(toolbar) {
    setObjectName("ToolbarCustomizationSheet");
    setWindowTitle("Customize Toolbar");
    // Blocks just the window the sheet belongs to; the application's other windows stay usable.
    setWindowModality(Qt::WindowModal);

    available_ = new QListWidget(this);
    available_->setObjectName("available");
    shown_ = new QListWidget(this);
    shown_->setObjectName("shown");
    auto button = [this](const char* name, const char* text) {
      auto* b = new QPushButton(text, this);
      b->setObjectName(name);
      // Keeps Return on the Done button, whichever button has the focus.
      b->setAutoDefault(false);
      return b;
    };
    add_ = button("add", "Add");
    remove_ = button("remove", "Remove");
    up_ = button("up", "Move Up");
    down_ = button("down", "Move Down");
    defaults_ = button("defaults", "Use Default Set");
    done_ = button("done", "Done");
    done_->setDefault(true);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel("Items you can add:", this), 0, 0);
    lists->addWidget(new QLabel("Items on the toolbar:", this), 0, 2);
    lists->addWidget(available_, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add_);
    middle->addWidget(remove_);
    middle->addStretch();
    lists->addLayout(middle, 1, 1);
    lists->addWidget(shown_, 1, 2);
    auto* order = new QVBoxLayout;
    order->addStretch();
    order->addWidget(up_);
    order->addWidget(down_);
    order->addStretch();
    lists->addLayout(order, 1, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(defaults_);
    bottom->addStretch();
    bottom->addWidget(done_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(lists);
    all->addLayout(bottom);

    connect(add_, &QPushButton::clicked, this, [this] { Add(); });
    connect(remove_, &QPushButton::clicked, this, [this] { Remove(); });
    connect(up_, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { Move(1); });
    connect(defaults_, &QPushButton::clicked, this, [this] {
      toolbar_.UseDefaultSet();
      // The whole list was replaced, so there is no row to keep selected.
      Changed(-1);
    });
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(available_, &QListWidget::itemSelectionChanged, this, [this] { Enable(); });
    connect(shown_, &QListWidget::itemSelectionChanged, this, [this] { Enable(); });
    connect(available_, &QListWidget::itemDoubleClicked, this, [this] { Add(); });
    connect(shown_, &QListWidget::itemDoubleClicked, this, [this] { Remove(); });
    // Comes last because Fill ends in Enable, which needs all the lists and buttons to exist.
    Fill(-1);
  }

 private:
  // Prefers the palette label, then the label. When items of this identifier have neither, the
  // identifier itself is shown.
  QString LabelOf(const std::string& id) const {
    if (id == SystemToolbarItem::kSpaceIdentifier) return "Space";
    if (id == SystemToolbarItem::kFlexibleSpaceIdentifier) return "Flexible Space";
    if (id == SystemToolbarItem::kSeparatorIdentifier) return "Separator";
    for (const auto& item : toolbar_.Items()) {
      if (item->ItemIdentifier() != id) continue;
      if (!item->PaletteLabel().empty()) return detail::ToQString(item->PaletteLabel());
      if (!item->Label().empty()) return detail::ToQString(item->Label());
    }
    return detail::ToQString(id);
  }

  static void Append(QListWidget* list, const QString& label, const std::string& id) {
    auto* entry = new QListWidgetItem(label, list);
    // The identifier travels with the row, as labels need not be unique and cannot be turned back
    // into identifiers.
    entry->setData(Qt::UserRole, detail::ToQString(id));
  }

  void Fill(int shownRow) {
    const std::vector<std::string> shown = toolbar_.ShownItemIdentifiers();
    available_->clear();
    shown_->clear();
    // Each shown item takes up one of the toolbar's items of its identifier;
    // the others can be added. Spaces can always be added.
    std::vector<std::string> left = shown;
    for (const auto& item : toolbar_.Items()) {
      const std::string& id = item->ItemIdentifier();
      if (IsSpace(id)) continue;
      // With two items of identifier "a" and one of them shown, the first uses up the entry in
      // `left` and the second is offered for adding.
      if (auto it = std::find(left.begin(), left.end(), id); it != left.end()) {
        left.erase(it);
        continue;
      }
      Append(available_, LabelOf(id), id);
    }
    Append(available_, LabelOf(SystemToolbarItem::kSpaceIdentifier), SystemToolbarItem::kSpaceIdentifier);
    Append(available_, LabelOf(SystemToolbarItem::kFlexibleSpaceIdentifier),
           SystemToolbarItem::kFlexibleSpaceIdentifier);
    for (const std::string& id : shown) Append(shown_, LabelOf(id), id);
    // Clearing the list lost the selection, so the caller names the row to select again; -1
    // selects none.
    if (shownRow >= 0 && shownRow < shown_->count()) shown_->setCurrentRow(shownRow);
    Enable();
  }

  // A row can stay current after it was deselected, so the buttons need it to be both current and
  // selected.
  void Enable() {
    const int row = shown_->currentRow();
    const bool picked = shown_->currentItem() != nullptr && shown_->currentItem()->isSelected();
    add_->setEnabled(available_->currentItem() != nullptr && available_->currentItem()->isSelected());
    remove_->setEnabled(picked);
    up_->setEnabled(picked && row > 0);
    down_->setEnabled(picked && row + 1 < shown_->count());
  }

  void Changed(int shownRow) {
    // The sheet is refilled before the event is raised, so a handler finds sheet and toolbar in
    // agreement.
    Fill(shownRow);
    Dispatch([this] { toolbar_.ConfigurationChanged(); });
  }

  // The chosen item goes in after the selected shown item, else at the end.
  void Add() {
    QListWidgetItem* entry = available_->currentItem();
    if (!entry) return;
    std::vector<std::string> shown = toolbar_.ShownItemIdentifiers();
    // With five items shown and row 1 current, the new item goes to position 2; with no current
    // row it goes to position 5, the end. The same number then selects the added row.
    const int at = shown_->currentItem() ? shown_->currentRow() + 1 : static_cast<int>(shown.size());
    shown.insert(shown.begin() + at, detail::ToStdString(entry->data(Qt::UserRole).toString()));
    toolbar_.SetShownItemIdentifiers(shown);
    Changed(at);
  }

  void Remove() {
    const int row = shown_->currentRow();
    std::vector<std::string> shown = toolbar_.ShownItemIdentifiers();
    if (row < 0 || row >= static_cast<int>(shown.size())) return;
    shown.erase(shown.begin() + row);
    toolbar_.SetShownItemIdentifiers(shown);
    // Selects the item that moved up into the gap, or the new last one: removing row 2 of three
    // selects row 1. Removing the sole item gives -1, no selection.
    Changed(std::min(row, static_cast<int>(shown.size()) - 1));
  }

  void Move(int by) {
    const int row = shown_->currentRow();
    std::vector<std::string> shown = toolbar_.ShownItemIdentifiers();
    const int to = row + by;
    // The row is tested by itself because no selection (-1) moved down by 1 would give a valid
    // target of 0.
    if (row < 0 || to < 0 || to >= static_cast<int>(shown.size())) return;
    std::swap(shown[static_cast<std::size_t>(row)], shown[static_cast<std::size_t>(to)]);
    toolbar_.SetShownItemIdentifiers(shown);
    Changed(to);
  }

  // Held by plain reference: the toolbar must outlive the sheet, which its destructor sees to by
  // deleting the sheet first.
  SystemToolbar& toolbar_;
  QListWidget* available_ = nullptr;
  QListWidget* shown_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* up_ = nullptr;
  QPushButton* down_ = nullptr;
  QPushButton* defaults_ = nullptr;
  QPushButton* done_ = nullptr;
};

}  // namespace

// The action is a child of the bar and may be destroyed with it while the item lives on; the
// pointer is then null and the item works from its stored values.
struct SystemToolbarItem::Impl {
  QPointer<QAction> action;
};

// Once attached, the bar belongs to the main window and the sheet has that window as its parent,
// so both can go before the toolbar object does.
struct SystemToolbar::Impl {
  QPointer<QToolBar> bar;
  QPointer<QDialog> sheet;
};

SystemToolbarItem::SystemToolbarItem(std::string identifier)
    : identifier_(std::move(identifier)), impl_(std::make_unique<Impl>()) {}

SystemToolbarItem::~SystemToolbarItem() {
  // Deferred, because the item may be released by a handler of this very action, which is then
  // still emitting its signal.
  if (impl_->action) impl_->action->deleteLater();
}

bool SystemToolbarItem::IsSpaceOrSeparator() const {
  return identifier_ == kSeparatorIdentifier || identifier_ == kSpaceIdentifier ||
         identifier_ == kFlexibleSpaceIdentifier;
}

// Works before the item was ever shown: the label is stored, and ShowItems reads it when it makes
// the action. The other setters follow the same pattern.
void SystemToolbarItem::SetLabel(const std::string& label) {
  label_ = label;
  if (impl_->action) impl_->action->setText(detail::ToQString(label));
}

void SystemToolbarItem::SetImage(const Ref<Picture>& image) {
  image_ = image;
  if (impl_->action) {
    // A nil image clears the icon.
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

// A disabled item raises nothing on either path, since trigger does nothing on a disabled action.
// With an action present, a checkable item also changes its check mark, as it would for a real
// click.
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
  impl_->bar->setObjectName(detail::ToQString(identifier_));
  impl_->bar->setMovable(false);
  impl_->bar->setFloatable(false);
  // The mark by which AttachTo recognises bars made here among the window's other toolbars.
  impl_->bar->setProperty("fwSystemToolbar", true);
}

SystemToolbar::~SystemToolbar() {
  // The sheet works on this toolbar: it goes with it.
  delete impl_->sheet;
  if (impl_->bar) impl_->bar->deleteLater();
}

void SystemToolbar::AddItem(const Ref<SystemToolbarItem>& item) {
  if (!item) throw NilObjectException("No toolbar item");
  items_.push_back(item);
  // Appends to what is shown now, so an order chosen earlier is kept when another item is added.
  std::vector<Ref<SystemToolbarItem>> shown = shown_;
  shown.push_back(item);
  ShowItems(std::move(shown));
}

std::vector<std::string> SystemToolbar::ShownItemIdentifiers() const {
  std::vector<std::string> ids;
  for (const auto& item : shown_) ids.push_back(item->ItemIdentifier());
  return ids;
}

// Identifiers that match no item are left out, so a stored list may name items that no longer
// exist.
void SystemToolbar::SetShownItemIdentifiers(const std::vector<std::string>& identifiers) {
  std::vector<Ref<SystemToolbarItem>> shown;
  for (const std::string& id : identifiers) {
    if (id == SystemToolbarItem::kSeparatorIdentifier || id == SystemToolbarItem::kSpaceIdentifier ||
        id == SystemToolbarItem::kFlexibleSpaceIdentifier) {
      shown.push_back(New<SystemToolbarItem>(id));
      continue;
    }
    for (const auto& item : items_) {
      // An item can be shown just once: "a", "a" shows two buttons if the toolbar has two items of
      // that identifier, and one button if it has one.
      if (item->ItemIdentifier() == id && std::find(shown.begin(), shown.end(), item) == shown.end()) {
        shown.push_back(item);
        break;
      }
    }
  }
  ShowItems(std::move(shown));
}

// The default set is the items in the order they were added, including separators and spaces added
// through AddItem.
void SystemToolbar::UseDefaultSet() { ShowItems(items_); }

void SystemToolbar::ShowItems(std::vector<Ref<SystemToolbarItem>> shown) {
  // Stored before the bar is tested, so the shown list stays correct even when the native bar is
  // gone.
  shown_ = std::move(shown);
  QToolBar* bar = impl_->bar;
  if (!bar) return;
  // An item keeps its one action while it is off the toolbar; separators and
  // spaces are made again each time.
  for (QAction* action : bar->actions()) {
    bar->removeAction(action);
    // Without the mark the action belongs to a separator or space of the last build. Deletion is
    // deferred, since a rebuild may be started from an event that is still being handled.
    if (!action->property("fwItemAction").toBool()) action->deleteLater();
  }
  for (const auto& item : shown_) {
    const std::string& id = item->ItemIdentifier();
    if (id == SystemToolbarItem::kSeparatorIdentifier) {
      bar->addSeparator();
      continue;
    }
    if (id == SystemToolbarItem::kSpaceIdentifier || id == SystemToolbarItem::kFlexibleSpaceIdentifier) {
      auto* space = new QWidget(bar);
      if (id == SystemToolbarItem::kFlexibleSpaceIdentifier) {
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      } else {
        space->setFixedWidth(12);
      }
      // The bar wraps the widget in an action of its own, which lacks the item mark; the next
      // rebuild deletes that action and the widget with it.
      bar->addWidget(space);
      continue;
    }
    if (!item->impl_->action) {
      auto* action = new QAction(detail::ToQString(item->Label()), bar);
      action->setProperty("fwItemAction", true);
      // Must be set before SetImage below, which passes the picture on to the native side only
      // when the item has its action.
      item->impl_->action = action;
      action->setEnabled(item->Enabled());
      action->setCheckable(item->Checkable());
      if (item->Image()) item->SetImage(item->Image());
      // The item is held weakly: the toolbar does not keep it alive.
      WeakRef<SystemToolbarItem> weak(item);
      QObject::connect(action, &QAction::triggered, action, [weak] {
        // The strong reference lasts until the call returns, so a handler may drop the item from
        // the toolbar without destroying it underneath itself.
        if (auto it = weak.Value()) Dispatch([&it] { it->Action(); });
      });
      // SetSelectedItemIdentifier reaches only items that already have an action; a selection made
      // earlier is applied here.
      if (!selected_.empty() && selected_ == id && item->Checkable()) action->setChecked(true);
    }
    bar->addAction(item->impl_->action);
  }
}

void SystemToolbar::SetDisplayMode(int64_t mode) {
  displayMode_ = mode;
  if (!impl_->bar) return;
  // A mode other than the three below leaves the choice to the platform's style.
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
  // Any value other than small or regular takes the icon size of the current style.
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

// Checks the matching checkable items and unchecks the rest; an identifier that no item has
// unchecks them all. Setting a check mark this way does not trigger the action, so no Action is
// raised.
void SystemToolbar::SetSelectedItemIdentifier(const std::string& identifier) {
  selected_ = identifier;
  for (const auto& item : items_) {
    if (item->impl_->action && item->Checkable()) {
      item->impl_->action->setChecked(item->ItemIdentifier() == identifier);
    }
  }
}

void SystemToolbar::AttachTo(const Ref<Window>& window) {
  if (!window) throw NilObjectException("A toolbar needs a window");
  QWidget* content = window->NativeWidget();
  // The content widget lies inside the native main window, and just a main window can hold
  // toolbars.
  auto* main = content ? qobject_cast<QMainWindow*>(content->window()) : nullptr;
  if (!main) throw NilObjectException("The window has no native window");
  // One toolbar per window: a toolbar made earlier for it goes.
  for (QToolBar* other : main->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Toolbars without the mark were not made by this class and are left in place.
    if (other != impl_->bar && other->property("fwSystemToolbar").toBool()) {
      main->removeToolBar(other);
      other->hide();
    }
  }
  if (impl_->bar) {
    main->addToolBar(Qt::TopToolBarArea, impl_->bar);
    // Applies a visibility that was chosen before the toolbar had a window.
    impl_->bar->setVisible(visible_);
  }
}

void SystemToolbar::RunCustomizationPalette() {
  if (!customizable_ || !Attached()) return;
  if (impl_->sheet) {
    if (impl_->sheet->isVisible()) return;
    // A sheet closed earlier starts again from what the toolbar shows now.
    delete impl_->sheet;
  }
  // The native window is the parent, so the sheet is modal to it and goes away with it.
  auto* sheet = new CustomizationSheet(*this, impl_->bar->window());
  impl_->sheet = sheet;
  // Returns at once instead of waiting for the sheet to close; the user's changes reach the
  // toolbar through the sheet's own buttons.
  sheet->open();
}

// A sheet that was closed still exists, hidden, until the next run or the end of the toolbar, so
// its visibility decides.
bool SystemToolbar::CustomizationPaletteIsRunning() const { return impl_->sheet && impl_->sheet->isVisible(); }

// Without a window or native widget the factor is 1.0, meaning one device pixel per point.
double SystemToolbar::WindowScaleFactor(const Ref<Window>& window) {
  QWidget* w = window ? window->NativeWidget() : nullptr;
  return w ? w->devicePixelRatioF() : 1.0;
}

// The bar is made without a parent and gets one when AttachTo adds it to a main window.
bool SystemToolbar::Attached() const { return impl_->bar && impl_->bar->parentWidget() != nullptr; }

// The Qt style number the bar really uses, or -1 when the bar is gone.
int SystemToolbar::NativeButtonStyle() const {
  return impl_->bar ? static_cast<int>(impl_->bar->toolButtonStyle()) : -1;
}

// SetSizeMode sets square icons, so the width stands for both sides; 0 means the bar is gone.
int SystemToolbar::NativeIconSize() const { return impl_->bar ? impl_->bar->iconSize().width() : 0; }

}  // namespace fw
