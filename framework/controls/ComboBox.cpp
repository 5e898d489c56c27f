/*
 * Builds an editable combo box from a QComboBox and a line edit that offers keys and the context
 * menu to its owner. The field's text is also held in value: typing or picking a row updates it
 * through textChanged, while SetValue writes both copies itself. The writing flag mutes that
 * signal whenever code changes the field. Tags sit in a vector parallel to the toolkit's rows, and
 * AddRow extends both together.
 */
#include "framework/controls/ComboBox.h"
#include "framework/system/Application.h"

#include "framework/base/Exceptions.h"
#include "framework/controls/PopupMenu.h"
#include "framework/base/QtText_p.h"
#include "framework/controls/TextEditView_p.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <vector>

namespace fw {

namespace {

std::string S(const QString& s) { return detail::ToStdString(s); }

}  // namespace

class ComboEditView final : public detail::TextEditView<QLineEdit, ComboBox> {
 public:
  ComboBox* combo = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // A key the owner took never reaches the line edit, so it cannot change the text.
    if (owner && OwnerTookKey(e)) return;
    QLineEdit::keyPressEvent(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!owner) return QLineEdit::mousePressEvent(e);
    // The mark holds only while this press is handled, which lets code called from it tell a right
    // click from others.
    Mark(e->button() == Qt::RightButton);
    detail::TextEditView<QLineEdit, ComboBox>::mousePressEvent(e);
    Mark(false);
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (!owner) return;
    // The owner's menu only: the toolkit's own would be a second one.
    ComboBox* o = owner;
    auto menu = New<MenuItem>();
    // A False answer ends it here and no menu appears; after the menu, the action is raised only
    // for a chosen item and while the owner is still set.
    if (!o->ConstructContextualMenu(menu, e->pos().x(), e->pos().y())) return;
    Ref<MenuItem> chosen = PopUpMenu(menu);
    if (chosen && owner) (void)o->ContextualMenuAction(chosen);
  }

 private:
  void Mark(bool contextual);
};

struct ComboBox::Impl {
  QComboBox* box = nullptr;
  ComboEditView* edit = nullptr;
  QString value;
  bool writing = false;
  // One tag per row, in the rows' order (rows are only ever added).
  std::vector<Variant> tags;
};

void ComboEditView::Mark(bool contextual) {
  if (owner) owner->contextualClick_ = contextual;
}

ComboBox::ComboBox() : Control(new QComboBox), impl_(std::make_unique<Impl>()) {
  impl_->box = static_cast<QComboBox*>(NativeWidget());
  impl_->box->setEditable(true);
  // Under the toolkit's default policy, Enter would append the typed text as a row, and that row
  // would have no entry in tags.
  impl_->box->setInsertPolicy(QComboBox::NoInsert);
  impl_->edit = new ComboEditView;
  impl_->edit->owner = this;
  impl_->box->setLineEdit(impl_->edit);
  // Rows keep no completion of their own: what is typed stays as typed.
  impl_->box->setCompleter(nullptr);
  QObject::connect(impl_->edit, &QLineEdit::textChanged, impl_->edit, [this](const QString& text) {
    if (impl_->writing) return;
    // Stored before the event is raised, so a handler that reads Value gets the new text.
    impl_->value = text;
    Dispatch([this] { TextChanged(); });
  });
}

ComboBox::~ComboBox() {
  // The lambda uses impl_, which is destroyed before the Control base, so both ways back from the
  // edit are cut first.
  impl_->edit->owner = nullptr;
  QObject::disconnect(impl_->edit, nullptr, nullptr, nullptr);
}

std::string ComboBox::Value() const { return S(impl_->value); }

void ComboBox::SetValue(const std::string& text) {
  // The earlier flag is saved and put back rather than cleared, so a call made inside another
  // write leaves that one muted.
  const bool was = impl_->writing;
  impl_->writing = true;
  impl_->value = detail::ToQString(text);
  impl_->edit->setText(impl_->value);
  impl_->writing = was;
  // Raised here because the signal was muted, and once for each write: setting "ab" over "ab"
  // still raises it, though the toolkit would report no change.
  TextChanged();
}

int ComboBox::SelectionStart() const { return detail::LineSelectionStart(impl_->edit); }
void ComboBox::SetSelectionStart(int pos) { detail::SetLineSelectionStart(impl_->edit, pos); }
int ComboBox::SelectionLength() const { return detail::LineSelectionLength(impl_->edit); }
void ComboBox::SetSelectionLength(int length) { detail::SetLineSelectionLength(impl_->edit, length); }

void ComboBox::AddRow(const std::string& text) {
  // Adding the first row must not put its text into the field.
  const bool was = impl_->writing;
  impl_->writing = true;
  // With "ab" in the field, adding a first row "x" makes the toolkit select it and show "x"; "ab"
  // is then put back, and value never changes.
  const QString keep = impl_->edit->text();
  impl_->box->addItem(detail::ToQString(text));
  // Each new row starts with a nil tag, so a row number that passes the RowCount test is also
  // valid in tags.
  impl_->tags.emplace_back();
  if (impl_->edit->text() != keep) impl_->edit->setText(keep);
  impl_->writing = was;
}

int ComboBox::RowCount() const { return impl_->box->count(); }

std::string ComboBox::RowText(int row) const {
  if (row < 0 || row >= RowCount()) throw OutOfBoundsException();
  return S(impl_->box->itemText(row));
}

Variant ComboBox::RowTagAt(int row) const {
  if (row < 0 || row >= RowCount()) throw OutOfBoundsException();
  return impl_->tags[static_cast<size_t>(row)];
}

void ComboBox::SetRowTagAt(int row, const Variant& tag) {
  if (row < 0 || row >= RowCount()) throw OutOfBoundsException();
  impl_->tags[static_cast<size_t>(row)] = tag;
}

void ComboBox::SetFocus() { impl_->edit->setFocus(Qt::OtherFocusReason); }

void ComboBox::RaiseOpen() {
  if (impl_->edit->opened) return;
  impl_->edit->opened = true;
  Open();
}

// Sends the press, the release and the menu request straight to the edit, so the same handlers run
// as for a real right click. x and y are in the edit's coordinates, and the menu event is sent
// separately because the toolkit does not derive one from sent mouse events.
void ComboBox::SimulateContextualClick(int x, int y) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), impl_->edit->mapToGlobal(QPointF(x, y)), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(impl_->edit, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, y), impl_->edit->mapToGlobal(QPointF(x, y)),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(impl_->edit, &release);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(x, y), impl_->edit->mapToGlobal(QPoint(x, y)));
  QCoreApplication::sendEvent(impl_->edit, &menu);
}

}  // namespace fw
