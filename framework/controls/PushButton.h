#pragma once
// A push button. The default button is pressed by Return, the cancel button
// by Escape, while their window is active.

#include "framework/controls/Control.h"

#include <string>

namespace fw {

class PushButton final : public Control {
 public:
  PushButton();
  ~PushButton() override;

  [[nodiscard]] std::string Caption() const;
  void SetCaption(const std::string& caption);
  [[nodiscard]] const std::string& FontName() const noexcept { return fontName_; }
  void SetFontName(std::string name);
  [[nodiscard]] bool Default() const noexcept { return default_; }
  void SetDefault(bool value);
  [[nodiscard]] bool Cancel() const noexcept { return cancel_; }
  void SetCancel(bool value);

  // Presses the button as a click does: raises Action.
  void Push();

  Event<void()> Action;

 private:
  std::string fontName_ = "System";
  bool default_ = false;
  bool cancel_ = false;
};

}  // namespace fw
