/*
 * Builds the message box's controls in code and finds them again by name, so no member holds them.
 * Opening requires a WindowTVX as host, whose Window menu flag is cleared before the icon is set
 * and OpenEvent is raised. The OK button closes that host.
 */
#include "ui/ccMsgBox.h"

#include "framework/base/Exceptions.h"

#include "ui/ExtensionRectControl.h"
#include "ui/WindowTVX.h"

ccMsgBox::ccMsgBox() {
  SetBounds(0, 0, 475, 106);
  LockLeft = LockTop = LockRight = LockBottom = true;

  auto icon = fw::New<fw::ImageWell>();
  icon->SetName("cvsAppIcon");
  icon->SetBounds(16, 15, 64, 64);
  AddControl(icon);

  auto header = fw::New<fw::Label>();
  header->SetName("lblHeader");
  header->SetBounds(96, 15, 347, 17);
  header->SetFontName("System");
  header->SetBold(true);
  header->SetMultiline(true);
  header->SetSelectable(true);
  header->SetValue("lblHeader");
  header->LockRight = true;
  AddControl(header);

  auto description = fw::New<fw::Label>();
  description->SetName("lblDescription");
  description->SetBounds(96, 40, 347, 14);
  description->SetFontName("SmallSystem");
  description->SetMultiline(true);
  description->SetSelectable(true);
  description->SetValue("lblDescription");
  description->LockRight = true;
  AddControl(description);

  auto button = fw::New<fw::PushButton>();
  button->SetName("btnDismiss");
  button->SetBounds(363, 66, 80, 20);
  button->SetCaption("OK");
  button->SetDefault(true);
  // Locked right and not left, the button moves instead of stretching and stays 475 - (363 + 80) =
  // 32 from the edge, in line with the labels, which end at 96 + 347 = 443.
  button->LockLeft = false;
  button->LockRight = true;
  button->Action = [this] { btnDismiss_Action(); };
  AddControl(button);

  // The box takes this slot for itself, so its users attach to OpenEvent instead.
  fw::ContainerControl::Open = [this] { Event_Open(); };
}

ccMsgBox::~ccMsgBox() = default;

// These lookups depend on the exact names set in the constructor.
fw::Ref<fw::ImageWell> ccMsgBox::cvsAppIcon() const { return ControlByName("cvsAppIcon").Cast<fw::ImageWell>(); }
fw::Ref<fw::Label> ccMsgBox::lblHeader() const { return ControlByName("lblHeader").Cast<fw::Label>(); }
fw::Ref<fw::Label> ccMsgBox::lblDescription() const {
  return ControlByName("lblDescription").Cast<fw::Label>();
}
fw::Ref<fw::PushButton> ccMsgBox::btnDismiss() const {
  return ControlByName("btnDismiss").Cast<fw::PushButton>();
}

void ccMsgBox::btnDismiss_Action() {
  if (fw::Ref<fw::Window> w = TrueWindow()) w->Close();
}

void ccMsgBox::Event_Open() {
  // The box needs a window of the program's own kind; no message box is
  // ever listed in the Window menu.
  fw::Ref<WindowTVX> window = TrueWindow().As<WindowTVX>();
  if (window.IsNil()) throw fw::NilObjectException("A message box needs a WindowTVX to show in");
  window->IncludeInWindowMenu = false;
  // With no provider set the image well stays as built, and OpenEvent still runs.
  if (AppIconProvider) cvsAppIcon()->SetImage(AppIconProvider());
  OpenEvent();
}
