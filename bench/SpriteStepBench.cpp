// Two measurements of the sprite engine.
//
// 1. The frame step without drawing: a view (on no canvas, so its redraw
//    draws nothing) holding 40 moving sprites with timers, looping image
//    sequences and collision groups, plus 200 short-lived effect sprites
//    that close themselves and are replaced. Reports microseconds per step.
// 2. The frame loop: an empty 800 x 600 sprite view as the main view of a
//    canvas in a window, run by the shared frame clock for a few seconds.
//    Reports frames per second and the share of one core the process used;
//    it must hold about 60 frames a second without spinning.
//
// Run under Xvfb:  xvfb-run -a ./build/bench/bench_sprites [steps] [seconds]

#include "bench/BenchClock.h"
#include "sprites/RBGLImageSequence.h"
#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteView.h"

#include "rbgl/RBGLCanvas.h"

#include "framework/system/Application.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"
#include "framework/controls/Window.h"

#include <GL/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace RBGLSprites;

using veltanebench::Seconds;

double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

fw::Ref<RBGLImageSequence> MakeSequence(int frames, int shade) {
  auto s = fw::New<RBGLImageSequence>();
  s->AlwaysLoop = true;
  s->FrameRate = 12;
  for (int i = 0; i < frames; ++i) {
    auto p = fw::New<fw::Picture>(32, 32);
    p->Graphics()->SetForeColor(fw::Color::RGB(static_cast<uint8_t>(shade), static_cast<uint8_t>(i * 40), 0));
    p->Graphics()->FillRectangle(4, 4, 24, 24);
    s->AddFrame(p);
  }
  return s;
}

struct Scene {
  fw::Ref<RBGLSpriteView> view = fw::New<RBGLSpriteView>(800, 600);
  std::mt19937 rng{7};
  std::vector<fw::Ref<RBGLImageSequence>> sequences;
  fw::Ref<fw::Picture> spark = fw::New<fw::Picture>(8, 8);

  Scene() {
    for (int i = 0; i < 4; ++i) sequences.push_back(MakeSequence(4, 60 * i));
    std::uniform_real_distribution<double> xs(0, 800), ys(0, 600), vs(-120, 120);
    for (int i = 0; i < 40; ++i) {
      auto s = fw::New<RBGLSprite>();
      s->X = xs(rng);
      s->Y = ys(rng);
      s->Priority = i % 5;
      s->SetGroup(i % 2 ? 1 : 2);
      const double vx = vs(rng);
      const double vy = vs(rng);
      RBGLSprite* raw = s.get();
      s->NextFrame = [raw, vx, vy](double dt) {
        raw->X += vx * dt;
        raw->Y += vy * dt;
      };
      s->Action = [raw](const fw::Variant&) {
        raw->Priority = 4 - raw->Priority;
        return true;
      };
      s->SetTimer(0.25 + 0.01 * i, i);
      s->QueueSequence(sequences[static_cast<size_t>(i) % sequences.size()]);
      view->Attach(s);
    }
    for (int i = 0; i < 200; ++i) AddEffect(i);
    view->Action = [](const fw::Variant&) { return true; };
    view->SetTimer(1.0, "tick");
  }

  void AddEffect(int i) {
    std::uniform_real_distribution<double> xs(0, 800), ys(0, 600), life(0.2, 1.5);
    auto e = fw::New<RBGLSprite>();
    e->X = xs(rng);
    e->Y = ys(rng);
    e->Priority = 10;
    e->SetImage(spark);
    RBGLSprite* raw = e.get();
    e->NextFrame = [raw](double dt) {
      raw->Y -= 40 * dt;
      raw->Opacity = std::max(0.0, raw->Opacity - dt);
    };
    e->Action = [this, raw, i](const fw::Variant&) {
      raw->Close();
      AddEffect(i + 1);
      return false;
    };
    e->SetTimer(life(rng), 0);
    view->Attach(e);
  }
};

