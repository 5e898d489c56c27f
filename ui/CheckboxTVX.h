#pragma once
// The library's check box: Action runs exactly once for every click and for
// every assignment of the state from code (also when the state assigned is
// the one the box has), never twice for one change.

#include "framework/controls/CheckBox.h"
#include "framework/base/Event.h"
#include "framework/base/Variant.h"

class CheckboxTVX : public fw::CheckBox {
 public:
  CheckboxTVX();

  [[nodiscard]] bool Value() const { return State() == Checked; }
  virtual void SetValue(bool value);
  [[nodiscard]] virtual VisualStates State() const { return VisualState(); }
  virtual void SetState(VisualStates state);
  virtual void SetIndeterminate();

  // The owner's own value; the box never reads it.
  fw::Variant Tag;

  struct EventSet {
    fw::Event<void()> Action;
  } Events;

  [[nodiscard]] bool ActionIsPaused() const noexcept { return ActionPaused; }

 private:
  void Assign(VisualStates state);
  bool ActionPaused = false;
};
