/*
 * Keeps the tree of menu items, switches items on and off to fit the current state, and routes a
 * chosen item's command to its handler. Setters that alter what is shown call Changed, which
 * climbs to the root; a bar there raises its revisions at once and posts one joined notification
 * to its listeners. EnableMenuItems resets the tree, lets the application, the window and the
 * focused control have their say, and settles submenus last. Dispatch tries handlers in a fixed
 * order and ends with the toolkit's own edit commands. The current bar, handlers and focus targets
 * live in function-local statics.
 */
#include "framework/controls/MenuItem.h"
#include "framework/controls/MenuItem_p.h"

#include "framework/system/Application.h"
#include "framework/graphics/Picture.h"
#include "framework/base/QtText_p.h"
#include "framework/controls/Window.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <map>

namespace fw {

MenuItem::MenuItem() = default;
MenuItem::MenuItem(std::string text, Variant tag) : text_(std::move(text)), tag_(std::move(tag)) {}
MenuItem::~MenuItem() = default;

void MenuItem::Changed(bool structural) {
  // Walk up to the root; only a menu bar listens.
  const MenuItem* item = this;
  // Parents are held weakly, so keep owns the item that the raw pointer stands on once the loop's
  // own Ref has ended.
  Ref<MenuItem> keep;
  while (true) {
    Ref<MenuItem> parent = item->parent_.Value();
    if (parent.IsNil()) break;
    keep = parent;
    item = keep.get();
  }
  // A tree whose root is not a MenuBar, such as a menu still being built, ends here without any
  // effect.
  if (auto* bar = dynamic_cast<MenuBar*>(const_cast<MenuItem*>(item))) bar->Touch(structural);
}

void MenuItem::SetName(std::string name) {
  if (name_ == name) return;
  name_ = std::move(name);
  Changed(true);
}
void MenuItem::SetValue(std::string text) {
  if (text_ == text) return;
  // Turning into or out of a separator counts as structural: "Save" to "-" does, "Save" to "Open"
  // is only a new caption.
  const bool separatorChange = (text == "-") != (text_ == "-");
  text_ = std::move(text);
  Changed(separatorChange);
}
void MenuItem::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  Changed();
}
// Raises no change, because the flag only takes effect when ResetAutoEnabled next reads it.
void MenuItem::SetAutoEnabled(bool value) { autoEnabled_ = value; }
void MenuItem::SetHasCheckMark(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  Changed();
}
void MenuItem::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  Changed();
}
void MenuItem::SetShortcut(std::string shortcut) {
  if (shortcut_ == shortcut) return;
  shortcut_ = std::move(shortcut);
  Changed(true);
}
void MenuItem::SetTag(Variant tag) { tag_ = std::move(tag); }
void MenuItem::SetIndex(int64_t index) { index_ = index; }
// There is no test for an equal icon, so every call counts as a change.
void MenuItem::SetIcon(const Ref<Picture>& icon) {
  icon_ = icon;
  Changed();
}

Ref<MenuItem> MenuItem::Item(int index) const {
  if (index < 0 || index >= Count()) throw OutOfBoundsException("Menu item index out of range");
  return children_[static_cast<size_t>(index)];
}

void MenuItem::AddMenu(const Ref<MenuItem>& item) { Insert(Count(), item); }

void MenuItem::Insert(int index, const Ref<MenuItem>& item) {
  if (item.IsNil()) throw NilObjectException("No menu item to add");
  // The range is checked against the count before a move takes the item out of its old parent.
  if (index < 0 || index > Count()) throw OutOfBoundsException("Menu item index out of range");
  if (Ref<MenuItem> old = item->Parent()) {
    auto& siblings = old->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    old->Changed(true);
  }
  // A move within the same parent has just shortened the list. With A, B, C, Insert(3, A) leaves
  // B, C, so 3 becomes 2 and A lands at the end. The index therefore counts positions after the
  // removal.
  index = std::min(index, Count());
  children_.insert(children_.begin() + index, item);
  // weak_from_this only yields this item when a shared owner holds it; otherwise lock() gives null
  // and the child would get no parent.
  item->parent_ = Ref<MenuItem>(weak_from_this().lock());
  Changed(true);
}

void MenuItem::Remove(int index) {
  if (index < 0 || index >= Count()) throw OutOfBoundsException("Menu item index out of range");
  // This copy keeps the item alive after the erase, so that its parent link can still be cleared.
  Ref<MenuItem> item = children_[static_cast<size_t>(index)];
  children_.erase(children_.begin() + index);
  item->parent_.Reset();
  Changed(true);
}

