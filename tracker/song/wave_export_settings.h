#pragma once
// The wave export's settings record: what the export dialog chooses, what the Build command renders with,
// what an export format of an extension receives byte for byte, and what the settings store keeps between
// runs. Its layout is fixed (packed, little-endian, 1306 bytes) because extensions read it as bytes. The song
// summary stored with the module lives inside it (ModuleSummary names the same bytes).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tracker/song/short_string.h"
#include "tracker/song/song_model.h"

namespace sorv {

#pragma pack(push, 1)
struct TWaveExportSettings {
  ShortString<255> FileName;  // the export target
  std::uint8_t SaveSummary;   // 1: the summary goes into the file
  TModuleSummary Summary;
  std::uint16_t FromPosition;   // first order position rendered
  std::uint16_t ToPosition;     // last order position rendered
  std::uint8_t BytesPerSample;  // 1, 2, or 4 for the 24-bit formats
  std::uint8_t Channels;
  std::uint8_t BytesPerFrame;
  std::uint8_t Gain;  // 1-16
  std::uint8_t InterpolationMode;
  std::uint8_t Polyphony;
  std::uint8_t TrackEffects;
  std::uint8_t Marker;  // 1 once loaded from the settings or handed to an extension
  std::uint32_t Rate;
  std::uint8_t Reserved;
  std::uint8_t FilterHalfLength;  // 12, 48 or 64
  std::uint8_t RealTime;
};
#pragma pack(pop)

static_assert(sizeof(TWaveExportSettings) == 1306);
static_assert(offsetof(TWaveExportSettings, FileName) == 0);
static_assert(offsetof(TWaveExportSettings, SaveSummary) == 256);
static_assert(offsetof(TWaveExportSettings, Summary) == 257);
static_assert(offsetof(TWaveExportSettings, FromPosition) == 1287);
static_assert(offsetof(TWaveExportSettings, ToPosition) == 1289);
static_assert(offsetof(TWaveExportSettings, BytesPerSample) == 1291);
static_assert(offsetof(TWaveExportSettings, Channels) == 1292);
static_assert(offsetof(TWaveExportSettings, BytesPerFrame) == 1293);
static_assert(offsetof(TWaveExportSettings, Gain) == 1294);
static_assert(offsetof(TWaveExportSettings, InterpolationMode) == 1295);
static_assert(offsetof(TWaveExportSettings, Polyphony) == 1296);
static_assert(offsetof(TWaveExportSettings, TrackEffects) == 1297);
static_assert(offsetof(TWaveExportSettings, Marker) == 1298);
static_assert(offsetof(TWaveExportSettings, Rate) == 1299);
static_assert(offsetof(TWaveExportSettings, Reserved) == 1303);
static_assert(offsetof(TWaveExportSettings, FilterHalfLength) == 1304);
static_assert(offsetof(TWaveExportSettings, RealTime) == 1305);

// The part the settings store keeps as "LastBuildParams": BytesPerSample to RealTime.
inline constexpr std::size_t kLastBuildParamsOffset = offsetof(TWaveExportSettings, BytesPerSample);
inline constexpr std::size_t kLastBuildParamsBytes = sizeof(TWaveExportSettings) - kLastBuildParamsOffset;
static_assert(kLastBuildParamsBytes == 15);

extern TWaveExportSettings WaveExportSettings;

// The record's initial values: no file, no summary, range 0..0, 16-bit stereo at 44100 Hz, gain 4, mode 1,
// polyphony and track effects on, marker 1, filter 12, not in real time. The summary is left alone (it
// belongs to the module).
void ResetWaveExportSettings();

// The 15 stored bytes, and taking them back (the marker becomes 1).
std::array<std::uint8_t, kLastBuildParamsBytes> PackLastBuildParams();
void UnpackLastBuildParams(std::span<const std::uint8_t> bytes);

}  // namespace sorv
