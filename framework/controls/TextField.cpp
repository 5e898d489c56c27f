/*
 * Wraps a QLineEdit that holds the only copy of the text and reports its changes through
 * TextChange.
 */
#include "framework/controls/TextField.h"

#include "framework/system/Application.h"
#include "framework/base/QtText_p.h"

#include <QLineEdit>

namespace fw {

namespace {

QLineEdit* E(QWidget* w) { return static_cast<QLineEdit*>(w); }

}  // namespace

TextField::TextField() : Control(new QLineEdit) {
  // textChanged, unlike textEdited, also fires for setText, but not when the text stays the same.
  QObject::connect(E(NativeWidget()), &QLineEdit::textChanged, [this](const QString&) {
    fw::Dispatch([this] { TextChange(); });
  });
}

TextField::~TextField() {
  // The connected lambda holds a bare this, so no signal may reach it after destruction.
  if (NativeWidget()) QObject::disconnect(E(NativeWidget()), nullptr, nullptr, nullptr);
}

std::string TextField::Text() const { return detail::ToStdString(E(NativeWidget())->text()); }

void TextField::SetText(const std::string& text) { E(NativeWidget())->setText(detail::ToQString(text)); }

void TextField::SetFocus() { E(NativeWidget())->setFocus(Qt::OtherFocusReason); }

}  // namespace fw
