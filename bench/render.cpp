// Whole-song render timing over the corpus, next to the reference player, like with like:
//
//  1. In process: our loader and offline renderer (no interpolation, single thread) against libopenmpt with
//     an interpolation filter of length 1. Both read the file, load it and render the same number of
//     16-bit stereo frames at 44 100 Hz into memory, without dither. CPU milliseconds, best of the runs.
//  2. Whole program: `modtool render FILE OUT.wav` against `openmpt123 --render --filter 1`, both writing a
//     16-bit stereo WAV at 44 100 Hz; CPU milliseconds of the child, start-up and writing included.
//  3. Our renderer with one and with two mixing threads (wall milliseconds).
//
// Each table gives the ratio ours / reference per module and the geometric mean of the ratios.
//
// Usage: render [--runs N] [--mode M] [--table in-process|program|threads|ours] [CORPUS_FOLDER]
//   default folder: $SORVINAXEL_CORPUS; default runs: 3; without --table all three tables. `--table ours`
//   times only our in-process render (each song to its end, into a buffer written round), for profiling.
//   `--mode M` renders in interpolation mode M (0 none, 1 Linear, 2 Cubic, 3 Sinc 8, from the DEFAULT.vqx
//   built beside the program) against the reference's filter of as many points (1, 2, 4, 8).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/render_timing.h"
#include "tools/modtool/render_tool.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/resampling.h"
#include "tracker/shell/extension_host.h"
#include "tracker/engine/offline_render.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_services.h"

#ifndef MODTOOL_PATH
#define MODTOOL_PATH "modtool"
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kRate = 44100;
constexpr std::uint64_t kLimitFrames = std::uint64_t{kRate} * 3600;
constexpr std::size_t kScratchFrames = 65536;  // a whole number of render blocks

// The interpolation mode of our renders, and the reference's filter length of as many points.
int Mode = 0;
constexpr int kFilterPoints[] = {1, 2, 4, 8};
std::string FilterPoints() {
  return std::to_string(kFilterPoints[Mode]);
}

using sorv::bench::BenchShell;
using sorv::bench::ThreadCpuSeconds;
using sorv::bench::WallSeconds;

struct Run {
  std::uint64_t frames = 0;  // rendered
  double cpu = 0.0;          // seconds
  double wall = 0.0;
  bool ok = false;
};

// Where the next `frames` frames go in `out`: on from `at`, or back at the start when they do not fit (a
// buffer shorter than the song is written round and round).
std::size_t NextWrite(std::span<std::int16_t> out, std::size_t at, std::uint64_t frames) {
  return out.size() - at < 2 * frames ? 0 : at;
}

// Loads the file and renders at most `limit` frames into `out` (room for 2 x limit values, or at least a
// block to be written round).
Run RenderOurs(const fs::path& file, std::uint64_t limit, std::span<std::int16_t> out) {
  Run run;
  const double cpu0 = ThreadCpuSeconds();
  const double wall0 = WallSeconds();
  if (!sorv::LoadModuleFile(file, false)) return run;
  sorv::modtool::ApplyLoadedModuleMode();
  sorv::OfflineRenderSettings settings;
  settings.Rate = kRate;
  settings.MaxFrames = limit;
  {
    sorv::OfflineRenderer renderer(settings);
    std::size_t at = 0;
    while (!renderer.Finished()) {
      const auto block = static_cast<std::uint64_t>(renderer.BlockFrames());
      at = NextWrite(out, at, std::min(block, limit - renderer.FramesRendered()));
      at += 2 * static_cast<std::size_t>(renderer.RenderBlock(out.subspan(at)));
    }
    run.frames = renderer.FramesRendered();
  }
  run.cpu = ThreadCpuSeconds() - cpu0;
  run.wall = WallSeconds() - wall0;
  run.ok = true;
  return run;
}

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// The same work through libopenmpt: the file read into memory, loaded, rendered with nearest-sample
// resampling and no dither, stopping at the song's end.
Run RenderPeer(const fs::path& file, std::uint64_t limit, std::span<std::int16_t> out) {
  Run run;
  const double cpu0 = ThreadCpuSeconds();
  const double wall0 = WallSeconds();
  try {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    NullBuffer null_buffer;
    std::ostream null_log(&null_buffer);
    openmpt::module module(data.data(), data.size(), null_log, {{"play.at_end", "stop"}, {"dither", "0"}});
    module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, kFilterPoints[Mode]);
    constexpr std::size_t kChunk = 1024;
    std::uint64_t frames = 0;
    std::size_t at = 0;
    while (frames < limit) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, limit - frames));
      at = NextWrite(out, at, want);
      const std::size_t got = module.read_interleaved_stereo(kRate, want, out.data() + at);
      frames += got;
      at += 2 * got;
      if (got == 0) break;
    }
    run.frames = frames;
  } catch (const std::exception&) {
    return run;
  }
  run.cpu = ThreadCpuSeconds() - cpu0;
  run.wall = WallSeconds() - wall0;
  run.ok = true;
  return run;
}

