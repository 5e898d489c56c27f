#pragma once
// How the windows' layout code places a control: its name, its bounds and
// its edge locks, the locks written as in the layout tables ("LTRB", any
// subset). Private to the windows.

#include "framework/controls/Control.h"
#include "framework/base/Ref.h"

#include <string_view>

inline void Lock(fw::Control& control, std::string_view locks) {
  control.LockLeft = locks.find('L') != std::string_view::npos;
  control.LockTop = locks.find('T') != std::string_view::npos;
  control.LockRight = locks.find('R') != std::string_view::npos;
  control.LockBottom = locks.find('B') != std::string_view::npos;
}

template <class C>
fw::Ref<C> Laid(fw::Ref<C> control, std::string_view name, int left, int top, int width, int height,
                std::string_view locks) {
  control->SetName(std::string(name));
  control->SetBounds(left, top, width, height);
  Lock(*control, locks);
  return control;
}
