// modtool sample: the header of a loaded sample file as JSON, and saving it by the output's extension.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/modtool/tests/modtool_runner.h"

namespace {

using sorv::modtool_test::ModtoolRun;
using sorv::modtool_test::RunModtool;

// The empty braces become the end-of-stream iterator. A missing file reads as empty.
std::vector<char> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A module-mode native sample: 8-bit mono, 4 frames at 22050 Hz, a forward loop 1-3, named "Bell".
std::string NativeSample() {
  // Lengths are passed explicitly because the data holds zero bytes, at which a plain literal
  // would end. The name is padded to 32 bytes (4 + 28), and the \x20 gives the 32 bytes of the
  // header after it. Numbers are little-endian: \x22\x56 is 0x5622, or 22050.
  std::string b = "VQS2";
  b += std::string("\0\0", 2);
  b += std::string("Bell") + std::string(28, '\0');
  b += std::string("\x20\0\0\0", 4);
  b += std::string(
      "\x04\0\0\0\x22\x56\0\0\x01\x01\x00\x01\x01\0\0\0\x03\0\0\0\x00\x80\x00\x31\0\0\x04\0\0\0\x01\0", 32);
  b += std::string("\x01\x02\x03\x04", 4);
  return b;
}

class SampleCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests apart when they run at the same time.
    dir_ = std::filesystem::temp_directory_path() /
           ("modtool_sample_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool opens it.
    std::ofstream(dir_ / "bell.vqs", std::ios::binary) << NativeSample();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(SampleCommandTest, PrintsTheHeader) {
  const ModtoolRun run = RunModtool("sample " + (dir_ / "bell.vqs").string());
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(run.Output,
            "{\"name\":\"Bell\",\"frames\":4,\"channels\":1,\"bits\":8,\"rate\":22050,\"loop_type\":1,"
            "\"loop_start\":1,\"loop_end\":3,\"length\":4}\n");
}

// Comparing whole files also covers the header fields that the JSON doesn't print.
TEST_F(SampleCommandTest, SavesByTheOutputsExtension) {
  const ModtoolRun run =
      RunModtool("sample " + (dir_ / "bell.vqs").string() + " " + (dir_ / "copy.vqs").string());
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(Bytes(dir_ / "copy.vqs"), Bytes(dir_ / "bell.vqs"));
}

TEST_F(SampleCommandTest, ConvertsBetweenFormats) {
  const std::string wav = (dir_ / "bell.wav").string();
  // Asserted, because the second run reads the file this one writes.
  ASSERT_EQ(RunModtool("sample " + (dir_ / "bell.vqs").string() + " " + wav).Status, 0);
  const ModtoolRun run = RunModtool("sample " + wav);
  EXPECT_EQ(run.Status, 0) << run.Output;
  // Frames, width and rate survive the trip through WAV, but the loop 1-3 comes back as type 0
  // with both ends 0, and the name as "Bell.wav" instead of "Bell".
  EXPECT_EQ(run.Output,
            "{\"name\":\"Bell.wav\",\"frames\":4,\"channels\":1,\"bits\":8,\"rate\":22050,\"loop_type\":0,"
            "\"loop_start\":0,\"loop_end\":0,\"length\":4}\n");
}

TEST_F(SampleCommandTest, Refusals) {
  // Four bytes that differ from the native signature VQS2 in the third letter.
  std::ofstream(dir_ / "bad.vqs", std::ios::binary) << "VQX2";
  const ModtoolRun bad = RunModtool("sample " + (dir_ / "bad.vqs").string());
  EXPECT_EQ(bad.Status, 1);
  EXPECT_EQ(bad.Output, "The file format is not valid!\n");
  // The input here loads, so the refusal comes from the output's extension, and no file may be
  // left behind.
  const ModtoolRun no_writer =
      RunModtool("sample " + (dir_ / "bell.vqs").string() + " " + (dir_ / "x.ogg").string());
  EXPECT_EQ(no_writer.Status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.ogg"));
  // A file that can't be read gives status 1, as the refusals above do; a call without its file
  // argument gives 2.
  EXPECT_EQ(RunModtool("sample " + (dir_ / "missing.vqs").string()).Status, 1);
  EXPECT_EQ(RunModtool("sample").Status, 2);
}

}  // namespace
