/*
 * Shows a picture through a QLabel, scaled to the size the control has when SetImage is called.
 */
#include "framework/controls/ImageWell.h"

#include "framework/graphics/Picture_p.h"

#include <QLabel>
#include <QPixmap>

namespace fw {

ImageWell::ImageWell() : Control(new QLabel) {
  auto* label = static_cast<QLabel*>(NativeWidget());
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Clicks pass through to the widget beneath.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

ImageWell::~ImageWell() = default;

void ImageWell::SetImage(const Ref<Picture>& picture) {
  image_ = picture;
  auto* label = static_cast<QLabel*>(NativeWidget());
  if (picture.IsNil()) {
    label->clear();
    return;
  }
  QImage image = picture->Internals().Drawable();
  // A 400 by 200 picture in a 100 by 100 control becomes 100 by 50. The minimum of 1 keeps the
  // target size valid when the control has no width or height.
  if (image.width() > Width() || image.height() > Height())
    image = image.scaled(std::max(1, Width()), std::max(1, Height()), Qt::KeepAspectRatio,
                         Qt::SmoothTransformation);
  label->setPixmap(QPixmap::fromImage(image));
}

}  // namespace fw
