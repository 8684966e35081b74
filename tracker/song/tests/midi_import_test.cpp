/*
 * Checks MIDI import at three levels. The first tests build a file in memory, turn it into a
 * MidiImport and look at single pattern cells. The song tests write such files to disk, load them
 * and inspect the global song state, the messages and the playback rate, including what remains
 * after a refused file. The corpus test runs real files through both the event walker and the
 * import and compares them with a midicsv dump, with notes from both sides reduced to the same
 * grid of row, tick and tracker note.
 */
#include "tracker/song/formats/midi_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/message_log.h"
#include "tracker/song/tests/midi_test_support.h"
#include "tracker/song/tests/song_fixture.h"

namespace sorv {
namespace {

using test::BuildSmf;
using test::SmfTrack;

// A missing pattern throws through at() and fails the test. Row and column are not checked here,
// so callers must stay inside the pattern.
const TPatternCell& CellOf(const MidiImport& import, int pattern, int row, int column) {
  return *PatternCellAt(import.Patterns.at(pattern).Get(), row, column);
}

MidiImport Import(const std::vector<std::uint8_t>& file) {
  MidiImport import;
  // ASSERT needs a function returning void, so a failed import is recorded here and the test
  // continues with whatever the import holds.
  EXPECT_EQ(BuildMidiImport(file, import), MidiImportError::None);
  return import;
}

// At 96 pulses per quarter note one row (a 32nd note) lasts 12 pulses and one tick 2.
constexpr std::uint16_t kPpq96 = 96;

TEST(MidiImportTest, ChordGetsOneColumnPerNoteInOneRow) {
  SmfTrack conductor;
  // The three bytes are 500000 microseconds per quarter note, which is 120 beats per minute.
  conductor.Meta(0, 0x51, "\x07\xA1\x20").End();
  SmfTrack piano;
  piano.Meta(0, 0x03, "Piano").Event(0, {0xC2, 5});
  piano.On(24, 2, 60).On(0, 2, 64).On(0, 2, 67).Off(96, 2, 60).Off(0, 2, 64).Off(0, 2, 67).End();
  const MidiImport import = Import(BuildSmf(kPpq96, {conductor, piano}));

  // The three notes sound together, so each needs its own column. The conductor track has no notes
  // and adds none.
  EXPECT_EQ(import.TrackCount, 3);
  EXPECT_EQ(import.SongLength, 1);
  // Instrument numbers are the track index plus one, so the conductor is 1 and the piano 2.
  EXPECT_FALSE(import.Instruments[1].Used);
  const MidiImportInstrument& instrument = import.Instruments[2];
  EXPECT_TRUE(instrument.Used);
  EXPECT_TRUE(instrument.PlaysOutput);
  EXPECT_EQ(instrument.Name, "Piano");
  EXPECT_EQ(instrument.MidiChannel, 2);
  EXPECT_EQ(instrument.MidiProgram, 5);
  // Time 24 is row 2; the notes end at 120, row 10.
  const std::uint8_t notes[] = {49, 53, 56};
  // A tracker note is the MIDI key minus 11: 60 becomes 49, 64 becomes 53 and 67 becomes 56.
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(CellOf(import, 0, 2, c).Note, notes[c]);
    EXPECT_EQ(CellOf(import, 0, 2, c).Instrument, 2);
    EXPECT_EQ(CellOf(import, 0, 2, c).Volume, 100);
    EXPECT_EQ(CellOf(import, 0, 10, c).Note, kNoteOff);
  }
  EXPECT_EQ(import.NotesWritten, 3u);
  EXPECT_EQ(import.NotesDropped, 0u);
}

TEST(MidiImportTest, NoteEndingInItsOwnRowGetsItsOffInTheNextRow) {
  SmfTrack track;
  // Row 63 is the last of pattern 0: its off lands in row 0 of pattern 1.
  track.On(0, 0, 60)
      .Off(4, 0, 60)
      .On(63 * 12 - 4, 0, 62)
      .Off(2, 0, 62)
      .On(12 * 10, 0, 64)
      .Off(12, 0, 64)
      .End();
  // The notes start at 0, 756 and 878, which are rows 0, 63 and 73. The first two end at 4 and
  // 758, still inside their own row. The third ends at 890, row 74, and needs no shift. Rows 73
  // and 74 are rows 9 and 10 of pattern 1.
  const MidiImport import = Import(BuildSmf(kPpq96, {track}));
  ASSERT_EQ(import.SongLength, 2);
  EXPECT_EQ(import.TrackCount, 1);
  EXPECT_EQ(CellOf(import, 0, 0, 0).Note, 49);
  EXPECT_EQ(CellOf(import, 0, 1, 0).Note, kNoteOff);
  EXPECT_EQ(CellOf(import, 0, 63, 0).Note, 51);
  EXPECT_EQ(CellOf(import, 1, 0, 0).Note, kNoteOff);
  EXPECT_EQ(CellOf(import, 1, 9, 0).Note, 53);
  EXPECT_EQ(CellOf(import, 1, 10, 0).Note, kNoteOff);
}

TEST(MidiImportTest, RepeatedShortNotesInOneRowEachFindTheirColumn) {
  SmfTrack track;
  track.On(0, 0, 60).Off(1, 0, 60).On(1, 0, 60).Off(1, 0, 60).End(24);
  const MidiImport import = Import(BuildSmf(kPpq96, {track}));
  // All four events fall in row 0. The first note's off moves to row 1, so its column is still
  // taken when the second note starts, and that one gets a second column.
  ASSERT_EQ(import.TrackCount, 2);
  EXPECT_EQ(CellOf(import, 0, 0, 0).Note, 49);
  EXPECT_EQ(CellOf(import, 0, 0, 1).Note, 49);
  EXPECT_EQ(CellOf(import, 0, 1, 0).Note, kNoteOff);
  EXPECT_EQ(CellOf(import, 0, 1, 1).Note, kNoteOff);
}

TEST(MidiImportTest, SixtyFourTrackLimitTakesColumnsFromTheFirstWidestTracks) {
  std::vector<SmfTrack> tracks(70);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    // Track i plays one note in row i and needs one column. That makes 70 columns of equal width,
    // six more than the limit.
    tracks[i].On(static_cast<std::uint32_t>(12 * i), 0, 60).Off(6, 0, 60).End();
  }
  const MidiImport import = Import(BuildSmf(kPpq96, tracks));
  EXPECT_EQ(import.TrackCount, 64);
  // Tracks 0 to 5 lost their only column; track 6 (instrument 7) now starts at column 0.
  EXPECT_TRUE(import.Instruments[1].Used);
  // Note 0 is an empty cell: the note of track 0 went with its column, although its instrument
  // stays marked as used.
  EXPECT_EQ(CellOf(import, 0, 0, 0).Note, 0);
  EXPECT_EQ(CellOf(import, 0, 6, 0).Note, 49);
  EXPECT_EQ(CellOf(import, 0, 6, 0).Instrument, 7);
  // Track 69 plays in row 69, which is row 5 of pattern 1. With six columns gone before it, it
  // lands in column 69 - 6 = 63.
  EXPECT_EQ(CellOf(import, 1, 69 - 64, 63).Instrument, 70);
  EXPECT_EQ(import.NotesWritten, 64u);
}

