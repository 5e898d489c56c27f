/*
 * Shows a text in a modal box with an OK button, or hands it to the installed sink, which then
 * replaces the box entirely.
 */
#include "framework/controls/MessageBox.h"

#include "framework/controls/DialogRun_p.h"
#include "framework/base/QtText_p.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace fw {

namespace {

MessageBoxSink& Sink() {
  static MessageBoxSink sink;
  return sink;
}

}  // namespace

void MsgBox(std::string_view text) {
  if (const MessageBoxSink& sink = Sink()) {
    sink(text);
    return;
  }
  QMessageBox box;
  box.setIcon(QMessageBox::NoIcon);
  box.setText(detail::ToQString(text));
  box.setStandardButtons(QMessageBox::Ok);
  detail::RunDialog(box);
}

void Beep() {
  // QApplication::beep belongs to a widget application; with none, or only a core one, nothing
  // happens.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void SetMessageBoxSink(MessageBoxSink sink) { Sink() = std::move(sink); }

}  // namespace fw