// Compares each child first and then searches below it. The removal goes through the index
// overload of the actual parent, which clears the link and reports the change.
bool MenuItem::Remove(const Ref<MenuItem>& item) {
  for (int i = 0; i < Count(); ++i) {
    if (children_[static_cast<size_t>(i)] == item) {
      Remove(i);
      return true;
    }
    if (children_[static_cast<size_t>(i)]->Remove(item)) return true;
  }
  return false;
}

Ref<MenuItem> MenuItem::Child(std::string_view name) const {
  for (const Ref<MenuItem>& c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

// An item comes before its own children, and those before its next sibling. When a name occurs
// twice, only the first in that order is found.
Ref<MenuItem> MenuItem::Lookup(std::string_view name) const {
  for (const Ref<MenuItem>& c : children_) {
    if (c->name_ == name) return c;
    if (Ref<MenuItem> found = c->Lookup(name)) return found;
  }
  return nullptr;
}

// ---------------------------------------------------------------- MenuBar

namespace {
Ref<MenuBar>& CurrentBar() {
  static Ref<MenuBar> bar;
  return bar;
}
}  // namespace

MenuBar::MenuBar() : alive_(std::make_shared<bool>(true)) {}
MenuBar::~MenuBar() { *alive_ = false; }

Ref<MenuBar> MenuBar::Current() { return CurrentBar(); }
void MenuBar::SetCurrent(const Ref<MenuBar>& bar) {
  // The local Ref keeps the old bar alive past the assignment, so it can still be touched if the
  // static held its last reference.
  Ref<MenuBar> old = CurrentBar();
  CurrentBar() = bar;
  // Windows showing the old bar follow the new one.
  if (old) old->Touch(true);
  if (bar) bar->Touch(true);
}

// Ids start at 1 and are not reused, so a stale id cannot remove a later listener.
int MenuBar::AddChangeListener(ChangeListener listener) {
  const int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void MenuBar::RemoveChangeListener(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [id](const auto& l) { return l.first == id; }),
                   listeners_.end());
}

// Revisions rise at once while the listeners are told once per turn. Three changes in one turn,
// one of them structural, give revision +3, structure revision +1 and a single call with true.
// Without an application object nothing is posted, but the pending structural flag stays set for
// the first notification that is.
void MenuBar::Touch(bool structural) {
  ++revision_;
  if (structural) {
    ++structureRevision_;
    pendingStructural_ = true;
  }
  if (notifyPosted_ || !QCoreApplication::instance()) return;
  notifyPosted_ = true;
  // The timer is tied to the application and can outlive the bar. The bar's member is the only
  // lasting owner of the flag, so expired() tells that the bar is gone before any member is
  // touched.
  std::weak_ptr<bool> alive = alive_;
  QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
    if (alive.expired()) return;
    // Both flags are cleared before the listeners run, so a change made by a listener posts a new
    // notification.
    notifyPosted_ = false;
    const bool structuralNow = pendingStructural_;
    pendingStructural_ = false;
    // Looping over a copy lets listeners add or remove entries meanwhile; one removed during the
    // round is still called in it.
    auto listeners = listeners_;
    for (auto& entry : listeners) {
      // Asked again before each call, since the previous listener may have released the bar.
      if (alive.expired()) return;
      auto& fn = entry.second;
      if (fn) Dispatch([&fn, structuralNow] { fn(structuralNow); });
    }
  });
}

// ---------------------------------------------------------------- commands

