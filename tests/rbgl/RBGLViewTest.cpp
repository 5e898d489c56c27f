// The view tree: nested clipped views, membership changes, main views, and
// the text cache's ageing.

#include "tests/rbgl/RBGLTestPeers.h"
#include "GLTestSupport.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLCanvas.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLText.h"
#include "rbgl/RBGLPicture.h"
#include "rbgl/RBGLView.h"

#include "framework/system/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/controls/Window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RBGL::RBGLColor;
using RBGL::RBGLGraphics;
using RBGL::RBGLView;
using rbgltest::ReadPixel;
using rbgltest::RGBA;

// Black is the cleared background, so reading it means that nothing was painted there.
const RGBA kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// Gives each test a newly cleared 128 by 128 target of its own. Views are drawn straight into its
// graphics with DrawInto, with no window or control involved.
class Views : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = rbgltest::ClearedOffscreen(128, 128);
    g = ctx->Graphics();
  }
  fw::Ref<RBGL::RBGLContext> ctx;
  fw::Ref<RBGLGraphics> g;
};

// Fills as much as it can: what shows is what its clip lets through.
void FillAll(const fw::Ref<RBGLView>& view, RBGLColor colour) {
  // The colour is captured by value because the handler runs at a later draw, after this call has
  // returned.
  view->Paint = [colour](const fw::Ref<RBGLGraphics>& vg) {
    vg->SetForeColor(colour);
    vg->FillRect(-50, -50, 500, 500);
  };
}

// The parent covers 5 to 64 both ways. The child starts at (15, 25) and covers 15 to 34 across and
// 25 to 34 down; the grandchild starts at (20, 30). The pixels read below lie on either side of
// these edges.
TEST_F(Views, ChildrenPaintInTheirOwnClippedCoordinatesOverTheirParent) {
  auto parent = fw::New<RBGLView>(0, 0, 60, 60);
  auto child = fw::New<RBGLView>(10, 20, 20, 10);
  auto grandchild = fw::New<RBGLView>(5, 5, 100, 100);  // larger than its parent
  parent->AddView(child);
  child->AddView(grandchild);
  FillAll(parent, RBGLColor(255, 0, 0, 255));
  FillAll(child, RBGLColor(0, 255, 0, 255));
  grandchild->Paint = [&](const fw::Ref<RBGLGraphics>& vg) {
    vg->SetForeColor(RBGLColor(0, 0, 255, 255));
    vg->FillRect(0, 0, 1, 1);  // its (0, 0)
  };
  // The caller's position places the top view, while the views below it are placed by their own
  // Left and Top.
  parent->DrawInto(g, 5, 5);
  EXPECT_EQ(ReadPixel(ctx, 4, 4), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 5, 5), kRed);
  EXPECT_EQ(ReadPixel(ctx, 64, 64), kRed);
  EXPECT_EQ(ReadPixel(ctx, 65, 65), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 15, 25), kGreen);  // child's (0, 0) at 5 + 10, 5 + 20
  // The child's last pixel, 15 + 20 - 1 and 25 + 10 - 1; x = 35 on the next line is the first one
  // past it, where the parent shows again.
  EXPECT_EQ(ReadPixel(ctx, 34, 34), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 35, 25), kRed);
  EXPECT_EQ(ReadPixel(ctx, 20, 30), kBlue);  // grandchild's (0, 0)
}

TEST_F(Views, InvisibleViewHidesItsSubtree) {
  auto parent = fw::New<RBGLView>(0, 0, 60, 60);
  auto child = fw::New<RBGLView>(0, 0, 20, 20);
  auto grandchild = fw::New<RBGLView>(0, 0, 10, 10);
  parent->AddView(child);
  child->AddView(grandchild);
  int grandchildPaints = 0;
  grandchild->Paint = [&](const fw::Ref<RBGLGraphics>&) { ++grandchildPaints; };
  // The grandchild stays visible in its own right, so its missing paint comes from the hidden
  // child above it.
  child->SetVisible(false);
  parent->DrawInto(g, 0, 0);
  EXPECT_EQ(grandchildPaints, 0);
  child->SetVisible(true);
  parent->DrawInto(g, 0, 0);
  EXPECT_EQ(grandchildPaints, 1);
}

