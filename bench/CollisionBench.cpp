// The collision pass: sprites in two equal groups (traced 32 x 32 bug
// shapes, some turned and scaled), spread over a field and drifting, so that
// most pairs are far apart and a few overlap. 400 sprites share an 800 x 600
// view; 4000 are measured twice, on a field grown to keep the same crowding
// and packed into the same 800 x 600 (where each overlaps about ten). Reports
// microseconds per frame step (the step is mostly the collision pass) and the
// collision events per step: a line per case with its median. The game needs
// 400 well under 0.5 ms and 4000 under 5 ms.
//
// Run under Xvfb:  xvfb-run -a ./build/bench/bench_collisions [steps]
// VELTANE_BENCH_CPU=1 reports the whole process's CPU time in place of
// wall-clock time, which a busy shared machine disturbs far less: a large
// pass shares its work with a second thread, whose time counts too.

#include "bench/BenchClock.h"
#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteView.h"

#include "framework/system/Application.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

namespace {

using namespace RBGLSprites;

using veltanebench::Seconds;

fw::Ref<fw::Picture> Bug(int shade) {
  auto p = fw::New<fw::Picture>(32, 32);
  p->Graphics()->SetForeColor(fw::Color::RGB(static_cast<uint8_t>(shade), 40, 20));
  p->Graphics()->FillRectangle(8, 4, 16, 24);
  p->Graphics()->FillRectangle(4, 10, 24, 12);
  p->Graphics()->FillRectangle(12, 0, 8, 4);
  return p;
}

void Measure(int count, double fieldWidth, double fieldHeight, int steps) {
  auto view = fw::New<RBGLSpriteView>(800, 600);
  std::mt19937 rng{5};
  std::uniform_real_distribution<double> xs(0, fieldWidth), ys(0, fieldHeight), vs(-60, 60), turn(-3, 3),
      scale(0.7, 1.4);
  std::vector<fw::Ref<fw::Picture>> bugs;
  for (int i = 0; i < 4; ++i) bugs.push_back(Bug(50 * i));
  int64_t events = 0;
  for (int i = 0; i < count; ++i) {
    auto s = fw::New<RBGLSprite>();
    s->SetImage(bugs[static_cast<size_t>(i) % bugs.size()], false);
    s->SetCentered(true);
    s->X = xs(rng);
    s->Y = ys(rng);
    if (i % 3 == 0) s->Orientation = turn(rng);
    if (i % 5 == 0) s->SetScale(scale(rng));
    s->SetGroup(i % 2 ? 1 : 2);
    const double vx = vs(rng), vy = vs(rng);
    RBGLSprite* raw = s.get();
    s->NextFrame = [raw, vx, vy, fieldWidth, fieldHeight](double dt) {
      raw->X = std::fmod(raw->X + vx * dt + fieldWidth, fieldWidth);
      raw->Y = std::fmod(raw->Y + vy * dt + fieldHeight, fieldHeight);
    };
    s->Collision = [&events](const fw::Ref<RBGLSprite>&) { ++events; };
    view->Attach(s);
  }
  for (int i = 0; i < 30; ++i) view->Update(1.0 / 60.0);
  events = 0;
  std::vector<double> times;
  times.reserve(static_cast<size_t>(steps));
  for (int i = 0; i < steps; ++i) {
    const double t0 = Seconds();
    view->Update(1.0 / 60.0);
    times.push_back((Seconds() - t0) * 1e6);
  }
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  std::printf("frame step, %d sprites in two groups of %d on %.0f x %.0f: mean %.1f us, median %.1f us, "
              "p99 %.1f us over %d steps; %.1f collision events a step\n",
              count, count / 2, fieldWidth, fieldHeight, sum / steps, times[times.size() / 2], times[times.size() * 99 / 100], steps,
              static_cast<double>(events) / steps);
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  fw::Application app(argc, argv);
  Measure(400, 800, 600, steps);
  // Ten times the sprites on ten times the area: as crowded as the 400.
  Measure(4000, 800 * std::sqrt(10.0), 600 * std::sqrt(10.0), steps);
  Measure(4000, 800, 600, steps);
  return 0;
}
