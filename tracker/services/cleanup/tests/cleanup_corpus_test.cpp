// The clean-up on real modules: each one is saved once as it loaded and once cleaned of unused patterns,
// instruments and samples; both saved files render through `modtool render` to the same sound, sample for
// sample, and the cleaned file is not larger. Runs when SORVINAXEL_CORPUS names the shared corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/system/tests/temp_folder.h"
#include "tools/modtool/render_tool.h"
#include "tools/modtool/tests/modtool_runner.h"
#include "tracker/services/cleanup/module_cleanup.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Long enough to reach the songs' later patterns; a render stops at the song's end before that.
constexpr const char* kRenderOptions = " --rate 22050 --frames 2646000";

std::vector<char> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CleanupCorpus : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    InitModuleData();
    modtool::InstallRenderEngine();
  }
  void SetUp() override {
    const char* dir = std::getenv("SORVINAXEL_CORPUS");
    if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
    root_ = std::filesystem::path(dir) / GetParam();
    ASSERT_TRUE(std::filesystem::is_directory(root_)) << root_;
  }

  // Loads `source` and saves it in the writer of its mode, cleaned or not; the saved path.
  std::filesystem::path LoadAndSave(const std::filesystem::path& source, const std::string& name,
                                    bool clean) {
    if (!LoadModuleFile(source, false)) return {};
    modtool::ApplyLoadedModuleMode();
    if (clean) RunCleanup({true, true, true, false, false});
    const std::filesystem::path out = folder_.path() / (name + (FT2Mode ? ".xm" : ".vq2"));
    const ModuleFormat* format = FindModuleFormat(out);
    if (format == nullptr || format->Save == nullptr || !format->Save(out)) return {};
    return out;
  }

  std::filesystem::path root_;
  testing::TempFolder folder_;
};

TEST_P(CleanupCorpus, CleanedModulesSoundTheSameAndAreNotLarger) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(root_))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::filesystem::path source = folder_.path() / ("source" + file.extension().string());
    std::filesystem::copy_file(file, source, std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path plain = LoadAndSave(source, "plain", false);
    const std::filesystem::path cleaned = LoadAndSave(source, "cleaned", true);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(cleaned.empty());
    EXPECT_LE(std::filesystem::file_size(cleaned), std::filesystem::file_size(plain));
    const std::filesystem::path plain_wav = folder_.path() / "plain.wav";
    const std::filesystem::path cleaned_wav = folder_.path() / "cleaned.wav";
    const auto a =
        modtool_test::RunModtool("render " + plain.string() + " " + plain_wav.string() + kRenderOptions);
    const auto b =
        modtool_test::RunModtool("render " + cleaned.string() + " " + cleaned_wav.string() + kRenderOptions);
    ASSERT_EQ(a.Status, 0) << a.Output;
    ASSERT_EQ(b.Status, 0) << b.Output;
    EXPECT_EQ(a.Output, b.Output) << "frame counts";
    const std::vector<char> sound_a = ReadAll(plain_wav);
    const std::vector<char> sound_b = ReadAll(cleaned_wav);
    EXPECT_GT(sound_a.size(), 44u);
    EXPECT_TRUE(sound_a == sound_b) << "the cleaned module sounds different";
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CleanupCorpus, ::testing::Values("it", "xm"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace sorv