// Frames of a 16-bit stereo WAV file: the length of its data chunk / 4.
std::uint64_t WavFrames(const fs::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  std::array<char, 12> riff{};
  if (!in.read(riff.data(), 12)) return 0;
  std::array<unsigned char, 8> chunk{};
  while (in.read(reinterpret_cast<char*>(chunk.data()), 8)) {
    const std::uint32_t size =
        chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<std::uint32_t>(chunk[7]) << 24;
    if (std::string(reinterpret_cast<char*>(chunk.data()), 4) == "data") return size / 4;
    in.seekg(size + (size & 1), std::ios::cur);
  }
  return 0;
}

// Runs a program with its output thrown away; its CPU time (user + system) from wait4.
Run RunProgram(const std::vector<std::string>& args) {
  Run run;
  const double wall0 = WallSeconds();
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1), dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  run.wall = WallSeconds() - wall0;
  run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  run.ok = true;
  return run;
}

// The reference program on a copy of the file in a scratch folder (it writes its output beside the input).
Run RenderPeerProgram(const fs::path& file, const fs::path& scratch) {
  std::error_code ec;
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch, ec);
  const fs::path copy = scratch / file.filename();
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) return {};
  Run run =
      RunProgram({"openmpt123", "--render", "--output-type", "wav", "--samplerate", std::to_string(kRate),
                  "--no-float", "--filter", FilterPoints(), "--dither", "0", "--force", "-q", "--", copy.string()});
  run.frames = 0;
  for (const auto& entry : fs::directory_iterator(scratch, ec)) {
    if (entry.path().extension() == ".wav") run.frames = WavFrames(entry.path());
  }
  run.ok = run.ok && run.frames > 0;
  fs::remove_all(scratch, ec);
  return run;
}

Run RenderOurProgram(const fs::path& file, const fs::path& scratch, std::uint64_t limit) {
  std::error_code ec;
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch, ec);
  const fs::path wav = scratch / "out.wav";
  std::vector<std::string> args = {MODTOOL_PATH, "render", file.string(), wav.string(), "--rate",
                                   std::to_string(kRate), "--frames", std::to_string(limit)};
  if (Mode != 0) {
    for (const char* a : {"--extensions", SORV_DEFAULT_EXTENSION_DIR, "--interpolation"}) args.emplace_back(a);
    args.push_back(std::to_string(Mode));
  }
  Run run = RunProgram(args);
  run.frames = WavFrames(wav);
  run.ok = run.ok && run.frames > 0;
  fs::remove_all(scratch, ec);
  return run;
}

// The best of `runs` runs (least CPU time, or least wall time).
template <typename Fn>
Run Best(int runs, bool by_wall, Fn fn) {
  Run best;
  for (int i = 0; i < runs; ++i) {
    const Run r = fn();
    if (!r.ok) return r;
    if (!best.ok || (by_wall ? r.wall < best.wall : r.cpu < best.cpu)) best = r;
  }
  return best;
}

// Geometric mean of the ratios of one table.
class Ratios {
 public:
  double Add(double ours, double reference) {
    if (!(ours > 0.0) || !(reference > 0.0)) return 0.0;
    const double ratio = ours / reference;
    log_sum_ += std::log(ratio);
    ++count_;
    return ratio;
  }
  double GeometricMean() const { return count_ > 0 ? std::exp(log_sum_ / count_) : 0.0; }

