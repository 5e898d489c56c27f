// Our sprite drawing against SFML's, as a yardstick: N textured sprites of
// one picture with alpha (a bug of 64 x 64, the size of the game's, and one
// of 16 x 16, where the fixed costs of a frame weigh more), each placed,
// turned and scaled from one seeded sequence and moved every frame, drawn
// into an 800 x 600 target of Mesa's software renderer.
//
// Each frame, every side: the sprites are moved (the same arithmetic, each
// side on its own copy of the same state), the whole target is cleared,
// every sprite is drawn, and glFinish waits for the renderer. No side
// presents. Ours draws the way a game screen does: a sprite view (no
// backdrop) holding RBGLSprites, drawn through the view's DrawInto after a
// canvas's erase; once into the context of a canvas in a window (as the
// game), once into an offscreen context (as the other drawing benchmarks),
// whose frame buffer is 1024 x 1024. SFML draws sf::Sprites into an
// sf::RenderTexture and ends with display() (which only marks its texture
// as changed). The sides run in turn in blocks in one process, each in its
// own GL context, so that a change in the machine's load falls on all alike.
//
// Two floors take their turns with them (bench/GLFloor.h), each in an
// offscreen context like ours: plain GL drawing the same textured quads
// (one texture of the same pixels, filtered linearly, placed, turned and
// scaled on the CPU, blended and alpha-tested as ours), and one full-screen
// textured quad, what covering the target once costs this renderer here.
//
// Prints, for N = 250 and 2000 at each size, the medians of wall-clock and
// process CPU time per frame (the renderer's threads included), the ranges
// of the block medians, and the ratios ours / SFML; then the pixels each
// side covered in a frame of the same state, as a check that all drew the
// same scene.
//
// Run under Xvfb:  xvfb-run -a ./build/bench/bench_sprites_vs_sfml [frames per block] [blocks]

#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteView.h"

#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"

#include "framework/system/Application.h"
#include "framework/controls/Canvas.h"
#include "framework/graphics/Picture.h"
#include "framework/controls/Window.h"

#include <SFML/Graphics.hpp>

#include <GL/gl.h>

#include "bench/BenchClock.h"
#include "GLFloor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

using RBGLSprites::RBGLSprite;
using RBGLSprites::RBGLSpriteView;

constexpr int kWidth = 800, kHeight = 600;
constexpr double kPi = 3.14159265358979323846;

double WallMicros() { return veltanebench::WallSeconds() * 1e6; }
double CpuMicros() { return veltanebench::CpuSeconds() * 1e6; }

// A bug seen from above, side x side RGBA, transparent around it: an oval
// body, a head and six legs, soft at the edges.
std::vector<uint8_t> BugPixels(int side) {
  std::vector<uint8_t> rgba(static_cast<size_t>(side * side * 4), 0);
  const double u = side / 64.0;
  auto put = [&rgba, side](int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= side || y >= side) return;
    uint8_t* p = &rgba[static_cast<size_t>((y * side + x) * 4)];
    p[0] = r, p[1] = g, p[2] = b, p[3] = std::max(p[3], a);
  };
  for (int leg = 0; leg < 6; ++leg) {
    const double y0 = 22 + (leg / 2) * 9, dir = leg % 2 ? 1 : -1;
    for (int k = 0; k < 16; ++k)
      put(static_cast<int>(u * (32 + dir * (10 + k))), static_cast<int>(u * (y0 + k / 3)), 40, 25, 15, 255);
  }
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double px = (x + 0.5) / u, py = (y + 0.5) / u;
      const double bx = (px - 32) / 13, by = (py - 36) / 22;
      const double hx = (px - 32) / 8, hy = (py - 11) / 7;
      const double body = bx * bx + by * by, head = hx * hx + hy * hy;
      if (body < 1.0) {
        const auto a = static_cast<uint8_t>(std::min(255.0, (1.0 - body) * 1200.0));
        put(x, y, static_cast<uint8_t>(150 - 60 * body), 60, 30, a);
      } else if (head < 1.0) {
        const auto a = static_cast<uint8_t>(std::min(255.0, (1.0 - head) * 1200.0));
        put(x, y, 30, 30, 30, a);
      }
    }
  }
  return rgba;
}