namespace MenuCommands {

namespace {

std::map<std::string, Handler, std::less<>>& AppHandlers() {
  static std::map<std::string, Handler, std::less<>> handlers;
  return handlers;
}
std::function<void()>& AppEnable() {
  static std::function<void()> pass;
  return pass;
}
// Holds plain pointers and owns neither side, so an entry must be erased before its widget or
// target goes.
std::map<QWidget*, MenuTarget*>& Targets() {
  static std::map<QWidget*, MenuTarget*> targets;
  return targets;
}

// Climbs from the focused widget through its parents, so the innermost registered widget wins.
MenuTarget* FocusedTarget() {
  QWidget* w = QApplication::focusWidget();
  auto& targets = Targets();
  for (; w; w = w->parentWidget()) {
    auto it = targets.find(w);
    if (it != targets.end()) return it->second;
  }
  return nullptr;
}

Window* FrontWindow(Window* given) {
  if (given) return given;
  Ref<Window> front = Window::WindowAt(0);
  return front.get();
}

// The Edit items that the toolkit's text controls answer themselves, as the
// framework's own text controls did: on only while the focused control can
// do them.
enum class EditCommand { None, Undo, Cut, Copy, Paste, Clear, SelectAll };

EditCommand EditCommandOf(std::string_view name) {
  static constexpr std::pair<std::string_view, EditCommand> kNames[] = {
      {"EditUndo", EditCommand::Undo},   {"EditCut", EditCommand::Cut},     {"EditCopy", EditCommand::Copy},
      {"EditPaste", EditCommand::Paste}, {"EditClear", EditCommand::Clear}, {"EditSelectAll", EditCommand::SelectAll}};
  for (const auto& [n, command] : kNames)
    if (n == name) return command;
  return EditCommand::None;
}

// Standard edit items start switched off even with AutoEnabled on; EnableMenuItems turns them on
// again where they apply. Separators are left alone.
void ResetAutoEnabled(const Ref<MenuItem>& item) {
  for (int i = 0; i < item->Count(); ++i) {
    Ref<MenuItem> c = item->Item(i);
    // Menu titles stay usable; their items decide.
    if (c->Count() > 0) {
      if (c->AutoEnabled()) c->SetEnabled(true);
    } else if (!c->IsSeparator()) {
      c->SetEnabled(c->AutoEnabled() && EditCommandOf(c->Name()) == EditCommand::None);
    }
    ResetAutoEnabled(c);
  }
}

// A submenu is usable when one of its items is: a submenu of nothing but
// disabled items would only lead to them. Top menus stay as they are (a
// window's menu bar must still open them to refresh their items).
bool DeriveSubmenus(const Ref<MenuItem>& menu, bool top) {
  bool any = false;
  for (int i = 0; i < menu->Count(); ++i) {
    Ref<MenuItem> c = menu->Item(i);
    if (c->IsSeparator() || !c->Visible()) continue;
    if (c->Count() > 0) {
      // The recursion runs before any is consulted, so nested submenus are settled even when an
      // earlier item was already usable.
      const bool usable = DeriveSubmenus(c, false);
      if (!top) c->SetEnabled(usable);
      any = any || (top ? usable : c->Enabled());
    } else {
      any = any || c->Enabled();
    }
  }
  return any;
}

// The focused text control of the window, when it is one of the toolkit's.
struct FocusedText {
  QLineEdit* line = nullptr;
  QTextEdit* area = nullptr;  // text areas and HTML pages alike
};

FocusedText FocusedTextOf(Window* window) {
  FocusedText text;
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return text;
  // Focus in another top-level window gives an empty result; a null window accepts the focus
  // wherever it is.
  if (window && focus->window() != window->NativeWidget()->window()) return text;
  text.line = qobject_cast<QLineEdit*>(focus);
  if (!text.line) text.area = qobject_cast<QTextEdit*>(focus);
  return text;
}

bool ClipboardHasText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // An empty text would paste nothing.
  return data && data->hasText() && !data->text().isEmpty();
}

// Whether the focused text control can do the command now.
bool CanDo(const FocusedText& text, EditCommand command) {
  if (QLineEdit* line = text.line) {
    const bool editable = !line->isReadOnly();
    // Any echo mode but Normal hides the text, so cut and copy are refused while paste and clear
    // remain possible.
    const bool masked = line->echoMode() != QLineEdit::Normal;
    const bool selected = line->hasSelectedText();
    switch (command) {
      case EditCommand::Undo: return editable && line->isUndoAvailable();
      case EditCommand::Cut: return editable && selected && !masked;
      case EditCommand::Copy: return selected && !masked;
      case EditCommand::Paste: return editable && ClipboardHasText();
      case EditCommand::Clear: return editable && selected;
      case EditCommand::SelectAll: return !line->text().isEmpty() && line->selectedText() != line->text();
      case EditCommand::None: return false;
    }
  }
  if (QTextEdit* area = text.area) {
    const bool editable = !area->isReadOnly();
    const QTextCursor cursor = area->textCursor();
    const bool selected = cursor.hasSelection();
    // The document's last position is the end of its last block.
    const int end = area->document()->characterCount() - 1;
    switch (command) {
      case EditCommand::Undo: return editable && area->document()->isUndoAvailable();
      case EditCommand::Cut: return editable && selected;
      case EditCommand::Copy: return selected;
      case EditCommand::Paste: return editable && area->canPaste();
      case EditCommand::Clear: return editable && selected;
      case EditCommand::SelectAll: return end > 0 && (cursor.selectionStart() > 0 || cursor.selectionEnd() < end);
      case EditCommand::None: return false;
    }
  }
  return false;
}

void Do(const FocusedText& text, EditCommand command) {
  if (QLineEdit* line = text.line) {
    switch (command) {
      case EditCommand::Undo: line->undo(); break;
      case EditCommand::Cut: line->cut(); break;
      case EditCommand::Copy: line->copy(); break;
      case EditCommand::Paste: line->paste(); break;
      // del() without a selection would delete the character after the cursor; CanDo demands a
      // selection first, so call it before Do.
      case EditCommand::Clear: line->del(); break;
      case EditCommand::SelectAll: line->selectAll(); break;
      case EditCommand::None: break;
    }
  } else if (QTextEdit* area = text.area) {
    switch (command) {
      case EditCommand::Undo: area->undo(); break;
      case EditCommand::Cut: area->cut(); break;
      case EditCommand::Copy: area->copy(); break;
      case EditCommand::Paste: area->paste(); break;
      // textCursor() returns a copy, but removing through it edits the document itself, so it need
      // not be set back.
      case EditCommand::Clear: area->textCursor().removeSelectedText(); break;
      case EditCommand::SelectAll: area->selectAll(); break;
      case EditCommand::None: break;
    }
  }
}

}  // namespace


