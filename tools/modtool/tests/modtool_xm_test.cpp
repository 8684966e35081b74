// modtool over XM files: info of a small module, and a save as XM that reads back the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/modtool/tests/modtool_runner.h"
#include "tools/modtool/tests/small_modules.h"

namespace {

using sorv::modtool_test::ModtoolRun;
using sorv::modtool_test::RunModtool;
using sorv::modtool_test::SmallXM;

// Checks modtool on XM input through its command line. The fixture writes a small in-memory XM
// module to in.xm in a directory of the test's own; one test looks for facts in the info output,
// the other saves the module as XM and compares info before and after.
class ModtoolXMTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("modtool_xm_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    const std::vector<std::uint8_t> bytes = SmallXM();
    // The stream is a temporary that closes with this statement, so in.xm is complete before a
    // test starts the tool.
    std::ofstream(dir_ / "in.xm", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ModtoolXMTest, InfoDescribesTheModule) {
  const ModtoolRun run = RunModtool("info " + (dir_ / "in.xm").string());
  ASSERT_EQ(run.Status, 0) << run.Output;
  // These are substring checks, so fields not named here may change without failing the test.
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
  // The comparison covers what info prints, not the bytes of the two files. It also covers a
  // failed first run: after has exited with 0 by now, so an error text in before would not match
  // its JSON.
  EXPECT_EQ(after.Output, before.Output);
}

}  // namespace
