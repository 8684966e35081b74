/*
 * Checks the helpers that rewrite raw sample bytes: delta coding and decoding, changes of bit
 * depth and channel count, sign flips, byte swaps and clearing. The delta tests work on plain byte
 * vectors, comparing fixed tables and then random round trips. The conversion tests share a
 * fixture that owns one raw frame block. They pass its pointer and length by reference, as a
 * conversion may replace both, while a recording host notes the messages and cursor changes.
 */
#include "tracker/song/sample_conversions.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tracker/song/module_file_host.h"

namespace sorv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes each value with its low byte first. Negative values become two's complement, so -2 gives
// FE FF, and -0x8000 gives the same bytes as 0x8000.
Bytes Le16(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return out;
}

TEST(SampleDeltaCoding, Table) {
  // In coded form a stereo sample is no longer interleaved: all the left deltas come first, then
  // the right deltas less the left ones. For the 16-bit stereo case the left deltas are 100, -50
  // and the right 300, 50, which leaves 200, 100. Differences wrap at the sample's width, so 9 -
  // 12 is stored as 253.
  struct Case {
    const char* name;
    Bytes data;
    int bytes;
    int channels;
    Bytes coded;
  };
  const Case cases[] = {
      {"8-bit mono", {10, 12, 9}, 1, 1, {10, 2, 253}},
      {"16-bit mono wraps", Le16({0x7FFF, -0x8000, 0}), 2, 1, Le16({0x7FFF, 1, 0x8000})},
      // Left 10, 12; right 20, 15: left deltas 10, 2; right deltas 20, -5; minus left: 10, -7.
      {"8-bit stereo", {10, 20, 12, 15}, 1, 2, {10, 2, 10, 249}},
      {"16-bit stereo", Le16({100, 300, 50, 350}), 2, 2, Le16({100, -50, 200, 100})},
      {"odd trailing byte kept", {1, 2, 3}, 2, 1, {1, 2, 3}},
      {"empty", {}, 1, 2, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackSampleData(c.data, c.bytes, c.channels), c.coded) << c.name;
    SampleBlock block = UnpackSampleData(c.coded, c.bytes, c.channels);
    ASSERT_TRUE(block) << c.name;
    EXPECT_EQ(Bytes(block.Frames(), block.Frames() + c.data.size()), c.data) << c.name;
  }
}

TEST(SampleDeltaCoding, RandomRoundTrip) {
  // The fixed seed repeats the same data on each run. Lengths of 0 to 999 bytes often do not
  // divide into whole frames, which brings leftover bytes into the round trip as well.
  std::mt19937 rng(5);
  for (int i = 0; i < 100; ++i) {
    Bytes data(rng() % 1000);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    const int bytes = 1 + static_cast<int>(rng() % 2);
    const int channels = 1 + static_cast<int>(rng() % 2);
    const Bytes coded = PackSampleData(data, bytes, channels);
    ASSERT_EQ(coded.size(), data.size());
    Bytes back(data.size());
    UnpackSampleDataInto(coded, bytes, channels, back);
    ASSERT_EQ(back, data) << data.size() << " " << bytes << " " << channels;
  }
}

// The margins on both sides of the frames must read as 0. The four deltas of 1 add up to 1, 2, 3,
// 4, hence the 4 at index 3.
TEST(SampleDeltaCoding, UnpackedBlockHasClearMargins) {
  const Bytes coded = {1, 1, 1, 1};
  SampleBlock block = UnpackSampleData(coded, 1, 1);
  ASSERT_TRUE(block);
  for (std::size_t i = 1; i <= kSampleMargin; ++i)
    EXPECT_EQ(block.Frames()[-static_cast<std::ptrdiff_t>(i)], 0);
  for (std::size_t i = 0; i < kSampleMargin; ++i) EXPECT_EQ(block.Frames()[coded.size() + i], 0);
  EXPECT_EQ(block.Frames()[3], 4);
}

