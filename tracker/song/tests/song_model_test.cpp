/*
 * Checks the byte layout of the song's records, the lookup tables and the owners of its raw
 * buffers. The layout, string and buffer tests work on types and on memory of their own. The tests
 * that read the global tables run on SongFixture, which calls InitModuleData before the body
 * starts, with FT2 mode off. The buffer tests follow memory from Allocate through Release to Free.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "tracker/song/song_model.h"
#include "tracker/song/tests/song_fixture.h"

namespace sorv {
namespace {

using testing::SongFixture;

// A field that is added, widened or moved shifts the bytes behind it and fails here, with the
// record or field named in the message.
TEST(SongRecords, SizesAndOffsetsMatchTheStoredLayouts) {
  struct Case {
    const char* what;
    std::size_t got;
    std::size_t want;
  };
  const Case cases[] = {
      {"TPatternCell", sizeof(TPatternCell), 7},
      {"TXMPatternCell", sizeof(TXMPatternCell), 5},
      {"TDrumRow", sizeof(TDrumRow), 32},
      {"TInstrument", sizeof(TInstrument), 140},
      {"TInstrument.Fadeout", offsetof(TInstrument, Fadeout), 102},
      {"TInstrument.KindFlags", offsetof(TInstrument, KindFlags), 106},
      {"TInstrument.Cutoff", offsetof(TInstrument, Cutoff), 110},
      {"TInstrument.Output", offsetof(TInstrument, Output), 116},
      {"TInstrument.ExportChannel", offsetof(TInstrument, ExportChannel), 121},
      {"TInstrumentSample", sizeof(TInstrumentSample), 8},
      {"TEnvelope", sizeof(TEnvelope), 72},
      {"TEnvelope.Points", offsetof(TEnvelope, Points), 8},
      {"TSampleHeader", sizeof(TSampleHeader), 32},
      {"TSampleHeader.Volume", offsetof(TSampleHeader, Volume), 20},
      {"TSampleHeader.SamplesPerBeat", offsetof(TSampleHeader, SamplesPerBeat), 24},
      {"TSampleHeader.Frames", offsetof(TSampleHeader, Frames), 26},
      {"TXMSampleHeader", sizeof(TXMSampleHeader), 28},
      {"TXMSampleHeader.Rate", offsetof(TXMSampleHeader, Rate), 18},
      {"TXMSampleHeader.BytesPerFrame", offsetof(TXMSampleHeader, BytesPerFrame), 26},
      {"TModuleSummary", sizeof(TModuleSummary), 1030},
      {"TTrackEQ", sizeof(TTrackEQ), 20},
      {"TAutomationEnvelope", sizeof(TAutomationEnvelope), 260},
      {"TrackEffectParams row", sizeof(TrackEffectParams[0]), 1024},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(SongRecords, PatternCellsLieWhereTheBuffersSayTheyDo) {
  static std::uint8_t buffer[kPatternBytes];
  // A module row is 64 cells of 7 bytes, 448 in all, and an FT2 row is 64 cells of 5 bytes, 320 in
  // all. Row 255, track 63 is the last cell, at 114240 + 441 = 114681 in module mode.
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(PatternCellAt(buffer, 255, 63)) - buffer, 255 * 448 + 63 * 7);
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(XMPatternCellAt(buffer, 255, 63)) - buffer, 255 * 320 + 63 * 5);
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(DrumRowAt(buffer, 3)) - buffer, 96);
}

TEST(ShortStrings, CutLongTextsAndNeverReadPastTheField) {
  ShortString<4> name{};
  name = "C#-10";
  EXPECT_EQ(name.View(), "C#-1");
  // View has to limit the length to the capacity, here from 200 down to 4.
  name.Length = 200;  // as raw bytes from a damaged file could leave it
  EXPECT_EQ(name.View().size(), 4u);
  name.Clear();
  EXPECT_TRUE(name.Empty());
}

TEST_F(SongFixture, NoteNamesCoverOctaveMinusOneToEight) {
  // A name is two characters for the note and then the octave. Index 1 is C-0, so 49 = 4 * 12 + 1
  // is C-4. Indexes from 0 down to -11 lie in octave -1, so "B-" and "-1" join to "B--1".
  const std::pair<int, const char*> cases[] = {{1, "C-0"},    {2, "C#0"},   {13, "C-1"}, {49, "C-4"},
                                               {96, "B-7"},   {108, "B-8"}, {0, "B--1"}, {-1, "A#-1"},
                                               {-10, "C#-1"}, {-11, "C--1"}};
  for (const auto& [index, name] : cases) EXPECT_EQ(NoteNames[index].View(), name) << index;
}

TEST_F(SongFixture, PitchTablesArePowersOfTwo) {
  EXPECT_FLOAT_EQ(SemitoneTable[0], 1.0f);
  EXPECT_FLOAT_EQ(SemitoneTable[12], 2.0f);
  EXPECT_FLOAT_EQ(SemitoneTable[-12], 0.5f);
  EXPECT_FLOAT_EQ(SemitoneTable[-177], static_cast<float>(std::exp2(-177 / 12.0)));
  EXPECT_FLOAT_EQ(SemitoneTable[258], static_cast<float>(std::exp2(258 / 12.0)));
  EXPECT_FLOAT_EQ(FineTable[0], 1.0f);
  // A fine step is 1/128 of a semitone, so an octave has 12 * 128 = 1536 steps and -128 is one
  // whole semitone down.
  EXPECT_FLOAT_EQ(FineTable[-128], static_cast<float>(std::exp2(-1 / 12.0)));
  EXPECT_FLOAT_EQ(FineTable[127], static_cast<float>(std::exp2(127 / 1536.0)));
}

TEST_F(SongFixture, HeaderPointersFollowTheMode) {
  EXPECT_EQ(PoolHeaderAt(0), &Samples[0]);
  EXPECT_EQ(PoolHeaderAt(256), &Samples[256]);
  EXPECT_EQ(InstrumentPointers[1], &Instruments[1]);
  EXPECT_EQ(InstrumentPointers[255], &Instruments[255]);

  BuildSampleHeaderPointers(true);
  // FT2 numbers run from 0 with 16 samples to an instrument, while instruments count from 1. So 17
  // = 1 * 16 + 1 is instrument 2, sample 1.
  EXPECT_EQ(XMHeaderAt(0), &XMSamples[1][0]);
  EXPECT_EQ(XMHeaderAt(17), &XMSamples[2][1]);
  EXPECT_EQ(XMHeaderAt(2047), &XMSamples[128][15]);
  EXPECT_EQ(PoolHeaderAt(2048), &Samples[kPreviewSample]);
  BuildSampleHeaderPointers(false);
  // Going back to module mode has to clear this slot, or 257 would still lead to an FT2 header.
  EXPECT_EQ(SampleHeaderPointers[257], nullptr);
}

TEST(SongBuffers, SampleBlocksHaveZeroedMarginsOnBothSides) {
  SampleBlock block = SampleBlock::Allocate(10);
  ASSERT_TRUE(block);
  // Release ends the owner's claim, so the test must call Free itself. Free also sets the caller's
  // pointer to null.
  std::uint8_t* frames = block.Release();
  // Reads of the whole margin on each side stay inside the block (the sanitizer checks the bounds).
  for (int i = -32; i < 10 + 32; ++i) EXPECT_EQ(frames[i], 0) << i;
  frames[-32] = 1;
  // Index 41 is the last byte of the upper margin: 10 + 32 - 1.
  frames[41] = 1;
  ZeroSampleMargins(frames, 10, 32, 32);
  EXPECT_EQ(frames[-32], 0);
  EXPECT_EQ(frames[41], 0);
  SampleBlock::Free(frames);
  EXPECT_EQ(frames, nullptr);
  SampleBlock::Free(frames);  // nil is fine
}

TEST(SongBuffers, OwnersFreeWhatIsNotHandedOver) {
  // Leaks would show under the sanitizer build.
  { PatternBuffer pattern = PatternBuffer::Allocate(kPatternBytes); }
  { SampleBlock sample = SampleBlock::Allocate(1000); }
  { AutomationBlock automation = AutomationBlock::Allocate(); }
  TAutomationBlock* block = AutomationBlock::Allocate().Release();
  EXPECT_EQ((*block)[15].PointCount, 0u);
  AutomationBlock::Free(block);
  EXPECT_EQ(block, nullptr);
  // Adding the margins to SIZE_MAX would wrap to a tiny size, so the result has to be an empty
  // block.
  EXPECT_FALSE(SampleBlock::Allocate(SIZE_MAX));
}

}  // namespace
}  // namespace sorv
