#pragma once
// The system's MIDI ports (JACK MIDI or the ALSA sequencer, through platform/audio) as MIDI devices: the
// input queues complete short messages in a single-producer single-consumer ring on the system's callback
// thread and parses them at the start of the next audio block; the output sends each packet at once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/midi.h"
#include "plugins/framework/midi.h"
#include "plugins/framework/midi_devices.h"

namespace basic {

// One producer thread writes, one consumer thread reads; each index is written only by its own side, and an
// event is stored before the write index moves past it. Holds capacity - 1 events.
template <class T>
class LockFreeRingFifo {
 public:
  explicit LockFreeRingFifo(int capacity) : events(static_cast<std::size_t>(capacity)) {}
  bool push(const T& e) {
    const int w = write.load(std::memory_order_relaxed);
    const int next = (w + 1) % size();
    if (next == read.load(std::memory_order_acquire)) return false;  // full: the newest is dropped
    events[static_cast<std::size_t>(w)] = e;
    write.store(next, std::memory_order_release);
    return true;
  }
  bool pop(T& e) {
    const int r = read.load(std::memory_order_relaxed);
    if (r == write.load(std::memory_order_acquire)) return false;
    e = events[static_cast<std::size_t>(r)];
    read.store((r + 1) % size(), std::memory_order_release);
    return true;
  }
  int size() const { return static_cast<int>(events.size()); }

 private:
  std::vector<T> events;
  std::atomic<int> write{0};
  std::atomic<int> read{0};
};

}  // namespace basic

namespace mppi {

class MciMidiIn : public MidiInCcMixin {
 public:
  struct Event {
    std::int32_t status, data1, data2, time;
  };
  static constexpr int kRingCapacity = 4000;
  MciMidiIn(sorv::audio::MidiSystem& system, int device_id);
  ~MciMidiIn() override;
  int open() override;
  int close() override;
  // Delivers the queued messages, all at the block's first frame.
  void begin_block() override;
  void end_block() override {}
  void apply_controller(std::int32_t key, int value14) override { resolve_and_apply(key, value14); }
  // What the system's callback does with one message; public for tests that play the callback thread.
  void on_message(std::uint32_t notice, std::uint32_t message, std::uint32_t millis);

 private:
  sorv::audio::MidiSystem& system;
  int device_id;
  basic::LockFreeRingFifo<Event> fifo{kRingCapacity};
  std::unique_ptr<sorv::audio::MidiInPort> handle;
};

class MciMidiOut : public MidiOut4BPacketMixin {
 public:
  MciMidiOut(sorv::audio::MidiSystem& system, int device_id);
  ~MciMidiOut() override;
  int open() override;
  int close() override;
  void begin_block() override {}
  void end_block() override {}
  bool send_packet(int status, int data1, int data2, int data3) override;

 private:
  sorv::audio::MidiSystem& system;
  int device_id;
  std::unique_ptr<sorv::audio::MidiOutPort> handle;
};

class MciMidiDevSelComp : public MidiDevSelCompInterface {
 public:
  using SystemFactory = std::function<std::unique_ptr<sorv::audio::MidiSystem>()>;
  // The system is made when the component opens (each plug-in instance is a MIDI client of its own).
  explicit MciMidiDevSelComp(SystemFactory factory);
  ~MciMidiDevSelComp() override;
  int open() override;
  void close() override;
  int list_in(int first) override;
  int list_out(int first) override;
  int create_in(int index, MidiInCcMixin*& out) override;
  int create_out(int index, MidiOut4BPacketMixin*& out) override;
  int release_in() override;
  int release_out() override;
  sorv::audio::MidiSystem* get_system() const { return system.get(); }
  // Replaced ports not yet freed (they wait for the audio thread to pass a block boundary).
  int get_nbr_retired() const { return static_cast<int>(retired.size()); }

 private:
  struct Retired {
    std::unique_ptr<MidiDevInterface> port;
    std::uint64_t block;
  };
  void ensure_system();
  void retire(std::unique_ptr<MidiDevInterface> port);
  void free_retired(bool all);

  SystemFactory factory;
  std::unique_ptr<sorv::audio::MidiSystem> system;
  std::unique_ptr<MciMidiIn> in_port;
  std::unique_ptr<MciMidiOut> out_port;
  std::vector<Retired> retired;
};

}  // namespace mppi
