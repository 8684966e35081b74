// ProTracker module import: the tag table, sample records, cells and periods, the 15-sample form, damaged
// files, all against MOD images that a small builder writes here.
#include "tracker/song/formats/mod.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cfenv>
#include <cstring>
#include <string>
#include <vector>

#include "tracker/song/formats/module_import.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/module_file_fakes.h"
#include "tracker/song/tests/song_fixture.h"

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

// Words, LoopStart and LoopWords count 16-bit words, so 300 words mean 600 bytes of data. The
// default loop length of 1 is what the importer takes for no loop.
struct ModSample {
  std::string Name;
  std::uint16_t Words = 0;
  std::uint8_t FineTune = 0;
  std::uint8_t Volume = 64;
  std::uint16_t LoopStart = 0;
  std::uint16_t LoopWords = 1;
};

// Writes a MOD image: big-endian words, the tag at 1080 unless the image has 15 samples.
class ModImage {
 public:
  // An empty tag chooses the 15-sample form. The track count is not worked out from the tag: the
  // caller has to pass the count that the tag announces, or the cells land where the importer does
  // not look for them.
  explicit ModImage(std::string tag = "M.K.", int tracks = 4) : tag_(std::move(tag)), tracks_(tracks) {
    samples_.resize(tag_.empty() ? 15 : 31);
  }
  ModImage& Title(std::string title) {
    title_ = std::move(title);
    return *this;
  }
  // Numbers start at 1, as in the cells. Number 0 or one past 15 or 31 makes at() throw.
  ModSample& Sample(int number) { return samples_.at(static_cast<std::size_t>(number - 1)); }
  // The song length is stored apart from the list, so a test can write one that disagrees with the
  // orders.
  ModImage& Orders(std::vector<std::uint8_t> orders, std::uint8_t song_length) {
    orders_ = std::move(orders);
    song_length_ = song_length;
    return *this;
  }
  // Overwrites one four-byte cell, adding blank patterns up to its own when needed. The period has
  // to fit in 12 bits, since higher bits would run into the sample's high nibble. Sample 17
  // (0x11), period 856 (0x358), effect 0x0F and param 0x06 give the bytes 13 58 1F 06.
  ModImage& Cell(int pattern, int row, int track, std::uint16_t period, std::uint8_t sample,
                 std::uint8_t effect, std::uint8_t param) {
    Grow(pattern);
    // Cells lie row by row: with 4 tracks, row 63 and track 3 give (63 * 4 + 3) * 4 = 1020, the
    // last cell of a 1024-byte pattern.
    std::uint8_t* c =
        &patterns_[static_cast<std::size_t>(pattern)][(static_cast<std::size_t>(row) * tracks_ + track) * 4];
    c[0] = static_cast<std::uint8_t>((sample & 0xF0) | (period >> 8));
    c[1] = static_cast<std::uint8_t>(period & 0xFF);
    c[2] = static_cast<std::uint8_t>((sample & 0x0F) << 4 | (effect & 0x0F));
    c[3] = param;
    return *this;
  }
  // Writes header, patterns and sample data in file order. Patterns run from 0 to the highest one
  // in the orders, and a pattern filled by Cell above that number is left out.
  std::vector<std::uint8_t> Build() {
    std::uint8_t highest = 0;
    // The whole list counts here, also entries past the song length, because the importer finds
    // the sample data behind as many patterns.
    for (std::uint8_t p : orders_) highest = std::max(highest, p);
    Grow(highest);
    std::vector<std::uint8_t> b;
    Field(b, title_, 20);
    for (const ModSample& s : samples_) {
      Field(b, s.Name, 22);
      Word(b, s.Words);
      b.push_back(s.FineTune);
      b.push_back(s.Volume);
      Word(b, s.LoopStart);
      Word(b, s.LoopWords);
    }
    b.push_back(song_length_);
    b.push_back(0x7F);
    // The list takes 128 bytes whatever its length, which keeps later offsets fixed: 20 + 31 * 30
    // + 2 + 128 + 4 = 1084 bytes before the patterns with a tag.
    for (std::size_t i = 0; i < 128; ++i) b.push_back(i < orders_.size() ? orders_[i] : 0);
    if (!tag_.empty()) Field(b, tag_, 4);
    for (std::size_t p = 0; p <= highest; ++p) b.insert(b.end(), patterns_[p].begin(), patterns_[p].end());
    // Sample data follows in record order without gaps, so a wrong length or pattern count in the
    // reader shifts every later sample.
    for (std::size_t k = 0; k < samples_.size(); ++k)
      for (int i = 0; i < 2 * samples_[k].Words; ++i) b.push_back(SampleByte(k, i));
    return b;
  }
  // A value that tests can work out again for any byte. The sample index starts at 0 here, unlike
  // in Sample(): the first byte of sample 17 is 16 * 37 + 1 = 593, stored as 81.
  static std::uint8_t SampleByte(std::size_t sample, int index) {
    return static_cast<std::uint8_t>(sample * 37 + index * 3 + 1);
  }

