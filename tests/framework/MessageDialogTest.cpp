// The message dialog answered by an injected responder, and on the screen
// answered from the keyboard; on the screen it is titled with the program's
// name and as wide as its text asks.

#include "framework/controls/MessageDialog.h"

#include "framework/system/Application.h"
#include "framework/base/ScopeGuard.h"
#include "tests/common/XWindowTitle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// The responder is shared by the whole process, so it is cleared after each test. One left behind
// would answer the dialogs of the on-screen tests before a box appears, and the first test's
// lambda holds references to locals that are gone once that test ends.
class MessageDialogTest : public ::testing::Test {
 protected:
  void TearDown() override { fw::SetMessageDialogResponder(nullptr); }
};

TEST_F(MessageDialogTest, ResponderSeesTheDialogAndItsButtonIsReturned) {
  std::string seen;
  // Starts at a value no icon is expected to have, so a responder that is never called fails the
  // check on 3 below.
  int64_t icon = -1;
  fw::SetMessageDialogResponder([&](fw::MessageDialog& d) {
    seen = d.Message + "|" + d.ActionButton->Caption + "|" + d.CancelButton->Caption;
    icon = d.IconType;
    return d.ActionButton;
  });
  fw::MessageDialog d;
  d.IconType = fw::MessageDialog::IconQuestion;
  d.Message = "Reload?";
  d.ActionButton->Caption = "Reload";
  d.CancelButton->Caption = "Ignore";
  d.CancelButton->Visible = true;
  // The responder answers ShowModalWithin as it does ShowModal, and the very button object it
  // returned comes back, not a copy.
  EXPECT_EQ(d.ShowModalWithin(nullptr), d.ActionButton);
  EXPECT_EQ(seen, "Reload?|Reload|Ignore");
  // The number is written out on purpose: it pins the value behind IconQuestion, which a
  // comparison with the constant would not.
  EXPECT_EQ(icon, 3);
}

TEST_F(MessageDialogTest, NilFromTheResponderCountsAsCancel) {
  fw::SetMessageDialogResponder([](fw::MessageDialog&) { return fw::Ref<fw::MessageDialogButton>(); });
  fw::MessageDialog d;
  // The Cancel button is returned although it was never made visible on this dialog.
  EXPECT_EQ(d.ShowModal(), d.CancelButton);
}

TEST_F(MessageDialogTest, DefaultsOfANewDialog) {
  fw::MessageDialog d;
  EXPECT_TRUE(d.ActionButton->Visible);
  EXPECT_EQ(d.ActionButton->Caption, "OK");
  EXPECT_FALSE(d.CancelButton->Visible);
  EXPECT_FALSE(d.AlternateActionButton->Visible);
}

// A question whose action loses something makes Cancel the default: Return
// and Escape on the box both keep what was there.
TEST_F(MessageDialogTest, ACancelButtonMadeDefaultTakesReturnAndEscapeOnTheScreen) {
  // Widgets need a full QApplication. The cast gives null when there is no application object or
  // only a core one, and the test is then skipped.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no widget application";
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    fw::MessageDialog d;
    d.Message = "Discard this?";
    d.ActionButton->Caption = "Discard";
    d.ActionButton->Default = false;
    d.CancelButton->Caption = "Keep";
    d.CancelButton->Visible = true;
    d.CancelButton->Default = true;
    // ShowModal does not return until the box is answered, so the answer has to be set up first.
    // The timer fires from the event loop that runs while the box is open.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, key] {
      QWidget* box = QApplication::activeModalWidget();
      // The box may not be up at the first tick; the timer then tries again 10 ms later.
      if (!box) return;
      // Stopped before the keys are sent, so no later tick sends them a second time. The timer is
      // running its own callback here, hence deleteLater and not delete.
      poll->stop();
      poll->deleteLater();
      // Keys go where the keyboard's would, to the widget with the focus. When no widget has it,
      // the box itself takes them.
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
      QApplication::sendEvent(target, &release);
    });
    poll->start(10);
    EXPECT_EQ(d.ShowModal(), d.CancelButton) << key;
  }
}

// The box as the user meets it: titled with the program's name (a title of
// its own stands alone), and wide enough that a short explanation stays on
// one line, while a long one wraps within a width that still reads.
TEST_F(MessageDialogTest, OnTheScreenTheBoxIsTitledWithTheProgramsNameAndSizedToItsText) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no widget application";
  const std::string before = fw::Application::Name();
  // Runs on every way out, including the early return of the ASSERT below, so later tests see the
  // program's own name again.
  const fw::ScopeExit restore([&] { fw::Application::SetName(before); });
  fw::Application::SetName("Garden Quest");
  const std::string longText(40, 'w');
  // An empty title expects the program's name on the box; a title that is set expects that title
  // alone, without the name.
  struct Case {
    const char* name;
    std::string title, explanation, shownTitle;
    bool oneLine;
  } cases[] = {
      {"short explanation", "", "What you wrote has not been sent and will be lost.", "Garden Quest", true},
      {"a title of its own", "Reload", "The level changed on disk while it was open.", "Reload", true},
      {"long explanation", "",
       "This explanation runs on for a good many words, far more than a box of a sensible width can hold on a "
       "single line, so it has to wrap onto the lines below it.",
       "Garden Quest", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::MessageDialog d;
    d.IconType = fw::MessageDialog::IconCaution;
    d.Title = c.title;
    d.Message = "Discard this report?";
    d.Explanation = c.explanation;
    d.ActionButton->Caption = "Discard";
    d.CancelButton->Caption = "Keep Editing";
    d.CancelButton->Visible = true;
    std::string title;
    int labelWidth = 0, textWidth = 0, lines = 0, boxWidth = 0, screenWidth = 0;
    auto* poll = new QTimer;
    // The locals are captured by reference, which holds because ShowModal returns before they go
    // out of scope; the timer pointer is copied.
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      title = veltanetest::XWindowTitle(box->winId());
      // Until the window carries the expected title the timer keeps running, so everything below
      // is measured on a box that is already titled.
      if (title != c.shownTitle) return;
      poll->stop();
      poll->deleteLater();
      // This is the object name Qt itself gives the label of the informative text. If it is not
      // found, textWidth stays 0 and the ASSERT after the dialog reports it.
      const QLabel* info = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
      if (info) {
        labelWidth = info->width();
        textWidth = info->fontMetrics().horizontalAdvance(info->text());
        // Lays the text out again in the width the label really got. The height of 100000 is only
        // room enough, so the width alone decides where lines break.
        const QRect wrapped = info->fontMetrics().boundingRect(QRect(0, 0, info->contentsRect().width(), 100000),
                                                               Qt::TextWordWrap, info->text());
        lines = wrapped.height() / info->fontMetrics().lineSpacing();
      }
      boxWidth = box->width();
      screenWidth = box->screen()->availableGeometry().width();
      // Closes the box as Escape would, after all sizes are read, which makes ShowModal return the
      // Cancel button.
      box->reject();
    });
    poll->start(10);
    EXPECT_EQ(d.ShowModal(), d.CancelButton);
    EXPECT_EQ(title, c.shownTitle);
    // Without this a missing label would pass the one-line check, since 0 is at least 0.
    ASSERT_GT(textWidth, 0) << "no explanation found on the box";
    if (c.oneLine) {
      EXPECT_GE(labelWidth, textWidth) << "the explanation wraps";
      EXPECT_EQ(lines, 1);
    } else {
      EXPECT_GT(lines, 1);
      EXPECT_GE(labelWidth, 300) << "a narrow column";
      EXPECT_LE(boxWidth, screenWidth / 2);
    }
  }
}

}  // namespace
