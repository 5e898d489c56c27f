#include "ui/CheckboxTVX.h"

CheckboxTVX::CheckboxTVX() {
  fw::CheckBox::Action = [this] {
    if (!ActionPaused) Events.Action();
  };
}

void CheckboxTVX::Assign(VisualStates state) {
  const bool was = ActionPaused;
  ActionPaused = true;
  try {
    // The box reports its own change while the write runs; that report is
    // swallowed and the assignment reports once below.
    SetVisualState(state);
    Events.Action();
  } catch (...) {
    ActionPaused = was;
    throw;
  }
  ActionPaused = was;
}

void CheckboxTVX::SetValue(bool value) { Assign(value ? Checked : Unchecked); }
void CheckboxTVX::SetState(VisualStates state) { Assign(state); }
void CheckboxTVX::SetIndeterminate() { Assign(Indeterminate); }
