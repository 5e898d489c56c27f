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

int FramesFrom(int argc, char** argv) { return argc > 1 ? std::max(1, std::atoi(argv[1])) : 200; }

std::vector<fw::Ref<RBGL::RBGLPicture>> MakePictures() {
  std::vector<fw::Ref<RBGL::RBGLPicture>> pictures;
  for (int i = 0; i < kPictures; ++i) {
    auto p = fw::New<fw::Picture>(kSide, kSide, 32);
    p->Graphics()->SetForeColor(fw::Color::HSV(i / double(kPictures), 0.8, 0.9));
    p->Graphics()->FillRectangle(4, 4, kSide - 8, kSide - 8);
    p->Mask(true)->SetPixel(0, 0, fw::Color::RGB(255, 255, 255));
    pictures.push_back(RBGL::RBGLPicture::From(p));
  }
  return pictures;
}

std::vector<Sprite> ScatterSprites() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> xs(0, 800 - kSide), ys(0, 600 - kSide), turns(-3.1, 3.1);
  std::vector<Sprite> sprites;
  for (int i = 0; i < kDraws; ++i) sprites.push_back({i % kPictures, xs(rng), ys(rng), turns(rng)});
  return sprites;
}

// The three kinds of frame, drawn into the same offscreen context.
struct Frames {
  const fw::Ref<RBGL::RBGLContext>& ctx;
  const fw::Ref<RBGL::RBGLGraphics>& g;
  const std::vector<fw::Ref<RBGL::RBGLPicture>>& pictures;
  const std::vector<Sprite>& sprites;
  std::vector<GLuint> names{};
  const benchfloor::FullScreenQuad* screenQuad = nullptr;
  bool turned = false;

  void Library() {
    g->Bind();
    RBGL::RBGLContext::Clear();
    if (turned) {
      for (const Sprite& s : sprites) pictures[s.picture]->DrawInto(g, s.x, s.y, {fw::Variant(s.turn)});
    } else {
      for (const Sprite& s : sprites) pictures[s.picture]->DrawInto(g, s.x, s.y);
    }
    glFinish();
  }

  void Plain() {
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
  }

  void Screen() {
    g->Bind();
    RBGL::RBGLContext::Clear();
    screenQuad->Draw();
    glFinish();
  }
};

double MedianOf(std::vector<double>& t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Interleaved in blocks, so that all see the same machine load; the
// median is of the blocks' frame times.
double Measure(Frames& draw, int frames, const char* what) {
  for (int i = 0; i < 10; ++i) {
    draw.Library();
    draw.Plain();
  }
  std::vector<double> library, plain, screen;
  const int block = 10;
  for (int done = 0; done < frames; done += block) {
    const int n = std::min(block, frames - done);
    double t0 = Seconds();
    for (int i = 0; i < n; ++i) draw.Library();
    double t1 = Seconds();
    for (int i = 0; i < n; ++i) draw.Plain();
    double t2 = Seconds();
    for (int i = 0; i < n; ++i) draw.Screen();
    double t3 = Seconds();
    library.push_back((t1 - t0) * 1000.0 / n);
    plain.push_back((t2 - t1) * 1000.0 / n);
    screen.push_back((t3 - t2) * 1000.0 / n);
  }
  const double libMs = MedianOf(library), plainMs = MedianOf(plain);
  const double screenMs = MedianOf(screen);
  std::printf("%s, RBGLPicture::DrawInto: median %.3f ms per frame\n", what, libMs);
  std::printf("%s, plain immediate mode:  median %.3f ms per frame\n", what, plainMs);
  std::printf("%s, one full-screen quad:  median %.3f ms per frame\n", what, screenMs);
  std::printf("%s, ratio: %.3f (limit 1.3), to the full-screen quad %.2f\n", what, libMs / plainMs,
              libMs / screenMs);
  return libMs / plainMs;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = FramesFrom(argc, argv);
  fw::Application app(argc, argv);

  auto ctx = RBGL::RBGLContext::Create(800, 600);
  auto g = ctx->Graphics();
  const std::vector<fw::Ref<RBGL::RBGLPicture>> pictures = MakePictures();
  const std::vector<Sprite> sprites = ScatterSprites();
  Frames draw{ctx, g, pictures, sprites};

  // Every texture exists after one library frame; the plain loop draws with
  // the very same texture names, filters and colour.
  draw.Library();
  for (const auto& p : pictures) draw.names.push_back(p->TexturesByContext().at(ctx->Handle()));

  g->Bind();
  const benchfloor::FullScreenQuad screenQuad(800, 600);
  draw.screenQuad = &screenQuad;

  std::printf("frames: %d, %d pictures of %d x %d per frame, offscreen 800 x 600\n", frames, kDraws, kSide,
              kSide);
  const double straight = Measure(draw, frames, "straight");
  draw.turned = true;
  Measure(draw, frames, "turned");
  return straight <= 1.3 ? 0 : 1;
}
