/*
 * Turns key presses and edit commands into changes to pattern cells, sounds the typed notes, and
 * moves the cursor through the columns. Editing goes through the same helpers: CurrentPatternData
 * and CurrentPatternRows give the buffer and its length, CellOf turns a row and track into an
 * address, and ColumnByte turns a cursor column into a byte of the cell. FT2Mode selects between
 * two cell layouts, so each size, offset and key table depends on it. Writes to cells happen under
 * AudioLockGuard, because the mixer reads the same memory. The commands return a PatternChange
 * that says which rows were touched, and leave the cursor's row movement in KeyContext::Step.
 * Three clipboards hold their rows at a fixed width whatever the layout.
 */
#include "tracker/shell/pattern/pattern_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/track_model.h"

namespace sorv {

int CursorRow = 0;
int CursorTrack = 0;
int CursorColumn = 0;
std::array<bool, 3> PatternColumnsShown{true, true, true};
std::array<bool, kMaxTracks> MarkedTracks{};
// Kept apart from MarkedTracks and not recomputed here, so code that changes the marks must also
// bring this flag up to date; EnterNote relies on it to choose its path.
bool AnyMarkedTrack = false;
// Track that received the last pressed note. EnterNote starts its search one track after it, and
// -1 makes the next multichannel note start at the cursor track again.
int LastMultiTrack = -1;
TrackClip TrackClipboardData;
PatternClip PatternClipboardData;
BlockClip BlockClipboardData;

namespace {

// In the key tables the position of a scan code is the value it stands for, so reordering an entry
// changes what the key types.
constexpr std::array<std::uint8_t, 36> kFrenchKeys = {11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 16, 48,
                                                      46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 39, 49,
                                                      24, 25, 30, 19, 31, 20, 22, 47, 44, 45, 21, 17};
constexpr std::array<std::uint8_t, 36> kEnglishKeys = {11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 30, 48,
                                                       46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49,
                                                       24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr std::array<std::uint8_t, 13> kFrenchVolumeKeys = {11, 2, 3, 4, 5, 6, 7, 8, 9, 13, 53, 32, 22};
constexpr std::array<std::uint8_t, 13> kEnglishVolumeKeys = {11, 2, 3, 4, 5, 6, 7, 8, 9, 53, 12, 32, 22};
constexpr std::array<std::uint8_t, 15> kFrenchFT2VolumeKeys = {11, 2,  3,  4,  5,  13, 53, 32,
                                                               22, 31, 47, 25, 38, 19, 39};
constexpr std::array<std::uint8_t, 15> kEnglishFT2VolumeKeys = {11, 2,  3,  4,  5,  53, 12, 32,
                                                                22, 31, 47, 25, 38, 19, 50};
constexpr std::array<std::uint8_t, 17> kLowerNoteKeys = {44, 31, 45, 32, 46, 47, 34, 48, 35,
                                                         49, 36, 50, 51, 38, 52, 39, 53};
constexpr std::array<std::uint8_t, 20> kUpperNoteKeys = {16, 3,  17, 4,  18, 19, 6,  20, 7,  21,
                                                         8,  22, 23, 10, 24, 11, 25, 26, 13, 27};

// Returns the position of a scan code, or -1 when it is absent. A smaller limit restricts the
// search to the front of the table, which is how one table serves both hex digits and the full
// value range.
template <std::size_t N>
int IndexOf(const std::array<std::uint8_t, N>& table, std::uint8_t scan, std::size_t limit = N) {
  for (std::size_t i = 0; i < limit; ++i) {
    if (table[i] == scan) return static_cast<int>(i);
  }
  return -1;
}

int TrackTotal() {
  // The lower bound of 1 matters: callers use the result as a divisor when they wrap track
  // numbers.
  return std::clamp<int>(TrackCount, 1, kMaxTracks);
}

// Returns null when there is no pattern or the cursor lies outside it, so callers need only this
// one test. Tracks are checked against kMaxTracks, not against the number of tracks in use.
std::uint8_t* CursorCell(const KeyContext& k) {
  std::uint8_t* data = CurrentPatternData();
  if (!data || k.Row < 0 || k.Row >= CurrentPatternRows() || k.Track < 0 || k.Track >= kMaxTracks)
    return nullptr;
  return CellOf(data, k.Row, k.Track);
}

// Moves cells of one track (or of every track) one row down from `row`, clearing `row`.
void ShiftDown(std::uint8_t* data, int row, int rows, int first_track, int tracks) {
  const int cb = CurrentCellBytes();
  // Runs from the bottom so that each row is read before it is overwritten. With 4 rows and row 1,
  // row 2 goes to 3, row 1 goes to 2, then row 1 is cleared; the old row 3 is lost.
  for (int r = rows - 1; r > row; --r) {
    std::memcpy(CellOf(data, r, first_track), CellOf(data, r - 1, first_track), std::size_t(cb) * tracks);
  }
  std::memset(CellOf(data, row, first_track), 0, std::size_t(cb) * tracks);
}

// Moves the cells from `row` up one row over row - 1, clearing the last row.
void ShiftUp(std::uint8_t* data, int row, int rows, int first_track, int tracks) {
  const int cb = CurrentCellBytes();
  // The first copy writes to row - 1, so row must be at least 1. With 4 rows and row 2, row 2 goes
  // to 1, row 3 goes to 2, and row 3 is cleared; the old row 1 is lost.
  for (int r = row; r < rows; ++r) {
    std::memcpy(CellOf(data, r - 1, first_track), CellOf(data, r, first_track), std::size_t(cb) * tracks);
  }
  std::memset(CellOf(data, rows - 1, first_track), 0, std::size_t(cb) * tracks);
}

}  // namespace

// ---- Cell layout -------------------------------------------------------------------------------------

int ColumnCount(bool ft2) {
  return ft2 ? 8 : 13;
}

// Two neighbouring columns usually share a byte, one for each hex digit. In the 13-column layout,
// columns 9 and 10 map to byte 6 and columns 11 and 12 to byte 5, so the later byte is shown and
// typed first. Columns past the end count as the last one.
int ColumnByte(int column, bool ft2) {
  static constexpr int kModule[13] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 6, 6, 5, 5};
  static constexpr int kFT2[8] = {0, 1, 1, 2, 2, 3, 4, 4};
  if (column < 0) return 0;
  return ft2 ? kFT2[std::min(column, 7)] : kModule[std::min(column, 12)];
}

// Groups columns into fields. The 8-column layout skips field 3, which keeps the effect fields at
// 4 and 5 in both layouts.
int ColumnField(int column, bool ft2) {
  static constexpr int kModule[13] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 5};
  static constexpr int kFT2[8] = {0, 1, 1, 2, 2, 4, 5, 5};
  if (column < 0) return 0;
  return ft2 ? kFT2[std::min(column, 7)] : kModule[std::min(column, 12)];
}

