/*
 * Puts the framework's value, events and editing rules on top of a QLineEdit. FieldView receives
 * keys and menu requests first and consults its owner, the LineEdit, before the toolkit acts on
 * them. The text is also held in Impl: typing reaches it through the view's textChanged signal,
 * while SetValue writes it directly and raises TextChange itself. The constructor ties view and
 * owner together, and the destructor unties them before the members go.
 */
#include "framework/controls/LineEdit.h"
#include "framework/system/Application.h"

#include "framework/base/QtText_p.h"
#include "framework/controls/TextEditView_p.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace fw {

namespace {

std::string S(const QString& s) { return detail::ToStdString(s); }

}  // namespace

class FieldView final : public detail::TextEditView<QLineEdit, LineEdit> {
 public:
  bool focusRing = true;

 protected:
  bool event(QEvent* e) override {
    // Tab and Backtab normally move the focus before any key handling.
    if (owner && owner->AllowTabs() && e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        // Tab and Backtab both reach KeyDown as a tab character. A handler that returns true keeps
        // the focus here; otherwise the focus moves on as it normally would.
        std::string key = "\t";
        if (owner->KeyDown(key)) return true;
        // Forward only for Tab without Shift; Backtab and Shift+Tab go back.
        focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
        return true;
      }
    }
    return QLineEdit::event(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (owner && owner->CodeOnlyText()) {
      // Undo and redo are dropped before the owner sees them, since they would change text that
      // only code may set.
      if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) return;
      if (OwnerTookKey(e)) return;
      // Keys that belong to the window (default and cancel buttons) go on;
      // copying is no edit; everything else would change the text.
      const int k = e->key();
      if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
        // An ignored key event travels on to the parent widget.
        e->ignore();
        return;
      }
      if (e->matches(QKeySequence::Copy)) QLineEdit::keyPressEvent(e);
      return;
    }
    if (owner && OwnerTookKey(e)) return;
    QLineEdit::keyPressEvent(e);
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (!owner || !owner->CodeOnlyText()) {
      detail::TextEditView<QLineEdit, LineEdit>::contextMenuEvent(e);
      return;
    }
    QMenu* menu = MakeMenu();
    for (QAction* a : menu->actions()) {
      // Entries are told apart by name, not by their visible text. All but copy are greyed out,
      // because the menu would otherwise be a way to edit past the key filter.
      const QString name = detail::MenuEntryName(a);
      if (name != QLatin1String("edit-copy") && !a->isSeparator()) a->setEnabled(false);
    }
    menu->exec(e->globalPos());
    // exec returns once the menu has closed, so it can be deleted here.
    delete menu;
  }
};

struct LineEdit::Impl {
  FieldView* view = nullptr;
  QString value;
  // True while SetValue writes to the view, so that the textChanged handler does not take the
  // write for typing.
  bool writing = false;
};

LineEdit::LineEdit() : Control(new FieldView), impl_(std::make_unique<Impl>()) {
  impl_->view = static_cast<FieldView*>(NativeWidget());
  impl_->view->owner = this;
  QObject::connect(impl_->view, &QLineEdit::textChanged, impl_->view, [this](const QString& text) {
    if (impl_->writing) return;
    // Stored before TextChange is raised, so a handler that reads Value gets the new text.
    impl_->value = text;
    Dispatch([this] { TextChange(); });
  });
  QObject::connect(impl_->view, &QLineEdit::selectionChanged, impl_->view, [this] { Dispatch([this] { SelChange(); }); });
  // Selection and caret changes both raise SelChange, so one action such as Shift+arrow can raise
  // it twice. Neither checks the writing flag, so SetValue can lead to it too.
  QObject::connect(impl_->view, &QLineEdit::cursorPositionChanged, impl_->view, [this](int, int) { Dispatch([this] { SelChange(); }); });
}

LineEdit::~LineEdit() {
  // The view belongs to the base class and outlives this body. Without these two steps a late
  // event or signal could reach a LineEdit whose members are already gone.
  impl_->view->owner = nullptr;
  QObject::disconnect(impl_->view, nullptr, nullptr, nullptr);
}

std::string LineEdit::Value() const { return S(impl_->value); }

void LineEdit::SetValue(const std::string& text) {
  // The earlier state is put back rather than false, so a nested call does not end the outer one's
  // protection.
  const bool was = impl_->writing;
  impl_->writing = true;
  impl_->value = detail::ToQString(text);
  impl_->view->setText(impl_->value);
  impl_->writing = was;
  // Raised once per call, even when the text is the same as before, a case in which the toolkit
  // sends no signal. The flag is already back, so changes made by a handler are noticed.
  TextChange();
}

// Counts UTF-16 units: a character outside the basic plane, such as most emoji, counts as 2.
int LineEdit::Length() const { return static_cast<int>(impl_->value.size()); }

