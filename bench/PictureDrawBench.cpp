// Frame time of drawing 2,000 textured 32 x 32 pictures into an offscreen
// 800 x 600 context through RBGLPicture::DrawInto, against the same quads
// drawn with plain immediate-mode GL calls; then the same pictures each turned
// by its own angle (the Orientation option), against plain quads turned with
// the matrix. Prints the median frame of each, and the ratio of the
// library's to one full-screen textured quad's (bench/GLFloor.h), timed in
// turn with them. Run under Xvfb:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a ./build/bench/bench_rbgl [frames]

#include "bench/BenchClock.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/system/Application.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include <GL/gl.h>

#include "GLFloor.h"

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
  double x, y, turn;
};

using veltanebench::Seconds;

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
  std::uniform_real_distribution<double> xs(0, 800 - kSide), ys(0, 600 - kSide), turns(-3.1, 3.1);
  std::vector<Sprite> sprites;
  for (int i = 0; i < kDraws; ++i) sprites.push_back({i % kPictures, xs(rng), ys(rng), turns(rng)});

  bool turned = false;
  auto libraryFrame = [&] {
    g->Bind();
    RBGL::RBGLContext::Clear();
    if (turned) {
      for (const Sprite& s : sprites) pictures[s.picture]->DrawInto(g, s.x, s.y, {fw::Variant(s.turn)});
    } else {
      for (const Sprite& s : sprites) pictures[s.picture]->DrawInto(g, s.x, s.y);
    }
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
      if (turned) {
        glPushMatrix();
        glTranslated(s.x + kSide / 2, s.y + kSide / 2, 0);
        glRotated(s.turn * 57.2957795, 0, 0, 1);
        glTranslated(-(s.x + kSide / 2), -(s.y + kSide / 2), 0);
      }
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
      if (turned) glPopMatrix();
    }
    glFinish();
    // The library must not trust its record of the bound texture after this.
    ctx->SetTexture(nullptr);
  };

  g->Bind();
  const benchfloor::FullScreenQuad screenQuad(800, 600);
  auto screenFrame = [&] {
    g->Bind();
    RBGL::RBGLContext::Clear();
    screenQuad.Draw();
    glFinish();
  };

  // Interleaved in blocks, so that all see the same machine load; the
  // median is of the blocks' frame times.
  auto measure = [&](const char* what) {
    for (int i = 0; i < 10; ++i) {
      libraryFrame();
      plainFrame();
    }
    std::vector<double> library, plain, screen;
    const int block = 10;
    for (int done = 0; done < frames; done += block) {
      const int n = std::min(block, frames - done);
      double t0 = Seconds();
      for (int i = 0; i < n; ++i) libraryFrame();
      double t1 = Seconds();
      for (int i = 0; i < n; ++i) plainFrame();
      double t2 = Seconds();
      for (int i = 0; i < n; ++i) screenFrame();
      double t3 = Seconds();
      library.push_back((t1 - t0) * 1000.0 / n);
      plain.push_back((t2 - t1) * 1000.0 / n);
      screen.push_back((t3 - t2) * 1000.0 / n);
    }
    std::sort(library.begin(), library.end());
    std::sort(plain.begin(), plain.end());
    std::sort(screen.begin(), screen.end());
    const double libMs = library[library.size() / 2], plainMs = plain[plain.size() / 2];
    const double screenMs = screen[screen.size() / 2];
    std::printf("%s, RBGLPicture::DrawInto: median %.3f ms per frame\n", what, libMs);
    std::printf("%s, plain immediate mode:  median %.3f ms per frame\n", what, plainMs);
    std::printf("%s, one full-screen quad:  median %.3f ms per frame\n", what, screenMs);
    std::printf("%s, ratio: %.3f (limit 1.3), to the full-screen quad %.2f\n", what, libMs / plainMs,
                libMs / screenMs);
    return libMs / plainMs;
  };
  std::printf("frames: %d, %d pictures of %d x %d per frame, offscreen 800 x 600\n", frames, kDraws, kSide,
              kSide);
  const double straight = measure("straight");
  turned = true;
  measure("turned");
  return straight <= 1.3 ? 0 : 1;
}
