/*
 * Tests the mode switch from single cells up to whole songs. The cell test compares against fixed
 * tables; the fixture tests build a small song in the global tables, convert it and look at those
 * same globals. They cover the values produced, what is left out when the target is full, and an
 * unchanged song after a failed allocation. The last test takes real XM files to module mode and
 * back, and is skipped when no corpus folder is configured.
 */
#include "tracker/song/mode_switch/mode_switch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {
namespace {

class ModeSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locks must exist before any conversion, since the swap takes the audio lock. TearDown
    // frees them last, after the song is reset.
    CreateAudioLocks();
    FT2Mode = false;
    TrackCount = 16;
    InitModuleData();
  }
  void TearDown() override {
    // Tests may end in either mode, so the flag is put back before the reset.
    FT2Mode = false;
    ResetModule(kResetAll);
    FreeAudioLocks();
  }
};

// Gives out `left` blocks, then none.
class FailingBlocks : public ModeSwitchBlocks {
 public:
  explicit FailingBlocks(int left) : left_(left) {}
  PatternBuffer Pattern(std::size_t bytes) override {
    // Both block kinds draw on the same counter, so `left` picks the exact allocation that fails.
    // Patterns are staged first, then sample copies.
    return left_-- > 0 ? PatternBuffer::Allocate(bytes) : PatternBuffer{};
  }
  SampleBlock Sample(std::size_t length) override {
    return left_-- > 0 ? SampleBlock::Allocate(length) : SampleBlock{};
  }

 private:
  int left_;
};

std::uint8_t* NewPattern(int p, bool ft2) {
  // Frees whatever the slot held, so a test can call this twice for one slot.
  PatternBuffer::Free(PatternData[p]);
  PatternData[p] = PatternBuffer::Allocate(ft2 ? kXMPatternBytes : kPatternBytes).Release();
  return PatternData[p];
}

// Makes a 16-bit mono sample, hence two bytes per frame. Every byte holds `fill`, so a test can
// tell whose data it is looking at. Volume 0x8000 with an entry volume of 128 converts to FT2
// volume 64.
void NewPoolSample(int s, std::uint32_t frames, std::uint8_t fill) {
  SampleBlock::Free(SampleData[s]);
  SampleBlock block = SampleBlock::Allocate(frames * 2);
  std::memset(block.Frames(), fill, frames * 2);
  SampleData[s] = block.Release();
  Samples[s] = TSampleHeader{};
  Samples[s].Length = frames * 2;
  Samples[s].Frames = frames;
  Samples[s].BytesPerSample = 2;
  Samples[s].Channels = 1;
  Samples[s].BytesPerFrame = 2;
  Samples[s].Rate = 44100;
  Samples[s].Volume = 0x8000;
  Samples[s].BaseNote = kNoteC4;
}

// Everything of the song that a conversion may change, as bytes.
std::vector<std::uint8_t> Snapshot() {
  std::vector<std::uint8_t> out;
  auto add = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  out.push_back(FT2Mode);
  for (int p = 0; p < kPatternSlots; ++p) {
    out.push_back(PatternData[p] != nullptr);
    // The buffer length follows the current mode; the larger size would read past the end of an
    // FT2 pattern.
    if (PatternData[p] != nullptr) add(PatternData[p], FT2Mode ? kXMPatternBytes : kPatternBytes);
  }
  add(&Samples, sizeof Samples);
  add(&SampleNames, sizeof SampleNames);
  // Adds the block addresses, not the frames, so a block that was replaced by an equal copy shows
  // up as a difference.
  add(&SampleData, sizeof SampleData);
  add(&XMSamples, sizeof XMSamples);
  add(&XMSampleNames, sizeof XMSampleNames);
  add(&XMSampleData, sizeof XMSampleData);
  add(&Instruments, sizeof Instruments);
  add(&InstrumentSamples, sizeof InstrumentSamples);
  add(&AutomationTable, sizeof AutomationTable);
  add(ModuleTitle.Chars, sizeof ModuleTitle.Chars);
  return out;
}

