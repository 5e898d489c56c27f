#pragma once
// The menu model: items in a tree under the application's one menu bar. The
// model holds no toolkit objects; every window that shows a menu bar builds
// its own bar from this one model, and rebuilds it when the model changes.
//
// Commands are routed by item name: the item's own Action first, then the
// focused control's handler, then the window's, then the application's.
// Before a menu opens the enabling passes run: items with AutoEnabled off are
// switched off, the others on, then the application's, the window's and the
// focused control's EnableMenuItems switch on what applies to them.
//
// Items are shared through Ref (make them with New<MenuItem>()); a parent owns
// its children, a child holds its parent weakly. Main thread only.

#include "framework/base/Event.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace fw {

class Picture;
class Window;

class MenuItem : public Object, public std::enable_shared_from_this<MenuItem> {
 public:
  MenuItem();
  explicit MenuItem(std::string text, Variant tag = Variant());
  ~MenuItem() override;
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  // The name commands and look-ups use; not shown.
  [[nodiscard]] const std::string& Name() const noexcept { return name_; }
  void SetName(std::string name);
  // The caption. "&" marks the access key, "&&" is one ampersand; "-" makes
  // the item a separator.
  [[nodiscard]] const std::string& Value() const noexcept { return text_; }
  void SetValue(std::string text);
  [[nodiscard]] bool IsSeparator() const noexcept { return text_ == "-"; }

  [[nodiscard]] bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool value);
  // On: the enabling pass switches the item on by itself; off: only an
  // EnableMenuItems handler does.
  [[nodiscard]] bool AutoEnabled() const noexcept { return autoEnabled_; }
  void SetAutoEnabled(bool value);
  [[nodiscard]] bool HasCheckMark() const noexcept { return checked_; }
  void SetHasCheckMark(bool value);
  [[nodiscard]] bool Visible() const noexcept { return visible_; }
  void SetVisible(bool value);
  // "Cmd+W", "Cmd+Shift+G": modifiers and key joined by "+"; Cmd is Ctrl here.
  [[nodiscard]] const std::string& Shortcut() const noexcept { return shortcut_; }
  void SetShortcut(std::string shortcut);
  [[nodiscard]] const Variant& Tag() const noexcept { return tag_; }
  void SetTag(Variant tag);
  // The framework's index of an item in a control-array style group; -1
  // until set. Plays no part in the order of a menu.
  [[nodiscard]] int64_t Index() const noexcept { return index_; }
  void SetIndex(int64_t index);
  [[nodiscard]] Ref<Picture> Icon() const { return icon_; }
  void SetIcon(const Ref<Picture>& icon);

  // Children, in menu order.
  [[nodiscard]] int Count() const noexcept { return static_cast<int>(children_.size()); }
  // OutOfBoundsException outside 0 to Count() - 1.
  [[nodiscard]] Ref<MenuItem> Item(int index) const;
  // Appends at the end; nil raises NilObjectException. An item that has a
  // parent already is moved.
  void AddMenu(const Ref<MenuItem>& item);
  void Insert(int index, const Ref<MenuItem>& item);
  // OutOfBoundsException outside 0 to Count() - 1.
  void Remove(int index);
  // Removes the item wherever it stands in the tree below this one.
  bool Remove(const Ref<MenuItem>& item);
  // The direct child of that name, or nil.
  [[nodiscard]] Ref<MenuItem> Child(std::string_view name) const;
  // The first item of that name in the whole tree below this one, depth
  // first, or nil.
  [[nodiscard]] Ref<MenuItem> Lookup(std::string_view name) const;
  // The enclosing item, nil for a top item.
  [[nodiscard]] Ref<MenuItem> Parent() const { return parent_.Value(); }

  // The item's own command handler (subclasses such as the Window menu's
  // entries). True means handled.
  Event<bool()> Action;

  // Bumps the revision of the bar the item belongs to, so shown bars follow.
  void Changed(bool structural = false);

 private:
  std::string name_;
  std::string text_;
  bool enabled_ = true;
  bool autoEnabled_ = true;
  bool checked_ = false;
  bool visible_ = true;
  std::string shortcut_;
  Variant tag_;
  int64_t index_ = -1;
  Ref<Picture> icon_;
  std::vector<Ref<MenuItem>> children_;
  WeakRef<MenuItem> parent_;

  friend class MenuBar;
};

// The root of the model: its children are the top menus.
class MenuBar : public MenuItem {
 public:
  MenuBar();
  ~MenuBar() override;

  // The application's menu bar, or nil before one is installed.
  [[nodiscard]] static Ref<MenuBar> Current();
  static void SetCurrent(const Ref<MenuBar>& bar);

  // Grows with every change anywhere in the tree; the structure revision
  // only when items come, go, or change name or shortcut.
  [[nodiscard]] uint64_t Revision() const noexcept { return revision_; }
  [[nodiscard]] uint64_t StructureRevision() const noexcept { return structureRevision_; }

  // Told (on a later turn of the event loop, changes joined) after changes:
  // structural true when the structure changed. The id removes it again.
  using ChangeListener = std::function<void(bool structural)>;
  int AddChangeListener(ChangeListener listener);
  void RemoveChangeListener(int id);

 private:
  void Touch(bool structural);
  uint64_t revision_ = 0;
  uint64_t structureRevision_ = 1;
  bool notifyPosted_ = false;
  bool pendingStructural_ = false;
  std::shared_ptr<bool> alive_;
  std::vector<std::pair<int, ChangeListener>> listeners_;
  int nextListener_ = 1;

  friend class MenuItem;
};

// A control that takes menu commands while it has the focus.
class MenuTarget {
 public:
  virtual ~MenuTarget() = default;
  // True when the control handled the command of that item name.
  virtual bool MenuAction(std::string_view name) = 0;
  // The control's share of the enabling pass.
  virtual void EnableMenuItems() {}
};

namespace MenuCommands {

using Handler = std::function<bool()>;

// Binds an item name to the application's handler (replacing an earlier one).
void AddApplicationHandler(std::string name, Handler handler);
void ClearApplicationHandlers();
// The application's share of every enabling pass; empty for none.
void SetApplicationEnableMenuItems(std::function<void()> pass);

// A control that takes commands while it (or a widget inside it) has the
// keyboard focus. Unregister before the widget goes.
void RegisterTarget(QWidget* widget, MenuTarget* target);
void UnregisterTarget(QWidget* widget);

// The front window for menu purposes: the window given, else the frontmost.
// Runs every enabling pass over the current menu bar.
void EnableMenuItems(Window* window = nullptr);
// Runs the command of the item: its Action, the focused control's handler,
// the window's, the application's. False when nothing handled it.
bool Dispatch(const Ref<MenuItem>& item, Window* window = nullptr);
// The same for a name, without an item Action.
bool DispatchName(std::string_view name, Window* window = nullptr);

}  // namespace MenuCommands

}  // namespace fw
