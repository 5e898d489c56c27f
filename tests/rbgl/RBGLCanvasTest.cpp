// The canvas control's open step and refresh cycle, checked on the events it
// raises and on the pixels of its context.

#include "tests/rbgl/RBGLTestPeers.h"
#include "GLTestSupport.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLCanvas.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"
#include "rbgl/RBGLView.h"

#include "framework/system/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"
#include "framework/controls/Window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RBGL::RBGLCanvas;
using RBGL::RBGLColor;
using RBGL::RBGLGraphics;
using RBGL::RBGLView;
using rbgltest::ReadPixel;
using rbgltest::RGBA;

// kBlack is also what an erased canvas shows here, since the tests that use it give their window a
// black background.
const RGBA kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

// Counts the backdrop hook's calls.
class CountingCanvas final : public RBGLCanvas {
 public:
  using RBGLCanvas::RBGLCanvas;
  // Passes the call on after counting it, so the backdrop is still drawn and the pixels can be
  // checked too.
  void private_draw_backdrop(const fw::Ref<RBGLGraphics>& g, const fw::Ref<fw::Picture>& backdrop) override {
    ++backdropCalls;
    RBGLCanvas::private_draw_backdrop(g, backdrop);
  }
  int backdropCalls = 0;
};

// A 200 x 100 control at the window's origin with a black background. SetUp calls RaiseOpen
// itself, so each test starts with an open control and a context, without waiting for the loop.
class Canvas : public ::testing::Test {
 protected:
  void SetUp() override {
    window = fw::New<fw::Window>();
    window->SetSize(300, 200);
    window->SetBackgroundColor(fw::Color::RGB(0, 0, 0));
    canvas = fw::New<CountingCanvas>(window);
    canvas->SetBounds(0, 0, 200, 100);
    canvas->RaiseOpen();
  }
  fw::Ref<RBGL::RBGLContext> Context() const { return RBGL::RBGLCanvasTestPeer::private_context(*canvas); }

  fw::Ref<fw::Window> window;
  fw::Ref<CountingCanvas> canvas;
};

// Init must come before the context exists, or its changes to the options would be too late; Open
// must come after. Each handler records its name together with whether a context was there, so one
// comparison checks both the order and the timing.
TEST(CanvasOpen, InitChangesTheOptionsThenOpenSeesTheContext) {
  auto window = fw::New<fw::Window>();
  auto canvas = fw::New<RBGLCanvas>(window);
  std::vector<std::string> order;
  canvas->Init = [&](RBGL::RBGLContextOptions& options) {
    order.push_back(RBGL::RBGLCanvasTestPeer::private_context(*canvas) ? "Init with context" : "Init");
    options.DepthBits = 16;
  };
  canvas->Open = [&] { order.push_back(RBGL::RBGLCanvasTestPeer::private_context(*canvas) ? "Open with context" : "Open"); };
  // Not open yet: no context to draw with.
  EXPECT_THROW(canvas->Refresh(true), fw::NilObjectException);
  EXPECT_THROW((void)canvas->Graphics(), fw::NilObjectException);
  // The loop opens the control by itself.
  ASSERT_TRUE(fw::Application::RunUntil([&] { return canvas->IsOpen(); }, 10000));
  EXPECT_EQ(order, (std::vector<std::string>{"Init", "Open with context"}));
  RBGL::RBGLCanvasTestPeer::private_context(*canvas)->Bind();
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  // GL may give more depth bits than were asked for, so 16 is only a lower bound.
  EXPECT_GE(depth, 16);
  // Opening an open control raises neither event again, so the list keeps its two entries.
  canvas->RaiseOpen();
  EXPECT_EQ(order.size(), 2u);
}

// Refresh runs Paint before it returns, so the count and the pixels can be checked straight after
// it. The square covers 10 to 29 on both axes: x = 15 lies inside it and x = 35 outside.
TEST_F(Canvas, PaintFromTheMainViewWithTheControlsSize) {
  int paints = 0;
  canvas->Paint = [&](const fw::Ref<RBGLGraphics>& g) {
    ++paints;
    EXPECT_EQ(g->Width(), 200);
    EXPECT_EQ(g->Height(), 100);
    g->SetForeColor(RBGLColor(255, 0, 0, 255));
    g->FillRect(10, 10, 20, 20);
  };
  canvas->Refresh(true);
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(ReadPixel(Context(), 15, 15), kRed);
  EXPECT_EQ(ReadPixel(Context(), 35, 15), kBlack);
  EXPECT_FALSE(RBGL::RBGLCanvasTestPeer::private_refreshing(*canvas));
}

