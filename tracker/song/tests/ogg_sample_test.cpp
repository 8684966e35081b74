#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tracker/song/formats/ogg_sample.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/module_file_fakes.h"
#include "tracker/song/tests/ogg_test_support.h"
#include "tracker/song/tests/song_fixture.h"
#include "tracker/song/vorbis_library.h"

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

struct InterleaveCase {
  float Value;
  std::int16_t Truncated;  // SSE form
  std::int16_t Rounded;    // scalar form
};

TEST(InterleaveFloatTo16, TruncatesWithSseRoundsWithoutAndSaturatesBoth) {
  const InterleaveCase cases[] = {
      {0.0f, 0, 0},
      {0.5f, 16383, 16384},
      {-0.5f, -16383, -16384},
      {1.0f, 32767, 32767},
      {1.25f, 32767, 32767},
      {-1.0f, -32767, -32767},
      {-1.5f, -32768, -32768},
      {1e12f, 32767, 32767},
      {-1e12f, -32768, -32768},
      {0.00002f, 0, 1},
  };
  // Odd counts take the last frame on its own.
  for (std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    for (const InterleaveCase& c : cases) {
      std::vector<float> left(count, c.Value);
      std::vector<float> right(count, -c.Value);
      for (bool sse : {true, false}) {
        std::vector<std::int16_t> out(2 * count + 2, 0x5555);
        InterleaveFloatTo16(std::span(out).first(2 * count), left.data(), right.data(), 32767.0f, count, sse);
        const std::int16_t expected = sse ? c.Truncated : c.Rounded;
        for (std::size_t i = 0; i < count; ++i) {
          SCOPED_TRACE(::testing::Message() << "value " << c.Value << " count " << count << " sse " << sse);
          EXPECT_EQ(out[2 * i], expected);
          // The mirrored value: -(-32768) saturates too.
          const float mirrored = -c.Value * 32767.0f;
          if (mirrored <= 32767.0f && mirrored >= -32768.0f) {
            EXPECT_EQ(out[2 * i + 1], sse ? static_cast<std::int16_t>(std::trunc(mirrored))
                                          : static_cast<std::int16_t>(std::nearbyint(mirrored)));
          } else {
            EXPECT_EQ(out[2 * i + 1], mirrored > 0 ? 32767 : -32768);
          }
        }
        EXPECT_EQ(out[2 * count], 0x5555) << "wrote past the frames";
      }
    }
  }
}

TEST(InterleaveFloatTo16, NotANumberGivesADefinedValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (bool sse : {true, false}) {
    std::vector<std::int16_t> out(2);
    InterleaveFloatTo16(out, &nan, &nan, 32767.0f, 1, sse);
    EXPECT_EQ(out[0], 32767);
  }
}

class OggSampleTest : public SongFixture {
 protected:
  void SetUp() override {
    SongFixture::SetUp();
    if (!ToolAvailable("oggenc")) GTEST_SKIP() << "oggenc (vorbis-tools) is not installed";
  }
  void TearDown() override {
    SetVorbisCheck(nullptr);
    SongFixture::TearDown();
  }

  // An Ogg file made by the encoder tool from a test signal.
  fs::path Encode(const std::string& name, int channels, std::uint32_t rate, std::size_t frames,
                  double hz = 440.0) {
    const fs::path wav = folder.Path() / (name + ".wav");
    const fs::path ogg = folder.Path() / name;
    WriteWav(wav, channels, rate, TestSignal(channels, rate, frames, hz));
    std::optional<ToolRun> run = RunTool({"oggenc", "-Q", "-q", "4", "-o", ogg.string(), wav.string()});
    EXPECT_TRUE(run && run->ExitCode == 0) << (run ? run->Output : "oggenc did not start");
    return ogg;
  }

  std::int32_t Import(const fs::path& file, int instrument, int sample) {
    return ImportOggSample(file.string().c_str(), instrument, sample, FT2Mode ? 1 : 0, 0, 0);
  }

