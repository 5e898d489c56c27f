#include "framework/controls/MessageDialog.h"

#include "framework/controls/DialogRun_p.h"

#include "framework/base/QtText_p.h"
#include "framework/controls/Window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <algorithm>

namespace fw {

namespace {

MessageDialogResponder& Responder() {
  static MessageDialogResponder responder;
  return responder;
}

QMessageBox::Icon IconOf(int64_t type) {
  switch (type) {
    case MessageDialog::IconNote: return QMessageBox::Information;
    case MessageDialog::IconCaution: return QMessageBox::Warning;
    case MessageDialog::IconStop: return QMessageBox::Critical;
    case MessageDialog::IconQuestion: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}

// The widest an explanation is set before it wraps, in pixels: a column
// that reads, as wide as the message boxes' text.
constexpr int kExplanationWrapWidth = 400;

// The toolkit sizes the box to its message alone and lets the explanation
// wrap to that width, so a short question gave a tall, narrow column. The
// explanation takes the width of its longest line instead, up to a width
// that still reads; the box grows to hold it.
void FitExplanation(QMessageBox& box) {
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  if (!label) return;
  const QFontMetrics metrics = label->fontMetrics();
  int widest = 0;
  for (const QString& line : label->text().split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  label->setMinimumWidth(std::min(widest + 1, kExplanationWrapWidth));
}

}  // namespace

MessageDialog::MessageDialog()
    : ActionButton(New<MessageDialogButton>()),
      CancelButton(New<MessageDialogButton>()),
      AlternateActionButton(New<MessageDialogButton>()) {
  ActionButton->Caption = "OK";
  ActionButton->Visible = true;
  ActionButton->Default = true;
  CancelButton->Caption = "Cancel";
  CancelButton->Cancel = true;
  AlternateActionButton->Caption = "Don't Save";
}

Ref<MessageDialogButton> MessageDialog::ShowModal() { return ShowModalWithin(nullptr); }

Ref<MessageDialogButton> MessageDialog::ShowModalWithin(const Ref<Window>& parent) {
  if (const MessageDialogResponder& responder = Responder()) {
    Ref<MessageDialogButton> pressed = responder(*this);
    return pressed ? pressed : CancelButton;
  }
  // Without a widget application there is no one to ask: the safe answer
  // is the one that changes nothing.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return CancelButton;

  QWidget* owner = parent ? parent->NativeWidget() : nullptr;
  QMessageBox box(owner);
  box.setIcon(IconOf(IconType));
  if (!Title.empty()) box.setWindowTitle(detail::ToQString(Title));
  box.setText(detail::ToQString(Message));
  if (!Explanation.empty()) {
    box.setInformativeText(detail::ToQString(Explanation));
    FitExplanation(box);
  }
  QPushButton* action = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* alternate = nullptr;
  if (ActionButton->Visible) action = box.addButton(detail::ToQString(ActionButton->Caption), QMessageBox::AcceptRole);
  if (AlternateActionButton->Visible)
    alternate = box.addButton(detail::ToQString(AlternateActionButton->Caption), QMessageBox::DestructiveRole);
  if (CancelButton->Visible) {
    cancel = box.addButton(detail::ToQString(CancelButton->Caption), QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
  }
  // One default button: the action's unless the caller made the cancel
  // button the safe default (a question whose action loses something).
  if (cancel && CancelButton->Default)
    box.setDefaultButton(cancel);
  else if (action && ActionButton->Default)
    box.setDefaultButton(action);
  box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
  detail::RunDialog(box);
  QAbstractButton* clicked = box.clickedButton();
  if (clicked && clicked == action) return ActionButton;
  if (clicked && clicked == alternate) return AlternateActionButton;
  return CancelButton;
}

void SetMessageDialogResponder(MessageDialogResponder responder) { Responder() = std::move(responder); }

}  // namespace fw
