/*
 * Wraps a native push button: its clicks, whether from the user or from Push, raise Action through
 * Dispatch.
 */
#include "framework/controls/PushButton.h"

#include "framework/system/Application.h"
#include "framework/base/QtText_p.h"

#include <QPushButton>

namespace fw {

namespace {
QPushButton* B(QWidget* w) { return static_cast<QPushButton*>(w); }
}  // namespace

PushButton::PushButton() : Control(new QPushButton) {
  // The button is also the context object, so the connection ends with it.
  QObject::connect(B(NativeWidget()), &QPushButton::clicked, B(NativeWidget()),
                   [this] { Dispatch([this] { Action(); }); });
}
PushButton::~PushButton() = default;

std::string PushButton::Caption() const { return detail::ToStdString(B(NativeWidget())->text()); }
void PushButton::SetCaption(const std::string& caption) {
  B(NativeWidget())->setText(detail::ToQString(caption));
}
void PushButton::SetFontName(std::string name) { fontName_ = std::move(name); }
void PushButton::SetDefault(bool value) {
  default_ = value;
  B(NativeWidget())->setDefault(value);
  // Auto-default is set along with default, since a dialog may otherwise make an auto-default
  // button its default when it gets the focus.
  B(NativeWidget())->setAutoDefault(value);
}
void PushButton::SetCancel(bool value) { cancel_ = value; }
// The native click does nothing while the button is disabled.
void PushButton::Push() { B(NativeWidget())->click(); }

}  // namespace fw