 private:
  double log_sum_ = 0.0;
  int count_ = 0;
};

std::string ModuleName(const fs::path& file) {
  return file.parent_path().filename().string() + "/" + file.filename().string();
}

void PrintComparisonHeader() {
  std::printf("%-34s %8s %8s %10s %10s %7s\n", "module", "ours s", "ref s", "ours ms", "ref ms", "ratio");
}

void PrintComparisonRow(const fs::path& file, std::uint64_t ours_frames, std::uint64_t peer_frames,
                        double ours_cpu, double peer_cpu, double ratio, bool ok) {
  std::printf("%-34s %8.1f %8.1f %10.1f %10.1f %7.3f%s\n", ModuleName(file).c_str(),
              static_cast<double>(ours_frames) / kRate, static_cast<double>(peer_frames) / kRate,
              ours_cpu * 1e3, peer_cpu * 1e3, ratio, ok ? "" : "  (failed)");
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::string table;
  fs::path corpus;
  if (const char* env = std::getenv("SORVINAXEL_CORPUS")) corpus = env;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::clamp(std::atoi(argv[++i]), 1, 100);
    } else if (arg == "--mode" && i + 1 < argc) {
      Mode = std::clamp(std::atoi(argv[++i]), 0, 3);
    } else if (arg == "--table" && i + 1 < argc) {
      table = argv[++i];
    } else {
      corpus = arg;
    }
  }
  if (corpus.empty() || !fs::is_directory(corpus)) {
    std::fprintf(stderr,
                 "usage: render [--runs N] [--mode M] [--table in-process|program|threads|ours] CORPUS_FOLDER\n"
                 "       (or set SORVINAXEL_CORPUS)\n");
    return 2;
  }
  std::vector<fs::path> files;
  for (const char* kind : {"mod", "s3m", "xm", "it"}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(corpus / kind, ec)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());

  BenchShell shell;
  sorv::InstallShellServices(&shell);
  sorv::InitModuleData();
  sorv::modtool::InstallRenderEngine();
  if (Mode != 0 && !sorv::bench::SelectDefaultExtensionMode("render", Mode)) return 1;
  const fs::path scratch = fs::temp_directory_path() / ("sorv-render-bench-" + std::to_string(getpid()));
  std::vector<std::int16_t> buffer;

  const auto wanted = [&table](const char* name) { return table.empty() || table == name; };
  if (table == "ours") {
    buffer.assign(2 * kScratchFrames, 0);
    double total = 0.0;
    for (const fs::path& file : files) {
      const Run ours = Best(runs, false, [&] { return RenderOurs(file, kLimitFrames, buffer); });
      std::printf("%-34s %8.1f s %10.1f ms%s\n", ModuleName(file).c_str(),
                  static_cast<double>(ours.frames) / kRate, ours.cpu * 1e3, ours.ok ? "" : "  (failed)");
      total += ours.cpu;
    }
    std::printf("%-34s %21.1f ms\n", "all", total * 1e3);
    sorv::InstallShellServices(nullptr);
    return 0;
  }

  std::vector<std::uint64_t> like_frames(files.size(), 0);
  if (wanted("in-process")) {
    std::printf(
        "In process: load + render to memory, 16-bit stereo %d Hz, interpolation mode %d / filter length %d\n"
        "(CPU ms, best of %d; both render the shorter of the two song lengths)\n",
        kRate, Mode, kFilterPoints[Mode], runs);
    PrintComparisonHeader();
    Ratios in_process;
    double ours_total = 0.0;
    double peer_total = 0.0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const fs::path& file = files[i];
      shell.switches.fill(false);
      sorv::SetSMPMode(false);
      // The natural length of each, untimed; then both render the same frames.
      buffer.assign(2 * kScratchFrames, 0);
      const Run ours_song = RenderOurs(file, kLimitFrames, buffer);
      const Run peer_song = RenderPeer(file, kLimitFrames, buffer);
      const std::uint64_t frames = std::min(ours_song.frames, peer_song.frames);
      like_frames[i] = frames;
      buffer.assign(2 * std::max<std::uint64_t>(frames, 1), 0);
      const Run ours = Best(runs, false, [&] { return RenderOurs(file, frames, buffer); });
      const Run peer = Best(runs, false, [&] { return RenderPeer(file, frames, buffer); });
      const bool ok = ours_song.ok && peer_song.ok && ours.ok && peer.ok && frames > 0;
      const double ratio = ok ? in_process.Add(ours.cpu, peer.cpu) : 0.0;
      if (ok) {
        ours_total += ours.cpu;
        peer_total += peer.cpu;
      }
      PrintComparisonRow(file, ours_song.frames, peer_song.frames, ours.cpu, peer.cpu, ratio, ok);
    }
    std::printf("%-34s %8s %8s %10.1f %10.1f %7.3f  (geometric mean of the ratios)\n\n", "all", "", "",
                ours_total * 1e3, peer_total * 1e3, in_process.GeometricMean());
    buffer = {};
  }
  if (wanted("program")) {
    std::printf(
        "Whole program: modtool render (mode %d) vs openmpt123 --render --filter %d, WAV 16-bit stereo %d Hz\n"
        "(CPU ms of the child, best of %d; modtool renders at most the reference's length)\n",
        Mode, kFilterPoints[Mode], kRate, runs);
    PrintComparisonHeader();
    Ratios whole;
    for (const fs::path& file : files) {
      const Run peer = Best(runs, false, [&] { return RenderPeerProgram(file, scratch); });
      const std::uint64_t limit = peer.ok ? peer.frames : kLimitFrames;
      const Run ours = Best(runs, false, [&] { return RenderOurProgram(file, scratch, limit); });
      const bool ok = ours.ok && peer.ok;
      const double ratio = ok ? whole.Add(ours.cpu, peer.cpu) : 0.0;
      PrintComparisonRow(file, ours.frames, peer.frames, ours.cpu, peer.cpu, ratio, ok);
    }
    std::printf("%-34s %8s %8s %10s %10s %7.3f  (geometric mean of the ratios)\n\n", "all", "", "", "", "",
                whole.GeometricMean());
  }
  if (wanted("threads")) {
    std::printf("Our renderer, one and two mixing threads (wall ms, best of %d, same frames as above)\n",
                runs);
    std::printf("%-34s %10s %10s %10s %7s\n", "module", "1 thread", "2 threads", "2 thr CPU", "ratio");
    Ratios threads;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const fs::path& file = files[i];
      const std::uint64_t frames = like_frames[i] > 0 ? like_frames[i] : kLimitFrames;
      buffer.assign(2 * std::min<std::uint64_t>(frames, kScratchFrames), 0);
      shell.switches.fill(false);
      sorv::SetSMPMode(false);
      const Run single = Best(runs, true, [&] { return RenderOurs(file, frames, buffer); });
      shell.switches[sorv::kSwitchNewEngine] = true;
      shell.switches[sorv::kSwitchMultiProcessor] = true;
      sorv::SetSMPMode(true);
      const double process0 = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
      const Run smp = Best(runs, true, [&] { return RenderOurs(file, frames, buffer); });
      const double smp_cpu = (static_cast<double>(std::clock()) / CLOCKS_PER_SEC - process0) / runs;
      sorv::SetSMPMode(false);
      shell.switches.fill(false);
      const bool ok = single.ok && smp.ok;
      const double ratio = ok ? threads.Add(smp.wall, single.wall) : 0.0;
      std::printf("%-34s %10.1f %10.1f %10.1f %7.3f%s\n", ModuleName(file).c_str(), single.wall * 1e3,
                  smp.wall * 1e3, smp_cpu * 1e3, ratio, ok ? "" : "  (failed)");
    }
    std::printf("%-34s %10s %10s %10s %7.3f  (geometric mean, 2 threads / 1 thread)\n", "all", "", "", "",
                threads.GeometricMean());
  }
  sorv::InstallShellServices(nullptr);
  sorv::UnloadExtensions();
  return 0;
}
