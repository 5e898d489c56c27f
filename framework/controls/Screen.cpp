/*
 * Answers how many screens there are and where they lie, from the test list when it has entries
 * and otherwise from Qt. Both functions look at the test list first, so count and contents come
 * from the same source.
 */
#include "framework/controls/Screen.h"

#include "framework/base/Exceptions.h"

#include <QGuiApplication>
#include <QScreen>

namespace fw::Screens {

namespace {
std::vector<ScreenInfo>& TestScreens() {
  static std::vector<ScreenInfo> screens;
  return screens;
}
}  // namespace

int ScreenCount() {
  if (!TestScreens().empty()) return static_cast<int>(TestScreens().size());
  // Qt knows its screens only once the application object exists; until then the count is 0 and
  // Screen throws for every index.
  if (!QGuiApplication::instance()) return 0;
  return static_cast<int>(QGuiApplication::screens().size());
}

ScreenInfo Screen(int index) {
  if (index < 0 || index >= ScreenCount()) throw OutOfBoundsException("No screen of that index");
  if (!TestScreens().empty()) return TestScreens()[static_cast<size_t>(index)];
  // The primary screen is the main screen, index 0.
  QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  // Position 0 needs no move, and -1 means the primary screen is not in the list. The other
  // screens keep their order.
  if (primary && screens.indexOf(primary) > 0) {
    screens.removeAll(primary);
    screens.prepend(primary);
  }
  const QScreen* s = screens.at(index);
  const QRect g = s->geometry();
  const QRect a = s->availableGeometry();
  return ScreenInfo{g.x(), g.y(), g.width(), g.height(), a.x(), a.y(), a.width(), a.height()};
}

void SetTestScreens(std::vector<ScreenInfo> screens) { TestScreens() = std::move(screens); }

}  // namespace fw::Screens
