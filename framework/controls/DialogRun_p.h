#pragma once
// Runs one of the toolkit's message boxes the way the program's own windows
// behave: Ctrl+W closes it as Escape does (the box decides which button that
// means), and once it is gone the window that was active before has the
// keyboard again; without a window manager it would reach no window at all.

#include <QApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace fw::detail {

inline void RunDialog(QMessageBox& box) {
  QPointer<QWidget> before = QApplication::activeWindow();
  auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &box);
  QObject::connect(close, &QShortcut::activated, &box, &QWidget::close);
  box.exec();
  if (before && before->isVisible() && QApplication::activeWindow() != before) before->activateWindow();
}

}  // namespace fw::detail
