/*
 * Checks that a checkbox raises Action once for each assignment, even one that changes nothing,
 * and once for each click. The toolkit reports some changes by itself, so the setters pause that
 * report while they work. The tests follow this pause through a handler that sets the value again
 * and through one that throws.
 */
#include "ui/CheckboxTVX.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The handler keeps a pointer to this Box, so a copy's events would still be counted in the
// original.
struct Box {
  fw::Ref<CheckboxTVX> box = fw::New<CheckboxTVX>();
  int actions = 0;
  std::vector<bool> seen;
  Box() {
    box->Events.Action = [this] {
      ++actions;
      seen.push_back(box->Value());
    };
  }
};

TEST(CheckboxTVX, EveryAssignmentRaisesActionExactlyOnce) {
  Box b;
  b.box->SetValue(false);  // the state it has already
  EXPECT_EQ(b.actions, 1);
  b.box->SetValue(true);  // the toolkit reports this change itself as well
  EXPECT_EQ(b.actions, 2);
  EXPECT_TRUE(b.seen.back());
  b.box->SetIndeterminate();
  EXPECT_EQ(b.actions, 3);
  EXPECT_FALSE(b.box->Value());
  EXPECT_EQ(b.box->State(), fw::CheckBox::Indeterminate);
  b.box->SetValue(false);
  EXPECT_EQ(b.actions, 4);
  EXPECT_EQ(b.box->State(), fw::CheckBox::Unchecked);
  b.box->SetState(fw::CheckBox::Checked);
  EXPECT_EQ(b.actions, 5);
  EXPECT_TRUE(b.box->Value());
}

TEST(CheckboxTVX, AClickRaisesActionOnceWithTheNewState) {
  Box b;
  b.box->Click();
  EXPECT_EQ(b.actions, 1);
  EXPECT_EQ(b.seen, std::vector<bool>{true});
  b.box->Click();
  EXPECT_EQ(b.actions, 2);
  EXPECT_FALSE(b.box->Value());
  b.box->SetIndeterminate();
  b.box->Click();
  // Two clicks, SetIndeterminate and the third click make four. That click also has to leave the
  // indeterminate state.
  EXPECT_EQ(b.actions, 4);
  EXPECT_NE(b.box->State(), fw::CheckBox::Indeterminate);
}

TEST(CheckboxTVX, NestedSettersReportEachAndRestoreThePause) {
  auto box = fw::New<CheckboxTVX>();
  int actions = 0;
  bool pausedAfterInner = false;
  box->Events.Action = [&] {
    ++actions;
    // Only the first call sets the value again, or the handler would call itself without end. The
    // inner setter must leave the outer one's pause in place, and that pause ends when the outer
    // setter returns.
    if (actions == 1) {
      box->SetValue(false);
      pausedAfterInner = box->ActionIsPaused();
    }
  };
  box->SetValue(true);
  EXPECT_EQ(actions, 2);
  EXPECT_TRUE(pausedAfterInner);
  EXPECT_FALSE(box->ActionIsPaused());
  EXPECT_FALSE(box->Value());
}

TEST(CheckboxTVX, WithoutAHandlerNothingIsRaisedAndTagIsTheOwners) {
  auto box = fw::New<CheckboxTVX>();
  box->SetValue(true);
  box->Click();
  EXPECT_FALSE(box->Value());
  box->Tag = fw::Variant(std::string("pref"));
  box->SetValue(true);
  EXPECT_EQ(box->Tag.StringValue(), "pref");
}

TEST(CheckboxTVX, AHandlerThatThrowsLeavesTheBoxReporting) {
  auto box = fw::New<CheckboxTVX>();
  box->Events.Action = [] { throw std::runtime_error("handler"); };
  EXPECT_THROW(box->SetValue(true), std::runtime_error);
  // The pause has to be lifted while the exception passes through the setter, as no later line of
  // it runs.
  EXPECT_FALSE(box->ActionIsPaused());
}

}  // namespace