TEST(MidiImportTest, EventsOnlyAtTimeZeroGiveAnEmptySong) {
  SmfTrack track;
  track.Meta(0, 0x03, "Lead").On(0, 0, 60).Off(0, 0, 60).End();
  const MidiImport import = Import(BuildSmf(kPpq96, {track}));
  // With no event later than time 0 the song has no length and no patterns, so the note is not
  // written, yet the track keeps its column.
  EXPECT_EQ(import.SongLength, 0);
  EXPECT_TRUE(import.Patterns.empty());
  EXPECT_EQ(import.TrackCount, 1);
  EXPECT_EQ(import.NotesWritten, 0u);
}

TEST(MidiImportTest, NoteDelayAndControllersShareTheFirstColumn) {
  SmfTrack track;
  // Time 18 is row 1, tick 3: a note delay in column 0. A controller in that row is dropped; the next
  // row's controller is written as "Send MIDI CC".
  track.On(18, 0, 60).Event(0, {0xB0, 7, 90}).Event(12, {0xB0, 10, 64}).Off(12, 0, 60).End();
  const MidiImport import = Import(BuildSmf(kPpq96, {track}));
  // The delay is stored as 0x0E in Param2 and 0xD0 plus the tick in Param1, so tick 3 reads 0xD3.
  // The cell has no room left for controller 7, which falls in the same row.
  const TPatternCell& delayed = CellOf(import, 0, 1, 0);
  EXPECT_EQ(delayed.Note, 49);
  EXPECT_EQ(delayed.Command, 0);
  EXPECT_EQ(delayed.Param2, 0x0E);
  EXPECT_EQ(delayed.Param1, 0xD3);
  // The second controller comes at time 30, row 2. Its number goes into Param2 and its value into
  // Param1.
  const TPatternCell& controller = CellOf(import, 0, 2, 0);
  EXPECT_EQ(controller.Command, kSendMidiCCCommand);
  EXPECT_EQ(controller.Param2, 10);
  EXPECT_EQ(controller.Param1, 64);
  EXPECT_EQ(CellOf(import, 0, 3, 0).Note, kNoteOff);
}

