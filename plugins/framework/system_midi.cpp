/*
 * Connects the framework's MIDI devices to the ports of the system. An input port's callback packs
 * messages into the ring, and begin_block empties it on the audio side; an output port passes each
 * packet straight on. MciMidiDevSelComp makes the MIDI system on first need, lists its devices and
 * owns one port in each direction. A port that is replaced goes to the retired list and is freed
 * after the manager's block count has moved on.
 */
#include "plugins/framework/system_midi.h"

#include <new>

#include "plugins/framework/midi_mgr.h"

namespace mppi {

namespace {
MidiMgr* manager_of(MidiDevSelCompInterface& c) { return c.get_owner() ? c.get_owner()->get_owner() : nullptr; }
}  // namespace

// --- input ---

MciMidiIn::MciMidiIn(sorv::audio::MidiSystem& s, int id) : system(s), device_id(id) {}

MciMidiIn::~MciMidiIn() { close(); }

int MciMidiIn::open() {
  if (handle && close() != 0) return -1;
  std::unique_ptr<sorv::audio::MidiInPort> port;
  // The callback holds a plain this, so the port must be gone before the object is; the destructor
  // sees to that through close.
  const auto callback = [this](std::uint32_t notice, std::uint32_t message, std::uint32_t millis) {
    on_message(notice, message, millis);
  };
  // Until Start succeeds the port is owned only by the local pointer, so a failure on either line
  // destroys it and leaves handle null.
  if (system.OpenIn(device_id, callback, port) != 0 || !port) return -1;
  if (port->Start() != 0) return -1;
  handle = std::move(port);
  return 0;
}

int MciMidiIn::close() {
  if (handle) {
    handle->Stop();
    // Destroying the port closes it; no callback comes after.
    handle.reset();
  }
  return 0;
}

// Runs on the system's callback thread and touches nothing but the ring. The status is the lowest
// byte: 0x00643C90 gives status 0x90, data 60 and 100. With the ring full, the message is dropped.
void MciMidiIn::on_message(std::uint32_t notice, std::uint32_t message, std::uint32_t millis) {
  if (notice != sorv::audio::kMidiInData) return;
  fifo.push({static_cast<std::int32_t>(message & 255), static_cast<std::int32_t>((message >> 8) & 255),
             static_cast<std::int32_t>((message >> 16) & 255), static_cast<std::int32_t>(millis)});
}

void MciMidiIn::begin_block() {
  prepare(0);
  Event e{};
  // Messages pushed while this loop runs are still delivered in the same block. The arrival time
  // in the event is not used.
  while (fifo.pop(e)) {
    if (receiver) receiver->set_time(0);
    parse_short_message(e.status, e.data1, e.data2);
  }
}

// --- output ---

MciMidiOut::MciMidiOut(sorv::audio::MidiSystem& s, int id) : system(s), device_id(id) {}

MciMidiOut::~MciMidiOut() { close(); }

int MciMidiOut::open() {
  // An output that is already open is kept as it is, whereas MciMidiIn::open closes its port and
  // opens anew.
  if (handle) return 0;
  if (system.OpenOut(device_id, handle) != 0 || !handle) {
    handle.reset();
    return -1;
  }
  return 0;
}

int MciMidiOut::close() {
  handle.reset();
  return 0;
}

bool MciMidiOut::send_packet(int status, int d1, int d2, int d3) {
  if (!handle) return false;
  // Packs in the order on_message unpacks: 0x90, 60, 100, 0 gives 0x00643C90. The masks keep a
  // value outside 0 to 255 from spilling into its neighbours.
  const auto message = static_cast<std::uint32_t>(status & 255) | static_cast<std::uint32_t>(d1 & 255) << 8 |
                       static_cast<std::uint32_t>(d2 & 255) << 16 | static_cast<std::uint32_t>(d3 & 255) << 24;
  return handle->ShortMessage(message) == 0;
}

// --- component ---

MciMidiDevSelComp::MciMidiDevSelComp(SystemFactory f) : factory(std::move(f)) {}

MciMidiDevSelComp::~MciMidiDevSelComp() { close(); }

// The lists are read before the components open, so whichever comes first makes the system.
void MciMidiDevSelComp::ensure_system() {
  // A factory that returned null is asked again at the next call.
  if (!system && factory) system = factory();
}

int MciMidiDevSelComp::open() {
  ensure_system();
  return 0;
}

// Frees every port at once, without the wait that retire gives, so the audio thread must not be
// inside one of them. The ports refer to the system, which stays.
void MciMidiDevSelComp::close() {
  in_port.reset();
  out_port.reset();
  free_retired(true);
}

int MciMidiDevSelComp::list_in(int) {
  ensure_system();
  if (!system || !owner) return 0;
  const int n = system->InDeviceCount();
  for (int i = 0; i < n; ++i) {
    std::string name;
    // A device unplugged while the list is read shortens it: the devices left are listed.
    if (!system->InDeviceName(i, name)) break;
    owner->add_in_name({name, 0});
  }
  return 0;
}

int MciMidiDevSelComp::list_out(int) {
  ensure_system();
  if (!system || !owner) return 0;
  const int n = system->OutDeviceCount();
  for (int i = 0; i < n; ++i) {
    std::string name;
    // A device unplugged while the list is read shortens it: the devices left are listed.
    if (!system->OutDeviceName(i, name)) break;
    owner->add_out_name({name, 0});
  }
  return 0;
}

void MciMidiDevSelComp::retire(std::unique_ptr<MidiDevInterface> port) {
  if (!port) return;
  // The system stops calling the port now; the audio thread may still be inside it until its block ends.
  if (auto* in = dynamic_cast<MciMidiIn*>(port.get())) in->close();
  MidiMgr* mgr = manager_of(*this);
  retired.push_back({std::move(port), mgr ? mgr->get_block_count() : 0});
  // Without a manager there is no block count to wait for, so everything is freed now.
  free_retired(mgr == nullptr);
}

void MciMidiDevSelComp::free_retired(bool all) {
  MidiMgr* mgr = manager_of(*this);
  const std::uint64_t now = mgr ? mgr->get_block_count() : 0;
  // A port retired at block 41 goes once the count is 42 or more. Only retire and close get here,
  // so it may wait longer, until the next port is replaced.
  std::erase_if(retired, [&](const Retired& r) { return all || now > r.block; });
}

int MciMidiDevSelComp::release_in() {
  retire(std::move(in_port));
  return 0;
}

int MciMidiDevSelComp::release_out() {
  retire(std::move(out_port));
  return 0;
}

int MciMidiDevSelComp::create_in(int index, MidiInCcMixin*& out) {
  // The old port goes even when the index turns out to belong elsewhere, so choosing a device
  // outside this component's range releases the one held here.
  release_in();
  if (!system) return 0;
  // The index counts through the joint list: with in_first 3, index 5 is local device 2. Outside
  // the range, the result is 0 and out is left untouched.
  const int local = index - in_first;
  if (local < 0 || local >= in_count) return 0;
  try {
    in_port = std::make_unique<MciMidiIn>(*system, local);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  in_port->bind(manager_of(*this));
  if (const int r = in_port->init(); r != 0) return r;
  out = in_port.get();
  return 0;
}

int MciMidiDevSelComp::create_out(int index, MidiOut4BPacketMixin*& out) {
  release_out();
  if (!system) return 0;
  const int local = index - out_first;
  if (local < 0 || local >= out_count) return 0;
  try {
    out_port = std::make_unique<MciMidiOut>(*system, local);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  out_port->bind(manager_of(*this));
  // When init fails, out is not set, but the port stays in out_port until the next release or
  // close.
  if (const int r = out_port->init(); r != 0) return r;
  out = out_port.get();
  return 0;
}

}  // namespace mppi
