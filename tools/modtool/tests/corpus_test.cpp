// The readers against the shared corpus: every module whose extension has a title probe gives the title that
// the reference player lists, and every module whose extension has a registered reader loads with the listed
// counts. A newly registered format is covered without a change here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/modtool/module_info.h"
#include "tracker/song/module_loader.h"

namespace sorv::modtool {
namespace {

struct Fact {
  std::string File;
  std::string Title;
  int Channels = 0;
  int Orders = 0;
  int Patterns = 0;
  int Instruments = 0;
  int Samples = 0;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

class CorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("SORVINAXEL_CORPUS");
    if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
    root_ = dir;
    std::ifstream in(root_ / "facts-openmpt.tsv");
    ASSERT_TRUE(in) << "no facts-openmpt.tsv in " << root_;
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
      const std::vector<std::string> f = SplitTabs(line);
      if (f.size() < 9) continue;
      facts_.push_back({f[0], TrimRight(f[2]), std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]),
                        std::stoi(f[7]), std::stoi(f[8])});
    }
    ASSERT_FALSE(facts_.empty());
  }

  std::filesystem::path root_;
  std::vector<Fact> facts_;
};

TEST_F(CorpusTest, ProbeGivesTheListedTitle) {
  for (const Fact& fact : facts_) {
    const ModuleFormat* format = FindModuleFormat(fact.File);
    if (format == nullptr || format->ProbeTitle == nullptr) continue;
    std::string title;
    std::uint32_t author = 1;
    ASSERT_TRUE(ProbeModuleInfo(root_ / fact.File, title, author)) << fact.File;
    // The title ends at its first zero byte; the reference player reads on past it ("Commando Hiscore",
    // zero, 0xFF 0xFF is listed with the two bytes), so a listed title may go on after ours.
    const std::string ours = TrimRight(AnsiToUtf8(title));
    EXPECT_TRUE(ours == fact.Title || (!ours.empty() && fact.Title.starts_with(ours + ' ')))
        << fact.File << ": \"" << ours << "\" against \"" << fact.Title << "\"";
    EXPECT_EQ(author, 0u) << fact.File;
  }
}

TEST_F(CorpusTest, ReadersGiveTheListedCounts) {
  int loaded = 0;
  for (const Fact& fact : facts_) {
    const ModuleFormat* format = FindModuleFormat(fact.File);
    if (format == nullptr || format->Load == nullptr) continue;
    SCOPED_TRACE(fact.File);
    ASSERT_TRUE(LoadModuleFile(root_ / fact.File, false));
    const ModuleInfo info = DescribeLoadedModule(format->Name);
    EXPECT_EQ(info.Tracks, fact.Channels);
    EXPECT_EQ(static_cast<int>(info.Orders.size()), fact.Orders);
    EXPECT_EQ(info.Patterns, fact.Patterns);
    EXPECT_EQ(static_cast<int>(info.Rows.size()), fact.Patterns);
    EXPECT_EQ(info.Instruments, fact.Instruments);
    EXPECT_EQ(info.Samples, fact.Samples);
    ++loaded;
  }
  if (loaded == 0) GTEST_SKIP() << "no reader of the corpus formats is registered yet";
}

}  // namespace
}  // namespace sorv::modtool