 private:
  // Appends zeroed patterns until this index exists; 64 rows of 4 tracks take 1024 bytes. Existing
  // patterns keep their cells.
  void Grow(int pattern) {
    while (static_cast<int>(patterns_.size()) <= pattern)
      patterns_.emplace_back(static_cast<std::size_t>(64 * tracks_ * 4), 0);
  }
  // Longer text is cut at the width and shorter text is filled with zeros, so a full field has no
  // terminator.
  static void Field(std::vector<std::uint8_t>& b, const std::string& s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) b.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
  }
  static void Word(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  }

  std::string tag_;
  int tracks_;
  std::string title_ = "mod test";
  std::vector<ModSample> samples_;
  // One order naming pattern 0 means that an image without any calls still holds one blank
  // pattern.
  std::vector<std::uint8_t> orders_ = {0};
  std::uint8_t song_length_ = 1;
  std::vector<std::vector<std::uint8_t>> patterns_;
};

// Tag has to point to at least four bytes, as the test reads exactly four and looks for no
// terminator.
struct TagCase {
  const char* Tag;
  int Samples;
  int Tracks;
};

class MODTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(MODTagTest, TagChoosesSampleAndTrackCounts) {
  const TagCase& c = GetParam();
  // The length is given as 4 because one case consists of zero bytes, which a string length would
  // count as empty.
  const MODLayout layout =
      MODLayoutForTag(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(c.Tag), 4));
  EXPECT_EQ(layout.Samples, c.Samples);
  EXPECT_EQ(layout.Tracks, c.Tracks);
  EXPECT_EQ(layout.Tagged, c.Samples == 31);
}

// The tag table reports the number it reads, even 0 or 99; refusing such counts is left to the
// load, tested further down. Near misses such as "M.K " and "C6HN" fall back to 15 samples and 4
// tracks.
INSTANTIATE_TEST_SUITE_P(
    Tags, MODTagTest,
    ::testing::Values(TagCase{"M.K.", 31, 4}, TagCase{"M!K!", 31, 4}, TagCase{"FLT4", 31, 4},
                      TagCase{"FLT8", 31, 8}, TagCase{"m.k.", 31, 4}, TagCase{"6CHN", 31, 6},
                      TagCase{"8CHN", 31, 8}, TagCase{"8chn", 31, 8}, TagCase{"10CH", 31, 10},
                      TagCase{"16CH", 31, 16}, TagCase{"32CH", 31, 32}, TagCase{"0CHN", 31, 0},
                      TagCase{"99CH", 31, 99}, TagCase{"ABCD", 15, 4}, TagCase{"\0\0\0\0", 15, 4},
                      TagCase{"M.K ", 15, 4}, TagCase{"C6HN", 15, 4}),
    [](const ::testing::TestParamInfo<TagCase>& info) {
      std::string name;
      // GoogleTest allows only letters, digits and underscores in these names. "M.K." and "M!K!"
      // both turn into M_K_, so the index is added to keep the names apart.
      for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(info.param.Tag[i]);
        name += std::isalnum(c) ? static_cast<char>(c) : '_';
      }
      return name + "_" + std::to_string(info.index);
    });

// Fewer than four bytes cannot hold a tag and count as the untagged form instead of being read
// past their end.
TEST(MODTagEdgeTest, FileEndingBeforeTheTagHasNone) {
  const std::uint8_t two[] = {'M', '.'};
  EXPECT_EQ(MODLayoutForTag(two).Samples, 15);
  EXPECT_FALSE(MODLayoutForTag({}).Tagged);
}