TEST(MidiImportTest, RunningStatusNoteOnAfterAnotherChannelCountsAsNoteOn) {
  SmfTrack track;
  // 0x91 then a data pair without status: still a note on of channel 1.
  track.Event(0, {0x90, 60, 100}).Event(0, {0x91, 62, 100}).Event(0, {64, 100}).End(12);
  const MidiImport import = Import(BuildSmf(kPpq96, {track}));
  // None of the three notes is ended before the next begins, so they need three columns. If the
  // pair without a status were not taken as a note on, there would be two.
  EXPECT_EQ(import.TrackCount, 3);
  // The instrument gets channel 1 although the first note was played on channel 0.
  EXPECT_EQ(import.Instruments[1].MidiChannel, 1);
  EXPECT_EQ(CellOf(import, 0, 0, 2).Note, 53);
}

TEST(MidiImportTest, NotesWithoutACellValueAreDroppedAndQuietVelocitiesKeptPlain) {
  SmfTrack track;
  // Key 10 lies below C-0 and key 108 would read as a note off.
  track.On(0, 0, 10).On(0, 0, 108).On(0, 0, 60, 5).End(12);
  const MidiImport import = Import(BuildSmf(kPpq96, {track}));
  // The cell value is the key minus 11, which gives -1 for key 10 and 97 for key 108. Both are
  // counted as dropped, and neither keeps key 60 out of column 0.
  EXPECT_EQ(import.NotesWritten, 1u);
  EXPECT_EQ(import.NotesDropped, 2u);
  EXPECT_EQ(CellOf(import, 0, 0, 0).Note, 49);
  // A velocity of 5 is expected as volume 16, not as 5.
  EXPECT_EQ(CellOf(import, 0, 0, 0).Volume, 16);
}

TEST(MidiImportTest, SmpteDivisionUsesTheResetTempo) {
  // 25 frames of 40 units: 1000 units per second; at 125 beats per minute a row lasts 60 units.
  const std::uint16_t division = static_cast<std::uint16_t>((0x100 - 25) << 8 | 40);
  SmfTrack track;
  track.On(60 * 3 + 30, 0, 60).Off(60, 0, 60).End();
  const MidiImport import = Import(BuildSmf(division, {track}));
  // The note starts at 210, which is 30 units into row 3. A tick is 60 / 6 = 10 units, so the
  // delay is 3 ticks. The end at 270 falls in row 4.
  EXPECT_EQ(CellOf(import, 0, 3, 0).Note, 49);
  EXPECT_EQ(CellOf(import, 0, 3, 0).Param1, 0xD3);
  EXPECT_EQ(CellOf(import, 0, 4, 0).Note, kNoteOff);
}

