// A full-screen window refitted while another window has the focus: the
// game does this when it loses the focus (it gives the user's display mode
// back and covers the screen again), and the focus must stay with the
// window the user went to.
//
// The check runs in a process of its own on an X server of its own: its
// full-screen window would cover the windows of tests running beside it,
// and theirs could take the focus it looks at.

#include "tests/common/XServer.h"

#include "framework/Application.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowFullScreen, RefittingAShownWindowLeavesTheFocusWhereItIs) {
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  ASSERT_FALSE(fw::Window::ActivationByFramework()) << "the window system's own focus is what this is about";
  auto game = fw::New<fw::Window>();
  game->SetFullScreen(true);
  game->Show();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return game->IsActiveWindow(); }, 10000))
      << "the full-screen window never got the focus";

  auto other = fw::New<fw::Window>();
  other->SetSize(200, 100);
  other->Show();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return other->IsActiveWindow(); }, 10000))
      << "the second window never got the focus";

  game->SetFullScreen(false);
  game->SetFullScreen(true);
  // The focus would move back within the toolkit's own round trip; give it
  // far longer than that.
  (void)fw::Application::RunUntil([&] { return game->IsActiveWindow(); }, 1500);
  EXPECT_TRUE(other->IsActiveWindow());
  EXPECT_FALSE(game->IsActiveWindow());
  EXPECT_TRUE(game->FullScreen());
  other->Close();
  game->Close();
}

}  // namespace