// Halving a period raises the note by 12: 856, 428 and 214 give 37, 49 and 61. Periods between
// table values go to the nearest note, so 453 is 48. Period 0 means no note, and period 1, which
// would come out far above the range, stops at 96.
TEST(MODPeriodTest, PeriodsBecomeNotes) {
  struct Case {
    std::uint16_t Period;
    std::uint8_t Note;
  };
  const Case cases[] = {{428, 49}, {856, 37}, {214, 61},  {0, 0},  {453, 48},
                        {404, 50}, {113, 72}, {1712, 25}, {1, 96}, {4095, 10}};
  for (const Case& c : cases) EXPECT_EQ(MODNoteForPeriod(c.Period), c.Note) << c.Period;
}

// The 0xEE bytes around the sample show stray writes. Three groups of eight follow the 40 bytes,
// the last group first: 32..39, 24..31, 16..23. Byte 64 must stay 0xEE, so exactly 24 bytes are
// written.
TEST(MODRepeatEndTest, LastBytesAreRepeatedInReverseGroupOrder) {
  std::vector<std::uint8_t> block(32 + 40 + 32, 0xEE);
  std::uint8_t* data = block.data() + 32;
  for (int i = 0; i < 40; ++i) data[i] = static_cast<std::uint8_t>(i);
  RepeatSampleEnd(data, 40);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(data[40 + k], 32 + k);
    EXPECT_EQ(data[48 + k], 24 + k);
    EXPECT_EQ(data[56 + k], 16 + k);
  }
  EXPECT_EQ(data[64], 0xEE);
}

TEST(MODRepeatEndTest, ShortSampleTakesSilenceForMissingBytes) {
  std::vector<std::uint8_t> block(32 + 5 + 32, 0xEE);
  std::uint8_t* data = block.data() + 32;
  for (int i = 0; i < 5; ++i) data[i] = static_cast<std::uint8_t>(i + 1);
  RepeatSampleEnd(data, 5);
  // Group 0 repeats bytes -3..4: three of them lie before the sample.
  const std::uint8_t group0[] = {0, 0, 0, 1, 2, 3, 4, 5};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(data[5 + k], group0[k]) << k;
  // Groups 1 and 2 would repeat bytes -11..-4 and -19..-12, all before the sample, so they are
  // silent. Had the memory there been read, 0xEE would show up.
  for (int k = 8; k < 24; ++k) EXPECT_EQ(data[5 + k], 0) << k;
  EXPECT_EQ(block[31], 0xEE);
}

class MODImportTest : public SongFixture {
 protected:
  // Goes through a real file. Messages are cleared first, so a test that loads in a loop sees
  // those of the latest load only.
  bool Load(const std::vector<std::uint8_t>& image, const std::string& name = "song.mod") {
    const fs::path file = folder.Path() / name;
    WriteBytes(file, image);
    fakes.Messages.clear();
    return LoadModuleFile(file, false);
  }
  // Call it only after a load that made the pattern, since the pointer is not checked.
  const TXMPatternCell& CellAt(int pattern, int row, int track) {
    return *XMPatternCellAt(PatternData[pattern], row, track);
  }
  // The test has to set ModuleTitle to "kept" before loading. A successful MOD load switches
  // FT2Mode on, so both values together show that a refused file changed neither.
  void ExpectSongKept() {
    EXPECT_FALSE(FT2Mode);
    EXPECT_EQ(ModuleTitle, "kept");
  }
  ModuleFileFakes fakes;
  ScratchFolder folder;
};