TEST(MidiImportTest, TextsNamesAndSongLength) {
  SmfTrack first;
  first.Meta(0, 0x01, "Hello ").Meta(0, 0x01, "world").Meta(0, 0x03, std::string(40, 'n')).End();
  SmfTrack second;
  // A note off past the end of the first pattern's 768 pulses needs a second pattern.
  second.On(0, 9, 36).Off(769, 9, 36).End();
  const MidiImport import = Import(BuildSmf(kPpq96, {first, second}));
  // Text events are joined in file order with nothing between them; the blank comes from the first
  // text.
  EXPECT_EQ(import.Message, "Hello world");
  // The name of 40 letters is cut to 32. A name alone marks the instrument as used, but without
  // notes it does not play to an output.
  EXPECT_EQ(import.Instruments[1].Name, std::string(32, 'n'));
  EXPECT_TRUE(import.Instruments[1].Used);
  EXPECT_FALSE(import.Instruments[1].PlaysOutput);
  EXPECT_EQ(import.Instruments[2].MidiChannel, 9);
  EXPECT_EQ(import.SongLength, 2);
  // Time 769 divided by 12 gives row 64, one past the last row of pattern 0.
  EXPECT_EQ(CellOf(import, 1, 0, 0).Note, kNoteOff);
}

TEST(MidiImportTest, RiffWrappedFileImports) {
  SmfTrack track;
  track.On(0, 0, 60).Off(12, 0, 60).End();
  const std::vector<std::uint8_t> smf = BuildSmf(kPpq96, {track});
  ByteWriter riff;
  riff.Bytes("RIFF");
  // A RIFF size counts what follows it: four bytes of form type, four of chunk name and four of
  // chunk size, 12 in addition to the MIDI data.
  riff.U32LE(static_cast<std::uint32_t>(smf.size() + 12));
  riff.Bytes("RMIDdata");
  riff.U32LE(static_cast<std::uint32_t>(smf.size()));
  riff.Bytes(smf);
  const MidiImport import = Import(riff.Data());
  EXPECT_EQ(CellOf(import, 0, 0, 0).Note, 49);
}

TEST(MidiImportTest, MalformedFilesAreRefused) {
  SmfTrack track;
  track.On(0, 0, 60).Off(12, 0, 60).End();
  const std::vector<std::uint8_t> good = BuildSmf(kPpq96, {track});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    MidiImportError expected;
  };
  // Returns a changed copy, so each case differs from the intact file in one byte. Index 7 is the
  // low byte of the header length.
  auto with = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  // The track chunk keeps its announced size but has lost three bytes. The header is valid, so the
  // expected result is a read error, not an unknown format.
  std::vector<std::uint8_t> cut = good;
  cut.resize(cut.size() - 3);
  const Case cases[] = {
      {"empty", {}, MidiImportError::NotMidi},
      {"no header magic", with(0, 'X'), MidiImportError::NotMidi},
      {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 12),
       MidiImportError::NotMidi},
      {"header length below 6", with(7, 5), MidiImportError::NotMidi},
      {"division 0", BuildSmf(0, {track}), MidiImportError::NotMidi},
      {"SMPTE without units", BuildSmf(0xE700, {track}), MidiImportError::NotMidi},
      {"track past the end", cut, MidiImportError::ReadError},
      {"RIFF without MIDI data",
       {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D'},
       MidiImportError::NotMidi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MidiImport import;
    EXPECT_EQ(BuildMidiImport(c.bytes, import), c.expected);
  }
}