// Leaving a parent has two steps: the child's Parent changes at once, but its entry stays in the
// old parent's list until that parent next draws. Until then ViewCount still counts it.
TEST_F(Views, RemovedAndMovedChildrenLeaveTheListAtTheNextDraw) {
  auto a = fw::New<RBGLView>(10, 10);
  auto b = fw::New<RBGLView>(10, 10);
  auto other = fw::New<RBGLView>(10, 10);
  auto parent = fw::New<RBGLView>(50, 50);
  parent->AddView(a);
  parent->AddView(a);  // once only
  parent->AddView(b);
  EXPECT_EQ(parent->ViewCount(), 2);
  int aPaints = 0, bPaints = 0;
  a->Paint = [&](const fw::Ref<RBGLGraphics>&) { ++aPaints; };
  b->Paint = [&](const fw::Ref<RBGLGraphics>&) { ++bPaints; };

  parent->RemoveView(a);
  EXPECT_EQ(parent->ViewCount(), 2);
  EXPECT_TRUE(a->Parent().IsNil());
  other->AddView(b);  // moves it
  EXPECT_EQ(b->Parent().get(), other.get());
  parent->DrawInto(g, 0, 0);
  // The draw dropped both entries, one removed and one moved away, without painting either.
  EXPECT_EQ(parent->ViewCount(), 0);
  EXPECT_EQ(aPaints + bPaints, 0);
  other->DrawInto(g, 0, 0);
  EXPECT_EQ(bPaints, 1);

  // Setting Parent appends to the new parent's list.
  a->SetParent(parent);
  // Joining a list, unlike leaving it, shows in the count at once.
  EXPECT_EQ(parent->ViewCount(), 1);
  EXPECT_EQ(parent->View(0).get(), a.get());
  parent->RemoveView(int64_t{0});
  EXPECT_TRUE(a->Parent().IsNil());

  // The entry just removed may still be in the list until the next draw, so 1 and not 0 is the
  // index sure to be past its end.
  EXPECT_THROW((void)parent->View(1), fw::OutOfBoundsException);
  EXPECT_THROW(parent->RemoveView(int64_t{-1}), fw::OutOfBoundsException);
  EXPECT_THROW(parent->AddView(nullptr), fw::NilObjectException);
  EXPECT_THROW(parent->RemoveView(fw::Ref<RBGLView>()), fw::NilObjectException);
  EXPECT_THROW(parent->DrawInto(nullptr, 0, 0), fw::NilObjectException);
}

// Taking a child out and putting it back before the parent draws leaves it
// in the list twice; it must still paint once a frame, as the last child.
TEST_F(Views, AChildPutBackBeforeTheNextDrawPaintsOnceOnTop) {
  auto parent = fw::New<RBGLView>(50, 50);
  auto a = fw::New<RBGLView>(10, 10);
  auto b = fw::New<RBGLView>(10, 10);
  std::string order;
  a->Paint = [&](const fw::Ref<RBGLGraphics>&) { order += "a"; };
  b->Paint = [&](const fw::Ref<RBGLGraphics>&) { order += "b"; };
  parent->AddView(a);
  parent->AddView(b);

  // The list now goes from a, b to a, b, a. The draw must keep the later entry of a and drop the
  // earlier one, which gives the order "ba" and a count of 2.
  parent->RemoveView(a);
  parent->AddView(a);
  parent->DrawInto(g, 0, 0);
  EXPECT_EQ(order, "ba");
  EXPECT_EQ(parent->ViewCount(), 2);
  EXPECT_EQ(parent->View(1).get(), a.get());

  order.clear();
  // The same through SetParent: b, a, b becomes a, b.
  b->SetParent(nullptr);
  b->SetParent(parent);
  parent->DrawInto(g, 0, 0);
  EXPECT_EQ(order, "ab");
  // A second draw shows that the list itself was put right, not just one frame's painting.
  parent->DrawInto(g, 0, 0);
  EXPECT_EQ(order, "abab");
  EXPECT_EQ(parent->ViewCount(), 2);
}

