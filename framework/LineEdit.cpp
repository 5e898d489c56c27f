/*
 * Wraps a one-line Qt text field as a framework control. The program reads its text from
 * impl_->value, not from the widget: typing arrives there through textChanged, while SetValue
 * stores the text itself and mutes that signal, so both roads end in one TextChange. Selection
 * calls work straight on the widget and count UTF-16 units, not the UTF-8 bytes of the strings
 * passed in and out.
 */
#include "framework/LineEdit.h"

#include "framework/TextEditView_p.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace fw {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

class FieldView final : public detail::TextEditView<QLineEdit, LineEdit> {
 public:
  bool focusRing = true;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // The owner sees the key first, and a true answer keeps it from the field. Once the destructor
    // has cleared owner, keys go straight to Qt.
    if (owner && OwnerTookKey(e)) return;
    QLineEdit::keyPressEvent(e);
  }
};

struct LineEdit::Impl {
  FieldView* view = nullptr;
  QString value;
  // True while SetValue writes to the widget, so that the textChanged handler does not raise a
  // second TextChange.
  bool writing = false;
};

LineEdit::LineEdit() : Control(new FieldView), impl_(std::make_unique<Impl>()) {
  impl_->view = static_cast<FieldView*>(NativeWidget());
  impl_->view->owner = this;
  QObject::connect(impl_->view, &QLineEdit::textChanged, impl_->view, [this](const QString& text) {
    if (impl_->writing) return;
    impl_->value = text;
    TextChange();
  });
}

LineEdit::~LineEdit() {
  // The textChanged handler captures this and uses impl_, which is destroyed before the Control
  // base, so both ways back from the widget are cut first.
  impl_->view->owner = nullptr;
  QObject::disconnect(impl_->view, nullptr, nullptr, nullptr);
}

std::string LineEdit::Value() const { return S(impl_->value); }

void LineEdit::SetValue(const std::string& text) {
  // The earlier flag is put back instead of false, so a nested call would not unmute an outer one.
  // TextChange runs after that, and also when the new text equals the old.
  const bool was = impl_->writing;
  impl_->writing = true;
  impl_->value = Q(text);
  impl_->view->setText(impl_->value);
  impl_->writing = was;
  TextChange();
}

int LineEdit::Length() const { return static_cast<int>(impl_->value.size()); }

int LineEdit::SelectionStart() const {
  // Qt gives -1 when nothing is selected; the caret then stands as the start of an empty
  // selection.
  const int s = impl_->view->selectionStart();
  return s >= 0 ? s : impl_->view->cursorPosition();
}

void LineEdit::SetSelectionStart(int pos) {
  // Moving the caret drops the selection, so set the start first and the length after it.
  impl_->view->setCursorPosition(std::clamp(pos, 0, static_cast<int>(impl_->view->text().size())));
}

int LineEdit::SelectionLength() const { return impl_->view->hasSelectedText() ? impl_->view->selectionLength() : 0; }

void LineEdit::SetSelectionLength(int length) {
  const int start = SelectionStart();
  // The end is held inside the text: with 5 characters, start 3 and length 10, end becomes 5 and 2
  // characters are selected. A negative length counts as 0.
  const int end = std::clamp(start + std::max(0, length), 0, static_cast<int>(impl_->view->text().size()));
  if (end == start) {
    impl_->view->setCursorPosition(start);
  } else {
    impl_->view->setSelection(start, end - start);
  }
}

std::string LineEdit::SelectedText() const { return S(impl_->view->selectedText()); }

void LineEdit::SetSelectedText(const std::string& text) {
  const int start = SelectionStart();
  const int length = SelectionLength();
  QString now = impl_->view->text();
  // With no selection the length is 0 and this inserts at the caret. Replacing 2 characters at 1
  // in "hello" with "a" gives "halo".
  now.replace(start, length, Q(text));
  SetValue(S(now));
  // setText left the caret at the end; it belongs just behind the new text, at 1 + 1 = 2 in the
  // example above. TextChange has already run by now.
  impl_->view->setCursorPosition(start + static_cast<int>(Q(text).size()));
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
// 32767 is Qt's default limit, which zero or a negative length brings back.
void LineEdit::SetMaximumLength(int length) { impl_->view->setMaxLength(length > 0 ? length : 32767); }
void LineEdit::SetDigitsOnly(bool digitsOnly) {
  if (!digitsOnly) {
    impl_->view->setValidator(nullptr);
    return;
  }
  impl_->view->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), impl_->view));
}
bool LineEdit::AllowFocusRing() const { return impl_->view->focusRing; }
void LineEdit::SetAllowFocusRing(bool value) {
  impl_->view->focusRing = value;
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

bool LineEdit::ContextMenuEntry(const std::string& name, bool trigger) {
  return impl_->view->ContextMenuEntry(name, trigger);
}

void LineEdit::SetFocus() { impl_->view->setFocus(Qt::OtherFocusReason); }

void LineEdit::RaiseOpen() {
  if (impl_->view->opened) return;
  impl_->view->opened = true;
  Open();
}

}  // namespace fw
