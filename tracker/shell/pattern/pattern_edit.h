#pragma once
// The editing commands of the current pattern: note and field entry, cursor movement with the keyboard
// block, row insertion and deletion, clearing, transposition and the track, pattern and block clipboards.
// They work on the song's globals (PatternData[CurPattern], PatternRows, FT2Mode, TrackCount) and on the
// editor state passed in; none of them touches a window. Each returns what it changed so that the window
// can redraw it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tracker/song/song_model.h"

namespace sorv {

// ---- Editor state ------------------------------------------------------------------------------------

// The pattern cursor: row, track and column (0-12 in module mode, 0-7 in FT2 mode).
extern int CursorRow;
extern int CursorTrack;
extern int CursorColumn;
// Volume, panning and effect columns shown.
extern std::array<bool, 3> PatternColumnsShown;
inline constexpr int kVolumeColumns = 0, kPanningColumns = 1, kEffectColumns = 2;
extern std::array<bool, kMaxTracks> MarkedTracks;
extern bool AnyMarkedTrack;
extern int LastMultiTrack;

// The key context of one key (valid while a key is handled).
struct KeyContext {
  int Row = 0;     // the play row while following, else CursorRow
  int OldRow = 0;  // Row at entry
  int Column = 0;
  int Track = 0;
  int Step = 0;  // rows to move after the command
  bool Moved = false;
  int Tick = 0;  // the play tick for quantised notes
};

// What the commands read of the program's state.
struct EditOptions {
  bool EditActive = false;
  int EditStep = 1;
  bool Following = false;  // playing with FollowPlay
  bool Keyjazz = false;
  bool Multichannel = false;
  bool RecordVelocity = false;
  bool RecordReleases = false;
  int Language = 1;  // 1 English (QWERTY letter keys), 0 French (AZERTY)
};

// The block marks of the pattern view; start and end in any order until normalised.
struct BlockMarks {
  bool Active = false;
  int StartTrack = 0, StartRow = 0, EndTrack = 0, EndRow = 0;
  int FirstTrack() const { return StartTrack < EndTrack ? StartTrack : EndTrack; }
  int LastTrack() const { return StartTrack < EndTrack ? EndTrack : StartTrack; }
  int FirstRow() const { return StartRow < EndRow ? StartRow : EndRow; }
  int LastRow() const { return StartRow < EndRow ? EndRow : StartRow; }
  bool Contains(int track, int row) const {
    return Active && track >= FirstTrack() && track <= LastTrack() && row >= FirstRow() && row <= LastRow();
  }
};

// What an edit changed: nothing, one row, or more (the view is redrawn).
struct PatternChange {
  enum class Kind { kNone, kRow, kAll } What = Kind::kNone;
  int Row = -1;
  static PatternChange None() { return {}; }
  static PatternChange OneRow(int row) { return {Kind::kRow, row}; }
  static PatternChange All() { return {Kind::kAll, -1}; }
  bool Changed() const { return What != Kind::kNone; }
};

// ---- Cell layout -------------------------------------------------------------------------------------

int ColumnCount(bool ft2);
// The cell byte a column edits.
int ColumnByte(int column, bool ft2);
// The field a column belongs to: 0 note, 1 instrument, 2 volume, 3 panning, 4 effect number, 5 parameter.
int ColumnField(int column, bool ft2);
int CurrentCellBytes();
int CurrentRowBytes();
// The current pattern's buffer (nil when it has none) and rows.
std::uint8_t* CurrentPatternData();
int CurrentPatternRows();
std::uint8_t* CellOf(std::uint8_t* data, int row, int track);

// ---- Key tables --------------------------------------------------------------------------------------

// The value 0-35 of a digit or letter key (0-9 then A-Z), -1 for another key.
int KeyValue(std::uint8_t scan, int language);
int HexKeyValue(std::uint8_t scan, int language);
// The value of a volume-column first-glyph key.
int VolumeKeyValue(std::uint8_t scan, int language, bool ft2);
// k of a note key (1-32), 0 for another key; -1 for the note-off keys.
int NoteKeyValue(std::uint8_t scan);

// ---- Note and field entry ----------------------------------------------------------------------------

// The voices EnterNote looks at and the preview queue it feeds; the defaults reach the engine.
struct NoteSounder {
  virtual ~NoteSounder() = default;
  virtual bool Audible(int track);
  virtual bool FirstVoiceSounding(int track);
  virtual bool FirstVoicePlays(int track, int key, bool not_released);
  virtual bool PreviewQueued(int track);
  virtual bool PluginInstrument();
  virtual void Queue(int track, int instrument, int note, int volume, int off_volume);
  // Note-offs to the voices that play the key of CurInstrument (a released key).
  virtual void ReleaseKey(int key);
};
NoteSounder& EngineSounder();

struct NoteResult {
  bool Advance = false;
  int Track = -1;  // where the note went (or was sounded)
  PatternChange Change;
};
// note: bit 7 set for a released key.
NoteResult EnterNote(const EditOptions& o, int pattern, int row, int track, std::uint8_t note, int velocity,
                     std::uint8_t command, std::uint16_t word, bool repeat, bool play,
                     NoteSounder& sounder = EngineSounder());
// The effect word of a quantised note (the note delay at `tick`, at most 15).
std::uint16_t QuantizedNoteWord(int tick);

// A key at a column other than 0; true when the digit was taken (k.Step := EditStep).
bool EnterField(const EditOptions& o, KeyContext& k, std::uint8_t scan);

// ---- Cursor ------------------------------------------------------------------------------------------

// Moves the key context for a cursor key; with alt the row and track moves extend the keyboard block.
// True when the key was a cursor key.
struct KeySelection {
  bool Selecting = false;
  int EndTrack = 0, EndRow = 0;
};
bool HandleCursorKey(KeyContext& k, std::uint8_t scan, bool alt, BlockMarks& block, KeySelection& sel,
                     bool multichannel);

// ---- Row and cell commands ---------------------------------------------------------------------------

PatternChange ClearCellValues(const EditOptions& o, KeyContext& k);
PatternChange ClearCell(const EditOptions& o, KeyContext& k);
PatternChange ClearCellEffect(const EditOptions& o, KeyContext& k);
PatternChange ClearField(const EditOptions& o, KeyContext& k);
PatternChange InsertTrackRow(const EditOptions& o, KeyContext& k);
PatternChange DeleteTrackRow(const EditOptions& o, KeyContext& k);
PatternChange InsertRow(const EditOptions& o, KeyContext& k);
PatternChange DeleteRow(const EditOptions& o, KeyContext& k);
PatternChange CopyValueFromAbove(const EditOptions& o, KeyContext& k);
// Ctrl+click: the cell at (row, track) copied into the cursor cell.
PatternChange CopyCellToCursor(int row, int track, int cursor_row, int cursor_track);

// ---- Transposition, clipboards and block commands ----------------------------------------------------

// Notes 1-96 of tracks first..last (instrument filter 0 = all) moved by amount where they stay in 1-96.
bool TransposeCells(std::uint8_t* data, int first_track, int last_track, int amount, int instrument,
                    int rows);
PatternChange TransposeTrack(int track, int amount, bool all_instruments);
PatternChange TransposePattern(int amount, bool all_instruments);
PatternChange TransposeBlock(const BlockMarks& b, int amount, bool all_instruments);
PatternChange TransposeSong(int amount, bool all_instruments);

struct TrackClip {
  int Rows = 0;
  std::vector<std::uint8_t> Cells;  // 7 bytes apart
  std::uint32_t Mask = 0;
  std::uint8_t EffectEntry = 0;
  bool HasEnvelope = false;
  std::unique_ptr<TAutomationBlock> Envelope;
};
struct PatternClip {
  int Rows = 0, Tracks = 0;
  ShortString<40> Name;
  std::vector<std::uint8_t> Data;  // rows of kRowBytes
  std::array<std::uint32_t, kAutomationTargets> Masks{};
  std::array<std::uint8_t, kTrackSlots> EffectEntries{};
  std::array<bool, kAutomationTargets> HasEnvelope{};
  std::vector<TAutomationBlock> Envelopes;  // one per target when copied with rows
};
struct BlockClip {
  int Rows = 0, Tracks = 0;
  std::vector<std::uint8_t> Data;  // rows of kRowBytes
};
extern TrackClip TrackClipboardData;
extern PatternClip PatternClipboardData;
extern BlockClip BlockClipboardData;

PatternChange TrackCopy(int track, bool cut);
PatternChange TrackPaste(int track);
PatternChange PatternCopy(bool cut);
PatternChange PatternPaste();
PatternChange BlockCopy(const BlockMarks& b, bool cut);
PatternChange BlockPaste(int row, int track, bool fill);
PatternChange InterpolateColumn(const BlockMarks& b, int track, int column);
PatternChange DeleteMutedTracks();
// A new pattern (the first number without data) with the current pattern's rows, name, automation and the
// cells of its audible tracks, put into the order list at the current position (next_position: the next
// one). The new number, or -1 when every number is used.
int NewWithActiveTracks(bool next_position);

}  // namespace sorv