TEST(ModeSwitchCells, ConversionsOfOneCell) {
  struct Case {
    const char* what;
    TXMPatternCell xm;
    TPatternCell module;
  };
  // XM cells list note, instrument, volume, effect, parameter. Module cells list note, instrument,
  // volume, panning, command, Param1, Param2, which is why effect and parameter appear swapped.
  const Case to_module[] = {
      {"note, instrument and effect", {49, 3, 0, 0x0F, 0x06}, {49, 3, 0, 0, 0, 0x06, 0x0F}},
      {"volume 0", {0, 0, 0x10, 0, 0}, {0, 0, 0x10, 0, 0, 0, 0}},
      {"volume 64", {0, 0, 0x50, 0, 0}, {0, 0, 0x90, 0, 0, 0, 0}},
      {"volume slide down", {0, 0, 0x65, 0, 0}, {0, 0, 0xA5, 0, 0, 0, 0}},
      {"vibrato speed 0", {0, 0, 0xA0, 0, 0}, {0, 0, 0xE0, 0, 0, 0, 0}},
      {"vibrato depth dropped", {0, 0, 0xB3, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
      {"panning 0 becomes 1", {0, 0, 0xC0, 0, 0}, {0, 0, 0, 1, 0, 0, 0}},
      {"panning 15 becomes 239", {0, 0, 0xCF, 0, 0}, {0, 0, 0, 239, 0, 0, 0}},
      {"panning slide dropped", {0, 0, 0xD2, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : to_module) {
    const TPatternCell got = ModuleCellFromXM(c.xm);
    // Compares the whole cell, so a field that should have stayed 0 is checked as well.
    EXPECT_EQ(std::memcmp(&got, &c.module, sizeof got), 0) << c.what;
  }
  // The input is now the second cell of each case and the expected result the first. Panning 0x80
  // in the first case has no counterpart in the result.
  const Case to_ft2[] = {
      {"FastTracker effect kept", {49, 3, 0x30, 0x0A, 0x12}, {49, 3, 0x50, 0x80, 0, 0x12, 0x0A}},
      {"other command dropped", {49, 3, 0, 0, 0}, {49, 3, 0, 0, 12, 0x40, 0x01}},
      {"volume 128 becomes 64", {0, 0, 0x50, 0, 0}, {0, 0, 0x90, 0, 0, 0, 0}},
      {"volume-column command dropped", {0, 0, 0, 0, 0}, {0, 0, 0xA5, 0, 0, 0, 0}},
  };
  for (const Case& c : to_ft2) {
    const TXMPatternCell got = XMCellFromModule(c.module);
    EXPECT_EQ(std::memcmp(&got, &c.xm, sizeof got), 0) << c.what;
  }
}

TEST_F(ModeSwitchTest, ToFT2DropsAutomationPanningAndCommandsAndCopiesSharedSamples) {
  ModuleTitle = "A title of 21 chars!!";
  std::uint8_t* p = NewPattern(0, false);
  *PatternCellAt(p, 0, 0) = TPatternCell{49, 1, 0x50, 0x40, 12, 0x40, 0};
  *PatternCellAt(p, 1, 0) = TPatternCell{50, 1, 0xB2, 0, 0, 0x20, 0x0F};
  AutomationBlock automation = AutomationBlock::Allocate();
  // Release hands the block to the table; the conversion has to free it.
  AutomationTable[0][3] = {1u << 8, automation.Release()};
  // Both entries of instrument 1 below use this one pool sample, which forces the copy. Its
  // panning, base note and rate are set to values that need special treatment.
  NewPoolSample(7, 100, 0x11);
  SampleNames[7] = "shared";
  Samples[7].Panning = -128;
  Samples[7].BaseNote = 37;
  Samples[7].Rate = 96000;
  Instruments[1].SampleCount = 2;
  InstrumentSamples[1][0] = {7, 128, -5, {}};
  InstrumentSamples[1][1] = {7, 64, 3, {}};

  const ModeSwitchResult r = ConvertModuleMode(true);
  ASSERT_TRUE(r.Done);
  EXPECT_TRUE(FT2Mode);
  EXPECT_TRUE(r.TitleCut);
  EXPECT_EQ(ModuleTitle.View(), "A title of 21 chars!");
  const TXMPatternCell c0 = *XMPatternCellAt(PatternData[0], 0, 0);
  // Volume 0x50 is halved above its base of 0x10 and gives 0x30. Command 12 is not an FT2 effect,
  // so effect and parameter stay 0.
  EXPECT_EQ(c0.Volume, 0x30);
  EXPECT_EQ(c0.Effect, 0);
  EXPECT_EQ(c0.Param, 0);
  const TXMPatternCell c1 = *XMPatternCellAt(PatternData[0], 1, 0);
  // 0xB2 lies above the plain volumes and is dropped, while command 0 lets effect 0x0F and its
  // parameter 0x20 through.
  EXPECT_EQ(c1.Volume, 0);
  EXPECT_EQ(c1.Effect, 0x0F);
  EXPECT_EQ(c1.Param, 0x20);
  for (auto& pattern : AutomationTable)
    for (const TAutomationTarget& t : pattern) ASSERT_TRUE(t.Mask == 0 && t.Envelopes == nullptr);

  ASSERT_NE(XMSampleData[1][0], nullptr);
  ASSERT_NE(XMSampleData[1][1], nullptr);
  // Different addresses with equal contents: one entry took over the pool block and the other got
  // a copy. The 200 bytes are 100 frames of two bytes.
  EXPECT_NE(XMSampleData[1][0], XMSampleData[1][1]);
  EXPECT_EQ(std::memcmp(XMSampleData[1][0], XMSampleData[1][1], 200), 0);
  EXPECT_EQ(SampleData[7], nullptr);
  // 32768 * 128 / 65536 is 64, and with the second entry's volume of 64 it is 32.
  EXPECT_EQ(XMSamples[1][0].Volume, 64);
  EXPECT_EQ(XMSamples[1][1].Volume, 32);
  EXPECT_EQ(XMSamples[1][0].Panning, 128);
  // The note 49 less the base note 37.
  EXPECT_EQ(XMSamples[1][0].RelativeNote, 12);
  EXPECT_EQ(XMSamples[1][0].FineTune, -5);
  EXPECT_EQ(std::uint32_t{XMSamples[1][0].Rate}, 65535u) << "the highest rate the FT2 header holds";
  EXPECT_EQ(std::uint32_t{XMSamples[1][0].Frames}, 100u);
  EXPECT_EQ(XMSamples[1][1].FineTune, 3);
  EXPECT_EQ(XMSampleNames[1][1].View(), "shared");

  // Back: every command byte is 0.
  ASSERT_TRUE(ConvertModuleMode(false).Done);
  for (int row = 0; row < kMaxRows; ++row)
    for (int t = 0; t < kMaxTracks; ++t) ASSERT_EQ(PatternCellAt(PatternData[0], row, t)->Command, 0);
  EXPECT_EQ(Instruments[1].SampleCount, 2);
  // The entries no longer share a sample: each one became a pool sample of its own, numbered from
  // 0.
  EXPECT_EQ(InstrumentSamples[1][0].Sample, 0);
  EXPECT_EQ(InstrumentSamples[1][1].Sample, 1);
}

TEST_F(ModeSwitchTest, WhatDoesNotFitIsLeftOutWithoutOverwritingAnything) {
  // Module mode: an instrument with 20 entries keeps 16; instrument 200 loses its list.
  for (int s = 0; s < 20; ++s) NewPoolSample(s, 10, static_cast<std::uint8_t>(s));
  // Four of these 20 entries do not fit, and instrument 200 loses its single one, which makes the
  // 5 expected below.
  Instruments[2].SampleCount = 20;
  for (int k = 0; k < 20; ++k) InstrumentSamples[2][k] = {static_cast<std::uint8_t>(k), 128, 0, {}};
  // Entry 18 is beyond the 16 kept and entry 15 is the last one kept, so the two notes test both
  // sides of the limit.
  Instruments[2].NoteMap[40] = 18;
  Instruments[2].NoteMap[41] = 15;
  Instruments[200].SampleCount = 1;
  InstrumentSamples[200][0] = {0, 128, 0, {}};
  ModeSwitchResult r = ConvertModuleMode(true);
  ASSERT_TRUE(r.Done);
  EXPECT_EQ(r.SamplesLeftOut, 5);
  EXPECT_EQ(Instruments[2].SampleCount, 16);
  EXPECT_EQ(Instruments[200].SampleCount, 0);
  // Each sample was filled with its own number, so the first byte shows which pool sample arrived.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(XMSampleData[2][k][0], k) << k;
  EXPECT_EQ(Instruments[2].NoteMap[40], 0) << "a note of an entry left out plays the first sample";
  EXPECT_EQ(Instruments[2].NoteMap[41], 15);

  // FT2 mode with 17 instruments of 16 samples (272): the first 256 in instrument order fit.
  ResetModule(kResetAll);
  // The song is built directly in FT2 mode here, so the flag and the header pointers are set by
  // hand and must agree.
  FT2Mode = true;
  BuildSampleHeaderPointers(true);
  for (int i = 1; i <= 17; ++i) {
    Instruments[i].SampleCount = 16;
    for (int k = 0; k < 16; ++k) {
      SampleBlock block = SampleBlock::Allocate(4);
      // The first two bytes record instrument and entry, so the pool order can be checked after
      // the conversion.
      block.Frames()[0] = static_cast<std::uint8_t>(i);
      block.Frames()[1] = static_cast<std::uint8_t>(k);
      XMSampleData[i][k] = block.Release();
      XMSamples[i][k].Length = 4;
      XMSamples[i][k].Volume = 64;
    }
  }
  r = ConvertModuleMode(false);
  ASSERT_TRUE(r.Done);
  EXPECT_EQ(r.SamplesLeftOut, 16);
  // Instruments 1 to 16 fill the pool exactly, so the whole of instrument 17 is left out.
  EXPECT_EQ(Instruments[16].SampleCount, 16);
  EXPECT_EQ(Instruments[17].SampleCount, 0);
  for (int s = 0; s < kPoolSamples; ++s) {
    ASSERT_NE(SampleData[s], nullptr);
    // Pool sample 37, for example, must be entry 5 of instrument 3: 37 / 16 + 1 is 3 and 37 % 16
    // is 5.
    EXPECT_EQ(SampleData[s][0], s / 16 + 1);
    EXPECT_EQ(SampleData[s][1], s % 16);
  }
}

TEST_F(ModeSwitchTest, AnAllocationFailureLeavesTheSongAsItWas) {
  // The two patterns take the first and second block, so giving 0, 1 or 2 blocks fails at pattern
  // 0, at pattern 5 and at the sample copy.
  NewPattern(0, false);
  NewPattern(5, false);
  *PatternCellAt(PatternData[5], 3, 2) = TPatternCell{13, 2, 0x30, 0x80, 0, 1, 2};
  NewPoolSample(0, 50, 0x22);
  Instruments[1].SampleCount = 2;
  InstrumentSamples[1][0] = {0, 128, 0, {}};
  InstrumentSamples[1][1] = {0, 128, 0, {}};  // needs a copy: the third block
  AutomationTable[5][0] = {1, AutomationBlock::Allocate().Release()};
  for (int given = 0; given < 3; ++given) {
    // Taken anew in each round, so a change made by one failure is not blamed on the next.
    const std::vector<std::uint8_t> before = Snapshot();
    FailingBlocks blocks(given);
    EXPECT_FALSE(ConvertModuleMode(true, blocks).Done) << given;
    EXPECT_EQ(Snapshot(), before) << given;
  }
  // The same song converts when blocks are available, which shows that the failures came from the
  // allocations alone.
  ASSERT_TRUE(ConvertModuleMode(true).Done);
  const std::vector<std::uint8_t> before = Snapshot();
  // The way back needs only two pattern blocks and no sample copies, so one block makes it fail at
  // the second pattern.
  FailingBlocks blocks(1);
  EXPECT_FALSE(ConvertModuleMode(false, blocks).Done);
  EXPECT_EQ(Snapshot(), before);
}

std::vector<std::filesystem::path> CorpusXMs() {
  std::vector<std::filesystem::path> files;
  const char* root = std::getenv("SORVINAXEL_CORPUS");
  if (root == nullptr) return files;
  std::error_code ec;
  // With the error code, a missing folder gives an empty list instead of an exception, and the
  // test is skipped.
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(root) / "xm", ec))
    if (e.path().extension() == ".xm") files.push_back(e.path());
  // Directory order is unspecified; sorting makes the runs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(ModeSwitchTest, CorpusXMsToModuleModeAndBackKeepWhatTheConversionKeeps) {
  const auto files = CorpusXMs();
  if (files.empty()) GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    ASSERT_TRUE(LoadModuleFile(file, false));
    ASSERT_TRUE(FT2Mode);
    // A slot without a pattern keeps an empty vector, which is how the comparison below tells that
    // it must still be empty.
    std::vector<std::vector<std::uint8_t>> patterns(kPatternSlots);
    for (int p = 0; p < kPatternSlots; ++p) {
      if (PatternData[p] == nullptr) continue;
      patterns[p].assign(PatternData[p], PatternData[p] + kXMPatternBytes);
      // The volume is the third byte of a cell, so the loop starts at 2 and steps one cell at a
      // time.
      for (std::size_t at = 2; at < kXMPatternBytes; at += kXMCellBytes) {
        // Only volumes survive the way back; volume-column commands and panning do not.
        if (patterns[p][at] < 0x10 || patterns[p][at] > 0x50) patterns[p][at] = 0;
      }
    }
    // Copies taken before the conversion, since it overwrites these tables in place.
    auto headers = XMSamples;
    auto data = XMSampleData;
    auto names = XMSampleNames;
    auto instruments = Instruments;
    ASSERT_TRUE(ConvertModuleMode(false).Done);
    ASSERT_FALSE(FT2Mode);
    ASSERT_TRUE(ConvertModuleMode(true).Done);
    for (int p = 0; p < kPatternSlots; ++p) {
      ASSERT_EQ(PatternData[p] != nullptr, !patterns[p].empty()) << p;
      if (PatternData[p] != nullptr) {
        EXPECT_EQ(std::memcmp(PatternData[p], patterns[p].data(), kXMPatternBytes), 0) << "pattern " << p;
      }
    }
    for (int i = 1; i <= kXMInstrumentSlots; ++i) {
      ASSERT_EQ(Instruments[i].SampleCount, instruments[i].SampleCount) << i;
      EXPECT_EQ(std::memcmp(Instruments[i].NoteMap, instruments[i].NoteMap, 96), 0) << i;
      for (int k = 0; k < Instruments[i].SampleCount; ++k) {
        TXMSampleHeader want = headers[i][k];
        // Panning 0 goes to -127 on the way out and comes back as -127 + 128, which is 1.
        if (want.Panning == 0) want.Panning = 1;  // native panning -127 is the nearest to the far left
        if (want.Volume > 64) want.Volume = 64;
        const TXMSampleHeader& got = XMSamples[i][k];
        EXPECT_EQ(got.Length, want.Length);
        EXPECT_EQ(got.Frames, want.Frames);
        EXPECT_EQ(got.LoopStart, want.LoopStart);
        EXPECT_EQ(got.LoopEnd, want.LoopEnd);
        EXPECT_EQ(got.LoopType, want.LoopType);
        EXPECT_EQ(got.Volume, want.Volume);
        EXPECT_EQ(got.FineTune, want.FineTune);
        EXPECT_EQ(got.RelativeNote, want.RelativeNote);
        EXPECT_EQ(got.Panning, want.Panning);
        EXPECT_EQ(got.Rate, want.Rate);
        EXPECT_EQ(got.BytesPerSample, want.BytesPerSample);
        EXPECT_EQ(got.Channels, want.Channels);
        // Compares addresses: the frames must travel to the pool and back without being copied.
        EXPECT_EQ(XMSampleData[i][k], data[i][k]);
        EXPECT_EQ(XMSampleNames[i][k].View(), names[i][k].View());
      }
    }
  }
}

}  // namespace
}  // namespace sorv
