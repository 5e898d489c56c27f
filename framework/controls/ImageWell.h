#pragma once
// A control that shows a picture at its top-left corner, scaled down to fit
// the control when it is larger, and takes no input.

#include "framework/controls/Control.h"
#include "framework/graphics/Picture.h"

namespace fw {

class ImageWell final : public Control {
 public:
  ImageWell();
  ~ImageWell() override;

  [[nodiscard]] Ref<Picture> Image() const { return image_; }
  // Nil shows nothing.
  void SetImage(const Ref<Picture>& picture);

 private:
  Ref<Picture> image_;
};

}  // namespace fw