int CurrentCellBytes() {
  return FT2Mode ? kXMCellBytes : kCellBytes;
}
int CurrentRowBytes() {
  return FT2Mode ? kXMRowBytes : kRowBytes;
}
std::uint8_t* CurrentPatternData() {
  return CurPattern < kPatternSlots ? PatternData[CurPattern] : nullptr;
}
// An out-of-range pattern index gives 0 rows, while a valid one gives at least 1 even if the
// stored count is 0.
int CurrentPatternRows() {
  if (CurPattern >= kPatternSlots) return 0;
  return std::clamp<int>(PatternRows[CurPattern], 1, kMaxRows);
}
// Does no bounds checking, so row and track must be validated first. Strides follow FT2Mode, so
// the buffer must be in the layout of the current mode.
std::uint8_t* CellOf(std::uint8_t* data, int row, int track) {
  return data + std::size_t(row) * CurrentRowBytes() + std::size_t(track) * CurrentCellBytes();
}

// ---- Key tables --------------------------------------------------------------------------------------

int KeyValue(std::uint8_t scan, int language) {
  return language == 0 ? IndexOf(kFrenchKeys, scan) : IndexOf(kEnglishKeys, scan);
}
int HexKeyValue(std::uint8_t scan, int language) {
  // The limit of 16 rejects keys whose value would not fit in a nibble.
  return language == 0 ? IndexOf(kFrenchKeys, scan, 16) : IndexOf(kEnglishKeys, scan, 16);
}
// Returns a table position, not a nibble: EnterField adds 1 to it before storing it as the high
// digit of the volume byte.
int VolumeKeyValue(std::uint8_t scan, int language, bool ft2) {
  if (ft2) return language == 0 ? IndexOf(kFrenchFT2VolumeKeys, scan) : IndexOf(kEnglishFT2VolumeKeys, scan);
  return language == 0 ? IndexOf(kFrenchVolumeKeys, scan) : IndexOf(kEnglishVolumeKeys, scan);
}
// Gives 1 to 17 for the lower key row and 13 to 32 for the upper one, so values 13 to 17 can be
// reached from both. 0 means the key plays no note, and -1 sets two particular keys apart from
// that.
int NoteKeyValue(std::uint8_t scan) {
  if (scan == 58 || scan == 86) return -1;
  if (const int i = IndexOf(kLowerNoteKeys, scan); i >= 0) return i + 1;
  if (const int i = IndexOf(kUpperNoteKeys, scan); i >= 0) return i + 13;
  return 0;
}

// ---- The engine's voices -------------------------------------------------------------------------------

bool NoteSounder::Audible(int track) {
  return TrackAudible[track];
}
bool NoteSounder::FirstVoiceSounding(int track) {
  return TrackVoices[track].Voices[0].Data != nullptr;
}
// With not_released set, a voice that still sounds but already has its key-off flag does not
// count, so a second release cannot match the same voice.
bool NoteSounder::FirstVoicePlays(int track, int key, bool not_released) {
  const TVoice& v = TrackVoices[track].Voices[0];
  if (v.Data == nullptr || v.Note != key) return false;
  return !not_released || (v.Flags & kVoiceKeyOff) == 0;
}
bool NoteSounder::PreviewQueued(int track) {
  return IsPreviewNotePending(static_cast<std::uint8_t>(track));
}
bool NoteSounder::PluginInstrument() {
  // The range test comes first because it guards the index into Instruments.
  return CurInstrument >= 1 && CurInstrument <= 255 && (Instruments[CurInstrument].KindFlags & 4) != 0;
}
void NoteSounder::Queue(int track, int instrument, int note, int volume, int off_volume) {
  QueuePreviewNote(static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(instrument),
                   static_cast<std::uint8_t>(note), volume, off_volume);
}
// Releases a key wherever the current instrument plays it, on whichever track that is, since the
// note may have been sent to a track other than the cursor's.
void NoteSounder::ReleaseKey(int key) {
  for (int t = 0; t < TrackTotal(); ++t) {
    for (const TVoice& v : TrackVoices[t].Voices) {
      if (v.Instrument != CurInstrument) continue;
      // For these instruments one note-off is sent and the search ends. The key travels in the
      // off_volume argument, because the note argument is taken by kNoteOff.
      if (v.InstrumentFlags & 4) {
        Queue(t, 0, kNoteOff, 0, key);
        return;
      }
      if (v.Data != nullptr && v.Note == key) Queue(t, 0, kNoteOff, 0, 0);
    }
  }
}
NoteSounder& EngineSounder() {
  static NoteSounder sounder;
  return sounder;
}

// ---- Note entry ----------------------------------------------------------------------------------------

std::uint16_t QuantizedNoteWord(int tick) {
  // The note delay's tick is one nibble: later ticks would spill into the effect letter.
  const int t = std::clamp(tick, 0, 15);
  // The word holds the effect bytes swapped, ready for EnterNote to split. Tick 3 gives 0xD30E:
  // the high byte 0xD3 is the parameter and the low byte 0x0E the effect, which reads as ED3.
  return static_cast<std::uint16_t>((t << 8) | 0xD00E);
}

