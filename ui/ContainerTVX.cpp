/*
 * Forwards the framework's container events to the handlers in Events while keeping isActive
 * current and repainting canvases. The flag is set before both the repaint and the handlers, so
 * either can rely on it.
 */
#include "ui/ContainerTVX.h"

#include "ui/ExtensionRectControl.h"
#include "ui/UndoResettableTVX.h"
#include "ui/WindowTVX.h"

ContainerTVX::ContainerTVX() {
  fw::ContainerControl::Open = [this] { Event_Open(); };
  fw::ContainerControl::Activate = [this] { Event_Activate(); };
  fw::ContainerControl::Deactivate = [this] { Event_Deactivate(); };
  fw::ContainerControl::Resized = [this] { Events.Resized(); };
  fw::ContainerControl::Resizing = [this] { Events.Resizing(); };
}

ContainerTVX::~ContainerTVX() = default;

void ContainerTVX::Event_Open() {
  const int n = ControlCount();
  for (int i = 0; i < n; ++i) {
    fw::Ref<fw::Control> c = ControlAt(i);
    WindowTVX::AdjustControlHeightForWin32TVX(c);
    WindowTVX::DebugCheckControlHeightsMacTVX(c);
  }
  Events.Open();
  isActive = true;
  // Opening counts as an activation, but here the handlers run before the repaint; in
  // Event_Activate they run after it.
  Events.Activate();
  ActivateDeactivate();
}

void ContainerTVX::Event_Activate() {
  isActive = true;
  ActivateDeactivate();
  Events.Activate();
}

void ContainerTVX::Event_Deactivate() {
  isActive = false;
  ActivateDeactivate();
  Events.Deactivate();
}

void ContainerTVX::ActivateDeactivate() {
  for (int i = ControlCount() - 1; i >= 0; --i) {
    fw::Ref<fw::Control> c = ControlAt(i);
    // Only direct children are looked at; canvases inside a nested container are not repainted
    // from here.
    if (ExtensionRectControl::ControlClassMatchesTVX(c, "Canvas")) c->Invalidate(true);
  }
}

void ContainerTVX::ResetUndo() {
  const int n = ControlCount();
  for (int i = 0; i < n; ++i)
    if (auto u = ControlAt(i).As<UndoResettableTVX>()) u->ResetUndoHistory();
}
