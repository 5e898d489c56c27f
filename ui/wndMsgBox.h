#pragma once
// The three windows a message box shows in: a modal dialog, a sheet and an
// ordinary window with a close button. Each holds one ccMsgBox, "ctnMsgBox",
// filling it; they are made hidden, 475 x 106, and never reused.

#include "ui/WindowTVX.h"
#include "ui/ccMsgBox.h"

class wndMsgBoxBase : public WindowTVX {
 public:
  [[nodiscard]] fw::Ref<ccMsgBox> ctnMsgBox() const;

 protected:
  explicit wndMsgBoxBase(int type, bool hasCloseButton);
};

class wndMsgBoxModal final : public wndMsgBoxBase {
 public:
  wndMsgBoxModal();
};

class wndMsgBoxSheet final : public wndMsgBoxBase {
 public:
  wndMsgBoxSheet();
};

class wndMsgBox final : public wndMsgBoxBase {
 public:
  wndMsgBox();
};
