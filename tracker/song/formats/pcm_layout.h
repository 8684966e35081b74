#pragma once
// Checks shared by the PCM sample file readers: the layouts that the song keeps, and loops kept inside the
// sample.
#include <cstdint>

#include "tracker/song/sample_slot.h"

namespace sorv {

// 8 or 16 bits, one or two channels.
inline bool IsStoredLayout(int bits, int channels) {
  return (bits == 8 || bits == 16) && (channels == 1 || channels == 2);
}

// A loop that reaches past the last frame ends there; one that is then empty is off.
inline void KeepLoopInside(SampleShape& shape) {
  if (shape.LoopType == 0) return;
  if (shape.LoopEnd > shape.Frames) shape.LoopEnd = shape.Frames;
  if (shape.LoopStart >= shape.LoopEnd) {
    shape.LoopType = 0;
    shape.LoopStart = 0;
    shape.LoopEnd = 0;
  }
}

}  // namespace sorv
