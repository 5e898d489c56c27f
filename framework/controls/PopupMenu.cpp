#include "framework/controls/PopupMenu.h"

#include "framework/controls/MenuItem_p.h"

#include "framework/graphics/PictureResolution.h"
#include "framework/graphics/Picture_p.h"
#include "framework/base/QtText_p.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

#include <algorithm>
#include <map>

namespace fw {

namespace {

PopupResponder& Responder() {
  static PopupResponder responder;
  return responder;
}

void Fill(QMenu* into, const Ref<MenuItem>& menu, std::map<QAction*, Ref<MenuItem>>& entries) {
  for (int i = 0; i < menu->Count(); ++i) {
    Ref<MenuItem> item = menu->Item(i);
    if (!item->Visible()) continue;
    if (item->Value() == "-") {
      into->addSeparator();
      continue;
    }
    QString caption = detail::ToQString(item->Value());
    if (item->Count() > 0) {
      QMenu* sub = into->addMenu(caption);
      Fill(sub, item, entries);
      // A menu of nothing but disabled items is disabled itself.
      const auto actions = sub->actions();
      const bool usable = std::any_of(actions.begin(), actions.end(),
                                      [](const QAction* a) { return !a->isSeparator() && a->isEnabled(); });
      sub->setEnabled(item->Enabled() && usable);
      continue;
    }
    // The shortcut shows beside the caption, as in a menu bar; the menu
    // binds no key of its own (the window's shortcuts stay the only ones).
    if (const QKeySequence shortcut = detail::ShortcutToQt(item->Shortcut()); !shortcut.isEmpty())
      caption += QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText);
    QAction* action = into->addAction(caption);
    action->setEnabled(item->Enabled());
    action->setCheckable(item->HasCheckMark());
    action->setChecked(item->HasCheckMark());
    if (Ref<Picture> icon = item->Icon()) {
      // A picture marked above 72 dpi is shown at its point size, sharper.
      QPixmap pixmap = QPixmap::fromImage(icon->Internals().Drawable());
      pixmap.setDevicePixelRatio(std::max(1.0, PictureResolution::Horizontal(*icon) / 72.0));
      action->setIcon(QIcon(pixmap));
    }
    entries[action] = item;
  }
}

}  // namespace

Ref<MenuItem> PopUpMenu(const Ref<MenuItem>& menu) {
  if (!menu) return nullptr;
  if (Responder()) return Responder()(menu);
  QMenu shown;
  std::map<QAction*, Ref<MenuItem>> entries;
  Fill(&shown, menu, entries);
  if (entries.empty()) return nullptr;
  QAction* chosen = shown.exec(QCursor::pos());
  auto it = entries.find(chosen);
  return it == entries.end() ? nullptr : it->second;
}

void SetPopupResponder(PopupResponder responder) { Responder() = std::move(responder); }

}  // namespace fw
