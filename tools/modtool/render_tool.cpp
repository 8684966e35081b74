/*
 * Prepares the engine for use without the main window, then renders or measures the loaded song
 * and writes the result as a WAV file or JSON text. Song, mode and mix rate are globals shared
 * with the engine, so the hooks go in first, then a module is loaded, then it is rendered or
 * measured. Measuring overwrites the mix rate and tick length.
 */
#include "tools/modtool/render_tool.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "tracker/engine/effect_commands.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/offline_render.h"
#include "tracker/engine/player.h"
#include "tracker/engine/track_effect_hooks.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/transport.h"
#include "tracker/engine/voice_filter.h"
#include "tracker/engine/voice_hooks.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/song_model.h"
#include "tracker/song/timing.h"

namespace sorv::modtool {

namespace {

// Low byte first, as RIFF wants; bits above the sixteenth are dropped. 44100 (0xAC44) is stored as
// 44 AC.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

void InstallRenderEngine() {
  // Installed once for the life of the tool.
  static TrackEffectPlayerNeighbours player_neighbours;
  static EngineTrackEffectHost track_effect_host;
  InitTrackEffects();
  InitVoiceFilters();
  InstallVoiceHooks();
  InstallTrackEffectHooks();
  InstallPlayerNeighbours(&player_neighbours);
  SetTrackEffectHost(&track_effect_host);
  // Installed without services; the play and panel commands call it again afterwards with their
  // own.
  InstallTransport();
  RegisterEffectCommands();
}

void ApplyLoadedModuleMode() {
  BuildSampleHeaderPointers(FT2Mode);
  BuildInstrumentPointers();
  CellBytes = FT2Mode ? kXMCellBytes : kCellBytes;
  RowBytes = FT2Mode ? kXMRowBytes : kRowBytes;
}

std::vector<std::int16_t> RenderLoadedSong(std::int32_t rate, std::uint64_t max_frames, std::uint16_t first,
                                           std::int32_t last) {
  // Done here too, so a caller may render straight after a load.
  ApplyLoadedModuleMode();
  OfflineRenderSettings settings;
  settings.FirstOrder = first;
  settings.LastOrder = last;
  settings.Rate = rate;
  settings.MaxFrames = max_frames;
  return RenderSong(settings);
}

bool WriteWav16(const std::filesystem::path& file, std::span<const std::int16_t> frames, std::int32_t rate) {
  const std::uint64_t data_bytes = frames.size() * sizeof(std::int16_t);
  // The RIFF size field has 32 bits and counts 36 bytes besides the samples, so the data may take
  // at most 4294967259 bytes.
  if (data_bytes > 0xFFFFFFFFull - 36 || rate <= 0) return false;
  std::vector<std::uint8_t> header;
  PutTag(header, "RIFF");
  // 36 is 4 for the WAVE tag, 24 for the fmt chunk with its header and 8 for the data chunk's
  // header.
  PutU32(header, static_cast<std::uint32_t>(36 + data_bytes));
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  PutU32(header, 16);
  PutU16(header, 1);  // PCM
  PutU16(header, 2);
  PutU32(header, static_cast<std::uint32_t>(rate));
  // Bytes per second: two channels of two bytes make 4 a frame, so 44100 gives 176400.
  PutU32(header, static_cast<std::uint32_t>(rate) * 4);
  PutU16(header, 4);
  PutU16(header, 16);
  PutTag(header, "data");
  PutU32(header, static_cast<std::uint32_t>(data_bytes));

  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(data_bytes));
    // Closed before the check, because buffered data may fail to reach the disk only now and the
    // destructor would not report it.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temp, file, error);
  if (error) std::filesystem::remove(temp, error);
  return !error;
}

SongDurations MeasureLoadedSong() {
  // Durations are counted in frames at this rate. A caller that wants another mix rate must set it
  // after measuring, as the play command does.
  MixRate = 44100;
  SamplesPerTick = MixRateSamplesPerTick(ModuleSamplesPerTick, 44100);
  OrderDurations.fill(0);
  MeasureOrderRange(0, SongLength);
  SongDurations durations;
  for (int i = 0; i < std::min<int>(SongLength, kOrderSlots); ++i) {
    durations.Orders.push_back(OrderDurations[i] / 44100.0);
    // Total gathers frames and becomes seconds after the loop: 441000 frames give 10.0.
    durations.Total += OrderDurations[i];
  }
  durations.Total /= 44100.0;
  return durations;
}

// Orders of 1.5 and 2 seconds give {"orders":[1.500,2.000],"total":3.500}; a song without orders
// gives an empty array.
std::string ToJson(const SongDurations& durations) {
  std::string json = "{\"orders\":[";
  char number[32];
  for (std::size_t i = 0; i < durations.Orders.size(); ++i) {
    std::snprintf(number, sizeof(number), "%s%.3f", i == 0 ? "" : ",", durations.Orders[i]);
    json += number;
  }
  std::snprintf(number, sizeof(number), "%.3f", durations.Total);
  json += "],\"total\":";
  json += number;
  json += "}";
  return json;
}

}  // namespace sorv::modtool
