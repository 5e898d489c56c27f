#pragma once
// The toolkit side of menu items, shared by the window menu bars and the
// pop-up menus.

#include <QKeySequence>
#include <QString>

#include <string>

namespace fw::detail {

// A model shortcut ("Cmd+Shift+G") as the toolkit's key sequence; the
// command modifier is Ctrl here. Empty for none.
[[nodiscard]] QKeySequence ShortcutToQt(const std::string& shortcut);

}  // namespace fw::detail
