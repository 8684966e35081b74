// Command-line test tool over the module readers and writers:
//   modtool info FILE       loads FILE through LoadModuleFile and prints one JSON object
//   modtool save FILE OUT [--yes]
//                           loads FILE and writes it by OUT's extension: .vq2 or .xm, or the MIDI (.mid) or
//                           Ogg Vorbis (.ogg) export (save_command.cpp)
//   modtool sample FILE [OUT]  a sample file instead (sample_command.cpp)
//   modtool render FILE OUT.wav [--rate R] [--frames N] [--extensions DIR] [--interpolation N]
//                          [--from P] [--to P]
//                           renders FILE through the engine to a 16-bit stereo WAV, as the export would;
//                           with the extensions of DIR loaded (DEFAULT.vqx among them) and mode N selected
//   modtool durations FILE  prints the order durations of the timing measurement as one JSON object
//   modtool devices         prints the sound output device lists as one JSON object (devices_command.cpp)
//   modtool play FILE [--device NAME] [--seconds N] ...  plays FILE live (play_command.cpp)
//   modtool panel FILE [--request-play MS] [--tempo-master]  serves the ReWire link (panel_command.cpp)
// Messages that the program would show in boxes go to standard error; failures give a non-zero exit code.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/modtool/module_info.h"
#include "tools/modtool/plugin_options.h"
#include "tools/modtool/render_tool.h"
#include "tracker/engine/resampling.h"
#include "tracker/shell/extension_host.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"

namespace sorv::modtool {
int RunSampleCommand(int argc, char** argv);
int RunSaveCommand(int argc, char** argv);
int RunDevicesCommand(int argc, char** argv);
int RunPlayCommand(int argc, char** argv);
int RunPanelCommand(int argc, char** argv);
}  // namespace sorv::modtool

namespace {

class ConsoleHost : public sorv::ModuleFileHost {
 public:
  void ShowMessage(std::string_view text, sorv::MessageIcon /*icon*/, bool /*owned*/) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
};

constexpr const char* kUsage =
    "usage: modtool info FILE\n"
    "       modtool save FILE OUT.vq2|OUT.xm [--yes]\n"
    "       modtool save FILE OUT.mid    (Standard MIDI File export, the export dialog's settings)\n"
    "       modtool save FILE OUT.ogg    (Ogg Vorbis export, the export dialog's quality)\n"
    "       modtool sample FILE [OUT]\n"
    "       modtool render FILE OUT.wav [--rate R] [--frames N] [--extensions DIR] [--interpolation N]\n"
    "                      [--from P] [--to P]\n"
    "       modtool durations FILE\n"
    "       modtool devices\n       modtool play FILE [--device NAME] [--seconds N] [--rate R]\n"
    "       modtool panel FILE [--request-play MS] [--tempo-master]\n"
    "--yes answers the program's questions yes (a save that needs converting the song asks one).\n"
    "--vst DIR (up to three times) names the VST folders searched for a module's plug-ins.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

bool Load(const std::filesystem::path& file) {
  if (!std::filesystem::is_regular_file(file)) {
    std::fprintf(stderr, "%s: no such file\n", file.string().c_str());
    return false;
  }
  return sorv::LoadModuleFile(file, false);
}

// A song that never ends still gives a file: an hour at most unless --frames says otherwise.
constexpr std::uint64_t kRenderLimitSeconds = 3600;

bool ParseNumber(const char* text, std::uint64_t low, std::uint64_t high, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

int RenderWith(char** argv, std::uint64_t rate, std::uint64_t frames, std::uint64_t first, std::int64_t last);

int Render(int argc, char** argv) {
  std::uint64_t rate = 44100;
  std::uint64_t frames = 0;
  std::uint64_t mode = 0;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool last_given = false;
  const char* extensions = nullptr;
  for (int i = 4; i < argc; i += 2) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) return Usage();
    if (option == "--rate") {
      if (!ParseNumber(argv[i + 1], 8000, 192000, rate)) return Usage();
    } else if (option == "--frames") {
      if (!ParseNumber(argv[i + 1], 1, 1ull << 40, frames)) return Usage();
    } else if (option == "--interpolation") {
      if (!ParseNumber(argv[i + 1], 0, sorv::kMaxInterpolationModes - 1, mode)) return Usage();
    } else if (option == "--from") {
      if (!ParseNumber(argv[i + 1], 0, 255, first)) return Usage();
    } else if (option == "--to") {
      if (!ParseNumber(argv[i + 1], 0, 255, last)) return Usage();
      last_given = true;
    } else if (option == "--extensions") {
      extensions = argv[i + 1];
    } else {
      return Usage();
    }
  }
  if (extensions != nullptr && !sorv::LoadExtensions({std::filesystem::absolute(extensions)})) {
    std::fprintf(stderr, "%s\n", std::string(sorv::Text(sorv::TextKey::NoDefaultExtensionText)).c_str());
    sorv::UnloadExtensions();
    return 1;
  }
  if (mode >= sorv::InterpolationModeCount) {
    std::fprintf(stderr, "no interpolation mode %llu\n", static_cast<unsigned long long>(mode));
    sorv::UnloadExtensions();
    return 1;
  }
  sorv::InterpolationMode = static_cast<std::uint8_t>(mode);
  sorv::SelectInterpolation();
  const int status = RenderWith(argv, rate, frames, first, last_given ? static_cast<std::int64_t>(last) : -1);
  sorv::UnloadExtensions();
  return status;
}

