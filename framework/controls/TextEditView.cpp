/*
 * Stateless helpers for text fields: key presses become short strings, a QLineEdit's selection is
 * read and set as a start and a length, and context menu entries are found by a fixed name.
 * Positions are held within the text, so a start past the end lands on the end.
 */
#include "framework/controls/TextEditView_p.h"

#include "framework/base/QtText_p.h"

#include <QLineEdit>

#include <algorithm>

namespace fw::detail {

std::string TypedKey(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return: return "\r";
    case Qt::Key_Enter: return "\x03";
    case Qt::Key_Backspace: return "\b";
    case Qt::Key_Tab: return "\t";
    case Qt::Key_Delete: return "\x7f";
    case Qt::Key_Escape: return "\x1b";
    // The arrows as the framework's key codes 28 to 31.
    case Qt::Key_Left: return "\x1c";
    case Qt::Key_Right: return "\x1d";
    case Qt::Key_Up: return "\x1e";
    case Qt::Key_Down: return "\x1f";
    default:
      // Shortcuts are not typing.
      if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return {};
      return detail::ToStdString(e->text());
  }
}

int LineSelectionStart(const QLineEdit* edit) {
  // selectionStart is -1 with nothing selected; the caret position stands in.
  const int s = edit->selectionStart();
  return s >= 0 ? s : edit->cursorPosition();
}

void SetLineSelectionStart(QLineEdit* edit, int pos) {
  edit->setCursorPosition(std::clamp(pos, 0, static_cast<int>(edit->text().size())));
}

int LineSelectionLength(const QLineEdit* edit) { return edit->hasSelectedText() ? edit->selectionLength() : 0; }

void SetLineSelectionLength(QLineEdit* edit, int length) {
  const int start = LineSelectionStart(edit);
  // In "hello" with start 3 and length 9 the end is held at 5, so two characters are selected.
  const int end = std::clamp(start + std::max(0, length), 0, static_cast<int>(edit->text().size()));
  if (end == start) {
    edit->setCursorPosition(start);
  } else {
    edit->setSelection(start, end - start);
  }
}

// The toolkit names its standard menu's entries in some versions only; the
// caption tells the rest.
QString MenuEntryName(const QAction* a) {
  if (!a->objectName().isEmpty()) return a->objectName();
  // Drops the shortcut and the mnemonic mark: "Cu&t", a tab and "Ctrl+X" become "Cut".
  QString t = a->text().section(QLatin1Char('\t'), 0, 0);
  t.remove(QLatin1Char('&'));
  if (t == QLatin1String("Undo")) return QStringLiteral("edit-undo");
  if (t == QLatin1String("Redo")) return QStringLiteral("edit-redo");
  if (t == QLatin1String("Cut")) return QStringLiteral("edit-cut");
  if (t == QLatin1String("Copy")) return QStringLiteral("edit-copy");
  if (t == QLatin1String("Paste")) return QStringLiteral("edit-paste");
  if (t == QLatin1String("Delete")) return QStringLiteral("edit-delete");
  if (t == QLatin1String("Select All")) return QStringLiteral("select-all");
  return t;
}

bool ChooseMenuEntry(QMenu* menu, const std::string& name, bool trigger) {
  const QString wanted = detail::ToQString(name);
  for (QAction* a : menu->actions()) {
    if (MenuEntryName(a) == wanted) {
      // Read before the trigger, since the action may change it. A false result means the entry is
      // disabled or no entry has that name.
      const bool enabled = a->isEnabled();
      if (enabled && trigger) a->trigger();
      return enabled;
    }
  }
  return false;
}

}  // namespace fw::detail
