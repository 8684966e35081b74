#pragma once
// The effect command table of module mode: 256 command numbers, each with a handler and a menu name. The
// player calls the handler of a cell's command at every tick of the row; the handler decides by the tick
// whether it acts. Command 0 (FastTracker effects) is dispatched by the player itself and has no entry;
// command 16 carries the Impulse Tracker letters (it_commands.h). Extensions register their own commands on
// free numbers; the built-in ones are registered last, so a built-in number keeps its command.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tracker/engine/voices.h"

namespace sorv {

// Built-in and extension handlers receive the same values: the command number, the 16-bit parameter (low
// byte first), the tick of the row, voice 0 of MixTrack and the cell.
using TEffectCommandHandler = void (*)(std::uint8_t command, std::uint16_t param, std::uint16_t tick,
                                       TVoice& voice, const TPatternCell& cell);

inline constexpr std::size_t kEffectCommandNameLength = 32;

struct TEffectCommandName {
  std::string Name;        // at most 32 characters
  std::int32_t Value = 0;  // the extension's value; 0 for the built-in commands
};

extern std::array<TEffectCommandHandler, 256> EffectCommandHandlers;
extern std::array<TEffectCommandName, 256> EffectCommandNames;

// Bit n: parameter n of some track's effect was changed by a command; the track effects window clears it
// when it redraws.
extern std::uint32_t TrackEffectParamsChanged;

void RegisterEffectCommand(std::uint8_t number, TEffectCommandHandler handler, std::string_view name,
                           std::int32_t value);
// The built-in commands, in the order of their table.
void RegisterEffectCommands();
// Every entry empty (for tests and shutdown).
void ClearEffectCommands();

// The dispatch of one cell's command: its handler when one is registered.
void RunEffectCommand(std::uint8_t command, std::uint16_t param, std::uint16_t tick, TVoice& voice,
                      const TPatternCell& cell);

}  // namespace sorv
