#pragma once
// Converting the whole song between module mode (7-byte cells, a pool of 256 samples) and FT2 mode (5-byte
// cells, up to 16 samples per instrument 1 to 128), in place.
//
// The conversion builds every converted pattern, sample table and data copy first, without touching the
// song; only when all of it is there does it swap it in, under the audio lock, and free what it replaced. A
// conversion that cannot get its memory leaves the song exactly as it was.
//
// What does not fit the target is left out and never written over anything else: an FT2 song with more than
// 256 samples in all keeps the first 256 in instrument order (the instruments' later entries are dropped), a
// module-mode instrument keeps its first 16 sample-list entries, and instruments above 128 lose their
// sample lists in FT2 mode.
#include <cstddef>
#include <cstdint>

#include "tracker/song/song_buffers.h"

namespace sorv {

// Where the conversion takes its blocks; tests put one in that fails on purpose.
class ModeSwitchBlocks {
 public:
  virtual ~ModeSwitchBlocks() = default;
  virtual PatternBuffer Pattern(std::size_t bytes) { return PatternBuffer::Allocate(bytes); }
  virtual SampleBlock Sample(std::size_t length) { return SampleBlock::Allocate(length); }
};

struct ModeSwitchResult {
  bool Done = false;       // false: out of memory, the song is unchanged
  bool TitleCut = false;   // the title was cut to 20 characters (to FT2 mode)
  int SamplesLeftOut = 0;  // samples or sample-list entries that did not fit the target
};

// Converts the song into FT2 mode (`to_ft2`) or module mode and sets FT2Mode, the cell layout and the
// sample header pointers; nothing happens when the song is in that mode already. The caller suspends
// playback and frees the mix buffers around it.
ModeSwitchResult ConvertModuleMode(bool to_ft2, ModeSwitchBlocks& blocks);
ModeSwitchResult ConvertModuleMode(bool to_ft2);

// The cell conversions, one cell at a time.
struct TPatternCell;
struct TXMPatternCell;
TPatternCell ModuleCellFromXM(const TXMPatternCell& cell);
TXMPatternCell XMCellFromModule(const TPatternCell& cell);

}  // namespace sorv
