#pragma once
// The alert icon at 16 x 16 points, sharp at the screen's scale: a form
// places it and sets nothing; it takes its size when it opens. The icon
// comes from the providers the application fills ("picModernAlert16px" and
// its 2x); without either nothing is drawn.

#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"

#include "ui/CanvasTVX.h"

#include <functional>

class AlertCanvas : public CanvasTVX {
 public:
  AlertCanvas();

  static inline std::function<fw::Ref<fw::Picture>()> AlertPictureProvider;
  static inline std::function<fw::Ref<fw::Picture>()> AlertPicture2xProvider;
};
