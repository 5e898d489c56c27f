// A full wave on the real play screen with the real content: the level with
// a boss, 40 bugs in flight, 200 effect sprites (splats, smears, smoke), the
// arm, the weapon cursor and the heads-up display, stepped and drawn at
// 800 x 600 into an offscreen context on Mesa's software renderer with two
// renderer threads, as on a two-core machine. Reports microseconds per frame
// for the step (frame rules, bugs, effects, collisions, and the wait for the
// settled layer, put back into the frame on a thread of its own meanwhile),
// for the drawing (finished by glFinish) and for both together: median and
// 99th percentile.
// The game needs the median of the whole frame under 4 ms, a quarter of a
// 60 Hz frame. After the run the parts of the drawing are timed on their
// own: the level's backdrop, an opaque picture of the same size (so the
// renderer's fill rate can be told from the picture), the display and the
// effects, these also at one shared opacity.
//
// Each frame of the wave is followed, in turn, by two floors drawn into the
// same target (bench/GLFloor.h): the level's backdrop and every sprite of
// that frame as one textured quad each, whole, in their order, colour and
// opacity, with plain GL (the HUD's text is left out); and one full-screen
// textured quad. The ratios of the frame's drawing to them hold from one
// host to another where the times do not.
//
// Run under Xvfb:  xvfb-run -a ./build/bench/bench_game [frames] [last-frame.png]
// VELTANE_BENCH_CPU=1 reports CPU time in place of wall-clock time.

#include "bench/BenchClock.h"
#include "game/combat/Boss.h"
#include "game/combat/Level.h"
#include "game/combat/Levels.h"
#include "game/combat/Powerups.h"
#include "game/combat/Weapons.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"
#include "game/enemies/Bugs.h"
#include "game/enemies/Smear.h"
#include "game/enemies/Smoke.h"
#include "game/enemies/Splat.h"
#include "game/play/Catalogues.h"
#include "game/play/GameScreen.h"
#include "game/play/HUD.h"
#include "game/play/Screens.h"
#include "game/screens/Score.h"

#include "sprites/RBGLSpriteView.h"

#include "rbgl/RBGLPicture.h"

#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"

#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Random.h"

#include "GLFloor.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Veltane;

// Wall-clock seconds; with VELTANE_BENCH_CPU set, the CPU seconds of the
// whole process instead (the renderer's threads included), which a busy
// shared machine disturbs far less when comparing two builds.
using veltanebench::Seconds;

struct Wave {
  fw::Ref<GameScreen> screen;
  std::vector<fw::Ref<Bug>> templates;
  std::vector<fw::Ref<RBGLSprites::RBGLSprite>> effects;
  fw::Random random{3};
  int64_t made = 0;
  // 40 and 200 unless the environment asks for others, to see where the
  // time goes (VELTANE_BENCH_BUGS, VELTANE_BENCH_EFFECTS).
  int bugCount = Count("VELTANE_BENCH_BUGS", 40);
  int effectCount = Count("VELTANE_BENCH_EFFECTS", 200);

  static int Count(const char* variable, int fallback) {
    const char* text = std::getenv(variable);
    return text ? std::max(0, std::atoi(text)) : fallback;
  }

  Wave() {
    Catalogues::LoadAll();
    for (const char* font : {"fonts/VeltaneSansFont", "fonts/VeltaneSansBoldFont"}) {
      if (Resource(font)) Preload(font);
    }
    for (const std::string& name : Bugs::GetList()) templates.push_back(Bugs::LoadBug(name));

    screen = Screens::LoadScreen("game").Cast<GameScreen>();
    screen->FireEvent("show");
    // On to the first level with a boss; no level texts.
    for (int64_t i = 1; i <= Levels::Count() && !screen->level->boss; ++i) screen->LoadLevel();
    screen->level->startText->Text.clear();
    screen->level->startText->Start();
    screen->level->endText->Text.clear();
    if (screen->level->boss) {
      screen->level->boss->health = 1e9;
      screen->level->boss->MaxHealth = 2e9;
    }
    // Offscreen the page is in no window, where the previous level's
    // backdrop would never fade: end that fade as a second of play would.
    screen->FadeBackground(nullptr);
    screen->Invincible = true;
    TopUp();
  }

