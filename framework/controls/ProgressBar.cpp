/*
 * Wraps three native widgets as controls: a progress bar, a sunken line and a turning wheel. The
 * progress bar keeps its value and maximum as the caller set them, and both setters run Apply,
 * which fits them into the toolkit's int range. The wheel draws itself and is driven by its own
 * timer.
 */
#include "framework/controls/ProgressBar.h"

#include <QFrame>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fw {

namespace {

QProgressBar* B(QWidget* w) { return static_cast<QProgressBar*>(w); }

QProgressBar* MakeBar() {
  auto* bar = new QProgressBar;
  bar->setTextVisible(false);
  bar->setRange(0, 100);
  bar->setValue(0);
  return bar;
}

QFrame* MakeLine() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// Twelve spokes, the brightest one stepping round while the wheel shows.
class Wheel final : public QWidget {
 public:
  Wheel() {
    timer_.setInterval(80);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      step_ = (step_ + 1) % 12;
      update();
    });
  }

 protected:
  // The timer runs just while the wheel is visible, so a hidden wheel causes no repaints.
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(std::max(1.5, side / 10));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < 12; ++i) {
      QColor c = pen.color();
      // The spoke at step_ is opaque and the ones after it fade in twelfths. With step_ 3, spoke 3
      // gets 1.0, spoke 4 about 0.93 and spoke 2, the last in the round, about 0.22.
      c.setAlphaF(0.15 + 0.85 * ((i + 12 - step_) % 12 == 0 ? 1.0 : 1.0 - ((i + 12 - step_) % 12) / 12.0));
      pen.setColor(c);
      p.setPen(pen);
      p.drawLine(QPointF(0, side * 0.22), QPointF(0, side * 0.45));
      p.rotate(30);
    }
  }

 private:
  QTimer timer_;
  int step_ = 0;
};

}  // namespace

ProgressBar::ProgressBar() : Control(MakeBar()) {}
ProgressBar::~ProgressBar() = default;

void ProgressBar::SetValue(double value) {
  value_ = value;
  Apply();
}

void ProgressBar::SetMaximum(int64_t maximum) {
  maximum_ = maximum;
  Apply();
}

void ProgressBar::Apply() {
  auto* bar = B(NativeWidget());
  if (maximum_ <= 0) {
    // An empty range from 0 to 0 is how the toolkit's bar is told to show itself busy.
    bar->setRange(0, 0);
    return;
  }
  // The toolkit's bar counts in int: scale large maxima down.
  const double scale = maximum_ > std::numeric_limits<int>::max() / 2 ? double(maximum_) / 1e9 : 1.0;
  // A maximum of 4,000,000,000 gives a scale of 4 and a bar maximum of 1,000,000,000; a value of
  // 1,000,000,000 then becomes 250,000,000, still a quarter. A value that is not finite counts as
  // 0, because it has no meaningful int.
  const int max = static_cast<int>(double(maximum_) / scale);
  const double v = std::isfinite(value_) ? std::clamp(value_ / scale, 0.0, double(max)) : 0.0;
  bar->setRange(0, max);
  bar->setValue(static_cast<int>(v));
}

Separator::Separator() : Control(MakeLine()) {}
Separator::~Separator() = default;

ProgressWheel::ProgressWheel() : Control(new Wheel) {}
ProgressWheel::~ProgressWheel() = default;

}  // namespace fw