void MeasureStep(int steps) {
  Scene scene;
  for (int i = 0; i < 120; ++i) scene.view->Update(1.0 / 60.0);
  std::vector<double> times;
  times.reserve(static_cast<size_t>(steps));
  for (int i = 0; i < steps; ++i) {
    const double t0 = Seconds();
    scene.view->Update(1.0 / 60.0);
    times.push_back((Seconds() - t0) * 1e6);
  }
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  std::printf("frame step, 40 moving + 200 effect sprites (%lld in the list): mean %.1f us, median %.1f us, "
              "p99 %.1f us over %d steps\n",
              static_cast<long long>(scene.view->SpriteCount()), sum / steps, times[times.size() / 2],
              times[times.size() * 99 / 100], steps);
}

class SpriteCanvas final : public RBGL::RBGLCanvas {
 public:
  using RBGL::RBGLCanvas::RBGLCanvas;
  fw::Ref<RBGL::RBGLView> private_create_main_view() override {
    return fw::New<RBGLSpriteView>(fw::Ref<RBGL::RBGLCanvas>(shared_from_this()));
  }
};

// The same pace for a view on no canvas: the cost of the clock alone.
void MeasureClock(double seconds) {
  auto view = fw::New<RBGLSpriteView>(800, 600);
  view->FrameSpeed = 0;
  int64_t frames = 0;
  view->NextFrame = [&frames](double) { ++frames; };
  view->Run();
  const double wall0 = Seconds();
  const double cpu0 = CpuSeconds();
  fw::Application::RunUntil([] { return false; }, static_cast<int>(seconds * 1000));
  const double wall = Seconds() - wall0;
  const double cpu = CpuSeconds() - cpu0;
  view->Stop();
  std::printf("frame clock alone, view on no canvas: %.1f frames a second, %.0f%% of one core\n",
              static_cast<double>(frames) / wall, 100.0 * cpu / wall);
}

void MeasureLoop(double seconds) {
  auto window = fw::New<fw::Window>();
  window->SetSize(800, 600);
  auto canvas = fw::New<SpriteCanvas>(window);
  canvas->SetBounds(0, 0, 800, 600);
  window->Show();
  canvas->RaiseOpen();
  auto view = canvas->View().Cast<RBGLSpriteView>();
  view->FrameSpeed = 0;
  int64_t frames = 0;
  view->NextFrame = [&frames](double) { ++frames; };
  view->Run();
  fw::Application::RunUntil([] { return false; }, 500);
  frames = 0;
  const double wall0 = Seconds();
  const double cpu0 = CpuSeconds();
  fw::Application::RunUntil([] { return false; }, static_cast<int>(seconds * 1000));
  const double wall = Seconds() - wall0;
  const double cpu = CpuSeconds() - cpu0;
  view->Stop();
  std::printf("frame loop, empty 800 x 600 view on a canvas: %.1f frames a second, %.0f%% of one core\n",
              static_cast<double>(frames) / wall, 100.0 * cpu / wall);
  const double icpu0 = CpuSeconds();
  const double iwall0 = Seconds();
  fw::Application::RunUntil([] { return false; }, 1000);
  std::printf("  the same window with the view stopped: %.0f%% of one core\n",
              100.0 * (CpuSeconds() - icpu0) / (Seconds() - iwall0));
  // What of that is the canvas's own redraw (GL), and what showing each
  // frame in the window adds (presents are shown on the loop's next turn).
  // The renderer works on threads of its own: glFinish counts its work in
  // the redraw, so that what showing adds is showing alone.
  const double rcpu0 = CpuSeconds();
  for (int i = 0; i < 120; ++i) {
    canvas->Refresh(true);
    glFinish();
  }
  const double redraw = (CpuSeconds() - rcpu0) * 1000.0 / 120;
  const double pcpu0 = CpuSeconds();
  for (int i = 0; i < 120; ++i) {
    canvas->Refresh(true);
    glFinish();
    fw::Application::DoEvents(0);
  }
  const double shown = (CpuSeconds() - pcpu0) * 1000.0 / 120;
  std::printf("  of which the canvas's redraw alone: %.2f ms of CPU a frame; redrawn and shown: %.2f ms; "
              "showing alone: %.2f ms\n",
              redraw, shown, shown - redraw);
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
  const double seconds = argc > 2 ? std::max(0.5, std::atof(argv[2])) : 3.0;
  fw::Application app(argc, argv);
  MeasureStep(steps);
  MeasureClock(seconds);
  MeasureLoop(seconds);
  return 0;
}