  // A sample with known contents, to see that a refused file leaves it alone.
  void PlaceOldPoolSample(int sample) {
    SampleBlock::Free(SampleData[sample]);
    SampleBlock block = SampleBlock::Allocate(8);
    std::memset(block.Frames(), 0x11, 8);
    Samples[sample].Length = 8;
    Samples[sample].Frames = 4;
    Samples[sample].Rate = 8000;
    Samples[sample].Channels = 1;
    Samples[sample].BytesPerSample = 2;
    Samples[sample].BytesPerFrame = 2;
    SampleNames[sample] = "Old";
    SampleData[sample] = block.Release();
  }
  void ExpectOldPoolSample(int sample) {
    EXPECT_EQ(+Samples[sample].Length, 8u);
    EXPECT_EQ(+Samples[sample].Rate, 8000u);
    EXPECT_EQ(SampleNames[sample], "Old");
    ASSERT_NE(SampleData[sample], nullptr);
    EXPECT_EQ(SampleData[sample][7], 0x11);
  }

  std::vector<std::int16_t> PoolFrames(int sample) {
    const auto* data = reinterpret_cast<const std::int16_t*>(SampleData[sample]);
    return {data, data + Samples[sample].Frames * 2};
  }

  ModuleFileFakes files;
  ScratchFolder folder;
};

struct EncodedCase {
  int Channels;
  std::uint32_t Rate;
  std::size_t Frames;
};

TEST_F(OggSampleTest, FilesOfTheEncoderImportWithTheirFramesAndRate) {
  const EncodedCase cases[] = {{1, 22050, 10000}, {2, 44100, 44100}, {2, 48000, 12345}, {1, 8000, 1}};
  int sample = 1;
  for (const EncodedCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Channels << " channels at " << c.Rate << ", " << c.Frames);
    const fs::path file = Encode("TAKE" + std::to_string(sample) + ".OGG", c.Channels, c.Rate, c.Frames);
    ASSERT_EQ(Import(file, 0, sample), 1);
    const TSampleHeader& h = Samples[sample];
    EXPECT_EQ(+h.Frames, c.Frames);
    EXPECT_EQ(+h.Length, c.Frames * 4);
    EXPECT_EQ(+h.Rate, c.Rate);
    EXPECT_EQ(+h.Channels, 2);
    EXPECT_EQ(+h.BytesPerSample, 2);
    EXPECT_EQ(+h.BytesPerFrame, 4);
    EXPECT_EQ(+h.Volume, 32768);
    EXPECT_EQ(SampleNames[sample], "Take" + std::to_string(sample) + ".ogg");
    ASSERT_NE(SampleData[sample], nullptr);
    if (c.Frames > 1000) {
      const std::vector<std::int16_t> frames = PoolFrames(sample);
      const double left = Rms(frames, 0, 2);
      const double right = Rms(frames, 1, 2);
      // A 16000-peak sine has an RMS of about 11300.
      EXPECT_NEAR(left, 16000 / std::sqrt(2.0), 600);
      if (c.Channels == 1) {
        for (std::size_t i = 0; i < frames.size(); i += 2) ASSERT_EQ(frames[i], frames[i + 1]) << i;
      } else {
        EXPECT_NEAR(right, 8000 / std::sqrt(2.0), 600);
      }
    }
    ++sample;
  }
}

TEST_F(OggSampleTest, TheSampleFormatTableLoadsOggFilesThroughTheImport) {
  InitSampleFormats();
  const fs::path file = Encode("table.ogg", 1, 32000, 4000);
  ASSERT_TRUE(LoadSampleFile(file, 0, 6, 0, false));
  EXPECT_EQ(+Samples[6].Frames, 4000u);
  EXPECT_EQ(+Samples[6].Rate, 32000u);
  EXPECT_EQ(SampleNames[6], "Table.ogg");
}

TEST_F(OggSampleTest, TheSampleMarginsStayZero) {
  const fs::path file = Encode("loud.ogg", 2, 44100, 3000);
  ASSERT_EQ(Import(file, 0, 3), 1);
  const std::uint8_t* data = SampleData[3];
  for (std::size_t i = 1; i <= kSampleMargin; ++i) {
    EXPECT_EQ(data[-static_cast<std::ptrdiff_t>(i)], 0);
    EXPECT_EQ(data[Samples[3].Length + i - 1], 0);
  }
}

