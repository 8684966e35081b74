// The readers against the shared corpus: every module whose extension has a title probe gives the title that
// the reference player lists, and every module whose extension has a registered reader loads with the listed
// counts. A newly registered format is covered without a change here. Impulse Tracker modules come back the
// same from the native file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/modtool/module_info.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_model.h"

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

std::vector<std::uint8_t> BytesOf(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return {bytes, bytes + size};
}

// What the native file carries of a module-mode song, from the song model: orders, the cells of each
// pattern's rows on the song's tracks, the present instruments with their sample lists and envelopes, and the
// sample pool (names of all, headers and data of the samples that have data).
struct NativeSongSnapshot {
  std::uint16_t Tracks = 0, Length = 0, Restart = 0, Patterns = 0;
  std::vector<std::uint8_t> Orders;
  std::vector<std::uint16_t> Rows;
  std::vector<std::vector<std::uint8_t>> Cells, Instruments, Samples;
  std::vector<std::string> InstrumentNames, SampleNames;

  static NativeSongSnapshot Take() {
    NativeSongSnapshot s;
    s.Tracks = TrackCount;
    s.Length = SongLength;
    s.Restart = RestartPosition;
    s.Patterns = PatternCount;
    s.Orders.assign(OrderList.begin(), OrderList.begin() + SongLength);
    for (int p = 0; p < PatternCount; ++p) {
      s.Rows.push_back(PatternRows[p]);
      std::vector<std::uint8_t> cells(std::size_t{PatternRows[p]} * TrackCount * kCellBytes, 0);
      if (PatternData[p] != nullptr)
        for (std::size_t r = 0; r < PatternRows[p]; ++r)
          std::memcpy(cells.data() + r * TrackCount * kCellBytes, PatternData[p] + r * kRowBytes,
                      std::size_t{TrackCount} * kCellBytes);
      s.Cells.push_back(std::move(cells));
    }
    for (int i = 1; i <= 255; ++i) {
      s.InstrumentNames.emplace_back(sorv::InstrumentNames[i].View());
      if (!InstrumentUsed[i]) {
        s.Instruments.emplace_back();
        continue;
      }
      std::vector<std::uint8_t> record = BytesOf(&sorv::Instruments[i], sizeof(TInstrument));
      const std::vector<std::uint8_t> list =
          BytesOf(InstrumentSamples[i].data(), sorv::Instruments[i].SampleCount * sizeof(TInstrumentSample));
      const std::vector<std::uint8_t> envelopes =
          BytesOf(InstrumentEnvelopes[i].data(), sizeof(InstrumentEnvelopes[i]));
      record.insert(record.end(), list.begin(), list.end());
      record.insert(record.end(), envelopes.begin(), envelopes.end());
      s.Instruments.push_back(std::move(record));
    }
    for (int k = 0; k < kPoolSamples; ++k) {
      s.SampleNames.emplace_back(sorv::SampleNames[k].View());
      const TSampleHeader& h = sorv::Samples[k];
      if (h.Length == 0 || SampleData[k] == nullptr) {
        s.Samples.emplace_back();
        continue;
      }
      std::vector<std::uint8_t> sample = BytesOf(&h, sizeof h);
      const std::vector<std::uint8_t> data = BytesOf(SampleData[k], h.Length);
      sample.insert(sample.end(), data.begin(), data.end());
      s.Samples.push_back(std::move(sample));
    }
    return s;
  }
  friend bool operator==(const NativeSongSnapshot&, const NativeSongSnapshot&) = default;
};

// Through the writer that `modtool save` picks by the extension, and back through the loader.
TEST_F(CorpusTest, ImpulseTrackerModulesComeBackTheSameFromTheNativeFile) {
  const ModuleFormat* native = FindModuleFormat("song.vq2");
  ASSERT_NE(native, nullptr);
  ASSERT_NE(native->Save, nullptr);
  const std::filesystem::path saved =
      std::filesystem::temp_directory_path() /
      ("corpus_native_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".vq2");
  int compared = 0;
  for (const Fact& fact : facts_) {
    if (!fact.File.ends_with(".it")) continue;
    SCOPED_TRACE(fact.File);
    ASSERT_TRUE(LoadModuleFile(root_ / fact.File, false));
    const NativeSongSnapshot before = NativeSongSnapshot::Take();
    const ModuleInfo listed = DescribeLoadedModule("it");
    ASSERT_TRUE(native->Save(saved));
    ASSERT_TRUE(LoadModuleFile(saved, false));
    const NativeSongSnapshot after = NativeSongSnapshot::Take();
    const ModuleInfo info = DescribeLoadedModule(native->Name);
    EXPECT_EQ(info.Orders, listed.Orders);
    EXPECT_EQ(info.Patterns, fact.Patterns);
    EXPECT_EQ(info.Rows, listed.Rows);
    EXPECT_EQ(after.Patterns, before.Patterns);
    EXPECT_EQ(after.Rows, before.Rows);
    for (std::size_t p = 0; p < std::min(after.Cells.size(), before.Cells.size()); ++p)
      EXPECT_TRUE(after.Cells[p] == before.Cells[p]) << "the cells of pattern " << p;
    for (std::size_t i = 0; i < after.Instruments.size(); ++i)
      EXPECT_TRUE(after.Instruments[i] == before.Instruments[i]) << "instrument " << i + 1;
    for (std::size_t k = 0; k < after.Samples.size(); ++k)
      EXPECT_TRUE(after.Samples[k] == before.Samples[k]) << "sample " << k;
    EXPECT_TRUE(after == before);
    ++compared;
  }
  std::filesystem::remove(saved);
  if (compared == 0) GTEST_SKIP() << "the corpus holds no Impulse Tracker module";
}

}  // namespace
}  // namespace sorv::modtool
