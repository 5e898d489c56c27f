/*
 * Puts a Window on top of a Qt widget held in Impl, which lives and dies with the Window. Title,
 * size, colour and visibility are read from and written to that widget, with no second copy kept
 * here. Closing travels the other way: the widget's close event raises the owner's Closed through
 * Dispatch.
 */
#include "framework/Window.h"

#include "framework/Application.h"

#include <QCloseEvent>
#include <QPalette>
#include <QWidget>

namespace fw {

namespace {

class WindowWidget final : public QWidget {
 public:
  explicit WindowWidget(Window* owner) : owner_(owner) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    // The base handler runs first so that the accepted flag is settled before it is read; an
    // ignored close raises nothing.
    QWidget::closeEvent(e);
    if (e->isAccepted()) Dispatch([this] { owner_->Closed(); });
  }

 private:
  Window* owner_;
};

}  // namespace

struct Window::Impl {
  explicit Impl(Window* owner) : widget(owner) {}
  WindowWidget widget;
};

Window::Window() : impl_(std::make_unique<Impl>(this)) {}
Window::~Window() = default;

void Window::SetTitle(const std::string& title) {
  impl_->widget.setWindowTitle(QString::fromStdString(title));
}
std::string Window::Title() const { return impl_->widget.windowTitle().toStdString(); }
void Window::SetSize(int width, int height) { impl_->widget.resize(width, height); }
int Window::Width() const { return impl_->widget.width(); }
int Window::Height() const { return impl_->widget.height(); }

void Window::SetBackgroundColor(Color c) {
  QPalette pal = impl_->widget.palette();
  // Qt's alpha runs the other way, with 255 opaque: a Color alpha of 64 becomes 191 here, and
  // BackgroundColor turns it back.
  pal.setColor(QPalette::Window, QColor(c.Red(), c.Green(), c.Blue(), 255 - c.Alpha()));
  impl_->widget.setPalette(pal);
  impl_->widget.setAutoFillBackground(true);
}

Color Window::BackgroundColor() const {
  const QColor c = impl_->widget.palette().color(QPalette::Window);
  return Color::RGB(c.red(), c.green(), c.blue(), 255 - c.alpha());
}

void Window::Show() { impl_->widget.show(); }
void Window::Close() { impl_->widget.close(); }
bool Window::Visible() const { return impl_->widget.isVisible(); }
QWidget* Window::NativeWidget() const { return &impl_->widget; }

}  // namespace fw
