/*
 * Renders a short song twice, once with RenderSong into memory and once through ExportOgg into a
 * temporary file, then decodes the file and compares the two. The length must match to the frame,
 * but Vorbis is lossy, so the sound is compared by its level and not sample by sample. The fixture
 * installs the render source that the export draws on and removes it again before the player
 * fixture is torn down.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <filesystem>

#include "tracker/engine/offline_render.h"
#include "tracker/engine/song_render_source.h"
#include "tracker/engine/transport.h"
#include "tracker/engine/tests/player_fixture.h"
#include "tracker/engine/voice_hooks.h"
#include "tracker/song/ogg_export.h"

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

class SongRenderSourceTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    InstallVoiceHooks();
    InstallTransport();
    InstallEngineRenderSource();
    // A square wave of 100 frames at a quarter of full scale, played from the first row.
    for (std::uint32_t i = 0; i < kSampleFrames; ++i)
      sample_[kSampleMargin + i] = static_cast<std::uint8_t>((i / 50) % 2 ? 32 : -32);
    PutNote(0, 0, 0);
    PlayState = kPlayStopped;
    // The process ID keeps test runs that overlap from sharing, and deleting, one folder.
    folder_ = fs::temp_directory_path() / ("sorv_engine_ogg_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    InstallRenderSource(nullptr);
    InstallEngineServices(nullptr);
    fs::remove_all(folder_);
    PlayerTest::TearDown();
  }
  fs::path folder_;
};

TEST_F(SongRenderSourceTest, AnOggExportOfTheSongHoldsWhatTheOfflineRenderGives) {
  // Differs from the 512 in the settings, so the check after the export shows whether the global
  // was put back.
  BlockFrames = 1000;
  OfflineRenderSettings settings;
  settings.Rate = 44100;
  settings.BlockFrames = 512;
  settings.MaxFrames = 44100 * 60;
  const std::vector<std::int16_t> reference = RenderSong(settings);
  ASSERT_GT(reference.size(), 0u);
  ASSERT_LT(reference.size(), settings.MaxFrames * 2) << "the song does not end";

  const fs::path file = folder_ / "song.ogg";
  ASSERT_TRUE(ExportOgg(file, 112, false, false));
  EXPECT_EQ(PlayState, kPlayStopped);
  EXPECT_EQ(BlockFrames, 1000);

  OggVorbis_File vf;
  ASSERT_EQ(ov_fopen(file.c_str(), &vf), 0);
  EXPECT_EQ(ov_info(&vf, -1)->channels, 2);
  EXPECT_EQ(ov_info(&vf, -1)->rate, 44100);
  EXPECT_EQ(ov_pcm_total(&vf, -1), static_cast<ogg_int64_t>(reference.size() / 2));
  double sum = 0;
  std::int64_t count = 0;
  float** pcm = nullptr;
  int section = 0;
  long n = 0;
  // The return value counts frames per channel, and 0 or an error ends the loop. Only the left
  // channel is summed, as for the reference.
  while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0)
    for (long i = 0; i < n; ++i, ++count) sum += double(pcm[0][i]) * pcm[0][i];
  ov_clear(&vf);
  double reference_sum = 0;
  for (std::size_t i = 0; i < reference.size(); i += 2) reference_sum += double(reference[i]) * reference[i];
  const double level = std::sqrt(sum / count) * 32768;
  const double reference_level = std::sqrt(reference_sum / (reference.size() / 2));
  // Without this, two silent results would agree and pass.
  EXPECT_GT(reference_level, 100);
  EXPECT_NEAR(level, reference_level, reference_level * 0.1);
}

}  // namespace
}  // namespace sorv::testing
