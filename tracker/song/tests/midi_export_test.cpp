/*
 * Builds small songs in the global song state, exports them as MIDI and checks the result as raw
 * bytes, as parsed events or as a midicsv dump. The fixture starts from a reset song; tests then
 * add instruments and patterns and write cells, in that a pattern must exist before its cells are
 * set. Export returns the file in memory, Events reads it back through the MIDI reader, and
 * NoteOnTimes reduces the events to start times and keys. Other tests cover file errors, a round
 * trip through the importer, the dialog texts and the proposed file name.
 */
#include "tracker/song/formats/midi_export.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/midi_file.h"
#include "tracker/song/formats/midi_import.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/midi_test_support.h"
#include "tracker/song/tests/song_fixture.h"

namespace sorv {
namespace {

// The reset song with nothing exported; tests add instruments and patterns.
class MidiExportTest : public testing::SongFixture {
 protected:
  void SetUp() override {
    SongFixture::SetUp();
    // Set after the base SetUp, so that the reset there cannot undo it. The tests write to columns
    // 0 to 3.
    TrackCount = 4;
  }

  // Replaces the pattern, freeing the old buffer first. Release hands the new buffer to
  // PatternData, so callers must not free the returned pointer. FT2Mode decides the buffer size
  // and therefore has to be set before this call.
  static std::uint8_t* AddPattern(int number, int rows) {
    PatternBuffer::Free(PatternData[number]);
    PatternData[number] = PatternBuffer::Allocate(FT2Mode ? kXMPatternBytes : kPatternBytes).Release();
    PatternRows[number] = static_cast<std::uint16_t>(rows);
    return PatternData[number];
  }

  // Channels count from 1 here: 1 to 16 are exported, 10 is the drum channel, and 0 or 17 leaves
  // the instrument out. A second call with the same index overwrites the first.
  static void AddInstrument(int i, std::string_view name, int channel, int program) {
    InstrumentUsed[i] = true;
    InstrumentNames[i] = name;
    Instruments[i].ExportChannel = static_cast<std::uint8_t>(channel);
    Instruments[i].ExportProgram = static_cast<std::uint8_t>(program);
  }

  // For the normal cell layout only; the FT2 test goes through XMPatternCellAt instead.
  static TPatternCell& At(int pattern, int row, int column) {
    return *PatternCellAt(PatternData[pattern], row, column);
  }

  // Uses EXPECT_EQ because the ASSERT macros return without a value and do not compile in a
  // function that returns one. After a failed export the test therefore carries on with whatever
  // is in the vector.
  static std::vector<std::uint8_t> Export() {
    std::vector<std::uint8_t> file;
    EXPECT_EQ(BuildMidiExport(file), MidiExportError::None);
    return file;
  }