TEST_F(Views, AViewWithoutACanvasDrawsButNeitherRefreshesNorKnowsAWindow) {
  auto view = fw::New<RBGLView>(3, 4, 10, 10);
  EXPECT_TRUE(view->Canvas().IsNil());
  EXPECT_TRUE(view->Window().IsNil());
  EXPECT_FALSE(RBGL::RBGLViewTestPeer::private_is_main_view(*view));
  // With no control to pass the request to, this call and the next must simply return.
  view->Invalidate(true);
  view->Refresh(true);
  FillAll(view, RBGLColor(0, 255, 0, 255));
  view->DrawInto(g, view->Left(), view->Top());
  EXPECT_EQ(ReadPixel(ctx, 3, 4), kGreen);
  EXPECT_TRUE(view->IsEventImplemented("paint"));
}

// The main view and its control share one set of bounds: a change made on either side is read back
// from the other.
TEST(MainView, FollowsTheControlAndKeepsNoParent) {
  auto window = fw::New<fw::Window>();
  auto canvas = fw::New<RBGL::RBGLCanvas>(window);
  canvas->SetBounds(5, 6, 120, 80);
  fw::Ref<RBGLView> main = canvas->View();
  EXPECT_EQ(main->Left(), 5);
  EXPECT_EQ(main->Height(), 80);
  main->SetWidth(150);
  EXPECT_EQ(canvas->Width(), 150);
  canvas->SetHeight(90);
  EXPECT_EQ(main->Height(), 90);
  EXPECT_EQ(main->Window().get(), window.get());

  auto other = fw::New<RBGLView>(10, 10);
  // Ignored without an error: the main view belongs to its control, so it gets no parent and the
  // other view's list stays empty.
  main->SetParent(other);
  EXPECT_TRUE(main->Parent().IsNil());
  EXPECT_EQ(other->ViewCount(), 0);

  auto child = fw::New<RBGLView>(10, 10);
  main->AddView(child);
  // The child was given no canvas itself; it gets there through its parent.
  EXPECT_EQ(child->Canvas().get(), canvas.get());
  EXPECT_FALSE(RBGL::RBGLViewTestPeer::private_is_main_view(*child));
}

TEST(MainView, MakingAViewVisibleAsksTheControlForARepaint) {
  auto window = fw::New<fw::Window>();
  auto canvas = fw::New<RBGL::RBGLCanvas>(window);
  canvas->RaiseOpen();
  // Lets the events of opening run before the counting handler is attached below, so that they are
  // not counted.
  fw::Application::DoEvents(20);
  auto child = fw::New<RBGLView>(10, 10);
  canvas->View()->AddView(child);
  int paints = 0;
  canvas->Paint = [&](const fw::Ref<RBGLGraphics>&) { ++paints; };
  child->SetVisible(false);
  // The child starts visible, so hiding it is the change that asks for the repaint.
  ASSERT_TRUE(fw::Application::RunUntil([&] { return paints == 1; }, 2000));
  child->SetVisible(false);  // unchanged: no repaint
  // Gives a repaint queued by mistake the time to show up in the count.
  fw::Application::DoEvents(20);
  EXPECT_EQ(paints, 1);
}

