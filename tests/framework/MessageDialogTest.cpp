// The message dialog answered by an injected responder, and on the screen
// answered from the keyboard.

#include "framework/MessageDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

class MessageDialogTest : public ::testing::Test {
 protected:
  void TearDown() override { fw::SetMessageDialogResponder(nullptr); }
};

TEST_F(MessageDialogTest, ResponderSeesTheDialogAndItsButtonIsReturned) {
  std::string seen;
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
  EXPECT_EQ(d.ShowModalWithin(nullptr), d.ActionButton);
  EXPECT_EQ(seen, "Reload?|Reload|Ignore");
  EXPECT_EQ(icon, 3);
}

TEST_F(MessageDialogTest, NilFromTheResponderCountsAsCancel) {
  fw::SetMessageDialogResponder([](fw::MessageDialog&) { return fw::Ref<fw::MessageDialogButton>(); });
  fw::MessageDialog d;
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
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no widget application";
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    fw::MessageDialog d;
    d.Message = "Discard this?";
    d.ActionButton->Caption = "Discard";
    d.ActionButton->Default = false;
    d.CancelButton->Caption = "Keep";
    d.CancelButton->Visible = true;
    d.CancelButton->Default = true;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, key] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      poll->stop();
      poll->deleteLater();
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

}  // namespace
