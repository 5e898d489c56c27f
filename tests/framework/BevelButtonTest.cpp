// The bevel button: its caption, a click raises Action once, and it never
// takes the keyboard focus; a line edit's hint is what it shows while empty.

#include "framework/controls/BevelButton.h"
#include "framework/controls/LineEdit.h"

#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(BevelButton, ShowsItsCaptionAndRaisesActionOncePerClickWithoutTakingTheFocus) {
  auto button = fw::New<fw::BevelButton>();
  button->SetCaption("\u270E");
  EXPECT_EQ(button->Caption(), "\u270E");
  int clicks = 0;
  button->Action = [&] { ++clicks; };
  static_cast<QToolButton*>(button->NativeWidget())->click();
  EXPECT_EQ(clicks, 1);
  button->Push();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(button->NativeWidget()->focusPolicy(), Qt::NoFocus);
}

TEST(LineEditHint, IsShownWhileTheFieldIsEmptyAndIsNoText) {
  auto field = fw::New<fw::LineEdit>();
  field->SetHint("your full name");
  EXPECT_EQ(field->Hint(), "your full name");
  EXPECT_EQ(field->Value(), "");
  EXPECT_EQ(static_cast<QLineEdit*>(field->NativeWidget())->placeholderText().toStdString(), "your full name");
}
