/*
 * Advances the song by one tick per PlayerTick call. At tick 0 the current position is copied into
 * the fetched_* variables, and on each playing tick RowPointer and DrumRowPointer are rebuilt from
 * them. Drum hits and row notes come first, then the row's commands, volume automation and the
 * installed PlayerNeighbours hooks, and last AdvancePosition moves the tick, row and order. The
 * Play* globals are the shared position state, and MixTrack names the current track for the note
 * and command code. InstallPlayer connects all this to the mixer callbacks, and
 * ResetPlayerPosition sets a starting point.
 */
#include "tracker/engine/player.h"

#include <algorithm>
#include <cmath>

#include "tracker/engine/command_support.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/ft2_commands.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/voices.h"
#include "tracker/song/effect_numbers.h"
#include "tracker/song/song_services.h"
#include "tracker/song/track_model.h"

namespace sorv {

std::uint16_t PlayOrder = 0;
std::uint16_t PlayPattern = 0;
std::uint16_t PlayDrumPattern = 0;
std::uint16_t PlayRow = 0;
std::uint16_t PlayDrumRow = 0;
// Counts from 0 up to TicksPerLine + FinePatternDelay - 1 within a row.
std::uint16_t PlayTick = 0;
std::uint16_t LoopStartOrder = 0;
// Inclusive: this order still plays before the loop goes back.
std::uint16_t LoopEndOrder = 0;
std::uint16_t LoopStartRow = 0;
// Exclusive end row within LoopEndOrder; 0 means the whole pattern.
std::uint16_t LoopEndRow = 0;
// Inclusive: an offline render ends once PlayOrder is greater than this.
std::uint16_t RenderEndOrder = 0;
const std::uint8_t* RowPointer = nullptr;
const TDrumRow* DrumRowPointer = nullptr;
// While this is nonzero no new row notes start. It drops by one at the end of each line and the
// row moves on when it reaches 0, so 3 makes a row last three lines in all unless it is set again.
std::uint8_t PatternDelay = 0;
bool PatternLoopSet = false;
std::uint8_t PatternLoopRow = 0;
std::uint8_t PatternLoopCount = 0;
// Extra ticks added to the current row only; cleared when that row's last tick has passed.
std::uint8_t FinePatternDelay = 0;

namespace {

PlayerNeighbours default_neighbours;
// Never null, because InstallPlayerNeighbours falls back to the default object; the tick code
// calls through it without a check.
PlayerNeighbours* neighbours = &default_neighbours;

// The row fetched at tick 0. The pointers are derived from it again at every tick, so that a pattern
// replaced between two ticks is never read through a stale pointer, while the commands of the row keep
// acting on that row even after a jump or break moved PlayRow.
std::uint16_t fetched_pattern = 0;
std::uint16_t fetched_row = 0;
bool row_fetched = false;
std::uint16_t fetched_drum_pattern = 0;
std::uint16_t fetched_drum_row = 0;
bool drum_row_fetched = false;

// Starting value for a countdown when no following note is known, far above the small tick counts
// used for real ones.
constexpr std::uint8_t kNoNoteAhead = 255;

// Must agree with the cell type that PlayRows and RunTrackCommands cast to, which they also choose
// by FT2Mode.
int RowStride() {
  return FT2Mode ? kXMRowBytes : kRowBytes;
}

int CellStride() {
  return FT2Mode ? kXMCellBytes : kCellBytes;
}

// A missing or out-of-range pattern counts as 0 rows, so PatternRowAt returns null for every row
// of it.
int PatternRowCount(int pattern) {
  if (pattern < 0 || pattern >= kPatternSlots || PatternData[pattern] == nullptr) return 0;
  return std::min<int>(PatternRows[pattern], kMaxRows);
}

int DrumRowCount(int pattern) {
  if (pattern < 0 || pattern >= kPatternSlots || DrumPatternData[pattern] == nullptr) return 0;
  return std::min<int>(DrumPatternRows[pattern], kMaxRows);
}

const std::uint8_t* PatternRowAt(int pattern, int row) {
  if (row < 0 || row >= PatternRowCount(pattern)) return nullptr;
  return PatternData[pattern] + row * RowStride();
}

const TDrumRow* DrumRowAtPosition(int pattern, int row) {
  if (row < 0 || row >= DrumRowCount(pattern)) return nullptr;
  return DrumRowAt(DrumPatternData[pattern], row);
}

// An order outside the list yields pattern 0 instead of reading past the array.
std::uint16_t OrderEntry(const std::array<std::uint8_t, kOrderSlots>& list, int order) {
  return order >= 0 && order < kOrderSlots ? list[order] : 0;
}

// Bounds the track loops, so that a bad TrackCount cannot index past the track arrays.
int UsedTracks() {
  return std::clamp<int>(TrackCount, 0, kMaxTracks);
}

bool Audible(int track) {
  return track >= 0 && track < kVoiceBlocks && TrackAudible[track];
}

// Either pointer may come out null, when the row no longer exists or, for drums, in FT2 mode. The
// code that reads them checks for that.
void RefreshRowPointers() {
  RowPointer = row_fetched ? PatternRowAt(fetched_pattern, fetched_row) : nullptr;
  DrumRowPointer =
      drum_row_fetched && !FT2Mode ? DrumRowAtPosition(fetched_drum_pattern, fetched_drum_row) : nullptr;
}

void FetchRow() {
  fetched_pattern = PlayPattern;
  fetched_row = PlayRow;
  row_fetched = true;
  fetched_drum_pattern = PlayDrumPattern;
  fetched_drum_row = PlayDrumRow;
  drum_row_fetched = !FT2Mode;
}

// Bit 7 marks a hit and the low five bits give its tick: 0x83 hits at tick 3. Ticks above 31
// cannot be matched.
bool DrumHitAt(const TDrumCell& cell, int tick) {
  return (cell.Hit & 0x80) != 0 && (cell.Hit & 0x1F) == tick;
}

// Runs on each playing tick, not only at tick 0, because a hit can sit anywhere within the row.
// When the following tick holds a hit, the countdown becomes 1, which PlayerTick lowers to 0 just
// as that hit is due.
void PlayDrumTracks() {
  if (FT2Mode || !DrumsOn || DrumRowPointer == nullptr) return;
  const int last_tick = int{TicksPerLine} - 1;
  for (int d = 0; d < kDrumTracks; ++d) {
    if (!Audible(kFirstDrumTrack + d)) continue;
    MixTrack = static_cast<std::uint16_t>(d);
    TTrackVoices& block = DrumVoices[d];
    TVoice& voice = block.Voices[0];
    const TDrumCell& cell = DrumRowPointer->Cells[d];
    voice.RetrigCount = 0;
    voice.FTRetrigCount = 0;
    if (DrumHitAt(cell, PlayTick)) {
      block.NextNoteCountdown = kNoNoteAhead;
      PlayDrumHit(cell, PlayTick);
    }
    // On the last tick the following hit lies in another row. Past the pattern's last row, row 0
    // of the drum pattern at the current order is examined.
    if (PlayTick == last_tick) {
      const int next_row = fetched_drum_row + 1;
      const TDrumRow* next = next_row < DrumRowCount(fetched_drum_pattern)
                                 ? DrumRowAtPosition(fetched_drum_pattern, next_row)
                                 : DrumRowAtPosition(OrderEntry(DrumOrderList, PlayOrder), 0);
      if (next != nullptr && DrumHitAt(next->Cells[d], 0)) block.NextNoteCountdown = 1;
    } else if (DrumHitAt(cell, PlayTick + 1)) {
      block.NextNoteCountdown = 1;
    }
  }
}

// The same track's cell in the next row, or in row 0 of the next order position's pattern.
const std::uint8_t* NextCellOf(int track) {
  // PlayRows runs before the row's commands, so PlayOrder still belongs to the fetched row here.
  const std::uint8_t* row = PatternRowAt(fetched_pattern, fetched_row + 1);
  if (row == nullptr && fetched_row + 1 >= PatternRowCount(fetched_pattern)) {
    row = PatternRowAt(OrderEntry(OrderList, PlayOrder + 1), 0);
  }
  return row == nullptr ? nullptr : row + track * CellStride();
}

// Delayed notes are excluded because they do not start at tick 0, and tone portamento because its
// note is handed to PlayTonePortaNote instead of starting as a normal row note. Bit 7 of the note
// is ignored.
template <typename Cell>
bool StartsNewNote(const Cell& cell) {
  const std::uint8_t note = cell.Note & 0x7F;
  return note >= kNoteC0 && note <= kLastNote && NoteDelayOf(cell) == 0 && !HasTonePortamento(cell);
}

// Plays one cell at tick 0 and sets the countdown to the next expected note start. A delay takes
// precedence over both ways of playing the note.
template <typename Cell>
void PlayTrackRow(int track, const Cell& cell) {
  TTrackVoices& block = TrackVoices[track];
  TVoice& voice = block.Voices[0];
  voice.RetrigCount = 0;
  voice.FTRetrigCount = 0;
  block.NextNoteCountdown = kNoNoteAhead;
  const std::uint8_t delay = NoteDelayOf(cell);
  if (delay > 0) {
    // The command starts the note later.
    block.NextNoteCountdown = delay;
    return;
  }
  if (HasTonePortamento(cell)) {
    PlayTonePortaNote(cell);
  } else {
    PlayRowNote(cell);
  }
  if (const std::uint8_t* next = NextCellOf(track)) {
    if (StartsNewNote(*reinterpret_cast<const Cell*>(next))) {
      // With 6 ticks per line, the countdown is 1 at tick 5 and reaches 0 at tick 0 of the next
      // row.
      block.NextNoteCountdown = static_cast<std::uint8_t>(TicksPerLine);
    }
  }
}

void PlayRows() {
  // A row held by a pattern delay comes through tick 0 again; without this test its notes would
  // start again each time.
  if (PlayTick != 0 || PatternDelay != 0 || RowPointer == nullptr) return;
  for (int t = 0; t < UsedTracks(); ++t) {
    // Muting stops only new notes; RunTrackCommands still processes the track.
    if (!Audible(t)) continue;
    MixTrack = static_cast<std::uint16_t>(t);
    const std::uint8_t* cell = RowPointer + t * CellStride();
    if (FT2Mode) {
      PlayTrackRow(t, *reinterpret_cast<const TXMPatternCell*>(cell));
    } else {
      PlayTrackRow(t, *reinterpret_cast<const TPatternCell*>(cell));
    }
  }
}

// The value's range picks the action: 16..144 sets the volume at tick 0, so 80 gives 64 x 256 =
// 16384. From 160 and 176 it slides down and up on every tick, from 192 and 208 down and up once
// at tick 0. Other values do nothing.
void VolumeColumn(TVoice& voice, std::uint8_t v) {
  const auto slide = [&voice, v] {
    // Evaluated only inside the branch that slides, so other volume values and skipped ticks leave
    // VolColumnMemory alone.
    return Remember<std::uint8_t>(v & 0x0F, voice.VolColumnMemory) * kVolumeUnit;
  };
  if (v >= 16 && v <= 144) {
    if (PlayTick == 0) voice.Volume = (v - 16) * 256;
  } else if (v >= 160 && v <= 175) {
    // The sum is formed in 64 bits so that it cannot overflow before ClampVolume limits it.
    voice.Volume = ClampVolume(std::int64_t{voice.Volume} - slide());
  } else if (v >= 176 && v <= 191) {
    voice.Volume = ClampVolume(std::int64_t{voice.Volume} + slide());
  } else if (v >= 192 && v <= 207) {
    if (PlayTick == 0) voice.Volume = ClampVolume(std::int64_t{voice.Volume} - slide());
  } else if (v >= 208 && v <= 223) {
    if (PlayTick == 0) voice.Volume = ClampVolume(std::int64_t{voice.Volume} + slide());
  }
}

// Runs on every playing tick, tick 0 included, after PlayRows, so commands act on a note that has
// just started.
void RunTrackCommands() {
  if (RowPointer == nullptr) return;
  for (int t = 0; t < UsedTracks(); ++t) {
    MixTrack = static_cast<std::uint16_t>(t);
    TVoice& voice = TrackVoices[t].Voices[0];
    const std::uint8_t* bytes = RowPointer + t * CellStride();
    // A voice still flagged as pitch modulated gets its FastTrackerEffect call even when the cell
    // is empty.
    const bool modulated = (voice.Flags & kVoicePitchModulated) != 0;
    if (FT2Mode) {
      const auto& cell = *reinterpret_cast<const TXMPatternCell*>(bytes);
      if (cell.Volume != 0 || cell.Effect != 0 || cell.Param != 0 || modulated) {
        FastTrackerEffect(cell.Effect, cell.Volume, cell.Param, PlayTick, voice, {nullptr, &cell});
      }
      continue;
    }
    const auto& cell = *reinterpret_cast<const TPatternCell*>(bytes);
    VolumeColumn(voice, cell.Volume);
    if (cell.Panning != 0 && PlayTick == 0) voice.Panning = cell.Panning;
    // Param2 is the high byte: 0x34 and 0x12 give 0x1234. For kCmdFastTracker the two bytes are
    // separate instead, Param2 being the effect number and Param1 its parameter.
    const std::uint16_t param = static_cast<std::uint16_t>(cell.Param1 | (cell.Param2 << 8));
    if (cell.Command != kCmdFastTracker) {
      RunEffectCommand(cell.Command, param, PlayTick, voice, cell);
    } else if (param != 0 || modulated) {
      FastTrackerEffect(cell.Param2, 0, cell.Param1, PlayTick, voice, {&cell, nullptr});
    }
  }
}

// Sets a track's volume from envelope 8 of the playing pattern, if its mask bit is on. The volume
// stays as it was when there are no points or the row lies past the last one.
void AutomateVolume(int target) {
  if (PlayPattern >= kPatternSlots) return;
  const TAutomationTarget& automation = AutomationTable[PlayPattern][target];
  if ((automation.Mask & (1u << 8)) == 0 || automation.Envelopes == nullptr) return;
  const TAutomationEnvelope& envelope = (*automation.Envelopes)[8];
  const int n = static_cast<int>(std::min<std::uint32_t>(envelope.PointCount, kAutomationPoints));
  if (n == 0) return;
  const TAutomationPoint* points = envelope.Points;
  std::uint16_t& volume = Tracks[target].Volume;
  const int row = PlayRow;
  if (row > points[n - 1].Position) return;
  if (row == points[n - 1].Position) {
    volume = points[n - 1].Value;
    return;
  }
  // The row is below the last point's position here, so k stops at n - 2 or lower and points[k +
  // 1] is valid.
  int k = n - 1;
  while (k >= 0 && points[k].Position > row) --k;
  // Before the first point the envelope holds the first point's level.
  if (k < 0) {
    volume = points[0].Value;
    return;
  }
  const double from = points[k].Value;
  const double to = points[k + 1].Value;
  // Interpolates by tick, not only by row. Between 0 at row 0 and 8000 at row 4 with 6 ticks per
  // line, row 1 tick 3 gives 9 / 24 of the way, which is 3000.
  const double numerator = double(row - points[k].Position) * TicksPerLine + PlayTick;
  double divisor = double(int{points[k + 1].Position} - int{points[k].Position}) * TicksPerLine;
  // The two positions differ by at least one row, so only a TicksPerLine of 0 leads to this.
  if (divisor == 0.0) divisor = 1.0;
  volume = static_cast<std::uint16_t>(
      std::clamp(std::lround(from + (to - from) * numerator / divisor), 0L, 65535L));
}

void AutomateVolumes() {
  if (FT2Mode) return;
  for (int t = 0; t < UsedTracks(); ++t) AutomateVolume(t);
  if (DrumsOn) {
    for (int t = kFirstDrumTrack; t < kFirstDrumTrack + kDrumTracks; ++t) AutomateVolume(t);
  }
  AutomateVolume(kMasterTrack);
}

// PlayerTick calls this while stopped too, so voices that still sound keep their modulation.
void RunVoiceModulation() {
  if (FT2Mode) return;
  for (int t = 0; t < UsedTracks(); ++t) {
    if (Tracks[t].EffectFlags & 0x100u) neighbours->ModulateTrackEffect(t);
  }
  if (DrumsOn) {
    for (int t = kFirstDrumTrack; t < kFirstDrumTrack + kDrumTracks; ++t) {
      if (Tracks[t].EffectFlags & 0x100u) neighbours->ModulateTrackEffect(t);
    }
  }
  // Covers all voices of a track, not only voice 0 that the row code plays on.
  for (int t = 0; t < UsedTracks(); ++t) {
    for (int v = 0; v < kVoicesPerTrack; ++v) {
      const TVoice& voice = TrackVoices[t].Voices[v];
      if (voice.Instrument == 0 || voice.Data == nullptr) continue;
      // An active filter envelope takes precedence, so a voice gets one filter call per tick at
      // most.
      if (InstrumentEnvelopes[voice.Instrument][kFilterEnvelope].Flags & kEnvelopeOn) {
        neighbours->FilterEnvelopeTick(t, v);
      } else if (voice.InstrumentFlags & kVoiceFilterActive) {
        neighbours->VoiceFilterTick(t, v, voice.FilterIndex);
      }
    }
  }
}

void EnterPatternOfOrder() {
  PlayPattern = OrderEntry(OrderList, PlayOrder);
  PlayDrumPattern = OrderEntry(DrumOrderList, PlayOrder);
}

// The song end: stop, or go on at the restart position. False when playback stopped.
bool ApplySongEnd() {
  // Offline renders are exempt because PlayerTick ends them by RenderEndOrder.
  if (PlayState == kPlayOffline || PlayOrder < SongLength) return true;
  if (Shell().OptionSwitch(kSwitchDoNotLoopSongs)) {
    PlayState = kPlayStopped;
    return false;
  }
  // A restart position outside the song falls back to the last order, or to 0 when the song is
  // empty.
  PlayOrder = RestartPosition < SongLength ? RestartPosition
                                           : static_cast<std::uint16_t>(std::max<int>(SongLength, 1) - 1);
  return true;
}

// Moves to the next tick and, once the row's ticks are used up, to the next row, pattern or loop
// start. With 6 ticks per line and a fine delay of 2, a row lasts 8 ticks.
void AdvancePosition() {
  if (PlayState != kPlayStopped) ++PlayTick;
  if (PlayTick < TicksPerLine + FinePatternDelay) return;
  PlayTick = 0;
  FinePatternDelay = 0;
  if (PlayState == kPlayStopped) return;

  if (PatternDelay != 0) --PatternDelay;
  if (PatternDelay == 0) {
    ++PlayRow;
    ++PlayDrumRow;
  }
  // The drum pattern may be shorter than the track pattern; it then starts over on its own.
  if (PlayDrumRow >= DrumRowCount(PlayDrumPattern)) PlayDrumRow = 0;

  const int rows = PatternRowCount(PlayPattern);
  bool loop_back = false;
  if (PlayState == kPlayLoop) {
    const int end_row = LoopEndRow != 0 ? int{LoopEndRow} : rows;
    // Tested before the ordinary pattern end, so a loop can end in the middle of a pattern.
    loop_back = PlayOrder >= LoopEndOrder && PlayRow >= end_row;
  }
  if (!loop_back) {
    if (PlayRow < rows) return;
    PlayRow = 0;
    PlayDrumRow = 0;
    // In pattern mode the order stays put and the same pattern repeats.
    if (PlayState != kPlayPattern) ++PlayOrder;
    // Catches a LoopEndRow beyond the pattern's length: with 80 in a 64-row pattern the first test
    // never matches, and the order runs past the loop end instead.
    loop_back = PlayState == kPlayLoop && PlayOrder > LoopEndOrder;
  }
  if (loop_back) {
    PlayRow = LoopStartRow;
    PlayOrder = LoopStartOrder;
  }
  // Pattern mode keeps PlayPattern as it is, since the pattern being played need not be the one
  // the order list names.
  if (ApplySongEnd() && PlayState == kPlayPattern) return;
  EnterPatternOfOrder();
}

BeatMeasurement MeasurePlayerBeat() {
  // Capped, not just cast, because 300 ticks would otherwise wrap to 44.
  return MeasureBeatFrom(PlayRow, static_cast<std::uint8_t>(std::min<int>(TicksPerLine, 255)));
}

bool PlayerTickHook() {
  return PlayerTick();
}

}  // namespace

// Returns the delay in ticks, 0..15, from the low nibble of Param1. Two of the command families
// also need the high nibble to select the note delay; kCmdSetOffsetDelay does not. A delay of 0
// counts as none, so the note plays at once.
std::uint8_t NoteDelayOf(const TPatternCell& cell) {
  const std::uint8_t low = cell.Param1 & 0x0F;
  const std::uint8_t high = cell.Param1 >> 4;
  if (cell.Command == kCmdFastTracker && cell.Param2 == kFTExtended && high == kFTENoteDelay) return low;
  if (cell.Command == kCmdImpulseTracker && cell.Param2 == kITSpecial && high == kITSNoteDelay) return low;
  if (cell.Command == kCmdSetOffsetDelay) return low;
  return 0;
}

std::uint8_t NoteDelayOf(const TXMPatternCell& cell) {
  if (cell.Effect == kFTExtended && (cell.Param >> 4) == kFTENoteDelay) return cell.Param & 0x0F;
  return 0;
}

bool HasTonePortamento(const TPatternCell& cell) {
  if (cell.Command == kCmdGlissando) return true;
  if (cell.Command == kCmdFastTracker) {
    return cell.Param2 == kFTTonePortamento || cell.Param2 == kFTTonePortaVolumeSlide;
  }
  return cell.Command == kCmdImpulseTracker && cell.Param2 == kITTonePortamento;
}

// Volume column values 0xF0..0xFF count as tone portamento too, whatever the effect is.
bool HasTonePortamento(const TXMPatternCell& cell) {
  return cell.Effect == kFTTonePortamento || cell.Effect == kFTTonePortaVolumeSlide ||
         (cell.Volume >> 4) == 0xF;
}

int PlayPatternRows() {
  return PatternRowCount(PlayPattern);
}

// Returns false only when an offline render has passed its last order; the position is then left
// untouched. While stopped it still plays preview notes, moves NextTickPosition on and runs
// modulation.
bool PlayerTick() {
  ++TicksInSpan;
  if (PlayState == kPlayOffline && PlayOrder > RenderEndOrder) return false;

  PlayPreviewNotes();

  if (PlayState != kPlayStopped) {
    if (PlayTick == 0) {
      // With 4 lines per beat this happens at rows 0, 4, 8 and so on; the zero test protects the
      // modulo.
      if (LinesPerBeat != 0 && PlayRow % LinesPerBeat == 0) UpdateHostTempo();
      FetchRow();
    }
    RefreshRowPointers();

    // The countdowns drop before anything is played, so a value set during this tick is first
    // lowered on the next one.
    for (int t = 0; t < UsedTracks(); ++t) {
      TTrackVoices& block = TrackVoices[t];
      block.Voices[0].RampLength = 0;
      block.Voices[0].RampStepLeft = 0;
      block.Voices[0].RampStepRight = 0;
      --block.NextNoteCountdown;
    }
    for (TTrackVoices& block : DrumVoices) {
      block.Voices[0].RampLength = 0;
      block.Voices[0].RampStepLeft = 0;
      block.Voices[0].RampStepRight = 0;
      --block.NextNoteCountdown;
    }

    PlayDrumTracks();
    PlayRows();
    RunTrackCommands();
    // Comes after the commands, so an envelope that applies overwrites a track volume set earlier
    // in the tick.
    AutomateVolumes();
    if (!FT2Mode) {
      if (TrackEffectsOn) neighbours->AutomateTrackEffects();
      neighbours->AutomatePluginParameters();
      neighbours->UpdateVoiceFilters();
    }
  }

  NextTickPosition += SamplesPerTick * TempoFactor;
  RunVoiceModulation();
  // Must stay last: the steps above read the position of the tick being played.
  AdvancePosition();
  return true;
}

void InstallPlayer() {
  MixCallbacks.PlayerTick = PlayerTickHook;
  MixCallbacks.MeasureBeat = MeasurePlayerBeat;
}

// Does not check row or change PlayState. A row outside the pattern just leaves RowPointer null,
// and PlayerTick then plays nothing from it.
void ResetPlayerPosition(std::uint16_t order, std::uint16_t row, std::uint16_t tick) {
  PlayOrder = order;
  EnterPatternOfOrder();
  PlayRow = row;
  PlayDrumRow = row;
  PlayTick = tick;
  PatternDelay = 0;
  FinePatternDelay = 0;
  PatternLoopSet = false;
  PatternLoopRow = 0;
  PatternLoopCount = 0;
  // A start inside a row plays the rest of that row's commands.
  FetchRow();
  RefreshRowPointers();
}

PlayerNeighbours& PlayerPeers() {
  return *neighbours;
}

// Keeps the raw pointer without taking ownership, so the object must outlive its use; null
// restores the default.
void InstallPlayerNeighbours(PlayerNeighbours* installed) {
  neighbours = installed ? installed : &default_neighbours;
}

}  // namespace sorv
