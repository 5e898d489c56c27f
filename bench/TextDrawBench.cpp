// Frame time and memory of a full 800 x 600 screen of text: 40 different
// strings a frame, half through a bitmap font and half as platform text,
// 10 of them (scores, timers) changing every frame. The view's text cache is
// aged once per frame, so neither the frame time nor the memory may grow
// over the run. Then finished frames of the text are timed in turn with
// frames of one full-screen textured quad (bench/GLFloor.h), and their ratio
// printed. Run under Xvfb:
//   xvfb-run -a ./build/bench/bench_rbgl_text [frames] [font folder]

#include "bench/BenchClock.h"
#include "tests/rbgl/RBGLTestPeers.h"
#include "rbgl/OpenAsRBGLFont.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLFont.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLView.h"

#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"

#include <GL/gl.h>

#include "GLFloor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kStrings = 40;
constexpr int kChanging = 10;

using veltanebench::Seconds;

// Resident memory in kilobytes.
long ResidentKB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

int64_t CachedBlocks(const fw::Ref<RBGL::RBGLView>& view) {
  int64_t n = 0;
  if (auto cache = RBGL::RBGLViewTestPeer::private_text_cache(*view))
    for (const fw::Variant& entry : cache->Values()) n += static_cast<int64_t>(entry.ArrayValue().size() / 3);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;
  const std::string fontFolder = argc > 2 ? argv[2] : VELTANE_BENCH_FONT_DIR;
  fw::Application app(argc, argv);

  RBGL::OpenAsRBGLFontCached(fw::New<fw::FolderItem>(fontFolder));
  if (RBGL::RBGLFont::Find("Bench Sans").IsNil()) {
    std::fprintf(stderr, "no bitmap font in %s\n", fontFolder.c_str());
    return 1;
  }

  auto ctx = RBGL::RBGLContext::Create(800, 600);
  auto view = fw::New<RBGL::RBGLView>(0, 0, 800, 600);
  int frame = 0;
  view->Paint = [&](const fw::Ref<RBGL::RBGLGraphics>& g) {
    for (int i = 0; i < kStrings; ++i) {
      const bool bitmap = i % 2 == 0;
      g->SetTextFont(bitmap ? "Bench Sans" : "DejaVu Sans");
      g->SetTextSize(bitmap ? 16 : 14);
      g->SetForeColor(RBGL::RBGLColor(255, 255 - i * 4, 128 + i * 3, 255));
      std::string text = "Line " + std::to_string(i) + ": the quick brown fox jumps";
      if (i < kChanging) text = "Score " + std::to_string(frame * 7 + i) + "  Time " + std::to_string(frame);
      g->DrawString(text, 10 + (i % 2) * 400, 14 + (i / 2) * 29);
    }
  };

  // Ten windows of frames: each reports its frame time, the resident
  // memory and the text blocks cached at its end.
  const int window = std::max(1, frames / 10);
  std::printf("frames: %d, strings a frame: %d (%d changing)\n", frames, kStrings, kChanging);
  std::printf("%10s %14s %14s %14s\n", "frames", "frame ms", "resident KB", "cached blocks");
  const double start = Seconds();
  double windowStart = start;
  std::vector<double> windowTimes;
  for (frame = 0; frame < frames; ++frame) {
    auto g = ctx->Graphics();
    RBGL::RBGLContext::Clear();
    view->DrawInto(g, 0, 0);
    ctx->Flush();
    if ((frame + 1) % window == 0) {
      glFinish();
      const double now = Seconds();
      windowTimes.push_back(1000.0 * (now - windowStart) / window);
      std::printf("%10d %14.3f %14ld %14lld\n", frame + 1, windowTimes.back(), ResidentKB(),
                  static_cast<long long>(CachedBlocks(view)));
      std::fflush(stdout);
      windowStart = now;
    }
  }
  glFinish();
  std::printf("mean frame time: %.3f ms over %.1f s\n", 1000.0 * (Seconds() - start) / frames, Seconds() - start);

  // The floor: a frame of one full-screen textured quad (bench/GLFloor.h),
  // in blocks taken in turn with blocks of text frames.
  ctx->Graphics()->Bind();
  const benchfloor::FullScreenQuad screenQuad(800, 600);
  std::vector<double> text, screen;
  for (int block = 0; block < 20; ++block) {
    const double t0 = Seconds();
    for (int i = 0; i < 20; ++i, ++frame) {
      RBGL::RBGLContext::Clear();
      view->DrawInto(ctx->Graphics(), 0, 0);
      glFinish();
    }
    const double t1 = Seconds();
    for (int i = 0; i < 20; ++i) {
      ctx->Graphics()->Bind();
      RBGL::RBGLContext::Clear();
      screenQuad.Draw();
      glFinish();
    }
    const double t2 = Seconds();
    text.push_back(1000.0 * (t1 - t0) / 20);
    screen.push_back(1000.0 * (t2 - t1) / 20);
  }
  std::sort(text.begin(), text.end());
  std::sort(screen.begin(), screen.end());
  std::printf("finished frames: text median %.3f ms, one full-screen quad %.3f ms, ratio %.2f\n", text[text.size() / 2],
              screen[screen.size() / 2], text[text.size() / 2] / screen[screen.size() / 2]);
  return 0;
}