// Works in three stages: choose the track, sound the note, then write the cell if editing allows
// it. Early returns still carry a meaningful Advance, which tells the caller whether the cursor
// may step on. Bit 7 of note marks a key release.
NoteResult EnterNote(const EditOptions& o, int pattern, int row, int track, std::uint8_t note, int velocity,
                     std::uint8_t command, std::uint16_t word, bool repeat, bool play, NoteSounder& sounder) {
  NoteResult result;
  // A velocity of 0 also keeps the volume byte from being written further down.
  if (!o.RecordVelocity) velocity = 0;
  const bool following = o.Following;
  // For example, 0xBD is the release of key 61, since 0xBD & 0x7F is 0x3D.
  const int key = note & 0x7F;
  const bool released = (note & 0x80) != 0;
  const bool pressed = !released;
  const int tc = TrackTotal();
  track = std::clamp(track, 0, tc - 1);
  // Done before any track is chosen, so the sound stops even when the release is not recorded or
  // an early return follows.
  if (released && key != kNoteOff) sounder.ReleaseKey(key);
  result.Advance = true;
  // Auto-repeat only enters notes while editing with the song not being followed; elsewhere a held
  // key must not retrigger.
  if (repeat && (!o.EditActive || following)) return result;

  int t = track;
  // Searches cyclically, starting with `from` itself, and falls back to `from` when none of the
  // tracks in use is marked. `from` must not be negative.
  const auto next_marked = [&](int from) {
    for (int i = 0; i < tc; ++i) {
      if (MarkedTracks[(from + i) % tc]) return (from + i) % tc;
    }
    return from % tc;
  };
  if (((pressed && o.Keyjazz && (following || !o.EditActive)) || o.Multichannel) && AnyMarkedTrack) {
    // Stepping back by one makes the search below begin at the cursor track itself.
    if (LastMultiTrack < 0 && o.Multichannel) LastMultiTrack = track - 1;
    // The double modulo keeps the start in range. With 4 tracks, a last track of 3 gives 0, and so
    // does -1.
    t = next_marked(((LastMultiTrack + 1) % tc + tc) % tc);
  }
  // Here the track is settled by the cursor or the search above; the other branch looks for a
  // suitable one among the marked tracks.
  if (!AnyMarkedTrack || (o.EditActive && !following)) {
    if (!o.EditActive && o.Keyjazz) {
      if (sounder.PluginInstrument()) {
        // These instruments simply take the track after the last one used, without looking at the
        // state of its voice.
        t = ((LastMultiTrack + 1) % tc + tc) % tc;
      } else {
        // Looks for an audible track whose first voice is idle and that has no preview waiting. If
        // there is none, t has gone full circle and is back at the cursor track.
        for (int i = 0; i < tc; ++i) {
          if (sounder.Audible(t) && !sounder.FirstVoiceSounding(t) && !sounder.PreviewQueued(t)) break;
          t = (t + 1) % tc;
        }
      }
    }
    // A release that does not belong to the note on this track ends here, so it neither moves the
    // round nor writes a note-off.
    if (pressed) {
      LastMultiTrack = t;
    } else if (!sounder.FirstVoicePlays(t, key, false)) {
      return result;
    }
  } else {
    // A release looks for the marked track that still holds the key, and a keyjazz press for one
    // that is free. When neither is found, t keeps its earlier value.
    for (int i = 0; i < tc; ++i) {
      const int c = (t + i) % tc;
      if (!MarkedTracks[c] || !sounder.Audible(c)) continue;
      if (released && sounder.FirstVoicePlays(c, key, true)) {
        t = c;
        break;
      }
      if (pressed && o.Keyjazz && !sounder.FirstVoiceSounding(c) && !sounder.PreviewQueued(c)) {
        t = c;
        break;
      }
    }
    if (pressed) LastMultiTrack = t;
  }
  result.Track = t;
  // A note-off is sent even when play is false, so that entering one also silences the track.
  if ((pressed && play) || key == kNoteOff) sounder.Queue(t, CurInstrument, key, velocity, 0);

  std::uint8_t* data = pattern >= 0 && pattern < kPatternSlots ? PatternData[pattern] : nullptr;
  // Releases are written only while following playback; when stepping by hand they would put a
  // note-off after each key.
  if (!o.EditActive || data == nullptr || (released && !following)) return result;
  // In multichannel mode only marked tracks may be written, and the cursor stays where it is.
  if (o.Multichannel && !MarkedTracks[t]) {
    result.Advance = false;
    return result;
  }
  const int rows = std::clamp<int>(PatternRows[pattern], 1, kMaxRows);
  if (row < 0 || row >= rows) return result;
  if (released && !o.RecordReleases) {
    result.Advance = false;
    return result;
  }
  const std::uint8_t* here = CellOf(data, row, t);
  // A release that falls on the same row as its own press would overwrite the note, so it goes one
  // row down: a note on row 10 gets its note-off on row 11. The last row has no row below it, so
  // there the row stays the same.
  if (released && following && here[0] == key && here[1] == CurInstrument && row < rows - 1) ++row;
  const int written = released ? kNoteOff : key;
  {
    AudioLockGuard lock;
    std::uint8_t* cell = CellOf(data, row, t);
    cell[0] = static_cast<std::uint8_t>(written);
    // A note-off carries no instrument.
    cell[1] = written == kNoteOff ? 0 : static_cast<std::uint8_t>(CurInstrument);
    if (!FT2Mode) {
      // With both at zero the effect already in the cell is kept.
      if (command != 0 || word != 0) {
        cell[4] = command;
        cell[5] = static_cast<std::uint8_t>(word >> 8);
        cell[6] = static_cast<std::uint8_t>(word & 0xFF);
      }
    } else if (command == 0 && word != 0) {
      // This layout has only two effect bytes, so a word is stored only when no separate command
      // comes with it. The word's low byte is the effect and its high byte the parameter.
      cell[3] = static_cast<std::uint8_t>(word & 0xFF);
      cell[4] = static_cast<std::uint8_t>(word >> 8);
    }
    if (written != kNoteOff && velocity > 0) {
      // Volume bytes start at 0x10 for volume 0, which leaves 0 to mean empty. Velocity 100
      // becomes 116 in the larger layout, or 100 / 2 + 16 = 66 in FT2 mode.
      cell[2] = static_cast<std::uint8_t>(FT2Mode ? velocity / 2 + 16 : velocity + 16);
    }
  }
  // Uses the row actually written, which may be one below the row passed in.
  result.Change = PatternChange::OneRow(row);
  return result;
}

// ---- Field entry ---------------------------------------------------------------------------------------

