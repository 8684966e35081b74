/*
 * Turns the song in the global song model into a MIDI file image and supplies the texts that go
 * with it. BuildMidiExport assigns tracks, writes the tempo, title, message and name events at
 * time zero, then lets SongWalker play through the order list and append the timed events. The
 * walker reads cells of both pattern modes into one shape and collects what a cell causes in an
 * EventGroup, which turns absolute tick times into MIDI deltas. Chunk headers come last, because a
 * track's length is known only once its events are complete. Nothing here locks the song, so it
 * must not change during a build.
 */
#include "tracker/song/formats/midi_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/midi_file.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

constexpr int kDrumChannel = 9;  // channel 10
constexpr int kMaxExportChannel = 16;
// Drum sound 0 plays key 24 and the last one, 60, plays key 84, so each result fits a seven-bit
// key.
constexpr int kDrumKeyBase = 24;
constexpr int kDrumSounds = 61;
constexpr int kPrograms = 128;
constexpr int kDefaultVelocity = 127;
// Lies outside 0 to 127, so the first comparison on a channel differs and sends a program change.
constexpr std::uint8_t kNoProgram = 255;
// The tempo event has three data bytes, so this is the longest quarter note it can express, about
// 16.8 seconds.
constexpr std::uint32_t kMaxTempo = 0xFFFFFF;

// These effect numbers are compared with CellView::Param2 in both modes.
constexpr std::uint8_t kFtSetVolume = 0x0C;
constexpr std::uint8_t kFtPatternBreak = 0x0D;
constexpr std::uint8_t kFtSetSpeed = 0x0F;
// Module-mode command numbers, compared with CellView::Command. 15 and 12 are also the FT2 speed
// and volume effects, but those sit in another field, so the two sets must not be mixed.
constexpr std::uint8_t kSetTempoCommand = 15;  // "Set tempo, LPB and ticks"
constexpr std::uint8_t kSetVolumeCommand = 12;
constexpr std::uint8_t kSendMidiCC = 204;

// The order is the data: entry n names the sound on key n + 24, so entry 12, "Bass Drum 1",
// belongs to key 36. Inserting or moving a name shifts the names of the keys after it.
constexpr std::string_view kDrumSoundNames[] = {
    "Seq Click",
    "Brush Tap",
    "Brush Swirl",
    "Brush Slap",
    "Brush Swirl W/Attack",
    "Snare Roll",
    "Castanet",
    "Snare Lo",
    "Sticks",
    "Bass Drum Lo",
    "Open Rim Shot",
    "Acoustic Bass Drum",
    "Bass Drum 1",
    "Side Stick",
    "Acoustic Snare",
    "Hand Clap",
    "Electric Snare",
    "Low Floor Tom",
    "Closed Hi Hat",
    "High Floor Tom",
    "Pedal Hi-Hat",
    "Low Tom",
    "Open Hi-Hat",
    "Low-Mid Tom",
    "Hi Mid Tom",
    "Crash Cymbal 1",
    "High Tom",
    "Ride Cymbal 1",
    "Chinese Cymbal",
    "Ride Bell",
    "Tambourine",
    "Splash Cymbal",
    "Cowbell",
    "Crash Cymbal 2",
    "Vibraslap",
    "Ride Cymbal 2",
    "Hi Bongo",
    "Low Bongo",
    "Mute Hi Conga",
    "Open Hi Conga",
    "Low Conga",
    "High Timbale",
    "Low Timbale",
    "High Agogo",
    "Low Agogo",
    "Cabasa",
    "Maracas",
    "Short Whistle",
    "Long Whistle",
    "Short Guiro",
    "Long Guiro",
    "Claves",
    "Hi Wood Block",
    "Low Wood Block",
    "Mute Cuica",
    "Open Cuica",
    "Mute Triangle",
    "Open Triangle",
    "Shaker",
    "Jingle Bell",
    "Bell Tree",
};
// The key is computed modulo kDrumSounds but the name is looked up modulo the table's size; the
// dialog names the sound that is played only while both are 61.
static_assert(std::size(kDrumSoundNames) == 61);

