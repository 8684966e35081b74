#pragma once
// Values the program settings fill that belong to the output devices, the ASIO unit, the MIDI ports and the
// plug-in slots. They are those units' values; they are declared here until the units that use them declare
// them themselves.
#include <array>
#include <cstdint>
#include <string>

// The three VST folders, VSTPluginFolders, belong to the plug-in slots.
#include "tracker/engine/plugins/plugin_slots.h"

namespace sorv {

inline constexpr int kMidiPortSlots = 64;
inline constexpr int kASIOOutputSlots = 64;
inline constexpr int kVSTFolderCount = static_cast<int>(std::tuple_size_v<decltype(VSTPluginFolders)>);

// The chosen sound output, MIDI input and MIDI output, by device name (at most 31 characters).
extern std::string OutputDeviceName;
extern std::string MidiInDeviceName;
extern std::string MidiOutDeviceName;
// Delay in milliseconds per MIDI output.
extern std::array<std::int32_t, kMidiPortSlots> MidiOutDelays;
// Used ASIO output channels, -1 on, 0 off; channels 0 and 1 are on from the start.
extern std::array<std::int32_t, kASIOOutputSlots> ASIOOutputSwitches;
// The MIDI keys of the eight remote functions: "Edit", "Play", "Play pattern", "Play loop", "Stop", "Add -1",
// "Add +1", "Pause/Restart".
extern std::array<std::uint8_t, 8> MidiRemoteKeys;

// Output device switches of "WaveOutOptions".
extern bool UseCallbackThread;
extern bool UseDirectSound;
extern bool MinimumDelay;
extern bool AccurateDevice;

}  // namespace sorv
