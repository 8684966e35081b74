// The song renders the same whatever block length the output asks for: a live device cuts the song into
// other blocks than the offline render, and both must give the same samples. These modules let notes fade
// out with their instrument's fade-out, which once ended a voice at the end of whatever block held the end
// of the fade.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tools/modtool/render_tool.h"
#include "tracker/engine/offline_render.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"

namespace sorv::modtool {
namespace {

std::vector<std::int16_t> RenderWithBlocks(const std::filesystem::path& file, std::int32_t block_frames) {
  InitModuleData();
  InstallRenderEngine();
  EXPECT_TRUE(LoadModuleFile(file, false)) << file;
  ApplyLoadedModuleMode();
  OfflineRenderSettings settings;
  settings.Rate = 44100;
  settings.MaxFrames = 44100 * 4;
  settings.BlockFrames = block_frames;
  return RenderSong(settings);
}

TEST(BlockSplit, RendersDoNotDependOnTheBlockLength) {
  const char* dir = std::getenv("SORVINAXEL_CORPUS");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  const std::filesystem::path root = dir;
  for (const char* name : {"it/pingus-5.it", "it/gd-cancn.it", "xm/menu.xm"}) {
    SCOPED_TRACE(name);
    const std::vector<std::int16_t> whole = RenderWithBlocks(root / name, 1024);
    ASSERT_FALSE(whole.empty());
    for (const std::int32_t block : {1000, 257}) {
      SCOPED_TRACE(block);
      const std::vector<std::int16_t> cut = RenderWithBlocks(root / name, block);
      ASSERT_EQ(cut.size(), whole.size());
      std::size_t first = whole.size();
      for (std::size_t i = 0; i < whole.size() && first == whole.size(); ++i) {
        if (cut[i] != whole[i]) first = i;
      }
      EXPECT_EQ(first, whole.size()) << "first difference at frame " << first / 2;
    }
  }
}

}  // namespace
}  // namespace sorv::modtool
