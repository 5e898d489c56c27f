#pragma once
// Marks the tests of one file as needing neither a window nor GL nor fonts:
// a test process that runs only marked tests makes a console application
// and never connects to the display, so it starts in a few milliseconds.
// Unmarked files (the default, also for new layers) get the full GUI
// application. Put the mark once, at file scope, in the test file:
//
//   VELTANE_TESTS_NEED_NO_DISPLAY();

namespace veltanetest {

// Records that the tests defined in this source file need no display.
bool RegisterNoDisplayFile(const char* file);
// Whether the tests of this source file were marked.
[[nodiscard]] bool NeedsNoDisplay(const char* file);

}  // namespace veltanetest

#define VELTANE_TESTS_NEED_NO_DISPLAY() \
  [[maybe_unused]] static const bool veltane_tests_need_no_display_ = ::veltanetest::RegisterNoDisplayFile(__FILE__)