bool EnterField(const EditOptions& o, KeyContext& k, std::uint8_t scan) {
  // Returns true only if the key was valid for the column and changed the cell. Column 0 holds the
  // note, which EnterNote handles.
  if (!o.EditActive || k.Column == 0) return false;
  std::uint8_t* cell = CursorCell(k);
  if (cell == nullptr) return false;
  const bool ft2 = FT2Mode;
  const int column = k.Column;
  const int hex = HexKeyValue(scan, o.Language);
  const int at = ColumnByte(column, ft2);
  // The digits are worked out on a copy, so the lock is held only for the single store at the end.
  std::uint8_t value = cell[at];
  bool taken = false;
  const auto set_nibble = [&](bool high, int digit) {
    value = high ? static_cast<std::uint8_t>((value & 0x0F) | (digit << 4))
                 : static_cast<std::uint8_t>((value & 0xF0) | digit);
    taken = true;
  };
  if (column == 3) {
    const int v = VolumeKeyValue(scan, o.Language, ft2);
    const int top = ft2 ? 4 : 8;  // the full volume takes no low digit
    // The key's position plus 1 becomes the high digit: position 3 turns 0x25 into 0x45. The top
    // position is refused while the low digit is not 0, since that would exceed full volume.
    if (v >= 0 && (v != top || (value & 0x0F) == 0)) {
      value = static_cast<std::uint8_t>(((v + 1) << 4) | (value & 0x0F));
      taken = true;
    }
  } else if (column == 4) {
    const int full = ft2 ? 5 : 9;
    if (hex >= 0 && (value >> 4) != full) {
      // An empty cell must first become volume 0, or the digit would produce a value below the
      // volume range. Typing 5 into an empty cell gives 0x15, which is volume 5.
      if (value < 0x10) value = 0x10;
      set_nibble(false, hex);
    }
  } else if (ft2) {
    if (column == 1) {
      // Keeps the instrument number at 0x80 or below: 8 is accepted as the high digit only over a
      // low digit of 0, and the low digit is locked once the high one is 8.
      if (hex >= 0 && (hex <= 7 || (hex == 8 && (value & 0x0F) == 0))) set_nibble(true, hex);
    } else if (column == 2) {
      if (hex >= 0 && (value >> 4) != 8) set_nibble(false, hex);
    } else if (column == 5) {
      // The effect is a single character with 36 possible values, so one key replaces the whole
      // byte.
      if (const int v = KeyValue(scan, o.Language); v >= 0) {
        value = static_cast<std::uint8_t>(v);
        taken = true;
      }
    } else if (hex >= 0) {
      set_nibble(column == 6, hex);
    }
  } else if ((column == 9 || column == 10) && (cell[4] == 0 || cell[4] == 16)) {
    // For these two commands byte 6 holds one character rather than two digits, so both columns
    // set the whole byte. Under command 16 only values from 10 up are taken and count from 1: key
    // value 10 stores 1, and 35 stores 26.
    const int v = KeyValue(scan, o.Language);
    if (cell[4] == 0 && v >= 0) {
      value = static_cast<std::uint8_t>(v);
      taken = true;
    } else if (cell[4] == 16 && v >= 10) {
      value = static_cast<std::uint8_t>(v - 9);
      taken = true;
    }
  } else if (hex >= 0) {
    // In this layout the odd columns are the high digits.
    set_nibble(column % 2 == 1, hex);
  }
  if (!taken) return false;
  {
    AudioLockGuard lock;
    cell[at] = value;
  }
  k.Step = o.EditStep;
  return true;
}

// ---- Cursor --------------------------------------------------------------------------------------------

bool HandleCursorKey(KeyContext& k, std::uint8_t scan, bool alt, BlockMarks& block, KeySelection& sel,
                     bool multichannel) {
  // Returns false for keys it does not handle. Row keys only set Step and leave k.Row alone, while
  // left and right change Track and Column directly.
  const int rows = CurrentPatternRows();
  const int tc = TrackTotal();
  const bool ft2 = FT2Mode;
  const int last_column = ColumnCount(ft2) - 1;
  const int lpb = std::max<int>(1, LinesPerBeat);
  // Adding rows before the second modulo handles negative values: with 64 rows, -1 becomes 63 and
  // 66 becomes 2.
  const auto wrap = [&](int r) { return ((r % rows) + rows) % rows; };
  // The first Alt move starts a one-cell block at the cursor. Later moves keep its starting corner
  // and reload the end from the block, so the selection continues from what is marked now.
  const auto begin = [&] {
    if (!sel.Selecting) {
      block = {true, k.Track, std::clamp(k.Row, 0, rows - 1), k.Track, std::clamp(k.Row, 0, rows - 1)};
      sel.Selecting = true;
    }
    sel.EndTrack = block.EndTrack;
    sel.EndRow = block.EndRow;
  };
  bool row_move = true;
  int end_row = 0;
  switch (scan) {
    case 199:
      // Step is relative to the cursor in all cases, but end_row is an absolute row for keys 199
      // and 207 and an offset for the others. The Alt branch below must treat them differently for
      // that reason.
      k.Step = -k.Row;
      end_row = 0;
      break;
    case 200:
      k.Step = -1;
      end_row = -1;
      break;
    case 201:
      k.Step = -lpb;
      end_row = -lpb;
      break;
    case 207:
      k.Step = rows - 1 - k.Row;
      end_row = rows - 1;
      break;
    case 208:
      k.Step = 1;
      end_row = 1;
      break;
    case 209:
      k.Step = lpb;
      end_row = lpb;
      break;
    case 203:
    case 205:
      row_move = false;
      break;
    default:
      return false;
  }
  if (row_move) {
    if (alt) {
      begin();
      if (scan == 199 || scan == 207) {
        sel.EndRow = end_row;
      } else {
        sel.EndRow = wrap(sel.EndRow + end_row);
      }
      block.EndTrack = sel.EndTrack;
      block.EndRow = sel.EndRow;
    }
    k.Moved = k.Step != 0;
    // Moving to another row makes the next multichannel note start at the cursor track again.
    if (multichannel) LastMultiTrack = -1;
    return true;
  }
  const bool left = scan == 203;
  if (alt) {
    begin();
    // With Alt the cursor jumps by whole tracks, and the end of the block follows it.
    k.Track = left ? (k.Track + tc - 1) % tc : (k.Track + 1) % tc;
    sel.EndTrack = k.Track;
    block.EndTrack = sel.EndTrack;
    block.EndRow = sel.EndRow;
    return true;
  }
  const bool volume_hidden = !PatternColumnsShown[kVolumeColumns];
  // The FT2 layout has no panning columns; its columns 5 and up belong to the effect, so hiding
  // panning must not skip them.
  const bool panning_hidden = !ft2 && !PatternColumnsShown[kPanningColumns];
  const bool effect_hidden = !PatternColumnsShown[kEffectColumns];
  const int first_effect = ft2 ? 5 : 7;
  if (left) {
    if (k.Column == 0) {
      k.Column = last_column;
      k.Track = (k.Track + tc - 1) % tc;
    } else {
      --k.Column;
    }
    // The checks run from right to left so that one skip can lead into the next. With all three
    // groups hidden in the 13-column layout, column 12 becomes 6, then 4, then 2.
    if (effect_hidden && k.Column >= first_effect) k.Column = first_effect - 1;
    if (panning_hidden && (k.Column == 5 || k.Column == 6)) k.Column = 4;
    if (volume_hidden && (k.Column == 3 || k.Column == 4)) k.Column = 2;
  } else {
    ++k.Column;
    // Here the order is left to right for the same reason: column 3 becomes 5, then 7, and then
    // column 0 of the next track when all groups are hidden.
    if (volume_hidden && (k.Column == 3 || k.Column == 4)) k.Column = 5;
    if (panning_hidden && (k.Column == 5 || k.Column == 6)) k.Column = 7;
    if ((effect_hidden && k.Column >= first_effect) || k.Column > last_column) {
      k.Column = 0;
      k.Track = (k.Track + 1) % tc;
    }
  }
  return true;
}

