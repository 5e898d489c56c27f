/*
 * Answers questions about controls at run time: what class they are, where they sit and how tall a
 * label's text is. Class matching compares the demangled type name first, then consults a registry
 * of named tests, which starts with the framework's controls and grows through RegisterClassTest.
 * Paths are built by climbing the parents. The registry and the replaceable measurer are state
 * shared by the whole program.
 */
#include "ui/ExtensionRectControl.h"

#include "framework/controls/ContainerControl.h"
#include "framework/controls/ImageWell.h"
#include "framework/controls/Label.h"
#include "framework/controls/PushButton.h"
#include "framework/controls/Window.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <stdexcept>
#include <vector>

namespace ExtensionRectControl {

namespace {

template <class T>
bool IsA(const fw::Control& c) {
  if constexpr (std::is_same_v<T, fw::Control>) {
    return true;
  } else {
    return dynamic_cast<const T*>(&c) != nullptr;
  }
}

struct Known {
  std::string name;
  ClassTest test;
};

// The list is built on the first call, so classes may be registered even during static
// initialisation. The returned reference is to the live list: a test must not register classes
// while ControlClassMatchesTVX is looping over it.
std::vector<Known>& Registry() {
  static std::vector<Known> known = [] {
    std::vector<Known> k;
    // The null pointers passed to this lambda only tell it the type T; they are never
    // dereferenced.
    auto add = [&k]<class T>(std::string name, T*) {
      k.push_back({std::move(name), [](const fw::Control& c) { return IsA<T>(c); }});
    };
    add("Control", static_cast<fw::Control*>(nullptr));
    add("RectControl", static_cast<fw::Control*>(nullptr));
    add("Label", static_cast<fw::Label*>(nullptr));
    add("PushButton", static_cast<fw::PushButton*>(nullptr));
    add("ContainerControl", static_cast<fw::ContainerControl*>(nullptr));
    add("ImageWell", static_cast<fw::ImageWell*>(nullptr));
    return k;
  }();
  return known;
}

}  // namespace

// Names are not checked for duplicates. With two tests under one name, a control matches when
// either accepts it.
void RegisterClassTest(std::string name, ClassTest test) {
  Registry().push_back({std::move(name), std::move(test)});
}

std::string FullClassName(const std::type_info& type) {
  int status = 0;
  // The demangled text is allocated with malloc, so it must be released with free. If demangling
  // fails, the raw type name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // The framework's own classes go by their plain names.
  if (name.rfind("fw::", 0) == 0) name.erase(0, 4);
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out += '.';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

std::string ShortClassName(const std::type_info& type) {
  std::string full = FullClassName(type);
  const size_t dot = full.rfind('.');
  return dot == std::string::npos ? full : full.substr(dot + 1);
}

bool ControlClassMatchesTVX(const fw::Ref<fw::Control>& control, std::string_view className) {
  if (control.IsNil() || className.empty()) return false;
  const fw::Control& c = *control;
  // Through a reference typeid gives the object's actual class, so an unregistered class still
  // matches its own name. Base classes match only through the registry: an unregistered subclass
  // of PushButton answers to its own name, "PushButton", "RectControl" and "Control".
  if (FullClassName(typeid(c)) == className) return true;
  for (const Known& k : Registry())
    if (k.name == className && k.test && k.test(c)) return true;
  return false;
}

std::string PathToControlTVX(const fw::Ref<fw::Control>& control) {
  std::vector<std::string> names;
  fw::Ref<fw::Control> current = control;
  while (current) {
    names.insert(names.begin(), current->Name());
    fw::Ref<fw::Control> parent = current->Parent();
    // Only the outermost control is asked for its window, which adds its class name rather than a
    // control name. Without a window the path starts at that control, and a nil control gives an
    // empty path.
    if (parent.IsNil()) {
      fw::Ref<fw::Window> window = current->TrueWindow();
      if (window) {
        const fw::Window& w = *window;
        names.insert(names.begin(), ShortClassName(typeid(w)));
      }
    }
    current = parent;
  }
  std::string path;
  for (const std::string& n : names) {
    if (!path.empty()) path += '.';
    path += n;
  }
  return path;
}

namespace {
Measurer& TestMeasurer() {
  static Measurer m;
  return m;
}
}  // namespace

void SetMeasurer(Measurer measurer) { TestMeasurer() = std::move(measurer); }

int64_t GetBestHeightTVX(fw::Label& label) {
  double height = 0;
  try {
    if (const Measurer& m = TestMeasurer()) {
      height = m(label);
    } else {
      const double width = label.UnwrappedTextWidth();
      // Text that fits on its line takes its unwrapped height; wider text is measured wrapped at
      // the label's width.
      height = width <= label.Width() ? label.UnwrappedTextHeight() : label.WrappedTextHeight(label.Width());
    }
    // Thrown inside the try so that a NaN, infinite or negative height takes the same fallback as
    // a failed measurement.
    if (!std::isfinite(height) || height < 0) throw std::runtime_error("unmeasurable text");
  } catch (...) {
    // Measuring failed: estimate from the lines and a line height, so that a
    // message box reporting an error still shows.
    const std::string text = label.Value();
    int64_t lines = 1;
    for (char ch : text)
      if (ch == '\n') ++lines;
    // Assumes 7 points per character and at least one character per line, which avoids dividing by
    // zero in narrow labels. A width of 70 gives 10 per line, so 25 bytes of text with one line
    // break make max(2, 25 / 10 + 1) = 3 lines, or 51 points.
    const int64_t charsPerLine = std::max<int64_t>(1, label.Width() / 7);
    lines = std::max<int64_t>(lines, static_cast<int64_t>(text.size()) / charsPerLine + 1);
    height = static_cast<double>(lines) * 17.0;
  }
  return static_cast<int64_t>(std::trunc(height));
}

}  // namespace ExtensionRectControl