int LineEdit::SelectionStart() const { return detail::LineSelectionStart(impl_->view); }
void LineEdit::SetSelectionStart(int pos) { detail::SetLineSelectionStart(impl_->view, pos); }
int LineEdit::SelectionLength() const { return detail::LineSelectionLength(impl_->view); }
void LineEdit::SetSelectionLength(int length) { detail::SetLineSelectionLength(impl_->view, length); }

std::string LineEdit::SelectedText() const { return S(impl_->view->selectedText()); }

void LineEdit::SetSelectedText(const std::string& text) {
  // Read first, because setting the text clears the selection. Replacing 3 characters at 2 in
  // "abcdef" with "XY" gives "abXYf" and puts the caret at 4. With nothing selected the text is
  // inserted.
  const int start = SelectionStart();
  const int length = SelectionLength();
  QString now = impl_->view->text();
  now.replace(start, length, detail::ToQString(text));
  SetValue(S(now));
  impl_->view->setCursorPosition(start + static_cast<int>(detail::ToQString(text).size()));
}

void LineEdit::SelectAll() { impl_->view->selectAll(); }

void LineEdit::SetScrollPositionX(int value) {
  scrollX_ = std::max(0, value);
  // The toolkit scrolls a field to show its caret; the start is all a
  // caller can ask for.
  if (scrollX_ == 0 && !impl_->view->hasSelectedText()) impl_->view->update();
}

bool LineEdit::ReadOnly() const { return impl_->view->isReadOnly(); }
void LineEdit::SetReadOnly(bool value) { impl_->view->setReadOnly(value); }
bool LineEdit::Password() const { return impl_->view->echoMode() == QLineEdit::Password; }
void LineEdit::SetPassword(bool value) { impl_->view->setEchoMode(value ? QLineEdit::Password : QLineEdit::Normal); }
// Zero or less goes back to 32767, the toolkit's own default.
void LineEdit::SetMaximumLength(int length) { impl_->view->setMaxLength(length > 0 ? length : 32767); }
void LineEdit::SetDigitsOnly(bool digitsOnly) {
  if (!digitsOnly) {
    impl_->view->setValidator(nullptr);
    return;
  }
  // The pattern also matches empty text, so the field can be cleared. The view is the validator's
  // parent and deletes it.
  impl_->view->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), impl_->view));
}
bool LineEdit::AllowFocusRing() const { return impl_->view->focusRing; }
std::string LineEdit::Hint() const { return detail::ToStdString(impl_->view->placeholderText()); }
void LineEdit::SetHint(const std::string& hint) { impl_->view->setPlaceholderText(detail::ToQString(hint)); }

void LineEdit::SetAllowFocusRing(bool value) {
  impl_->view->focusRing = value;
  // The attribute has an effect on macOS only; elsewhere the setting is just remembered.
  impl_->view->setAttribute(Qt::WA_MacShowFocusRect, value);
}

void LineEdit::SetTextColor(Color color) {
  textColor_ = color;
  QPalette p = impl_->view->palette();
  p.setColor(QPalette::Text, QColor(color.Red(), color.Green(), color.Blue()));
  impl_->view->setPalette(p);
}

void LineEdit::SetUnderline(bool value) {
  underline_ = value;
  QFont f = impl_->view->font();
  f.setUnderline(value);
  impl_->view->setFont(f);
}

int LineEdit::CharacterPosition(double x, double y) const {
  // Fractions of a pixel are cut off: 12.7 counts as 12.
  return impl_->view->cursorPositionAt(QPoint(static_cast<int>(x), static_cast<int>(y)));
}

LineEdit::Alignment LineEdit::TextAlignment() const {
  const Qt::Alignment a = impl_->view->alignment();
  if (a & Qt::AlignRight) return Alignment::Right;
  if (a & Qt::AlignHCenter) return Alignment::Center;
  return Alignment::Left;
}

void LineEdit::SetTextAlignment(Alignment alignment) {
  const Qt::Alignment h = alignment == Alignment::Right    ? Qt::AlignRight
                          : alignment == Alignment::Center ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
  // Vertical centring is given again because the call replaces both directions.
  impl_->view->setAlignment(h | Qt::AlignVCenter);
}

void LineEdit::SetCodeOnlyText(bool value) {
  codeOnly_ = value;
  // Dropped text does not pass through keyPressEvent, so drops are refused separately.
  impl_->view->setAcceptDrops(!value);
}

bool LineEdit::ContextMenuEntry(const std::string& name, bool trigger) {
  return impl_->view->ContextMenuEntry(name, trigger);
}

void LineEdit::SetFocus() { impl_->view->setFocus(Qt::OtherFocusReason); }

void LineEdit::RaiseOpen() {
  if (impl_->view->opened) return;
  // Set before Open runs, so a handler that leads back here does not raise it a second time.
  impl_->view->opened = true;
  Open();
}

}  // namespace fw