// ---- Row and cell commands -----------------------------------------------------------------------------

namespace {

// Clears the bytes from `from` up to but not including `to`. Step is set only if something was
// cleared, so the cursor stays put when editing is off.
PatternChange ClearBytes(const EditOptions& o, KeyContext& k, int from, int to) {
  if (!o.EditActive) return PatternChange::None();
  std::uint8_t* cell = CursorCell(k);
  if (cell == nullptr) return PatternChange::None();
  {
    AudioLockGuard lock;
    std::memset(cell + from, 0, std::size_t(to - from));
  }
  k.Step = o.EditStep;
  return PatternChange::OneRow(k.Row);
}

PatternChange ShiftRows(const EditOptions& o, KeyContext& k, bool insert, bool whole_row) {
  std::uint8_t* data = CurrentPatternData();
  const int rows = CurrentPatternRows();
  if (!o.EditActive || data == nullptr || k.Track < 0 || k.Track >= kMaxTracks) return PatternChange::None();
  const int first = whole_row ? 0 : k.Track;
  // A whole-row shift covers the full track capacity, so tracks beyond those in use stay aligned
  // with the rest.
  const int tracks = whole_row ? kMaxTracks : 1;
  AudioLockGuard lock;
  if (insert) {
    // Inserting on the last row is refused, as there is no row below to receive its cells.
    if (k.Row < 0 || k.Row >= rows - 1) return PatternChange::None();
    ShiftDown(data, k.Row, rows, first, tracks);
  } else {
    // Deleting removes the row above the cursor, so row 0 is refused. Step -1 keeps the cursor on
    // the cells that moved: from row 5 they go to row 4, and so does the cursor.
    if (k.Row <= 0 || k.Row >= rows) return PatternChange::None();
    ShiftUp(data, k.Row, rows, first, tracks);
    k.Step = -1;
  }
  return PatternChange::All();
}

}  // namespace

PatternChange ClearCellValues(const EditOptions& o, KeyContext& k) {
  // Starts at byte 2, which keeps the note and the instrument.
  return ClearBytes(o, k, 2, CurrentCellBytes());
}
PatternChange ClearCell(const EditOptions& o, KeyContext& k) {
  return ClearBytes(o, k, 0, CurrentCellBytes());
}
PatternChange ClearCellEffect(const EditOptions& o, KeyContext& k) {
  return FT2Mode ? ClearBytes(o, k, 3, 5) : ClearBytes(o, k, 4, 7);
}
PatternChange ClearField(const EditOptions& o, KeyContext& k) {
  // On the note column the instrument goes too. On other columns the whole byte is cleared, so
  // both digits disappear whichever one the cursor is on.
  if (k.Column == 0) return ClearBytes(o, k, 0, 2);
  const int at = ColumnByte(k.Column, FT2Mode);
  return ClearBytes(o, k, at, at + 1);
}
PatternChange InsertTrackRow(const EditOptions& o, KeyContext& k) {
  return ShiftRows(o, k, true, false);
}
PatternChange DeleteTrackRow(const EditOptions& o, KeyContext& k) {
  return ShiftRows(o, k, false, false);
}
PatternChange InsertRow(const EditOptions& o, KeyContext& k) {
  return ShiftRows(o, k, true, true);
}
PatternChange DeleteRow(const EditOptions& o, KeyContext& k) {
  return ShiftRows(o, k, false, true);
}

PatternChange CopyValueFromAbove(const EditOptions& o, KeyContext& k) {
  if (!o.EditActive) return PatternChange::None();
  std::uint8_t* cell = CursorCell(k);
  if (cell == nullptr) return PatternChange::None();
  const int at = ColumnByte(k.Column, FT2Mode);
  std::uint8_t* data = CurrentPatternData();
  // Walks up to the nearest row with a non-zero byte, since 0 counts as empty. If nothing is
  // found, the cell and Step stay as they are.
  for (int r = k.Row - 1; r >= 0; --r) {
    const std::uint8_t v = CellOf(data, r, k.Track)[at];
    if (v != 0) {
      {
        AudioLockGuard lock;
        cell[at] = v;
      }
      k.Step = o.EditStep;
      break;
    }
  }
  return PatternChange::OneRow(k.Row);
}

PatternChange CopyCellToCursor(int row, int track, int cursor_row, int cursor_track) {
  std::uint8_t* data = CurrentPatternData();
  const int rows = CurrentPatternRows();
  if (data == nullptr || row < 0 || row >= rows || cursor_row < 0 || cursor_row >= rows || track < 0 ||
      track >= kMaxTracks || cursor_track < 0 || cursor_track >= kMaxTracks)
    return PatternChange::None();
  AudioLockGuard lock;
  // Source and target may be the same cell, which memcpy would not allow.
  std::memmove(CellOf(data, cursor_row, cursor_track), CellOf(data, row, track), CurrentCellBytes());
  return PatternChange::OneRow(cursor_row);
}

// ---- Transposition -------------------------------------------------------------------------------------

