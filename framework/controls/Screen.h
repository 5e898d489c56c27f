#pragma once
// The attached screens, index 0 the main screen, in global coordinates
// (points, y downward). Tests may replace the list with screens of their own.

#include <vector>

namespace fw {

struct ScreenInfo {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  // The part not taken by panels and docks.
  int AvailableLeft = 0;
  int AvailableTop = 0;
  int AvailableWidth = 0;
  int AvailableHeight = 0;
};

namespace Screens {

[[nodiscard]] int ScreenCount();
// OutOfBoundsException outside 0 to ScreenCount() - 1.
[[nodiscard]] ScreenInfo Screen(int index);
// Replaces the real screens; an empty list puts them back.
void SetTestScreens(std::vector<ScreenInfo> screens);

}  // namespace Screens

}  // namespace fw
