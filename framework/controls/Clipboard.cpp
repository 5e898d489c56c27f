/*
 * Reaches the clipboard's text through Qt; without an application object, reads give empty text or
 * False and writes do nothing.
 */
#include "framework/controls/Clipboard.h"

#include "framework/base/QtText_p.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace fw::Clipboard {

std::string Text() {
  if (!QGuiApplication::instance()) return {};
  return detail::ToStdString(QGuiApplication::clipboard()->text());
}

void SetText(const std::string& text) {
  if (!QGuiApplication::instance()) return;
  QGuiApplication::clipboard()->setText(detail::ToQString(text));
}

bool TextAvailable() {
  if (!QGuiApplication::instance()) return false;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // The toolkit may return no data object at all, which counts as no text.
  return data && data->hasText();
}

void Clear() {
  if (!QGuiApplication::instance()) return;
  QGuiApplication::clipboard()->clear();
}

}  // namespace fw::Clipboard