// Indexed by the zero-based program number that goes into the file: 0 is the grand piano, 56 the
// trumpet.
constexpr std::string_view kProgramNames[] = {
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honky-tonk Piano",
    "Electric Piano 1",
    "Electric Piano 2",
    "Harpsichord",
    "Clavi",
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    "Drawbar Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    "Acoustic Guitar (nylon)",
    "Acoustic Guitar (steel)",
    "Electric Guitar (jazz)",
    "Electric Guitar (clean)",
    "Electric Guitar (muted)",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar harmonics",
    "Acoustic Bass",
    "Electric Bass (finger)",
    "Electric Bass (pick)",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Orchestral Harp",
    "Timpani",
    "String Ensemble 1",
    "String Ensemble 2",
    "SynthStrings 1",
    "SynthStrings 2",
    "Choir Aahs",
    "Voice Oohs",
    "Synth Voice",
    "Orchestra Hit",
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "SynthBrass 1",
    "SynthBrass 2",
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Blown Bottle",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    "Lead 1 (square)",
    "Lead 2 (sawtooth)",
    "Lead 3 (calliope)",
    "Lead 4 (chiff)",
    "Lead 5 (charang)",
    "Lead 6 (voice)",
    "Lead 7 (fifths)",
    "Lead 8 (bass + lead)",
    "Pad 1 (new age)",
    "Pad 2 (warm)",
    "Pad 3 (polysynth)",
    "Pad 4 (choir)",
    "Pad 5 (bowed)",
    "Pad 6 (metallic)",
    "Pad 7 (halo)",
    "Pad 8 (sweep)",
    "FX 1 (rain)",
    "FX 2 (soundtrack)",
    "FX 3 (crystal)",
    "FX 4 (atmosphere)",
    "FX 5 (brightness)",
    "FX 6 (goblins)",
    "FX 7 (echoes)",
    "FX 8 (sci-fi)",
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bag pipe",
    "Fiddle",
    "Shanai",
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko Drum",
    "Melodic Tom",
    "Synth Drum",
    "Reverse Cymbal",
    "Guitar Fret Noise",
    "Breath Noise",
    "Seashore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
};
static_assert(std::size(kProgramNames) == 128);

// A title makes a file name unless it holds one of the characters that file names may not carry.
bool TitleMakesFileName(std::string_view title) {
  return title.find_first_of("\\/:*?\"<>|") == std::string_view::npos;
}

// The range test has to come first, as it guards the array accesses after it; it also turns away
// 0, which a column holds until it has seen an instrument.
bool Exported(int instrument) {
  if (instrument < 1 || instrument > kInstrumentSlots || !InstrumentUsed[instrument]) return false;
  const int channel = Instruments[instrument].ExportChannel;
  return channel >= 1 && channel <= kMaxExportChannel;
}

// A cell of either mode, read into one shape.
struct CellView {
  std::uint8_t Note = 0;
  std::uint8_t Instrument = 0;
  std::uint8_t Volume = 0;
  std::uint8_t Command = 0;  // module mode only
  std::uint8_t Param1 = 0;   // module mode: parameter 1; FT2 mode: the effect's parameter
  std::uint8_t Param2 = 0;   // module mode: parameter 2; FT2 mode: the effect type
};

// The braces fill CellView by position, so the order of its fields matters. An FT2 effect goes to
// Param2 and its parameter to Param1, where a module-mode cell with command 0 keeps them, so later
// code can treat both alike.
CellView ReadCell(std::uint8_t* pattern, int row, int column) {
  CellView view;
  if (FT2Mode) {
    const TXMPatternCell* cell = XMPatternCellAt(pattern, row, column);
    view = {cell->Note, cell->Instrument, cell->Volume, 0, cell->Param, cell->Effect};
  } else {
    const TPatternCell* cell = PatternCellAt(pattern, row, column);
    view = {cell->Note, cell->Instrument, cell->Volume, cell->Command, cell->Param1, cell->Param2};
  }
  return view;
}

// In module mode the parameters are an FT2 effect only when the command is 0; with another command
// the same bytes mean something else.
bool IsFtEffect(const CellView& cell, std::uint8_t effect) {
  return FT2Mode ? cell.Param2 == effect : cell.Command == 0 && cell.Param2 == effect;
}

