#pragma once
// The message box form: the application's icon, a bold heading, an
// explanation in a smaller font and an OK button (the default button).
// 475 wide; its host window sets its height.

#include "framework/controls/ContainerControl.h"
#include "framework/controls/ImageWell.h"
#include "framework/controls/Label.h"
#include "framework/graphics/Picture.h"
#include "framework/controls/PushButton.h"
#include "framework/base/Ref.h"

#include <functional>

class ccMsgBox : public fw::ContainerControl {
 public:
  ccMsgBox();
  ~ccMsgBox() override;

  [[nodiscard]] fw::Ref<fw::ImageWell> cvsAppIcon() const;
  [[nodiscard]] fw::Ref<fw::Label> lblHeader() const;
  [[nodiscard]] fw::Ref<fw::Label> lblDescription() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnDismiss() const;

  // Closes the window that hosts the box.
  void btnDismiss_Action();

  // The box's own open event, after its window left the Window menu.
  fw::Event<void()> OpenEvent;

  // The picture the icon shows; the application sets it (nil: no icon).
  static inline std::function<fw::Ref<fw::Picture>()> AppIconProvider;

 private:
  void Event_Open();
  using fw::ContainerControl::Open;
};
