/*
 * Checks the defaults of the global export settings, their 15-byte packed form, and the module
 * summary that lives inside the same memory. The tests share these globals, so each resets or
 * clears what it changed before it ends.
 */
#include "tracker/song/wave_export_settings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tracker/song/song_model.h"

namespace sorv {
namespace {

TEST(WaveExportSettings, InitialValuesAndTheStoredPart) {
  ResetWaveExportSettings();
  const TWaveExportSettings& s = WaveExportSettings;
  EXPECT_TRUE(s.FileName.Empty());
  EXPECT_EQ(s.SaveSummary, 0);
  EXPECT_EQ(std::uint16_t{s.FromPosition}, 0);
  EXPECT_EQ(std::uint16_t{s.ToPosition}, 0);
  // Bytes 8 to 11 hold the rate, low byte first: 44 AC is 44100, and 80 BB below is 48000.
  EXPECT_EQ(PackLastBuildParams(),
            (std::array<std::uint8_t, 15>{2, 2, 4, 4, 1, 1, 1, 1, 0x44, 0xAC, 0, 0, 0, 12, 0}));
  UnpackLastBuildParams(std::array<std::uint8_t, 15>{1, 1, 1, 2, 3, 0, 0, 0, 0x80, 0xBB, 0, 0, 9, 48, 1});
  EXPECT_EQ(s.Marker, 1);
  EXPECT_EQ(std::uint32_t{s.Rate}, 48000u);
  EXPECT_EQ(s.Reserved, 9);
  EXPECT_EQ(s.FilterHalfLength, 48);
  EXPECT_EQ(s.RealTime, 1);
  ResetWaveExportSettings();
}

TEST(WaveExportSettings, TheModuleSummaryIsItsSummaryField) {
  ModuleSummary.Artist = "Someone";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&WaveExportSettings);
  // The summary is a view into the settings, 257 bytes in; its artist starts 6 bytes later with a
  // length byte, 7 for "Someone", followed by the text.
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&ModuleSummary), bytes + 257);
  EXPECT_EQ(bytes[257 + 6], 7);
  EXPECT_EQ(std::memcmp(bytes + 257 + 7, "Someone", 7), 0);
  ResetWaveExportSettings();  // the summary belongs to the module and stays
  EXPECT_EQ(ModuleSummary.Artist.View(), "Someone");
  ModuleSummary.Artist.Clear();
}

}  // namespace
}  // namespace sorv
