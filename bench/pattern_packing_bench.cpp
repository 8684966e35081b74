// Throughput of the pattern and sample coders over whole patterns and samples, which the native files run
// for every pattern and sample on each load and save.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tracker/song/pattern_packing.h"
#include "tracker/song/sample_conversions.h"
#include "tracker/song/song_model.h"

namespace {

// A busy 64-track, 256-row pattern: a note on most rows, runs of empty cells, a few effects.
std::vector<std::uint8_t> BusyPattern(std::size_t bytes, int cell_bytes, int row_bytes) {
  // Zero-filled, so the cells skipped below stay empty.
  std::vector<std::uint8_t> buf(bytes, 0);
  // The fixed seed gives the same pattern on every run, which keeps timings comparable.
  std::mt19937 rng(3);
  for (int r = 0; r < sorv::kMaxRows; ++r) {
    for (int t = 0; t < sorv::kMaxTracks; ++t) {
      if (rng() % 3 == 0) continue;
      // The buffer must hold kMaxRows rows of row_bytes, and a row must hold kMaxTracks cells, or
      // this pointer leaves it.
      std::uint8_t* cell = buf.data() + r * row_bytes + t * cell_bytes;
      // The range is 1 to 96, never 0, so a filled cell always differs from an empty one.
      cell[0] = static_cast<std::uint8_t>(1 + rng() % 96);
      cell[1] = static_cast<std::uint8_t>(1 + rng() % 32);
      // A quarter of the filled cells, about a sixth of all, get a random last byte. Taking the
      // position from cell_bytes lets the native and XM layouts share this function.
      if (rng() % 4 == 0) cell[cell_bytes - 1] = static_cast<std::uint8_t>(rng());
    }
  }
  return buf;
}

void BM_PackPattern(benchmark::State& state) {
  const auto buf = BusyPattern(sorv::kPatternBytes, sorv::kCellBytes, sorv::kRowBytes);
  for (auto _ : state)
    benchmark::DoNotOptimize(sorv::PackPatternCells(buf, sorv::kMaxRows, sorv::kMaxTracks));
  // Counts the unpacked size, so packing and unpacking rates can be compared directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sorv::kPatternBytes));
}
BENCHMARK(BM_PackPattern);

void BM_UnpackPattern(benchmark::State& state) {
  const auto packed = sorv::PackPatternCells(
      BusyPattern(sorv::kPatternBytes, sorv::kCellBytes, sorv::kRowBytes), sorv::kMaxRows, sorv::kMaxTracks);
  std::vector<std::uint8_t> out(sorv::kPatternBytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(sorv::UnpackPatternCells(packed, sorv::kMaxRows, out));
    // Makes the compiler assume that out is read, so the decoder's writes cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sorv::kPatternBytes));
}
BENCHMARK(BM_UnpackPattern);

void BM_UnpackXMPattern(benchmark::State& state) {
  const auto packed =
      sorv::PackXMPatternCells(BusyPattern(sorv::kXMPatternBytes, sorv::kXMCellBytes, sorv::kXMRowBytes),
                               sorv::kMaxRows, sorv::kMaxTracks);
  std::vector<std::uint8_t> out(sorv::kXMPatternBytes);
  for (auto _ : state) {
    // Takes the track count, where the native decoder above takes the row count.
    benchmark::DoNotOptimize(sorv::UnpackXMPatternCells(packed, sorv::kMaxTracks, out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sorv::kXMPatternBytes));
}
BENCHMARK(BM_UnpackXMPattern);

void BM_SampleDeltaCoding(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  // 4194304 bytes divide evenly by 1, 2 and 4, the bytes per frame of the three argument pairs, so
  // no run ends in a partial frame.
  std::vector<std::uint8_t> data(4 << 20);
  std::mt19937 rng(9);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  std::vector<std::uint8_t> out(data.size());
  for (auto _ : state) {
    // The coded result is created and destroyed in every iteration and that is part of the time,
    // while out is reused.
    const auto coded = sorv::PackSampleData(data, bytes, channels);
    sorv::UnpackSampleDataInto(coded, bytes, channels, out);
    benchmark::ClobberMemory();
  }
  // Doubled because each iteration sends the data through both the packer and the unpacker:
  // 8388608 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size() * 2));
}
BENCHMARK(BM_SampleDeltaCoding)->Args({1, 1})->Args({2, 1})->Args({2, 2});

}  // namespace
