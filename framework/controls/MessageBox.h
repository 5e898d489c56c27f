#pragma once
// The framework's plain modal message box and the system's alert sound.
//
// Tests answer message boxes without a person: a sink installed with
// SetMessageBoxSink receives each text instead of the screen.

#include <functional>
#include <string_view>

namespace fw {

// The text and an OK button; returns when the box closes.
void MsgBox(std::string_view text);
// The system's alert sound.
void Beep();

// Receives each MsgBox text in place of the screen; empty restores the box.
using MessageBoxSink = std::function<void(std::string_view)>;
void SetMessageBoxSink(MessageBoxSink sink);

}  // namespace fw
