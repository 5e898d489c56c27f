// Bringing the program forward on a real X server: another client's window
// covers ours and has the focus, and after the call ours is the one seen on
// the screen. (With no window manager on the test's server the focus stays
// where the other client put it: the server refuses a focus change older
// than the last one, and only a window manager hands it over.)

#include "ui/CoreBasicUI.h"

#include "framework/system/Application.h"
#include "framework/controls/Window.h"

#include "tests/common/XServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr unsigned long kRed = 0xff0000;

// Another program's window, from a connection of its own.
class OtherClient {
 public:
  OtherClient() : display_(XOpenDisplay(nullptr)) {}
  ~OtherClient() {
    if (display_) XCloseDisplay(display_);
  }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  [[nodiscard]] bool Connected() const { return display_ != nullptr; }

  // A red window over the given area, raised to the top and focused.
  void CoverAndFocus(int x, int y, int w, int h) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, unsigned(w), unsigned(h), 0, 0, kRed);
    XMapRaised(display_, window_);
    XSync(display_, 0);
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, 0);
  }

  // The colour the screen shows at a point.
  [[nodiscard]] unsigned long PixelAt(int x, int y) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
  }

  [[nodiscard]] bool HasFocus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus == window_;
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

TEST(ActivateApplication, BringsTheProgramsWindowInFrontOfAnotherClients) {
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  // The window system decides here, not the toolkit's stand-in.
  fw::Window::SetActivationByFramework(false);

  auto window = fw::New<fw::Window>();
  window->SetLeft(100);
  window->SetTop(100);
  window->SetSize(300, 200);
  window->Show();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return window->IsActiveWindow(); }, 10000));

  OtherClient other;
  ASSERT_TRUE(other.Connected());
  other.CoverAndFocus(0, 0, 600, 500);
  ASSERT_TRUE(fw::Application::RunUntil([&] { return !window->IsActiveWindow(); }, 10000))
      << "the other window never took the focus";
  ASSERT_EQ(other.PixelAt(250, 200), kRed) << "the other window does not cover ours";

  ASSERT_TRUE(other.HasFocus());

  CoreBasicUI::ActivateApplication();
  EXPECT_TRUE(fw::Application::RunUntil([&] { return other.PixelAt(250, 200) != kRed; }, 10000))
      << "our window is still covered";
  // Only ours came forward: the rest of the other window still shows.
  EXPECT_EQ(other.PixelAt(550, 450), kRed);

  // Called again while it is in front, it changes nothing.
  CoreBasicUI::ActivateApplication();
  (void)fw::Application::RunUntil([] { return false; }, 200);
  EXPECT_NE(other.PixelAt(250, 200), kRed);
  EXPECT_EQ(other.PixelAt(550, 450), kRed);
  window->Close();
}

}  // namespace
