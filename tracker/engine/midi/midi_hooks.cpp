/*
 * Forwards the engine's MIDI seams to the free functions of the MIDI unit, adapting the arguments
 * where the signatures differ. No state is kept here.
 */
#include "tracker/engine/midi/midi_hooks.h"

#include "tracker/engine/midi/midi_io.h"

namespace sorv {

void MidiVoiceNeighbours::PlayPluginNote(TTrackVoices& voices, std::uint8_t note, std::uint8_t instrument,
                                         int volume, int panning) {
  // The qualified name is needed because the method hides the free function. The track's first
  // voice holds the note.
  sorv::PlayPluginNote(instrument, note, voices.Voices[0], volume, panning);
}

// The command has put the instrument's channel into the status already.
void MidiPlayerNeighbours::SendInstrumentMidi(std::uint8_t instrument, std::uint8_t status, std::uint8_t data1,
                                              std::uint8_t data2, std::uint8_t data3) {
  sorv::SendInstrumentMidi(instrument, false, status, data1, data2, data3);
}

void MidiTransportNeighbours::ControlMidiOutput(int command, int value) {
  sorv::ControlMidiOutput(command, value);
}

}  // namespace sorv