TEST(MidiImportTest, DamagedEventsEndTheirTrackOnly) {
  SmfTrack broken;
  // A meta event whose size runs past the track.
  broken.On(0, 0, 60).Event(12, {0xFF, 0x01, 0x7F, 'a'});
  SmfTrack fine;
  fine.On(0, 1, 62).Off(12, 1, 62).End();
  // The header announces three tracks and two follow, which is no error either.
  const MidiImport import = Import(BuildSmf(kPpq96, {broken, fine}, 3));
  EXPECT_EQ(import.TrackCount, 2);
  // The note before the damaged event is kept, and the second track is read in full into the next
  // column.
  EXPECT_EQ(CellOf(import, 0, 0, 0).Note, 49);
  EXPECT_EQ(CellOf(import, 0, 0, 1).Note, 51);
}

// ---- Into the song -----------------------------------------------------------------------------------

using test::MessageLog;

// Stands in for the player: it reports a mix rate of 48000 and records the tick length the import
// sets. The object registers itself for its lifetime, so it must exist before the load. Its
// destructor installs null, not the services that were there before, so two of them must not
// overlap.
class PlayerRate : public EngineServices {
 public:
  PlayerRate() { InstallEngineServices(this); }
  ~PlayerRate() override { InstallEngineServices(nullptr); }
  std::uint32_t MixRate() override { return 48000; }
  void SetSamplesPerTick(double samples) override { SamplesPerTickSet = samples; }
  double SamplesPerTickSet = 0;
};

class MidiImportSongTest : public testing::SongFileFixture {};

TEST_F(MidiImportSongTest, LoadingAMidFileBuildsTheModule) {
  ModuleTitle = "Old song";
  FT2Mode = true;  // the import switches to module mode
  ResetModule(kResetAll);
  SmfTrack first;
  first.Meta(0, 0x01, "Made by hand").End();
  SmfTrack second;
  second.Meta(0, 0x03, "Organ").Event(0, {0xC4, 19}).On(0, 4, 60).On(0, 4, 64).Off(12, 4, 60).Off(0, 4, 64);
  // The first two notes end at 12, so this one starts at 768, row 64. It opens pattern 1 and fits
  // into a column already in use.
  second.On(64 * 12 - 12, 4, 67).Off(12, 4, 67).End();
  const std::filesystem::path path = Write("song.mid", BuildSmf(kPpq96, {first, second}));

  MessageLog log;
  PlayerRate rate;
  ASSERT_TRUE(LoadModuleFile(path, false));
  EXPECT_TRUE(log.Messages.empty());
  ASSERT_GE(log.Status.size(), 2u);
  EXPECT_EQ(log.Status.front(), "Reading song.mid...");
  // Any suspension made during the load must have been released again.
  EXPECT_EQ(SuspendCount, 0);

  EXPECT_FALSE(FT2Mode);
  EXPECT_EQ(ModuleTitle.View(), "");
  EXPECT_EQ(AuthorId, 0u);
  EXPECT_EQ(TicksPerLine, 6);
  EXPECT_EQ(LinesPerBeat, 8);
  // Six ticks times 8 lines make 48 ticks a beat. The file sets no tempo, and at 120 beats per
  // minute a beat is 22050 samples at 44100 Hz, so a tick is 22050 / 48 = 459.375.
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 459.375);
  EXPECT_FLOAT_EQ(MeasuredTempo, 120.0f);
  // The player gets the same tick length converted to its own rate: 459.375 * 48000 / 44100 = 500
  // samples.
  EXPECT_DOUBLE_EQ(rate.SamplesPerTickSet, 459.375 * 48000 / 44100);
  EXPECT_STREQ(ModuleMessage.data(), "Made by hand");

  EXPECT_EQ(TrackCount, 2);
  EXPECT_EQ(SongLength, 2);
  EXPECT_EQ(OrderList[0], 0);
  EXPECT_EQ(OrderList[1], 1);
  EXPECT_EQ(PatternRows[1], 64);
  ASSERT_NE(PatternData[1], nullptr);
  EXPECT_EQ(PatternCellAt(PatternData[0], 0, 0)->Note, 49);
  EXPECT_EQ(PatternCellAt(PatternData[0], 0, 1)->Note, 53);
  EXPECT_EQ(PatternCellAt(PatternData[0], 1, 0)->Note, kNoteOff);
  EXPECT_EQ(PatternCellAt(PatternData[1], 0, 0)->Note, 56);

  // The first track holds a text only. Its slot stays free but is not closed up, so the second
  // track remains instrument 2 and the count below is 2 as well.
  EXPECT_FALSE(InstrumentUsed[1]);
  ASSERT_TRUE(InstrumentUsed[2]);
  EXPECT_EQ(InstrumentNames[2].View(), "Organ");
  EXPECT_EQ(Instruments[2].MidiChannel, 4);
  EXPECT_EQ(Instruments[2].MidiProgram, 19);
  // Masked, so other flag bits may be set without failing the test.
  EXPECT_EQ(Instruments[2].KindFlags & kInstrumentPlaysOutput, kInstrumentPlaysOutput);
  EXPECT_EQ(Instruments[2].Output, -1);
  EXPECT_EQ(InstrumentCount, 2);
}

