/*
 * Exercises the song state held in globals: its reset in full or by part, changes of track count
 * and pattern length, naming and deleting of instruments and samples, and the values sent to the
 * module display. Tests set globals directly, call a song function, then compare the globals and
 * often the ordered list of hook calls recorded by the fixture's fake. Buffers released into the
 * raw pointer tables belong to the song from then on, and the functions under test must free them.
 * Where setup itself causes hook calls, the fake is cleared before the step being checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tracker/song/envelope_tables.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/tests/song_fixture.h"

namespace sorv {
namespace {

using testing::SongFixture;
using Calls = std::vector<std::string>;

// Release hands the block over to the table, which holds a raw pointer. A block already in the
// slot is not freed, so the slot must be empty. Length and Frames are equal because a default
// sample is mono with one byte per sample.
void GiveSample(int s, std::size_t length) {
  SampleData[s] = SampleBlock::Allocate(length).Release();
  Samples[s].Length = static_cast<std::uint32_t>(length);
  Samples[s].Frames = static_cast<std::uint32_t>(length);
}

// The FT2 counterpart: i is the instrument, counted from 1, and s its sample from 0 to 15.
void GiveXMSample(int i, int s, std::size_t length) {
  XMSampleData[i][s] = SampleBlock::Allocate(length).Release();
  XMSamples[i][s].Length = static_cast<std::uint32_t>(length);
  XMSamples[i][s].Frames = static_cast<std::uint32_t>(length);
}

// One value of the song with the value it must have; any arithmetic type is compared as a double.
struct ValueCase {
  // The template lets one table mix bools, integers and floats. A double holds each 32-bit integer
  // exactly, and a float widens without change, so comparing with 0.3333f is sound.
  template <typename G, typename W>
  ValueCase(const char* w, G g, W v) : what(w), got(static_cast<double>(g)), want(static_cast<double>(v)) {}
  const char* what;
  double got;
  double want;
};

TEST_F(SongFixture, ResetGivesEveryDefault) {
  // The table reads the globals as the fixture's own set-up left them; no reset is called here.
  // Some defaults depend on each other: 882 samples per tick times 6 ticks times 4 lines gives the
  // 21168 samples per beat. Instrument 7 starts with pool sample 6, because instruments count from
  // 1 and pool samples from 0.
  const ValueCase cases[] = {
      {"ticks per line", TicksPerLine, 6},
      {"tempo", Tempo, 125.0},
      {"samples per tick", ModuleSamplesPerTick, 882.0},
      {"lines per beat", LinesPerBeat, 4},
      {"packed patterns", PackedPatterns, 1},
      {"drums", DrumsOn, 0},
      {"show message", ShowMessage, 0},
      {"song length", SongLength, 1},
      {"restart", RestartPosition, 0},
      {"pattern count", PatternCount, 1},
      {"drum pattern count", DrumPatternCount, 0},
      {"instrument count", InstrumentCount, 0},
      {"current instrument", CurInstrument, 1},
      {"current sample", CurSample, 0},
      {"current pattern", CurPattern, 0},
      {"current position", CurPosition, 0},
      {"track count kept", TrackCount, 16},
      {"rows of pattern 0", PatternRows[0], 64},
      {"rows of pattern 255", PatternRows[255], 64},
      {"rows of drum pattern 17", DrumPatternRows[17], 64},
      {"order 9", OrderList[9], 0},
      {"track 0 on", Tracks[0].On, 1},
      {"track 0 volume", Tracks[0].Volume, 0x8000},
      {"master effect flags", Tracks[72].EffectFlags, 1},
      {"track 5 output", Tracks[5].Output, 0},
      {"EQ centre", TrackEQ[3].MidCentre, 0.5},
      {"EQ width", TrackEQ[3].MidWidth, 0.3333f},
      {"EQ low gain", TrackEQ[3].LowGain, 0},
      {"EQ switch of the master", TrackEQOn[72], 1},
      {"track effect switch", TrackEffectOn[7], 0},
      {"parameter map of slot 3, envelope 5", AutomationParamMaps[3][5], 5},
      {"drum sample map 7", DrumSampleMap[7], 7},
      {"fadeout", Instruments[1].Fadeout, 128},
      {"cutoff", Instruments[200].Cutoff, 4000},
      {"resonance", Instruments[1].Resonance, 64},
      {"output volume", Instruments[1].OutputVolume, 128},
      {"output fine tune", Instruments[1].OutputFineTune, 0},
      {"sample-list count", Instruments[1].SampleCount, 0},
      {"entry 0 of instrument 7", InstrumentSamples[7][0].Sample, 6},
      {"entry 63 volume", InstrumentSamples[7][63].Volume, 128},
      {"instrument audible", InstrumentOn[0], 1},
      {"instrument on switch", InstrumentPlayFlags[9].On, 1},
      {"instrument solo switch", InstrumentPlayFlags[9].Solo, 0},
      {"pool sample rate", Samples[0].Rate, 44100},
      {"pool sample channels", Samples[255].Channels, 1},
      {"pool sample bytes per sample", Samples[255].BytesPerSample, 1},
      {"pool base note", Samples[3].BaseNote, 49},
      {"pool samples per beat", Samples[3].SamplesPerBeat, 21168},
      {"FT2 sample rate", XMSamples[1][0].Rate, 8363},
      {"FT2 sample panning", XMSamples[128][15].Panning, 128},
      {"FT2 sample channels", XMSamples[64][3].Channels, 1},
      {"sample audible", SampleOn[255], 1},
      {"FT2 sample audible", XMSampleOn[128][15], 1},
      {"sample on switch", SamplePlayFlags[0].On, 1},
      {"FT2 sample solo switch", XMSamplePlayFlags[1][0].Solo, 0},
  };
  for (const ValueCase& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << c.what;

  EXPECT_NE(PatternData[0], nullptr);
  // Each pattern has a row count of 64, but only pattern 0 gets a buffer. A null entry is
  // therefore a normal state for the others.
  EXPECT_TRUE(std::all_of(PatternData.begin() + 1, PatternData.end(), [](auto* p) { return !p; }));
  // The number in a default name is two upper-case hex digits, so pattern 10 is 0A.
  EXPECT_EQ(PatternNames[10].View(), "Pattern 0A");
  EXPECT_EQ(PatternNames[255].View(), "Pattern FF");
  EXPECT_TRUE(ModuleTitle.Empty());
  EXPECT_EQ(ModuleMessage[0], 0);
}

// Instruments are spread over 15 channels in turn, leaving out MIDI channel 10, the drum channel.
// Instrument 25 has place (25 - 1) % 15 + 1 = 10, which moves up to 11; instrument 30 has place 15
// and gets 16; instrument 16 starts again at 1.
TEST_F(SongFixture, ExportChannelsSkipTheDrumChannel) {
  const std::pair<int, int> cases[] = {{1, 1},  {9, 9},   {10, 11}, {15, 16}, {16, 1},
                                       {24, 9}, {25, 11}, {30, 16}, {255, 16}};
  for (const auto& [instrument, channel] : cases)
    EXPECT_EQ(Instruments[instrument].ExportChannel, channel) << instrument;
  for (int i = 1; i <= 255; ++i) EXPECT_NE(Instruments[i].ExportChannel, 10) << i;
}

TEST_F(SongFixture, ResetOfInstrumentsLeavesPatternsAndSamplesAlone) {
  Tempo = 99.0f;
  ModuleTitle = "Song";
  PatternData[5] = PatternBuffer::Allocate(kPatternBytes).Release();
  GiveSample(2, 100);
  Instruments[3].Fadeout = 7;
  Instruments[3].KindFlags = 6;
  InstrumentNames[3] = "Lead";
  InstrumentUsed[3] = true;
  InstrumentCount = 3;

  // The tempo and title are not part of the instruments, so this partial reset must keep them
  // along with the buffers.
  ResetModule(kResetInstruments);
  EXPECT_FLOAT_EQ(Tempo, 99.0f);
  EXPECT_EQ(ModuleTitle.View(), "Song");
  EXPECT_NE(PatternData[5], nullptr);
  EXPECT_NE(SampleData[2], nullptr);
  EXPECT_EQ(Instruments[3].Fadeout, 128);
  EXPECT_EQ(Instruments[3].KindFlags, 0);
  EXPECT_TRUE(InstrumentNames[3].Empty());
  EXPECT_FALSE(InstrumentUsed[3]);
  EXPECT_EQ(InstrumentCount, 0);

  // With all three parts named together, the tempo and title return to their defaults as well.
  ResetModule(kResetPatterns | kResetInstruments | kResetSamples);
  EXPECT_FLOAT_EQ(Tempo, 125.0f);
  EXPECT_TRUE(ModuleTitle.Empty());
  EXPECT_EQ(PatternData[5], nullptr);
  EXPECT_EQ(SampleData[2], nullptr);
  EXPECT_EQ(Samples[2].Length, 0u);
}

TEST_F(SongFixture, ResetOfPatternsFreesAutomationAndForgetsItsEffects) {
  AutomationTable[4][73].Mask = 3;
  // The table takes ownership of the envelope block. The reset has to clear the mask along with
  // the pointer, or the mask would still announce envelopes that are gone.
  AutomationTable[4][73].Envelopes = AutomationBlock::Allocate().Release();
  AutomationEffectIndex[4][2] = 5;
  AutomationParamMaps[0][1] = 40;
  DrumPatternData[9] = PatternBuffer::Allocate(kDrumPatternBytes).Release();
  TrackNames[3] = "Bass";
  Tracks[3].Volume = 1;

  ResetModule(kResetPatterns);
  EXPECT_EQ(AutomationTable[4][73].Mask, 0u);
  EXPECT_EQ(AutomationTable[4][73].Envelopes, nullptr);
  EXPECT_EQ(AutomationEffectIndex[4][2], 0);
  // A default parameter map points each envelope at the parameter of the same number, so entry 1
  // goes from 40 back to 1.
  EXPECT_EQ(AutomationParamMaps[0][1], 1);
  EXPECT_EQ(DrumPatternData[9], nullptr);
  // Track names and volumes are reset with the patterns.
  EXPECT_TRUE(TrackNames[3].Empty());
  EXPECT_EQ(Tracks[3].Volume, 0x8000);
}

TEST_F(SongFixture, FullResetCallsTheHooksInOrder) {
  // With sound on, playback running and the pattern window open, the reset also takes its optional
  // steps, so the complete sequence can be checked.
  fake.Sound = true;
  fake.State = 1;
  fake.PatternWindow = true;
  ResetModule(kResetAll);

  Calls calls = fake.Calls;
  const auto filters = std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
    return c.rfind("Engine.UpdateInstrumentFilter(", 0) == 0;
  });
  // One filter update for each instrument from 1 to 255. They are counted here and then taken out
  // of the copy, which keeps the expected list short enough to compare in full.
  EXPECT_EQ(filters, 255);
  EXPECT_EQ(fake.Count("Engine.UpdateInstrumentFilter(1)"), 1);
  EXPECT_EQ(fake.Count("Engine.UpdateInstrumentFilter(255)"), 1);
  std::erase_if(calls,
                [](const std::string& c) { return c.rfind("Engine.UpdateInstrumentFilter(", 0) == 0; });
  // Playback stops and the mix buffers go before anything else, and both return only at the very
  // end, so the engine does not play while the song is being rebuilt. The repeated position and
  // view calls are part of the expected sequence.
  const Calls want = {
      "Engine.StopPlayback(0)",          "Engine.FreeMixBuffers()",
      "Engine.ClosePlugin(nil,1)",       "Shell.SetCaption(Sorvinaxel 2 - [Untitled])",
      "Shell.ResetDisplayEffects()",     "Engine.ClearPluginTrackTables()",
      "Editors.ResetAllParameters()",    "Shell.ResetPatternCursor()",
      "Engine.ResetPlayPosition(0,0,0)", "Engine.UpdateTrackMask()",
      "Engine.UpdateInstrumentMask()",   "Engine.UpdateSampleMask()",
      "Engine.ResetPlayPosition(0,0,0)", "Shell.ShowModuleDisplay()",
      "Editors.cdpatttChange()",         "Shell.ResizePatternView()",
      "Shell.ShowInstrumentList(0,1,)",  "Shell.ResizePatternView()",
      "Engine.AllocMixBuffers()",        "Engine.StartPlayback(0)",
  };
  EXPECT_EQ(calls, want);
  // Every suspension of the audio made during the reset must have been undone.
  EXPECT_EQ(SuspendCount, 0);
}

TEST_F(SongFixture, PartialResetTouchesOnlyItsOwnHooks) {
  ResetModule(kResetSamples);
  // Resetting samples alone must not stop playback, change the caption or redraw the pattern view.
  EXPECT_EQ(fake.Calls, Calls{"Engine.UpdateSampleMask()"});
}

TEST_F(SongFixture, CaptionOfTheUntitledSongFollowsTheLanguage) {
  ApplyLanguageTexts(kLanguageFrench);
  ResetModule(kResetAll);
  EXPECT_EQ(fake.LastCaption, "Sorvinaxel 2 - [Sans titre]");
  // Going back to English checks that the text is looked up at each reset, not kept from the
  // first.
  ApplyLanguageTexts(kLanguageEnglish);
  ResetModule(kResetAll);
  EXPECT_EQ(fake.LastCaption, "Sorvinaxel 2 - [Untitled]");
}

TEST_F(SongFixture, FT2ResetAllocatesTheSmallerPattern) {
  // The mode has to be set before the reset, which picks the buffer size from it.
  FT2Mode = true;
  ResetModule(kResetPatterns);
  ASSERT_NE(PatternData[0], nullptr);
  // The last byte of an FT2 pattern is in bounds (the sanitizer would catch a smaller buffer).
  PatternData[0][kXMPatternBytes - 1] = 1;
  FT2Mode = false;
}

TEST_F(SongFixture, TrackCountIsClampedAndSwapsTheMixBuffers) {
  struct Case {
    std::uint16_t start, request, want;
    bool changes;
  };
  // The count is held between 1 and 64, so 0 becomes 1 and 200 becomes 64. The last case still
  // swaps the buffers although the count stays at 64, while asking for the current 16 makes no
  // calls at all.
  const Case cases[] = {
      {16, 0, 1, true}, {16, 200, 64, true}, {16, 32, 32, true}, {16, 16, 16, false}, {64, 200, 64, true}};
  for (const Case& c : cases) {
    TrackCount = c.start;
    fake.Clear();
    SetTrackCount(c.request);
    EXPECT_EQ(TrackCount, c.want) << c.request;
    const Calls want =
        c.changes ? Calls{"Engine.FreeMixBuffers()", "Engine.AllocMixBuffers()", "Shell.ApplyTrackCount()"}
                  : Calls{};
    EXPECT_EQ(fake.Calls, want) << c.request;
  }
}

// Works on one pattern in either layout. Marking both ends of a row shows whether whole rows were
// moved with the right row width.
class PatternRowsTest : public SongFixture {
 protected:
  // Marks each row of pattern 3 with its number + 1 in the first and last byte.
  void Fill(bool ft2, int rows) {
    PatternData[3] = PatternBuffer::Allocate(ft2 ? kXMPatternBytes : kPatternBytes).Release();
    PatternRows[3] = static_cast<std::uint16_t>(rows);
    const int row_bytes = ft2 ? kXMRowBytes : kRowBytes;
    // All 256 rows are marked, whatever row count is set, so the tests can see what happens beyond
    // the pattern's end. Row 255 wraps to mark 0.
    for (int r = 0; r < 256; ++r) {
      PatternData[3][r * row_bytes] = static_cast<std::uint8_t>(r + 1);
      PatternData[3][r * row_bytes + row_bytes - 1] = static_cast<std::uint8_t>(r + 1);
    }
  }
  int Mark(bool ft2, int r) const { return PatternData[3][r * (ft2 ? kXMRowBytes : kRowBytes)]; }
  int LastByte(bool ft2, int r) const {
    const int row_bytes = ft2 ? kXMRowBytes : kRowBytes;
    return PatternData[3][r * row_bytes + row_bytes - 1];
  }
};

TEST_F(PatternRowsTest, HalvingKeepsTheEvenRows) {
  for (bool ft2 : {false, true}) {
    Fill(ft2, 64);
    ResizePatternRows(3, ft2, kHalveRows);
    EXPECT_EQ(PatternRows[3], 32);
    for (int r = 0; r < 128; ++r) {
      // Row r now holds old row 2r, whose mark was 2r + 1: row 3 comes from row 6 and shows 7. The
      // loop runs to 127 because the whole buffer is halved, not just the 64 rows in use.
      EXPECT_EQ(Mark(ft2, r), (2 * r + 1) & 0xFF) << r;
      EXPECT_EQ(LastByte(ft2, r), (2 * r + 1) & 0xFF) << r;
    }
    // No old row is left to fill the upper half, so it has to be cleared.
    for (int r = 128; r < 256; ++r) EXPECT_EQ(Mark(ft2, r), 0) << r;
    // Fill overwrites the pointer without freeing it, so the buffer must go before the next turn.
    PatternBuffer::Free(PatternData[3]);
  }
}

TEST_F(PatternRowsTest, DoublingSpreadsTheRowsWithEmptyRowsBetween) {
  // 128 is the longest pattern that can double, as 256 rows fill the buffer.
  Fill(false, 128);
  ResizePatternRows(3, false, kDoubleRows);
  EXPECT_EQ(PatternRows[3], 256);
  for (int r = 0; r < 128; ++r) {
    // Old row 5 lands on row 10 with its mark 6, and row 11 after it is empty.
    EXPECT_EQ(Mark(false, 2 * r), r + 1) << r;
    EXPECT_EQ(LastByte(false, 2 * r), r + 1) << r;
    EXPECT_EQ(Mark(false, 2 * r + 1), 0) << r;
    EXPECT_EQ(LastByte(false, 2 * r + 1), 0) << r;
  }
}

TEST_F(PatternRowsTest, LimitsLeaveThePatternUntouched) {
  // Doubling 129 rows would need 258, more than the 256 a buffer holds, so nothing may change.
  Fill(false, 129);
  ResizePatternRows(3, false, kDoubleRows);
  EXPECT_EQ(PatternRows[3], 129);
  EXPECT_EQ(Mark(false, 1), 2);
  // A single row cannot be halved, since a pattern keeps at least one.
  PatternRows[3] = 1;
  ResizePatternRows(3, false, kHalveRows);
  EXPECT_EQ(PatternRows[3], 1);
  EXPECT_EQ(Mark(false, 1), 2);
  PatternRows[4] = 64;
  // Without a buffer the row count must stay too.
  ResizePatternRows(4, false, kHalveRows);  // no buffer
  EXPECT_EQ(PatternRows[4], 64);
}

TEST_F(SongFixture, NamingAnInstrumentRaisesTheCountOnlyWithAName) {
  InstrumentCount = 3;
  // An empty name for an instrument past the end does not extend the song.
  SetInstrumentName(7, false, "");
  EXPECT_EQ(InstrumentCount, 3);
  fake.Clear();
  SetInstrumentName(7, false, "Lead");
  EXPECT_EQ(InstrumentCount, 7);
  // The library receives kind 1 for an instrument; samples are reported with kind 2.
  EXPECT_EQ(fake.Calls, (Calls{"Shell.SetInstrumentRow(7,07 - Lead)", "Shell.ShowInstrumentName(Lead)",
                               "Library.ItemChanged(1,7,0)"}));
  // Naming an instrument below the count does not lower it.
  SetInstrumentName(2, false, "Bass");
  EXPECT_EQ(InstrumentCount, 7);
  // Names are cut to 32 characters.
  SetInstrumentName(9, false, std::string(40, 'x'));
  EXPECT_EQ(InstrumentNames[9].View(), std::string(32, 'x'));
}

TEST_F(SongFixture, NamingASampleUpdatesTheDrumEditorOnlyInModuleMode) {
  // The instrument argument is 0 for a pool sample, and the library is told the same 0.
  SetSampleName(0, 5, false, "Kick");
  EXPECT_EQ(SampleNames[5].View(), "Kick");
  SetSampleName(4, 2, true, std::string(30, 'y'));
  // FT2 sample names hold 22 characters, and setting one leaves the drum editor's list alone.
  EXPECT_EQ(XMSampleNames[4][2].View(), std::string(22, 'y'));
  EXPECT_EQ(fake.Calls, (Calls{"Editors.UpdateSampleList()", "Library.ItemChanged(2,0,5)",
                               "Library.ItemChanged(2,4,2)"}));
}

class DeleteInstrumentTest : public SongFixture {
 protected:
  // Instrument 4 with two entries playing pool samples 10 and 11; the note map uses entry 0 only.
  void SetUp() override {
    // The base set-up comes first because it gives the song its defaults, and the lines below are
    // changes to them.
    SongFixture::SetUp();
    InstrumentUsed[4] = true;
    InstrumentCount = 4;
    InstrumentNames[4] = "Pad";
    Instruments[4].SampleCount = 2;
    InstrumentSamples[4][0].Sample = 10;
    InstrumentSamples[4][1].Sample = 11;
    InstrumentEnvelopes[4][0].PointCount = 2;
    GiveSample(10, 64);
    GiveSample(11, 64);
    SampleNames[10] = "Pad L";
    fake.Clear();
  }
};

// The note map decides which samples go, not the entry count: of samples 10 and 11 only 10 is
// played by a note, so only 10 is deleted. Instrument 4 was the last one, so the count falls to 3.
TEST_F(DeleteInstrumentTest, DeletingWithSamplesFreesTheSamplesTheNoteMapUses) {
  DeleteInstrument(4, false, kDeleteWithSamples);
  EXPECT_EQ(SampleData[10], nullptr);
  EXPECT_TRUE(SampleNames[10].Empty());
  EXPECT_EQ(Samples[10].Length, 0u);
  EXPECT_EQ(Samples[10].Rate, 44100u);
  EXPECT_NE(SampleData[11], nullptr);  // no note plays entry 1
  EXPECT_EQ(InstrumentCount, 3);
  EXPECT_FALSE(InstrumentUsed[4]);
  EXPECT_TRUE(InstrumentNames[4].Empty());
  EXPECT_EQ(InstrumentEnvelopes[4][0].PointCount, 0);
  EXPECT_EQ(InstrumentSamples[4][1].Sample, 0);
  // The default sample of instrument 4 is 4 - 1 = 3.
  EXPECT_EQ(InstrumentSamples[4][0].Sample, 3);  // the defaults again
  EXPECT_EQ(Instruments[4].Fadeout, 128);
  // The voices stop before the sample is detached, so nothing is still playing it when its memory
  // is released. The library hears of the sample first and of the instrument last.
  const Calls want = {
      "Engine.StopInstrumentVoices(4)", "Engine.DetachSample(4,10,0)",    "Shell.RefreshSamplePage()",
      "Library.ItemDeleted(2,4,10)",    "Shell.RefreshSamplePage()",      "Engine.UpdateInstrumentFilter(4)",
      "Shell.RefreshInstrumentPage()",  "Shell.ShowInstrumentList(0,1,)", "Library.ItemDeleted(1,4,0)",
  };
  EXPECT_EQ(fake.Calls, want);
}

TEST_F(DeleteInstrumentTest, AskingKeepsTheSamplesWhenTheAnswerIsNo) {
  // The answer concerns the samples only; the instrument is deleted either way.
  fake.Answer = false;
  DeleteInstrument(4, false, kDeleteAskAboutSamples);
  EXPECT_EQ(fake.Count("Shell.AskYesNo(Delete linked samples?)"), 1);
  EXPECT_NE(SampleData[10], nullptr);
  EXPECT_FALSE(InstrumentUsed[4]);
}

TEST_F(DeleteInstrumentTest, AskingDeletesWithoutAQuestionWhenConfirmationIsOff) {
  // With confirmations switched off, the question counts as answered with yes.
  fake.ConfirmOption = false;
  DeleteInstrument(4, false, kDeleteAskAboutSamples);
  EXPECT_EQ(fake.Count("Shell.AskYesNo(Delete linked samples?)"), 0);
  EXPECT_EQ(SampleData[10], nullptr);
}

TEST_F(DeleteInstrumentTest, ALoneEmptySampleGoesWithoutAQuestion) {
  Instruments[4].SampleCount = 1;
  // The sample has no frames, so there is nothing worth asking about. Its block is still allocated
  // and has to be freed all the same.
  Samples[10].Frames = 0;
  DeleteInstrument(4, false, kDeleteAskAboutSamples);
  EXPECT_EQ(fake.Count("Shell.AskYesNo(Delete linked samples?)"), 0);
  EXPECT_EQ(SampleData[10], nullptr);
}

TEST_F(DeleteInstrumentTest, KeepingAndQuietTouchNoSampleAndNoWindow) {
  // With the count above 4, deleting instrument 4 leaves a gap and must not shorten the list.
  InstrumentCount = 9;
  DeleteInstrument(4, false, kDeleteKeepSamples | kDeleteQuiet);
  EXPECT_NE(SampleData[10], nullptr);
  EXPECT_NE(SampleData[11], nullptr);
  EXPECT_EQ(InstrumentCount, 9);  // not the last instrument
  // Quiet silences the windows and the library, but the engine must still drop the voices and
  // refresh the filter.
  EXPECT_EQ(fake.Calls, (Calls{"Engine.StopInstrumentVoices(4)", "Engine.UpdateInstrumentFilter(4)"}));
}

TEST_F(SongFixture, DeletingAnFT2InstrumentDeletesItsOwnSamplesQuietly) {
  FT2Mode = true;
  InstrumentUsed[2] = true;
  InstrumentCount = 2;
  Instruments[2].SampleCount = 3;
  GiveXMSample(2, 0, 32);
  // Slot 5 lies beyond the sample count of 3 and must be freed too, so the deletion cannot rely on
  // that count.
  GiveXMSample(2, 5, 32);
  XMSampleNames[2][5] = "Hat";
  fake.Clear();
  DeleteInstrument(2, true, 0);
  EXPECT_EQ(XMSampleData[2][0], nullptr);
  EXPECT_EQ(XMSampleData[2][5], nullptr);
  EXPECT_TRUE(XMSampleNames[2][5].Empty());
  EXPECT_EQ(XMSamples[2][5].Rate, 8363);
  EXPECT_EQ(InstrumentCount, 1);
  EXPECT_EQ(Instruments[2].SampleCount, 0);
  // Each sample that has data is detached from the engine, but the library is told only about the
  // instrument.
  const Calls want = {"Engine.StopInstrumentVoices(2)", "Engine.DetachSample(2,0,1)",
                      "Engine.DetachSample(2,5,1)",     "Shell.RefreshInstrumentPage()",
                      "Shell.ShowInstrumentList(0,1,)", "Library.ItemDeleted(1,2,0)"};
  EXPECT_EQ(fake.Calls, want);
}

TEST_F(SongFixture, DeletingASampleResetsItsHeader) {
  GiveSample(7, 100);
  Samples[7].LoopType = 1;
  Samples[7].Rate = 8000;
  SampleFileNames[7] = "/tmp/x.wav";
  // Besides freeing the data, this returns the header to its defaults and forgets the file name,
  // so the slot looks unused.
  DeleteSample(0, 7, false, 0);
  EXPECT_EQ(SampleData[7], nullptr);
  EXPECT_EQ(Samples[7].LoopType, 0);
  EXPECT_EQ(Samples[7].Rate, 44100u);
  EXPECT_TRUE(SampleFileNames[7].Empty());
  EXPECT_EQ(fake.Calls,
            (Calls{"Engine.DetachSample(0,7,0)", "Shell.RefreshSamplePage()", "Library.ItemDeleted(2,0,7)"}));
}

TEST_F(SongFixture, MessageLineBreaksBecomeCarriageReturnLineFeed) {
  std::strcpy(ModuleMessage.data(), "a\rb");
  ConvertMessageLineBreaks();
  EXPECT_STREQ(ModuleMessage.data(), "a\r\nb");

  // A message of nothing but carriage returns is cut to fit and stays terminated.
  ModuleMessage.fill('\r');
  // The fill also overwrote the terminator, so the conversion has to stop at the end of the array
  // by itself. Each break grows from one byte to two, so about half of them no longer fit.
  ConvertMessageLineBreaks();
  EXPECT_EQ(ModuleMessage[kModuleMessageBytes - 1], 0);
  EXPECT_EQ(std::strlen(ModuleMessage.data()), kModuleMessageBytes - 1);
  EXPECT_EQ(ModuleMessage[1], '\n');
}

TEST_F(SongFixture, ModuleDisplayShowsTheHeaderValues) {
  SongLength = 0x12;
  RestartPosition = 3;
  CurInstrument = 0x1F;
  PatternRows[0] = 100;
  ModuleTitle = "Tune";
  // 960 at 48000 Hz is the same tempo as 882 at 44100 Hz: 60 * 48000 / (960 * 6 * 4) = 125.
  fake.PlayerSamplesPerTick = 960.0;
  fake.Rate = 48000;
  ModuleDisplay d = BuildModuleDisplay(false);
  EXPECT_EQ(d.Title, "Tune");
  // The highest position is one less than the length, 0x12 - 1. The position, restart and
  // instrument texts are two hex digits, while the pattern length is decimal until the hex switch
  // turns 100 into 64.
  EXPECT_EQ(d.PositionMax, 0x11);
  EXPECT_EQ(d.SongLengthText, "12");
  EXPECT_EQ(d.RestartText, "03");
  EXPECT_EQ(d.InstrumentText, "1F");
  EXPECT_EQ(d.SampleText, "00");
  EXPECT_EQ(d.PatternLengthText, "100");
  EXPECT_EQ(d.TempoText, "125.000");
  EXPECT_EQ(d.TempoHint, "125.0000 BPM");
  fake.HexSwitch = true;
  EXPECT_EQ(BuildModuleDisplay(false).PatternLengthText, "64");

  // 60 * 44100 / (1102.5 * 6 * 4) = 100. The player's value is still 960, so the text must come
  // from the module's own.
  ModuleSamplesPerTick = 1102.5;
  // A length of 0 must give a highest position of 0, not -1.
  SongLength = 0;
  d = BuildModuleDisplay(true);
  EXPECT_EQ(d.TempoText, "100.000");
  EXPECT_EQ(d.PositionMax, 0);
  EXPECT_TRUE(d.SampleText.empty());
  EXPECT_TRUE(d.TempoHint.empty());

  // Zero ticks would make the tempo formula divide by zero, so the text has to fall back to zero.
  TicksPerLine = 0;  // as a damaged header could leave it
  EXPECT_EQ(BuildModuleDisplay(false).TempoText, "0.000");
}

TEST_F(SongFixture, RefreshMeasuresEveryPositionOfTheSong) {
  PatternData[1] = PatternBuffer::Allocate(kPatternBytes).Release();
  PatternRows[1] = 32;
  OrderList[1] = 1;
  SongLength = 2;
  // The 7 marks entries that were not measured: with a song length of 2, entry 2 must keep it.
  OrderDurations.fill(7);
  RefreshModuleDisplay();
  // 64 rows of 6 ticks of 882 samples, then 32 rows.
  EXPECT_EQ(OrderDurations[0], 64u * 6 * 882);
  EXPECT_EQ(OrderDurations[1], 32u * 6 * 882);
  EXPECT_EQ(OrderDurations[2], 7u);
}

TEST_F(SongFixture, RefreshTakesThePatternsOfTheFirstPosition) {
  OrderList[0] = 5;
  DrumOrderList[0] = 2;
  // The refresh returns to position 0 and takes both patterns from there, whatever position was
  // current.
  CurPosition = 9;
  RefreshModuleDisplayFT2();
  EXPECT_EQ(CurPattern, 5);
  EXPECT_EQ(CurDrumPattern, 2);
  EXPECT_EQ(CurPosition, 0);
  EXPECT_EQ(CellBytes, 5);
  // A row has 64 cells: 64 * 5 = 320 bytes in FT2 mode and 64 * 7 = 448 in module mode. Each
  // refresh must switch both sizes.
  EXPECT_EQ(RowBytes, 320);
  EXPECT_EQ(fake.Calls, (Calls{"Engine.ResetPlayPosition(0,5,2)", "Shell.ShowModuleDisplay()",
                               "Shell.ResizePatternView()", "Shell.ShowInstrumentList(0,1,)"}));
  RefreshModuleDisplay();
  EXPECT_EQ(CellBytes, 7);
  EXPECT_EQ(RowBytes, 448);
}

TEST_F(SongFixture, InstrumentListShowsUsedInstrumentsWithTheirIcons) {
  InstrumentUsed[3] = true;
  InstrumentNames[3] = "Bass";
  InstrumentUsed[8] = true;
  Instruments[8].KindFlags = kInstrumentPlaysOutput;
  // For an instrument that plays an output, -1 gives the MIDI icon and 2 the VST icon. Without the
  // flag it counts as a sample instrument.
  Instruments[8].Output = -1;
  InstrumentUsed[12] = true;
  Instruments[12].KindFlags = kInstrumentPlaysOutput;
  Instruments[12].Output = 2;
  CurInstrument = 3;
  RefreshInstrumentList();
  // The list holds used instruments only, in order of number, so its index is not the instrument
  // number: index 1 is instrument 8.
  ASSERT_EQ(fake.LastList.size(), 3u);
  EXPECT_EQ(fake.LastList[0].Caption, "03 - Bass");
  EXPECT_EQ(fake.LastList[0].Icon, kSampleInstrumentIcon);
  EXPECT_EQ(fake.LastList[1].Icon, kMidiInstrumentIcon);
  EXPECT_EQ(fake.LastList[2].Icon, kVstInstrumentIcon);
  EXPECT_EQ(fake.Calls.back(), "Shell.ShowInstrumentList(3,3,Bass)");

  InstrumentOn[8] = false;
  fake.Clear();
  RefreshInstrumentStates();
  UpdateInstrumentIcon(12);
  // The state refresh visits used instruments only and passes 1 for the one that is switched off.
  // The icon update sends a single row, not the whole list.
  EXPECT_EQ(fake.Calls, (Calls{"Shell.SetInstrumentRowCut(3,0)", "Shell.SetInstrumentRowCut(8,1)",
                               "Shell.SetInstrumentRowCut(12,0)", "Shell.SetInstrumentIcon(12,40)"}));
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

// Puts a block in each kind of table, including high slots such as FT2 instrument 128 with sample
// 15 and the preview sample. Unlike a reset, which allocates pattern 0 anew, this must leave every
// pattern pointer null.
TEST_F(SongFixture, ShutdownFreesEveryBlockOfTheSong) {
  PatternData[7] = PatternBuffer::Allocate(kPatternBytes).Release();
  DrumPatternData[7] = PatternBuffer::Allocate(kDrumPatternBytes).Release();
  SampleData[kPreviewSample] = SampleBlock::Allocate(16).Release();
  XMSampleData[128][15] = SampleBlock::Allocate(16).Release();
  AutomationTable[255][328].Envelopes = AutomationBlock::Allocate().Release();
  FreeSongBuffers();
  EXPECT_TRUE(std::all_of(PatternData.begin(), PatternData.end(), [](auto* p) { return !p; }));
  EXPECT_EQ(DrumPatternData[7], nullptr);
  EXPECT_EQ(SampleData[kPreviewSample], nullptr);
  EXPECT_EQ(XMSampleData[128][15], nullptr);
  EXPECT_EQ(AutomationTable[255][328].Envelopes, nullptr);
}

}  // namespace
}  // namespace sorv
