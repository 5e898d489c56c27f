// svgrender: turns the game's SVG sources into PNG pictures with alpha.
//
//   svgrender render IN.svg OUT.png [WIDTH HEIGHT]
//   svgrender sheet OUT.png ROOT PICTURE.png...
//
// "render" draws the picture at the size its SVG declares (or the size
// given) onto a transparent canvas. "sheet" lays every picture out on a grid
// over a checkerboard, each under its path relative to ROOT, so a reviewer
// sees the whole set at once.

#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The largest side of a picture: four times the playfield, far beyond any
// picture of the game, and small enough that a slip of the pen in a source
// cannot ask for gigabytes.
constexpr int kLargestSide = 4096;

int Render(const QString& in, const QString& out, int width, int height) {
  QSvgRenderer svg(in);
  if (!svg.isValid()) {
    std::fprintf(stderr, "svgrender: cannot read %s\n", qPrintable(in));
    return 1;
  }
  QSize size = svg.defaultSize();
  if (width > 0 && height > 0) size = QSize(width, height);
  if (size.isEmpty()) {
    std::fprintf(stderr, "svgrender: %s has no size\n", qPrintable(in));
    return 1;
  }
  if (size.width() > kLargestSide || size.height() > kLargestSide) {
    std::fprintf(stderr, "svgrender: %s is %d x %d, larger than %d on a side\n", qPrintable(in), size.width(),
                 size.height(), kLargestSide);
    return 1;
  }
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) {
    std::fprintf(stderr, "svgrender: no memory for the %d x %d picture of %s\n", size.width(), size.height(),
                 qPrintable(in));
    return 1;
  }
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  QDir().mkpath(QFileInfo(out).absolutePath());
  // Written beside the target and renamed, so an interrupted build never
  // leaves a half-written picture that looks up to date.
  const QString temp = out + ".part";
  if (!image.convertToFormat(QImage::Format_ARGB32).save(temp, "PNG")) {
    std::fprintf(stderr, "svgrender: cannot write %s\n", qPrintable(out));
    return 1;
  }
  QFile::remove(out);
  if (!QFile::rename(temp, out)) {
    std::fprintf(stderr, "svgrender: cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}

int Sheet(const QString& out, const QString& root, const QStringList& files) {
  constexpr int kCell = 150, kThumb = 128, kLabel = 16, kColumns = 10;
  const int rows = std::max<int>(1, (static_cast<int>(files.size()) + kColumns - 1) / kColumns);
  QImage sheet(kColumns * kCell, rows * (kCell + kLabel), QImage::Format_ARGB32);
  sheet.fill(QColor(40, 44, 52));
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QFont font;
  font.setPixelSize(10);
  painter.setFont(font);
  const QDir base(root);
  int failures = 0;
  for (int i = 0; i < files.size(); ++i) {
    const int cx = (i % kColumns) * kCell, cy = (i / kColumns) * (kCell + kLabel);
    const QRect area(cx + (kCell - kThumb) / 2, cy + 4, kThumb, kThumb);
    for (int y = 0; y < kThumb; y += 8)
      for (int x = 0; x < kThumb; x += 8)
        painter.fillRect(area.x() + x, area.y() + y, 8, 8, ((x + y) / 8) % 2 ? QColor(90, 90, 96) : QColor(120, 120, 128));
    QImage picture(files[i]);
    if (picture.isNull()) {
      ++failures;
      painter.fillRect(area, QColor(200, 0, 0));
    } else {
      const QSize fitted = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
      const QSize shown = picture.width() <= kThumb && picture.height() <= kThumb ? picture.size() : fitted;
      painter.drawImage(QRect(area.x() + (kThumb - shown.width()) / 2, area.y() + (kThumb - shown.height()) / 2,
                              shown.width(), shown.height()),
                        picture);
    }
    painter.setPen(QColor(230, 230, 230));
    const QString label = base.relativeFilePath(files[i]) +
                          (picture.isNull() ? QString() : QString(" %1x%2").arg(picture.width()).arg(picture.height()));
    painter.drawText(QRect(cx + 2, cy + kThumb + 6, kCell - 4, kLabel + 4), Qt::AlignHCenter | Qt::TextWrapAnywhere,
                     painter.fontMetrics().elidedText(label, Qt::ElideLeft, kCell - 4));
  }
  painter.end();
  QDir().mkpath(QFileInfo(out).absolutePath());
  if (!sheet.save(out, "PNG")) {
    std::fprintf(stderr, "svgrender: cannot write %s\n", qPrintable(out));
    return 1;
  }
  if (failures) std::fprintf(stderr, "svgrender: %d pictures could not be read\n", failures);
  return failures ? 1 : 0;
}

// Qt's note that no runtime folder is set says nothing about the pictures.
void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (message.startsWith("QStandardPaths:")) return;
  if (type != QtDebugMsg) std::fprintf(stderr, "svgrender: %s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
  // Renders without a display: the build machine may have none.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietHandler);
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if ((args.size() == 4 || args.size() == 6) && args[1] == "render") {
    int w = 0, h = 0;
    if (args.size() == 6) {
      bool wOk = false, hOk = false;
      w = args[4].toInt(&wOk);
      h = args[5].toInt(&hOk);
      if (!wOk || !hOk || w <= 0 || h <= 0) {
        std::fprintf(stderr, "svgrender: the size %s x %s is not two whole numbers above 0\n", qPrintable(args[4]),
                     qPrintable(args[5]));
        return 2;
      }
    }
    return Render(args[2], args[3], w, h);
  }
  if (args.size() >= 4 && args[1] == "sheet") return Sheet(args[2], args[3], args.mid(4));
  std::fprintf(stderr,
               "usage: svgrender render IN.svg OUT.png [WIDTH HEIGHT]\n"
               "       svgrender sheet OUT.png ROOT PICTURE.png...\n");
  return 2;
}
