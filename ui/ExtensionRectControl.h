#pragma once
// Control helpers: measuring a label's text, matching a control's class by
// name, and a readable path naming a control in its window.

#include "framework/controls/Control.h"
#include "framework/base/Ref.h"

#include <functional>

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

namespace fw {
class Label;
}  // namespace fw

namespace ExtensionRectControl {

// The height the label needs for its whole text at its current width,
// truncated to whole points. When measuring fails it falls back to an
// estimate from the font's line height, so a box that reports an error
// always shows.
[[nodiscard]] int64_t GetBestHeightTVX(fw::Label& label);
// Replaces the text measuring (the height before truncation) for tests; a
// measurer that throws stands for a failed measurement. Empty restores it.
using Measurer = std::function<double(fw::Label& label)>;
void SetMeasurer(Measurer measurer);

// True when the control's class, or one of its bases, has exactly that
// (qualified, "." separated) name; the framework's controls carry the
// framework's names ("Label", "PushButton"). Unknown names never match.
[[nodiscard]] bool ControlClassMatchesTVX(const fw::Ref<fw::Control>& control,
                                          std::string_view className);
// Window class name, enclosing containers outwards-in, then the control:
// "wndMsgBoxModal.ctnMsgBox.btnDismiss".
[[nodiscard]] std::string PathToControlTVX(const fw::Ref<fw::Control>& control);

// Makes a class known by its name to ControlClassMatchesTVX, so that its
// subclasses match it too. The framework's controls are known already.
using ClassTest = std::function<bool(const fw::Control&)>;
void RegisterClassTest(std::string name, ClassTest test);
template <class T>
void RegisterClass(std::string name) {
  RegisterClassTest(std::move(name),
                    [](const fw::Control& c) { return dynamic_cast<const T*>(&c) != nullptr; });
}
// The qualified name of a type as "." separated text ("Veltane.GameSurface").
[[nodiscard]] std::string FullClassName(const std::type_info& type);
// Without namespaces ("GameSurface").
[[nodiscard]] std::string ShortClassName(const std::type_info& type);

}  // namespace ExtensionRectControl
