/*
 * Couples a QTextEdit to a text kept beside it in Impl::value, from which Value and Length answer.
 * User edits arrive through textChanged, which refreshes value and dispatches TextChange. Edits
 * from code run inside Edit, which mutes that handler with the writing flag, compares the text
 * afterwards and raises TextChange at most once itself; SetValue mutes it too but keeps the given
 * text and raises the event unconditionally. Selection, styling and find work on the view's cursor
 * and document, whose positions count in the view's text.
 */
#include "framework/controls/TextArea.h"
#include "framework/system/Application.h"

#include "framework/base/QtText_p.h"
#include "framework/controls/TextEditView_p.h"

#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace fw {

namespace {

std::string S(const QString& s) { return detail::ToStdString(s); }

Qt::Alignment ToQt(TextAlignment a) {
  switch (a) {
    case TextAlignment::Left: return Qt::AlignLeft;
    case TextAlignment::Center: return Qt::AlignHCenter;
    case TextAlignment::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
  }
}

// An alignment that was not set reads as Default and one set to left as Left, so the two stay
// distinct. Justified text falls through to Left.
TextAlignment FromFormat(const QTextBlockFormat& f) {
  if (!f.hasProperty(QTextFormat::BlockAlignment)) return TextAlignment::Default;
  const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
  if (a & Qt::AlignHCenter) return TextAlignment::Center;
  if (a & (Qt::AlignRight | Qt::AlignTrailing)) return TextAlignment::Right;
  return TextAlignment::Left;
}

}  // namespace

class AreaView final : public detail::TextEditView<QTextEdit, TextArea> {
 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

struct TextArea::Impl {
  AreaView* view = nullptr;
  // What Value returns. After SetValue it is the given text, which can differ from the view's:
  // "a\r\nb" stays four units here while the document holds three.
  QString value;
  // True while code changes the view; the textChanged handler then leaves value and the event to
  // the caller.
  bool writing = false;
  QString lastFind;
  TextArea* owner = nullptr;

  // Runs a change made by code and reports it once when the text changed.
  template <class Fn>
  void Edit(Fn&& fn) {
    // Saved rather than assumed false, so an Edit inside another leaves the handler muted for the
    // outer one.
    const bool was = writing;
    writing = true;
    try {
      fn();
    } catch (...) {
      writing = was;
      throw;
    }
    writing = was;
    const QString now = view->toPlainText();
    if (now != value) {
      // Stored before the event, so a handler reads the new text and may edit again. Formatting
      // that leaves the plain text equal to value raises nothing.
      value = now;
      owner->TextChange();
    }
  }
};

void AreaView::keyPressEvent(QKeyEvent* e) {
  // The destructor clears owner, after which the view handles keys as a plain QTextEdit.
  if (!owner) return QTextEdit::keyPressEvent(e);
  if (OwnerTookKey(e)) return;
  // A single-line area is an entry field: Return and Enter end the entry
  // (the owner heard them), put no line break in, and go on to the window,
  // whose default button they press.
  if (!owner->MultiLine() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    e->ignore();
    return;
  }
  QTextEdit::keyPressEvent(e);
}

TextArea::TextArea() : Control(new AreaView), impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->view = static_cast<AreaView*>(NativeWidget());
  impl_->view->owner = this;
  impl_->view->setAcceptRichText(false);
  QObject::connect(impl_->view, &QTextEdit::textChanged, impl_->view, [this] {
    if (impl_->writing) return;
    impl_->value = impl_->view->toPlainText();
    Dispatch([this] { TextChange(); });
  });
}

TextArea::~TextArea() {
  impl_->view->owner = nullptr;
  // The textChanged handler captures this, so the link must be cut before impl_ goes.
  QObject::disconnect(impl_->view, nullptr, nullptr, nullptr);
}

