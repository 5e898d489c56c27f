#pragma once
// What the window base asks of a window's toolbar control. The toolbar
// (CrossToolbarTVX) derives from it; without a native toolbar behind it, a
// toolbar reports not visible, not customizable, mode 0 and size 0 and
// ignores changes.

#include "framework/controls/Control.h"

class CrossToolbarBaseTVX : public fw::Control {
 public:
  [[nodiscard]] virtual bool ToolbarVisible() const = 0;
  virtual void SetToolbarVisible(bool value) = 0;
  [[nodiscard]] virtual bool IsCustomizable() const = 0;
  virtual void ShowCustomizationSheet() = 0;
  // 0 default, 1 icon and label, 2 icon only, 3 label only.
  [[nodiscard]] virtual int64_t ViewMode() const = 0;
  virtual void SetViewMode(int64_t mode) = 0;
  // 0 default, 1 regular, 2 small.
  [[nodiscard]] virtual int64_t ViewSize() const = 0;
  virtual void SetViewSize(int64_t size) = 0;

 protected:
  using fw::Control::Control;
};
