#pragma once
// Command 16 ("Impulse Tracker effect") of the effect command table: the high parameter byte is the letter
// (A = 1 .. Z = 26), the low byte the letter's parameter; S dispatches again on its parameter's high nibble.
#include <cstdint>

#include "tracker/engine/voices.h"

namespace sorv {

void ImpulseTrackerCommand(std::uint8_t command, std::uint16_t param, std::uint16_t tick, TVoice& voice,
                           const TPatternCell& cell);

}  // namespace sorv
