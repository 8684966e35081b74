/*
 * Gives the MIDI tests a world without hardware: fake ports, a clock that moves only when a test
 * moves it, and a neighbour object that writes down what the unit asks of the windows around it.
 * Each test acts through the engine's globals, then reads back what reached a port, the plug-in
 * slot's event block or the neighbour. The due times of queued messages follow the virtual clock,
 * while the queue thread itself runs in real time. So a test advances the clock first and then
 * polls for the thread's result. The globals outlive a test, which is why set-up writes them all
 * afresh.
 */
#pragma once
// A clean MIDI unit around the fake ports and a virtual clock: instrument 1 plays port 0 on channel 3,
// instrument 2 plays plug-in slot 0, whose plug-in is present and active.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/fake_midi.h"
#include "platform/audio/wave_out.h"
#include "platform/system/clock.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/midi/midi_io.h"
#include "tracker/engine/midi/midi_thread.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_buffers.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/vst_host.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv::midi_tests {

// Stands in for the pattern window and the options dialog. Calls arrive from the input callback's
// thread and from the queue thread, so the log is guarded by the mutex. The flags and the entry
// state are read without it, so set them before a message can arrive.
class RecordingMidiNeighbours : public MidiNeighbours {
 public:
  bool PatternWindowExists() override { return pattern; }
  bool OptionsDialogExists() override { return options; }
  bool OptionsDialogActive() override { return options_active; }
  void SendOptionsDialogNote(std::uint8_t note) override { Add("options " + std::to_string(note)); }
  void PostPatternMessage(std::uint32_t m, std::uint32_t w, std::uint32_t l) override { Add(Text("post", m, w, l)); }
  MidiEntryState EntryState() override { return state; }
  void ShowWarning(const std::string& caption, const std::string& text) override { Add(caption + ": " + text); }
  void DebugOutput(const std::string& text) override { Add("debug " + text); }

  // Set-up does not call this, so a test that loops over cases must do it itself, or one case's
  // calls show up in the next.
  void Reset() {
    std::lock_guard lock(mutex);
    calls.clear();
    pattern = options = true;
    options_active = false;
    state = {};
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }

  bool pattern = true, options = true, options_active = false;
  MidiEntryState state;

 private:
  // The message number is printed unpadded and both parameters as eight upper-case hex digits, so
  // 0x401 with 0x31050C03 and 0x64 gives "post 401 31050C03 00000064".
  static std::string Text(const char* kind, std::uint32_t m, std::uint32_t w, std::uint32_t l) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s %X %08X %08X", kind, m, w, l);
    return buffer;
  }
  void Add(const std::string& call) {
    std::lock_guard lock(mutex);
    calls.push_back(call);
  }
  std::mutex mutex;
  std::vector<std::string> calls;
};

class MidiFixture : public ::testing::Test {
 protected:
  // The fake system and the neighbours must be installed before the devices are enumerated and
  // opened, since both steps go through them. The log is cleared last, so that tests count only
  // their own messages.
  void SetUp() override {
    CreateAudioLocks();
    audio::InstallMidiSystem(&fake);
    fake.Outputs = {"Port A", "Port B"};
    fake.Clock = [this] { return clock.Milliseconds(); };
    InstallMidiNeighbours(&peers);
    MidiInDeviceName.clear();
    MidiOutDeviceName.clear();
    MidiOutDelays.fill(0);
    PlayState = kPlayStopped;
    ASIOPairCount = 0;
    for (int i = 1; i <= 2; ++i) {
      Instruments[i] = TInstrument{};
      Instruments[i].KindFlags = kInstrumentPlaysOutput;
      // Channels count from 0 here, so 2 is channel 3 and a note-on has status 0x92.
      Instruments[i].MidiChannel = 2;
      Instruments[i].OutputVolume = 128;
      Instruments[i].MidiProgram = 5;
      InstrumentOn[i] = true;
    }
    // A negative output names a port, -1 being port 0; zero and above name a plug-in slot.
    Instruments[1].Output = -1;
    Instruments[2].Output = 0;
    PluginSlots[0].Plugin = std::make_unique<TVSTPlugin>();
    PluginSlots[0].Plugin->Active = true;
    PluginSlots[0].Events.reset();
    PluginCount = 1;
    EnumerateMidiDevices();
    OpenMidiDevices(false);
    fake.ClearSent();
  }
  // The devices close while the fake is still installed, because closing them calls into it.
  void TearDown() override {
    CloseMidiDevices();
    PluginSlots[0].Events.reset();
    PluginSlots[0].Plugin.reset();
    PluginCount = 0;
    PlayState = kPlayStopped;
    InstallMidiNeighbours(nullptr);
    audio::InstallMidiSystem(nullptr);
  }

  // Port 0's messages, resets left out.
  std::vector<std::uint32_t> PortMessages(int port = 0) {
    std::vector<std::uint32_t> out;
    for (const audio::FakeMidiSent& s : fake.Sent(port)) {
      if (s.Message != audio::FakeMidi::kReset) out.push_back(s.Message);
    }
    return out;
  }
  std::vector<std::uint32_t> SlotMessages() {
    std::vector<std::uint32_t> out;
    // No event block exists until something is sent to the slot, and that counts as no messages.
    if (!PluginSlots[0].Events) return out;
    const TPluginEventBlock& block = PluginSlots[0].Events->Block;
    for (int i = 0; i < block.numEvents; ++i) {
      const auto* e = reinterpret_cast<const VstMidiEvent*>(block.events[i]);
      // The data bytes are signed chars, so each is made unsigned first; otherwise a status such
      // as 0x92 would extend its sign over the upper bytes.
      out.push_back(static_cast<std::uint8_t>(e->midiData[0]) | static_cast<std::uint8_t>(e->midiData[1]) << 8 |
                    static_cast<std::uint8_t>(e->midiData[2]) << 16);
    }
    return out;
  }
  // Waits (real time) until the queue thread has sent `count` messages to the port.
  bool WaitForSent(std::size_t count, int port = 0) {
    // Gives up after 2000 sleeps of a millisecond, so a message that never comes fails the test
    // instead of hanging it.
    for (int i = 0; i < 2000; ++i) {
      if (PortMessages(port).size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // The order of these members matters: the installed clock refers to the virtual one, so it must
  // be built after it and destroyed before it.
  VirtualClock clock;
  ScopedEngineClock installed_clock{clock};
  audio::FakeMidi fake;
  RecordingMidiNeighbours peers;
};

}  // namespace sorv::midi_tests
