// The song renders the same whatever block length the output asks for: a live device cuts the song into
// other blocks than the offline render, and both must give the same samples. These modules let notes fade
// out with their instrument's fade-out, which once ended a voice at the end of whatever block held the end
// of the fade, or cut it short when a block split the tick in which the fade ran out.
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

std::vector<std::int16_t> RenderWithBlocks(const std::filesystem::path& file, std::int32_t block_frames,
                                           std::uint64_t seconds) {
  InitModuleData();
  InstallRenderEngine();
  EXPECT_TRUE(LoadModuleFile(file, false)) << file;
  ApplyLoadedModuleMode();
  OfflineRenderSettings settings;
  settings.Rate = 44100;
  settings.MaxFrames = 44100 * seconds;
  settings.BlockFrames = block_frames;
  return RenderSong(settings);
}

TEST(BlockSplit, RendersDoNotDependOnTheBlockLength) {
  const char* dir = std::getenv("SORVINAXEL_CORPUS");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  const std::filesystem::path root = dir;
  struct Module {
    const char* name;
    std::uint64_t seconds;  // long enough to reach the first note that fades out
  };
  for (const Module m : {Module{"it/pingus-5.it", 4}, Module{"it/gd-cancn.it", 4}, Module{"xm/menu.xm", 4},
                         Module{"xm/heroes01.xm", 9}, Module{"xm/heroes03.xm", 3},
                         Module{"it/sorcerer.it", 3}, Module{"it/pingus-9.it", 18}}) {
    SCOPED_TRACE(m.name);
    const std::vector<std::int16_t> whole = RenderWithBlocks(root / m.name, 1024, m.seconds);
    ASSERT_FALSE(whole.empty());
    for (const std::int32_t block : {1000, 257}) {
      SCOPED_TRACE(block);
      const std::vector<std::int16_t> cut = RenderWithBlocks(root / m.name, block, m.seconds);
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