  void AddBug() {
    const fw::Ref<Bug>& kind = templates[static_cast<size_t>(made++) % templates.size()];
    fw::Ref<Bug> bug = kind->NewInstance(nullptr);
    screen->Attach(bug);
    screen->bugs.push_back(bug);
  }

  void AddEffect() {
    const fw::Ref<Bug>& kind = templates[static_cast<size_t>(made++) % templates.size()];
    fw::Ref<Bug> bug = kind->NewInstance(nullptr);
    bug->X = random.Number() * 800;
    bug->Y = random.Number() * 600;
    // Bugs die facing every way, and their effects take their turn.
    bug->Orientation = random.Number() * 6.283185307179586;
    bug->SetImage(bug->GetDeathFrame());
    fw::Ref<RBGLSprites::RBGLSprite> effect;
    switch (made % 3) {
      case 0: effect = fw::New<Splat>(bug, fw::Color(0x40A020)); break;
      case 1: effect = fw::New<Smear>(bug, fw::Color(0x40A020)); break;
      default: effect = fw::New<Smoke>(bug, fw::Color(0x808080)); break;
    }
    screen->Attach(effect);
    effects.push_back(effect);
  }

  // The wave stays full: bugs that left are replaced, and so are effects
  // that faded out.
  void TopUp() {
    while (static_cast<int>(screen->bugs.size()) < bugCount) AddBug();
    std::erase_if(effects, [](const fw::Ref<RBGLSprites::RBGLSprite>& e) { return !e->View(); });
    while (static_cast<int>(effects.size()) < effectCount) AddEffect();
  }
};

// The frame's backdrop and sprites as plain quads: each sprite's picture
// whole, from its texture in this context, placed, turned and scaled as the
// sprite draws it, in its tint at its opacity.
std::vector<benchfloor::Quad> FloorQuads(Wave& wave, uint64_t context) {
  std::vector<benchfloor::Quad> quads;
  auto texture = [context](const fw::Ref<fw::Picture>& picture) -> const RBGL::RBGLPicture* {
    if (!picture) return nullptr;
    const fw::Ref<RBGL::RBGLPicture> p = RBGL::RBGLPicture::From(picture);
    return p->TexturesByContext().count(context) ? p.get() : nullptr;
  };
  auto fit = [](benchfloor::Quad& q, const RBGL::RBGLPicture& p) {
    q.s1 = static_cast<float>(static_cast<double>(p.Width()) / static_cast<double>(p.ActualWidth()));
    q.t1 = static_cast<float>(static_cast<double>(p.Height()) / static_cast<double>(p.ActualHeight()));
  };
  if (const RBGL::RBGLPicture* backdrop = texture(wave.screen->Backdrop())) {
    benchfloor::Quad q = benchfloor::Placed(backdrop->TexturesByContext().at(context), 0, 0, 0, 0, 800, 600, 0, 1, 1);
    fit(q, *backdrop);
    quads.push_back(q);
  }
  // Topmost first.
  std::vector<fw::Ref<RBGLSprites::RBGLSprite>> sprites = wave.screen->FindSprites(-4000, -4000, 8800, 8600);
  for (auto k = sprites.rbegin(); k != sprites.rend(); ++k) {
    const RBGLSprites::RBGLSprite& s = **k;
    const RBGL::RBGLPicture* picture = texture(s.Image());
    if (!picture || !(s.Opacity > 0.0)) continue;
    benchfloor::Quad q = benchfloor::Placed(picture->TexturesByContext().at(context), s.ScreenX(), s.ScreenY(),
                                            s.OffsetX(), s.OffsetY(), static_cast<double>(s.Width()),
                                            static_cast<double>(s.Height()), s.Orientation, s.ScaleX, s.ScaleY);
    fit(q, *picture);
    const RBGL::RBGLColor tint = s.Tint();
    q.r = static_cast<uint8_t>(tint.Red()), q.g = static_cast<uint8_t>(tint.Green()), q.b = static_cast<uint8_t>(tint.Blue());
    q.a = static_cast<uint8_t>(std::lround(255.0 * std::clamp(s.Opacity, 0.0, 1.0)));
    quads.push_back(q);
  }
  return quads;
}

