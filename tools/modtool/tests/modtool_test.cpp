// modtool as a program: exit codes and messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct RunResult {
  int Status = -1;
  std::string Output;
};

// Runs modtool with the given arguments (each already a safe file name), standard error joined to the output.
RunResult RunModtool(const std::string& arguments) {
  RunResult run;
  const std::string command = std::string(MODTOOL_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.Output.append(buf, n);
  const int status = pclose(pipe);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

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

TEST_F(ModtoolTest, UnknownExtensionFailsWithTheProgramsMessage) {
  const auto wave = dir_ / "sound.wav";
  std::ofstream(wave) << "RIFF....WAVEfmt ";
  const RunResult run = RunModtool("info " + wave.string());
  EXPECT_NE(run.Status, 0);
  EXPECT_NE(run.Output.find("The file format is not valid!"), std::string::npos) << run.Output;
}

TEST_F(ModtoolTest, MissingFileAndBadArgumentsFail) {
  EXPECT_NE(RunModtool("info " + (dir_ / "absent.vq2").string()).Status, 0);
  EXPECT_EQ(RunModtool("").Status, 2);
  EXPECT_EQ(RunModtool("frobnicate x").Status, 2);
}

TEST_F(ModtoolTest, SaveToAFormatWithoutWriterFails) {
  const auto wave = dir_ / "sound.wav";
  std::ofstream(wave) << "x";
  const RunResult run = RunModtool("save " + wave.string() + " " + (dir_ / "out.s3m").string());
  EXPECT_NE(run.Status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.s3m"));
}

}  // namespace
