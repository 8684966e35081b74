// modtool as a program: exit codes and messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/modtool/tests/modtool_runner.h"
#include "tools/modtool/tests/small_modules.h"

namespace {

using sorv::modtool_test::ModtoolRun;
using sorv::modtool_test::RunModtool;
using sorv::modtool_test::SaveSmallModule;

// Runs the built modtool as a separate process and checks what a caller sees: exit code, printed
// text and files written. Each test gets a scratch directory from the fixture, puts its input
// there, passes the paths on a command line and inspects the result. RunModtool joins error output
// to normal output by default, so messages and JSON are both found in Output.
class ModtoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("modtool_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

// Reads raw bytes, whitespace included, so results can be compared exactly. A file that cannot be
// opened gives an empty string.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ModtoolTest, InfoReportsTheModuleAsOneJsonObject) {
  const std::filesystem::path file = SaveSmallModule(dir_);
  const ModtoolRun run = RunModtool("info " + file.string());
  ASSERT_EQ(run.Status, 0) << run.Output;
  // The whole output is compared, so field order, the final newline and an empty error stream all
  // count. Quotes in the title come back escaped, while the two UTF-8 bytes C3 A9 pass through as
  // they are.
  EXPECT_EQ(
      run.Output,
      "{\"format\":\"vq2\",\"title\":\"Small \\\"one\\\"\",\"tracks\":4,\"orders\":[0,1,0],\"patterns\":2,"
      "\"rows\":[64,32],\"instruments\":1,\"samples\":2,\"sample_list\":["
      "{\"index\":0,\"name\":\"kick\",\"frames\":100,\"channels\":1,\"bits\":8,\"rate\":22050,"
      "\"loop_start\":10,\"loop_end\":90},"
      "{\"index\":1,\"name\":\"pad\xC3\xA9\",\"frames\":10,\"channels\":2,\"bits\":16,\"rate\":44100,"
      "\"loop_start\":10,\"loop_end\":90}]}\n");
}

TEST_F(ModtoolTest, SaveWritesTheSameModuleAgain) {
  const std::filesystem::path file = SaveSmallModule(dir_);
  // The upper-case extension must still select the native writer, or the save would not exit with
  // 0.
  const std::filesystem::path out = dir_ / "copy.VQ2";
  const ModtoolRun run = RunModtool("save " + file.string() + " " + out.string());
  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(ReadText(out), ReadText(file));
}

TEST_F(ModtoolTest, DamagedModuleFailsWithTheReadError) {
  const std::filesystem::path file = SaveSmallModule(dir_);
  std::string bytes = ReadText(file);
  // The small module must be longer than 100 bytes, because the unsigned size would wrap
  // otherwise.
  bytes.resize(bytes.size() - 100);
  // The temporary stream closes at the end of this statement, so the shortened file is on disk
  // before the tool opens it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  const ModtoolRun run = RunModtool("info " + file.string());
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Output.find("Read error on this file!"), std::string::npos) << run.Output;
}

TEST_F(ModtoolTest, UnknownExtensionFailsWithTheProgramsMessage) {
  const auto wave = dir_ / "sound.wav";
  std::ofstream(wave) << "RIFF....WAVEfmt ";
  const ModtoolRun run = RunModtool("info " + wave.string());
  EXPECT_NE(run.Status, 0);
  EXPECT_NE(run.Output.find("The file format is not valid!"), std::string::npos) << run.Output;
}

TEST_F(ModtoolTest, MissingFileAndBadArgumentsFail) {
  EXPECT_NE(RunModtool("info " + (dir_ / "absent.vq2").string()).Status, 0);
  // Status 2 is for a command line the tool cannot use; a damaged module gives 1.
  EXPECT_EQ(RunModtool("").Status, 2);
  EXPECT_EQ(RunModtool("frobnicate x").Status, 2);
}

TEST_F(ModtoolTest, SaveToAFormatWithoutWriterFails) {
  const auto wave = dir_ / "sound.wav";
  std::ofstream(wave) << "x";
  const ModtoolRun run = RunModtool("save " + wave.string() + " " + (dir_ / "out.s3m").string());
  EXPECT_NE(run.Status, 0);
  // A refused save must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.s3m"));
}

}  // namespace