void Report(const char* what, std::vector<double> t) {
  std::sort(t.begin(), t.end());
  double sum = 0;
  for (double v : t) sum += v;
  std::printf("%-12s mean %7.1f us   median %7.1f us   p99 %7.1f us\n", what, sum / static_cast<double>(t.size()),
              t[t.size() / 2], t[std::min(t.size() - 1, t.size() * 99 / 100)]);
}

// Mesa's software renderer as on a two-core machine; the frames to time.
int FramesFrom(int argc, char** argv) {
  ::setenv("LP_NUM_THREADS", "2", 0);
  return argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
}

void SetUpContent() {
  SetResourcesFolder(fw::New<fw::FolderItem>(std::string(VELTANE_BENCH_RESOURCES)));
  WindowWidth = 800;
  WindowHeight = 600;
}

struct Timings {
  std::vector<double> steps, sends, draws, totals, floors, screens;
};

// The floors of a frame, each begun as a frame is, from a clear.
double FloorFrame(const fw::Ref<RBGL::RBGLGraphics>& frame, const std::vector<benchfloor::Quad>& quads) {
  const double t0 = Seconds();
  frame->Bind();
  RBGL::RBGLContext::Clear();
  benchfloor::DrawQuads(quads);
  glFinish();
  return (Seconds() - t0) * 1e6;
}

double ScreenFrame(const fw::Ref<RBGL::RBGLGraphics>& frame, const benchfloor::FullScreenQuad& screenQuad) {
  const double t0 = Seconds();
  frame->Bind();
  RBGL::RBGLContext::Clear();
  screenQuad.Draw();
  glFinish();
  return (Seconds() - t0) * 1e6;
}

// The wave's frames, 60 unmeasured first, each with its floors; the floors
// of the last frame's sprites are left in quads.
void PlayWave(Wave& wave, const fw::Ref<RBGL::RBGLContext>& ctx, const fw::Ref<RBGL::RBGLGraphics>& frame,
              const benchfloor::FullScreenQuad& screenQuad, int frames, std::vector<benchfloor::Quad>& quads,
              Timings& timings) {
  for (int i = -60; i < frames; ++i) {
    // The floors take turns before and after the frame.
    const bool floorsFirst = i % 2 != 0;
    double floorTime = 0, screenTime = 0;
    if (floorsFirst && !quads.empty())
      floorTime = FloorFrame(frame, quads), screenTime = ScreenFrame(frame, screenQuad);
    const double t0 = Seconds();
    wave.screen->Update(1.0 / 60.0);
    const double t1 = Seconds();
    frame->Bind();
    wave.screen->ClearBeforeDrawing(frame, 0, 0);
    wave.screen->DrawInto(frame, 0, 0);
    // Until here the renderer's threads have had nothing to draw: the
    // frame's calls were only recorded, on this thread.
    const double sent = Seconds();
    glFinish();
    const double t2 = Seconds();
    // The floors of this very frame's sprites.
    quads = FloorQuads(wave, ctx->Handle());
    if (!floorsFirst) screenTime = ScreenFrame(frame, screenQuad), floorTime = FloorFrame(frame, quads);
    wave.TopUp();
    if (i < 0) continue;
    timings.steps.push_back((t1 - t0) * 1e6);
    timings.sends.push_back((sent - t1) * 1e6);
    timings.draws.push_back((t2 - t1) * 1e6);
    timings.totals.push_back((t2 - t0) * 1e6);
    timings.floors.push_back(floorTime);
    timings.screens.push_back(screenTime);
  }
}

// The last frame as a picture, to see what was drawn.
void SaveLastFrame(int argc, char** argv, const fw::Ref<RBGL::RBGLContext>& ctx) {
  if (argc > 2) {
    std::ofstream(argv[2], std::ios::binary)
        << ctx->Graphics()->GetPicture(0, 0, 800, 600)->ToPicture()->GetData(fw::Picture::FormatPNG);
  }
}