// The same pixels as a framework picture: colours, and a mask whose grey is
// 255 minus the alpha.
fw::Ref<fw::Picture> BugPicture(const std::vector<uint8_t>& rgba, int side) {
  auto picture = fw::New<fw::Picture>(side, side);
  auto mask = fw::New<fw::Picture>(side, side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const uint8_t* p = &rgba[static_cast<size_t>((y * side + x) * 4)];
      picture->SetPixel(x, y, fw::Color::RGB(p[0], p[1], p[2]));
      const auto grey = static_cast<uint8_t>(255 - p[3]);
      mask->SetPixel(x, y, fw::Color::RGB(grey, grey, grey));
    }
  }
  picture->ApplyMask(mask);
  return picture;
}

// Where each sprite is: drawn from one seeded sequence, moved every frame.
struct Place {
  double x, y, vx, vy, turn, spin, scale, phase;
};

std::vector<Place> Places(int n) {
  std::mt19937 rng(45);
  std::uniform_real_distribution<double> xs(0, kWidth), ys(0, kHeight), v(-2, 2), turn(-kPi, kPi),
      spin(-0.05, 0.05), scale(0.7, 1.3), phase(0, 2 * kPi);
  std::vector<Place> places(static_cast<size_t>(n));
  for (Place& p : places) p = {xs(rng), ys(rng), v(rng), v(rng), turn(rng), spin(rng), scale(rng), phase(rng)};
  return places;
}

void Move(std::vector<Place>& places) {
  for (Place& p : places) {
    p.x = std::fmod(p.x + p.vx + kWidth, kWidth);
    p.y = std::fmod(p.y + p.vy + kHeight, kHeight);
    p.turn += p.spin;
    p.phase += 0.05;
  }
}

double ScaleOf(const Place& p) { return p.scale * (1.0 + 0.1 * std::sin(p.phase)); }

// Our side: a sprite view holding RBGLSprites of the picture, drawn through
// the view's DrawInto.
class Ours {
 public:
  // On a canvas: a canvas of the target's size in a window, as the game's
  // screens draw, whose frame buffer is exactly that size. Offscreen: an
  // offscreen context, as the other drawing benchmarks use, whose frame
  // buffer has its sides rounded up to powers of two (1024 x 1024 here),
  // with the alpha test the game's contexts switch on.
  Ours(const fw::Ref<fw::Picture>& bug, int n, bool onCanvas) {
    if (onCanvas) {
      window_->SetSize(kWidth, kHeight);
      canvas_ = fw::New<fw::Canvas>(window_);
      canvas_->SetBounds(0, 0, kWidth, kHeight);
      ctx_ = RBGL::RBGLContext::Create(canvas_);
    } else {
      ctx_ = RBGL::RBGLContext::Create(kWidth, kHeight);
      ctx_->Enable(RBGL::RBGLFeature::AlphaTest, true);
      glAlphaFunc(GL_GREATER, 0.0f);
    }
    // Black, as a sprite surface clears.
    ctx_->SetClearColor(RBGL::RBGLColor(0, 0, 0, 255));
    for (int i = 0; i < n; ++i) {
      auto s = fw::New<RBGLSprite>();
      s->SetImage(bug);
      s->SetCentered(true);
      view_->Attach(s);
      sprites_.push_back(s);
    }
    ctx_->UnBind();
  }

  void Frame(const std::vector<Place>& places) {
    for (size_t i = 0; i < sprites_.size(); ++i) {
      RBGLSprite& s = *sprites_[i];
      const Place& p = places[i];
      s.X = p.x;
      s.Y = p.y;
      s.Orientation = p.turn;
      s.ScaleX = s.ScaleY = ScaleOf(p);
    }
    // A canvas's refresh without its present: a drawing target of the whole
    // context (made current, so the clear is not held to the last clip), the
    // erase, the view.
    const fw::Ref<RBGL::RBGLGraphics> g = ctx_->Graphics();
    RBGL::RBGLContext::Clear();
    view_->DrawInto(g, 0, 0);
    glFinish();
  }

  void Begin() { ctx_->Bind(); }
  void End() { ctx_->UnBind(); }

  int64_t Covered() {
    ctx_->Bind();
    const int64_t w = ctx_->Width(), h = ctx_->Height();
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int64_t covered = 0;
    for (size_t k = 0; k < rgba.size(); k += 4) covered += (rgba[k] | rgba[k + 1] | rgba[k + 2]) != 0;
    return covered;
  }

