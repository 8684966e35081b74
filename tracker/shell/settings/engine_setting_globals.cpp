/*
 * Defines the MIDI settings' storage with the values they hold before any load.
 */
#include "tracker/shell/settings/engine_setting_globals.h"

namespace sorv {

std::string MidiInDeviceName;
std::string MidiOutDeviceName;
std::array<std::int32_t, kMidiPortSlots> MidiOutDelays{};
std::array<std::uint8_t, 8> MidiRemoteKeys{85, 25, 26, 27, 28, 29, 30, 24};

}  // namespace sorv