TEST_F(MODImportTest, ThirtyOneSampleModuleFillsTheSong) {
  ModImage mod;
  mod.Title("four tracks");
  // The fourth entry lies past the song length of 3 but is expected in OrderList all the same. The
  // highest entry is 2, hence three patterns.
  mod.Orders({0, 2, 1, 2}, 3);
  mod.Sample(1) = {"lead", 300, 0x0F, 48, 100, 50};
  mod.Sample(17) = {"bass", 10, 0x07, 64, 0, 1};
  mod.Sample(31).Name = "only a name";
  mod.Cell(0, 0, 0, 428, 1, 0x0C, 0x20);
  mod.Cell(0, 63, 3, 856, 17, 0x0F, 0x06);
  mod.Cell(2, 5, 1, 0, 0, 0x0B, 0x01);
  mod.Cell(1, 1, 2, 214, 31, 0, 0);
  ASSERT_TRUE(Load(mod.Build()));
  EXPECT_TRUE(fakes.Messages.empty());

  EXPECT_TRUE(FT2Mode);
  EXPECT_EQ(ModuleTitle, "four tracks");
  EXPECT_EQ(TrackCount, 4);
  EXPECT_EQ(SongLength, 3);
  EXPECT_EQ(OrderList[1], 2);
  EXPECT_EQ(OrderList[3], 2);
  EXPECT_EQ(PatternCount, 3);
  EXPECT_EQ(TicksPerLine, 6);
  EXPECT_FLOAT_EQ(Tempo, 125.0f);
  // At four lines to a beat, 2646000 / 6 ticks / 4 lines / 882 gives the 125 beats per minute
  // expected above.
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 882.0);
  EXPECT_EQ(InstrumentCount, 31);
  EXPECT_EQ(LoadedModuleFacts.Patterns, 3);
  EXPECT_EQ(LoadedModuleFacts.Instruments, 0);
  EXPECT_EQ(LoadedModuleFacts.Samples, 31);
  for (int p = 0; p < 3; ++p) {
    ASSERT_NE(PatternData[p], nullptr) << p;
    EXPECT_EQ(PatternRows[p], 64);
  }

  const TXMPatternCell& first = CellAt(0, 0, 0);
  EXPECT_EQ(first.Note, 49);
  EXPECT_EQ(first.Instrument, 1);
  // Effect 0x0C with 0x20 stays in the effect column and is not moved to the volume column.
  EXPECT_EQ(first.Volume, 0);
  EXPECT_EQ(first.Effect, 0x0C);
  EXPECT_EQ(first.Param, 0x20);
  // Sample 17 has its high bit in byte 0 and its low nibble in byte 2.
  EXPECT_EQ(CellAt(0, 63, 3).Instrument, 17);
  EXPECT_EQ(CellAt(0, 63, 3).Note, 37);
  const TXMPatternCell& effect_only = CellAt(2, 5, 1);
  EXPECT_EQ(effect_only.Note, 0);
  EXPECT_EQ(effect_only.Instrument, 0);
  EXPECT_EQ(effect_only.Effect, 0x0B);
  EXPECT_EQ(effect_only.Param, 0x01);
  EXPECT_EQ(CellAt(1, 1, 2).Note, 61);
  EXPECT_EQ(CellAt(1, 1, 2).Instrument, 31);

  // Loop start 100 words, length 50 words: frames 200 to 300.
  const TXMSampleHeader& lead = XMSamples[1][0];
  EXPECT_EQ(lead.Length, 600u);
  EXPECT_EQ(lead.Frames, 600u);
  // The fine tune is a signed nibble times 16: 0x0F is -1 and gives -16, while 0x07 gives 112 for
  // sample 17.
  EXPECT_EQ(lead.FineTune, -16);
  EXPECT_EQ(lead.Volume, 48);
  EXPECT_EQ(lead.LoopType, 1);
  EXPECT_EQ(lead.LoopStart, 200u);
  EXPECT_EQ(lead.LoopEnd, 300u);
  EXPECT_EQ(lead.Rate, 8363);
  EXPECT_EQ(lead.RelativeNote, 0);
  EXPECT_EQ(lead.BytesPerSample, 1);
  EXPECT_EQ(lead.Channels, 1);
  EXPECT_EQ(InstrumentNames[1], "lead");
  EXPECT_EQ(XMSampleNames[1][0], "lead");
  EXPECT_EQ(Instruments[1].SampleCount, 1);
  EXPECT_TRUE(InstrumentUsed[1]);
  ASSERT_NE(XMSampleData[1][0], nullptr);
  for (int i = 0; i < 600; ++i) ASSERT_EQ(XMSampleData[1][0][i], ModImage::SampleByte(0, i)) << i;
  // Behind the 600 bytes come the repeated groups 592..599, 584..591 and 576..583, so byte 600
  // equals byte 592 and byte 623 equals byte 583.
  EXPECT_EQ(XMSampleData[1][0][600], ModImage::SampleByte(0, 592));
  EXPECT_EQ(XMSampleData[1][0][623], ModImage::SampleByte(0, 583));

  // A loop of 1 word is no loop.
  const TXMSampleHeader& bass = XMSamples[17][0];
  EXPECT_EQ(bass.FineTune, 112);
  EXPECT_EQ(bass.LoopType, 0);
  EXPECT_EQ(bass.LoopEnd, 0u);
  ASSERT_NE(XMSampleData[17][0], nullptr);
  EXPECT_EQ(XMSampleData[17][0][0], ModImage::SampleByte(16, 0));

  // A sample without data is a name only.
  EXPECT_EQ(InstrumentNames[31], "only a name");
  EXPECT_EQ(Instruments[31].SampleCount, 0);
  EXPECT_FALSE(InstrumentUsed[31]);
  EXPECT_EQ(XMSampleData[31][0], nullptr);
}

