// Two mixing threads against one: a generated heavy song (long 16-bit samples on 64 tracks) and a light one
// (a short looped 8-bit sample on 4 tracks), or the given module files, rendered offline at 44 100 Hz on one
// thread (the classic mix block) and with the second mixing thread. Prints the best wall time and its CPU
// time of several runs of each, the two-thread / one-thread ratios, and whether the two-thread render gave
// the same samples as the new engine on one thread, and the spread of the runs' own two-thread / one-thread
// wall ratios (where the system places the second thread changes from run to run), and last the best wall
// time of the new engine on one thread.
//
// With --mode M (first) the voices are rendered in interpolation mode M of DEFAULT.vqx (1 Linear, the
// program's default for playback, 2 Cubic, 3 Sinc 8) instead of without interpolation.
//
// Usage: smp_render [--mode M] [RUNS [heavy|light|MODULE_FILE...]]   (default 5 runs of both generated songs)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/render_timing.h"
#include "tools/modtool/render_tool.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/offline_render.h"
#include "tracker/engine/resampling.h"
#include "tracker/shell/extension_host.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace {

constexpr std::int32_t kRate = 44100;

using sorv::bench::BenchShell;
using sorv::bench::ProcessCpuSeconds;
using sorv::bench::WallSeconds;

struct SongShape {
  const char* name;
  int tracks;
  int samples;
  std::uint32_t frames;  // of each sample
  bool wide;             // 16-bit, else 8-bit
  bool looped;
  int note_every;  // rows between the notes of a track
  int orders;
};

// The song's sample data; each block keeps the margins the routines may read past either end.
std::vector<std::vector<std::uint8_t>> sample_blocks;

void BuildSong(const SongShape& shape) {
  using namespace sorv;
  ResetModule(kResetAll);
  FT2Mode = false;
  DrumsOn = false;
  TrackCount = static_cast<std::uint16_t>(shape.tracks);
  TicksPerLine = 6;
  LinesPerBeat = 4;
  Tempo = 125.0f;
  ModuleSamplesPerTick = 882.0;

  sample_blocks.assign(static_cast<std::size_t>(shape.samples), {});
  const std::uint32_t bytes_per_frame = shape.wide ? 2 : 1;
  std::uint32_t seed = 12345;
  for (int s = 0; s < shape.samples; ++s) {
    auto& block = sample_blocks[static_cast<std::size_t>(s)];
    block.assign(2 * kSampleMargin + std::size_t{shape.frames} * bytes_per_frame, 0);
    std::uint8_t* data = block.data() + kSampleMargin;
    // A decaying noisy tone, different in each sample.
    for (std::uint32_t i = 0; i < shape.frames; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const double level = 1.0 - 0.8 * i / shape.frames;
      const double tone = ((i * static_cast<std::uint32_t>(3 + s)) % 97) / 48.5 - 1.0;
      const double noise = static_cast<double>(seed >> 16) / 32768.0 - 1.0;
      const double v = level * (0.8 * tone + 0.2 * noise);
      if (shape.wide) {
        const auto w = static_cast<std::int16_t>(v * 20000.0);
        data[2 * i] = static_cast<std::uint8_t>(w & 0xFF);
        data[2 * i + 1] = static_cast<std::uint8_t>((w >> 8) & 0xFF);
      } else {
        data[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(v * 100.0));
      }
    }
    TSampleHeader& h = Samples[static_cast<std::size_t>(s)];
    h = TSampleHeader{};
    h.Length = shape.frames * bytes_per_frame;
    h.Rate = kRate;
    h.BytesPerSample = static_cast<std::uint8_t>(bytes_per_frame);
    h.Channels = 1;
    h.LoopType = shape.looped ? 1 : 0;
    h.LoopStart = shape.looped ? shape.frames / 4 : 0;
    h.LoopEnd = shape.looped ? shape.frames : 0;
    h.Volume = 128 * 256;
    h.BaseNote = 49;
    h.Frames = shape.frames;
    h.BytesPerFrame = static_cast<std::uint16_t>(bytes_per_frame);
    SampleData[static_cast<std::size_t>(s)] = data;

    const int ins = s + 1;
    InstrumentSamples[ins][0] = TInstrumentSample{static_cast<std::uint8_t>(s), 128, 0, {}};
    Instruments[ins].SampleCount = 1;
  }
  SampleCount = static_cast<std::uint16_t>(shape.samples);
  InstrumentCount = static_cast<std::uint16_t>(shape.samples);

  constexpr int kRows = 64;
  constexpr int kPatterns = 2;
  for (int p = 0; p < kPatterns; ++p) {
    PatternBuffer::Free(PatternData[static_cast<std::size_t>(p)]);
    PatternData[static_cast<std::size_t>(p)] = PatternBuffer::Allocate(kPatternBytes).Release();
    PatternRows[static_cast<std::size_t>(p)] = kRows;
    for (int t = 0; t < shape.tracks; ++t) {
      // Tracks 2k and 2k + 1 play the same notes (on other samples), so that both mixing threads get the
      // same work.
      const int pair = t / 2;
      for (int row = (pair * 3) % shape.note_every; row < kRows; row += shape.note_every) {
        TPatternCell& cell = *PatternCellAt(PatternData[static_cast<std::size_t>(p)], row, t);
        cell.Note = static_cast<std::uint8_t>(37 + (pair * 5 + row + 7 * p) % 24);
        cell.Instrument = static_cast<std::uint8_t>(1 + (t + row / shape.note_every) % shape.samples);
        cell.Volume = static_cast<std::uint8_t>(16 + 2 * (24 + (t * 7) % 40));
      }
    }
  }
  PatternCount = kPatterns;
  SongLength = static_cast<std::uint16_t>(shape.orders);
  for (int o = 0; o < shape.orders; ++o)
    OrderList[static_cast<std::size_t>(o)] = static_cast<std::uint8_t>(o % 2);
  sorv::modtool::ApplyLoadedModuleMode();
}

