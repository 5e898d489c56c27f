#pragma once
// The base of the program's embedded forms: checks its controls when it
// opens, keeps an activation flag, redraws its canvases when the activation
// changes and resets its edit fields' undo histories. A form class handles
// the events in `Events`.

#include "framework/controls/ContainerControl.h"

struct ContainerTVXEvents {
  fw::Event<void()> Open;
  fw::Event<void()> Activate;
  fw::Event<void()> Deactivate;
  fw::Event<void()> Resizing;
  fw::Event<void()> Resized;
};

class ContainerTVX : public fw::ContainerControl {
 public:
  ContainerTVX();
  ~ContainerTVX() override;

  ContainerTVXEvents Events;
  bool isActive = false;

  virtual void ResetUndo();
  virtual void ActivateDeactivate();
  virtual void PerformActivation() { isActive = true; }

 private:
  void Event_Open();
  void Event_Activate();
  void Event_Deactivate();
  using fw::ContainerControl::Open;
  using fw::ContainerControl::Activate;
  using fw::ContainerControl::Deactivate;
  using fw::ContainerControl::Resized;
  using fw::ContainerControl::Resizing;
};