TEST_F(MODImportTest, TaggedTrackCountsPlaceCellsInTheirTracks) {
  for (const auto& [tag, tracks] : std::vector<std::pair<std::string, int>>{
           {"8CHN", 8}, {"16CH", 16}, {"FLT8", 8}, {"2CHN", 2}, {"64CH", 64}}) {
    SCOPED_TRACE(tag);
    ModImage mod(tag, tracks);
    // The last track is the telling one: with a wrong track count the reader would step through
    // the rows at the wrong width and find this cell elsewhere. Samples 5 and 6 have no data, yet
    // the cells keep their numbers.
    mod.Cell(0, 10, tracks - 1, 428, 5, 0x0A, 0x0F);
    mod.Cell(0, 11, 0, 856, 6, 0, 0);
    ASSERT_TRUE(Load(mod.Build()));
    EXPECT_EQ(TrackCount, tracks);
    EXPECT_EQ(CellAt(0, 10, tracks - 1).Instrument, 5);
    EXPECT_EQ(CellAt(0, 10, tracks - 1).Effect, 0x0A);
    EXPECT_EQ(CellAt(0, 11, 0).Note, 37);
    EXPECT_EQ(CellAt(0, 11, 0).Instrument, 6);
  }
}

TEST_F(MODImportTest, FifteenSampleModuleHasItsPatternsAt600) {
  ModImage mod("");
  mod.Sample(15) = {"last", 4, 0, 32, 0, 1};
  mod.Orders({1, 0}, 2);
  mod.Cell(0, 0, 0, 214, 15, 0, 0);
  mod.Cell(1, 0, 0, 856, 2, 0, 0);
  const std::vector<std::uint8_t> image = mod.Build();
  // The header is 20 + 15 * 30 + 2 + 128 = 600 bytes, then come two patterns of 1024 bytes and the
  // 4 words of sample 15.
  ASSERT_EQ(image.size(), 600u + 2 * 1024 + 8);
  ASSERT_TRUE(Load(image));
  EXPECT_EQ(LoadedModuleFacts.Samples, 15);
  EXPECT_EQ(InstrumentCount, 15);
  EXPECT_EQ(TrackCount, 4);
  EXPECT_EQ(CellAt(0, 0, 0).Note, 61);
  EXPECT_EQ(CellAt(1, 0, 0).Note, 37);
  EXPECT_EQ(CellAt(1, 0, 0).Instrument, 2);
  ASSERT_NE(XMSampleData[15][0], nullptr);
  EXPECT_EQ(XMSampleData[15][0][7], ModImage::SampleByte(14, 7));
}

TEST_F(MODImportTest, LoopsReachingPastTheDataEndWithIt) {
  ModImage mod;
  mod.Sample(1) = {"past", 100, 0, 64, 80, 40};     // frames 160 to 240 of 200
  mod.Sample(2) = {"beyond", 100, 0, 64, 150, 10};  // starts after the data
  mod.Sample(3) = {"loud", 4, 0, 200, 0, 1};
  ASSERT_TRUE(Load(mod.Build()));
  // The loop of sample 1 is cut from 240 to 200, the end of its data. Sample 2 would start at
  // frame 300 of 200, so its loop is dropped. The stored volume 200 of sample 3 comes down to 64.
  EXPECT_EQ(XMSamples[1][0].LoopType, 1);
  EXPECT_EQ(XMSamples[1][0].LoopStart, 160u);
  EXPECT_EQ(XMSamples[1][0].LoopEnd, 200u);
  EXPECT_EQ(XMSamples[2][0].LoopType, 0);
  EXPECT_LE(XMSamples[2][0].LoopEnd, XMSamples[2][0].Frames);
  EXPECT_EQ(XMSamples[3][0].Volume, 64);
}

TEST_F(MODImportTest, ZeroTracksAreRefusedAndTheSongStays) {
  ModuleTitle = "kept";
  // Together with the 2CHN and 64CH cases above, these tags mark both edges of the accepted range,
  // 2 to 64 tracks. The patterns are built for 4 tracks whatever the tag says, as the count alone
  // is to cause the refusal.
  for (const auto& tag : {"0CHN", "1CHN", "65CH", "99CH"}) {
    SCOPED_TRACE(tag);
    ModImage mod(tag, 4);
    EXPECT_FALSE(Load(mod.Build()));
    ASSERT_EQ(fakes.Messages.size(), 1u);
    EXPECT_EQ(fakes.Messages[0].first, Text(TextKey::InvalidFormatText));
    EXPECT_EQ(fakes.Messages[0].second, MessageIcon::Warning);
    ExpectSongKept();
  }
}

