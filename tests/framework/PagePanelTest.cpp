// Page and tab panels: a control shows only while its page does and keeps
// its own Visible across page changes; the tab definition gives one page per
// text; a page outside the panel is refused.

#include "framework/base/Exceptions.h"
#include "framework/controls/Label.h"
#include "framework/controls/PagePanel.h"

#include <gtest/gtest.h>

namespace {

TEST(PagePanel, AControlShowsOnlyWithItsPageAndKeepsItsOwnVisible) {
  auto panel = fw::New<fw::PagePanel>(3);
  auto first = fw::New<fw::Label>();
  auto second = fw::New<fw::Label>();
  auto hidden = fw::New<fw::Label>();
  hidden->SetVisible(false);
  panel->AddControl(first, 0);
  panel->AddControl(second, 1);
  panel->AddControl(hidden, 1);
  EXPECT_TRUE(first->OnShownPage());
  EXPECT_FALSE(second->OnShownPage());
  EXPECT_EQ(panel->PageOf(second), 1);
  EXPECT_EQ(panel->PageOf(fw::New<fw::Label>()), -1);

  int changes = 0;
  panel->Change = [&] { ++changes; };
  panel->SetSelectedPanelIndex(1);
  EXPECT_FALSE(first->OnShownPage());
  EXPECT_TRUE(second->OnShownPage());
  EXPECT_TRUE(hidden->OnShownPage());
  EXPECT_FALSE(hidden->Visible()) << "a page change does not show what its owner hid";
  EXPECT_EQ(changes, 1);

  EXPECT_THROW(panel->SetSelectedPanelIndex(3), fw::OutOfBoundsException);
  EXPECT_THROW(panel->SetSelectedPanelIndex(-1), fw::OutOfBoundsException);
  EXPECT_THROW(panel->AddControl(fw::New<fw::Label>(), 3), fw::OutOfBoundsException);
  EXPECT_EQ(panel->SelectedPanelIndex(), 1);
}

TEST(TabPanel, OneTabPerTextOfTheDefinition) {
  struct Case {
    std::string definition;
    int tabs;
  } cases[] = {{"General\rWeb", 2}, {"One", 1}, {"A\r\rC", 3}, {"", 1}};
  for (const Case& c : cases) {
    auto tabs = fw::New<fw::TabPanel>();
    tabs->SetTabDefinition(c.definition);
    EXPECT_EQ(tabs->PanelCount(), c.tabs) << c.definition;
    EXPECT_EQ(tabs->TabDefinition(), c.definition);
  }
  auto tabs = fw::New<fw::TabPanel>();
  tabs->SetTabDefinition("General\rApp\rWeb");
  EXPECT_EQ(tabs->TabText(2), "Web");
  EXPECT_THROW((void)tabs->TabText(3), fw::OutOfBoundsException);
  auto onWeb = fw::New<fw::Label>();
  tabs->AddControl(onWeb, 2);
  tabs->SetValue(2);
  EXPECT_TRUE(onWeb->OnShownPage());
  // Fewer tabs than the page shown: the last tab is shown.
  tabs->SetTabDefinition("General\rApp");
  EXPECT_EQ(tabs->Value(), 1);
  EXPECT_FALSE(onWeb->OnShownPage());
}

}  // namespace