// Records the messages and the cursor of the conversions.
class RecordingHost : public ModuleFileHost {
 public:
  void ShowMessage(std::string_view text, MessageIcon icon, bool) override {
    messages.emplace_back(text);
    icons.push_back(icon);
  }
  void SetBusyCursor(bool busy) override { cursor.push_back(busy); }
  std::vector<std::string> messages;
  std::vector<MessageIcon> icons;
  std::vector<bool> cursor;
};

class SampleConversion : public ::testing::Test {
 protected:
  void SetUp() override { SetModuleFileHost(&host_); }
  void TearDown() override {
    // The host is a member of the fixture, so it has to be unregistered before the fixture goes
    // away.
    SetModuleFileHost(nullptr);
    SampleBlock::Free(frames_);
  }
  // Release hands the block over to frames_ as a raw pointer. Load does not free an earlier block,
  // so a test that loads twice frees the first one itself.
  void Load(const Bytes& data) {
    SampleBlock block = SampleBlock::Allocate(data.size());
    std::copy(data.begin(), data.end(), block.Frames());
    // Garbage after the data, to see that shortening clears it.
    std::fill(block.Frames() + data.size(), block.Frames() + data.size() + kSampleMargin, 0xEE);
    frames_ = block.Release();
    length_ = static_cast<std::uint32_t>(data.size());
  }
  Bytes Data() const { return Bytes(frames_, frames_ + length_); }
  void ExpectClearTail() const {
    for (std::size_t i = 0; i < kSampleMargin; ++i) ASSERT_EQ(frames_[length_ + i], 0) << i;
  }

  RecordingHost host_;
  std::uint8_t* frames_ = nullptr;
  std::uint32_t length_ = 0;
};

// The byte is repeated in both halves instead of being followed by zero: 0x01 becomes 0x0101.
TEST_F(SampleConversion, EightToSixteenBits) {
  Load({0x80, 0x01, 0xFF});
  ASSERT_TRUE(ConvertSampleBits(frames_, length_, 1));
  EXPECT_EQ(Data(), Le16({0x8080, 0x0101, 0xFFFF}));
  ExpectClearTail();
  EXPECT_EQ(host_.cursor, (std::vector<bool>{true, false}));
}

// Rounds by adding 0x80 before dropping the low byte: 0x0180 becomes 0x0200 and gives 2, while
// 0x017F becomes 0x01FF and gives 1. 0x7F80 would round up to 0x80, which is negative in 8 bits,
// so it stays at 0x7F.
TEST_F(SampleConversion, SixteenToEightBitsRounds) {
  struct Case {
    int value;
    std::uint8_t expect;
  };
  const Case cases[] = {
      {0x7F80, 0x7F}, {0x7F00, 0x7F},  {0x7EFF, 0x7F},  {0x0180, 0x02},  {0x017F, 0x01},
      {-1, 0x00},     {-0x8000, 0x80}, {-0x0080, 0x00}, {-0x0081, 0xFF}, {0x7FFF, 0x7F},
  };
  for (const Case& c : cases) {
    // On the first round frames_ is still null.
    SampleBlock::Free(frames_);
    Load(Le16({c.value}));
    ASSERT_TRUE(ConvertSampleBits(frames_, length_, 2));
    ASSERT_EQ(length_, 1u);
    EXPECT_EQ(frames_[0], c.expect) << std::hex << c.value;
    ExpectClearTail();
  }
}

// Each side is halved, rounding down, before the two are added. So 3 and 5 give 1 + 2 = 3, not 4,
// and -1 with -1 gives -2. The sum cannot overflow the sample's width.
TEST_F(SampleConversion, StereoToMono) {
  Load(Le16({-1, -1, 3, 5, 0x7FFF, 0x7FFF, -0x8000, -0x8000}));
  ASSERT_TRUE(ConvertSampleChannels(frames_, length_, 2, 2));
  EXPECT_EQ(Data(), Le16({-2, 3, 0x7FFE, -0x8000}));
  ExpectClearTail();

  SampleBlock::Free(frames_);
  Load({0xFF, 0xFF, 3, 5, 0x80, 0x80, 0x7F, 0x7F});
  ASSERT_TRUE(ConvertSampleChannels(frames_, length_, 1, 2));
  EXPECT_EQ(Data(), (Bytes{0xFE, 3, 0x80, 0x7E}));
  ExpectClearTail();
}

