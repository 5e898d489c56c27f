// The sprite engine's frame with drawing: a page with a tiled backdrop, 40
// animated sprites in two collision groups that collide as they cross, and
// 200 fading effect sprites that close themselves and are replaced, drawn
// into an 800 x 600 offscreen context (Mesa's software renderer under Xvfb).
// Reports microseconds per frame step (animations, collisions) and per drawn
// frame (backdrop, sprites, finished by glFinish so the renderer's work is
// counted). The game needs the whole frame well under 16 ms. Each drawn
// frame is followed by its floors (bench/GLFloor.h): one full-screen
// textured quad for the backdrop and every sprite of the frame as one plain
// textured quad, in order, tint and opacity; and the full-screen quad alone.
// Their ratios hold from one host to another where the times do not.
//
// Run under Xvfb:  xvfb-run -a ./build/bench/bench_sprites_draw [frames]

#include "bench/BenchClock.h"
#include "sprites/RBGLSprite.h"
#include "sprites/SpritePage.h"

#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/system/Application.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include <GL/gl.h>

#include "GLFloor.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace RBGLSprites;

using veltanebench::Seconds;

fw::Ref<fw::Picture> Bug(int shade) {
  // White around a dark body: traced into boxes as white-transparent.
  auto p = fw::New<fw::Picture>(32, 32);
  p->Graphics()->SetForeColor(fw::Color::RGB(static_cast<uint8_t>(shade), 40, 20));
  // A rough body: a cross of two bars and a head.
  p->Graphics()->FillRectangle(8, 4, 16, 24);
  p->Graphics()->FillRectangle(4, 10, 24, 12);
  p->Graphics()->FillRectangle(12, 0, 8, 4);
  return p;
}

struct Scene {
  fw::Ref<SpritePage> page = fw::New<SpritePage>(800, 600);
  std::mt19937 rng{11};
  std::vector<fw::Ref<fw::Picture>> bugs;
  fw::Ref<fw::Picture> spark = fw::New<fw::Picture>(8, 8);
  int64_t collisions = 0;

  Scene() {
    auto backdrop = fw::New<fw::Picture>(256, 256);
    backdrop->Graphics()->SetForeColor(fw::Color::RGB(30, 90, 40));
    backdrop->Graphics()->FillRectangle(0, 0, 256, 256);
    backdrop->Graphics()->SetForeColor(fw::Color::RGB(60, 120, 60));
    backdrop->Graphics()->FillRectangle(40, 40, 120, 90);
    page->SetBackdrop(backdrop);
    page->TileWidth = 0;
    page->FadeBackground(backdrop);
    spark->Graphics()->SetForeColor(fw::Color::RGB(255, 200, 0));
    spark->Graphics()->FillRectangle(0, 0, 8, 8);
    for (int i = 0; i < 4; ++i) bugs.push_back(Bug(60 * i));

    std::uniform_real_distribution<double> xs(0, 800), ys(0, 600);
    for (int i = 0; i < 40; ++i) {
      auto s = fw::New<RBGLSprite>();
      s->SetImage(bugs[static_cast<size_t>(i) % bugs.size()], false);
      s->SetCentered(true);
      s->X = xs(rng);
      s->Y = ys(rng);
      s->SetGroup(i % 2 ? 1 : 2);
      s->Collision = [this](const fw::Ref<RBGLSprite>&) { ++collisions; };
      RBGLSprite* raw = s.get();
      s->Action = [this, raw](const fw::Variant&) {
        std::uniform_real_distribution<double> tx(0, 800), ty(0, 600), turn(-3, 3);
        raw->Animate(1.2, {"X", tx(rng), "Y", ty(rng), "Orientation", turn(rng)});
        raw->QueueAnimation(0.3, {"Scale", 1.3});
        raw->QueueAnimation(0.3, {"Scale", 1.0, "Tint", fw::Color::RGB(255, 200, 200)});
        return true;
      };
      s->SetTimer(0.5 + 0.02 * i, i);
      page->Attach(s);
    }
    for (int i = 0; i < 200; ++i) AddEffect();
  }

  void AddEffect() {
    std::uniform_real_distribution<double> xs(0, 800), ys(0, 600), life(0.3, 1.5);
    auto e = fw::New<RBGLSprite>();
    e->X = xs(rng);
    e->Y = ys(rng);
    e->Priority = 10;
    e->SetImage(spark);
    RBGLSprite* raw = e.get();
    e->NextFrame = [raw](double dt) { raw->Y -= 40 * dt; };
    e->FadeOut(life(rng), true);
    e->SetTimer(10, 0);
    // Closed by its fade: a new one takes its place in the next step.
    e->Action = [](const fw::Variant&) { return true; };
    page->Attach(e);
  }
};

