#pragma once
// The program's own windows on the test's display, found and used from
// outside (xdotool): by title or size, clicked and typed into.

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace programdriver {

// The visible windows of the process (their X ids).
QStringList VisibleWindows(qint64 pid);
// The visible window of the process with exactly that title: its id (empty
// when there is none) and rectangle.
QString WindowTitled(qint64 pid, const QString& title, QRect* geometry = nullptr);
// The visible window of the process that is that wide (its id in *id), or
// an empty rectangle.
QRect WindowOfWidth(qint64 pid, int width, QString* id = nullptr);

// Writes HOME/config/veltane/veltane.plist with these entries of its
// top-level dictionary (keys and values as XML); false when it cannot.
bool WritePreferences(const QString& home, const QByteArray& entries);
// The entries that keep the start quiet: no update check, no notices.
inline constexpr char kNoChecks[] =
    "<key>CheckUpdatesAtStartup</key><false/>\n<key>WebNoticesCheckDisabled</key><true/>\n";

void ClickAt(int x, int y);
// A click there, then the text typed.
void TypeAt(int x, int y, const QString& text);

// Opens the game's menu-bar pop-up on the menu (a secondary click), goes to
// its last menu (Help) and chooses the item that far down its list (0 top,
// 1 bottom). False when the pop-up or the menu did not open.
bool ChooseFromHelpMenu(qint64 pid, double itemAt);

}  // namespace programdriver