TEST_F(MidiImportSongTest, RefusedFilesLeaveTheSongAlone) {
  ModuleTitle = "Keep me";
  // Together with the title this note serves as a marker. Both are checked after each refused
  // file, so a change shows up at the case that made it.
  PatternCellAt(PatternData[0], 3, 3)->Note = 30;
  SmfTrack track;
  track.On(0, 0, 60).Off(12, 0, 60).End();
  std::vector<std::uint8_t> truncated = BuildSmf(kPpq96, {track});
  truncated.resize(truncated.size() - 2);
  struct Case {
    const char* name;
    std::filesystem::path file;
    std::string message;
    MessageIcon icon;
  };
  // Contents that cannot be MIDI give a warning; a file that begins correctly and then ends too
  // early gives an error.
  const Case cases[] = {
      {"no MIDI file", Write("text.mid", {'h', 'e', 'l', 'l', 'o'}), "The file format is not valid!",
       MessageIcon::Warning},
      {"division 0", Write("zero.mid", BuildSmf(0, {track})), "The file format is not valid!",
       MessageIcon::Warning},
      {"cut short", Write("cut.mid", truncated), "Read error on this file!", MessageIcon::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageLog log;
    EXPECT_FALSE(ImportMIDIFile(c.file));
    ASSERT_EQ(log.Messages.size(), 1u);
    EXPECT_EQ(log.Messages[0], c.message);
    EXPECT_EQ(log.Icons[0], c.icon);
    EXPECT_EQ(log.Status.back(), "(restored)");
    EXPECT_EQ(ModuleTitle.View(), "Keep me");
    EXPECT_EQ(PatternCellAt(PatternData[0], 3, 3)->Note, 30);
    EXPECT_EQ(SuspendCount, 0);
  }

  MessageLog log;
  EXPECT_FALSE(ImportMIDIFile(folder_.Path() / "missing.mid"));
  ASSERT_EQ(log.Messages.size(), 1u);
  // The wording for a file that cannot be opened is left open; there just has to be one.
  EXPECT_FALSE(log.Messages[0].empty());
  EXPECT_EQ(log.Icons[0], MessageIcon::Error);
}

TEST_F(MidiImportSongTest, FrenchStatusText) {
  ApplyLanguageTexts(kLanguageFrench);
  SmfTrack track;
  track.On(0, 0, 60).Off(12, 0, 60).End();
  MessageLog log;
  EXPECT_TRUE(ImportMIDIFile(Write("chanson.mid", BuildSmf(kPpq96, {track}))));
  // The language is global state. It goes back to English before the first ASSERT, which could
  // return early and leave later tests in French.
  ApplyLanguageTexts(kLanguageEnglish);
  ASSERT_FALSE(log.Status.empty());
  EXPECT_EQ(log.Status.front(), "Lecture de chanson.mid...");
}

TEST_F(MidiImportSongTest, EmptySongKeepsAModuleModePatternZero) {
  // The reset runs in FT2 mode, while the import switches to module mode and here brings no
  // patterns of its own. Pattern 0 must still end up with a buffer that fits the new mode.
  FT2Mode = true;
  ResetModule(kResetAll);
  SmfTrack track;
  track.On(0, 0, 60).Off(0, 0, 60).End();
  MessageLog log;
  ASSERT_TRUE(ImportMIDIFile(Write("empty.mid", BuildSmf(kPpq96, {track}))));
  EXPECT_EQ(SongLength, 0);
  ASSERT_NE(PatternData[0], nullptr);
  // The last cell of a module-mode buffer must be there to write.
  PatternCellAt(PatternData[0], kMaxRows - 1, kMaxTracks - 1)->Param2 = 1;
}

// ---- Real files, checked against the reference dump ----------------------------------------------------

// Where a note lies on the import's grid: song row, tick of the row (the note delay) and tracker note.
using GridNote = std::tuple<long long, int, int>;

// Tracks without notes get no entry in the maps, so the size of NotesPerTrack is the number of
// tracks that play something.
struct ReferenceCounts {
  int Tracks = 0;
  int Division = 0;
  std::map<int, int> NotesPerTrack;  // note-ons with a velocity, by track (1-based as dumped)
  std::map<int, std::vector<GridNote>> GridNotesPerTrack;  // those with a tracker note, on the grid
  int Tempos = 0;
};

ReferenceCounts CountReference(const std::vector<test::CsvRecord>& records) {
  ReferenceCounts counts;
  for (const test::CsvRecord& r : records) {
    // The third header field is the division. The header has to come before the notes, because a
    // note read while Division is 0 is counted but gets no place on the grid.
    if (r.Type == "Header" && r.Fields.size() == 3) counts.Division = std::stoi(r.Fields[2]);
    if (r.Type == "Start_track") ++counts.Tracks;
    if (r.Type == "Tempo") ++counts.Tempos;
    // The fields are channel, key and velocity. A velocity of 0 ends a note and is not counted.
    if (r.Type == "Note_on_c" && r.Fields.size() == 3 && std::stoi(r.Fields[2]) > 0) {
      ++counts.NotesPerTrack[r.Track];
      const int key = std::stoi(r.Fields[1]);
      // Keys 12 to 107 become the tracker notes 1 to 96; others have no cell value.
      if (counts.Division > 0 && key >= 12 && key <= 107) {
        // A quarter note has 8 rows of 6 ticks. Time 18 at division 96 gives 144: row 1 with 48
        // left over, and 48 * 6 / 96 is tick 3. Multiplying first keeps the fractions in whole
        // numbers.
        const long long scaled = r.Time * 8;
        counts.GridNotesPerTrack[r.Track].emplace_back(
            scaled / counts.Division, static_cast<int>((scaled % counts.Division) * 6 / counts.Division),
            key - 11);
      }
    }
  }
  // Sorted because notes in one row may come in another order from the import, which is read
  // column by column. Duplicates stay and must match in number.
  for (auto& [track, notes] : counts.GridNotesPerTrack) std::sort(notes.begin(), notes.end());
  return counts;
}

// The notes an import wrote for one instrument, on the same grid.
std::vector<GridNote> ImportedNotes(const MidiImport& import, int instrument) {
  std::vector<GridNote> notes;
  for (int p = 0; p < import.SongLength; ++p) {
    for (int row = 0; row < kDefaultRows; ++row) {
      for (int c = 0; c < import.TrackCount; ++c) {
        const TPatternCell& cell = *PatternCellAt(import.Patterns[p].Get(), row, c);
        // Passes over empty cells, note offs and the notes of other instruments.
        if (cell.Instrument != instrument || cell.Note < kNoteC0 || cell.Note > kLastNote) continue;
        // Recognises the note delay by 0x0E in Param2 and 0xD in the upper half of Param1; 0xD3
        // then means tick 3. Command must be 0, since the controller command uses the same two
        // parameters for other values.
        const bool delayed = cell.Command == 0 && cell.Param2 == 0x0E && (cell.Param1 & 0xF0) == 0xD0;
        // Patterns follow one another in the song, so row 5 of pattern 1 is song row 69.
        notes.emplace_back(p * kDefaultRows + row, delayed ? cell.Param1 & 0x0F : 0, cell.Note);
      }
    }
  }
  std::sort(notes.begin(), notes.end());
  return notes;
}

TEST(MidiImportCorpusTest, EveryCorpusFileImportsAndAgreesWithTheReference) {
  // The test needs a folder of real files and an installed midicsv. It is skipped, not failed,
  // when either is absent.
  const char* corpus = std::getenv("SORVINAXEL_CORPUS");
  if (corpus == nullptr) GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  const std::filesystem::path folder = std::filesystem::path(corpus) / "mid";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no mid folder in the corpus";
  if (test::FindProgram("midicsv").empty()) GTEST_SKIP() << "midicsv is not installed";

  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".mid") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(entry.path(), bytes, error)) << error;
    const auto dump = test::DumpWithMidicsv(entry.path());
    ASSERT_TRUE(dump.has_value());
    const ReferenceCounts reference = CountReference(*dump);

    MidiFileImage image;
    ASSERT_EQ(ReadMidiFileImage(bytes, image), MidiFileError::None);
    ASSERT_EQ(static_cast<int>(image.Tracks.size()), reference.Tracks);
    int tempos = 0;
    int total_notes = 0;
    // The events are counted with the walker first, so a disagreement in reading shows up here,
    // apart from the placing of notes checked further down.
    for (std::size_t i = 0; i < image.Tracks.size(); ++i) {
      MidiEventWalker walker(image.Tracks[i]);
      MidiEvent event;
      int notes = 0;
      while (walker.Next(event)) {
        if (event.IsNoteOn()) ++notes;
        if (event.Status == kMidiMeta && event.MetaType == kMetaTempo) ++tempos;
      }
      EXPECT_FALSE(walker.Truncated());
      // The dump numbers tracks from 1, the image from 0. A track absent from the map has no
      // notes.
      const auto it = reference.NotesPerTrack.find(static_cast<int>(i) + 1);
      EXPECT_EQ(notes, it == reference.NotesPerTrack.end() ? 0 : it->second) << "track " << i;
      total_notes += notes;
    }
    EXPECT_EQ(tempos, reference.Tempos);

    MidiImport import;
    ASSERT_EQ(BuildMidiImport(bytes, import), MidiImportError::None);
    EXPECT_GT(import.SongLength, 0);
    EXPECT_EQ(import.Patterns.size(), import.SongLength);
    EXPECT_GT(import.NotesWritten, 0u);
    // Each note on must be either written or counted as dropped, so none can vanish unnoticed.
    EXPECT_EQ(static_cast<int>(import.NotesWritten + import.NotesDropped), total_notes);
    int instruments_with_notes = 0;
    // Slot 0 is left out, because instrument numbers begin at 1.
    for (int i = 1; i <= 255; ++i) instruments_with_notes += import.Instruments[i].PlaysOutput ? 1 : 0;
    EXPECT_EQ(instruments_with_notes, static_cast<int>(reference.NotesPerTrack.size()));
    // Where no note had to be left out, every note sits in the row and at the tick the reference puts it.
    if (import.NotesDropped == 0) {
      // The dump's track number is also the instrument number, as both are the track index plus
      // one, so it is passed on unchanged.
      for (const auto& [track, notes] : reference.GridNotesPerTrack) {
        EXPECT_EQ(ImportedNotes(import, track), notes) << "track " << track;
      }
    }
  }
  // A folder without MIDI files must fail, or the test would pass without having compared
  // anything.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace sorv