void AddApplicationHandler(std::string name, Handler handler) {
  AppHandlers()[std::move(name)] = std::move(handler);
}
void ClearApplicationHandlers() { AppHandlers().clear(); }
void SetApplicationEnableMenuItems(std::function<void()> pass) { AppEnable() = std::move(pass); }

void RegisterTarget(QWidget* widget, MenuTarget* target) {
  if (widget && target) Targets()[widget] = target;
}
void UnregisterTarget(QWidget* widget) { Targets().erase(widget); }

void EnableMenuItems(Window* window) {
  Ref<MenuBar> bar = MenuBar::Current();
  if (bar.IsNil()) return;
  ResetAutoEnabled(bar);
  if (auto& pass = AppEnable()) pass();
  Window* front = FrontWindow(window);
  if (front) front->EnableMenuItems();
  MenuTarget* target = FocusedTarget();
  // The focused text control's own share; a control that keeps its own
  // undo history decides Undo in its pass below.
  if (const FocusedText text = FocusedTextOf(front); text.line || text.area) {
    for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) {
      const EditCommand command = EditCommandOf(name);
      if (command == EditCommand::Undo && target) continue;
      // This step only switches on: an item that the application's or window's pass enabled stays
      // enabled even when the control cannot do the command.
      if (!CanDo(text, command)) continue;
      if (Ref<MenuItem> item = bar->Lookup(name)) item->SetEnabled(true);
    }
  }
  if (target) target->EnableMenuItems();
  // Must come last, because it reads the enabled states that the passes above leave behind.
  DeriveSubmenus(bar, true);
}

bool Dispatch(const Ref<MenuItem>& item, Window* window) {
  if (item.IsNil()) return false;
  // An Action that answers false does not end the search; the name is tried next.
  if (item->Action.IsImplemented() && item->Action()) return true;
  return DispatchName(item->Name(), window);
}

bool DispatchName(std::string_view name, Window* window) {
  if (name.empty()) return false;
  if (MenuTarget* t = FocusedTarget(); t && t->MenuAction(name)) return true;
  if (Window* w = FrontWindow(window); w && w->HandleMenuCommand(name)) return true;
  auto& handlers = AppHandlers();
  auto it = handlers.find(name);
  if (it != handlers.end() && it->second) {
    // The copy keeps the function alive while it runs, even if it replaces or clears the
    // registered handlers.
    Handler h = it->second;
    // A registered handler's answer is final: on false the toolkit's edit command is not tried. An
    // empty handler counts as none and falls through to it.
    return h();
  }
  const EditCommand command = EditCommandOf(name);
  if (command == EditCommand::None) return false;
  const FocusedText text = FocusedTextOf(FrontWindow(window));
  // Asked again here, since a command can arrive by name without an enabling pass just before it.
  if (!CanDo(text, command)) return false;
  Do(text, command);
  return true;
}

}  // namespace MenuCommands

namespace detail {

QKeySequence ShortcutToQt(const std::string& shortcut) {
  if (shortcut.empty()) return {};
  std::string s = shortcut;
  // The command modifier is Ctrl here.
  for (std::string::size_type p; (p = s.find("Cmd")) != std::string::npos;) s.replace(p, 3, "Ctrl");
  return QKeySequence(detail::ToQString(s), QKeySequence::PortableText);
}

}  // namespace detail

}  // namespace fw
