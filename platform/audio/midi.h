#pragma once
// MIDI ports: numbered input and output devices with product names, complete short messages in on the
// system's callback thread, short messages and a reset out. The result codes are the system's own (the wave
// family's codes plus the MIDI ones). Every MidiSystem object is a client of its own, so several parts of one
// process (the tracker, a plug-in) may hold ports at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorv::audio {

// The input callback's data notice; the parameter holds status in bits 0-7, data 1 in 8-15, data 2 in 16-23.
inline constexpr std::uint32_t kMidiInData = 0x3C3;
inline constexpr std::size_t kMidiNameChars = 31;

// MIDI result codes beside the wave family's (kMMNoError, kMMBadDeviceId, ...).
inline constexpr std::uint32_t kMidiNotReady = 67;
inline constexpr std::uint32_t kMidiNoDevice = 68;

// A device name as the lists give it: control characters become spaces, runs of spaces one, no space at
// either end, and at most 31 bytes without cutting a UTF-8 sequence.
std::string NormaliseMidiName(const std::string& name);
// The system's text for a result code, at most 255 characters.
std::string MidiInErrorText(std::uint32_t code);
std::string MidiOutErrorText(std::uint32_t code);
// The packed short message's bytes in order (1 to 3), or empty when it is not one that can be sent: no status
// byte first, a data byte above 127, or a system exclusive or its end.
std::vector<std::uint8_t> ShortMessageBytes(std::uint32_t message);

// Called with (kMidiInData, packed message, milliseconds since the input started) on the callback thread.
using MidiInCallback = std::function<void(std::uint32_t notice, std::uint32_t message, std::uint32_t millis)>;

class MidiInPort {
 public:
  virtual ~MidiInPort() = default;
  // Messages reach the callback only between Start and Stop.
  virtual std::uint32_t Start() = 0;
  virtual std::uint32_t Stop() = 0;
};

class MidiOutPort {
 public:
  virtual ~MidiOutPort() = default;
  virtual std::uint32_t ShortMessage(std::uint32_t message) = 0;
  // Sustain off, all notes off on every channel.
  virtual std::uint32_t Reset() = 0;
};

class MidiSystem {
 public:
  virtual ~MidiSystem() = default;
  virtual int InDeviceCount() = 0;
  virtual int OutDeviceCount() = 0;
  // Normalised names; false for an id outside the list.
  virtual bool InDeviceName(int id, std::string& name) = 0;
  virtual bool OutDeviceName(int id, std::string& name) = 0;
  virtual std::uint32_t OpenIn(int id, MidiInCallback callback, std::unique_ptr<MidiInPort>& port) = 0;
  virtual std::uint32_t OpenOut(int id, std::unique_ptr<MidiOutPort>& port) = 0;
};

// A new client over JACK MIDI when a JACK server runs, else the ALSA sequencer when the machine has one, else
// a system without devices. `client_name` is how the ports are shown to other programs.
std::unique_ptr<MidiSystem> CreateSystemMidi(const std::string& client_name);

// The process's MIDI system for the tracker: the system's (created on first use) unless a test installed
// another. nullptr brings back the system's. The installed system must outlive its installation.
MidiSystem& CurrentMidiSystem();
void InstallMidiSystem(MidiSystem* system);

}  // namespace sorv::audio