bool TransposeCells(std::uint8_t* data, int first_track, int last_track, int amount, int instrument,
                    int rows) {
  // Rows are counted from `data`, so a caller can pass a pointer to a later row to limit the
  // range. An instrument of 0 matches all instruments. Takes the lock itself and returns whether a
  // note moved.
  if (data == nullptr) return false;
  first_track = std::max(first_track, 0);
  last_track = std::min(last_track, kMaxTracks - 1);
  bool changed = false;
  AudioLockGuard lock;
  for (int r = 0; r < rows; ++r) {
    for (int t = first_track; t <= last_track; ++t) {
      std::uint8_t* cell = CellOf(data, r, t);
      if (cell[0] < 1 || cell[0] > kLastNote) continue;
      if (instrument != 0 && cell[1] != instrument) continue;
      const int n = (cell[0] + amount) & 0xFF;
      // A note that would leave the valid range keeps its pitch while the others move. For
      // example, note 3 lowered by 3 gives 0, which would mean an empty cell, so it stays 3.
      if (n >= 1 && n <= kLastNote) {
        cell[0] = static_cast<std::uint8_t>(n);
        changed = true;
      }
    }
  }
  return changed;
}

PatternChange TransposeTrack(int track, int amount, bool all_instruments) {
  TransposeCells(CurrentPatternData(), track, track, amount, all_instruments ? 0 : CurInstrument,
                 CurrentPatternRows());
  return PatternChange::All();
}
PatternChange TransposePattern(int amount, bool all_instruments) {
  TransposeCells(CurrentPatternData(), 0, TrackTotal() - 1, amount, all_instruments ? 0 : CurInstrument,
                 CurrentPatternRows());
  return PatternChange::All();
}
PatternChange TransposeBlock(const BlockMarks& b, int amount, bool all_instruments) {
  std::uint8_t* data = CurrentPatternData();
  if (!b.Active || data == nullptr) return PatternChange::None();
  const int first = std::max(0, b.FirstRow());
  const int last = std::min(CurrentPatternRows() - 1, b.LastRow());
  if (first > last) return PatternChange::None();
  // The data pointer is moved to the first marked row and only the length of the block is passed:
  // rows 8 to 11 become 4 rows from row 8. The track limits are clamped inside TransposeCells.
  TransposeCells(CellOf(data, first, 0), b.FirstTrack(), b.LastTrack(), amount,
                 all_instruments ? 0 : CurInstrument, last - first + 1);
  return PatternChange::All();
}
PatternChange TransposeSong(int amount, bool all_instruments) {
  for (int p = 0; p < kPatternSlots; ++p) {
    if (PatternData[p] == nullptr) continue;
    // The lock is taken for each pattern in turn, so the mixer can run between them instead of
    // waiting for the whole song.
    TransposeCells(PatternData[p], 0, TrackTotal() - 1, amount, all_instruments ? 0 : CurInstrument,
                   std::clamp<int>(PatternRows[p], 1, kMaxRows));
  }
  return PatternChange::All();
}

// ---- Track clipboard -----------------------------------------------------------------------------------

PatternChange TrackCopy(int track, bool cut) {
  std::uint8_t* data = CurrentPatternData();
  if (data == nullptr || track < 0 || track >= kMaxTracks) return PatternChange::None();
  TrackClip& clip = TrackClipboardData;
  const int rows = CurrentPatternRows();
  const int cb = CurrentCellBytes();
  TAutomationTarget& target = AutomationTable[CurPattern][track];
  AudioLockGuard lock;
  clip.Rows = rows;
  // Rows are stored kCellBytes apart in both modes; in FT2 mode the remaining bytes stay zero.
  // TrackPaste depends on the same stride.
  clip.Cells.assign(std::size_t(rows) * kCellBytes, 0);
  clip.Mask = target.Mask;
  clip.EffectEntry = AutomationEffectIndex[CurPattern][track];
  clip.HasEnvelope = target.Envelopes != nullptr;
  // The envelope is copied in full, so the clipboard stays valid after a cut frees the original or
  // a later edit changes it.
  clip.Envelope = clip.HasEnvelope ? std::make_unique<TAutomationBlock>(*target.Envelopes) : nullptr;
  for (int r = 0; r < rows; ++r) {
    std::memcpy(&clip.Cells[std::size_t(r) * kCellBytes], CellOf(data, r, track), cb);
    if (cut) std::memset(CellOf(data, r, track), 0, cb);
  }
  if (cut) {
    target.Mask = 0;
    AutomationEffectIndex[CurPattern][track] = 0;
    AutomationBlock::Free(target.Envelopes);
  }
  return cut ? PatternChange::All() : PatternChange::None();
}

PatternChange TrackPaste(int track) {
  std::uint8_t* data = CurrentPatternData();
  const TrackClip& clip = TrackClipboardData;
  // Pastes no more rows than both sides have; extra rows in the pattern keep their cells.
  const int n = std::min(clip.Rows, CurrentPatternRows());
  if (data == nullptr || n <= 0 || track < 0 || track >= kMaxTracks) return PatternChange::None();
  TAutomationTarget& target = AutomationTable[CurPattern][track];
  std::unique_ptr<TAutomationBlock> fresh;
  // A new block is needed only when the track has none, and it is allocated before the lock is
  // taken. Otherwise the existing block is overwritten in place.
  if (clip.HasEnvelope && clip.Envelope && target.Envelopes == nullptr) {
    fresh = std::make_unique<TAutomationBlock>(*clip.Envelope);
  }
  AudioLockGuard lock;
  target.Mask = clip.Mask;
  AutomationEffectIndex[CurPattern][track] = clip.EffectEntry;
  if (fresh) {
    target.Envelopes = fresh.release();
  } else if (clip.HasEnvelope && clip.Envelope) {
    *target.Envelopes = *clip.Envelope;
  }
  for (int r = 0; r < n; ++r) {
    std::memcpy(CellOf(data, r, track), &clip.Cells[std::size_t(r) * kCellBytes], CurrentCellBytes());
  }
  return PatternChange::All();
}

// ---- Pattern clipboard ---------------------------------------------------------------------------------

