/*
 * Wraps a QToolButton as a framework control: the clicked signal becomes Action through Dispatch.
 */
#include "framework/controls/BevelButton.h"

#include "framework/system/Application.h"
#include "framework/base/QtText_p.h"

#include <QToolButton>

namespace fw {

namespace {
QToolButton* B(QWidget* w) { return static_cast<QToolButton*>(w); }
}  // namespace

BevelButton::BevelButton() : Control(new QToolButton) {
  auto* button = B(NativeWidget());
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QObject::connect(button, &QToolButton::clicked, button, [this] { Dispatch([this] { Action(); }); });
}
BevelButton::~BevelButton() = default;

std::string BevelButton::Caption() const { return detail::ToStdString(B(NativeWidget())->text()); }
void BevelButton::SetCaption(const std::string& caption) {
  B(NativeWidget())->setText(detail::ToQString(caption));
}
// Goes through the toolkit's click, so Action arrives by the same connection as for a mouse click,
// and a disabled button raises nothing.
void BevelButton::Push() { B(NativeWidget())->click(); }

}  // namespace fw
