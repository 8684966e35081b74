#pragma once
// Removing what a module does not use, as functions on the song model: patterns that no order position
// plays, instruments that no played pattern names, samples that no remaining instrument reaches, silence at
// the end of samples and sample data after the end of a loop. Each step works in the song's current mode
// (FT2Mode) and leaves what it keeps untouched. The clean-up dialog runs them in this order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tracker/song/song_model.h"

namespace sorv {

// The length in bytes up to and including the last frame with a non-zero byte, never less than one frame
// (nor more than `length`); a frame size of 0 gives 0.
std::uint32_t TrimmedLength(const std::uint8_t* data, std::size_t frame_size, std::uint32_t length);

// Used flags of one run. Samples: module mode by pool number 0-255, FT2 mode by (instrument - 1) x 16 + slot.
struct CleanupMarks {
  std::array<bool, kPatternSlots> Patterns{};
  std::array<bool, 256> Instruments{};
  std::array<bool, kXMInstrumentSlots * kXMSamplesPerInstrument> Samples{};
};

struct CleanupChoice {
  bool Patterns = true;
  bool Instruments = true;
  bool Samples = true;
  bool Silences = false;
  bool Loops = false;
};

// Marks the patterns that the order positions 0 .. SongLength - 1 name (every pattern when `on` is false)
// and frees the others, under the audio lock so that the player never reads a freed row.
void CleanupPatterns(CleanupMarks& marks, bool on);
// Marks the instruments named by the cells of the marked patterns (every instrument when `on` is false) and
// clears the others that are in use.
void CleanupInstruments(CleanupMarks& marks, bool on);
// Marks the samples that the kept instruments' note maps (and, with drums on, the drum sample map) reach
// (every sample when `on` is false) and takes the others out of the song.
void CleanupSamples(CleanupMarks& marks, bool on);
// Cuts the silence at the end of every sample.
void TrimSampleSilences();
// Cuts every looped sample 32 frames after its loop end.
void CutAfterLoops();

// The steps in order, with the instrument list rebuilt afterwards.
void RunCleanup(const CleanupChoice& choice);

}  // namespace sorv
