// `modtool play FILE [options]`: plays a module live through StartSound and StartPlayback, as the main window
// would, and prints what ran as one JSON object. Options:
//   --device NAME      the output (as `modtool devices` lists it; "DX: ..." chooses DirectSound)
//   --seconds N        how long to play (default: the song's length, at most an hour)
//   --rate R           the mix rate asked for (default 44100)
//   --block-ms N       the block length (default 40)
//   --buffers N        wave out buffers or DirectSound parts (default 4)
//   --looping          one looping wave out buffer fed by the timer instead of the callback buffers
//   --minimum-delay    DirectSound mixing follows the write cursor
//   --accurate         the looping wave out buffer is advanced by time alone
//   --asio-outputs L   the ASIO outputs used, as a list of channel numbers from 0 (default 0,1)
//   --second-output T:P  track T (from 0) also plays on ASIO output pair P (instead of the master)
//   --wait MS          the output runs silent this long before the song starts (time for a recorder to attach)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "tools/modtool/render_tool.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/output/asio_output.h"
#include "tracker/engine/output/output_services.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/transport.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/timing.h"
#include "tracker/song/track_model.h"

namespace sorv::modtool {

namespace {

class PlayNeighbours final : public TransportNeighbours {
 public:
  void StartSound() override { sorv::StartSound(); }
};

bool Number(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

bool ParseOutputs(std::string_view list) {
  ASIOOutputSwitches.fill(0);
  std::stringstream in{std::string(list)};
  std::string item;
  while (std::getline(in, item, ',')) {
    long c = 0;
    if (!Number(item.c_str(), 0, kMaxASIOOutputs - 1, c)) return false;
    ASIOOutputSwitches[static_cast<std::size_t>(c)] = -1;
  }
  return true;
}

}  // namespace

int RunPlayCommand(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string device;
  bool device_given = false;
  long seconds = -1;
  long rate = 44100;
  long block_ms = 40;
  long buffers = 4;
  bool looping = false;
  bool minimum_delay = false;
  bool accurate = false;
  long send_track = -1;
  long send_pair = 0;
  long wait_ms = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool has_value = i + 1 < argc;
    if (option == "--looping") {
      looping = true;
    } else if (option == "--minimum-delay") {
      minimum_delay = true;
    } else if (option == "--accurate") {
      accurate = true;
    } else if (!has_value) {
      return 2;
    } else if (option == "--device") {
      device = argv[++i];
      device_given = true;
    } else if (option == "--seconds") {
      if (!Number(argv[++i], 0, 3600, seconds)) return 2;
    } else if (option == "--wait") {
      if (!Number(argv[++i], 0, 60000, wait_ms)) return 2;
    } else if (option == "--rate") {
      if (!Number(argv[++i], 8000, 192000, rate)) return 2;
    } else if (option == "--block-ms") {
      if (!Number(argv[++i], 1, 1000, block_ms)) return 2;
    } else if (option == "--buffers") {
      if (!Number(argv[++i], 2, 16, buffers)) return 2;
    } else if (option == "--asio-outputs") {
      if (!ParseOutputs(argv[++i])) return 2;
    } else if (option == "--second-output") {
      const std::string value = argv[++i];
      const std::size_t colon = value.find(':');
      if (colon == std::string::npos || !Number(value.substr(0, colon).c_str(), 0, 63, send_track) ||
          !Number(value.substr(colon + 1).c_str(), 1, 31, send_pair))
        return 2;
    } else {
      return 2;
    }
  }

  const std::filesystem::path file = argv[2];
  if (!std::filesystem::is_regular_file(file)) {
    std::fprintf(stderr, "%s: no such file\n", file.string().c_str());
    return 1;
  }
  CreateAudioLocks();
  InitModuleData();
  InstallRenderEngine();
  static PlayNeighbours neighbours;
  InstallTransportNeighbours(&neighbours);
  static OutputEngineServices services;
  InstallTransport(&services);
  if (!LoadModuleFile(file, false)) return 1;
  ApplyLoadedModuleMode();
  if (seconds < 0) seconds = std::clamp<long>(std::lround(MeasureLoadedSong().Total + 0.5), 1, 3600);
  if (send_track >= 0) Tracks[static_cast<std::size_t>(send_track)].SecondOutput = static_cast<std::uint8_t>(send_pair);

  InitMixer();
  ResetCpuMeter();
  EnumerateSoundDevices();
  if (device_given) {
    OutputDeviceName = device.substr(0, kOutputDeviceNameLength);
    UseDirectSound = OutputDeviceName.rfind(kDirectSoundPrefix, 0) == 0;
  }
  MixRate = static_cast<std::int32_t>(rate);
  OutputChannels = 2;
  BytesPerSample = 2;
  BytesPerFrame = 4;
  BufferCount = static_cast<std::int32_t>(buffers);
  UseCallbackThread = !looping;
  MinimumDelay = minimum_delay;
  AccurateDevice = accurate;
  // The options dialog's rule: a whole number of frames, doubled for the looping buffers.
  BlockBytes = std::max<std::int32_t>(static_cast<std::int32_t>(rate * block_ms / 1000 * 4) & ~3, 256);
  if (UseDirectSound || looping) BlockBytes *= 2;

  StartSound();
  if (!SoundOn) {
    std::fprintf(stderr, "%s: the output did not open\n", OutputDeviceName.c_str());
    DoneSoundDevices();
    return 1;
  }
  {
    AudioLockGuard lock;
    double header = ModuleSamplesPerTick;
    if (!std::isfinite(header) || header <= 0.0) header = 882.0;
    SamplesPerTick = MixRateSamplesPerTick(header, static_cast<std::uint32_t>(MixRate));
  }
  CurPosition = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
  const bool playing = StartPlayback(1);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const int rate_used = MixRate;
  StopSound();

  int entries = 0;
  float lowest = 1.0f;
  float highest = 0.0f;
  for (const auto& entry : CpuLoadHistory[0]) {
    const float share = entry.load();
    if (share == 0.0f) continue;
    ++entries;
    lowest = std::min(lowest, share);
    highest = std::max(highest, share);
  }
  std::printf(
      "{\"device\":\"%s\",\"direct_sound\":%s,\"rate\":%d,\"played\":%s,\"seconds\":%ld,"
      "\"cpu_load\":{\"entries\":%d,\"min\":%.4f,\"max\":%.4f}}\n",
      OutputDeviceName.c_str(), UseDirectSound ? "true" : "false", rate_used, playing ? "true" : "false", seconds,
      entries, entries > 0 ? lowest : 0.0f, highest);
  std::fflush(stdout);
  DoneSoundDevices();
  return playing ? 0 : 1;
}

}  // namespace sorv::modtool
