// The settled layer of a sprite view: frames drawn from it have the pixels
// of frames drawn without it, and it follows the sprites it holds.

#include "../rbgl/GLTestSupport.h"

#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteView.h"
#include "sprites/SpritePage.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLView.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace RBGLSprites;

// Counts its draws.
class Counted : public RBGLSprite {
 public:
  void DrawInto(const fw::Ref<RBGL::RBGLGraphics>& g, double x, double y) override {
    ++draws;
    RBGLSprite::DrawInto(g, x, y);
  }
  int draws = 0;
};

// Opaque, with colour changing across it, so that a shift shows.
fw::Ref<fw::Picture> Backdrop() {
  auto p = rbgltest::SolidPicture(64, 64, fw::Color::RGB(30, 90, 40));
  for (int i = 0; i < 8; ++i) {
    p->Graphics()->SetForeColor(fw::Color::RGB(static_cast<uint8_t>(30 * i), 200, static_cast<uint8_t>(255 - 30 * i)));
    p->Graphics()->FillRectangle(8 * i, 4 * i, 8, 64 - 8 * i);
  }
  return p;
}

// A stain: clear round its middle, so that filtering and blending show at
// its edges.
fw::Ref<fw::Picture> Stain() {
  auto p = rbgltest::SolidPicture(16, 16, fw::Color::RGB(250, 250, 250));
  // White is clear, black solid, grey between.
  auto mask = rbgltest::SolidPicture(16, 16, fw::Color::RGB(255, 255, 255));
  mask->Graphics()->SetForeColor(fw::Color::RGB(120, 120, 120));
  mask->Graphics()->FillRoundRectangle(1, 1, 14, 14, 10, 10);
  mask->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 0));
  mask->Graphics()->FillRoundRectangle(3, 3, 10, 10, 6, 6);
  p->ApplyMask(mask);
  return p;
}

struct Scene {
  fw::Ref<RBGLSpriteView> view = fw::New<RBGLSpriteView>(64, 64);
  std::vector<fw::Ref<Counted>> sprites;

  // A sprite of that priority: a stain, settled when the scene keeps a
  // layer, or a solid block.
  fw::Ref<Counted> Add(double priority, bool settled, double x, double y) {
    auto s = fw::New<Counted>();
    s->SetImage(settled ? Stain() : rbgltest::SolidPicture(12, 12, fw::Color::RGB(200, 20, 20)));
    s->Priority = priority;
    s->X = x;
    s->Y = y;
    s->SetCentered(true);
    s->Settled = settled && layered;
    if (settled) {
      s->SetTint(RBGL::RBGLColor(0x60, 0x30 + static_cast<int>(sprites.size()) * 20, 0x10, 255));
      s->Opacity = 0.7;
      s->Orientation = 0.4 * static_cast<double>(sprites.size());
      s->SetScale(1.5);
    }
    view->Attach(s);
    sprites.push_back(s);
    view->Update(0.0);
    return s;
  }
  bool layered = true;
};

// A block in the middle of a picture whose margins are clear, turned and
// scaled: only part of its picture shows, and its filtered edge reaches a
// texel beyond the block.
void AddFramed(Scene& scene, double priority, double x, double y) {
  auto picture = rbgltest::SolidPicture(24, 20, fw::Color::RGB(30, 30, 220));
  auto mask = rbgltest::SolidPicture(24, 20, fw::Color::RGB(255, 255, 255));
  mask->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 0));
  mask->Graphics()->FillRectangle(9, 6, 8, 7);
  picture->ApplyMask(mask);
  auto s = fw::New<Counted>();
  s->SetImage(picture);
  s->Priority = priority;
  s->X = x;
  s->Y = y;
  s->SetCentered(true);
  s->Orientation = 0.7;
  s->SetScale(1.6);
  scene.view->Attach(s);
  scene.sprites.push_back(s);
  scene.view->Update(0.0);
}

// A change made alike to two scenes, and when given, which sprites of the
// one with the layer its frame draws (a count for each, in the order they
// were added).
struct SceneStep {
  const char* name;
  std::function<void(Scene&)> change;
  const char* drawn = nullptr;
};