TEST_F(MODImportTest, FileEndingEarlyIsAReadErrorAndTheSongStays) {
  ModImage mod;
  mod.Sample(1) = {"s", 50, 0, 64, 0, 1};
  mod.Orders({0, 1}, 2);
  const std::vector<std::uint8_t> whole = mod.Build();
  ModuleTitle = "kept";
  // In the sample records, in the orders, in the second pattern, at the last sample byte.
  for (std::size_t size :
       {std::size_t{0}, std::size_t{100}, std::size_t{1000}, std::size_t{1084 + 1500}, whole.size() - 1}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(
        Load(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))));
    ASSERT_EQ(fakes.Messages.size(), 1u);
    EXPECT_EQ(fakes.Messages[0].first, Text(TextKey::ReadErrorText));
    EXPECT_EQ(fakes.Messages[0].second, MessageIcon::Error);
    ExpectSongKept();
  }
  // The uncut image loads, so the failures above come from the missing bytes alone.
  EXPECT_TRUE(Load(whole));
}

TEST_F(MODImportTest, OrdersPastTheSongLengthStillCountAsPatterns) {
  ModImage mod;
  std::vector<std::uint8_t> orders(128, 0);
  // Entry 100 is never played with a song length of 1, but four patterns are still stored. A
  // reader counting only played orders would take patterns 1 to 3 for sample data.
  orders[100] = 3;
  mod.Orders(orders, 1);
  mod.Cell(3, 2, 2, 428, 1, 0, 0);
  ASSERT_TRUE(Load(mod.Build()));
  EXPECT_EQ(PatternCount, 4);
  EXPECT_EQ(SongLength, 1);
  EXPECT_EQ(CellAt(3, 2, 2).Note, 49);
}

TEST_F(MODImportTest, SongLengthIsKeptInsideTheOrderList) {
  // A stored 0 becomes 1 and a stored 200 becomes 128, the size of the order list.
  for (const auto& [stored, length] :
       std::vector<std::pair<std::uint8_t, int>>{{0, 1}, {128, 128}, {200, 128}}) {
    ModImage mod;
    mod.Orders({0}, stored);
    ASSERT_TRUE(Load(mod.Build()));
    EXPECT_EQ(SongLength, length) << int{stored};
  }
}

TEST_F(MODImportTest, RoundsPeriodsToNearestWhateverTheCallersRounding) {
  ModImage mod;
  mod.Cell(0, 0, 0, 440, 1, 0, 0);  // 48.52 notes
  mod.Cell(0, 1, 0, 416, 1, 0, 0);  // 49.49 notes
  // Rounding down would turn 48.52 into note 48. The load has to give 49 and still leave the
  // caller's mode as it was.
  std::fesetround(FE_DOWNWARD);
  const bool ok = Load(mod.Build());
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  // Put back before the first ASSERT, which leaves the test on failure and would otherwise pass
  // the mode on to later tests.
  std::fesetround(FE_TONEAREST);
  ASSERT_TRUE(ok);
  EXPECT_EQ(CellAt(0, 0, 0).Note, 49);
  EXPECT_EQ(CellAt(0, 1, 0).Note, 49);
}

TEST_F(MODImportTest, ReaderStartsAtTheGivenOffset) {
  ModImage mod;
  mod.Title("inside");
  mod.Sample(2) = {"two", 8, 0, 10, 0, 1};
  mod.Cell(0, 4, 1, 214, 2, 0x0E, 0x91);
  const std::vector<std::uint8_t> bare = mod.Build();
  // The module lies behind 777 filler bytes, so a reader that forgets the offset for the header,
  // the patterns or the samples picks up wrong values.
  std::vector<std::uint8_t> wrapped(777, 0x55);
  wrapped.insert(wrapped.end(), bare.begin(), bare.end());
  ASSERT_TRUE(ReadMODModule(wrapped, 777));
  EXPECT_EQ(ModuleTitle, "inside");
  EXPECT_EQ(CellAt(0, 4, 1).Param, 0x91);
  EXPECT_EQ(XMSamples[2][0].Volume, 10);
}

}  // namespace
}  // namespace sorv::testing
