#pragma once
// The FastTracker 2 effect set (effects 0 to 33, written 0-9 and A-Z) and, in FT2 mode, the XM volume
// column. Module mode reaches it through command 0 (effect in the parameter's high byte, no volume column);
// FT2 mode calls it for every cell with a volume column, an effect or a parameter.
#include <cstdint>

#include "tracker/engine/voices.h"

namespace sorv {

// The cell the effect came from: exactly one of the two is set.
struct FastTrackerCell {
  const TPatternCell* Module = nullptr;
  const TXMPatternCell* XM = nullptr;

  std::uint8_t Note() const { return Module ? Module->Note : XM ? XM->Note : 0; }
  std::uint8_t VolumeByte() const { return Module ? Module->Volume : XM ? XM->Volume : 0; }
};

// Runs the volume column command (FT2 mode), then the effect.
void FastTrackerEffect(std::uint8_t effect, std::uint8_t volume_column, std::uint8_t param,
                       std::uint16_t tick, TVoice& voice, const FastTrackerCell& cell);

}  // namespace sorv
