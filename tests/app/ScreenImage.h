#pragma once
// The pixels of an X display's whole screen, as the server holds them: one
// GetImage request on the root window. xwd's dump of the root is not that:
// once windows with a colormap of their own (every toolkit window here: no
// window manager installs theirs) stand beside the bare root, it switches to
// a composite of its own that writes 24-bit pixels and leaves every window
// stacked over another black. Kept apart from the Qt-based driver: the X
// headers' macros clash with Qt's.

#include <cstdint>
#include <string>
#include <vector>

namespace programdriver {

struct ScreenPixels {
  int width = 0;
  int height = 0;
  // 0xRRGGBB, row after row; empty when the display cannot be read.
  std::vector<uint32_t> pixels;
};

ScreenPixels ReadScreen(const std::string& display);

}  // namespace programdriver
