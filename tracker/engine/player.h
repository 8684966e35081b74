#pragma once
// The player: one tick step (PlayerTick) that turns the pattern rows into voice activity and moves the play
// position on, run by the mix block whenever the output reaches the next tick. PlayState, NextTickPosition,
// BlockPosition, TicksInSpan, SamplesPerTick and TempoFactor live in engine_globals.h.
//
// Threads: everything here is read and written on the mixing thread inside the mix block, or by the transport
// under LockAudio.
#include <cstdint>

#include "tracker/song/song_model.h"

namespace sorv {

// ---- Play position ------------------------------------------------------------------------------------

extern std::uint16_t PlayOrder;
extern std::uint16_t PlayPattern;
extern std::uint16_t PlayDrumPattern;
extern std::uint16_t PlayRow;
// The drum pattern counts its own rows: it can be shorter or longer than the pattern beside it.
extern std::uint16_t PlayDrumRow;
extern std::uint16_t PlayTick;

// Loop mode plays from the start position to the end position; LoopEndRow 0 means the end of the pattern.
extern std::uint16_t LoopStartOrder;
extern std::uint16_t LoopEndOrder;
extern std::uint16_t LoopStartRow;
extern std::uint16_t LoopEndRow;

// The last order position an offline render plays.
extern std::uint16_t RenderEndOrder;

// The row being played (set at tick 0); nullptr when the pattern has no data or the row lies outside it.
// Module mode: a TPatternCell row; FT2 mode: a TXMPatternCell row.
extern const std::uint8_t* RowPointer;
extern const TDrumRow* DrumRowPointer;

// 0: no pattern delay; else the extra repeats of the current row plus one.
extern std::uint8_t PatternDelay;
// One pattern loop for the whole song, not one per track.
extern bool PatternLoopSet;
extern std::uint8_t PatternLoopRow;
extern std::uint8_t PatternLoopCount;

// Extra ticks of the current row (the fine pattern delay); they follow the row's last tick, so its tick-0
// and last-tick commands do not run again. Cleared when the row ends.
extern std::uint8_t FinePatternDelay;

// Option switch "Do not loop songs".
inline constexpr int kSwitchDoNotLoopSongs = 15;

// One tick step. Returns false when an offline render has passed RenderEndOrder (the mix block then goes to
// its output stage).
bool PlayerTick();

// Puts PlayerTick and the beat measurement into MixCallbacks; at start-up, before any output opens.
void InstallPlayer();

// The play position, rows, tick and row memory back to the start of `order` (pattern and drum pattern from
// the order lists), with no pattern delay or pattern loop running.
void ResetPlayerPosition(std::uint16_t order, std::uint16_t row, std::uint16_t tick);

// ---- Row tests shared with the commands ---------------------------------------------------------------

// The note delay a cell carries (0 = none).
std::uint8_t NoteDelayOf(const TPatternCell& cell);
std::uint8_t NoteDelayOf(const TXMPatternCell& cell);
bool HasTonePortamento(const TPatternCell& cell);
bool HasTonePortamento(const TXMPatternCell& cell);

// The rows of the pattern being played (at least 1 for a pattern with data).
int PlayPatternRows();

// ---- What the player reaches in units that sit beside it ----------------------------------------------

// Track effects, plug-in automation, the voice filter and MIDI output. Every method does nothing by default;
// those units install their implementation at start-up (nullptr puts the default back). Called on the mixing
// thread inside the audio lock: nothing here may block.
class PlayerNeighbours {
 public:
  virtual ~PlayerNeighbours() = default;
  virtual void AutomateTrackEffects() {}
  virtual void AutomatePluginParameters() {}
  // The per-tick voice filter update.
  virtual void UpdateVoiceFilters() {}
  // The modulation routine of the track's effect (effect flags bit 8).
  virtual void ModulateTrackEffect(int /*track*/) {}
  virtual void FilterEnvelopeTick(int /*track*/, int /*voice*/) {}
  // The voice filter tick routine of the filter index (0 low-pass, 1 high-pass).
  virtual void VoiceFilterTick(int /*track*/, int /*voice*/, std::uint8_t /*filter_index*/) {}
  // A MIDI message to the output that the instrument plays (a plug-in slot or a MIDI output device).
  virtual void SendInstrumentMidi(std::uint8_t /*instrument*/, std::uint8_t /*status*/,
                                  std::uint8_t /*data1*/, std::uint8_t /*data2*/, std::uint8_t /*data3*/) {}
  // The track effect table: the entry whose Id is `id` (0 is entry 0, "No effect") with its Flags.
  virtual bool FindTrackEffect(std::uint16_t id, std::uint8_t& index, std::uint32_t& flags) {
    index = 0;
    flags = 0;
    return id == 0;
  }
  virtual void TrackEffectDeselected(std::uint8_t /*effect*/, int /*track*/) {}
  virtual void TrackEffectSelected(std::uint8_t /*effect*/, int /*track*/) {}
  // `changed` has bit n for parameter n; 256 and above ask for a full update.
  virtual void UpdateTrackEffect(int /*track*/, std::uint32_t /*changed*/) {}
  // The per-track modulation counters and values of the track effects back to 0.
  virtual void ClearTrackEffectModulation() {}
};
PlayerNeighbours& PlayerPeers();
void InstallPlayerNeighbours(PlayerNeighbours* neighbours);

}  // namespace sorv