void PrintWave(const Wave& wave, int frames, const Timings& timings, size_t quadCount) {
  std::printf("play screen, level %lld (%s), %zu bugs listed, %zu effects, %lld sprites, 800 x 600, LP_NUM_THREADS=%s, %d frames, %s\n",
              static_cast<long long>(wave.screen->Score->Level),
              wave.screen->level->boss ? wave.screen->level->boss->Name.c_str() : "no boss", wave.screen->bugs.size(),
              wave.effects.size(),
              static_cast<long long>(wave.screen->SpriteCount()), std::getenv("LP_NUM_THREADS"), frames,
              std::getenv("VELTANE_BENCH_CPU") ? "CPU time" : "wall-clock time");
  Report("frame step", timings.steps);
  Report("drawing", timings.draws);
  Report("  of it sent", timings.sends);
  Report("whole frame", timings.totals);
  Report("floor: quads", timings.floors);
  Report("floor: screen", timings.screens);
  auto median = [](std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
  };
  std::printf("ratios of the medians: drawing / quads %.2f, whole frame / quads %.2f, whole frame / screen %.1f"
              " (%zu quads)\n",
              median(timings.draws) / median(timings.floors), median(timings.totals) / median(timings.floors),
              median(timings.totals) / median(timings.screens), quadCount);
}

// Where the drawing time goes: the parts of the frame drawn on their own.
struct Parts {
  const fw::Ref<RBGL::RBGLGraphics>& g;
  Wave& wave;
  // What was drawn is kept to the end of the run, as the whole frame's views are.
  std::vector<fw::Ref<RBGL::RBGLView>> views{};
  std::vector<fw::Ref<fw::Picture>> pictures{};

  void DrawOnly(const char* what, const fw::Ref<RBGL::RBGLView>& view) const {
    std::vector<double> t;
    for (int i = 0; i < 120; ++i) {
      const double t0 = Seconds();
      g->Bind();
      RBGL::RBGLContext::Clear();
      view->DrawInto(g, 0, 0);
      glFinish();
      t.push_back((Seconds() - t0) * 1e6);
    }
    Report(what, t);
  }

  // Nothing, the backdrop, and opaque pictures of its size: whole,
  // stretched and tiled.
  void Backdrops() {
    // What every frame costs before anything is drawn: the clear and the finish.
    views.push_back(fw::New<RBGL::RBGLView>(800, 600));
    DrawOnly("  empty", views.back());
    auto backdrop = fw::New<RBGLSprites::RBGLSpriteView>(800, 600);
    backdrop->SetBackdrop(wave.screen->Backdrop());
    DrawOnly("  backdrop", backdrop);
    // The same area in one opaque colour picture, for comparison.
    auto plain = fw::New<fw::Picture>(800, 600, 32);
    plain->Graphics()->SetForeColor(fw::Color::RGB(90, 140, 60));
    plain->Graphics()->FillRectangle(0, 0, 800, 600);
    auto opaque = fw::New<RBGLSprites::RBGLSpriteView>(800, 600);
    opaque->SetBackdrop(plain);
    DrawOnly("  opaque 800x600", opaque);
    opaque->SetStretchBackdrop(true);
    DrawOnly("  ... stretched", opaque);
    auto tile = fw::New<fw::Picture>(256, 256, 32);
    tile->Graphics()->SetForeColor(fw::Color::RGB(90, 140, 60));
    tile->Graphics()->FillRectangle(0, 0, 256, 256);
    auto tiled = fw::New<RBGLSprites::RBGLSpriteView>(800, 600);
    tiled->SetBackdrop(tile);
    DrawOnly("  256x256 tiled", tiled);
    views.insert(views.end(), {backdrop, opaque, tiled});
    pictures.insert(pictures.end(), {plain, tile});
  }

  void Hud() {
    auto overlay = fw::New<RBGL::RBGLView>(800, 600);
    Wave& played = wave;
    overlay->Paint = [&played](const fw::Ref<RBGL::RBGLGraphics>& pg) { played.screen->Event_GameOverlay(pg); };
    DrawOnly("  HUD", overlay);
    views.push_back(overlay);
  }

  // All the effects in a view of their own.
  fw::Ref<RBGLSprites::RBGLSpriteView> Effects() const {
    auto effects = fw::New<RBGLSprites::RBGLSpriteView>(800, 600);
    for (const auto& e : wave.effects) {
      e->SetView(effects);
    }
    // Sorted by priority as the play screen's own update sorts them.
    effects->Update(0.0);
    // The area the effects cover, counted once for each: the software
    // renderer's work grows with it.
    double area = 0;
    for (const auto& e : wave.effects)
      area += std::fabs(static_cast<double>(e->Width()) * e->ScaleX * static_cast<double>(e->Height()) * e->ScaleY);
    std::printf("  effects cover %.0f pixels, %.1f screens\n", area, area / (800.0 * 600.0));
    DrawOnly("  effects", effects);
    return effects;
  }