// Frame 1 turns the canvas red and asks for more refreshes, which join into a single one that
// takes the last erase flag. Frame 2 draws nothing, so the pixel tells whether it erased: {true,
// true, false} leaves red, {false, false, true} leaves black.
TEST_F(Canvas, RefreshesAskedForDuringARefreshRunOnceAfterItWithTheLastEraseFlag) {
  struct Case {
    std::vector<bool> asked;
    RGBA after;  // erase of the queued refresh decides what frame 1 leaves
  } cases[] = {
      {{true, true, false}, kRed},
      {{false, false, true}, kBlack},
      {{true}, kBlack},
  };
  for (const Case& c : cases) {
    int paints = 0;
    bool insideWasQueued = false;
    canvas->Paint = [&](const fw::Ref<RBGLGraphics>& g) {
      ++paints;
      // Only the first frame draws and asks. Asking in each frame would queue another refresh
      // every time, and the cycle would not end.
      if (paints != 1) return;
      g->SetForeColor(RBGLColor(255, 0, 0, 255));
      g->FillRect(0, 0, 200, 100);
      for (bool erase : c.asked) canvas->Refresh(erase);
      // Read while Paint is still running, to show that the nested calls were only noted. The flag
      // must be down again once the outer Refresh returns.
      insideWasQueued = RBGL::RBGLCanvasTestPeer::private_refresh_queued(*canvas);
    };
    canvas->Refresh(true);
    EXPECT_EQ(paints, 2);
    EXPECT_TRUE(insideWasQueued);
    EXPECT_FALSE(RBGL::RBGLCanvasTestPeer::private_refresh_queued(*canvas));
    EXPECT_EQ(ReadPixel(Context(), 50, 50), c.after);
  }
}

// Frame 0 fills the left half red and frame 1 the right half green. Without erasing, both halves
// are on the canvas after the second refresh; the third one erases, so the left half goes black
// and only the green is drawn again.
TEST_F(Canvas, EraseFalseDrawsOverThePreviousFrame) {
  int frame = 0;
  canvas->Paint = [&](const fw::Ref<RBGLGraphics>& g) {
    g->SetForeColor(frame == 0 ? RBGLColor(255, 0, 0, 255) : RBGLColor(0, 255, 0, 255));
    g->FillRect(frame == 0 ? 0 : 100, 0, 100, 100);
  };
  canvas->Refresh(true);
  frame = 1;
  canvas->Refresh(false);
  EXPECT_EQ(ReadPixel(Context(), 50, 50), kRed);
  EXPECT_EQ(ReadPixel(Context(), 150, 50), kGreen);
  canvas->Refresh(true);
  EXPECT_EQ(ReadPixel(Context(), 50, 50), kBlack);
  EXPECT_EQ(ReadPixel(Context(), 150, 50), kGreen);
}

// The height is 0 only while the refresh runs. Starting seenHeight at -1 tells a Paint that never
// ran from one that saw 0.
TEST_F(Canvas, InvisibleControlRefreshesWithHeightZeroAndGetsItsHeightBack) {
  canvas->SetVisible(false);
  int seenHeight = -1;
  canvas->Paint = [&](const fw::Ref<RBGLGraphics>&) { seenHeight = canvas->Height(); };
  canvas->Refresh(true);
  EXPECT_EQ(seenHeight, 0);
  EXPECT_EQ(canvas->Height(), 100);
}

// The exception must reach the caller of Refresh and yet leave no trace in the control: a
// refreshing flag left up would make each later Refresh queue instead of paint. The control is
// hidden so that the height, 0 during the cycle, must also be put back on this path.
TEST_F(Canvas, AThrowingPaintEndsTheRefreshButTheCanvasDrawsAgain) {
  canvas->SetVisible(false);
  bool fail = true;
  int paints = 0;
  canvas->Paint = [&](const fw::Ref<RBGLGraphics>&) {
    ++paints;
    if (!fail) return;
    canvas->Refresh(true);  // queued, then dropped with the failed cycle
    throw fw::OutOfBoundsException("paint failed");
  };
  EXPECT_THROW(canvas->Refresh(true), fw::OutOfBoundsException);
  EXPECT_EQ(paints, 1);
  EXPECT_FALSE(RBGL::RBGLCanvasTestPeer::private_refreshing(*canvas));
  EXPECT_FALSE(RBGL::RBGLCanvasTestPeer::private_refresh_queued(*canvas));
  EXPECT_EQ(canvas->Height(), 100);
  fail = false;
  canvas->Refresh(true);
  EXPECT_EQ(paints, 2);
}