// Later sources override earlier ones: first the default, then the volume column, then a volume
// command or effect. Volumes run from 0 to 64 in FT2 terms and are doubled, so 32 gives 64, while
// 64 gives 128 and needs the limit of 127 at the end.
int Velocity(const CellView& cell) {
  int velocity = kDefaultVelocity;
  if (FT2Mode) {
    if (IsFtEffect(cell, kFtSetVolume)) {
      velocity = cell.Param1 * 2;
    } else if (cell.Volume >= 16 && cell.Volume <= 95) {
      velocity = (cell.Volume - 16) * 2;
    }
  } else {
    // The module-mode column has twice the FT2 resolution, so it is not doubled: 80 gives velocity
    // 64, and 144 gives 128 before the limit.
    if (cell.Volume >= 16 && cell.Volume <= 144) velocity = cell.Volume - 16;
    if (cell.Command == kSetVolumeCommand) velocity = cell.Param2;
    if (IsFtEffect(cell, kFtSetVolume)) velocity = cell.Param1 * 2;
  }
  return std::min(velocity, 127);
}

// What a pattern column remembers from row to row. The channel and track are stored with the key
// because the column may have moved to another instrument by the time the key is released.
struct ColumnState {
  std::uint8_t LastInstrument = 0;
  std::uint8_t SoundingKey = 0;  // 0 = none
  std::uint8_t SoundingChannel = 0;
  int SoundingTrack = -1;
};

// The event bytes of one track without its chunk header, and the tick of the last timed event,
// from which the next delta is counted.
struct TrackState {
  ByteWriter Bytes;
  std::int64_t LastTime = 0;
};

// Events that happen at one time in one track: written as one delta, then each event with a zero delta
// before the next.
class EventGroup {
 public:
  void Add(std::initializer_list<std::uint8_t> bytes) {
    // The first event gets its delta from WriteTo; each later one needs its own zero delta in
    // front.
    if (count_++ > 0) events_.push_back(0);
    events_.insert(events_.end(), bytes.begin(), bytes.end());
  }
  void WriteTo(TrackState& track, std::int64_t time) {
    // An empty group must leave LastTime alone, otherwise the silence before the next event would
    // be lost from its delta.
    if (count_ == 0) return;
    // Times must not go backwards within a track. With the last event at tick 6 and this group at
    // tick 18, the delta is 12.
    WriteVarLen(track.Bytes, static_cast<std::uint64_t>(time - track.LastTime));
    track.Bytes.Bytes(events_);
    track.LastTime = time;
    events_.clear();
    count_ = 0;
  }

 private:
  std::vector<std::uint8_t> events_;
  int count_ = 0;
};

// The zero delta takes no time, so LastTime stays right without an update. For an event at the
// start of the track, call this before the walk.
void WriteMeta(TrackState& track, std::uint8_t type, std::string_view data) {
  track.Bytes.U8(0);  // delta 0
  track.Bytes.U8(kMidiMeta);
  track.Bytes.U8(type);
  WriteVarLen(track.Bytes, data.size());
  track.Bytes.Bytes(data);
}

// Expects a zero-based channel, 0 to 15, which fills the low four bits. Releases use this status
// too, with velocity 0, which MIDI treats as a note-off.
std::uint8_t NoteOn(int channel) {
  return static_cast<std::uint8_t>(kMidiNoteOn | channel);
}

// The text ends at the first zero byte or, if there is none, at the end of the array. The view
// points into ModuleMessage and is valid only while that stays unchanged.
std::string_view MessageText() {
  return {ModuleMessage.data(), strnlen(ModuleMessage.data(), ModuleMessage.size())};
}

// Ticks per beat times samples per tick at 44100 Hz gives the length of a beat. 6 ticks, 8 lines
// and 459.375 samples make 22050 samples, or 500000 microseconds, which is 120 beats per minute.
std::uint32_t TempoMicroseconds() {
  const double value = std::round(static_cast<double>(TicksPerLine) * 1000000.0 *
                                  static_cast<double>(LinesPerBeat) * ModuleSamplesPerTick / 44100.0);
  // Written as a negated comparison so that a NaN also ends here and is not converted to an
  // integer.
  if (!(value >= 1.0)) return 1;
  return value > kMaxTempo ? kMaxTempo : static_cast<std::uint32_t>(value);
}

