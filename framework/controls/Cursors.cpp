/*
 * Hides the pointer in two independent ways: an application-wide override cursor, guarded by
 * gHidden so that at most one of ours is stacked, and a blank cursor set on a single widget.
 */
#include "framework/controls/Cursors.h"

#include "framework/controls/Canvas.h"
#include "framework/controls/Window.h"

#include <QGuiApplication>
#include <QWidget>

namespace fw::Cursors {

namespace {

bool gHidden = false;

void SetOn(QWidget* w, bool invisible) {
  if (!w) return;
  if (invisible)
    w->setCursor(Qt::BlankCursor);
  else
    w->unsetCursor();
}

// The attribute is set only on a widget given a cursor of its own; without this test a blank
// cursor inherited from the parent would count too.
bool IsOn(const QWidget* w) { return w && w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::BlankCursor; }

}  // namespace

void Hide() {
  // The toolkit stacks override cursors; one of ours at most, so that one
  // Show is always enough.
  if (gHidden || !QGuiApplication::instance()) return;
  QGuiApplication::setOverrideCursor(Qt::BlankCursor);
  gHidden = true;
}

void Show() {
  if (!gHidden) return;
  // Cleared even when the application object has gone, as there is then no override left to
  // restore.
  gHidden = false;
  if (QGuiApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

bool Hidden() { return gHidden; }

void SetInvisible(Canvas& canvas, bool invisible) { SetOn(canvas.NativeWidget(), invisible); }
void SetInvisible(Window& window, bool invisible) { SetOn(window.NativeWidget(), invisible); }
bool IsInvisible(const Canvas& canvas) { return IsOn(canvas.NativeWidget()); }
bool IsInvisible(const Window& window) { return IsOn(window.NativeWidget()); }

}  // namespace fw::Cursors