TEST_F(Canvas, PendingGLErrorsRaiseErrorThenTheFrameIsFlushed) {
  std::vector<RBGL::RBGLErrorCode> codes;
  // GL has no such capability, so glEnable records GL_INVALID_ENUM and changes nothing else.
  // Refresh finds the error after Paint and passes it to Error.
  canvas->Paint = [&](const fw::Ref<RBGLGraphics>&) { glEnable(0x7FFF); };
  canvas->Error = [&](RBGL::RBGLErrorCode code) { codes.push_back(code); };
  canvas->Refresh(true);
  EXPECT_EQ(codes, (std::vector<RBGL::RBGLErrorCode>{RBGL::RBGLErrorCode::InvalidEnum}));
  // Without a handler the codes are read and dropped all the same.
  canvas->Error.Clear();
  canvas->Refresh(true);
  Context()->Bind();
  // GL keeps an error until it is read. Paint caused a new one in the second refresh, so a clean
  // state here means Refresh read it although no handler was set.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Without a backdrop the hook is not called at all. At its own size the 100 x 50 picture ends at x
// = 99 and y = 49, so (99, 49) is green while (100, 10) and (10, 50) are black. Stretched, it
// covers all of the 400 x 300 control.
TEST(CanvasBackdrop, HookOnlyWithABackdropDrawnAtItsSizeOrStretched) {
  auto window = fw::New<fw::Window>();
  window->SetBackgroundColor(fw::Color::RGB(0, 0, 0));
  auto canvas = fw::New<CountingCanvas>(window);
  canvas->SetBounds(0, 0, 400, 300);
  canvas->RaiseOpen();
  auto Context = [&] { return RBGL::RBGLCanvasTestPeer::private_context(*canvas); };
  canvas->Refresh(true);
  EXPECT_EQ(canvas->backdropCalls, 0);

  canvas->SetBackdrop(rbgltest::SolidPicture(100, 50, fw::Color::RGB(0, 255, 0)));
  canvas->Refresh(true);
  EXPECT_EQ(canvas->backdropCalls, 1);
  EXPECT_EQ(ReadPixel(Context(), 99, 49), kGreen);
  EXPECT_EQ(ReadPixel(Context(), 100, 10), kBlack);
  EXPECT_EQ(ReadPixel(Context(), 10, 50), kBlack);

  canvas->SetStretchBackdrop(true);
  canvas->Refresh(true);
  EXPECT_EQ(ReadPixel(Context(), 390, 290), kGreen);
  EXPECT_EQ(ReadPixel(Context(), 200, 150), kGreen);

  // Converted once: every refresh draws the same texture.
  auto picture = RBGL::RBGLPicture::From(canvas->Backdrop());
  ASSERT_EQ(picture->TexturesByContext().size(), 1u);
  // The map leads from a context's handle to a GL texture name. If a refresh converted the
  // backdrop again, the picture would come back with another texture or with none yet.
  const uint32_t texture = picture->TexturesByContext().begin()->second;
  canvas->Refresh(true);
  EXPECT_EQ(RBGL::RBGLPicture::From(canvas->Backdrop())->TexturesByContext().begin()->second, texture);
}

// Paint of the main view goes to the canvas's own Paint, whatever the case of the name, and the
// rest goes to ChildEvent. BubbleEvent hands back what ChildEvent returns: here true for one
// argument and false for none. With no ChildEvent handler it returns false.
TEST_F(Canvas, BubbleEventRoutesPaintOfTheMainViewAndEverythingElseToChildEvent) {
  auto child = fw::New<RBGLView>(10, 10);
  canvas->View()->AddView(child);
  auto g = canvas->Graphics();
  int paints = 0;
  std::vector<std::string> childEvents;
  canvas->Paint = [&](const fw::Ref<RBGLGraphics>& pg) {
    ++paints;
    EXPECT_EQ(pg.get(), g.get());
  };
  EXPECT_FALSE(canvas->BubbleEvent("Paint", child, {fw::Variant(g)}));  // no ChildEvent handler
  canvas->ChildEvent = [&](const std::string& name, const fw::Ref<RBGLView>& view,
                           const std::vector<fw::Variant>& args) {
    childEvents.push_back(name);
    EXPECT_EQ(view.get(), child.get());
    return args.size() == 1;
  };
  EXPECT_TRUE(canvas->BubbleEvent("paint", canvas->View(), {fw::Variant(g)}));
  EXPECT_TRUE(canvas->BubbleEvent("Paint", child, {fw::Variant(g)}));
  EXPECT_FALSE(canvas->BubbleEvent("NextFrame", child, {}));
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(childEvents, (std::vector<std::string>{"Paint", "NextFrame"}));

  // With a Paint handler set, the graphics must be there and have the right type: an empty list is
  // out of bounds, and a view in its place fails the cast.
  EXPECT_THROW(canvas->BubbleEvent("Paint", canvas->View(), {}), fw::OutOfBoundsException);
  EXPECT_THROW(canvas->BubbleEvent("Paint", canvas->View(), {fw::Variant(child)}), fw::IllegalCastException);
  // Without a handler the arguments are not looked at, so the empty list that threw above is
  // accepted and the event still counts as handled.
  canvas->Paint.Clear();
  EXPECT_TRUE(canvas->BubbleEvent("Paint", canvas->View(), {}));
  // Names match in any case, and clearing a handler makes its event unimplemented again.
  EXPECT_TRUE(canvas->IsEventImplemented("childevent"));
  EXPECT_FALSE(canvas->IsEventImplemented("Paint"));
}

// Reads View while it makes its main view.
class SelfReadingCanvas final : public RBGLCanvas {
 public:
  using RBGLCanvas::RBGLCanvas;
  // View must answer nil here. If it tried to make the missing view instead, it would call this
  // method again without end.
  fw::Ref<RBGLView> private_create_main_view() override {
    seenDuringCreation = View().IsNil() ? "nil" : "view";
    return RBGLCanvas::private_create_main_view();
  }
  std::string seenDuringCreation;
};

TEST(CanvasMainView, NilWhileMadeThenAlwaysTheSameAndNeverReplaced) {
  auto window = fw::New<fw::Window>();
  auto canvas = fw::New<SelfReadingCanvas>(window);
  fw::Ref<RBGLView> view = canvas->View();
  EXPECT_EQ(canvas->seenDuringCreation, "nil");
  ASSERT_FALSE(view.IsNil());
  EXPECT_EQ(canvas->View().get(), view.get());
  EXPECT_TRUE(RBGL::RBGLViewTestPeer::private_is_main_view(*view));
  // A view constructed from a canvas claims to be its main view, so a second one must be refused
  // and the first kept. The exception is caught by hand because its message is checked too.
  try {
    (void)fw::New<RBGLView>(fw::Ref<RBGLCanvas>(canvas));
    FAIL() << "a second main view was accepted";
  } catch (const RBGL::RBGLException& e) {
    EXPECT_EQ(e.Message, "You cannot replace the main view of an RBGLCanvas");
  }
  EXPECT_EQ(canvas->View().get(), view.get());
}

// Two reads of Graphics give two objects, unlike View, which keeps returning one. GetPicture
// without arguments takes the whole control.
TEST_F(Canvas, EachGraphicsReadIsANewTargetAndGetPictureReadsTheArea) {
  auto a = canvas->Graphics();
  auto b = canvas->Graphics();
  EXPECT_NE(a.get(), b.get());
  canvas->Paint = [&](const fw::Ref<RBGLGraphics>& g) {
    g->SetForeColor(RBGLColor(255, 0, 0, 255));
    g->FillRect(0, 0, 10, 10);
  };
  canvas->Refresh(true);
  auto whole = canvas->GetPicture();
  EXPECT_EQ(whole->Width(), 200);
  EXPECT_EQ(whole->Height(), 100);
  // The 8 x 8 area lies wholly inside the 10 x 10 red square, so the first pixel is red whichever
  // row the data starts with.
  auto corner = canvas->GetPicture(0, 0, 8, 8);
  const auto& data = corner->Data();
  ASSERT_GE(data.size(), 3u);
  EXPECT_EQ(data[0], 255);
  EXPECT_EQ(data[1], 0);
}

// Invalidate only asks for a repaint, and the loop does it later. One request goes through the
// view and one through the control, with different erase flags, and still they end in one paint.
TEST_F(Canvas, TheLoopRepaintsAfterInvalidateOnceForJoinedRequests) {
  int paints = 0;
  canvas->Paint = [&](const fw::Ref<RBGLGraphics>&) { ++paints; };
  // Lets repaints left over from the set-up happen first, so that they are not counted below.
  fw::Application::DoEvents(20);
  paints = 0;
  canvas->View()->Invalidate(true);
  canvas->Invalidate(false);
  ASSERT_TRUE(fw::Application::RunUntil([&] { return paints > 0; }, 10000));
  // Keeps the loop going after the first paint; a second one would show up in the count.
  fw::Application::DoEvents(20);
  EXPECT_EQ(paints, 1);
}

}  // namespace
