#pragma once
// A small square button with a flat bevel that shows a short caption (a
// sign such as a pencil) and raises Action when clicked. Unlike a push
// button it never takes the keyboard focus, so Tab passes over it.

#include "framework/controls/Control.h"

#include <string>

namespace fw {

class BevelButton final : public Control {
 public:
  BevelButton();
  ~BevelButton() override;

  [[nodiscard]] std::string Caption() const;
  void SetCaption(const std::string& caption);

  // Presses the button as a click does: raises Action.
  void Push();

  Event<void()> Action;
};

}  // namespace fw
