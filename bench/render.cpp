// Whole-song render timing: every module of the corpus rendered offline at 44 100 Hz, single-thread and with
// the second mixing thread, next to the reference player rendering the same files at the same rate in the
// same run. Prints seconds of audio per CPU second (higher is faster).
//
// Usage: render [CORPUS_FOLDER]   (default: $SORVINAXEL_CORPUS)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/modtool/render_tool.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/offline_render.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_services.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kRate = 44100;

class BenchShell : public sorv::ShellServices {
 public:
  bool OptionSwitch(int index) override { return index >= 0 && index < 32 && switches[index]; }
  std::array<bool, 32> switches{};
};

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Timing {
  double audio = 0.0;  // seconds of audio
  double cpu = 0.0;    // CPU seconds, every thread of the render
  double wall = 0.0;
  bool ok = false;
  double Speed() const { return ok && cpu > 0.0 ? audio / cpu : 0.0; }
};

Timing RenderOurs(const fs::path& file) {
  Timing t;
  if (!sorv::LoadModuleFile(file, false)) return t;
  sorv::modtool::ApplyLoadedModuleMode();
  sorv::OfflineRenderSettings settings;
  settings.Rate = kRate;
  settings.MaxFrames = static_cast<std::uint64_t>(kRate) * 3600;
  const double cpu0 = ProcessCpuSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  std::uint64_t frames = 0;
  {
    sorv::OfflineRenderer renderer(settings);
    std::vector<std::int16_t> block(2 * static_cast<std::size_t>(renderer.BlockFrames()));
    while (!renderer.Finished()) renderer.RenderBlock(block);
    frames = renderer.FramesRendered();
  }
  t.cpu = ProcessCpuSeconds() - cpu0;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  t.audio = static_cast<double>(frames) / kRate;
  t.ok = true;
  return t;
}

// Frames of a 16-bit stereo WAV file: the length of its data chunk / 4.
double WavSeconds(const fs::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  std::array<char, 12> riff{};
  if (!in.read(riff.data(), 12)) return 0.0;
  std::array<unsigned char, 8> chunk{};
  while (in.read(reinterpret_cast<char*>(chunk.data()), 8)) {
    const std::uint32_t size =
        chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<std::uint32_t>(chunk[7]) << 24;
    if (std::string(reinterpret_cast<char*>(chunk.data()), 4) == "data") return size / 4.0 / kRate;
    in.seekg(size + (size & 1), std::ios::cur);
  }
  return 0.0;
}

// The reference player on a copy of the file in a scratch folder (it writes its output beside the input).
Timing RenderReference(const fs::path& file, const fs::path& scratch) {
  Timing t;
  std::error_code ec;
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch, ec);
  const fs::path copy = scratch / file.filename();
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) return t;
  const auto wall0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return t;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1), dup2(null, 2);
    const std::string rate = std::to_string(kRate);
    execlp("openmpt123", "openmpt123", "--render", "--samplerate", rate.c_str(), "--no-float", "--force",
           "-q", "--", copy.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return t;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  t.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  for (const auto& entry : fs::directory_iterator(scratch, ec)) {
    if (entry.path().extension() == ".wav") t.audio = WavSeconds(entry.path());
  }
  t.ok = t.audio > 0.0;
  fs::remove_all(scratch, ec);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("SORVINAXEL_CORPUS");
  const fs::path corpus = argc > 1 ? fs::path(argv[1]) : env != nullptr ? fs::path(env) : fs::path();
  if (corpus.empty() || !fs::is_directory(corpus)) {
    std::fprintf(stderr, "usage: render CORPUS_FOLDER (or set SORVINAXEL_CORPUS)\n");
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
  const fs::path scratch = fs::temp_directory_path() / ("sorv-render-bench-" + std::to_string(getpid()));

  std::printf("%-34s %9s %12s %12s %12s %10s\n", "module", "audio s", "single x", "smp x", "reference x",
              "smp wall x");
  Timing single_total, smp_total, ref_total;
  double smp_wall = 0.0;
  bool all_faster = true;
  for (const fs::path& file : files) {
    shell.switches.fill(false);
    sorv::SetSMPMode(false);
    const Timing single = RenderOurs(file);

    shell.switches[sorv::kSwitchNewEngine] = true;
    shell.switches[sorv::kSwitchMultiProcessor] = true;
    sorv::SetSMPMode(true);
    const Timing smp = RenderOurs(file);
    sorv::SetSMPMode(false);
    shell.switches.fill(false);

    const Timing ref = RenderReference(file, scratch);
    const std::string name = file.parent_path().filename().string() + "/" + file.filename().string();
    std::printf("%-34s %9.1f %12.1f %12.1f %12.1f %10.1f\n", name.c_str(), single.audio, single.Speed(),
                smp.Speed(), ref.Speed(), smp.ok && smp.wall > 0 ? smp.audio / smp.wall : 0.0);
    for (auto [total, one] : {std::pair{&single_total, &single}, {&smp_total, &smp}, {&ref_total, &ref}}) {
      if (!one->ok) continue;
      total->audio += one->audio;
      total->cpu += one->cpu;
      total->ok = true;
    }
    smp_wall += smp.wall;
    if (ref.ok && single.Speed() <= ref.Speed()) all_faster = false;
  }
  std::printf("%-34s %9.1f %12.1f %12.1f %12.1f %10.1f\n", "total", single_total.audio, single_total.Speed(),
              smp_total.Speed(), ref_total.Speed(), smp_wall > 0 ? smp_total.audio / smp_wall : 0.0);
  std::printf("single-thread faster than the reference on every module: %s\n", all_faster ? "yes" : "no");
  sorv::InstallShellServices(nullptr);
  return 0;
}