 private:
  fw::Ref<fw::Window> window_ = fw::New<fw::Window>();
  fw::Ref<fw::Canvas> canvas_;
  fw::Ref<RBGL::RBGLContext> ctx_;
  fw::Ref<RBGLSpriteView> view_ = fw::New<RBGLSpriteView>(kWidth, kHeight);
  std::vector<fw::Ref<RBGLSprite>> sprites_;
};

struct Sfml {
  // SFML keeps its own record of the current GL context and binds only when
  // that record says another is current; the context is made current and
  // released here explicitly, so that Qt's context, current in between,
  // is never taken for SFML's.
  sf::Context context;
  sf::RenderTexture target;
  sf::Texture texture;
  std::vector<sf::Sprite> sprites;

  Sfml(const std::vector<uint8_t>& rgba, int side, int n) {
    if (!target.create(kWidth, kHeight)) {
      std::fprintf(stderr, "SFML could not make its render texture\n");
      std::exit(1);
    }
    sf::Image image;
    image.create(side, side, rgba.data());
    texture.loadFromImage(image);
    texture.setSmooth(true);
    sprites.assign(static_cast<size_t>(n), sf::Sprite(texture));
    for (sf::Sprite& s : sprites) s.setOrigin(side / 2.0f, side / 2.0f);
    End();
  }

  void Frame(const std::vector<Place>& places) {
    for (size_t i = 0; i < sprites.size(); ++i) {
      const Place& p = places[i];
      const auto scale = static_cast<float>(ScaleOf(p));
      sprites[i].setPosition(static_cast<float>(p.x), static_cast<float>(p.y));
      sprites[i].setRotation(static_cast<float>(p.turn * 180.0 / kPi));
      sprites[i].setScale(scale, scale);
    }
    target.clear(sf::Color::Black);
    for (const sf::Sprite& s : sprites) target.draw(s);
    target.display();
    glFinish();
  }

  void Begin() {
    (void)context.setActive(true);
    (void)target.setActive(true);
  }
  void End() {
    (void)target.setActive(false);
    (void)context.setActive(false);
  }

  int64_t Covered() {
    const sf::Image shot = target.getTexture().copyToImage();
    const sf::Uint8* px = shot.getPixelsPtr();
    int64_t covered = 0;
    for (size_t k = 0; k < static_cast<size_t>(kWidth * kHeight * 4); k += 4)
      covered += (px[k] | px[k + 1] | px[k + 2]) != 0;
    return covered;
  }
};

// The floors: the same sprites as plain quads on one texture of the same
// pixels, in an offscreen context with the states ours draws with; with no
// sprites, one full-screen textured quad.
class Plain {
 public:
  Plain(const std::vector<uint8_t>& rgba, int side, int n) : side_(side), n_(n) {
    ctx_->Enable(RBGL::RBGLFeature::AlphaTest, true);
    glAlphaFunc(GL_GREATER, 0.0f);
    ctx_->SetClearColor(RBGL::RBGLColor(0, 0, 0, 255));
    ctx_->Graphics()->Bind();
    const benchfloor::KeptState kept;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (n == 0) screen_ = std::make_unique<benchfloor::FullScreenQuad>(kWidth, kHeight);
    ctx_->UnBind();
  }

  void Frame(const std::vector<Place>& places) {
    const fw::Ref<RBGL::RBGLGraphics> g = ctx_->Graphics();
    g->Bind();
    RBGL::RBGLContext::Clear();
    if (screen_) {
      screen_->Draw();
    } else {
      quads_.clear();
      const double half = side_ / 2.0;
      for (int i = 0; i < n_; ++i) {
        const Place& p = places[static_cast<size_t>(i)];
        const double scale = ScaleOf(p);
        quads_.push_back(benchfloor::Placed(texture_, p.x, p.y, -half, -half, side_, side_, p.turn, scale, scale));
      }
      benchfloor::DrawQuads(quads_);
    }
    glFinish();
  }

  void Begin() { ctx_->Bind(); }
  void End() { ctx_->UnBind(); }