void Measure(int frames) {
  auto ctx = RBGL::RBGLContext::Create(800, 600);
  fw::Ref<RBGL::RBGLGraphics> g = ctx->Graphics();
  Scene scene;
  g->Bind();
  const benchfloor::FullScreenQuad screenQuad(800, 600);
  // The frame's sprites as plain quads, the backdrop as the full-screen
  // quad under them.
  auto floorQuads = [&] {
    std::vector<benchfloor::Quad> quads;
    std::vector<fw::Ref<RBGLSprite>> sprites = scene.page->FindSprites(-4000, -4000, 8800, 8600);
    for (auto k = sprites.rbegin(); k != sprites.rend(); ++k) {
      const RBGLSprite& s = **k;
      if (!s.Image() || !(s.Opacity > 0.0)) continue;
      const fw::Ref<RBGL::RBGLPicture> p = RBGL::RBGLPicture::From(s.Image());
      const auto texture = p->TexturesByContext().find(ctx->Handle());
      if (texture == p->TexturesByContext().end()) continue;
      benchfloor::Quad q = benchfloor::Placed(texture->second, s.ScreenX(), s.ScreenY(), s.OffsetX(), s.OffsetY(),
                                              static_cast<double>(s.Width()), static_cast<double>(s.Height()),
                                              s.Orientation, s.ScaleX, s.ScaleY);
      q.s1 = static_cast<float>(static_cast<double>(p->Width()) / static_cast<double>(p->ActualWidth()));
      q.t1 = static_cast<float>(static_cast<double>(p->Height()) / static_cast<double>(p->ActualHeight()));
      const RBGL::RBGLColor tint = s.Tint();
      q.r = static_cast<uint8_t>(tint.Red()), q.g = static_cast<uint8_t>(tint.Green());
      q.b = static_cast<uint8_t>(tint.Blue());
      q.a = static_cast<uint8_t>(std::lround(255.0 * std::clamp(s.Opacity, 0.0, 1.0)));
      quads.push_back(q);
    }
    return quads;
  };
  auto timed = [](auto&& draw) {
    const double t0 = Seconds();
    RBGL::RBGLContext::Clear();
    draw();
    glFinish();
    return (Seconds() - t0) * 1e6;
  };
  std::vector<double> steps, draws, floors, screens;
  for (int i = -60; i < frames; ++i) {
    const int64_t before = scene.page->SpriteCount();
    const double t0 = Seconds();
    scene.page->Update(1.0 / 60.0);
    const double t1 = Seconds();
    ctx->Bind();
    RBGL::RBGLContext::Clear();
    scene.page->DrawInto(g, 0, 0);
    glFinish();
    const double t2 = Seconds();
    const std::vector<benchfloor::Quad> quads = floorQuads();
    g->Bind();
    const double floor = timed([&] {
      screenQuad.Draw();
      benchfloor::DrawQuads(quads);
    });
    const double screen = timed([&] { screenQuad.Draw(); });
    // Keep 200 effects alive.
    for (int64_t k = scene.page->SpriteCount(); k < before; ++k) scene.AddEffect();
    if (i < 0) continue;
    steps.push_back((t1 - t0) * 1e6);
    draws.push_back((t2 - t1) * 1e6);
    floors.push_back(floor);
    screens.push_back(screen);
  }
  auto report = [frames](const char* what, std::vector<double>& t) {
    std::sort(t.begin(), t.end());
    double sum = 0;
    for (double v : t) sum += v;
    std::printf("%s: mean %.1f us, median %.1f us, p99 %.1f us over %d frames\n", what, sum / frames,
                t[t.size() / 2], t[t.size() * 99 / 100], frames);
  };
  std::printf("page with a tiled backdrop, 40 animated colliding sprites, 200 effect sprites, 800 x 600\n");
  report("frame step", steps);
  report("drawn frame", draws);
  report("floor: quads", floors);
  report("floor: screen", screens);
  std::printf("ratios of the medians: drawn frame / quads %.2f, drawn frame / screen %.2f\n",
              draws[draws.size() / 2] / floors[floors.size() / 2], draws[draws.size() / 2] / screens[screens.size() / 2]);
  std::printf("collision events: %lld\n", static_cast<long long>(scene.collisions));
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
  fw::Application app(argc, argv);
  Measure(frames);
  return 0;
}
