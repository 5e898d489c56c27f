/*
 * Finds a running program's windows and works them from outside through xdotool, and writes the
 * preferences file it can start with. The window lookups each take a fresh list of the visible
 * windows of one process, so callers can poll them until a window appears. The menu helper does
 * so, chaining clicks and waits.
 */
#include "WindowDriver.h"

#include "ProgramDriver.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace programdriver {

QStringList VisibleWindows(qint64 pid) {
  return QString::fromUtf8(RunTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}))
      .split('\n', Qt::SkipEmptyParts);
}

// The title must match exactly once trimmed; without a match, geometry keeps its old value.
QString WindowTitled(qint64 pid, const QString& title, QRect* geometry) {
  for (const QString& id : VisibleWindows(pid)) {
    if (QString::fromUtf8(RunTool("xdotool", {"getwindowname", id})).trimmed() != title) continue;
    if (geometry) *geometry = WindowGeometry(id);
    return id;
  }
  return {};
}

// The first window of exactly this width wins; otherwise the null rectangle makes isEmpty() true.
QRect WindowOfWidth(qint64 pid, int width, QString* id) {
  for (const QString& each : VisibleWindows(pid)) {
    if (const QRect g = WindowGeometry(each); g.width() == width) {
      if (id) *id = each;
      return g;
    }
  }
  return {};
}

// The entries go in unescaped, so they must already be plist key and value XML; an earlier file is
// replaced.
bool WritePreferences(const QString& home, const QByteArray& entries) {
  if (!QDir().mkpath(home + "/config/veltane")) return false;
  QFile prefs(home + "/config/veltane/veltane.plist");
  if (!prefs.open(QIODevice::WriteOnly)) return false;
  const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries +
                          "</dict>\n</plist>\n";
  return prefs.write(text) == text.size();
}

void ClickAt(int x, int y) {
  RunTool("xdotool", {"mousemove", QString::number(x), QString::number(y)});
  QThread::msleep(300);
  RunTool("xdotool", {"click", "1"});
  QThread::msleep(300);
}

void TypeAt(int x, int y, const QString& text) {
  ClickAt(x, y);
  RunTool("xdotool", {"type", "--delay", "20", text});
}

// itemAt is a fraction of the submenu's height: 0.5 in one 100 high clicks 50 below its top. True
// means the click was sent, not that the item acted.
bool ChooseFromHelpMenu(qint64 pid, double itemAt) {
  ClickAt(40, 200);
  RunTool("xdotool", {"click", "3"});
  QRect menu;
  // The pop-up is 120 points wide; Help is the last of its menus.
  if (!WaitFor([&] { return !(menu = WindowOfWidth(pid, 120)).isEmpty(); }, 20000)) return false;
  RunTool("xdotool", {"mousemove", QString::number(menu.left() + 30), QString::number(menu.bottom() - 10)});
  QRect items;
  const bool open = WaitFor(
      [&] {
        for (const QString& id : VisibleWindows(pid))
          if (const QRect g = WindowGeometry(id); g.left() > menu.left() && g.width() < 400 && g.width() != 120)
            items = g;
        return !items.isEmpty();
      },
      20000);
  if (!open) return false;
  ClickAt(items.left() + 40, items.top() + int(items.height() * itemAt));
  return true;
}

}  // namespace programdriver