 private:
  fw::Ref<RBGL::RBGLContext> ctx_ = RBGL::RBGLContext::Create(kWidth, kHeight);
  int side_, n_;
  GLuint texture_ = 0;
  std::unique_ptr<benchfloor::FullScreenQuad> screen_;
  std::vector<benchfloor::Quad> quads_;
};

struct Times {
  std::vector<double> wall, cpu, blockWall;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename Side>
void Block(Side& side, std::vector<Place>& places, int frames, Times& t) {
  side.Begin();
  std::vector<double> wall;
  for (int f = -5; f < frames; ++f) {
    Move(places);
    const double w0 = WallMicros(), c0 = CpuMicros();
    side.Frame(places);
    const double w1 = WallMicros(), c1 = CpuMicros();
    if (f < 0) continue;
    wall.push_back(w1 - w0);
    t.wall.push_back(w1 - w0);
    t.cpu.push_back(c1 - c0);
  }
  side.End();
  t.blockWall.push_back(Median(wall));
}

template <typename Side>
int64_t CoveredAt(Side& side, const std::vector<Place>& places) {
  side.Begin();
  side.Frame(places);
  const int64_t covered = side.Covered();
  side.End();
  return covered;
}

void Compare(int side, int n, int frames, int blocks) {
  const std::vector<uint8_t> rgba = BugPixels(side);
  const fw::Ref<fw::Picture> bug = BugPicture(rgba, side);
  Ours onCanvas(bug, n, true), offscreen(bug, n, false);
  Sfml sfml(rgba, side, n);
  Plain plain(rgba, side, n), screen(rgba, side, 0);
  std::vector<Place> canvasPlaces = Places(n), offscreenPlaces = Places(n), sfmlPlaces = Places(n),
                     plainPlaces = Places(n), screenPlaces = Places(n);
  Times a, b, c, d, e;
  for (int k = 0; k < blocks; ++k) {
    // Each side opens a round in turn.
    for (int j = 0; j < 5; ++j) {
      switch ((k + j) % 5) {
        case 0: Block(onCanvas, canvasPlaces, frames, a); break;
        case 1: Block(offscreen, offscreenPlaces, frames, b); break;
        case 2: Block(sfml, sfmlPlaces, frames, c); break;
        case 3: Block(plain, plainPlaces, frames, d); break;
        default: Block(screen, screenPlaces, frames, e); break;
      }
    }
  }
  const double sw = Median(c.wall), sc = Median(c.cpu);
  std::printf("%d sprites of %d x %d, %d blocks of %d frames a side:\n", n, side, side, blocks, frames);
  auto line = [sw, sc](const char* what, const Times& t) {
    std::vector<double> blockWall = t.blockWall;
    std::sort(blockWall.begin(), blockWall.end());
    const double w = Median(t.wall), cpu = Median(t.cpu);
    std::printf("  %-15s median %8.1f us wall (blocks %.0f-%.0f), median %8.1f us cpu; ours/SFML %.2fx wall, %.2fx cpu\n",
                what, w, blockWall.front(), blockWall.back(), cpu, w / sw, cpu / sc);
  };
  line("ours, canvas", a);
  line("ours, offscreen", b);
  line("SFML", c);
  line("plain GL", d);
  line("full screen", e);
  std::printf("  ours offscreen / plain GL %.2fx wall, %.2fx cpu; ours offscreen / full-screen quad %.2fx wall\n",
              Median(b.wall) / Median(d.wall), Median(b.cpu) / Median(d.cpu), Median(b.wall) / Median(e.wall));

  // One more frame of the same state on every side, compared by coverage.
  const std::vector<Place> same = Places(n);
  const int64_t x = CoveredAt(onCanvas, same), y = CoveredAt(offscreen, same), z = CoveredAt(sfml, same);
  std::printf("  pixels covered in one frame: ours %lld on the canvas, %lld offscreen; SFML %lld\n",
              static_cast<long long>(x), static_cast<long long>(y), static_cast<long long>(z));
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const int blocks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  fw::Application app(argc, argv);
  std::printf("textured sprites of one picture, turned and scaled, moved every frame, 800 x 600, LP_NUM_THREADS=%s;\n"
              "each frame: move, clear the whole target, draw all, glFinish; no present on any side\n",
              std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "(unset)");
  for (const int side : {64, 16})
    for (const int n : {250, 2000}) Compare(side, n, frames, blocks);
  return 0;
}
