// modtool over XM files: info of a small module, and a save as XM that reads back the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/modtool/tests/modtool_runner.h"

namespace {

using sorv::modtool_test::ModtoolRun;
using sorv::modtool_test::RunModtool;

void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, unsigned v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutText(std::vector<std::uint8_t>& b, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    b.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// Two channels, orders 0 1, two 8-row patterns, one instrument with one 4-frame 8-bit sample.
std::vector<std::uint8_t> SmallXM() {
  std::vector<std::uint8_t> b;
  PutText(b, "Extended Module: ", 17);
  PutText(b, "tool song", 20);
  b.push_back(0x1A);
  PutText(b, "FastTracker v2.00", 20);
  Put16(b, 0x0104);
  Put32(b, 276);
  for (unsigned v : {2u, 0u, 2u, 2u, 1u, 1u, 6u, 125u}) Put16(b, v);
  b.push_back(0);
  b.push_back(1);
  b.resize(b.size() + 254, 0);
  for (int p = 0; p < 2; ++p) {
    Put32(b, 9);
    b.push_back(0);
    Put16(b, 8);
    Put16(b, 16);
    for (int c = 0; c < 16; ++c) b.push_back(0x80);
  }
  const std::size_t start = b.size();
  Put32(b, 263);
  PutText(b, "ins", 22);
  b.push_back(0);
  Put16(b, 1);
  Put32(b, 40);
  b.resize(start + 263, 0);
  Put32(b, 4);
  Put32(b, 0);
  Put32(b, 0);
  for (std::uint8_t v : {64, 0, 0, 128, 0, 0}) b.push_back(v);
  PutText(b, "smp", 22);
  for (std::uint8_t v : {10, 2, 253, 0}) b.push_back(v);
  return b;
}

class ModtoolXMTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("modtool_xm_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    const std::vector<std::uint8_t> bytes = SmallXM();
    std::ofstream(dir_ / "in.xm", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ModtoolXMTest, InfoDescribesTheModule) {
  const ModtoolRun run = RunModtool("info " + (dir_ / "in.xm").string());
  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find("\"format\":\"xm\""), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("\"title\":\"tool song\""), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("\"tracks\":2"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("\"orders\":[0,1]"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("\"frames\":4"), std::string::npos) << run.Output;
}

TEST_F(ModtoolXMTest, SaveAsXMReadsBackTheSame) {
  const ModtoolRun before = RunModtool("info " + (dir_ / "in.xm").string());
  ASSERT_EQ(RunModtool("save " + (dir_ / "in.xm").string() + " " + (dir_ / "out.xm").string()).Status, 0);
  const ModtoolRun after = RunModtool("info " + (dir_ / "out.xm").string());
  ASSERT_EQ(after.Status, 0) << after.Output;
  EXPECT_EQ(after.Output, before.Output);
}

}  // namespace