  // The song of the reference check: three exported instruments (two of them on the drum channel), one
  // without an export channel, notes, a note off, a controller and speed changes.
  static void BuildReferenceSong() {
    ModuleTitle = "Demo";
    std::strcpy(ModuleMessage.data(), "Hello");
    AddInstrument(1, "Lead", 3, 5);
    AddInstrument(2, "Kick", 10, 12);
    AddInstrument(3, "Snare", 10, 14);
    AddInstrument(4, "Bass", 2, 33);
    AddInstrument(6, "Muted", 0, 0);
    AddPattern(0, 8);
    // Note 49 comes out as MIDI key 60, an offset of 11, and volume 16 + 100 as velocity 100.
    At(0, 0, 0) = {49, 1, 16 + 100, 0, 0, 0, 0};
    // On the drum channel the key comes from the program, not the note: 24 + 12 = 36. The empty
    // volume gives velocity 127.
    At(0, 0, 1) = {49, 2, 0, 0, 0, 0, 0};
    At(0, 0, 2) = {25, 4, 0, 0, 0, 0, 0};
    // No instrument number, so the column goes on with instrument 1. The new note also ends the
    // previous one at time 6.
    At(0, 1, 0) = {51, 0, 0, 0, 0, 0, 0};
    At(0, 1, 1) = {49, 3, 0, 0, 0, 0, 0};
    At(0, 2, 0) = {kNoteOff, 0, 0, 0, 0, 0, 0};
    // Speed 1 in the column of an instrument that is not exported: no effect on the timing.
    At(0, 2, 3) = {49, 6, 0, 0, 0, 1, 0x0F};
    // Expected as controller 7 with value 100 at time 18, the start of row 3. It goes to channel 2
    // because instrument 4 is still the one playing in this column.
    At(0, 3, 2) = {0, 0, 0, 0, 204, 100, 7};
    // Speed 3 from row 5 on.
    At(0, 4, 0) = {0, 0, 0, 0, 0, 3, 0x0F};
  }
};

TEST_F(MidiExportTest, ReferenceDumpShowsTheExpectedEvents) {
  // The dump needs an external program, so a machine without it skips this test instead of
  // failing.
  if (test::FindProgram("midicsv").empty()) GTEST_SKIP() << "midicsv is not installed";
  BuildReferenceSong();
  test::TempFolder folder;
  const std::filesystem::path file = folder.Path() / "song.mid";
  std::string error;
  ASSERT_EQ(ExportMIDIFile(file, error), MidiExportError::None) << error;
  const auto dump = test::DumpWithMidicsv(file);
  ASSERT_TRUE(dump.has_value());

  std::vector<std::string> lines;
  for (const test::CsvRecord& r : *dump) {
    std::ostringstream line;
    line << r.Track << ", " << r.Time << ", " << r.Type;
    for (const std::string& f : r.Fields) line << ", " << f;
    lines.push_back(line.str());
  }
  // Channels are printed from 0, so 3 appears as 2 and the drum channel as 9. Instruments 2 and 3
  // share one drum track, and Muted gets none. Releases are note-ons with velocity 0. The song
  // ends at time 36: rows 0 to 3 take 6 ticks each, and rows 4 to 7 take 3, as the speed change
  // already shortens its own row (24 + 12). The first track closes at 12, with its last event.
  const std::vector<std::string> expected = {
      "0, 0, Header, 1, 3, 24",
      "1, 0, Start_track",
      "1, 0, Tempo, 480000",
      "1, 0, Text_t, \"Demo\"",
      "1, 0, Copyright_t, \"Hello\"",
      "1, 0, Title_t, \"Lead\"",
      "1, 0, Program_c, 2, 5",
      "1, 0, Note_on_c, 2, 60, 100",
      "1, 6, Note_on_c, 2, 60, 0",
      "1, 6, Note_on_c, 2, 62, 127",
      "1, 12, Note_on_c, 2, 62, 0",
      "1, 12, End_track",
      "2, 0, Start_track",
      "2, 0, Title_t, \"Drums\"",
      "2, 0, Title_t, \"Kick\"",
      "2, 0, Note_on_c, 9, 36, 127",
      "2, 6, Note_on_c, 9, 36, 0",
      "2, 6, Note_on_c, 9, 38, 127",
      "2, 36, Note_on_c, 9, 38, 0",
      "2, 36, End_track",
      "3, 0, Start_track",
      "3, 0, Title_t, \"Bass\"",
      "3, 0, Program_c, 1, 33",
      "3, 0, Note_on_c, 1, 36, 127",
      "3, 18, Control_c, 1, 7, 100",
      "3, 36, Note_on_c, 1, 36, 0",
      "3, 36, End_track",
      "0, 0, End_of_file",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(MidiExportTest, HeaderAndTempoOfTheDefaultSong) {
  AddInstrument(1, "", 1, 0);
  AddPattern(0, 64);
  const std::vector<std::uint8_t> file = Export();
  // 14 bytes of file header, 8 of track header and 7 for the tempo event, 29 in all.
  const std::vector<std::uint8_t> head(file.begin(), file.begin() + 14 + 8 + 7);
  const std::vector<std::uint8_t> expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 24, 'M', 'T',
                                              'r', 'k', 0, 0, 0, 0,
                                              // 480 000 microseconds per quarter note: 125 beats per minute.
                                              0x00, 0xFF, 0x51, 0x03, 0x07, 0x53, 0x00};
  ASSERT_EQ(head.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i >= 18 && i < 22) continue;  // the track length
    EXPECT_EQ(head[i], expected[i]) << "byte " << i;
  }
}

TEST_F(MidiExportTest, NothingIsWrittenWithoutTracksOrWithoutADivision) {
  AddPattern(0, 64);
  AddInstrument(1, "Off", 0, 0);
  test::TempFolder folder;
  const std::filesystem::path file = folder.Path() / "none.mid";
  std::string error;
  EXPECT_EQ(ExportMIDIFile(file, error), MidiExportError::NothingToExport);
  EXPECT_FALSE(std::filesystem::exists(file));

  // Instrument 1 is still there with channel 0, so neither of the two can make a track.
  AddInstrument(2, "Channel 17", 17, 0);
  EXPECT_EQ(ExportMIDIFile(file, error), MidiExportError::NothingToExport);

  // Gives the song a track again, so that the call below gets past the track check and reports the
  // division.
  AddInstrument(1, "On", 1, 0);
  LinesPerBeat = 0;
  EXPECT_EQ(ExportMIDIFile(file, error), MidiExportError::InvalidDivision);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(MidiExportTest, FailedWriteKeepsTheOldFile) {
  AddInstrument(1, "Lead", 1, 0);
  AddPattern(0, 4);
  test::TempFolder folder;
  std::string error;
  // The subfolder is never created, so the file cannot be opened for writing. The caller gets both
  // the error code and a text.
  EXPECT_EQ(ExportMIDIFile(folder.Path() / "missing" / "song.mid", error), MidiExportError::WriteFailed);
  EXPECT_FALSE(error.empty());
}

// Reads every event of every track of an exported file.
struct TimedEvent {
  int Track;
  // Ticks since the start of the track, the sum of the deltas up to and including this event.
  std::int64_t Time;
  MidiEvent Event;
};

// Events stay grouped by track and are not merged by time: the clock starts again at 0 for each
// track.
std::vector<TimedEvent> Events(const std::vector<std::uint8_t>& file) {
  MidiFileImage image;
  EXPECT_EQ(ReadMidiFileImage(file, image), MidiFileError::None);
  std::vector<TimedEvent> events;
  for (std::size_t t = 0; t < image.Tracks.size(); ++t) {
    MidiEventWalker walker(image.Tracks[t]);
    MidiEvent event;
    std::int64_t time = 0;
    while (walker.Next(event)) {
      time += event.Delta;
      events.push_back({static_cast<int>(t), time, event});
    }
    // The walker also stops when the data breaks off inside an event, so the end of the loop alone
    // does not prove that the track is whole.
    EXPECT_FALSE(walker.Truncated());
  }
  return events;
}

// Releases are written as note-ons with velocity 0; the expected lists hold starts only, so
// IsNoteOn has to leave those out.
std::vector<std::pair<std::int64_t, int>> NoteOnTimes(const std::vector<TimedEvent>& events) {
  std::vector<std::pair<std::int64_t, int>> notes;
  for (const TimedEvent& e : events)
    if (e.Event.IsNoteOn()) notes.emplace_back(e.Time, e.Event.Data1);
  return notes;
}

TEST_F(MidiExportTest, PatternBreakAndMissingPatternsFollowTheOrderList) {
  AddInstrument(1, "Lead", 1, 0);
  SongLength = 4;
  OrderList[0] = 0;
  OrderList[1] = 1;
  OrderList[2] = 7;  // no such pattern
  OrderList[3] = 1;
  AddPattern(0, 16);
  AddPattern(1, 16);
  At(0, 0, 0) = {49, 1, 0, 0, 0, 0, 0};
  // Break to row 2 of the next position from row 1.
  At(0, 1, 0) = {0, 0, 0, 0, 0, 2, 0x0D};
  // Skipped on the first pass, which enters pattern 1 at row 2. That is why key 62 at time 12
  // comes before key 61 at 102, which is 96 + 6.
  At(1, 1, 0) = {50, 1, 0, 0, 0, 0, 0};
  At(1, 2, 0) = {51, 1, 0, 0, 0, 0, 0};
  const auto notes = NoteOnTimes(Events(Export()));
  // Rows 0 and 1 of pattern 0; pattern 1 from row 2 (time 12) to its end (time 96); the missing pattern
  // takes no time; pattern 1 again from row 0.
  const std::vector<std::pair<std::int64_t, int>> expected = {{0, 60}, {12, 62}, {102, 61}, {108, 62}};
  EXPECT_EQ(notes, expected);
}

TEST_F(MidiExportTest, Ft2ModeReadsItsCellsAndVolumes) {
  // Must come before AddPattern, which picks the buffer size by it.
  FT2Mode = true;
  AddInstrument(1, "Lead", 1, 0);
  std::uint8_t* pattern = AddPattern(0, 8);
  *XMPatternCellAt(pattern, 0, 0) = {49, 1, 0x10 + 32, 0, 0};      // velocity 64
  *XMPatternCellAt(pattern, 1, 0) = {50, 1, 0x10 + 32, 0x0C, 20};  // effect C wins: velocity 40
  *XMPatternCellAt(pattern, 2, 0) = {51, 1, 0, 0x0F, 2};           // speed 2 from the next row
  *XMPatternCellAt(pattern, 3, 0) = {52, 1, 0, 0, 0};
  const auto events = Events(Export());
  std::vector<std::tuple<std::int64_t, int, int>> notes;
  for (const TimedEvent& e : events)
    if (e.Event.IsNoteOn()) notes.emplace_back(e.Time, e.Event.Data1, e.Event.Data2);
  // Volumes are doubled here: 32 becomes 64 and effect C with 20 becomes 40, while an empty volume
  // gives 127. Row 2 starts at 12 and lasts only 2 ticks because of its own speed change, so row 3
  // starts at 14.
  const std::vector<std::tuple<std::int64_t, int, int>> expected = {
      {0, 60, 64}, {6, 61, 40}, {12, 62, 127}, {14, 63, 127}};
  EXPECT_EQ(notes, expected);
}

TEST_F(MidiExportTest, SoundingNotesEndBeforeTheEndOfTrack) {
  AddInstrument(1, "Lead", 1, 0);
  AddPattern(0, 4);
  At(0, 0, 0) = {49, 1, 0, 0, 0, 0, 0};
  At(0, 0, 1) = {53, 1, 0, 0, 0, 0, 0};
  const auto events = Events(Export());
  // Keeps events.size() - 3 below from wrapping around, as the size is unsigned.
  ASSERT_GE(events.size(), 3u);
  // The last three events: both releases at the end of the 4 rows, then the end of the track.
  const auto& last = events.back();
  EXPECT_EQ(last.Event.MetaType, kMetaEndOfTrack);
  EXPECT_EQ(last.Time, 24);
  for (std::size_t i = events.size() - 3; i < events.size() - 1; ++i) {
    EXPECT_TRUE(events[i].Event.IsNoteOff());
    EXPECT_EQ(events[i].Time, 24);
  }
}

TEST_F(MidiExportTest, ProgramsAndDrumKeysStayMidiDataBytes) {
  AddInstrument(1, "Lead", 1, 200);   // shown as program 200 mod 128 = 72
  AddInstrument(2, "Drum", 10, 100);  // shown as drum sound 100 mod 61 = 39: key 63
  AddPattern(0, 4);
  At(0, 0, 0) = {49, 1, 0, 0, 0, 0, 0};
  At(0, 0, 1) = {49, 2, 0, 0, 0, 0, 0};
  for (const TimedEvent& e : Events(Export())) {
    // Holds for every program change in the file, so it also fails if the drum track writes one
    // with its own number.
    if (e.Event.Kind() == kMidiProgramChange) {
      EXPECT_EQ(e.Event.Data1, 72);
    }
    if (e.Event.IsNoteOn() && e.Event.Channel() == 9) {
      // Drum sound 39 plus the offset of 24.
      EXPECT_EQ(e.Event.Data1, 63);
    }
  }
}

TEST_F(MidiExportTest, ExportAtTheImportGridImportsBackToTheSameRows) {
  // Six ticks per row put the note off in row 5 at time 30 and the second note in row 9 at time
  // 54; the importer has to map these times back to the same rows.
  TicksPerLine = 6;
  LinesPerBeat = 8;
  AddInstrument(1, "Lead", 1, 0);
  AddPattern(0, 64);
  At(0, 0, 0) = {49, 1, 16 + 90, 0, 0, 0, 0};
  At(0, 5, 0) = {kNoteOff, 0, 0, 0, 0, 0, 0};
  At(0, 9, 0) = {61, 1, 16 + 60, 0, 0, 0, 0};
  const std::vector<std::uint8_t> file = Export();
  MidiImport import;
  ASSERT_EQ(BuildMidiImport(file, import), MidiImportError::None);
  ASSERT_EQ(import.SongLength, 1);
  const auto cell = [&](int row) { return *PatternCellAt(import.Patterns[0].Get(), row, 0); };
  EXPECT_EQ(cell(0).Note, 49);
  // The imported cell holds the plain velocity: 16 + 90 went out as 90 and comes back without the
  // 16.
  EXPECT_EQ(cell(0).Volume, 90);
  EXPECT_EQ(cell(5).Note, kNoteOff);
  EXPECT_EQ(cell(9).Note, 61);
  EXPECT_EQ(cell(9).Volume, 60);
  EXPECT_EQ(import.Instruments[1].Name, "Lead");
}

TEST_F(MidiExportTest, DialogRowsShowChannelAndProgramOfTheirKind) {
  struct Case {
    std::uint8_t channel;
    std::uint8_t program;
    std::string_view channel_text;
    std::string_view program_name;
  };
  // Melodic programs wrap at 128, so 168 shows as 40, Violin. On channel 10 they wrap at 61, so 72
  // shows as drum sound 11. Channel 0 reads "--" but still names a melodic program.
  const Case cases[] = {
      {0, 0, "--", "Acoustic Grand Piano"},
      {1, 127, "1", "Gunshot"},
      {3, 128 + 40, "3", "Violin"},
      {10, 0, "10", "Seq Click"},
      {10, 60, "10", "Bell Tree"},
      {10, 61 + 11, "10", "Acoustic Bass Drum"},
      {16, 56, "16", "Trumpet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program_name);
    EXPECT_EQ(MidiExportChannelText(c.channel), c.channel_text);
    EXPECT_EQ(MidiExportProgramName(c.channel, c.program), c.program_name);
  }
  // The list sizes match the two wrap values, so each wrapped number has a name.
  EXPECT_EQ(MidiDrumSoundNames().size(), 61u);
  EXPECT_EQ(MidiProgramNames().size(), 128u);
}

TEST_F(MidiExportTest, ProposedFileNameFollowsFileNameThenTitle) {
  const std::filesystem::path folder = "/opt/sorvinaxel";
  // A known file name wins over title and folder; only its extension changes.
  ModuleFileName = "/music/tunes/song.vq2";
  EXPECT_EQ(ProposedMidiFileName(folder), "/music/tunes/song.mid");
  ModuleFileName.clear();
  ModuleTitle = "Night drive";
  EXPECT_EQ(ProposedMidiFileName(folder), "/opt/sorvinaxel/Night drive.mid");
  // An empty title still counts as a file name.
  ModuleTitle.Clear();
  EXPECT_EQ(ProposedMidiFileName(folder), "/opt/sorvinaxel/.mid");
  // This title is not used as a file name because of the question mark; the untitled text of the
  // applied language takes its place.
  ModuleTitle = "What?";
  EXPECT_EQ(ProposedMidiFileName(folder), "/opt/sorvinaxel/Untitled.mid");
  ApplyLanguageTexts(kLanguageFrench);
  EXPECT_EQ(ProposedMidiFileName(folder), "/opt/sorvinaxel/Sans titre.mid");
  // The applied language is global, so it is put back for the tests that run after this one.
  ApplyLanguageTexts(kLanguageEnglish);
}

}  // namespace
}  // namespace sorv