class SettledLayer : public ::testing::Test {
 protected:
  void SetUp() override { ctx = rbgltest::ClearedOffscreen(64, 64); }
  rbgltest::Drawn Paint(const Scene& scene) {
    ctx->Bind();
    return rbgltest::DrawCounted(ctx, [&] { scene.view->DrawInto(ctx->Graphics(), 0, 0); });
  }
  // Each step made to both scenes; every frame of the one with the layer
  // is the other's, pixel for pixel.
  void ExpectTheSameFrames(Scene& layered, Scene& plain, const std::vector<SceneStep>& steps) {
    for (const SceneStep& step : steps) {
      SCOPED_TRACE(step.name);
      for (const auto& sprite : layered.sprites) sprite->draws = 0;
      step.change(layered);
      step.change(plain);
      const rbgltest::Drawn a = Paint(layered), b = Paint(plain);
      EXPECT_EQ(rbgltest::Differing(a, b, 0), 0);
      if (!step.drawn) continue;
      std::string counts;
      for (const auto& sprite : layered.sprites) counts += std::to_string(sprite->draws);
      EXPECT_EQ(counts, step.drawn);
    }
  }
  fw::Ref<RBGL::RBGLContext> ctx;
};

// Two scenes alike but for the layer, changed alike step by step; every
// frame of the one with the layer is the other's, pixel for pixel. A block
// under the stains (a hole in the layer) and one over them.
TEST_F(SettledLayer, FramesFromTheLayerAreTheFramesWithout) {
  Scene layered, plain;
  plain.layered = false;
  for (Scene* s : {&layered, &plain}) {
    s->view->SetBackdrop(Backdrop());
    s->Add(-2.0, false, 20, 20);
    for (int i = 0; i < 5; ++i) s->Add(0.0, true, 10.0 + 10 * i, 12.0 + 8 * i);
    s->Add(5.0, false, 40, 30);
  }
  const std::vector<SceneStep> steps = {
      {"first frame", [](Scene&) {}},
      {"again, from the layer", [](Scene&) {}},
      {"a new stain comes over the others", [](Scene& s) { s.Add(0.0, true, 30, 40); }},
      {"a fade step", [](Scene& s) { s.sprites[2]->Opacity = 0.35; }},
      {"the same frame once more", [](Scene&) {}},
      {"a stain goes while it shows",
       [](Scene& s) {
         s.view->Remove(s.sprites[3]);
         s.view->Update(0.0);
       }},
      {"a block between the stains",
       [](Scene& s) {
         s.Add(0.5, false, 34, 34);
         s.Add(1.0, true, 36, 30);
       }},
      {"the block under them moves", [](Scene& s) { s.sprites[0]->X = 44; }},
      {"and once more, from the layer", [](Scene&) {}},
      {"a stain under the block", [](Scene& s) { s.Add(-3.0, true, 22, 22); }},
  };
  ExpectTheSameFrames(layered, plain, steps);
}

