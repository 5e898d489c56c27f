/*
 * Reads and writes the system clipboard as UTF-8 text through Qt. Without an application object,
 * reads answer empty or false and writes do nothing.
 */
#include "framework/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace fw::Clipboard {

std::string Text() {
  if (!QGuiApplication::instance()) return {};
  return QGuiApplication::clipboard()->text().toUtf8().toStdString();
}

void SetText(const std::string& text) {
  if (!QGuiApplication::instance()) return;
  // Passing the size keeps text after an embedded zero byte.
  QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

bool TextAvailable() {
  if (!QGuiApplication::instance()) return false;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasText();
}

void Clear() {
  if (!QGuiApplication::instance()) return;
  QGuiApplication::clipboard()->clear();
}

}  // namespace fw::Clipboard
