// Frame time of drawing 2,000 textured 32 x 32 pictures into an offscreen
// 800 x 600 context through RBGLPicture::DrawInto, against the same quads
// drawn with plain immediate-mode GL calls. Run under Xvfb:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a ./build/bench/bench_rbgl [frames]

#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/Application.h"
#include "framework/Graphics.h"
#include "framework/Picture.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kDraws = 2000;
constexpr int kPictures = 16;
constexpr int kSide = 32;

struct Sprite {
  int picture;
  double x, y;
};

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  fw::Application app(argc, argv);

  auto ctx = RBGL::RBGLContext::Create(800, 600);
  auto g = ctx->Graphics();

  std::vector<fw::Ref<RBGL::RBGLPicture>> pictures;
  for (int i = 0; i < kPictures; ++i) {
    auto p = fw::New<fw::Picture>(kSide, kSide, 32);
    p->Graphics()->SetForeColor(fw::Color::HSV(i / double(kPictures), 0.8, 0.9));
    p->Graphics()->FillRectangle(4, 4, kSide - 8, kSide - 8);
    p->Mask(true)->SetPixel(0, 0, fw::Color::RGB(255, 255, 255));
    pictures.push_back(RBGL::RBGLPicture::From(p));
  }

  std::mt19937 rng(7);
  std::uniform_real_distribution<double> xs(0, 800 - kSide), ys(0, 600 - kSide);
  std::vector<Sprite> sprites;
  for (int i = 0; i < kDraws; ++i) sprites.push_back({i % kPictures, xs(rng), ys(rng)});

  auto libraryFrame = [&] {
    g->Bind();
    RBGL::RBGLContext::Clear();
    for (const Sprite& s : sprites) pictures[s.picture]->DrawInto(g, s.x, s.y);
    glFinish();
  };

  // Every texture exists after one library frame; the plain loop draws with
  // the very same texture names, filters and colour.
  libraryFrame();
  std::vector<GLuint> names;
  for (const auto& p : pictures) names.push_back(p->TexturesByContext().at(ctx->Handle()));

  auto plainFrame = [&] {
    g->Bind();
    RBGL::RBGLContext::Clear();
    glEnable(GL_TEXTURE_2D);
    for (const Sprite& s : sprites) {
      glBindTexture(GL_TEXTURE_2D, names[s.picture]);
      glBegin(GL_QUADS);
      glTexCoord2d(0, 0);
      glVertex2d(s.x, s.y);
      glTexCoord2d(1, 0);
      glVertex2d(s.x + kSide, s.y);
      glTexCoord2d(1, 1);
      glVertex2d(s.x + kSide, s.y + kSide);
      glTexCoord2d(0, 1);
      glVertex2d(s.x, s.y + kSide);
      glEnd();
    }
    glFinish();
    // The library must not trust its record of the bound texture after this.
    ctx->SetTexture(nullptr);
  };

  for (int i = 0; i < 10; ++i) {
    libraryFrame();
    plainFrame();
  }
  // Interleaved in blocks, so that both see the same machine load.
  double library = 0, plain = 0;
  const int block = 10;
  for (int done = 0; done < frames; done += block) {
    const int n = std::min(block, frames - done);
    double t0 = Seconds();
    for (int i = 0; i < n; ++i) libraryFrame();
    double t1 = Seconds();
    for (int i = 0; i < n; ++i) plainFrame();
    double t2 = Seconds();
    library += t1 - t0;
    plain += t2 - t1;
  }
  const double libMs = library * 1000.0 / frames, plainMs = plain * 1000.0 / frames;
  std::printf("frames: %d, %d pictures of %d x %d per frame, offscreen 800 x 600\n", frames, kDraws, kSide,
              kSide);
  std::printf("RBGLPicture::DrawInto: %.3f ms per frame\n", libMs);
  std::printf("plain immediate mode:  %.3f ms per frame\n", plainMs);
  std::printf("ratio: %.3f (limit 1.3)\n", libMs / plainMs);
  return libMs / plainMs <= 1.3 ? 0 : 1;
}
