#pragma once
// What `modtool render` and `modtool durations` do with the song that the last load left in the song model.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace sorv::modtool {

// The engine's hooks, the effect commands and the engine's side of the song services, as the start-up
// sequence installs them; once, before the first load.
void InstallRenderEngine();

// What the main window's mode switch does after a load: the sample header and instrument pointers and the
// cell layout of the song's mode.
void ApplyLoadedModuleMode();

// The song through the engine as interleaved 16-bit stereo; max_frames 0 = up to the song's end. The order
// positions first .. last are played (last -1: the song's last).
std::vector<std::int16_t> RenderLoadedSong(std::int32_t rate, std::uint64_t max_frames,
                                           std::uint16_t first = 0, std::int32_t last = -1);

// A 16-bit stereo PCM WAV file, written beside the target and renamed over it.
bool WriteWav16(const std::filesystem::path& file, std::span<const std::int16_t> frames, std::int32_t rate);

struct SongDurations {
  std::vector<double> Orders;  // seconds of each order position of the song
  double Total = 0.0;
};
// The order durations of the timing measurement at 44 100 Hz.
SongDurations MeasureLoadedSong();
std::string ToJson(const SongDurations& durations);

}  // namespace sorv::modtool