TEST_F(SampleConversion, MonoToStereo) {
  Load(Le16({1, -2}));
  ASSERT_TRUE(ConvertSampleChannels(frames_, length_, 2, 1));
  EXPECT_EQ(Data(), Le16({1, 1, -2, -2}));
  ExpectClearTail();
  SampleBlock::Free(frames_);
  Load({9, 8});
  ASSERT_TRUE(ConvertSampleChannels(frames_, length_, 1, 1));
  EXPECT_EQ(Data(), (Bytes{9, 9, 8, 8}));
}

// Null frames, or a width or channel count other than 1 or 2, are refused without a message, and
// length and data stay as they were.
TEST_F(SampleConversion, NothingToConvert) {
  std::uint8_t* none = nullptr;
  std::uint32_t length = 10;
  EXPECT_FALSE(ConvertSampleBits(none, length, 1));
  EXPECT_FALSE(ConvertSampleChannels(none, length, 1, 2));
  EXPECT_EQ(length, 10u);
  Load({1, 2});
  EXPECT_FALSE(ConvertSampleBits(frames_, length_, 3));
  EXPECT_FALSE(ConvertSampleChannels(frames_, length_, 1, 3));
  EXPECT_EQ(Data(), (Bytes{1, 2}));
  EXPECT_TRUE(host_.messages.empty());
}

// The length passed in is far larger than the four bytes really loaded, so the conversion has to
// give up before it reads a frame. Doubled, it would be 0x120000000. The busy cursor must be taken
// back on this path too.
TEST_F(SampleConversion, OutOfMemoryKeepsTheData) {
  Load({1, 2, 3, 4});
  std::uint8_t* const before = frames_;
  std::uint32_t huge = 0x90000000u;  // doubling would not fit the 32-bit length
  EXPECT_FALSE(ConvertSampleBits(frames_, huge, 1));
  EXPECT_EQ(huge, 0x90000000u);
  EXPECT_EQ(frames_, before);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0], "Out of memory!");
  EXPECT_EQ(host_.icons[0], MessageIcon::Error);
  EXPECT_EQ(host_.cursor, (std::vector<bool>{true, false}));
  EXPECT_EQ(Data(), (Bytes{1, 2, 3, 4}));
}

// A sign flip changes only the top bit of each value, so 0x1234 becomes 0x9234 and a second flip
// would restore it. The 16-bit functions leave an odd last byte alone.
TEST(SampleSignAndOrder, Table) {
  Bytes eight = {0, 0x7F, 0x80, 0xFF};
  FlipSign8(eight);
  EXPECT_EQ(eight, (Bytes{0x80, 0xFF, 0x00, 0x7F}));

  Bytes sixteen = Le16({0, 0x7FFF, -0x8000, 0x1234});
  sixteen.push_back(0x55);  // a trailing byte is not a value
  FlipSign16(sixteen);
  Bytes expect = Le16({0x8000, 0xFFFF, 0, 0x9234});
  expect.push_back(0x55);
  EXPECT_EQ(sixteen, expect);

  Bytes order = {1, 2, 3, 4, 5};
  SwapSample16(order);
  EXPECT_EQ(order, (Bytes{2, 1, 4, 3, 5}));

  ZeroFill(order);
  EXPECT_EQ(order, Bytes(5, 0));

  // Empty input must be accepted and do nothing.
  FlipSign8({});
  FlipSign16({});
  SwapSample16({});
  ZeroFill({});
}

}  // namespace
}  // namespace sorv
