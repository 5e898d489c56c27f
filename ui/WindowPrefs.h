#pragma once
// The saved state of one window, as the preferences keep it: geometry as
// decimal texts (empty when none is stored), the toolbar's state and the
// pane shown last.

#include <cstdint>
#include <string>

class WindowPrefs final {
 public:
  std::string Top;
  std::string Left;
  std::string Width;
  std::string Height;
  bool ToolbarVisible = false;
  int64_t ToolbarViewMode = 0;
  int64_t LastPanel = 0;
  int64_t ToolbarViewSize = 0;
};
