#pragma once
// The engine's seams filled by the MIDI unit: the voices hand notes of instruments that play an output over,
// the player's "Send MIDI CC" command sends, and the transport's start and stop flush the queue. The classes
// extend the plug-in unit's, so that the start-up installs one of each.
#include "tracker/engine/plugins/plugin_hooks.h"

namespace sorv {

class MidiVoiceNeighbours : public PluginVoiceNeighbours {
 public:
  void PlayPluginNote(TTrackVoices& voices, std::uint8_t note, std::uint8_t instrument, int volume,
                      int panning) override;
};

class MidiPlayerNeighbours : public PluginPlayerNeighbours {
 public:
  void SendInstrumentMidi(std::uint8_t instrument, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                          std::uint8_t data3) override;
};

class MidiTransportNeighbours : public TransportNeighbours {
 public:
  void ControlMidiOutput(int command, int value) override;
};

}  // namespace sorv