// Resets both scroll bar policies too, overwriting what SetHasVerticalScrollbar and
// SetHasHorizontalScrollbar chose earlier, so call those afterwards. In a single line Tab moves
// the focus instead of entering a character.
void TextArea::SetMultiLine(bool value) {
  multiLine_ = value;
  auto* v = impl_->view;
  v->setLineWrapMode(value ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  v->setTabChangesFocus(!value);
  v->setVerticalScrollBarPolicy(value ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  v->setHorizontalScrollBarPolicy(value ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool TextArea::ReadOnly() const { return impl_->view->isReadOnly(); }
void TextArea::SetReadOnly(bool value) { impl_->view->setReadOnly(value); }
void TextArea::SetAllowStyledText(bool value) {
  styled_ = value;
  impl_->view->setAcceptRichText(value);
}
bool TextArea::HasVerticalScrollbar() const {
  return impl_->view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}
void TextArea::SetHasVerticalScrollbar(bool value) {
  impl_->view->setVerticalScrollBarPolicy(value ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
bool TextArea::HasHorizontalScrollbar() const {
  return impl_->view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}
void TextArea::SetHasHorizontalScrollbar(bool value) {
  impl_->view->setHorizontalScrollBarPolicy(value ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

std::string TextArea::Value() const { return S(impl_->value); }

void TextArea::SetValue(const std::string& text) {
  const bool was = impl_->writing;
  impl_->writing = true;
  impl_->value = detail::ToQString(text);
  impl_->view->setPlainText(impl_->value);
  impl_->writing = was;
  // Raised even when the text is the same as before, unlike in Edit.
  TextChange();
}

int TextArea::Length() const { return static_cast<int>(impl_->value.size()); }

int TextArea::SelectionStart() const { return impl_->view->textCursor().selectionStart(); }

void TextArea::SetSelectionStart(int pos) {
  QTextCursor c = impl_->view->textCursor();
  // characterCount includes the closing paragraph separator, so "abc" counts 4 and the last caret
  // position is 3; an empty document gives 0.
  const int end = static_cast<int>(impl_->view->document()->characterCount()) - 1;
  c.setPosition(std::clamp(pos, 0, std::max(0, end)));
  impl_->view->setTextCursor(c);
}

int TextArea::SelectionLength() const {
  const QTextCursor c = impl_->view->textCursor();
  return c.selectionEnd() - c.selectionStart();
}

// Keeps the start and moves the end, so set the start first: SetSelectionStart drops the
// selection. With "hello", start 2 and length 10, the end is held at 5 and three characters are
// selected; a negative length selects none.
void TextArea::SetSelectionLength(int length) {
  QTextCursor c = impl_->view->textCursor();
  const int start = c.selectionStart();
  const int end = static_cast<int>(impl_->view->document()->characterCount()) - 1;
  c.setPosition(start);
  c.setPosition(std::clamp(start + std::max(0, length), 0, std::max(0, end)), QTextCursor::KeepAnchor);
  impl_->view->setTextCursor(c);
}

std::string TextArea::SelectedText() const {
  QString t = impl_->view->textCursor().selectedText();
  // The toolkit separates paragraphs in a selection with U+2029 rather than a newline.
  t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return S(t);
}

void TextArea::SetSelectedText(const std::string& text) {
  impl_->Edit([&] {
    QTextCursor c = impl_->view->textCursor();
    c.insertText(detail::ToQString(text));
    impl_->view->setTextCursor(c);
  });
}

void TextArea::SelectAll() { impl_->view->selectAll(); }
void TextArea::AddText(const std::string& text) {
  impl_->Edit([&] {
    // A cursor of its own, so the text goes to the end and does not replace the user's selection.
    QTextCursor c(impl_->view->document());
    c.movePosition(QTextCursor::End);
    c.insertText(detail::ToQString(text));
  });
}
void TextArea::Paste() {
  impl_->Edit([&] { impl_->view->paste(); });
}
void TextArea::Copy() { impl_->view->copy(); }
void TextArea::Cut() {
  impl_->Edit([&] { impl_->view->cut(); });
}
void TextArea::Delete() {
  impl_->Edit([&] {
    QTextCursor c = impl_->view->textCursor();
    c.removeSelectedText();
    impl_->view->setTextCursor(c);
  });
}

int TextArea::VerticalScrollPosition() const { return impl_->view->verticalScrollBar()->value(); }
void TextArea::SetVerticalScrollPosition(int value) { impl_->view->verticalScrollBar()->setValue(value); }

std::string TextArea::StyledData() const { return S(impl_->view->document()->toHtml()); }
void TextArea::SetStyledData(const std::string& data) {
  impl_->Edit([&] { impl_->view->document()->setHtml(detail::ToQString(data)); });
}

int TextArea::ParagraphCount() const {
  // A document has at least one block even when empty, so blockCount would answer 1 here.
  if (impl_->value.isEmpty()) return 0;
  return impl_->view->document()->blockCount();
}

TextAlignment TextArea::ParagraphAlignment(int index) const {
  const QTextBlock b = impl_->view->document()->findBlockByNumber(index);
  return b.isValid() ? FromFormat(b.blockFormat()) : TextAlignment::Default;
}

void TextArea::SetParagraphAlignment(int index, TextAlignment alignment) {
  const QTextBlock b = impl_->view->document()->findBlockByNumber(index);
  if (!b.isValid()) return;
  impl_->Edit([&] {
    QTextCursor c(b);
    QTextBlockFormat f = b.blockFormat();
    if (alignment == TextAlignment::Default) {
      // The format is a copy of the block's own, so its other properties survive. The whole format
      // is then set rather than merged, because a merge cannot remove a property.
      f.clearProperty(QTextFormat::BlockAlignment);
      c.setBlockFormat(f);
    } else {
      f.setAlignment(ToQt(alignment));
      c.setBlockFormat(f);
    }
  });
}

// Reads the format of one character at the caret, so a mixed selection answers for that character
// alone. Weights below Bold, such as demi-bold, count as not bold.
bool TextArea::SelectionBold() const {
  return impl_->view->textCursor().charFormat().fontWeight() >= QFont::Bold;
}
void TextArea::SetSelectionBold(bool value) {
  QTextCharFormat f;
  f.setFontWeight(value ? QFont::Bold : QFont::Normal);
  impl_->Edit([&] { impl_->view->textCursor().mergeCharFormat(f); });
}
bool TextArea::SelectionItalic() const { return impl_->view->textCursor().charFormat().fontItalic(); }
void TextArea::SetSelectionItalic(bool value) {
  QTextCharFormat f;
  f.setFontItalic(value);
  impl_->Edit([&] { impl_->view->textCursor().mergeCharFormat(f); });
}
bool TextArea::SelectionUnderline() const { return impl_->view->textCursor().charFormat().fontUnderline(); }
void TextArea::SetSelectionUnderline(bool value) {
  QTextCharFormat f;
  f.setFontUnderline(value);
  impl_->Edit([&] { impl_->view->textCursor().mergeCharFormat(f); });
}
TextAlignment TextArea::SelectionAlignment() const {
  return FromFormat(impl_->view->textCursor().blockFormat());
}
// Covers whole paragraphs, from the one holding the selection's start to the one holding its end;
// a bare caret gives the same block for both. Each paragraph is a separate Edit.
void TextArea::SetSelectionAlignment(TextAlignment value) {
  QTextCursor c = impl_->view->textCursor();
  const QTextBlock first = impl_->view->document()->findBlock(c.selectionStart());
  const QTextBlock last = impl_->view->document()->findBlock(c.selectionEnd());
  for (int i = first.blockNumber(); i <= last.blockNumber(); ++i) SetParagraphAlignment(i, value);
}

void TextArea::SetNativeUndo(bool enabled) { impl_->view->document()->setUndoRedoEnabled(enabled); }
bool TextArea::NativeCanUndo() const { return impl_->view->document()->isUndoAvailable(); }
// Runs outside Edit, so textChanged updates value and reports the change as it does for typing.
void TextArea::NativeUndo() { impl_->view->undo(); }
std::string TextArea::NativeUndoTitle() const { return NativeCanUndo() ? "Undo Typing" : "Undo"; }

// Action 1 goes on to search forward with the text just entered; 2 and 3 reuse lastFind.
void TextArea::FindAction(int action) {
  if (action == 1) {
    std::string asked;
    if (FindPrompt.IsImplemented()) {
      asked = FindPrompt();
    } else {
      asked = S(QInputDialog::getText(impl_->view, QStringLiteral("Find"), QStringLiteral("Find:"),
                                      QLineEdit::Normal, impl_->lastFind));
    }
    // An empty answer, as from a cancelled prompt, keeps the previous search text.
    if (asked.empty()) return;
    impl_->lastFind = detail::ToQString(asked);
  }
  if (impl_->lastFind.isEmpty() || action < 1 || action > 3) return;
  auto* v = impl_->view;
  const QTextDocument::FindFlags flags = action == 3 ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  if (!v->find(impl_->lastFind, flags)) {
    // Wrap around once, as find panels do.
    QTextCursor c = v->textCursor();
    c.movePosition(action == 3 ? QTextCursor::End : QTextCursor::Start);
    v->setTextCursor(c);
    v->find(impl_->lastFind, flags);
  }
}

void TextArea::SetOwnUndo(bool value) {
  ownUndo_ = value;
  // Disabling also discards the undo steps kept so far. Passing false leaves the document as it
  // is; SetNativeUndo(true) turns its stack back on.
  if (value) impl_->view->document()->setUndoRedoEnabled(false);
}

void TextArea::SetFocus() {
  impl_->view->setFocus(Qt::OtherFocusReason);
}
bool TextArea::Focused() const { return impl_->view->hasFocus(); }

void TextArea::RaiseOpen() {
  if (impl_->view->opened) return;
  // Set before the event, so a handler that calls RaiseOpen again does not raise a second Open.
  impl_->view->opened = true;
  Open();
}

bool TextArea::ContextMenuEntry(const std::string& name, bool trigger) {
  return impl_->view->ContextMenuEntry(name, trigger);
}

}  // namespace fw
