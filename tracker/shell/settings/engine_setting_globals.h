#pragma once
// Values the program settings fill that belong to other units. The MIDI ports' values are declared here
// until the MIDI unit declares them itself; the others come from their owners' headers.
#include <array>
#include <cstdint>
#include <string>

// The output device's name and switches and the ASIO outputs belong to the sound output; the three VST folders,
// VSTPluginFolders, to the plug-in slots.
#include "tracker/engine/output/asio_output.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/plugins/plugin_slots.h"

namespace sorv {

inline constexpr int kMidiPortSlots = 64;
inline constexpr int kASIOOutputSlots = kMaxASIOOutputs;
inline constexpr int kVSTFolderCount = static_cast<int>(std::tuple_size_v<decltype(VSTPluginFolders)>);

// The chosen MIDI input and output, by device name (at most 31 characters).
extern std::string MidiInDeviceName;
extern std::string MidiOutDeviceName;
// Delay in milliseconds per MIDI output.
extern std::array<std::int32_t, kMidiPortSlots> MidiOutDelays;
// The MIDI keys of the eight remote functions: "Edit", "Play", "Play pattern", "Play loop", "Stop", "Add -1",
// "Add +1", "Pause/Restart".
extern std::array<std::uint8_t, 8> MidiRemoteKeys;

}  // namespace sorv