int RenderWith(char** argv, std::uint64_t rate, std::uint64_t frames, std::uint64_t first,
               std::int64_t last) {
  sorv::modtool::InstallPluginRenderHooks(static_cast<std::int32_t>(rate));
  if (!Load(argv[2])) return 1;
  if (frames == 0) frames = rate * kRenderLimitSeconds;
  const std::vector<std::int16_t> song =
      sorv::modtool::RenderLoadedSong(static_cast<std::int32_t>(rate), frames,
                                      static_cast<std::uint16_t>(first), static_cast<std::int32_t>(last));
  if (!sorv::modtool::WriteWav16(argv[3], song, static_cast<std::int32_t>(rate))) {
    std::fprintf(stderr, "%s: cannot write the file\n", argv[3]);
    return 1;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(song.size() / 2));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!sorv::modtool::TakeVstOptions(argc, argv)) return Usage();
  const sorv::modtool::PluginHostScope plugins;
  ConsoleHost host;
  sorv::SetModuleFileHost(&host);
  if (argc >= 2 && std::string_view(argv[1]) == "panel") {
    const int status = sorv::modtool::RunPanelCommand(argc, argv);
    return status == 2 ? Usage() : status;
  }
  if (argc >= 2 && (std::string_view(argv[1]) == "devices" || std::string_view(argv[1]) == "play")) {
    const int status = std::string_view(argv[1]) == "devices" ? sorv::modtool::RunDevicesCommand(argc, argv)
                                                              : sorv::modtool::RunPlayCommand(argc, argv);
    return status == 2 ? Usage() : status;
  }
  if (argc < 3) return Usage();
  const std::string_view command = argv[1];
  const std::filesystem::path file = argv[2];
  if (command == "render" || command == "durations") {
    sorv::InitModuleData();
    sorv::modtool::InstallRenderEngine();
  }
  if (command == "render" && argc >= 4) return Render(argc, argv);
  if (command == "durations" && argc == 3) {
    if (!Load(file)) return 1;
    std::printf("%s\n", sorv::modtool::ToJson(sorv::modtool::MeasureLoadedSong()).c_str());
    return 0;
  }

  if (command == "sample") {
    const int status = sorv::modtool::RunSampleCommand(argc, argv);
    return status == 2 ? Usage() : status;
  }
  if (command == "info" && argc == 3) {
    if (!Load(file)) return 1;
    const sorv::ModuleFormat* format = sorv::FindModuleFormat(file);
    std::printf("%s\n", sorv::modtool::ToJson(sorv::modtool::DescribeLoadedModule(format->Name)).c_str());
    return 0;
  }
  if (command == "save") {
    const int status = sorv::modtool::RunSaveCommand(argc, argv);
    return status == 2 ? Usage() : status;
  }
  return Usage();
}
