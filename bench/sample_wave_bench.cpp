// A full redraw of the sample editor's waveform view, 1200 columns, of a ten-minute 16-bit stereo sample at
// 1:1, at 128 frames per column and with the whole sample in view. Goal: below 2 ms per redraw.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tracker/editors/sample/wave_view.h"

namespace {

const std::vector<std::int16_t>& TenMinutes() {
  static const std::vector<std::int16_t> data = [] {
    constexpr std::size_t kFrames = 44100u * 600u;
    std::vector<std::int16_t> d(kFrames * 2);
    std::uint32_t noise = 1;
    for (std::size_t f = 0; f < kFrames; ++f) {
      noise = noise * 1664525u + 1013904223u;
      const double env = 0.5 + 0.5 * std::sin(f * 1e-5);
      d[2 * f] = static_cast<std::int16_t>(env * 20000 * std::sin(f * 0.03) + (noise >> 20) - 2048);
      d[2 * f + 1] = static_cast<std::int16_t>(env * 20000 * std::sin(f * 0.021));
    }
    return d;
  }();
  return data;
}

void FullRedraw(benchmark::State& state) {
  const std::vector<std::int16_t>& data = TenMinutes();
  sorv::WaveSample w;
  w.Data = reinterpret_cast<const std::uint8_t*>(data.data());
  w.Frames = static_cast<std::uint32_t>(data.size() / 2);
  w.BytesPerSample = 2;
  w.Channels = 2;
  sorv::WaveView view;
  view.Source = [w] { return w; };
  view.Resize(1200, 300);
  const auto zoom = static_cast<std::uint32_t>(state.range(0));
  view.Zoom = zoom == 0 ? w.Frames / 1200 + 1 : zoom;
  view.ViewStart = w.Frames / 3;
  for (auto _ : state) {
    view.RenderWaveColumns(0, 0);
    benchmark::DoNotOptimize(view.Picture.constBits());
  }
}
// 1:1, 128 frames per column, the whole sample (0).
BENCHMARK(FullRedraw)->Arg(1)->Arg(128)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
