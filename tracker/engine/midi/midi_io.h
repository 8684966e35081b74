#pragma once
// MIDI in and out: the device lists and handles, the sends of instruments that play a plug-in slot or a MIDI
// output (notes, program changes, controllers, all-notes-off), the queue thread that sends port messages in
// step with the audio, and the input callback that turns the chosen input's notes into note entry and remote
// functions of the pattern window.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/midi.h"

namespace sorv {

struct TVoice;
struct TMidiQueueEntry;
class TMIDIThread;

inline constexpr int kMidiPortSlots = 64;
inline constexpr int kMidiRemoteFunctions = 8;
inline constexpr std::uint16_t kNoProgramSent = 0xFFFF;

// Pattern window messages: a note entered (posted), the entry done, a remote function.
inline constexpr std::uint32_t kPatternMidiNote = 0x401;
inline constexpr std::uint32_t kPatternMidiNoteDone = 0x402;
inline constexpr std::uint32_t kPatternMidiRemote = 0x403;

// ---- Devices and settings ----

extern int MidiInDeviceCount;
extern int MidiOutDeviceCount;
// The chosen MIDI input and output, by device name (at most 31 characters).
extern std::string MidiInDeviceName;
extern std::string MidiOutDeviceName;
extern std::unique_ptr<audio::MidiInPort> MidiInHandle;
extern std::array<std::unique_ptr<audio::MidiOutPort>, kMidiPortSlots> MidiOutHandles;
extern bool MidiOn;
// Delay in milliseconds per MIDI output.
extern std::array<std::int32_t, kMidiPortSlots> MidiOutDelays;
extern std::array<std::array<std::uint16_t, 16>, kMidiPortSlots> LastProgramSent;
// The MIDI keys of the eight remote functions: "Edit", "Play", "Play pattern", "Play loop", "Stop", "Add -1",
// "Add +1", "Pause/Restart".
extern std::array<std::uint8_t, kMidiRemoteFunctions> MidiRemoteKeys;
extern std::unique_ptr<TMIDIThread> MIDIThread;

// What the MIDI unit reaches in the windows and the shell; every default does nothing (no pattern window, no
// options dialog). nullptr puts the default back.
struct MidiEntryState {
  bool FollowPlay = false;
  bool FinerQuantization = false;  // option switch 26
  std::uint16_t CursorRow = 0;
  std::uint8_t CursorTrack = 0;
  std::uint8_t Octave = 3;
};
class MidiNeighbours {
 public:
  virtual ~MidiNeighbours() = default;
  virtual bool PatternWindowExists() { return false; }
  virtual bool OptionsDialogExists() { return false; }
  virtual bool OptionsDialogActive() { return false; }
  // The options dialog's note (its MIDI key assignment), posted to it.
  virtual void SendOptionsDialogNote(std::uint8_t /*note*/) {}
  // Posted to the pattern window's thread: the input callback never waits for a window.
  virtual void PostPatternMessage(std::uint32_t /*message*/, std::uint32_t /*wparam*/, std::uint32_t /*lparam*/) {}
  // Read from the input callback's thread without a lock.
  virtual MidiEntryState EntryState() { return {}; }
  // A message box without owner, warning icon.
  virtual void ShowWarning(const std::string& /*caption*/, const std::string& /*text*/) {}
  virtual void DebugOutput(const std::string& /*text*/) {}
};
MidiNeighbours& MidiPeers();
void InstallMidiNeighbours(MidiNeighbours* neighbours);

// Start-up: the device counts, and the names of devices 0 where the settings name none.
void EnumerateMidiDevices();
void OpenMidiDevices(bool show_boxes);
void CloseMidiDevices();
void ShowMidiInError(std::uint32_t code, bool show_box);
void ShowMidiOutError(std::uint32_t code, bool show_box);

// ---- Sending (the mixing thread, inside the mix block) ----

void SendMidiEvent(std::uint8_t instrument, std::int16_t target, std::uint8_t status, std::uint8_t data1,
                   std::uint8_t data2, std::uint8_t data3);
void PlayPluginNote(std::uint8_t instrument, std::uint8_t note, TVoice& voice, int volume, int panning);
void SendInstrumentMidi(std::uint8_t instrument, bool add_channel, std::uint8_t status, std::uint8_t data1,
                        std::uint8_t data2, std::uint8_t data3);
void SendProgramChange(std::uint8_t instrument);
void AllNotesOff(std::uint8_t instrument, std::uint8_t channel);
void ControlMidiOutput(int action, int value);
// The queue thread's send of one due entry (under MidiLock).
void SendQueuedMidi(const TMidiQueueEntry& entry);
// The due time of a message queued now for the port.
std::uint32_t MidiDueTime(int port);

// The input callback.
void MidiInProc(std::uint32_t notice, std::uint32_t message, std::uint32_t millis);

}  // namespace sorv
