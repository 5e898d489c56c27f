// Stretching a shown 800 x 600 frame over a 1280 x 960 full-screen window,
// the ways measured: our vectorised bilinear stretch, the toolkit's smooth
// image scaling, and a nearest-neighbour copy for scale. (GL's own linear
// blit, the way before, costs about 12 ms a frame on Mesa's software
// renderer.) The frame is a busy picture, so no way gains from flat areas.

#include "tests/framework/FrameworkTestPeers.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace {

QImage Frame() {
  QImage frame(800, 600, QImage::Format_RGB32);
  std::mt19937 rng{7};
  for (int y = 0; y < frame.height(); ++y) {
    auto* px = reinterpret_cast<uint32_t*>(frame.scanLine(y));
    for (int x = 0; x < frame.width(); ++x) px[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
  }
  return frame;
}

void BM_StretchVectorBilinear(benchmark::State& state) {
  const QImage frame = Frame();
  QImage window(1280, 960, QImage::Format_RGB32);
  fw::FrameScaler scaler;
  for (auto _ : state) {
    scaler.Scale(frame.constBits(), 800, 600, static_cast<std::size_t>(frame.bytesPerLine()), window.bits(), 1280,
                 960, static_cast<std::size_t>(window.bytesPerLine()));
    benchmark::DoNotOptimize(window.bits());
  }
}
BENCHMARK(BM_StretchVectorBilinear)->Unit(benchmark::kMillisecond);

void BM_StretchToolkitSmooth(benchmark::State& state) {
  const QImage frame = Frame();
  for (auto _ : state) {
    QImage window = frame.scaled(1280, 960, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(window.bits());
  }
}
BENCHMARK(BM_StretchToolkitSmooth)->Unit(benchmark::kMillisecond);

void BM_StretchNearest(benchmark::State& state) {
  const QImage frame = Frame();
  for (auto _ : state) {
    QImage window = frame.scaled(1280, 960, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    benchmark::DoNotOptimize(window.bits());
  }
}
BENCHMARK(BM_StretchNearest)->Unit(benchmark::kMillisecond);

}  // namespace
