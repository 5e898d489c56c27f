/*
 * Keeps a QCheckBox in step with a three-state value and raises Action from its state-change
 * signal, so writing the state already shown raises nothing.
 */
#include "framework/controls/CheckBox.h"
#include "framework/system/Application.h"
#include "framework/base/QtText_p.h"

#include <QCheckBox>

namespace fw {

namespace {

QCheckBox* B(QWidget* w) { return static_cast<QCheckBox*>(w); }

}  // namespace

CheckBox::CheckBox() : Control(new QCheckBox) {
  B(NativeWidget())->setTristate(false);
  QObject::connect(B(NativeWidget()), &QCheckBox::stateChanged, B(NativeWidget()), [this](int) { Dispatch([this] { Action(); }); });
}

// Action is destroyed before the Control base, so no late signal may reach the lambda that raises
// it.
CheckBox::~CheckBox() { QObject::disconnect(B(NativeWidget()), nullptr, nullptr, nullptr); }

std::string CheckBox::Caption() const { return detail::ToStdString(B(NativeWidget())->text()); }
void CheckBox::SetCaption(const std::string& caption) { B(NativeWidget())->setText(detail::ToQString(caption)); }

CheckBox::VisualStates CheckBox::VisualState() const {
  switch (B(NativeWidget())->checkState()) {
    case Qt::Checked: return Checked;
    case Qt::PartiallyChecked: return Indeterminate;
    default: return Unchecked;
  }
}

void CheckBox::SetVisualState(VisualStates state) {
  auto* box = B(NativeWidget());
  // The third state is shown only when asked for; a click then goes back
  // to plain on and off.
  if (state == Indeterminate) box->setTristate(true);
  box->setCheckState(state == Checked ? Qt::Checked : state == Indeterminate ? Qt::PartiallyChecked : Qt::Unchecked);
  // Comes after the state change, so Action has already been raised when the third state is
  // switched off; later clicks then alternate between off and on.
  if (state != Indeterminate) box->setTristate(false);
}

void CheckBox::Click() { B(NativeWidget())->click(); }

}  // namespace fw