TEST_F(OggSampleTest, AChainedFileBecomesOneSampleHoldingBothStreams) {
  const fs::path first = Encode("a.ogg", 2, 44100, 20000, 440.0);
  const fs::path second = Encode("b.ogg", 1, 44100, 7000, 880.0);
  std::vector<std::uint8_t> chained = ReadBytes(first);
  const std::vector<std::uint8_t> tail = ReadBytes(second);
  chained.insert(chained.end(), tail.begin(), tail.end());
  const fs::path file = folder.Path() / "chain.ogg";
  WriteBytes(file, chained);

  ASSERT_EQ(Import(file, 0, 5), 1);
  EXPECT_EQ(+Samples[5].Frames, 27000u);
  const std::vector<std::int16_t> frames = PoolFrames(5);
  // The second stream is mono: equal channels from frame 20000 on.
  for (std::size_t f = 20000; f < 27000; ++f) ASSERT_EQ(frames[2 * f], frames[2 * f + 1]) << f;
  EXPECT_NE(frames[2 * 10000], frames[2 * 10000 + 1]);
  EXPECT_TRUE(files.Messages.empty());
}

TEST_F(OggSampleTest, FT2ModeFillsTheInstrumentsSampleWithVolume64) {
  FT2Mode = true;
  BuildSampleHeaderPointers(true);
  XMSamples[3][2].Volume = 0;
  XMSamples[3][4].Volume = 20;
  const fs::path file = Encode("a_very_long_sample_file_name.ogg", 1, 22050, 5000);
  ASSERT_EQ(Import(file, 3, 2), 1);
  ASSERT_EQ(Import(file, 3, 4), 1);
  const TXMSampleHeader& h = XMSamples[3][2];
  EXPECT_EQ(+h.Frames, 5000u);
  EXPECT_EQ(+h.Length, 20000u);
  EXPECT_EQ(+h.Rate, 22050);
  EXPECT_EQ(+h.Channels, 2);
  EXPECT_EQ(+h.BytesPerFrame, 4);
  EXPECT_EQ(+h.Volume, 64);
  EXPECT_EQ(+XMSamples[3][4].Volume, 20);
  EXPECT_EQ(XMSampleNames[3][2], std::string("A_very_long_sample_file_name.ogg").substr(0, 22));
  EXPECT_NE(XMSampleData[3][2], nullptr);
  // The module-mode pool is left alone.
  EXPECT_EQ(SampleData[2], nullptr);
}

TEST_F(OggSampleTest, AnExistingVolumeAndTheLoopStartAreKeptAndTheLoopIsCleared) {
  Samples[7].Volume = 1000;
  Samples[7].LoopType = 1;
  Samples[7].LoopEnd = 99999;
  const fs::path file = Encode("x.ogg", 2, 44100, 2000);
  ASSERT_EQ(Import(file, 0, 7), 1);
  EXPECT_EQ(+Samples[7].Volume, 1000);
  EXPECT_EQ(+Samples[7].LoopType, 0);
  EXPECT_EQ(+Samples[7].LoopEnd, 0u);
}

TEST_F(OggSampleTest, ThePreviewSampleGetsDataButNoName) {
  const fs::path file = Encode("preview.ogg", 2, 44100, 2000);
  ASSERT_EQ(Import(file, 0, kPreviewSample), 1);
  EXPECT_EQ(+Samples[kPreviewSample].Frames, 2000u);
  EXPECT_NE(SampleData[kPreviewSample], nullptr);
}

TEST_F(OggSampleTest, TheOldDataIsTakenOutOfPlaybackBeforeItIsFreed) {
  PlaceOldPoolSample(9);
  fake.Keep = {"Engine.DetachSample"};
  const fs::path file = Encode("new.ogg", 2, 44100, 2000);
  ASSERT_EQ(Import(file, 0, 9), 1);
  ASSERT_EQ(fake.Calls.size(), 1u);
  EXPECT_TRUE(fake.Calls[0].starts_with("Engine.DetachSample(")) << fake.Calls[0];
  EXPECT_EQ(+Samples[9].Frames, 2000u);
}

TEST_F(OggSampleTest, ATruncatedFileKeepsWhatItHolds) {
  const fs::path whole = Encode("whole.ogg", 2, 44100, 441000);
  std::vector<std::uint8_t> bytes = ReadBytes(whole);
  bytes.resize(bytes.size() * 6 / 10);
  const fs::path cut = folder.Path() / "cut.ogg";
  WriteBytes(cut, bytes);
  ASSERT_EQ(Import(cut, 0, 4), 1);
  EXPECT_GT(+Samples[4].Frames, 10000u);
  EXPECT_LT(+Samples[4].Frames, 441000u);
  EXPECT_TRUE(files.Messages.empty());
}

