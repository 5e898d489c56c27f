#pragma once
// An editable combo box: a single line of text with a drop-down list of rows
// (each with a tag). It reports like the framework's text controls: KeyDown
// before a typed key takes effect (True consumes it), the focus, MouseDown
// (True claims the press), and TextChanged at once, before a setter returns,
// for changes by code as for typing and for a row chosen from the list. A
// contextual click raises ConstructContextualMenu with an empty menu to
// fill; answered True the menu is shown and the chosen item comes back in
// ContextualMenuAction. During MouseDown, IsContextualClick tells whether
// the press is a contextual one.

#include "framework/controls/Control.h"
#include "framework/base/Event.h"
#include "framework/controls/MenuItem.h"
#include "framework/base/Variant.h"

#include <memory>
#include <string>

namespace fw {

class ComboEditView;

class ComboBox : public Control {
 public:
  ComboBox();
  ~ComboBox() override;

  [[nodiscard]] std::string Value() const;
  void SetValue(const std::string& text);
  // Positions and lengths count characters (UTF-16 units).
  [[nodiscard]] int SelectionStart() const;
  void SetSelectionStart(int pos);
  [[nodiscard]] int SelectionLength() const;
  void SetSelectionLength(int length);

  void AddRow(const std::string& text);
  [[nodiscard]] int RowCount() const;
  [[nodiscard]] std::string RowText(int row) const;
  // OutOfBoundsException for a row that does not exist.
  [[nodiscard]] Variant RowTagAt(int row) const;
  void SetRowTagAt(int row, const Variant& tag);

  void SetFocus();
  [[nodiscard]] bool IsContextualClick() const noexcept { return contextualClick_; }
  void RaiseOpen();
  // For tests: a right-button press at the point and then the contextual
  // menu request, as the toolkit sends them.
  void SimulateContextualClick(int x, int y);

  Event<void()> Open;
  Event<void()> TextChanged;
  Event<bool(const std::string& key)> KeyDown;
  Event<void()> GotFocus;
  Event<void()> LostFocus;
  Event<bool(int x, int y)> MouseDown;
  Event<void(int x, int y)> MouseUp;
  Event<bool(const Ref<MenuItem>& menu, int x, int y)> ConstructContextualMenu;
  Event<bool(const Ref<MenuItem>& item)> ContextualMenuAction;

  // For the shared text view: the combo keeps no undo of its own.
  [[nodiscard]] bool OwnUndo() const noexcept { return false; }
  Event<void()> UndoCommand;
  Event<bool()> CanUndoCommand;

  struct Impl;

 private:
  friend struct Impl;
  friend class ComboEditView;
  std::unique_ptr<Impl> impl_;
  bool contextualClick_ = false;
};

}  // namespace fw