// The layer is put back into the target on a thread of its own while the
// view steps, for the painting to come. Each scene draws into a target of
// its own, never cleared by the test: after a step that moved something the
// target holds the layer alone (the block over the stains is not there),
// after a still step the frame as it was; painted, every frame is the frame
// without a layer, pixel for pixel, also when the target is cleared between
// the step and the painting.
TEST_F(SettledLayer, TheLayerPutBackWhileTheViewStepsGivesTheSameFrames) {
  const fw::Ref<RBGL::RBGLContext> targets[2] = {rbgltest::ClearedOffscreen(64, 64),
                                                 rbgltest::ClearedOffscreen(64, 64)};
  Scene layered, plain;
  plain.layered = false;
  Scene* scenes[2] = {&layered, &plain};
  for (Scene* s : scenes) {
    s->view->SetBackdrop(Backdrop());
    s->Add(-2.0, false, 20, 20);
    for (int i = 0; i < 5; ++i) s->Add(0.0, true, 10.0 + 10 * i, 12.0 + 8 * i);
    s->Add(5.0, false, 40, 30);
  }
  auto read = [](const fw::Ref<RBGL::RBGLContext>& target) {
    target->Bind();
    std::vector<uint8_t> pixels(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  };
  // The block over the stains, at its middle (GL's rows from the bottom).
  auto blockShows = [&read](const fw::Ref<RBGL::RBGLContext>& target) {
    const std::vector<uint8_t> px = read(target);
    const std::size_t at = (static_cast<std::size_t>(63 - 30) * 64 + 40) * 4;
    return px[at] == 200 && px[at + 1] == 20 && px[at + 2] == 20;
  };
  // What the layered scene's target holds after the step.
  enum class Holds { Anything, TheLayerAlone, TheFrameBefore };
  struct Step {
    const char* name;
    std::function<void(Scene&)> change;
    Holds holds;
    bool clearBeforePainting = false;
  };
  // The layer is put back ahead only after a step that moved something.
  const std::vector<Step> steps = {
      {"the layer is made", [](Scene&) {}, Holds::Anything},
      {"the block under the stains moves", [](Scene& s) { s.sprites[0]->X = 44; }, Holds::TheFrameBefore},
      {"nothing moves, after a move", [](Scene&) {}, Holds::TheLayerAlone},
      {"nothing moves again: the frame stays", [](Scene&) {}, Holds::TheFrameBefore},
      {"the block over them moves", [](Scene& s) { s.sprites.back()->Y = 32; }, Holds::TheFrameBefore},
      {"a fade step", [](Scene& s) { s.sprites[2]->Opacity = 0.35; }, Holds::TheLayerAlone},
      {"the block under them moves on the new layer", [](Scene& s) { s.sprites[0]->X = 40; }, Holds::TheLayerAlone},
      {"the block over them, the target cleared before the painting",
       [](Scene& s) { s.sprites.back()->X = 42; }, Holds::TheLayerAlone, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::vector<uint8_t> frames[2];
    for (int k = 0; k < 2; ++k) {
      step.change(*scenes[k]);
      scenes[k]->view->Update(0.0);
      if (k == 0 && step.holds != Holds::Anything) {
        EXPECT_EQ(blockShows(targets[0]), step.holds == Holds::TheFrameBefore);
      }
      targets[k]->Bind();
      if (step.clearBeforePainting) RBGL::RBGLContext::Clear();
      scenes[k]->view->DrawInto(targets[k]->Graphics(), 0, 0);
      frames[k] = read(targets[k]);
    }
    EXPECT_TRUE(frames[0] == frames[1]);
    EXPECT_TRUE(blockShows(targets[0]));
  }
}

// A hole whose picture shows only in its middle is drawn anew only where it
// shows, with a texel more for the filter: frames are still the frames
// without the layer, as it turns, moves and grows over the stains.
TEST_F(SettledLayer, AHoleIsDrawnAgainWhereItsPictureShows) {
  Scene layered, plain;
  plain.layered = false;
  for (Scene* s : {&layered, &plain}) {
    s->view->SetBackdrop(Backdrop());
    AddFramed(*s, -1.0, 30, 30);
    for (int i = 0; i < 6; ++i) s->Add(0.0, true, 8.0 + 9 * i, 14.0 + 7 * i);
  }
  const std::vector<SceneStep> steps = {
      {"first frame", [](Scene&) {}},
      {"again, from the layer", [](Scene&) {}},
      {"the hole moves", [](Scene& s) { s.sprites[0]->X = 35.5; }},
      {"it turns", [](Scene& s) { s.sprites[0]->Orientation = 2.1; }},
      {"it grows", [](Scene& s) { s.sprites[0]->SetScale(2.3); }},
      {"it shrinks", [](Scene& s) { s.sprites[0]->SetScale(0.8); }},
      {"once more, from the layer", [](Scene&) {}},
  };
  ExpectTheSameFrames(layered, plain, steps);
}

// A hole under the stains is kept in the layer while it stays as it was:
// nothing is drawn anew for it. Once it changes, its box where the layer has
// it and where it is now is drawn anew, till the layer is made again. Every
// frame is the frame without the layer, and the draws (the hole's first)
// tell which were drawn.
TEST_F(SettledLayer, AHoleThatStaysAsItWasIsPartOfTheLayer) {
  Scene layered, plain;
  plain.layered = false;
  for (Scene* s : {&layered, &plain}) {
    s->view->SetBackdrop(Backdrop());
    s->Add(-1.0, false, 14, 30);
    for (int i = 0; i < 5; ++i) s->Add(0.0, true, 10.0 + 12 * i, 46);
  }
  const std::vector<SceneStep> steps = {
      {"first frame", [](Scene&) {}, "111111"},
      {"again: all from the layer", [](Scene&) {}, "000000"},
      {"the hole is tinted", [](Scene& s) { s.sprites[0]->SetTint(RBGL::RBGLColor(90, 200, 255, 255)); }, "111111"},
      {"it moves off its old box",
       [](Scene& s) {
         s.sprites[0]->X = 50;
         s.sprites[0]->Y = 14;
       },
       "111111"},
      {"it stays there", [](Scene&) {}, "111111"},
      {"a stain fades a step: made anew", [](Scene& s) { s.sprites[3]->Opacity = 0.35; }, "111111"},
      {"from the layer, the hole where it is", [](Scene&) {}, "000000"},
      {"the hole goes",
       [](Scene& s) {
         s.view->Remove(s.sprites[0]);
         s.view->Update(0.0);
       },
       "011111"},
      {"and the stains stay", [](Scene&) {}, "000000"},
  };
  ExpectTheSameFrames(layered, plain, steps);
}

// What the layer draws anew: nothing while its stains stay as they were,
// only a new stain over them, all of them when one changes or goes while it
// shows, none when one goes that showed nothing.
TEST_F(SettledLayer, StainsAreDrawnAgainOnlyWhenTheLayerChanges) {
  Scene scene;
  scene.view->SetBackdrop(Backdrop());
  for (int i = 0; i < 3; ++i) scene.Add(0.0, true, 12.0 + 14 * i, 30);
  auto draws = [&] {
    std::string counts;
    for (const auto& s : scene.sprites) counts += std::to_string(s->draws);
    for (const auto& s : scene.sprites) s->draws = 0;
    return counts;
  };
  (void)Paint(scene);
  EXPECT_EQ(draws(), "111");
  (void)Paint(scene);
  EXPECT_EQ(draws(), "000");
  scene.Add(0.0, true, 30, 50);
  (void)Paint(scene);
  EXPECT_EQ(draws(), "0001");
  (void)Paint(scene);
  EXPECT_EQ(draws(), "0001") << "drawn over the layer until it is made anew";
  scene.sprites[1]->Opacity = 0.0;
  (void)Paint(scene);
  EXPECT_EQ(draws(), "1111");
  (void)Paint(scene);
  EXPECT_EQ(draws(), "0000");
  scene.view->Remove(scene.sprites[1]);
  scene.view->Update(0.0);
  (void)Paint(scene);
  EXPECT_EQ(draws(), "0000") << "it showed nothing";
  scene.view->Remove(scene.sprites[0]);
  scene.view->Update(0.0);
  (void)Paint(scene);
  EXPECT_EQ(draws(), "0011");
}

// A page whose painting draws the view (backdrop, sprites) and, as its
// Paint step, the page's own, as the game's screens do.
class Page : public SpritePage {
 public:
  using SpritePage::SpritePage;

 protected:
  void Event_Paint(const fw::Ref<RBGL::RBGLGraphics>& g) override {
    if (!private_in_paint_event()) {
      RBGLSpriteView::Event_Paint(g);
      return;
    }
    SpritePage::Event_Paint(g);
  }
};

// A page draws the last page's backdrop fading out over its own: the layer
// holds it while it stays, and lets it go with it.
TEST_F(SettledLayer, APagesBackgroundFadeIsPartOfTheLayer) {
  Scene layered, plain;
  plain.layered = false;
  for (Scene* s : {&layered, &plain}) {
    s->view = fw::New<Page>(64, 64);
    s->view->SetBackdrop(Backdrop());
    for (int i = 0; i < 3; ++i) s->Add(0.0, true, 14.0 + 16 * i, 30);
  }
  auto old = rbgltest::SolidPicture(64, 64, fw::Color::RGB(250, 10, 200));
  struct Step {
    const char* name;
    std::function<void(SpritePage&)> change;
  } steps[] = {
      {"fading", [&](SpritePage& p) { p.FadeBackground(old); }},
      {"still fading", [](SpritePage&) {}},
      {"faded", [](SpritePage& p) { p.FadeBackground(nullptr); }},
      {"once more", [](SpritePage&) {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    for (Scene* s : {&layered, &plain}) step.change(static_cast<SpritePage&>(*s->view));
    const rbgltest::Drawn a = Paint(layered), b = Paint(plain);
    EXPECT_EQ(rbgltest::Differing(a, b, 0), 0);
  }
  // Drawn when the fade began and when it ended, and from the layer else.
  EXPECT_EQ(layered.sprites[0]->draws, 2);
  EXPECT_EQ(plain.sprites[0]->draws, 4);
}

// A page whose own painting step throws once asked to.
class ThrowingPage : public Page {
 public:
  using Page::Page;
  bool throwNow = false;
  int thrown = 0;

 protected:
  void Event_Paint(const fw::Ref<RBGL::RBGLGraphics>& g) override {
    if (private_in_paint_event() && throwNow) {
      ++thrown;
      throw std::runtime_error("the page's painting failed");
    }
    Page::Event_Paint(g);
  }
};

// The box of a hole that moved is drawn anew cut to that box; a Paint step
// that throws meanwhile leaves the scissor test and box as the painting
// found them, so that nothing drawn afterwards is cut to the hole's box.
TEST_F(SettledLayer, APaintThatThrowsInAHolesBoxLeavesTheScissorAsItWas) {
  Scene scene;
  const auto page = fw::New<ThrowingPage>(64, 64);
  scene.view = page;
  scene.view->SetBackdrop(Backdrop());
  scene.Add(-1.0, false, 14, 30);
  for (int i = 0; i < 5; ++i) scene.Add(0.0, true, 10.0 + 12 * i, 46);
  (void)Paint(scene);
  (void)Paint(scene);
  ASSERT_EQ(scene.sprites[1]->draws, 1) << "the second frame comes from the layer";
  scene.sprites[0]->X = 20;
  ctx->Bind();
  const fw::Ref<RBGL::RBGLGraphics> g = ctx->Graphics();
  g->Bind();
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "scissor on" : "scissor off");
    if (on) {
      glEnable(GL_SCISSOR_TEST);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    GLint before[4] = {}, after[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, before);
    page->throwNow = true;
    page->thrown = 0;
    EXPECT_THROW(scene.view->DrawInto(g, 0, 0), std::runtime_error);
    EXPECT_EQ(page->thrown, 1);
    glGetIntegerv(GL_SCISSOR_BOX, after);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, on);
    EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>(before, before + 4));
  }
  // And the next frame, the page painting again, is the frame without it.
  page->throwNow = false;
  glEnable(GL_SCISSOR_TEST);
  Scene plain;
  plain.layered = false;
  plain.view = fw::New<Page>(64, 64);
  plain.view->SetBackdrop(Backdrop());
  plain.Add(-1.0, false, 20, 30);
  for (int i = 0; i < 5; ++i) plain.Add(0.0, true, 10.0 + 12 * i, 46);
  EXPECT_EQ(rbgltest::Differing(Paint(scene), Paint(plain), 0), 0);
}

// Without an opaque backdrop what lies under the view would show through
// the layer: it is not kept, and every frame draws everything.
TEST_F(SettledLayer, NoLayerWithoutAnOpaqueBackdrop) {
  Scene scene;
  for (int i = 0; i < 2; ++i) scene.Add(0.0, true, 20.0 + 20 * i, 30);
  (void)Paint(scene);
  (void)Paint(scene);
  EXPECT_EQ(scene.sprites[0]->draws, 2);
  EXPECT_EQ(scene.sprites[1]->draws, 2);
}

// A frame begun as the canvas begins one: the clear is left out where the
// view's opaque backdrop covers everything it reaches. Every frame is the
// frame begun with a clear, pixel for pixel, though what lay in the
// framebuffer before differs (a colour no frame draws).
TEST_F(SettledLayer, AFrameLeavesOutOnlyAClearItsBackdropHides) {
  struct Frames {
    Scene scene;
    fw::Ref<RBGL::RBGLView> root = fw::New<RBGL::RBGLView>(64, 64);
  } helped, cleared;
  for (Frames* f : {&helped, &cleared}) {
    f->scene.view = fw::New<Page>(64, 64);
    f->scene.view->SetBackdrop(Backdrop());
    // The page is a child of a view that draws nothing, as in the game.
    f->root->AddView(f->scene.view);
    for (int i = 0; i < 3; ++i) f->scene.Add(0.0, true, 14.0 + 16 * i, 30);
    f->scene.Add(2.0, false, 30, 20);
  }
  // Before each frame the framebuffer holds magenta, which no frame draws;
  // a clear makes it black. Whether it was still there once the frame
  // began tells whether the clear was left out.
  auto frame = [&](Frames& f, bool helper, bool* clearedFirst) {
    ctx->Bind();
    GLfloat was[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, was);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(was[0], was[1], was[2], was[3]);
    const fw::Ref<RBGL::RBGLGraphics> g = ctx->Graphics();
    g->Bind();
    if (helper) {
      f.root->ClearBeforeDrawing(g, 0, 0);
    } else {
      RBGL::RBGLContext::Clear();
    }
    if (clearedFirst) {
      uint8_t pixel[4] = {};
      glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
      *clearedFirst = !(pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 255);
    }
    f.root->DrawInto(g, 0, 0);
    std::vector<uint8_t> pixels(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  };
  // Opaque but for its top rows.
  auto seeThrough = rbgltest::SolidPicture(64, 64, fw::Color::RGB(20, 200, 20));
  auto mask = rbgltest::SolidPicture(64, 64, fw::Color::RGB(0, 0, 0));
  mask->Graphics()->SetForeColor(fw::Color::RGB(128, 128, 128));
  mask->Graphics()->FillRectangle(0, 0, 64, 8);
  seeThrough->ApplyMask(mask);
  struct Step {
    const char* name;
    std::function<void(Frames&)> change;
    bool clearedFirst;
  } steps[] = {
      {"first frame: nothing known yet", [](Frames&) {}, true},
      {"again", [](Frames&) {}, false},
      {"a stain fades", [](Frames& f) { f.scene.sprites[1]->Opacity = 0.3; }, false},
      {"a backdrop with see-through rows", [&](Frames& f) { f.scene.view->SetBackdrop(seeThrough); }, true},
      {"and again", [](Frames&) {}, true},
      {"an opaque backdrop once more", [](Frames& f) { f.scene.view->SetBackdrop(Backdrop()); }, true},
      {"covered again", [](Frames&) {}, false},
      {"the page hidden", [](Frames& f) { f.scene.view->SetVisible(false); }, true},
      {"shown where it was", [](Frames& f) { f.scene.view->SetVisible(true); }, false},
      {"the page moved off a corner", [](Frames& f) { f.scene.view->SetLeft(6); }, true},
      {"and again", [](Frames&) {}, true},
      {"back in place", [](Frames& f) { f.scene.view->SetLeft(0); }, true},
      {"no backdrop", [](Frames& f) { f.scene.view->SetBackdrop(nullptr); }, true},
      {"and again", [](Frames&) {}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    for (Frames* f : {&helped, &cleared}) {
      step.change(*f);
      f->scene.view->Update(0.0);
    }
    bool clearedFirst = false;
    const std::vector<uint8_t> a = frame(helped, true, &clearedFirst);
    const std::vector<uint8_t> b = frame(cleared, false, nullptr);
    EXPECT_EQ(clearedFirst, step.clearedFirst);
    int differing = 0;
    for (std::size_t k = 0; k < a.size(); ++k) differing += a[k] != b[k];
    EXPECT_EQ(differing, 0);
  }
}

// A page whose painting never draws its backdrop (a bare SpritePage leaves
// its painting to subclasses) covers nothing, and every frame is cleared.
TEST_F(SettledLayer, APageThatDoesNotPaintItsBackdropIsCleared) {
  auto page = fw::New<SpritePage>(64, 64);
  page->SetBackdrop(Backdrop());
  for (int i = 0; i < 3; ++i) {
    ctx->Bind();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    const fw::Ref<RBGL::RBGLGraphics> g = ctx->Graphics();
    g->Bind();
    page->ClearBeforeDrawing(g, 0, 0);
    page->DrawInto(g, 0, 0);
    uint8_t pixel[4] = {};
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_FALSE(pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 255) << "frame " << i;
  }
}

}  // namespace