// Plays the order list without sound and appends the events to the tracks. It keeps a reference to
// the assignment, which must outlive it.
class SongWalker {
 public:
  explicit SongWalker(const MidiTrackAssignment& tracks)
      : assignment_(tracks), tracks_(tracks.FirstInstrument.size()) {
    last_program_.fill(kNoProgram);
  }

  std::vector<TrackState>& Tracks() { return tracks_; }

  void Walk() {
    std::int64_t time = 0;
    int speed = TicksPerLine;
    int position = 0;
    int row = 0;
    // Each pass moves on by a row or an order position and there is no way back, so the walk ends.
    while (position < SongLength && position < kOrderSlots) {
      const std::uint8_t pattern = OrderList[position];
      std::uint8_t* data = PatternData[pattern];
      // A missing pattern plays no time, as the order durations measure it.
      if (data == nullptr || row >= PatternRows[pattern] || row >= kMaxRows) {
        ++position;
        row = 0;
        continue;
      }
      int break_row = -1;
      const int columns = std::clamp<int>(TrackCount, 0, kMaxTracks);
      for (int c = 0; c < columns; ++c) Cell(ReadCell(data, row, c), columns_[c], time, speed, break_row);
      // Cell may already have changed the speed, so a speed set in this row counts for this row's
      // length too. If several columns set one, the rightmost wins; the same holds for break_row.
      time += speed;
      // A break to row 0 is valid, which is why -1 stands for no break.
      if (break_row >= 0) {
        row = break_row;
        ++position;
      } else if (++row >= PatternRows[pattern]) {
        row = 0;
        ++position;
      }
    }
    EndSoundingNotes(time);
  }

 private:
  void Cell(const CellView& cell, ColumnState& column, std::int64_t time, int& speed, int& break_row) {
    // A cell without an instrument number goes on with the column's last one, even across pattern
    // borders.
    if (cell.Instrument != 0) column.LastInstrument = cell.Instrument;
    const int instrument = column.LastInstrument;
    if (!Exported(instrument)) return;
    const int track = assignment_.TrackOf[instrument];
    const int channel = Instruments[instrument].ExportChannel - 1;
    const int program = Instruments[instrument].ExportProgram;
    const bool drums = channel == kDrumChannel;
    EventGroup events;

    const auto melodic_program = static_cast<std::uint8_t>(program % kPrograms);
    // The last program is kept per channel, not per track, because instruments on one channel
    // share the receiver's program. On the drum channel the program selects the key instead, so no
    // change is sent.
    if (!drums && melodic_program != last_program_[channel]) {
      events.Add({static_cast<std::uint8_t>(kMidiProgramChange | channel), melodic_program});
    }
    last_program_[channel] = melodic_program;

    if (cell.Note != 0) {
      // A column plays one note at a time, so a new note or a note-off first releases the old key.
      // The release must precede the new note-on, or a repeated key would be cut at once.
      if (column.SoundingKey != 0) {
        events.Add({NoteOn(column.SoundingChannel), column.SoundingKey, 0});
        column.SoundingKey = 0;
      }
      // Notes 1 to 96 become keys 12 to 107, so note 49 is key 60. Higher values, from the
      // note-off code 97 up, have only released the old key.
      if (cell.Note + 11 < 108) {
        // On the drum channel the cell's note decides only that something sounds; the pitch comes
        // from the instrument: program 12 gives key 36.
        const auto key =
            static_cast<std::uint8_t>(drums ? program % kDrumSounds + kDrumKeyBase : cell.Note + 11);
        events.Add({NoteOn(channel), key, static_cast<std::uint8_t>(Velocity(cell))});
        column.SoundingKey = key;
        column.SoundingChannel = static_cast<std::uint8_t>(channel);
        column.SoundingTrack = track;
      }
    }

    if (IsFtEffect(cell, kFtSetSpeed) && cell.Param1 >= 1 && cell.Param1 <= 31) speed = cell.Param1;
    if (IsFtEffect(cell, kFtPatternBreak)) break_row = cell.Param1;
    // Only the low four bits hold the ticks here: 0x46 sets 6, and 0x40 leaves the speed as it is.
    if (!FT2Mode && cell.Command == kSetTempoCommand && (cell.Param1 & 0x0F) != 0) speed = cell.Param1 & 0x0F;
    if (!FT2Mode && cell.Command == kSendMidiCC) {
      // Param2 is the controller number and Param1 its value. Both are cut to seven bits because a
      // data byte with the top bit set would be read as a status.
      events.Add({static_cast<std::uint8_t>(kMidiControlChange | channel),
                  static_cast<std::uint8_t>(cell.Param2 & 0x7F),
                  static_cast<std::uint8_t>(cell.Param1 & 0x7F)});
    }
    events.WriteTo(tracks_[track], time);
  }

  // Every key still down at the end gets its release, so that no receiver is left with a hanging note.
  void EndSoundingNotes(std::int64_t time) {
    // Several columns may end on one track at the same time, so their releases are gathered per
    // track before anything is written.
    std::vector<EventGroup> groups(tracks_.size());
    for (ColumnState& column : columns_) {
      if (column.SoundingKey == 0 || column.SoundingTrack < 0) continue;
      groups[column.SoundingTrack].Add({NoteOn(column.SoundingChannel), column.SoundingKey, 0});
      column.SoundingKey = 0;
    }
    for (std::size_t t = 0; t < tracks_.size(); ++t) groups[t].WriteTo(tracks_[t], time);
  }

  const MidiTrackAssignment& assignment_;
  std::vector<TrackState> tracks_;
  // Lives for the whole walk, so notes can sound on across pattern borders.
  std::array<ColumnState, kMaxTracks> columns_{};
  std::array<std::uint8_t, 16> last_program_{};
};

}  // namespace

// Tracks are numbered in instrument order, and the drum track takes the place of the first drum
// instrument. If instruments 1 to 4 use channels 1, 10, 1 and 10, they get tracks 0, 1, 2 and 1:
// melodic instruments keep separate tracks even on a shared channel.
MidiTrackAssignment AssignMidiTracks() {
  MidiTrackAssignment assignment;
  // 0 is a valid track, so the zeros the array starts with could not mark an instrument as left
  // out.
  assignment.TrackOf.fill(-1);
  for (int i = 1; i <= kInstrumentSlots; ++i) {
    if (!Exported(i)) continue;
    if (Instruments[i].ExportChannel - 1 == kDrumChannel) {
      if (assignment.DrumTrack < 0) {
        assignment.DrumTrack = static_cast<int>(assignment.FirstInstrument.size());
        assignment.FirstInstrument.push_back(static_cast<std::uint8_t>(i));
      }
      assignment.TrackOf[i] = assignment.DrumTrack;
    } else {
      assignment.TrackOf[i] = static_cast<int>(assignment.FirstInstrument.size());
      assignment.FirstInstrument.push_back(static_cast<std::uint8_t>(i));
    }
  }
  return assignment;
}

// On an error the vector is left empty, whatever it held before.
MidiExportError BuildMidiExport(std::vector<std::uint8_t>& file) {
  file.clear();
  const unsigned division = unsigned{TicksPerLine} * LinesPerBeat;
  // The top bit of the division marks SMPTE time, so ticks per beat must fit in 15 bits. 6 ticks
  // and 8 lines give 48.
  if (division == 0 || division > 0x7FFF) return MidiExportError::InvalidDivision;
  const MidiTrackAssignment assignment = AssignMidiTracks();
  if (assignment.Empty()) return MidiExportError::NothingToExport;

  try {
    SongWalker walker(assignment);
    std::vector<TrackState>& tracks = walker.Tracks();

    const std::uint32_t tempo = TempoMicroseconds();
    // In a format 1 file the tempo belongs in the first track. There is one, as an empty
    // assignment has already been refused.
    TrackState& first = tracks.front();
    first.Bytes.Bytes(std::initializer_list<std::uint8_t>{0x00, kMidiMeta, kMetaTempo, 0x03});
    // Most significant byte first: 500000 is 0x07A120 and is written as 07 A1 20.
    first.Bytes.U8(static_cast<std::uint8_t>(tempo >> 16));
    first.Bytes.U8(static_cast<std::uint8_t>(tempo >> 8));
    first.Bytes.U8(static_cast<std::uint8_t>(tempo));
    if (!ModuleTitle.Empty()) WriteMeta(first, kMetaText, ModuleTitle.View());
    if (!MessageText().empty()) WriteMeta(first, kMetaCopyright, MessageText());

    for (std::size_t t = 0; t < tracks.size(); ++t) {
      // The drum track gets two name events. A reader that keeps the last one, as this program's
      // import does, ends up with the name of the first drum instrument.
      if (static_cast<int>(t) == assignment.DrumTrack) WriteMeta(tracks[t], kMetaTrackName, "Drums");
      WriteMeta(tracks[t], kMetaTrackName, InstrumentNames[assignment.FirstInstrument[t]].View());
    }

    // Must follow the events above, which belong at time zero, ahead of the notes.
    walker.Walk();

    ByteWriter out;
    out.Bytes("MThd");
    out.U32BE(6);
    out.U16BE(1);
    out.U16BE(static_cast<std::uint16_t>(tracks.size()));
    out.U16BE(static_cast<std::uint16_t>(division));
    for (TrackState& track : tracks) {
      // The end-of-track event counts towards the chunk length, so it is appended before the
      // length is taken.
      track.Bytes.Bytes(std::initializer_list<std::uint8_t>{0x00, kMidiMeta, kMetaEndOfTrack, 0x00});
      out.Bytes("MTrk");
      out.U32BE(static_cast<std::uint32_t>(track.Bytes.Position()));
      out.Bytes(track.Bytes.Data());
    }
    file = out.Take();
  } catch (const std::bad_alloc&) {
    file.clear();
    return MidiExportError::OutOfMemory;
  }
  return MidiExportError::None;
}

// The image is built in memory first, so a song that can't be exported leaves an existing file
// untouched. `error` is passed only to the write; after a build error it holds what the caller put
// there.
MidiExportError ExportMIDIFile(const std::filesystem::path& file, std::string& error) {
  std::vector<std::uint8_t> image;
  const MidiExportError built = BuildMidiExport(image);
  if (built != MidiExportError::None) return built;
  if (!WriteFileReplacing(file, image, error)) return MidiExportError::WriteFailed;
  return MidiExportError::None;
}

// The span refers to a constant table and stays valid for the whole run.
std::span<const std::string_view> MidiDrumSoundNames() {
  return kDrumSoundNames;
}
std::span<const std::string_view> MidiProgramNames() {
  return kProgramNames;
}

// to_string sees the byte as an integer, so 10 gives "10" and not a character.
std::string MidiExportChannelText(std::uint8_t channel) {
  return channel == 0 ? std::string("--") : std::to_string(channel);
}

// Wraps the program as the walker does, so the name fits what is played: program 61 on channel 10
// is "Seq Click" again. Channel 0 gives -1 in the comparison and falls through to the melodic
// names.
std::string_view MidiExportProgramName(std::uint8_t channel, std::uint8_t program) {
  if (channel - 1 == kDrumChannel) return kDrumSoundNames[program % std::size(kDrumSoundNames)];
  return kProgramNames[program % std::size(kProgramNames)];
}

std::filesystem::path ProposedMidiFileName(const std::filesystem::path& program_folder) {
  // Only the extension is replaced; a folder in the module's file name is kept, and program_folder
  // plays no part.
  if (!ModuleFileName.empty()) return std::filesystem::path(ModuleFileName).replace_extension(".mid");
  const std::string_view title = ModuleTitle.View();
  if (TitleMakesFileName(title)) return program_folder / (std::string(title) + ".mid");
  return program_folder / (std::string(Text(TextKey::UntitledText)) + ".mid");
}

}  // namespace sorv
