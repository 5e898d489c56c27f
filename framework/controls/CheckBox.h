#pragma once
// A check box with a caption and three states. Action is raised after every
// change of the state, by a click or by a write of VisualState, while the
// write runs (a handler reads the new state).

#include "framework/controls/Control.h"
#include "framework/base/Event.h"

#include <string>

namespace fw {

class CheckBox : public Control {
 public:
  enum VisualStates { Unchecked = 0, Checked = 1, Indeterminate = 2 };

  CheckBox();
  ~CheckBox() override;

  [[nodiscard]] std::string Caption() const;
  void SetCaption(const std::string& caption);
  [[nodiscard]] VisualStates VisualState() const;
  void SetVisualState(VisualStates state);
  // Clicks the box as the user would.
  void Click();

  Event<void()> Action;
};

}  // namespace fw
