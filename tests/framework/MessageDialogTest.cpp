// The message dialog answered by an injected responder.

#include "framework/MessageDialog.h"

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

}  // namespace
