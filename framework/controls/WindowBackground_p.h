#pragma once
// The parts of a window's content area that no control covers, shown in the
// window's background colour by the X server itself: native windows of ours
// lie over those parts, and the server fills them with their background
// pixel whenever they are mapped, resized or uncovered. The toolkit paints
// nothing there, so the window's image in client memory is never written
// for them (a full-screen window's side bars touched most pages of a
// screen-sized image). Their widgets are opaque to the toolkit and
// transparent to the pointer: clicks and the cursor are the content area's,
// as if the panes were not there. Where the program does not run on X, or
// the colour is not opaque, there are no panes and the toolkit paints the
// background as before.

#include <QColor>
#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;
class QWindow;

namespace fw::detail {

class BackgroundPanes final : public QObject {
 public:
  // Watches the content area and its children from now on.
  explicit BackgroundPanes(QWidget* content);

  // The colour the panes show; an invalid or translucent colour takes them
  // away.
  void SetColor(const QColor& color);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Update();

  struct Pane {
    QPointer<QWidget> widget;  // the window's container among the controls
    QPointer<QWindow> window;
  };

  QWidget* content_;
  QColor color_;
  std::vector<Pane> panes_;
  bool updating_ = false;
};

}  // namespace fw::detail