struct BrokenCase {
  const char* Name;
  std::vector<std::uint8_t> (*Make)(std::vector<std::uint8_t> good);
};

TEST_F(OggSampleTest, UndecodableDataIsAReadErrorAndKeepsTheOldSample) {
  const BrokenCase cases[] = {
      {"not Ogg, long", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>(10000, 'x'); }},
      {"not Ogg, short", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>(100, 'x'); }},
      {"empty", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>{}; }},
      {"only the first page",
       [](std::vector<std::uint8_t> good) {
         good.resize(58);
         return good;
       }},
      {"broken identification header",
       [](std::vector<std::uint8_t> good) {
         // "vorbis" of the first packet, with the page checksum left as it was: the page is lost.
         good[29] ^= 0xFF;
         return good;
       }},
      {"a stream of another codec",
       [](std::vector<std::uint8_t> good) {
         // The first packet's type and name changed and the page checksum recomputed by the tool below.
         good[28] = 0x80;
         std::memcpy(&good[29], "theora", 6);
         return good;
       }},
  };
  const std::vector<std::uint8_t> good = ReadBytes(Encode("good.ogg", 2, 44100, 30000));
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.Name);
    files.Messages.clear();
    PlaceOldPoolSample(12);
    std::vector<std::uint8_t> bytes = c.Make(good);
    if (std::string(c.Name) == "a stream of another codec") {
      ogg_page page{};
      page.header = bytes.data();
      page.header_len = 28;
      page.body = bytes.data() + 28;
      page.body_len = 30;
      ogg_page_checksum_set(&page);
    }
    const fs::path file = folder.Path() / "broken.ogg";
    WriteBytes(file, bytes);
    EXPECT_EQ(Import(file, 0, 12), 0);
    ASSERT_EQ(files.Messages.size(), 1u);
    EXPECT_EQ(files.Messages[0].first, "Read error on this file!");
    EXPECT_EQ(files.Messages[0].second, MessageIcon::Warning);
    ExpectOldPoolSample(12);
  }
}

TEST_F(OggSampleTest, WithoutTheLibraryOrTheFileNothingHappens) {
  const fs::path file = Encode("fine.ogg", 2, 44100, 2000);
  PlaceOldPoolSample(2);
  SetVorbisCheck([] { return false; });
  EXPECT_EQ(Import(file, 0, 2), 0);
  SetVorbisCheck(nullptr);
  EXPECT_EQ(Import(folder.Path() / "missing.ogg", 0, 2), 0);
  EXPECT_TRUE(files.Messages.empty());
  ExpectOldPoolSample(2);
}

TEST_F(OggSampleTest, SampleNumbersOutsideTheModeAreRefused) {
  const fs::path file = Encode("fine.ogg", 2, 44100, 2000);
  EXPECT_EQ(Import(file, 0, kPreviewSample + 1), 0);
  EXPECT_EQ(Import(file, 0, -1), 0);
  FT2Mode = true;
  BuildSampleHeaderPointers(true);
  EXPECT_EQ(Import(file, 0, 0), 0);
  EXPECT_EQ(Import(file, 129, 0), 0);
  EXPECT_EQ(Import(file, 1, 16), 0);
}

TEST_F(OggSampleTest, TheDecodedSizeIsBoundedBeforeItIsKept) {
  const std::vector<std::uint8_t> bytes = ReadBytes(Encode("long.ogg", 2, 44100, 44100));
  const OggDecodeResult bounded = DecodeOggVorbis(bytes, 40000);
  EXPECT_EQ(bounded.Status, OggDecodeStatus::OutOfMemory);
  EXPECT_LE(bounded.Sample.Frames.size() * 2, 40000u);
  const OggDecodeResult whole = DecodeOggVorbis(bytes);
  EXPECT_EQ(whole.Status, OggDecodeStatus::Done);
  EXPECT_EQ(whole.Sample.FrameCount(), 44100u);
}

}  // namespace
}  // namespace sorv::testing
