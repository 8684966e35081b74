/*
 * Declares the bridge between VST events and the framework's MIDI devices. A component base stores
 * the plug-in pointer, and the input, the output and the device component build on it. The device
 * component owns both devices and passes the plug-in and the bound owner on to them. Each device
 * has an atomic switch, set on creation and cleared on release, that decides whether its events
 * pass.
 */
#pragma once
// The host's VST event stream as one MIDI input device and one MIDI output device.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/vst2/vst2_abi.h"
#include "plugins/framework/midi.h"
#include "plugins/framework/midi_devices.h"

namespace mppi {

class Vst2Plugin;

constexpr const char* kVstMidiInName = "VST MIDI In interface";
constexpr const char* kVstMidiOutName = "VST MIDI Out interface";

class Vst2Component {
 public:
  virtual ~Vst2Component() = default;
  virtual void on_attach(Vst2Plugin*) {}
  // Stores the pointer before calling on_attach, so an override can already use plugin.
  void attach(Vst2Plugin* p) {
    plugin = p;
    on_attach(p);
  }

 protected:
  Vst2Plugin* plugin = nullptr;
};

class Vst2MidiIn : public MidiInCcMixin, public Vst2Component {
 public:
  int open() override { return 0; }
  int close() override { return 0; }
  void begin_block() override {}
  void end_block() override {}
  int enable() {
    active.store(true);
    return 0;
  }
  int disable() {
    active.store(false);
    return 0;
  }
  bool is_active() const { return active.load(); }
  void receive_event(const VstMidiEvent& e);
  void apply_controller(std::int32_t key, int value14) override { resolve_and_apply(key, value14); }

 private:
  std::atomic<bool> active{false};
};

class Vst2MidiOut : public MidiOut4BPacketMixin, public Vst2Component {
 public:
  // Packets one block can hold; send_packet refuses further ones instead of allocating during
  // audio processing.
  static constexpr int kCapacity = 1024;
  int open() override;
  int close() override { return 0; }
  void begin_block() override {}
  // Hands the block's events to the host, then fills the other block.
  void end_block() override;
  bool send_packet(int status, int data1, int data2, int data3) override;
  void enable() { enabled.store(true); }
  void disable() { enabled.store(false); }
  bool is_enabled() const { return enabled.load(); }
  int get_fill() const { return fill[static_cast<std::size_t>(current)]; }

 private:
  // One VstEvents structure with its storage. The pointers in header refer to elements of events,
  // so the two must be sized together and events must not reallocate afterwards.
  struct Block {
    std::vector<VstMidiEvent> events;
    // The VstEvents header: count, reserved, then one 8-byte pointer per event from offset 16.
    std::vector<std::uint8_t> header;
  };
  std::array<Block, 2> blocks;
  int current = 0;
  int capacity = kCapacity;
  std::atomic<bool> enabled{false};
  // fill[i] counts the events in blocks[i]; current selects the pair being filled.
  std::array<int, 2> fill{0, 0};
};

class Vst2MidiDevSelComp : public MidiDevSelCompInterface, public Vst2Component {
 public:
  void on_attach(Vst2Plugin* p) override;
  int open() override;
  void close() override;
  int list_in(int first) override;
  int list_out(int first) override;
  int create_in(int index, MidiInCcMixin*& out) override;
  int create_out(int index, MidiOut4BPacketMixin*& out) override;
  int release_in() override { return midi_in.disable(); }
  int release_out() override {
    midi_out.disable();
    return 0;
  }
  Vst2MidiIn& get_midi_in() { return midi_in; }
  Vst2MidiOut& get_midi_out() { return midi_out; }

 private:
  Vst2MidiIn midi_in;
  Vst2MidiOut midi_out;
};

}  // namespace mppi