PatternChange PatternCopy(bool cut) {
  std::uint8_t* data = CurrentPatternData();
  if (data == nullptr) return PatternChange::None();
  PatternClip& clip = PatternClipboardData;
  const int rows = CurrentPatternRows();
  const int tracks = TrackTotal();
  auto& targets = AutomationTable[CurPattern];
  AudioLockGuard lock;
  clip.Rows = rows;
  clip.Tracks = tracks;
  clip.Name = PatternNames[CurPattern].View();
  clip.Envelopes.assign(kAutomationTargets, TAutomationBlock{});
  // Automation is copied for all targets, whereas the cells below cover only the tracks in use.
  for (int i = 0; i < kAutomationTargets; ++i) {
    clip.Masks[i] = targets[i].Mask;
    clip.HasEnvelope[i] = targets[i].Envelopes != nullptr;
    if (clip.HasEnvelope[i]) clip.Envelopes[i] = *targets[i].Envelopes;
  }
  for (int i = 0; i < kTrackSlots; ++i) clip.EffectEntries[i] = AutomationEffectIndex[CurPattern][i];
  const std::size_t row_bytes = std::size_t(tracks) * CurrentCellBytes();
  // Each row takes kRowBytes in the clip, whatever the mode or track count, so PatternPaste can
  // find a row without knowing how wide the source was.
  clip.Data.assign(std::size_t(rows) * kRowBytes, 0);
  for (int r = 0; r < rows; ++r) {
    std::memcpy(&clip.Data[std::size_t(r) * kRowBytes], CellOf(data, r, 0), row_bytes);
    if (cut) std::memset(CellOf(data, r, 0), 0, row_bytes);
  }
  if (cut) {
    for (auto& target : targets) {
      target.Mask = 0;
      AutomationBlock::Free(target.Envelopes);
    }
    for (int i = 0; i < kTrackSlots; ++i) AutomationEffectIndex[CurPattern][i] = 0;
  }
  return cut ? PatternChange::All() : PatternChange::None();
}

PatternChange PatternPaste() {
  std::uint8_t* data = CurrentPatternData();
  const PatternClip& clip = PatternClipboardData;
  if (data == nullptr) return PatternChange::None();
  // The clip's name is used only for a pattern without one, so an existing name survives the
  // paste.
  if (PatternNames[CurPattern].Empty()) PatternNames[CurPattern] = clip.Name.View();
  if (clip.Rows <= 0) return PatternChange::All();
  // Only tracks present on both sides are pasted; cells further right are left alone.
  const int t = std::min(TrackTotal(), clip.Tracks);
  // New envelope blocks are made before the lock, so that the mixer never waits for an allocation.
  auto& targets = AutomationTable[CurPattern];
  std::vector<std::unique_ptr<TAutomationBlock>> fresh(kAutomationTargets);
  for (int i = 0; i < kAutomationTargets; ++i) {
    if (clip.HasEnvelope[i] && targets[i].Envelopes == nullptr)
      fresh[i] = std::make_unique<TAutomationBlock>();
  }
  std::vector<TAutomationBlock*> dropped;
  {
    AudioLockGuard lock;
    // The pattern takes over the clip's length, which PatternCopy has already limited to kMaxRows.
    PatternRows[CurPattern] = static_cast<std::uint16_t>(clip.Rows);
    if (t <= 0) return PatternChange::All();
    for (int i = 0; i < kAutomationTargets; ++i) {
      targets[i].Mask = clip.Masks[i];
      if (clip.HasEnvelope[i]) {
        if (fresh[i]) targets[i].Envelopes = fresh[i].release();
        *targets[i].Envelopes = clip.Envelopes[i];
      } else if (targets[i].Envelopes != nullptr) {
        // Envelopes the clip does not have are detached here and freed once the lock is released,
        // which keeps the locked section short.
        dropped.push_back(targets[i].Envelopes);
        targets[i].Envelopes = nullptr;
      }
    }
    for (int i = 0; i < kTrackSlots; ++i) AutomationEffectIndex[CurPattern][i] = clip.EffectEntries[i];
    for (int r = 0; r < clip.Rows; ++r) {
      std::memcpy(CellOf(data, r, 0), &clip.Data[std::size_t(r) * kRowBytes],
                  std::size_t(t) * CurrentCellBytes());
    }
  }
  for (TAutomationBlock* block : dropped) AutomationBlock::Free(block);
  return PatternChange::All();
}

// ---- Block clipboard -----------------------------------------------------------------------------------

PatternChange BlockCopy(const BlockMarks& b, bool cut) {
  std::uint8_t* data = CurrentPatternData();
  if (!b.Active || data == nullptr) return PatternChange::None();
  const int first_row = std::max(0, b.FirstRow());
  const int last_row = std::min(CurrentPatternRows() - 1, b.LastRow());
  const int first_track = std::max(0, b.FirstTrack());
  const int last_track = std::min(kMaxTracks - 1, b.LastTrack());
  if (first_row > last_row || first_track > last_track) return PatternChange::None();
  BlockClip& clip = BlockClipboardData;
  clip.Rows = last_row - first_row + 1;
  clip.Tracks = last_track - first_track + 1;
  clip.Data.assign(std::size_t(clip.Rows) * kRowBytes, 0);
  const std::size_t bytes = std::size_t(clip.Tracks) * CurrentCellBytes();
  AudioLockGuard lock;
  for (int r = 0; r < clip.Rows; ++r) {
    std::uint8_t* src = CellOf(data, first_row + r, first_track);
    // Cells are stored from the start of each clip row, without their original track offset, so
    // the block can be pasted at another track.
    std::memcpy(&clip.Data[std::size_t(r) * kRowBytes], src, bytes);
    if (cut) std::memset(src, 0, bytes);
  }
  return cut ? PatternChange::All() : PatternChange::None();
}

PatternChange BlockPaste(int row, int track, bool fill) {
  std::uint8_t* data = CurrentPatternData();
  const BlockClip& clip = BlockClipboardData;
  const int rows = CurrentPatternRows();
  if (data == nullptr || clip.Rows <= 0 || row < 0 || track < 0) return PatternChange::None();
  // Cuts off the part of the block that would run past the last track in use.
  const int w = std::min(clip.Tracks, TrackTotal() - track);
  if (row >= rows || w <= 0) return PatternChange::None();
  const std::size_t bytes = std::size_t(w) * CurrentCellBytes();
  AudioLockGuard lock;
  int r = row;
  do {
    // Each pass stops at the end of the pattern. A 4-row clip filled from row 58 of 64 writes rows
    // 58 to 61, then its first two rows to 62 and 63.
    const int n = std::min(clip.Rows, rows - r);
    for (int i = 0; i < n; ++i)
      std::memcpy(CellOf(data, r + i, track), &clip.Data[std::size_t(i) * kRowBytes], bytes);
    r += n;
  } while (fill && r < rows);
  return PatternChange::All();
}