  // Each kind on its own, to tell which costs what.
  template <typename Is>
  void Kind(const char* what, Is is, const fw::Ref<RBGLSprites::RBGLSpriteView>& effects) const {
    auto only = fw::New<RBGLSprites::RBGLSpriteView>(800, 600);
    double kindArea = 0;
    for (const auto& e : wave.effects) {
      if (!is(e)) continue;
      e->SetView(only);
      kindArea += std::fabs(static_cast<double>(e->Width()) * e->ScaleX * static_cast<double>(e->Height()) * e->ScaleY);
    }
    only->Update(0.0);
    std::printf("  %s cover %.1f screens\n", what, kindArea / (800.0 * 600.0));
    DrawOnly(what, only);
    for (const auto& e : wave.effects)
      if (is(e)) e->SetView(effects);
    effects->Update(0.0);
  }

  // The same areas filled in one opaque colour, untextured and unblended:
  // the least the renderer can spend on those pixels, whatever the state.
  void FilledArea() {
    auto floor = fw::New<RBGL::RBGLView>(800, 600);
    Wave& played = wave;
    floor->Paint = [&played](const fw::Ref<RBGL::RBGLGraphics>& pg) {
      pg->SetForeColor(RBGL::RBGLColor(90, 140, 60, 255));
      glDisable(GL_BLEND);
      for (const auto& e : played.effects) {
        glPushMatrix();
        glTranslatef(static_cast<float>(e->ScreenX()), static_cast<float>(e->ScreenY()), 0.0f);
        glRotatef(static_cast<float>(e->Orientation * 57.2957795), 0.0f, 0.0f, 1.0f);
        glScalef(static_cast<float>(e->ScaleX), static_cast<float>(e->ScaleY), 1.0f);
        pg->FillRect(e->OffsetX(), e->OffsetY(), static_cast<double>(e->Width()), static_cast<double>(e->Height()));
        glPopMatrix();
      }
      glEnable(GL_BLEND);
    };
    DrawOnly("  ... their area filled", floor);
    views.push_back(floor);
  }

  // The same with one opacity for all: what the colour change from one
  // effect to the next costs the renderer.
  void OneOpacity(const fw::Ref<RBGLSprites::RBGLSpriteView>& effects) const {
    for (const auto& e : wave.effects) e->Opacity = 0.8;
    DrawOnly("  ... one opacity", effects);
  }

  void Run() {
    Backdrops();
    Hud();
    const fw::Ref<RBGLSprites::RBGLSpriteView> effects = Effects();
    Kind("  ... splats", [](const auto& e) { return dynamic_cast<Splat*>(e.get()) != nullptr; }, effects);
    Kind("  ... smears", [](const auto& e) { return dynamic_cast<Smear*>(e.get()) != nullptr; }, effects);
    Kind("  ... smoke", [](const auto& e) { return dynamic_cast<Smoke*>(e.get()) != nullptr; }, effects);
    FilledArea();
    OneOpacity(effects);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int frames = FramesFrom(argc, argv);
  fw::Application app(argc, argv);
  SetUpContent();

  auto ctx = RBGL::RBGLContext::Create(800, 600);
  fw::Ref<RBGL::RBGLGraphics> g = ctx->Graphics();
  // The game draws into its window's context, which drops clear fragments
  // with the alpha test; an offscreen context does not unless asked.
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  Wave wave;
  // The game's framebuffer is the play field's size; an offscreen one is
  // rounded up to 1024 x 1024, so the frame is drawn into the play field's
  // part of it, and begun there as the canvas begins one: cleared, unless
  // the screen covers it all opaque anyway.
  const fw::Ref<RBGL::RBGLGraphics> frame = g->Clip(0, 0, 800, 600);
  Timings timings;
  frame->Bind();
  const benchfloor::FullScreenQuad screenQuad(800, 600);
  std::vector<benchfloor::Quad> quads;
  PlayWave(wave, ctx, frame, screenQuad, frames, quads, timings);
  SaveLastFrame(argc, argv, ctx);
  PrintWave(wave, frames, timings, quads.size());
  Parts{g, wave}.Run();
  return 0;
}
