#pragma once
// Speaking text aloud through the toolkit's text-to-speech engine, when the
// system offers one with a voice (a speech service running). Without one,
// Available is false and Speak does nothing.

#include <functional>
#include <string>

namespace fw::Speech {

[[nodiscard]] bool Available();
// Interrupt cuts off speech in progress first.
void Speak(const std::string& text, bool interrupt);

// Tests put a speaker of their own in place of the service (an empty
// function restores the service).
using Speaker = std::function<void(const std::string& text, bool interrupt)>;
void SetSpeaker(Speaker speaker);

}  // namespace fw::Speech
