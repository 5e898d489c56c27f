#include "ui/wndMsgBox.h"

wndMsgBoxBase::wndMsgBoxBase(int type, bool hasCloseButton) {
  SetType(type);
  SetTitle("");
  SetHasCloseButton(hasCloseButton);
  SetHasMinimizeButton(false);
  SetHasMaximizeButton(false);
  SetHasFullScreenButton(false);
  SetMinimumSize(64, 64);
  SetMaximumSize(32000, 32000);
  SetResizeable(false);
  SetSize(475, 106);
  SetMenuBarVisible(true);
  // Centred on the window that raised the box (the frontmost one), or on
  // the screen when there is none; never left where the window system
  // happens to put a new window.
  SetPlacement(kPlacementParent);
  AddStandardMenuHandlers();
}

fw::Ref<ccMsgBox> wndMsgBoxBase::ctnMsgBox() const { return ControlByName("ctnMsgBox").As<ccMsgBox>(); }

namespace {

// The form is made, added under its name, then given its place: it covers
// the whole window and follows its height.
template <class W>
void AddForm(W& window) {
  auto form = fw::New<ccMsgBox>();
  window.AddControl(form);
  form->SetName("ctnMsgBox");
  form->SetBounds(0, 0, 475, 106);
  form->LockLeft = form->LockTop = form->LockRight = form->LockBottom = true;
}

}  // namespace

wndMsgBoxModal::wndMsgBoxModal() : wndMsgBoxBase(kMovableModal, false) { AddForm(*this); }

wndMsgBoxSheet::wndMsgBoxSheet() : wndMsgBoxBase(kSheet, false) { AddForm(*this); }

wndMsgBox::wndMsgBox() : wndMsgBoxBase(kDocument, true) {
  AddForm(*this);
  // Back in front after another window: redraw everything.
  Events.Activate = [this] { Refresh(true); };
}
