/*
 * Carries MIDI between the VST host and the framework's device layer. Incoming events are unpacked
 * and given to the message parser with their frame offset. Outgoing packets collect in one of two
 * preallocated blocks until end_block sends them to the host and switches blocks. The component at
 * the end offers both directions as devices and enables each one when it is created.
 */
#include "plugins/framework/vst2_midi.h"

#include <cstddef>
#include <cstring>

#include "plugins/framework/vst2_plugin.h"

namespace mppi {

void Vst2MidiIn::receive_event(const VstMidiEvent& e) {
  if (receiver) receiver->set_time(e.deltaFrames);
  // The detune byte is signed hundredths, so -50 becomes -0.5. The explicit signed char is needed
  // because plain char may be unsigned.
  parse_short_message(static_cast<unsigned char>(e.midiData[0]), static_cast<unsigned char>(e.midiData[1]),
                      static_cast<unsigned char>(e.midiData[2]), static_cast<float>(static_cast<signed char>(e.detune)) * 0.01f);
}

int Vst2MidiOut::open() {
  for (Block& b : blocks) {
    b.events.assign(static_cast<std::size_t>(capacity), VstMidiEvent{});
    b.header.assign(offsetof(VstEvents, events) + sizeof(VstEvent*) * static_cast<std::size_t>(capacity), 0);
  }
  fill = {0, 0};
  return 0;
}

// Returns false when the block is full or open has not sized it yet. The header stores the address
// of the event's element, so events must not be resized while a block is being filled. The count
// is updated with each packet, which keeps the header ready to send.
bool Vst2MidiOut::send_packet(int status, int d1, int d2, int d3) {
  Block& b = blocks[static_cast<std::size_t>(current)];
  int& n = fill[static_cast<std::size_t>(current)];
  if (n >= capacity || b.events.size() < static_cast<std::size_t>(capacity)) return false;
  VstMidiEvent& e = b.events[static_cast<std::size_t>(n)];
  e = VstMidiEvent{};
  e.type = kVstMidiType;
  e.byteSize = static_cast<std::int32_t>(sizeof(VstMidiEvent));
  e.deltaFrames = 0;
  e.midiData[0] = static_cast<char>(status);
  e.midiData[1] = static_cast<char>(d1);
  e.midiData[2] = static_cast<char>(d2);
  e.midiData[3] = static_cast<char>(d3);
  VstEvent* pointer = reinterpret_cast<VstEvent*>(&e);
  std::memcpy(b.header.data() + offsetof(VstEvents, events) + sizeof(VstEvent*) * static_cast<std::size_t>(n),
              &pointer, sizeof pointer);
  ++n;
  const std::int32_t count = n;
  std::memcpy(b.header.data() + offsetof(VstEvents, numEvents), &count, sizeof count);
  return true;
}

// The block just sent stays untouched while the other one fills, and is emptied only when its turn
// comes again. With the output disabled the collected events are dropped.
void Vst2MidiOut::end_block() {
  Block& b = blocks[static_cast<std::size_t>(current)];
  if (enabled.load() && fill[static_cast<std::size_t>(current)] > 0 && plugin)
    plugin->sendVstEventsToHost(reinterpret_cast<VstEvents*>(b.header.data()));
  current = 1 - current;
  Block& next = blocks[static_cast<std::size_t>(current)];
  fill[static_cast<std::size_t>(current)] = 0;
  if (!next.header.empty()) {
    const std::int32_t zero = 0;
    std::memcpy(next.header.data() + offsetof(VstEvents, numEvents), &zero, sizeof zero);
  }
}

void Vst2MidiDevSelComp::on_attach(Vst2Plugin* p) {
  midi_in.attach(p);
  midi_out.attach(p);
  if (owner && owner->get_owner()) {
    midi_in.bind(owner->get_owner());
    midi_out.bind(owner->get_owner());
  }
}

int Vst2MidiDevSelComp::open() {
  if (owner && owner->get_owner()) {
    midi_in.bind(owner->get_owner());
    midi_out.bind(owner->get_owner());
  }
  midi_in.init();
  if (const int r = midi_in.open(); r != 0) return r;
  return midi_out.open();
}

void Vst2MidiDevSelComp::close() {
  midi_out.disable();
  midi_in.disable();
  midi_out.close();
  midi_in.close();
}

int Vst2MidiDevSelComp::list_in(int) {
  if (owner) owner->add_in_name({kVstMidiInName, 0});
  return 0;
}

int Vst2MidiDevSelComp::list_out(int) {
  if (owner) owner->add_out_name({kVstMidiOutName, 0});
  return 0;
}

int Vst2MidiDevSelComp::create_in(int, MidiInCcMixin*& out) {
  midi_in.enable();
  out = &midi_in;
  return 0;
}

int Vst2MidiDevSelComp::create_out(int, MidiOut4BPacketMixin*& out) {
  midi_out.enable();
  out = &midi_out;
  return 0;
}

}  // namespace mppi
