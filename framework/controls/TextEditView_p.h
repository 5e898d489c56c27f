#pragma once
// The toolkit side that fw::LineEdit and fw::TextArea share: a text view
// that reports to its owner while the owner lives (owner is null once it
// is gone). Typed keys go to the owner's KeyDown before they take effect,
// the focus to GotFocus and LostFocus (not when a pop-up takes it), a press
// the owner's MouseDown claims stays the owner's up to its release, and the
// first showing raises Open. An owner that keeps its own undo (OwnUndo)
// gets the undo shortcut and the context menu's Undo entry as UndoCommand;
// the toolkit's redo is taken away from it.

#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QShowEvent>
#include <QString>

class QLineEdit;

#include <string>

namespace fw::detail {

// The text a key press hands to KeyDown ("\r" Return, "\x03" Enter, "\b"
// Backspace, "\t" Tab, "\x7f" Delete, "\x1b" Escape, else what it types); empty for a
// press that types nothing.
[[nodiscard]] std::string TypedKey(const QKeyEvent* e);

// A single line's selection in the framework's terms: the start is the caret
// when nothing is selected; writes are kept within the text.
[[nodiscard]] int LineSelectionStart(const QLineEdit* edit);
void SetLineSelectionStart(QLineEdit* edit, int pos);
[[nodiscard]] int LineSelectionLength(const QLineEdit* edit);
void SetLineSelectionLength(QLineEdit* edit, int length);

// The toolkit's name of a standard context menu entry ("edit-undo", ...).
[[nodiscard]] QString MenuEntryName(const QAction* a);

// Whether the menu's entry of that name is enabled; chooses it when asked
// and it is.
bool ChooseMenuEntry(QMenu* menu, const std::string& name, bool trigger);

template <class Base, class Owner>
class TextEditView : public Base {
 public:
  Owner* owner = nullptr;
  bool claimed = false;
  bool opened = false;

  // The standard context menu as the owner wants it; the caller deletes it.
  QMenu* MakeMenu() {
    QMenu* menu = this->createStandardContextMenu();
    if (owner && owner->OwnUndo()) {
      for (QAction* a : menu->actions()) {
        if (MenuEntryName(a) == QLatin1String("edit-redo")) {
          menu->removeAction(a);
        } else if (MenuEntryName(a) == QLatin1String("edit-undo")) {
          QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
          a->setEnabled(owner->CanUndoCommand());
          Owner* o = owner;
          QObject::connect(a, &QAction::triggered, a, [o] { o->UndoCommand(); });
        }
      }
    }
    return menu;
  }

  bool ContextMenuEntry(const std::string& name, bool trigger) {
    QMenu* menu = MakeMenu();
    const bool enabled = ChooseMenuEntry(menu, name, trigger);
    delete menu;
    return enabled;
  }

 protected:
  // The owner's part of a key press (owner set): true when it used the key
  // up, and the view must not type it.
  bool OwnerTookKey(QKeyEvent* e) {
    if (owner->OwnUndo()) {
      if (e->matches(QKeySequence::Undo)) {
        owner->UndoCommand();
        e->accept();
        return true;
      }
      if (e->matches(QKeySequence::Redo)) {
        e->accept();
        return true;
      }
    }
    const std::string key = TypedKey(e);
    if (!key.empty() && owner->KeyDown(key)) {
      e->accept();
      return true;
    }
    return false;
  }

  void focusInEvent(QFocusEvent* e) override {
    Base::focusInEvent(e);
    if (owner && e->reason() != Qt::PopupFocusReason) owner->GotFocus();
  }
  void focusOutEvent(QFocusEvent* e) override {
    Base::focusOutEvent(e);
    if (owner && e->reason() != Qt::PopupFocusReason) owner->LostFocus();
  }
  void mousePressEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    if (owner && owner->MouseDown(p.x(), p.y())) {
      claimed = true;
      e->accept();
      return;
    }
    Base::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (claimed) {
      claimed = false;
      const QPoint p = e->position().toPoint();
      if (owner) owner->MouseUp(p.x(), p.y());
      e->accept();
      return;
    }
    Base::mouseReleaseEvent(e);
  }
  void showEvent(QShowEvent* e) override {
    Base::showEvent(e);
    if (owner) owner->RaiseOpen();
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    QMenu* menu = MakeMenu();
    menu->exec(e->globalPos());
    delete menu;
  }
};

}  // namespace fw::detail
