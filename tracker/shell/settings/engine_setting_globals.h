#pragma once
// Values the program settings fill that belong to other units; each comes from its owner's header.
// The MIDI device names, delays and remote keys belong to the MIDI unit; the output device's name and switches
// and the ASIO outputs to the sound output; the three VST folders, VSTPluginFolders, to the plug-in slots.
#include "tracker/engine/midi/midi_io.h"
#include "tracker/engine/output/asio_output.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/plugins/plugin_slots.h"

