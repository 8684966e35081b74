/*
 * Connects the program to MIDI ports through RtMidi, over JACK or the ALSA sequencer, with an
 * empty system when neither is usable. Device ids are positions in the last list read, and opening
 * turns an id back into a port by its name. Incoming messages are checked and packed on RtMidi's
 * callback thread, then handed to the caller's callback; outgoing ones are unpacked by the same
 * length rules. RtMidi's exceptions are turned into result codes or empty lists. One process-wide
 * system is made on demand, and a test can put another in its place.
 */
#include "platform/audio/midi.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/audio/wave_out.h"

namespace sorv::audio {

std::string NormaliseMidiName(const std::string& name) {
  std::string out;
  for (const char ch : name) {
    const bool blank = static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F || ch == ' ';
    if (blank) {
      // A blank is added just after a non-blank, so leading blanks vanish and runs shrink to one
      // space: " A", two tabs, "B " comes out as "A B" after the trim below.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += ch;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > kMidiNameChars) {
    // out[cut] is the first byte to go. If a two-byte character sits at bytes 30 and 31, out[31]
    // is a continuation byte, so the cut moves back to 30 and drops the whole character.
    std::size_t cut = kMidiNameChars;
    // Back over continuation bytes so that no character is cut in half.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}

namespace {

// Input and output share these texts; the public functions cut them to 255 characters. Unknown
// codes still get a text, with their number in it.
std::string CommonErrorText(std::uint32_t code) {
  switch (code) {
    case kMMNoError: return "The specified command was carried out.";
    case kMMError: return "Undefined external error.";
    case kMMBadDeviceId: return "A device ID has been used that is out of range for your system.";
    case kMMAllocated: return "The specified device is already in use. Wait until it is free, and then try again.";
    case kMMInvalidHandle: return "The specified device handle is invalid.";
    case kMMNoDriver: return "There is no driver installed on your system.";
    case kMMNoMemory: return "There is not enough memory available for this task. Quit one or more applications "
                             "to increase available memory, and then try again.";
    case kMMInvalidParam: return "An invalid parameter was passed to a system function.";
    case kMidiNotReady: return "The MIDI player is busy. Wait until it is free, and then try again.";
    case kMidiNoDevice: return "No MIDI port was found. Check the MIDI connections or start the sound server.";
    default: return "An unknown error has occurred (code " + std::to_string(code) + ").";
  }
}

}  // namespace

std::string MidiInErrorText(std::uint32_t code) { return CommonErrorText(code).substr(0, 255); }
std::string MidiOutErrorText(std::uint32_t code) { return CommonErrorText(code).substr(0, 255); }

std::vector<std::uint8_t> ShortMessageBytes(std::uint32_t message) {
  const std::uint8_t status = message & 0xFF;
  const std::uint8_t data1 = (message >> 8) & 0xFF;
  const std::uint8_t data2 = (message >> 16) & 0xFF;
  if (status < 0x80 || status == 0xF0 || status == 0xF7) return {};
  // One byte holds for the remaining system messages, such as 0xF8. Data bytes beyond the length
  // are ignored, not checked: 0xFF05C0 gives {0xC0, 5}, although its third byte is above 127.
  int length = 1;
  if (status < 0xF0) {
    const int kind = status >> 4;
    length = (kind == 0xC || kind == 0xD) ? 2 : 3;
  } else if (status == 0xF1 || status == 0xF3) {
    length = 2;
  } else if (status == 0xF2) {
    length = 3;
  }
  if (length >= 2 && data1 > 127) return {};
  if (length >= 3 && data2 > 127) return {};
  std::vector<std::uint8_t> bytes{status, data1, data2};
  bytes.resize(static_cast<std::size_t>(length));
  return bytes;
}

namespace {

// Tests for a server by opening a short-lived client. JackNoStartServer matters: without it the
// probe itself could launch a server and so change the answer.
bool JackServerRuns() {
  jack_status_t status{};
  jack_client_t* client = jack_client_open("sorv-midi-probe", JackNoStartServer, &status);
  if (client == nullptr) return false;
  jack_client_close(client);
  return true;
}

// Swallows RtMidi's warnings (they would go to stderr); errors still throw.
void QuietErrors(RtMidiError::Type type, const std::string&, void*) {
  // RtMidi calls an error callback in place of throwing, so real errors have to be thrown here for
  // the catch blocks to see them. The type is kept because the open methods tell MEMORY_ERROR
  // apart.
  if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) throw RtMidiError("", type);
}

// Input port whose RtMidi callback is connected for the object's whole life; Start and Stop just
// switch a flag. The flag is atomic because the caller sets it while the callback thread reads it.
class RtMidiInPort final : public MidiInPort {
 public:
  RtMidiInPort(std::unique_ptr<RtMidiIn> in, MidiInCallback callback)
      : in_(std::move(in)), callback_(std::move(callback)) {
    in_->setCallback(&RtMidiInPort::Receive, this);
  }
  ~RtMidiInPort() override {
    // Closes the gate and detaches the callback before the members it uses are destroyed.
    // Exceptions are caught since none may leave a destructor.
    started_ = false;
    try {
      in_->cancelCallback();
      in_->closePort();
    } catch (const RtMidiError&) {
    }
  }
  std::uint32_t Start() override {
    started_ = true;
    return kMMNoError;
  }
  std::uint32_t Stop() override {
    started_ = false;
    return kMMNoError;
  }

 private:
  static void Receive(double delta, std::vector<unsigned char>* message, void* user) {
    auto* self = static_cast<RtMidiInPort*>(user);
    // RtMidi gives the time since the previous message, so deltas are added up even for messages
    // that are then dropped. A dropped one at 0.5 s followed by a delivered one 0.25 s later
    // reports 750 ms if the sum began at zero.
    self->seconds_ += delta;
    if (!self->started_ || message == nullptr || message->empty() || message->size() > 3) return;
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < message->size(); ++i) packed |= std::uint32_t{(*message)[i]} << (8 * i);
    // Only complete messages: the byte count must be the one the status asks for.
    if (ShortMessageBytes(packed).size() != message->size()) return;
    self->callback_(kMidiInData, packed, static_cast<std::uint32_t>(self->seconds_ * 1000.0));
  }

  std::unique_ptr<RtMidiIn> in_;
  MidiInCallback callback_;
  std::atomic<bool> started_{false};
  double seconds_ = 0.0;  // the callback thread's alone
};

class RtMidiOutPort final : public MidiOutPort {
 public:
  explicit RtMidiOutPort(std::unique_ptr<RtMidiOut> out) : out_(std::move(out)) {}
  ~RtMidiOutPort() override {
    try {
      out_->closePort();
    } catch (const RtMidiError&) {
    }
  }
  std::uint32_t ShortMessage(std::uint32_t message) override {
    const std::vector<std::uint8_t> bytes = ShortMessageBytes(message);
    if (bytes.empty()) return kMMInvalidParam;
    return Send(bytes);
  }
  std::uint32_t Reset() override {
    // Sends two control changes per channel, 32 messages in all; channel 15 uses status 0xBF.
    // Controller 64 releases the sustain pedal before 123 turns the notes off, so the pedal
    // doesn't hold them. The first failure ends the loop and leaves the later channels untouched.
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
      const std::uint8_t status = 0xB0 | channel;
      if (const std::uint32_t error = Send({status, 64, 0}); error != kMMNoError) return error;
      if (const std::uint32_t error = Send({status, 123, 0}); error != kMMNoError) return error;
    }
    return kMMNoError;
  }

 private:
  std::uint32_t Send(const std::vector<std::uint8_t>& bytes) {
    try {
      out_->sendMessage(bytes.data(), bytes.size());
    } catch (const RtMidiError&) {
      return kMMError;
    }
    return kMMNoError;
  }
  std::unique_ptr<RtMidiOut> out_;
};

// Holds no open RtMidi client itself: each listing and each opened port makes its own. The cached
// raw names link the ids callers saw to the ports they open later.
class RtMidiSystem final : public MidiSystem {
 public:
  RtMidiSystem(RtMidi::Api api, std::string client) : api_(api), client_(std::move(client)) {}

  int InDeviceCount() override { return static_cast<int>(List(true).size()); }
  int OutDeviceCount() override { return static_cast<int>(List(false).size()); }
  bool InDeviceName(int id, std::string& name) override { return Name(true, id, name); }
  bool OutDeviceName(int id, std::string& name) override { return Name(false, id, name); }

  std::uint32_t OpenIn(int id, MidiInCallback callback, std::unique_ptr<MidiInPort>& port) override {
    port.reset();
    try {
      auto in = std::make_unique<RtMidiIn>(api_, client_);
      in->setErrorCallback(&QuietErrors);
      // Searched through the same client that opens the port, so the index fits that client's own
      // numbering.
      const int index = Find(*in, true, id);
      if (index < 0) return kMMBadDeviceId;
      // Makes RtMidi drop system exclusive, timing and active sensing messages before they reach
      // Receive.
      in->ignoreTypes(true, true, true);
      in->openPort(static_cast<unsigned>(index), "in");
      port = std::make_unique<RtMidiInPort>(std::move(in), std::move(callback));
    } catch (const RtMidiError& e) {
      return e.getType() == RtMidiError::MEMORY_ERROR ? kMMNoMemory : kMMError;
    }
    return kMMNoError;
  }

  std::uint32_t OpenOut(int id, std::unique_ptr<MidiOutPort>& port) override {
    port.reset();
    try {
      auto out = std::make_unique<RtMidiOut>(api_, client_);
      out->setErrorCallback(&QuietErrors);
      const int index = Find(*out, false, id);
      if (index < 0) return kMMBadDeviceId;
      out->openPort(static_cast<unsigned>(index), "out " + std::to_string(id));
      port = std::make_unique<RtMidiOutPort>(std::move(out));
    } catch (const RtMidiError& e) {
      return e.getType() == RtMidiError::MEMORY_ERROR ? kMMNoMemory : kMMError;
    }
    return kMMNoError;
  }

 private:
  // The raw port names the system lists now; read afresh so that ids follow what is there.
  std::vector<std::string> List(bool input) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    try {
      auto read = [&](RtMidi& probe) {
        probe.setErrorCallback(&QuietErrors);
        const unsigned count = probe.getPortCount();
        for (unsigned i = 0; i < count; ++i) names.push_back(probe.getPortName(i));
      };
      if (input) {
        RtMidiIn probe(api_, client_ + " list");
        read(probe);
      } else {
        RtMidiOut probe(api_, client_ + " list");
        read(probe);
      }
    } catch (const RtMidiError&) {
      // A failure halfway gives an empty list, not a partial one; the cache below is emptied with
      // it.
      names.clear();
    }
    (input ? in_names_ : out_names_) = names;
    return names;
  }
  bool Name(bool input, int id, std::string& name) {
    const std::vector<std::string> names = List(input);
    if (id < 0 || id >= static_cast<int>(names.size())) return false;
    name = NormaliseMidiName(names[static_cast<std::size_t>(id)]);
    return true;
  }
  // Device id `id` of the last list, found again by its name in the port's own list.
  int Find(RtMidi& port, bool input, int id) {
    // Looking up by raw name keeps an id on its port when the order changes. If the last list was
    // A, B and the client now sees C, A, B, id 1 means B and gives index 2. Normalised names would
    // not do, as they may differ from what getPortName returns.
    std::string wanted;
    {
      std::lock_guard lock(mutex_);
      const std::vector<std::string>& names = input ? in_names_ : out_names_;
      if (id >= 0 && id < static_cast<int>(names.size())) wanted = names[static_cast<std::size_t>(id)];
    }
    // Reached when nothing has been listed yet or the id lies outside the cached list. The lock
    // above has to be released by now, because List takes the same non-recursive mutex.
    if (wanted.empty()) {
      const std::vector<std::string> names = List(input);
      if (id < 0 || id >= static_cast<int>(names.size())) return -1;
      wanted = names[static_cast<std::size_t>(id)];
    }
    const unsigned count = port.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      if (port.getPortName(i) == wanted) return static_cast<int>(i);
    }
    // The port has gone since it was listed; the open methods answer kMMBadDeviceId.
    return -1;
  }