// Texts drawn into a view land in its text cache; a text that is no longer
// drawn leaves it at the sixth frame after its last draw.
TEST_F(Views, TextCacheIsSweptOncePerFrameSoChangingTextsDoNotPileUp) {
  auto view = fw::New<RBGLView>(128, 128);
  int frame = 0;
  // Reads the frame number by reference, so the second text is a new one each frame while "steady"
  // stays the same and keeps its place in the cache.
  view->Paint = [&](const fw::Ref<RBGLGraphics>& vg) {
    vg->DrawString("steady", 0, 20);
    vg->DrawString("score " + std::to_string(frame), 0, 40);
  };
  view->DrawInto(g, 0, 0);
  // The texture of the first score, to see it deleted once the score left.
  uint32_t firstScoreTexture = 0;
  // A cache entry is a flat list of triples: the text, its block, and a count of the sweeps it has
  // left.
  for (const fw::Variant& entry : RBGL::RBGLViewTestPeer::private_text_cache(*view)->Values()) {
    const auto& triples = entry.ArrayValue();
    for (std::size_t i = 0; i + 2 < triples.size(); i += 3) {
      if (triples[i].StringValue() != "score 0") continue;
      // This reference ends with the loop's pass; held any longer, it would keep the block and its
      // texture alive past the sweep.
      auto block = triples[i + 1].ObjectAs<RBGL::RBGLText>();
      ASSERT_FALSE(RBGL::RBGLTextTestPeer::private_picture(*block).IsNil());
      firstScoreTexture = RBGL::RBGLTextTestPeer::private_picture(*block)->TexturesByContext().begin()->second;
    }
  }
  // Zero means that the score was not found. The later check that the texture is gone would then
  // pass without proving anything, as GL never calls 0 a texture.
  ASSERT_NE(firstScoreTexture, 0u);
  ASSERT_TRUE(glIsTexture(firstScoreTexture));
  for (frame = 1; frame < 40; ++frame) view->DrawInto(g, 0, 0);
  // glIsTexture asks the current context, so the one that owns the texture must be bound.
  ctx->Bind();
  EXPECT_FALSE(glIsTexture(firstScoreTexture));
  auto cache = RBGL::RBGLViewTestPeer::private_text_cache(*view);
  ASSERT_FALSE(cache.IsNil());
  int64_t blocks = 0;
  for (const fw::Variant& entry : cache->Values()) blocks += static_cast<int64_t>(entry.ArrayValue().size() / 3);
  // "steady" and the scores of the last six frames at most.
  EXPECT_LE(blocks, 7);
  EXPECT_GE(blocks, 2);
}

// A sweep drops a triple whose count is 0 and lowers the others by one, so a count of 5 lasts five
// sweeps and goes at the sixth.
TEST(TextCacheSweep, AgesTriplesAndDropsTheKeyWithItsLastTriple) {
  fw::Dictionary cache;
  // One block serves for the three triples, since only their counts decide; it is never rendered,
  // so no GL context is needed.
  auto block = fw::New<RBGL::RBGLText>("a", nullptr);
  cache.Value("k1", fw::Variant(std::vector<fw::Variant>{fw::Variant("a"), fw::Variant(block), fw::Variant(1),
                                                         fw::Variant("A"), fw::Variant(block), fw::Variant(5)}));
  cache.Value("k2", fw::Variant(std::vector<fw::Variant>{fw::Variant("b"), fw::Variant(block), fw::Variant(0)}));
  RBGL::RBGLViewTestPeer::private_sweep_cache(cache);
  EXPECT_FALSE(cache.HasKey("k2"));
  auto triples = cache.Value("k1").ArrayValue();
  ASSERT_EQ(triples.size(), 6u);
  EXPECT_EQ(triples[2].Int64Value(), 0);
  EXPECT_EQ(triples[5].Int64Value(), 4);
  // "a" stood at 0 and goes now, while "A" goes from 4 to 3 and keeps the key alive.
  RBGL::RBGLViewTestPeer::private_sweep_cache(cache);
  triples = cache.Value("k1").ArrayValue();
  ASSERT_EQ(triples.size(), 3u);
  EXPECT_EQ(triples[0].StringValue(), "A");
  // Takes "A" from 3 to 0. At 0 it is still in the cache; only the next sweep removes it, and the
  // key with it.
  for (int i = 0; i < 3; ++i) RBGL::RBGLViewTestPeer::private_sweep_cache(cache);
  EXPECT_TRUE(cache.HasKey("k1"));
  EXPECT_EQ(cache.Value("k1").ArrayValue()[2].Int64Value(), 0);
  RBGL::RBGLViewTestPeer::private_sweep_cache(cache);
  EXPECT_EQ(cache.Count(), 0);
}

}  // namespace
