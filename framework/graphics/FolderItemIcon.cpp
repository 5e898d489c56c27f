#include "framework/files/FolderItem.h"

#include "framework/graphics/Picture.h"
#include "framework/base/QtText_p.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QString>

// A file's icon is a picture, so it is made here with the pictures rather
// than with the rest of FolderItem, which stands below them.

namespace fw {

Ref<Picture> FolderItem::Icon(int size) const {
  if (!Exists() || size < 1 || !qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  QFileIconProvider provider;
  QIcon icon = provider.icon(QFileInfo(detail::ToQString(path_)));
  if (icon.isNull()) return nullptr;
  QImage image = icon.pixmap(size, size).toImage().scaled(size, size, Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation);
  if (image.isNull()) return nullptr;
  image = image.convertToFormat(QImage::Format_ARGB32);
  auto picture = New<Picture>(size, size, 32);
  Ref<Picture> mask = picture->Mask(true);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      QRgb p = image.pixel(x, y);
      picture->SetPixel(x, y, Color::RGB(static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)),
                                            static_cast<uint8_t>(qBlue(p))));
      // Mask grey is transparency: black opaque, white clear.
      auto clear = static_cast<uint8_t>(255 - qAlpha(p));
      mask->SetPixel(x, y, Color::RGB(clear, clear, clear));
    }
  }
  return picture;
}

}  // namespace fw
