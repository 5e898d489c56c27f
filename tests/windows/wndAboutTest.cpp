// The about box: its texts (the year put into the copyright line), one
// window at most, Escape closes it and nothing else does, and the Window
// menu never lists it.

#include "windows/wndAbout.h"

#include "windows/UtilityWindows.h"

#include "NoticeWindowsTestSupport.h"
#include "framework/controls/Cursors.h"

#include <gtest/gtest.h>

namespace {

class wndAboutTest : public ::testing::Test {
 protected:
  void TearDown() override {
    wndAbout::Copyright = nullptr;
    fw::DateTime::SetWallClock(nullptr);
    // Walks from the last index down, so that the indices still to visit stay valid should closing
    // take a window off the list.
    for (int i = fw::Window::WindowCount() - 1; i >= 0; --i)
      if (auto about = fw::Window::WindowAt(i).As<wndAbout>()) about->Close();
  }
  static int OpenAboutWindows() {
    int n = 0;
    for (int i = 0; i < fw::Window::WindowCount(); ++i)
      if (auto about = fw::Window::WindowAt(i).As<wndAbout>(); about && !about->IsClosed()) ++n;
    return n;
  }
};

TEST_F(wndAboutTest, TheCopyrightLineGetsTheYear) {
  struct Case {
    std::string copyright;
    int year;
    std::string shown;
  } cases[] = {
      {"1.3.1, (c) 2020 Tarvik. All rights reserved.", 2031, "1.3.1, (c) 2020 Tarvik. All rights reserved."},
      {"(c) 2020-[THIS_YEAR] Tarvik", 2031, "(c) 2020-2031 Tarvik"},
      {"[THIS_YEAR] and [this_year]", 2031, "2031 and 2031"},
      {"(c) [THIS_YEAR]", 987, "(c) 0987"},
      {"(c) [THIS_YEAR]", 12345, "(c) 12345"},
      {"", 2031, ""},
  };
  // The placeholder is replaced at every occurrence and in either letter case. The year is padded
  // to at least four digits but not cut: 987 becomes 0987, 12345 stays whole.
  for (const Case& c : cases) EXPECT_EQ(wndAbout::CopyrightFor(c.copyright, c.year), c.shown) << c.copyright;
}

TEST_F(wndAboutTest, OpensWithItsTextsFilledAndStaysSingle) {
  wndAbout::Copyright = [] { return std::string("(c) 2020-[THIS_YEAR] Tarvik"); };
  fw::DateTime::SetWallClock([] { return fw::DateTime(2029, 12, 31, 23, 59); });
  fw::Cursors::Hide();  // as the game hides it
  UtilityWindows::ShowAboutWindow();
  EXPECT_FALSE(fw::Cursors::Hidden()) << "the about box shows the pointer";
  ASSERT_EQ(OpenAboutWindows(), 1);
  fw::Ref<wndAbout> about;
  for (int i = 0; i < fw::Window::WindowCount() && !about; ++i) about = fw::Window::WindowAt(i).As<wndAbout>();
  EXPECT_EQ(about->lblAppName()->Value(), "Veltane");
  EXPECT_EQ(about->lblAppVersion()->Value(), "Version 1.3.1");
  EXPECT_EQ(about->lblAppInfo()->Value(), "Save yourself and the earth from certain peril!");
  EXPECT_EQ(about->lblCopyright()->Value(), "(c) 2020-2029 Tarvik");
  EXPECT_FALSE(about->IncludeInWindowMenu);
  EXPECT_FALSE(about->Resizeable());

  // Asked again over the turn of the year: the same window, the old year.
  fw::DateTime::SetWallClock([] { return fw::DateTime(2030, 1, 1, 0, 1); });
  // The clock now says 2030, so an unchanged 2029 shows that asking again neither opens a second
  // box nor refills the labels of the open one.
  UtilityWindows::ShowAboutWindow();
  EXPECT_EQ(OpenAboutWindows(), 1);
  EXPECT_EQ(about->lblCopyright()->Value(), "(c) 2020-2029 Tarvik");

  // Return and space must be reported as not handled and leave the box open; "\x1b" is Escape.
  EXPECT_FALSE(about->KeyDown("\r"));
  EXPECT_FALSE(about->KeyDown(" "));
  EXPECT_FALSE(about->IsClosed());
  EXPECT_TRUE(about->KeyDown("\x1b"));
  EXPECT_TRUE(about->IsClosed());

  UtilityWindows::ShowAboutWindow();
  EXPECT_EQ(OpenAboutWindows(), 1);
  for (int i = 0; i < fw::Window::WindowCount(); ++i)
    if (auto again = fw::Window::WindowAt(i).As<wndAbout>(); again && !again->IsClosed()) {
      EXPECT_EQ(again->lblCopyright()->Value(), "(c) 2020-2030 Tarvik") << "a new window reads the year again";
    }
}

}  // namespace
