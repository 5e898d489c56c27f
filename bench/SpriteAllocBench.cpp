// Heap allocations of the sprite draw path: 200 sprites with images drawn
// through their view into an 800 x 600 offscreen context, and the same
// sprites drawn one by one. Counts calls of operator new per frame and per
// sprite (what the frame loop asks of the allocator, whatever its speed).
//
// Run under Xvfb:  xvfb-run -a ./build/bench/bench_sprite_allocs [frames]

#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteView.h"

#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"

#include "framework/system/Application.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include "tests/common/CountingAllocator.h"
#include "tests/sprites/SpritesTestPeers.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using namespace RBGLSprites;

void Measure(int frames) {
  auto ctx = RBGL::RBGLContext::Create(800, 600);
  fw::Ref<RBGL::RBGLGraphics> g = ctx->Graphics();
  auto view = fw::New<RBGLSpriteView>(800, 600);
  auto picture = fw::New<fw::Picture>(32, 32);
  picture->Graphics()->SetForeColor(fw::Color::RGB(200, 40, 20));
  picture->Graphics()->FillRectangle(4, 4, 24, 24);
  std::mt19937 rng{3};
  std::uniform_real_distribution<double> xs(0, 800), ys(0, 600), turn(-3, 3);
  for (int i = 0; i < 200; ++i) {
    auto s = view->NewSprite(picture, static_cast<int64_t>(xs(rng)), static_cast<int64_t>(ys(rng)));
    s->Orientation = turn(rng);
    s->Opacity = 0.8;
  }
  view->Update(1.0 / 60.0);
  // Warm up: textures uploaded, caches filled.
  for (int i = 0; i < 5; ++i) view->DrawInto(g, 0, 0);
  glFinish();

  const long long before = veltanetest::NewCalls();
  for (int i = 0; i < frames; ++i) view->DrawInto(g, 0, 0);
  glFinish();
  const long long perFrame = (veltanetest::NewCalls() - before) / frames;

  const auto& sprites = RBGLSprites::RBGLSpriteViewTestPeer::private_sorted_sprites(*view);
  const long long before2 = veltanetest::NewCalls();
  for (int i = 0; i < frames; ++i)
    for (const auto& s : sprites) s->DrawInto(g, s->ScreenX(), s->ScreenY());
  glFinish();
  const double perSprite =
      static_cast<double>(veltanetest::NewCalls() - before2) / frames / static_cast<double>(sprites.size());
  std::printf("200 sprites drawn through their view: %lld allocations a frame; %.2f allocations a sprite drawn "
              "alone\n",
              perFrame, perSprite);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  fw::Application app(argc, argv);
  Measure(frames);
  return 0;
}
