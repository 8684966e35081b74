/*
 * Checks the rules behind an instrument's sample list and note map by writing song globals,
 * calling one rule and reading the globals back. Many tests run a table of cases through one loop,
 * so state left by one case is cleared or overwritten before the next. FT2Mode decides whether a
 * rule works on InstrumentSamples with the pool or on XMSamples, and several tests switch it on
 * halfway; the fixture's TearDown switches it off again. Notes count from 1 while NoteMap counts
 * from 0, so note n sits at index n - 1.
 */
#include "tracker/editors/instrument/instrument_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tracker/editors/instrument/tests/instrument_fixture.h"

namespace sorv {
namespace {

using testing::InstrumentFixture;

class InstrumentRules : public InstrumentFixture {};

// One AutoRange setup with its expected map, written in the form that the fixture's Runs returns,
// such as "1-53:0 54-96:1".
struct AutoRangeCase {
  const char* name;
  bool ft2;
  std::vector<int> pool;    // module: the entries' pool samples; FT2: unused
  std::vector<int> notes;   // base notes (FT2: relative notes) per entry / sample
  std::vector<int> frames;  // frames per entry's sample
  const char* runs;
};

// A range ends at low + (high - low) / 2 - 1: base notes 49 and 59 give 49 + 5 - 1 = 53, so entry
// 1 starts at 54. Base notes 30 and 31 would give 29, below the entry's own note, so there the
// lower entry keeps note 30. In FT2 mode the relative notes stand in for the base notes: 0 + 6 - 1
// = 5.
TEST_F(InstrumentRules, AutoRangeMapsEachEntryUpToHalfwayToTheNext) {
  const AutoRangeCase cases[] = {
      // Base notes 10 apart: the lower one up to four notes above its base note, the other from the fifth.
      {"ten apart", false, {1, 2}, {49, 59}, {100, 100}, "1-53:0 54-96:1"},
      {"list order reversed", false, {1, 2}, {59, 49}, {100, 100}, "1-53:1 54-96:0"},
      {"one apart is not halved", false, {1, 2, 3}, {30, 31, 40}, {100, 100, 100}, "1-30:0 31-34:1 35-96:2"},
      {"an empty first sample is passed over",
       false,
       {1, 2, 3},
       {20, 30, 60},
       {0, 100, 100},
       "1-44:1 45-96:2"},
      {"trailing entries of pool sample 0 are cut off",
       false,
       {1, 2, 0, 0},
       {40, 50, 0, 0},
       {100, 100, 0, 0},
       "1-44:0 45-96:1"},
      {"equal notes keep list order", false, {1, 2, 3}, {40, 40, 60}, {100, 100, 100}, "1-49:1 50-96:2"},
      // Base notes above 96: the range stops at note 96 instead of running past the map.
      {"base notes above the keyboard", false, {1, 2}, {90, 130}, {100, 100}, "1-96:0"},
      {"FT2 relative notes", true, {}, {0, 12}, {100, 100}, "1-5:0 6-96:1"},
  };
  for (const AutoRangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    FT2Mode = c.ft2;
    TInstrument& record = Instruments[1];
    // Filling the map with 127 first makes a note that AutoRange leaves unwritten show up as its
    // own run in Runs.
    std::memset(record.NoteMap, 0x7F, sizeof record.NoteMap);
    // The copy is taken before the count and the samples are set; the later compare covers only
    // the bytes from VibratoType on, so setting SampleCount must not touch those.
    const TInstrument before = record;
    if (c.ft2) {
      for (std::size_t s = 0; s < c.notes.size(); ++s) {
        XMSamples[1][s].RelativeNote = static_cast<std::int8_t>(c.notes[s]);
        XMSamples[1][s].Frames = static_cast<std::uint32_t>(c.frames[s]);
      }
      record.SampleCount = static_cast<std::uint16_t>(c.notes.size());
    } else {
      // An entry of pool sample 0 stands for an empty one, so pool sample 0 itself gets no frames.
      for (std::size_t e = 0; e < c.pool.size(); ++e)
        if (c.pool[e] != 0) Pool(c.pool[e], static_cast<std::uint32_t>(c.frames[e]), c.notes[e]);
      // Entries takes an initializer list, which cannot be built from a vector, so the list is
      // reset here and filled by hand below.
      Entries(1, {});
      for (std::size_t e = 0; e < c.pool.size(); ++e)
        InstrumentSamples[1][e] = {static_cast<std::uint8_t>(c.pool[e]), 128, 0, {}};
      record.SampleCount = static_cast<std::uint16_t>(c.pool.size());
    }
    EXPECT_TRUE(AutoRange(1));
    EXPECT_EQ(Runs(1), c.runs);
    // Nothing after the note map changed.
    EXPECT_EQ(std::memcmp(&record.VibratoType, &before.VibratoType, sizeof(TInstrument) - 98), 0);
    // Pool samples outlive a case. Frames left behind would turn an entry that a later case means
    // to be empty into a filled one.
    for (auto& s : Samples) s.Frames = 0;
    for (auto& s : XMSamples[1]) s = {};
  }
  // The last case left FT2 mode on, while the one-entry check needs the pool list that Entries
  // fills.
  FT2Mode = false;
  Entries(1, {1});
  EXPECT_FALSE(AutoRange(1)) << "one entry";
}

// Notes above the removed entry drop by one and notes of the removed entry keep their number, so
// they pass to the entry that moves into its place. Removing entry 1 of four leaves notes 25-48 at
// 1 and lowers 49-72 from 2 to 1, which merges them into the run 25-72:1.
TEST_F(InstrumentRules, RemovingAnEntryRenumbersTheNoteMap) {
  struct Case {
    int remove;
    bool removed;
    std::vector<int> entries;
    const char* runs;
  } cases[] = {
      {1, true, {10, 12, 13}, "1-24:0 25-72:1 73-96:2"},
      {0, true, {11, 12, 13}, "1-48:0 49-72:1 73-96:2"},
      // The last entry: only the count drops, the notes that named it keep its number.
      {3, true, {10, 11, 12}, "1-24:0 25-48:1 49-72:2 73-96:3"},
      {4, false, {10, 11, 12, 13}, "1-24:0 25-48:1 49-72:2 73-96:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remove);
    Entries(1, {10, 11, 12, 13});
    // Each of the four entries gets 24 notes: 1-24 name entry 0 and 73-96 name entry 3.
    for (int n = 1; n <= 96; ++n) Instruments[1].NoteMap[n - 1] = static_cast<std::uint8_t>((n - 1) / 24);
    EXPECT_EQ(RemoveSampleEntry(1, c.remove), c.removed);
    std::vector<int> entries;
    for (int e = 0; e < Instruments[1].SampleCount; ++e) entries.push_back(InstrumentSamples[1][e].Sample);
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(Runs(1), c.runs);
  }
  FT2Mode = true;
  EXPECT_FALSE(RemoveSampleEntry(1, 0)) << "FT2 mode has no entries to remove";
}

// The result tells whether the list grew. Entry 7 needs a count of 8, so a list of two is
// lengthened to 8 and the instrument becomes used; an entry within the list only becomes current.
TEST_F(InstrumentRules, SelectingBeyondTheListLengthensIt) {
  Entries(3, {5, 6});
  InstrumentUsed[3] = false;
  EXPECT_FALSE(SelectSampleListItem(3, 1, 6, false));
  EXPECT_EQ(CurSampleEntry, 1);
  EXPECT_EQ(Instruments[3].SampleCount, 2);
  EXPECT_FALSE(SelectSampleListItem(3, 7, 0, true)) << "the main window's own change";
  EXPECT_EQ(Instruments[3].SampleCount, 2);
  EXPECT_FALSE(InstrumentUsed[3]);
  EXPECT_TRUE(SelectSampleListItem(3, 7, 0, false));
  EXPECT_EQ(Instruments[3].SampleCount, 8);
  EXPECT_TRUE(InstrumentUsed[3]);
  EXPECT_FALSE(SelectSampleListItem(3, 64, 0, false)) << "no entry 64";
  EXPECT_EQ(Instruments[3].SampleCount, 8);
  // An edit of the entry's volume lengthens it the same way.
  Instruments[3].SampleCount = 2;
  CurSampleEntry = 4;
  EXPECT_TRUE(ReachCurrentEntry(3));
  EXPECT_EQ(Instruments[3].SampleCount, 5);

  FT2Mode = true;
  // The call passes 9 as both the second and the third argument, so the check does not tell which
  // of them becomes CurSample.
  EXPECT_FALSE(SelectSampleListItem(3, 9, 9, false));
  EXPECT_EQ(CurSample, 9);
}

// CurSample and CurSampleEntry hold different numbers, 2 and 5, so a rule that reads the wrong one
// for the mode fails. Picking note 40 makes 3 current, after which note 12, still mapped to 2 or
// 5, no longer counts as mapped.
TEST_F(InstrumentRules, KeysFollowTheCurrentSampleOfTheMode) {
  for (bool ft2 : {false, true}) {
    SCOPED_TRACE(ft2);
    FT2Mode = ft2;
    std::memset(Instruments[2].NoteMap, 0, 96);
    Instruments[2].NoteMap[40 - 1] = 3;
    CurSample = 2;
    CurSampleEntry = 5;
    const int current = ft2 ? 2 : 5;
    EXPECT_FALSE(IsKeyMapped(2, 12));
    AssignKey(2, 12);
    EXPECT_EQ(Instruments[2].NoteMap[11], current);
    EXPECT_TRUE(IsKeyMapped(2, 12));
    EXPECT_EQ(PickKeySample(2, 40), 3);
    EXPECT_EQ(ft2 ? CurSample : CurSampleEntry, 3);
    EXPECT_TRUE(IsKeyMapped(2, 40));
    EXPECT_FALSE(IsKeyMapped(2, 12));
    EXPECT_FALSE(IsKeyMapped(2, 97));
    // Note 0 would be index -1, so the assignment has to be dropped; the first map byte must still
    // be 0.
    AssignKey(2, 0);  // outside the keyboard: nothing
    EXPECT_EQ(Instruments[2].NoteMap[0], 0);
  }
}

// Kinds 0 and 1 together spread the current entry's volume and pitch, and kind 2 spreads its loop.
TEST_F(InstrumentRules, ApplyToAllCopiesVolumePitchAndHeldLoops) {
  Entries(1, {1, 2, 3, 4});
  InstrumentSamples[1][2].Volume = 200;
  InstrumentSamples[1][2].Pitch = -12;
  CurSampleEntry = 2;
  EXPECT_TRUE(ApplyToAll(1, 0));
  EXPECT_TRUE(ApplyToAll(1, 1));
  for (int e = 0; e < 4; ++e) {
    EXPECT_EQ(InstrumentSamples[1][e].Volume, 200);
    EXPECT_EQ(InstrumentSamples[1][e].Pitch, -12);
  }
  struct Loop {
    std::uint32_t frames, start, end;
    std::uint8_t type;
  };
  // A loop of 200-800 copied to 300 frames ends at 300; in 100 frames the start is held to 99, the
  // last frame, and the end to 100. A sample without frames keeps a zero loop. An empty loop at
  // 400 turns the type to 0 in 2000 frames, but in 50 frames the holding makes it 49-50, which is
  // no longer empty, so type 2 stays.
  struct Case {
    const char* name;
    Loop source;
    std::vector<std::uint32_t> frames;
    std::vector<Loop> expected;  // per other sample
  } cases[] = {
      {"held inside shorter samples",
       {1000, 200, 800, 1},
       {300, 100, 0},
       {{300, 200, 300, 1}, {100, 99, 100, 1}, {0, 0, 0, 0}}},
      {"an empty loop switches looping off",
       {1000, 400, 400, 2},
       {2000, 50},
       {{2000, 400, 400, 0}, {50, 49, 50, 2}}},
  };
  for (bool ft2 : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ft2 ? " FT2" : " module"));
      FT2Mode = ft2;
      // Entry i names pool sample i + 1, so the same index reaches matching samples in both modes.
      const auto set = [&](int i, const Loop& l) {
        if (ft2) {
          XMSamples[1][i] = {};
          XMSamples[1][i].Frames = l.frames;
          XMSamples[1][i].LoopStart = l.start;
          XMSamples[1][i].LoopEnd = l.end;
          XMSamples[1][i].LoopType = l.type;
        } else {
          Samples[i + 1] = {};
          Samples[i + 1].Frames = l.frames;
          Samples[i + 1].LoopStart = l.start;
          Samples[i + 1].LoopEnd = l.end;
          Samples[i + 1].LoopType = l.type;
        }
      };
      const auto get = [&](int i) {
        if (ft2) {
          const auto& h = XMSamples[1][i];
          return Loop{h.Frames, h.LoopStart, h.LoopEnd, h.LoopType};
        }
        const auto& h = Samples[i + 1];
        return Loop{h.Frames, h.LoopStart, h.LoopEnd, h.LoopType};
      };
      set(0, c.source);
      for (std::size_t i = 0; i < c.frames.size(); ++i) set(static_cast<int>(i) + 1, {c.frames[i], 0, 0, 0});
      Entries(1, {1, 2, 3, 4});
      // Entries always lists four samples; the count is cut to the source plus the samples of this
      // case.
      Instruments[1].SampleCount = static_cast<std::uint16_t>(c.frames.size() + 1);
      CurSample = 0;
      CurSampleEntry = 0;
      EXPECT_TRUE(ApplyToAll(1, 2));
      for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const Loop got = get(static_cast<int>(i) + 1), want = c.expected[i];
        EXPECT_EQ(got.start, want.start) << i;
        EXPECT_EQ(got.end, want.end) << i;
        EXPECT_EQ(got.type, want.type) << i;
      }
    }
  }
  FT2Mode = false;
  Entries(1, {1});
  EXPECT_FALSE(ApplyToAll(1, 0)) << "one entry";
}