struct Run {
  double wall = 0.0;
  double cpu = 0.0;
  double audio = 0.0;
  std::uint64_t hash = 0;
};

// Renders the song into memory; only the render itself is timed, the hash of the samples comes after.
Run Render() {
  sorv::OfflineRenderSettings settings;
  settings.Rate = kRate;
  Run run;
  static std::vector<std::int16_t> song;
  song.clear();
  const double cpu0 = ProcessCpuSeconds();
  const double wall0 = WallSeconds();
  {
    sorv::OfflineRenderer renderer(settings);
    std::vector<std::int16_t> block(2 * static_cast<std::size_t>(renderer.BlockFrames()));
    while (!renderer.Finished()) {
      const std::int32_t frames = renderer.RenderBlock(block);
      song.insert(song.end(), block.begin(), block.begin() + 2 * static_cast<std::ptrdiff_t>(frames));
    }
  }
  run.cpu = ProcessCpuSeconds() - cpu0;
  run.wall = WallSeconds() - wall0;
  run.audio = static_cast<double>(song.size() / 2) / kRate;
  std::uint64_t hash = 1469598103934665603ull;
  for (const std::int16_t v : song) hash = (hash ^ static_cast<std::uint16_t>(v)) * 1099511628211ull;
  run.hash = hash;
  return run;
}

// 0: the classic mix block; 1: the new engine on one thread; 2: the new engine with the second thread.
void SetEngine(BenchShell& shell, int engine) {
  shell.switches[sorv::kSwitchNewEngine] = engine > 0;
  shell.switches[sorv::kSwitchMultiProcessor] = engine == 2;
  sorv::SetSMPMode(engine == 2);
}

void TimeSong(BenchShell& shell, const std::string& name, int runs) {
  SetEngine(shell, 1);
  // The first render after loading a module can differ from the later ones (a module's play can leave
  // settings behind), so the reference is the second.
  Render();
  const std::uint64_t one_thread = Render().hash;
  // 0: the classic mix block, 1: two threads, 2: the new engine on one thread.
  constexpr int kEngines[3] = {0, 2, 1};
  Run best[3];
  bool same = true;
  double lowest = 0, highest = 0;
  for (int r = 0; r < runs; ++r) {
    Run runs_of[3];
    for (int i = 0; i < 3; ++i) {
      SetEngine(shell, kEngines[i]);
      runs_of[i] = Render();
      if (i == 1 && runs_of[i].hash != one_thread) same = false;
      if (r == 0 || runs_of[i].wall < best[i].wall) best[i] = runs_of[i];
    }
    const double ratio = runs_of[1].wall / runs_of[0].wall;
    lowest = r == 0 ? ratio : std::min(lowest, ratio);
    highest = r == 0 ? ratio : std::max(highest, ratio);
  }
  SetEngine(shell, 0);
  std::printf("%-36s %7.1f %9.3f %9.3f %7.2f %9.3f %9.3f %7.2f %5s %5.2f-%.2f %9.3f\n", name.c_str(),
              best[0].audio, best[0].wall, best[1].wall, best[1].wall / best[0].wall, best[0].cpu, best[1].cpu,
              best[1].cpu / best[0].cpu, same ? "yes" : "NO", lowest, highest, best[2].wall);
}

}  // namespace

int main(int argc, char** argv) {
  int mode = 0;
  if (argc > 2 && std::string(argv[1]) == "--mode") {
    mode = std::atoi(argv[2]);
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  BenchShell shell;
  sorv::CreateAudioLocks();
  sorv::InstallShellServices(&shell);
  sorv::InitModuleData();
  sorv::modtool::InstallRenderEngine();
  if (mode != 0) {
    if (!sorv::bench::SelectDefaultExtensionMode("smp_render", mode)) return 1;
    std::printf("interpolation mode %d (%s)\n", mode, sorv::InterpolationModes[mode].Name.Str().c_str());
  }

  const SongShape shapes[] = {
      {"heavy: 64 tracks, 16-bit 1M frames", 64, 16, 1u << 20, true, false, 16, 4},
      {"light: 4 tracks, 8-bit looped 2000", 4, 4, 2000, false, true, 4, 8},
  };
  std::printf("%-36s %7s %9s %9s %7s %9s %9s %7s %5s %10s %9s\n", "song", "audio s", "1 wall s", "2 wall s", "wall",
              "1 cpu s", "2 cpu s", "cpu", "same", "runs wall", "new 1 s");
  const std::string only = argc > 2 ? argv[2] : "";
  if (!only.empty() && std::filesystem::is_regular_file(only)) {
    for (int i = 2; i < argc; ++i) {
      if (!sorv::LoadModuleFile(argv[i], false)) {
        std::fprintf(stderr, "%s: cannot be loaded\n", argv[i]);
        continue;
      }
      sorv::modtool::ApplyLoadedModuleMode();
      TimeSong(shell, std::filesystem::path(argv[i]).filename().string(), runs);
    }
  } else {
    for (const SongShape& shape : shapes) {
      if (!only.empty() && std::string(shape.name).rfind(only, 0) != 0) continue;
      BuildSong(shape);
      TimeSong(shell, shape.name, runs);
      sorv::SampleData.fill(nullptr);
    }
  }
  sorv::InstallShellServices(nullptr);
  sorv::UnloadExtensions();
  return 0;
}