PatternChange InterpolateColumn(const BlockMarks& b, int track, int column) {
  std::uint8_t* data = CurrentPatternData();
  if (!b.Active || data == nullptr || track < 0 || track >= kMaxTracks) return PatternChange::None();
  const int first = b.FirstRow();
  const int last = std::min(b.LastRow(), CurrentPatternRows() - 1);
  // At least two rows are needed; with one, the division by last - first would be by zero.
  if (first < 0 || first >= last) return PatternChange::None();
  const int at = ColumnByte(column, FT2Mode);
  const std::uint8_t* a = CellOf(data, first, track);
  const std::uint8_t* z = CellOf(data, last, track);
  // Selects the commands whose two parameter bytes are interpolated as one 16-bit number, with
  // byte 5 as the low part.
  const auto word_command = [](int c) {
    return c == 0 || c == 1 || c == 2 || c == 3 || c == 9 || c == 12 || c == 128 || (c >= 241 && c <= 248);
  };
  const bool as_word = !FT2Mode && (at == 5 || at == 6) && word_command(a[4]);
  // Both end values are read before the loop, because it rewrites the end rows as well. Going from
  // 240 to 272 over three rows gives 256 in the middle, stored as 0x00 and 0x01; handled
  // separately, the low byte would fall from 0xF0 to 0x10 instead of carrying.
  const double v0 = as_word ? a[5] | (a[6] << 8) : a[at];
  const double v1 = as_word ? z[5] | (z[6] << 8) : z[at];
  const std::uint8_t command = a[4];
  AudioLockGuard lock;
  for (int r = first; r <= last; ++r) {
    // Values are spread evenly and rounded: 16 to 32 over rows 0 to 4 gives 16, 20, 24, 28, 32.
    const long v = std::lround(v0 + (v1 - v0) * (r - first) / (last - first));
    std::uint8_t* cell = CellOf(data, r, track);
    if (as_word) {
      cell[5] = static_cast<std::uint8_t>(v & 0xFF);
      cell[6] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
      // The rows in between need the command too, or their parameters would belong to whatever
      // command they held before.
      cell[4] = command;
    } else {
      cell[at] = static_cast<std::uint8_t>(v);
    }
  }
  return PatternChange::All();
}

PatternChange DeleteMutedTracks() {
  std::uint8_t* data = CurrentPatternData();
  if (data == nullptr) return PatternChange::None();
  AudioLockGuard lock;
  for (int t = 0; t < TrackTotal(); ++t) {
    // Only cells of inaudible tracks are cleared; their automation stays.
    if (TrackAudible[t]) continue;
    for (int r = 0; r < CurrentPatternRows(); ++r) std::memset(CellOf(data, r, t), 0, CurrentCellBytes());
  }
  return PatternChange::All();
}

// Copies the audible tracks of the current pattern into the first free slot and puts that slot in
// the order list. Returns the slot, or -1 if none is free or memory runs out, in which case
// nothing has changed. The current pattern stays selected.
int NewWithActiveTracks(bool next_position) {
  std::uint8_t* source = CurrentPatternData();
  if (source == nullptr) return -1;
  int target = -1;
  for (int p = 0; p < kPatternSlots && target < 0; ++p) {
    if (PatternData[p] == nullptr) target = p;
  }
  if (target < 0) return -1;
  PatternBuffer fresh = PatternBuffer::Allocate(FT2Mode ? kXMPatternBytes : kPatternBytes);
  if (!fresh) return -1;
  for (int t = 0; t < TrackTotal(); ++t) {
    if (!TrackAudible[t]) continue;
    for (int r = 0; r < CurrentPatternRows(); ++r) {
      const std::size_t at = std::size_t(r) * CurrentRowBytes() + std::size_t(t) * CurrentCellBytes();
      std::memcpy(fresh.Get() + at, CellOf(source, r, t), CurrentCellBytes());
    }
  }
  const auto hex = [](int n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[(n >> 4) & 15], kDigits[n & 15]};
  };
  // A name that is just the pattern's own number is renumbered, and other names are copied as they
  // are. Copying slot 10, named "Pattern 0A", to slot 27 gives "Pattern 1B".
  const std::string own = "Pattern " + hex(CurPattern);
  const std::string name =
      PatternNames[CurPattern].View() == own ? "Pattern " + hex(target) : PatternNames[CurPattern].Str();
  std::vector<std::unique_ptr<TAutomationBlock>> blocks(kAutomationTargets);
  for (int i = 0; i < kAutomationTargets; ++i) {
    if (AutomationTable[CurPattern][i].Envelopes != nullptr)
      blocks[i] = std::make_unique<TAutomationBlock>(*AutomationTable[CurPattern][i].Envelopes);
  }
  std::vector<TAutomationBlock*> dropped;
  {
    AudioLockGuard lock;
    // From here the slot's table owns the buffer. Cells, length, automation and order entry change
    // under a single lock, so the mixer never meets a half-built pattern.
    PatternData[target] = fresh.Release();
    PatternRows[target] = static_cast<std::uint16_t>(CurrentPatternRows());
    PatternNames[target] = name;
    for (int i = 0; i < kAutomationTargets; ++i) {
      TAutomationTarget& to = AutomationTable[target][i];
      to.Mask = AutomationTable[CurPattern][i].Mask;
      if (blocks[i]) {
        // A slot without cells may still hold envelopes from earlier; they are replaced here and
        // freed after the lock.
        if (to.Envelopes != nullptr) dropped.push_back(to.Envelopes);
        to.Envelopes = blocks[i].release();
      } else if (to.Envelopes != nullptr) {
        dropped.push_back(to.Envelopes);
        to.Envelopes = nullptr;
      }
    }
    for (int i = 0; i < kTrackSlots; ++i)
      AutomationEffectIndex[target][i] = AutomationEffectIndex[CurPattern][i];
    // The order entry is overwritten, not inserted. At position 255 there is no next entry, so the
    // current one is used.
    const int position = next_position && CurPosition < 255 ? CurPosition + 1 : CurPosition;
    OrderList[position] = static_cast<std::uint8_t>(target);
  }
  for (TAutomationBlock* block : dropped) AutomationBlock::Free(block);
  return target;
}

}  // namespace sorv
