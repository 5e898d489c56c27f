#pragma once
// The framework's modal message dialog: an icon, a message, an explanation
// and up to three buttons (action, cancel, alternate action). ShowModal and
// ShowModalWithin return the button that the user pressed, which is one of
// the dialog's own three button objects, so callers compare by identity.
//
// Tests answer these dialogs without a person: a responder installed with
// SetMessageDialogResponder receives each dialog instead of the screen and
// returns the button it presses (nil counts as the cancel button).

#include "framework/base/Ref.h"

#include <cstdint>
#include <functional>
#include <string>

namespace fw {

class Window;

class MessageDialogButton final {
 public:
  std::string Caption;
  bool Default = false;
  bool Visible = false;
  bool Cancel = false;
};

class MessageDialog final {
 public:
  // The icon types of the framework: 0 note, 1 caution, 2 stop, 3 question;
  // any other value shows no icon.
  enum : int64_t { IconNote = 0, IconCaution = 1, IconStop = 2, IconQuestion = 3 };

  MessageDialog();
  MessageDialog(const MessageDialog&) = delete;
  MessageDialog& operator=(const MessageDialog&) = delete;

  int64_t IconType = IconNote;
  std::string Title;
  std::string Message;
  std::string Explanation;
  // The action button starts visible as "OK" and is the default button; the
  // cancel and alternate buttons start hidden. A visible cancel button made
  // Default is the default instead (Return and Escape both press it).
  Ref<MessageDialogButton> ActionButton;
  Ref<MessageDialogButton> CancelButton;
  Ref<MessageDialogButton> AlternateActionButton;

  // Shows the dialog as an application-modal window and returns the button
  // pressed; closing the window counts as the cancel button.
  Ref<MessageDialogButton> ShowModal();
  // The same, placed over the given window (nil: like ShowModal).
  Ref<MessageDialogButton> ShowModalWithin(const Ref<Window>& parent);
};

// Receives each dialog in place of the screen; empty restores the dialog.
using MessageDialogResponder = std::function<Ref<MessageDialogButton>(MessageDialog& dialog)>;
void SetMessageDialogResponder(MessageDialogResponder responder);

}  // namespace fw