  RtMidi::Api api_;
  std::string client_;
  std::mutex mutex_;
  std::vector<std::string> in_names_;
  std::vector<std::string> out_names_;
};

// Lets callers use a MidiSystem without null checks on a machine without MIDI: counts are zero and
// opens fail with a bad id.
class EmptyMidiSystem final : public MidiSystem {
 public:
  int InDeviceCount() override { return 0; }
  int OutDeviceCount() override { return 0; }
  bool InDeviceName(int, std::string&) override { return false; }
  bool OutDeviceName(int, std::string&) override { return false; }
  std::uint32_t OpenIn(int, MidiInCallback, std::unique_ptr<MidiInPort>& port) override {
    port.reset();
    return kMMBadDeviceId;
  }
  std::uint32_t OpenOut(int, std::unique_ptr<MidiOutPort>& port) override {
    port.reset();
    return kMMBadDeviceId;
  }
};

// Guards the pointer below and also covers the creation of the default system in
// CurrentMidiSystem.
std::mutex installed_mutex;
MidiSystem* installed = nullptr;

}  // namespace

std::unique_ptr<MidiSystem> CreateSystemMidi(const std::string& client_name) {
  // The choice is made once per system object; a JACK server started later isn't picked up by an
  // existing one.
  if (JackServerRuns()) return std::make_unique<RtMidiSystem>(RtMidi::UNIX_JACK, client_name);
  if (access("/dev/snd/seq", R_OK | W_OK) == 0) {
    return std::make_unique<RtMidiSystem>(RtMidi::LINUX_ALSA, client_name);
  }
  return std::make_unique<EmptyMidiSystem>();
}

MidiSystem& CurrentMidiSystem() {
  std::lock_guard lock(installed_mutex);
  if (installed != nullptr) return *installed;
  // Created on the first call that finds nothing installed, so a test that installs its own system
  // beforehand avoids probing the real machine.
  static std::unique_ptr<MidiSystem> system = CreateSystemMidi("Sorvinaxel");
  return *system;
}

void InstallMidiSystem(MidiSystem* system) {
  std::lock_guard lock(installed_mutex);
  // Takes no ownership, and references handed out earlier by CurrentMidiSystem still point to the
  // previous system.
  installed = system;
}

}  // namespace sorv::audio