// The chooser lists only samples with frames, captioned with a two-digit hex number and the name.
// When adding, each entry whose sample has no frames first takes the first chosen one, and then
// all chosen ones are appended: with entries 30, 0A, 31 and choices 21, 0A the result is 21, 0A,
// 21, 21, 0A.
TEST_F(InstrumentRules, ChooserOffersSamplesWithFramesAndAddsThem) {
  Pool(0x0A, 10);
  Pool(0x21, 10);
  SampleNames[0x0A].Assign("kick");
  EXPECT_EQ(ChooserItems().size(), 2u);
  EXPECT_EQ(ChooserItems()[0].Caption, "0A kick");
  EXPECT_EQ(ChooserItems()[1].Data, 0x21);

  struct Case {
    const char* name;
    std::vector<int> entries;
    std::vector<int> chosen;
    std::vector<int> after;
  } cases[] = {
      {"every entry has data: one new entry each", {0x0A}, {0x21, 0x0A}, {0x0A, 0x21, 0x0A}},
      {"empty entries take the first chosen, which is still added",
       {0x30, 0x0A, 0x31},
       {0x21, 0x0A},
       {0x21, 0x0A, 0x21, 0x21, 0x0A}},
      {"nothing chosen", {0x0A}, {}, {0x0A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instruments[1].SampleCount = 0;
    for (std::size_t e = 0; e < c.entries.size(); ++e)
      InstrumentSamples[1][e].Sample = static_cast<std::uint8_t>(c.entries[e]);
    Instruments[1].SampleCount = static_cast<std::uint16_t>(c.entries.size());
    // Cleared so that the check below shows that adding marks the instrument used and that an
    // empty choice does not.
    InstrumentUsed[1] = false;
    AddPoolSamples(1, c.chosen);
    std::vector<int> after;
    for (int e = 0; e < Instruments[1].SampleCount; ++e) after.push_back(InstrumentSamples[1][e].Sample);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(InstrumentUsed[1], !c.chosen.empty());
  }
  // A full list gains nothing; one short of full gains the first chosen only.
  for (int e = 0; e < 64; ++e) InstrumentSamples[1][e].Sample = 0x0A;
  Instruments[1].SampleCount = 64;
  const std::vector<int> two = {0x21, 0x21};
  AddPoolSamples(1, two);
  EXPECT_EQ(Instruments[1].SampleCount, 64);
  Instruments[1].SampleCount = 63;
  AddPoolSamples(1, two);
  EXPECT_EQ(Instruments[1].SampleCount, 64);
  EXPECT_EQ(InstrumentSamples[1][63].Sample, 0x21);

  CurSampleEntry = 5;
  ReplaceEntrySample(1, 0x21);
  EXPECT_EQ(InstrumentSamples[1][5].Sample, 0x21);
}

// Text without digits gives no value, while a number too large for 32 bits is still held to the
// upper bound. In an action word, field 0 is the low byte, field 1 the next four bits and field 2
// the top four: putting 7 in field 1 turns 0x1234 into 0x1734.
TEST_F(InstrumentRules, TypedNumbersAreHeldToTheBarRange) {
  struct Case {
    const char* text;
    int low, high;
    bool is_signed;
    std::optional<int> value;
  } cases[] = {
      {"300", 0, 255, false, 255},         {"128", 0, 255, false, 128},
      {"12000", 100, 11000, false, 11000}, {"50", 100, 11000, false, 100},
      {"-200", -128, 127, true, -128},     {"+90", -96, 96, true, 90},
      {"70000", -48, 48, true, 48},        {"", 0, 255, false, std::nullopt},
      {"-", -48, 48, true, std::nullopt},  {"99999999999", 0, 128, false, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HeldNumber(c.text, c.low, c.high, c.is_signed), c.value);
  }
  EXPECT_EQ(SignedText(0), "+0");
  EXPECT_EQ(SignedText(-3), "-3");
  EXPECT_EQ(WithActionField(0x1234, 1, 7), 0x1734);
  EXPECT_EQ(WithActionField(0x1234, 0, 3), 0x1203);
  EXPECT_EQ(WithActionField(0x1234, 2, 0), 0x0234);
  EXPECT_EQ(ActionField(0x3A02, 1), 0xA);
}

// Module mode lists one item per entry, even one of pool sample 0, with the pool number as data.
// FT2 mode lists 16 samples whether they are filled or not, with a single hex digit and the slot
// index.
TEST_F(InstrumentRules, ListCaptionsByMode) {
  Pool(0x1F, 4);
  SampleNames[0x1F].Assign("snare");
  Entries(1, {0x1F, 0});
  const auto items = SampleListItems(1);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Caption, "1F snare");
  EXPECT_EQ(items[0].Data, 0x1F);
  FT2Mode = true;
  XMSampleNames[1][11].Assign("bass");
  const auto ft2 = SampleListItems(1);
  ASSERT_EQ(ft2.size(), 16u);
  EXPECT_EQ(ft2[11].Caption, "B bass");
  EXPECT_EQ(ft2[11].Data, 11);
}

}  // namespace
}  // namespace sorv
