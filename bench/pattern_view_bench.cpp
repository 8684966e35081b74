// The pattern grid's refresh costs on one core: a full-screen DrawAll (1920 x 1080, every track of a busy
// 64-track pattern) must stay under 20 ms and ScrollRows(1) under 5 ms, so that refresh rates of 50 and 200
// per second leave the user-interface thread free.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <vector>

#include "tracker/shell/pattern/pattern_display.h"
#include "tracker/shell/pattern/pattern_font.h"

namespace sorv {
namespace {

struct Grid {
  Grid() {
    static int argc = 1;
    static char name[] = "pattern_view_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    FillGlyphTables();
    LoadPatternFont(0);
    FT2Mode = false;
    buffer.assign(kPatternBytes, 0);
    for (int r = 0; r < 256; ++r) {
      for (int t = 0; t < 64; ++t) {
        std::uint8_t* c = buffer.data() + r * kRowBytes + t * kCellBytes;
        c[0] = static_cast<std::uint8_t>(1 + (r + t) % 96);
        c[1] = static_cast<std::uint8_t>(1 + t);
        c[2] = static_cast<std::uint8_t>(0x10 + r % 0x80);
        c[4] = static_cast<std::uint8_t>(r % 3 == 0 ? 0 : 16);
        c[5] = static_cast<std::uint8_t>(r);
        c[6] = static_cast<std::uint8_t>(1 + r % 20);
      }
    }
    PatternData[0] = buffer.data();
    PatternRows[0] = 256;
    CurPattern = 0;
    TrackCount = 64;
    PatternViewSettings.Switches[kFramework] = true;
    PatternViewSettings.Switches[kShowMarks] = true;
    PatternViewSettings.Switches[kTrackNumbering] = true;
  }
  std::vector<std::uint8_t> buffer;
};

Grid& TheGrid() {
  static Grid grid;
  return grid;
}

void BM_DrawAllFullScreen(benchmark::State& state) {
  TheGrid();
  TPatternDisplay d(1920 - 12, 1080 - 22, 6);
  CursorRow = 128;
  for (auto _ : state) {
    d.DrawAll();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawAllFullScreen)->Unit(benchmark::kMillisecond);

void BM_ScrollOneRow(benchmark::State& state) {
  TheGrid();
  TPatternDisplay d(1920 - 12, 1080 - 22, 6);
  CursorRow = 60;
  d.DrawAll();
  int step = 1;
  for (auto _ : state) {
    if (CursorRow >= 200) step = -1;
    if (CursorRow <= 60) step = 1;
    d.ScrollRows(step);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScrollOneRow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorv
