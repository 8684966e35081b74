/*
 * Converts a MIDI file into a pattern song in two passes. MeasureTrack finds how many notes of
 * each MIDI track sound at once, which decides the pattern columns it gets, and how long the song
 * is; TrackWriter then places the notes and controllers in those columns. Grid maps MIDI time to
 * patterns, rows and ticks for both passes. The result is gathered in a MidiImport, and the
 * current song changes only when ApplyMidiImport moves it into the global model.
 */
#include "tracker/song/formats/midi_import.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/module_import.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"
#include "tracker/song/timing.h"

namespace sorv {
namespace {

constexpr int kRowsPerPattern = kDefaultRows;
// Limits what one text event adds to the message, so a single long event can't fill it alone.
constexpr std::size_t kMaxTextPerEvent = 254;
constexpr std::size_t kMaxMessageBytes = kModuleMessageBytes - 1;  // room for the terminating zero
constexpr std::size_t kMaxNameBytes = std::remove_cvref_t<decltype(InstrumentNames.Items[0])>::kCapacity;
// Track i uses instrument i + 1, so there can be no more tracks than instrument slots.
constexpr std::size_t kMaxImportedTracks = kInstrumentSlots;
// MaxPolyphony is a 16-bit value; the running count stops here so that the cast to it can't
// overflow.
constexpr std::int16_t kMaxSounding = std::numeric_limits<std::int16_t>::max();
// Times past this lie far beyond the 256 patterns of any song; capping keeps the row arithmetic exact.
constexpr std::uint64_t kTimeCap = std::uint64_t{1} << 40;

// MIDI note 60 becomes the tracker's C-4 (49).
constexpr int kMidiNoteOffset = 11;
// The keys that still give a plain note after kMidiNoteOffset is subtracted; NoteOn drops the
// others.
constexpr int kLowestMidiNote = kNoteC0 + kMidiNoteOffset;
constexpr int kHighestMidiNote = kLastNote + kMidiNoteOffset;

// A moment on the tracker's grid. Pattern and Row split up SongRow, and Tick is the rest within
// the row. Pattern is not limited to the song, so compare it with SongLength before using it as an
// index.
struct GridPosition {
  std::uint64_t SongRow = 0;
  std::uint64_t Pattern = 0;
  int Row = 0;
  int Tick = 0;
};

// Needs a valid scale, as both methods divide by values made from the denominator.
// ReadMidiFileImage refuses divisions that give none.
class Grid {
 public:
  explicit Grid(MidiRowScale scale) : scale_(scale) {}

  // Integer arithmetic rounds down to the tick. At 96 units per quarter note the scale is 8/96:
  // time 100 gives 800, which is row 8 with 32 left over, and 32 x 6 / 96 puts it on tick 2 of a
  // six-tick row.
  GridPosition At(std::uint64_t time) const {
    const std::uint64_t scaled = time * scale_.Numerator;
    GridPosition p;
    p.SongRow = scaled / scale_.Denominator;
    p.Pattern = p.SongRow / kRowsPerPattern;
    p.Row = static_cast<int>(p.SongRow % kRowsPerPattern);
    p.Tick = static_cast<int>((scaled % scale_.Denominator) * kMidiImportTicksPerLine / scale_.Denominator);
    return p;
  }

  // Rounds up to whole patterns. With 64 rows and 96 units per quarter note a pattern lasts 768
  // units: a last time of 768 gives one pattern, 769 gives two, and 0 gives none.
  std::uint16_t SongLengthFor(std::uint64_t last_time) const {
    const std::uint64_t per_pattern = scale_.Denominator * kRowsPerPattern;
    const std::uint64_t length = (last_time * scale_.Numerator + per_pattern - 1) / per_pattern;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(length, kOrderSlots));
  }

 private:
  MidiRowScale scale_;
};

// Both passes add time through this function, so they agree on each event's place even at the cap.
std::uint64_t AddTime(std::uint64_t time, std::uint32_t delta) {
  return std::min(time + delta, kTimeCap);
}

// The number of columns a MIDI track asks for; BuildMidiImport may lower it before the second
// pass.
struct TrackMeasure {
  std::int16_t MaxPolyphony = 0;
};

// Pass 1: polyphony, channel, program, names, texts and the length of the song.
void MeasureTrack(std::span<const std::uint8_t> data, const Grid& grid, MidiImportInstrument& instrument,
                  std::string& message, std::uint64_t& last_time, TrackMeasure& measure) {
  MidiEventWalker walker(data);
  MidiEvent event;
  std::uint64_t time = 0;
  std::uint64_t last_row = 0;
  int sounding = 0;
  int notes_this_row = 0;
  int deferred_offs = 0;
  while (walker.Next(event)) {
    if (event.Delta > 0) {
      time = AddTime(time, event.Delta);
      const std::uint64_t row = grid.At(time).SongRow;
      // Deferred offs take effect when a later row begins, just as TrackWriter frees its columns.
      // Until then they count as sounding: on, off and on again within one row needs two columns.
      if (row != last_row) {
        notes_this_row = 0;
        sounding = std::max(0, sounding - deferred_offs);
        deferred_offs = 0;
        last_row = row;
      }
    }
    // Counts each event, not just notes, so silence before the end-of-track event still lengthens
    // the song. The maximum runs over all measured tracks.
    last_time = std::max(last_time, time);
    if (event.IsNoteOn()) {
      // A track has one instrument, so the channel of its last note-on is the one that stays; the
      // last program change wins likewise.
      instrument.MidiChannel = event.Channel();
      ++notes_this_row;
      sounding = std::min<int>(sounding + 1, kMaxSounding);
      measure.MaxPolyphony =
          std::max<std::int16_t>(measure.MaxPolyphony, static_cast<std::int16_t>(sounding));
    } else if (event.IsNoteOff()) {
      if (sounding > 0) {
        // An off in the row its note began in is written one row later, so its column stays taken.
        if (notes_this_row > 0) {
          ++deferred_offs;
        } else {
          --sounding;
        }
      }
    } else if (event.Kind() == kMidiProgramChange) {
      instrument.MidiProgram = event.Data1;
    } else if (event.Status == kMidiMeta && event.MetaType == kMetaText) {
      // The message is shared by the tracks and grows in track order. The inner minimum keeps the
      // subtraction from wrapping below zero.
      const std::size_t room = kMaxMessageBytes - std::min(message.size(), kMaxMessageBytes);
      const std::size_t take = std::min({event.Payload.size(), kMaxTextPerEvent, room});
      message.append(reinterpret_cast<const char*>(event.Payload.data()), take);
    } else if (event.Status == kMidiMeta && event.MetaType == kMetaTrackName) {
      // A later name event replaces an earlier one. A name alone marks the instrument as used, but
      // without notes the track gets no columns.
      const std::size_t take = std::min(event.Payload.size(), kMaxNameBytes);
      instrument.Name.assign(reinterpret_cast<const char*>(event.Payload.data()), take);
      instrument.Used = true;
    }
  }
}

// Pass 2: one MIDI track's notes and controllers into its pattern columns.
class TrackWriter {
 public:
  // The writer owns the pattern columns from first_column on, `columns` of them, and no other
  // writer touches them. It keeps references to the import and the grid, which must outlive it.
  TrackWriter(MidiImport& import, const Grid& grid, int first_column, int columns, std::uint8_t instrument)
      : import_(import),
        grid_(grid),
        first_column_(first_column),
        columns_(columns),
        instrument_(instrument),
        notes_(static_cast<std::size_t>(columns), 0),
        free_next_row_(static_cast<std::size_t>(columns), false) {}

  void Write(std::span<const std::uint8_t> data) {
    MidiEventWalker walker(data);
    MidiEvent event;
    std::uint64_t time = 0;
    GridPosition at = grid_.At(0);
    std::uint64_t last_row = at.SongRow;
    // True at time 0 only when the song has no patterns at all.
    bool past_end = at.Pattern >= import_.SongLength;
    while (walker.Next(event)) {
      if (event.Delta > 0) {
        time = AddTime(time, event.Delta);
        at = grid_.At(time);
        past_end = at.Pattern >= import_.SongLength;
        // Time only grows, so no later event of this track can fall inside the song again.
        if (past_end) break;
        // Runs before the new row's events, so a column whose off was put off to this row can take
        // a new note in it. The note then overwrites the off, which ends the old note just as
        // well.
        if (at.SongRow != last_row) {
          last_row = at.SongRow;
          for (int c = 0; c < columns_; ++c) {
            if (free_next_row_[c]) {
              free_next_row_[c] = false;
              notes_[c] = 0;
              --sounding_;
            }
          }
        }
      }
      if (event.IsNoteOn()) {
        if (past_end) {
          ++import_.NotesDropped;
        } else {
          NoteOn(at, event.Data1, event.Data2);
        }
      } else if (event.IsNoteOff()) {
        if (!past_end) NoteOff(at, event.Data1);
      } else if (event.Kind() == kMidiControlChange && !past_end) {
        // Controllers go to the track's first column and only into an empty effect field, so the
        // first one in a row is kept and the others are dropped. Controller 7 with value 100
        // becomes Param2 7 and Param1 100; its tick within the row is lost.
        TPatternCell* cell = Cell(at.Pattern, at.Row, 0);
        if (cell->Command == 0 && cell->Param1 == 0 && cell->Param2 == 0) {
          cell->Command = kSendMidiCCCommand;
          cell->Param2 = event.Data1;
          cell->Param1 = event.Data2;
        }
      }
    }
  }

 private:
  // `column` counts from the writer's own first column. The pattern must be below SongLength,
  // since no buffer exists beyond it.
  TPatternCell* Cell(std::uint64_t pattern, int row, int column) {
    return PatternCellAt(import_.Patterns[pattern].Get(), row, first_column_ + column);
  }

  void NoteOn(const GridPosition& at, std::uint8_t key, std::uint8_t velocity) {
    // Keys outside the tracker's 96 notes have no cell value (below C-0 or at the note-off code and above).
    if (sounding_ >= columns_ || key < kLowestMidiNote || key > kHighestMidiNote) {
      ++import_.NotesDropped;
      return;
    }
    const auto free = std::find(notes_.begin(), notes_.end(), 0);
    if (free == notes_.end()) {
      ++import_.NotesDropped;
      return;
    }
    const auto column = static_cast<int>(free - notes_.begin());
    TPatternCell* cell = Cell(at.Pattern, at.Row, column);
    cell->Note = static_cast<std::uint8_t>(key - kMidiNoteOffset);
    cell->Instrument = instrument_;
    // Below 16 the volume byte would be read as a volume-column command; 16 is the quietest plain volume.
    cell->Volume = std::max<std::uint8_t>(velocity, 16);
    // A note off the start of the row gets the FT2 note delay: tick 2 becomes effect 0E with
    // parameter D2. This replaces a controller already in the cell, because a cell has a single
    // effect.
    if (at.Tick != 0) {
      cell->Command = 0;
      cell->Param1 = static_cast<std::uint8_t>(0xD0 + at.Tick);
      cell->Param2 = 0x0E;
    }
    *free = key;
    // Goes together with the key stored above: sounding_ must equal the number of nonzero entries
    // in notes_.
    ++sounding_;
    ++import_.NotesWritten;
  }

  void NoteOff(const GridPosition& at, std::uint8_t key) {
    // Key 0 would match the free columns, which are marked with 0.
    if (sounding_ <= 0 || key == 0) return;
    int column = -1;
    for (int c = 0; c < columns_; ++c) {
      // A column already waiting for the next row has had its off.
      if (notes_[c] == key && !free_next_row_[c]) {
        column = c;
        break;
      }
    }
    // The key's note-on was dropped or its off has already come, so there is nothing to end.
    if (column < 0) return;
    TPatternCell* cell = Cell(at.Pattern, at.Row, column);
    // A zero note means an empty cell. The off is written without a tick, so the note ends at the
    // start of the row.
    if (cell->Note == 0) {
      cell->Note = kNoteOff;
      notes_[column] = 0;
      --sounding_;
      return;
    }
    // The note began in this row: its off goes one row later, into the next pattern after the last row.
    free_next_row_[column] = true;
    std::uint64_t pattern = at.Pattern;
    int row = at.Row + 1;
    if (row == kRowsPerPattern) {
      row = 0;
      ++pattern;
    }
    // After the song's last row there is no cell left, so that note gets no off.
    if (pattern < import_.SongLength) Cell(pattern, row, column)->Note = kNoteOff;
  }

  MidiImport& import_;
  const Grid& grid_;
  int first_column_;
  int columns_;
  std::uint8_t instrument_;
  std::vector<std::uint8_t> notes_;  // the MIDI key sounding in each column, 0 = free
  // Set while the column's off waits in the next row; the key in notes_ stays until then.
  std::vector<bool> free_next_row_;
  int sounding_ = 0;
};

ModuleImportError AsModuleImportError(MidiImportError error) {
  switch (error) {
    case MidiImportError::None:
      return ModuleImportError::None;
    case MidiImportError::NotMidi:
      return ModuleImportError::InvalidFormat;
    case MidiImportError::ReadError:
      return ModuleImportError::ReadError;
    case MidiImportError::OutOfMemory:
      return ModuleImportError::OutOfMemory;
  }
  return ModuleImportError::ReadError;
}

}  // namespace

// Works only on `result`, so a failure leaves the current song as it was. After an error `result`
// may be partly filled and must not be applied.
MidiImportError BuildMidiImport(std::span<const std::uint8_t> file, MidiImport& result) {
  result = MidiImport{};
  MidiFileImage image;
  switch (ReadMidiFileImage(file, image)) {
    case MidiFileError::None:
      break;
    case MidiFileError::NotMidi:
    case MidiFileError::InvalidHeader:
      return MidiImportError::NotMidi;
    case MidiFileError::Truncated:
      return MidiImportError::ReadError;
  }
  const Grid grid(RowScaleForDivision(image.Division));

  // Track i plays instrument i + 1; there are no instruments for tracks past 255.
  const std::size_t tracks = std::min(image.Tracks.size(), kMaxImportedTracks);
  std::vector<TrackMeasure> measures(tracks);
  std::uint64_t last_time = 0;
  int total_columns = 0;
  for (std::size_t i = 0; i < tracks; ++i) {
    MidiImportInstrument& instrument = result.Instruments[i + 1];
    MeasureTrack(image.Tracks[i], grid, instrument, result.Message, last_time, measures[i]);
    if (measures[i].MaxPolyphony > 0) {
      total_columns += measures[i].MaxPolyphony;
      instrument.Used = true;
      instrument.PlaysOutput = true;
    }
  }

  // At most 64 pattern tracks: the widest MIDI track (the first of equals) gives one up at a time.
  while (total_columns > kMaxTracks) {
    auto widest = std::max_element(measures.begin(), measures.end(), [](const auto& a, const auto& b) {
      return a.MaxPolyphony < b.MaxPolyphony;
    });
    if (widest == measures.end() || widest->MaxPolyphony == 0) break;
    --widest->MaxPolyphony;
    --total_columns;
  }
  // A file without notes still needs pattern tracks, so it gets 16.
  result.TrackCount = static_cast<std::uint16_t>(total_columns > 0 ? total_columns : 16);
  result.SongLength = grid.SongLengthFor(last_time);

  try {
    result.Patterns.reserve(result.SongLength);
    for (int p = 0; p < result.SongLength; ++p) {
      PatternBuffer buffer = PatternBuffer::Allocate(kPatternBytes);
      if (!buffer) return MidiImportError::OutOfMemory;
      result.Patterns.push_back(std::move(buffer));
    }
  } catch (const std::bad_alloc&) {
    return MidiImportError::OutOfMemory;
  }

  // Tracks without columns are passed over, so the used ranges lie side by side and together fill
  // total_columns. Instrument numbers still follow the file's track numbers.
  int first_column = 0;
  for (std::size_t i = 0; i < tracks; ++i) {
    const int columns = measures[i].MaxPolyphony;
    if (columns <= 0) continue;
    TrackWriter writer(result, grid, first_column, columns, static_cast<std::uint8_t>(i + 1));
    writer.Write(image.Tracks[i]);
    first_column += columns;
  }
  return MidiImportError::None;
}

// Moves the pattern buffers out of `import`, so it can be applied only once.
void ApplyMidiImport(MidiImport& import) {
  // Module mode first, so that the reset gives pattern 0 a module-mode buffer.
  FT2Mode = false;
  ResetModule(kResetAll);
  AuthorId = 0;
  LinesPerBeat = kMidiImportLinesPerBeat;
  TicksPerLine = kMidiImportTicksPerLine;
  Tempo = 120.0f;
  MeasuredTempo = 120.0f;
  ModuleSamplesPerTick = kMidiImportSamplesPerTick;
  // The engine mixes at its own rate, so it needs the tick length converted from the module's
  // value.
  Engine().SetSamplesPerTick(MixRateSamplesPerTick(kMidiImportSamplesPerTick, Engine().MixRate()));

  InstrumentCount = 0;
  for (int i = 1; i <= kInstrumentSlots; ++i) {
    const MidiImportInstrument& from = import.Instruments[i];
    TInstrument& instrument = Instruments[i];
    instrument.MidiChannel = from.MidiChannel;
    instrument.MidiProgram = from.MidiProgram;
    InstrumentNames[i] = from.Name;
    if (!from.Used) continue;
    InstrumentUsed[i] = true;
    // Ends up as the highest used number, not as a count: with instruments 1 and 5 in use it is 5.
    InstrumentCount = static_cast<std::uint16_t>(i);
    if (from.PlaysOutput) {
      instrument.KindFlags |= kInstrumentPlaysOutput;
      instrument.Output = -1;
    }
  }
  const std::size_t message = std::min(import.Message.size(), kMaxMessageBytes);
  std::memcpy(ModuleMessage.data(), import.Message.data(), message);
  ModuleMessage[message] = 0;

  SetTrackCount(import.TrackCount);
  SongLength = import.SongLength;
  // A song of length 0 still keeps the pattern that the reset created.
  PatternCount = std::max<std::uint16_t>(import.SongLength, 1);
  {
    // Keeps the audio side out while buffers are freed and replaced, as it could otherwise read a
    // pattern that is already gone.
    AudioLockGuard lock;
    for (int p = 0; p < import.SongLength; ++p) {
      OrderList[p] = static_cast<std::uint8_t>(p);
      // The old buffer must go before its pointer is overwritten, or it would leak. Release then
      // hands the new one to PatternData, which owns it from here on.
      PatternBuffer::Free(PatternData[p]);
      PatternData[p] = import.Patterns[p].Release();
      PatternRows[p] = kRowsPerPattern;
    }
  }
  import.Patterns.clear();
}

bool ImportMIDIFile(const std::filesystem::path& file) {
  // Only fills the MidiImport; changes to the song and the display refresh belong in the second
  // callback.
  const auto build = [](std::span<const std::uint8_t> data, MidiImport& import) {
    return AsModuleImportError(BuildMidiImport(data, import));
  };
  return ImportStagedModule<MidiImport>(file, build, [](MidiImport& import) {
    ApplyMidiImport(import);
    RefreshModuleDisplay();
  });
}

}  // namespace sorv
