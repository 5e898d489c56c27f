/*
 * Wraps a text-only tool button that takes no keyboard focus. The caption is kept in the native
 * widget alone, and clicks, whether from the user or from Push, reach Action through Dispatch.
 */
#include "framework/BevelButton.h"

#include "framework/Application.h"

#include <QToolButton>

namespace fw {

namespace {
// The unchecked cast holds because the constructor gives Control a QToolButton.
QToolButton* B(QWidget* w) { return static_cast<QToolButton*>(w); }
}  // namespace

BevelButton::BevelButton() : Control(new QToolButton) {
  auto* button = B(NativeWidget());
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QObject::connect(button, &QToolButton::clicked, button, [this] { Dispatch([this] { Action(); }); });
}
BevelButton::~BevelButton() = default;

std::string BevelButton::Caption() const { return B(NativeWidget())->text().toStdString(); }
void BevelButton::SetCaption(const std::string& caption) {
  B(NativeWidget())->setText(QString::fromStdString(caption));
}
void BevelButton::Push() { B(NativeWidget())->click(); }

}  // namespace fw
