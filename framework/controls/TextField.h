#pragma once
// A single-line text field: editable text in the system font, with its
// border and focus ring. Setting the text raises TextChange before the
// setter returns, as typing does.

#include "framework/controls/Control.h"

#include <string>

namespace fw {

class TextField final : public Control {
 public:
  TextField();
  ~TextField() override;

  [[nodiscard]] std::string Text() const;
  void SetText(const std::string& text);

  // Gives the field the keyboard focus in its window.
  void SetFocus();

  Event<void()> TextChange;
};

}  // namespace fw
