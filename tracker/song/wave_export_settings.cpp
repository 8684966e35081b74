/*
 * Holds the wave export record, resets it around the module's summary, and copies its tail to and
 * from bytes.
 */
#include "tracker/song/wave_export_settings.h"

#include <algorithm>
#include <cstring>

namespace sorv {

namespace {

constexpr TWaveExportSettings InitialSettings() {
  TWaveExportSettings s{};
  s.BytesPerSample = 2;
  s.Channels = 2;
  // 2 bytes per sample x 2 channels.
  s.BytesPerFrame = 4;
  s.Gain = 4;
  s.InterpolationMode = 1;
  s.Polyphony = 1;
  s.TrackEffects = 1;
  s.Marker = 1;
  s.Rate = 44100;
  s.FilterHalfLength = 12;
  return s;
}

}  // namespace

TWaveExportSettings WaveExportSettings = InitialSettings();

void ResetWaveExportSettings() {
  // The assignment below overwrites the whole record, so the summary is saved first.
  const TModuleSummary summary = WaveExportSettings.Summary;
  WaveExportSettings = InitialSettings();
  WaveExportSettings.Summary = summary;
}

std::array<std::uint8_t, kLastBuildParamsBytes> PackLastBuildParams() {
  std::array<std::uint8_t, kLastBuildParamsBytes> bytes{};
  std::memcpy(bytes.data(),
              reinterpret_cast<const std::uint8_t*>(&WaveExportSettings) + kLastBuildParamsOffset,
              bytes.size());
  return bytes;
}

void UnpackLastBuildParams(std::span<const std::uint8_t> bytes) {
  // Longer input is cut at 15 bytes; shorter input leaves the remaining fields unchanged, so 8
  // bytes stop just before Rate.
  std::memcpy(reinterpret_cast<std::uint8_t*>(&WaveExportSettings) + kLastBuildParamsOffset, bytes.data(),
              std::min(bytes.size(), kLastBuildParamsBytes));
  // Must follow the copy, which can overwrite Marker.
  WaveExportSettings.Marker = 1;
}

}  // namespace sorv
