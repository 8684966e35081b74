/*
 * Carries notes and controllers from the player to plug-in slots or MIDI output ports, and turns
 * incoming MIDI notes into pattern entry. Outgoing messages pass through SendMidiEvent: a target
 * of 0 or more is a plug-in slot, a negative one a port. Port messages go out at once while the
 * song is stopped; otherwise they wait in MIDIThread's ring until their due time and come back
 * through SendQueuedMidi. Port handles are used under MidiLockGuard and the thread pointer changes
 * under the audio lock; where both are needed, the audio lock is taken first.
 */
#include "tracker/engine/midi/midi_io.h"

#include <cmath>

#include "platform/audio/wave_out.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/midi/midi_thread.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_buffers.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/player.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/vst_host.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {

int MidiInDeviceCount = 0;
int MidiOutDeviceCount = 0;
std::string MidiInDeviceName;
std::string MidiOutDeviceName;
std::unique_ptr<audio::MidiInPort> MidiInHandle;
std::array<std::unique_ptr<audio::MidiOutPort>, kMidiPortSlots> MidiOutHandles;
bool MidiOn = false;
std::array<std::int32_t, kMidiPortSlots> MidiOutDelays{};
// The start value lies outside the program range 0 to 127, so the first note on a port and channel
// sends its program change.
std::array<std::array<std::uint16_t, 16>, kMidiPortSlots> LastProgramSent = [] {
  std::array<std::array<std::uint16_t, 16>, kMidiPortSlots> all{};
  for (auto& port : all) port.fill(kNoProgramSent);
  return all;
}();
// Stored as pattern notes, eleven below the MIDI key: 25 answers to key 36. An entry of 0 matches
// no key.
std::array<std::uint8_t, kMidiRemoteFunctions> MidiRemoteKeys{85, 25, 26, 27, 28, 29, 30, 24};
std::unique_ptr<TMIDIThread> MIDIThread;

namespace {

MidiNeighbours default_neighbours;
MidiNeighbours* neighbours = &default_neighbours;

constexpr std::uint8_t kNoteOffNote = 97;
// As the volume of a note-off, 128 names no key, just as 0 does.
constexpr std::uint8_t kNoValue = 128;

// Plug-in slots count up from 0 and ports count down from -1.
bool IsSlot(std::int16_t target) { return target >= 0; }

bool ActiveSlot(std::int16_t slot) {
  // The range test comes first, since an instrument's output number is used here as an index into
  // PluginSlots.
  if (slot < 0 || slot >= PluginCount) return false;
  const TVSTPlugin* plugin = PluginSlots[static_cast<std::size_t>(slot)].Plugin.get();
  return plugin != nullptr && plugin->Active;
}

// Port p of a target; one past the devices or the handles is port 0.
int PortOf(std::int16_t target) {
  // Expects a negative target: -1 is port 0 and -3 is port 2, which becomes port 0 when there are
  // only two devices.
  const int p = -target - 1;
  return (p >= MidiOutDeviceCount || p >= kMidiPortSlots) ? 0 : p;
}

void Truncate31(std::string& name) {
  if (name.size() > audio::kMidiNameChars) name.resize(audio::kMidiNameChars);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

MidiNeighbours& MidiPeers() { return *neighbours; }
void InstallMidiNeighbours(MidiNeighbours* installed) {
  // The pointer is never null, so users of MidiPeers need no check.
  neighbours = installed != nullptr ? installed : &default_neighbours;
}

// ---- Devices ----

void EnumerateMidiDevices() {
  audio::MidiSystem& system = audio::CurrentMidiSystem();
  MidiInDeviceCount = system.InDeviceCount();
  std::string name;
  if (MidiInDeviceCount > 0 && MidiInDeviceName.empty() && system.InDeviceName(0, name)) {
    MidiInDeviceName = name;
    Truncate31(MidiInDeviceName);
  }
  MidiOutDeviceCount = system.OutDeviceCount();
  if (MidiOutDeviceCount > 0 && MidiOutDeviceName.empty() && system.OutDeviceName(0, name)) {
    MidiOutDeviceName = name;
    Truncate31(MidiOutDeviceName);
  }
}

void ShowMidiInError(std::uint32_t code, bool show_box) {
  const std::string text = audio::MidiInErrorText(code);
  if (show_box) MidiPeers().ShowWarning("Sorvinaxel - MIDI In", text);
  else MidiPeers().DebugOutput(text);
}

void ShowMidiOutError(std::uint32_t code, bool show_box) {
  const std::string text = audio::MidiOutErrorText(code);
  if (show_box) MidiPeers().ShowWarning("Sorvinaxel - MIDI Out", text);
  else MidiPeers().DebugOutput(text);
}

// Needs the counts and names from EnumerateMidiDevices. Opens the first input whose name matches
// and the outputs by device number, so a handle's index is its port number; an output that fails
// leaves its entry null and the others still open.
void OpenMidiDevices(bool show_boxes) {
  try {
    MidiLockGuard lock;
    audio::MidiSystem& system = audio::CurrentMidiSystem();
    MidiInHandle.reset();
    for (int id = 0; id < MidiInDeviceCount; ++id) {
      std::string name;
      if (!system.InDeviceName(id, name) || !SameNameIgnoringCase(name, MidiInDeviceName)) continue;
      std::unique_ptr<audio::MidiInPort> port;
      std::uint32_t error = system.OpenIn(id, MidiInProc, port);
      if (error == audio::kMMNoError) {
        error = port->Start();
        MidiInHandle = std::move(port);
      }
      if (error != audio::kMMNoError) ShowMidiInError(error, show_boxes);
      else MidiOn = true;
      break;
    }
    for (auto& handle : MidiOutHandles) handle.reset();
    for (int id = 0; id < std::min(MidiOutDeviceCount, kMidiPortSlots); ++id) {
      std::unique_ptr<audio::MidiOutPort> port;
      const std::uint32_t error = system.OpenOut(id, port);
      if (error != audio::kMMNoError) {
        ShowMidiOutError(error, show_boxes);
        continue;
      }
      MidiOutHandles[static_cast<std::size_t>(id)] = std::move(port);
      MidiOn = true;
    }
  } catch (...) {
  }
  // Runs after the MIDI lock's scope has ended, since it takes the audio lock, and SendMidiEvent
  // takes the two in the order audio, then MIDI. Being outside the try block, it starts the queue
  // thread even if opening threw.
  ControlMidiOutput(1, 1);
}

void CloseMidiDevices() {
  // The order matters: notes are silenced while the handles are still open, and the queue thread
  // is ended before the MIDI lock is taken, because ending it waits for a thread that may itself
  // be waiting for that lock.
  AllNotesOff(0, 0);
  ControlMidiOutput(1, 0);
  MidiLockGuard lock;
  MidiOn = false;
  if (MidiInHandle) {
    MidiInHandle->Stop();
    MidiInHandle.reset();
  }
  for (auto& handle : MidiOutHandles) handle.reset();
}

// ---- Sending ----

std::uint32_t MidiDueTime(int port) {
  // Latency and MasterWritePos are both in frames and become milliseconds after MixStartTime. At
  // 48000 Hz, 256 + 224 frames give 10 ms.
  std::int64_t latency = 0;
  if (ASIOPairCount >= 1) {
    latency = ASIOBufferFrames;
  } else if (BytesPerFrame != 0) {
    const bool direct_sound = OutputDeviceName.rfind(kDirectSoundPrefix, 0) == 0;
    // DirectSound without MinimumDelay counts the whole buffer less one block. With 16384 buffer
    // bytes, 4096 block bytes and 4 bytes per frame that is 3072 frames; the other cases count one
    // block.
    const std::int64_t bytes = direct_sound && !MinimumDelay ? BufferBytes - BlockBytes : BlockBytes;
    latency = bytes / BytesPerFrame;
  }
  const double ahead =
      MixRate > 0 ? static_cast<double>((latency + MasterWritePos) * 1000) / static_cast<double>(MixRate) : 0.0;
  // A negative port delay turns into a large unsigned number, and the wrapping sum then moves the
  // due time earlier as wanted.
  return MixStartTime + static_cast<std::uint32_t>(std::lround(ahead)) +
         static_cast<std::uint32_t>(MidiOutDelays[static_cast<std::size_t>(port)]);
}

void SendMidiEvent(std::uint8_t instrument, std::int16_t target, std::uint8_t status, std::uint8_t data1,
                   std::uint8_t data2, std::uint8_t data3) {
  // A data byte above 127 would be read as a status byte by whatever receives it.
  if (data1 > 127 || data2 > 127) return;
  // Held to the end, so that ControlMidiOutput can't take MIDIThread away between the test below
  // and Enqueue.
  AudioLockGuard audio;
  if (IsSlot(target)) {
    // Instrument 0 stands for no instrument, as in AllNotesOff, and is sent without detune.
    const std::int8_t detune = instrument != 0 ? Instruments[instrument].OutputFineTune : 0;
    QueuePluginMidiEvent(target, status, data1, data2, detune);
    return;
  }
  const int port = PortOf(target);
  // Offline rendering sends nothing to ports, while the plug-in slots above still get their
  // events.
  if (!MIDIThread || PlayState == kPlayOffline) return;
  if (PlayState == kPlayStopped) {
    MidiLockGuard lock;
    if (auto& handle = MidiOutHandles[static_cast<std::size_t>(port)]) {
      // The status is the lowest byte: 0x90, 60, 100 becomes 0x643C90.
      handle->ShortMessage(status | std::uint32_t{data1} << 8 | std::uint32_t{data2} << 16);
    }
    return;
  }
  MIDIThread->Enqueue(MidiDueTime(port), static_cast<std::int16_t>(port), status, data1, data2, data3);
}

void SendQueuedMidi(const TMidiQueueEntry& entry) {
  const int port = entry.Port >= 0 && entry.Port < kMidiPortSlots ? entry.Port : 0;
  auto& handle = MidiOutHandles[static_cast<std::size_t>(port)];
  if (!handle) return;
  const std::uint32_t message = entry.Message[0] | std::uint32_t{entry.Message[1]} << 8 |
                                std::uint32_t{entry.Message[2]} << 16 | std::uint32_t{entry.Message[3]} << 24;
  const std::uint32_t error = handle->ShortMessage(message);
  if (error == audio::kMMNoError) return;
  // Reported as debug output, not in a box, because a box would hold up the queue thread.
  ShowMidiOutError(error, false);
  // Dropping the dead handle makes later entries for this port return at the test above instead of
  // failing again.
  if (error == audio::kMMInvalidHandle) handle.reset();
}

void SendProgramChange(std::uint8_t instrument) {
  if (instrument == 0) return;
  const TInstrument& ins = Instruments[instrument];
  if (IsSlot(ins.Output) && !ActiveSlot(ins.Output)) return;
  const std::uint8_t channel = ins.MidiChannel & 0x0F;
  SendMidiEvent(instrument, ins.Output, 0xC0 | channel, ins.MidiProgram, 0, 0);
  // Remembered for ports only, so that PlayPluginNote can skip repeats; AllNotesOff forgets it.
  if (!IsSlot(ins.Output)) LastProgramSent[static_cast<std::size_t>(PortOf(ins.Output))][channel] = ins.MidiProgram;
}

// A note-off releases a key and clears the voice's note. Any other note releases the voice's old
// key, refills the voice, then sends program change, note-on and panning in that order, so that
// the note starts with the right program.
void PlayPluginNote(std::uint8_t instrument, std::uint8_t note, TVoice& voice, int volume, int panning) {
  const TInstrument& ins = Instruments[instrument];
  const std::uint8_t channel = ins.MidiChannel & 0x0F;
  const std::int16_t out = ins.Output;
  if (IsSlot(out) && !ActiveSlot(out)) return;
  if (note == kNoteOffNote) {
    // The volume of a note-off can name the key to release: 49 without transpose releases MIDI key
    // 60. Otherwise the voice's note is used, which already includes the transpose.
    const std::uint8_t key = (volume != 0 && volume != kNoValue)
                                 ? static_cast<std::uint8_t>(volume + ins.OutputTranspose)
                                 : voice.Note;
    if (key != 0) SendMidiEvent(instrument, out, 0x80 | channel, static_cast<std::uint8_t>(key + 11), 127, 0);
    voice.Note = 0;
    return;
  }
  int velocity = volume;
  if (instrument != 0) {
    // An OutputVolume of 128 leaves the volume as it is; 64 turns 100 into 50.
    velocity = (volume * ins.OutputVolume) >> 7;
    note = static_cast<std::uint8_t>(note + ins.OutputTranspose);
  }
  // Without the cap SendMidiEvent would discard the whole note-on, as it rejects data bytes above
  // 127.
  if (velocity > 127) velocity = 127;
  // Tested after the note-off branch, so an instrument that is switched off can still release its
  // key.
  if (!InstrumentOn[instrument]) return;
  // With a low byte of 1 the old key rings on. The release must come before the voice is cleared,
  // as it needs the old note.
  if ((ins.NewNoteActions & 0xFF) != 1 && voice.Note != 0) {
    SendMidiEvent(instrument, out, 0x80 | channel, static_cast<std::uint8_t>(voice.Note + 11), 127, 0);
  }
  voice = TVoice{};
  voice.Instrument = instrument;
  voice.Panning = 128;
  voice.Note = note;
  voice.StepInteger = 1;
  voice.NewNoteAction = static_cast<std::uint8_t>(ins.NewNoteActions);
  voice.DuplicateCheck = static_cast<std::uint8_t>(ins.NewNoteActions);
  voice.InstrumentFlags = ins.KindFlags;
  if (!IsSlot(out) && ins.MidiProgram != LastProgramSent[static_cast<std::size_t>(PortOf(out))][channel]) {
    SendProgramChange(instrument);
  }
  SendMidiEvent(instrument, out, 0x90 | channel, static_cast<std::uint8_t>(note + 11),
                static_cast<std::uint8_t>(velocity), 0);
  // Halves the range 0 to 255 to the controller's 0 to 127: 128 gives 64, the centre.
  const std::uint8_t pan = panning == 255 ? 127 : static_cast<std::uint8_t>((panning & 0xFF) / 2);
  SendMidiEvent(instrument, out, 0xB0 | channel, 10, pan, 0);
}

void SendInstrumentMidi(std::uint8_t instrument, bool add_channel, std::uint8_t status, std::uint8_t data1,
                        std::uint8_t data2, std::uint8_t data3) {
  if (instrument == 0) return;
  const TInstrument& ins = Instruments[instrument];
  if (add_channel) status = static_cast<std::uint8_t>(status | (ins.MidiChannel & 0x0F));
  SendMidiEvent(instrument, ins.Output, status, data1, data2, data3);
}

void AllNotesOff(std::uint8_t instrument, std::uint8_t channel) {
  int first = 0;
  int last = -1;
  if (instrument != 0) {
    const std::int16_t out = Instruments[instrument].Output;
    if (IsSlot(out) && (out >= PluginCount || !PluginSlots[static_cast<std::size_t>(out)].Plugin)) return;
    first = last = out;
  } else {
    for (auto& port : LastProgramSent) port.fill(kNoProgramSent);
    // Targets run from the last port up to the last plug-in: two outputs and three plug-ins give
    // -2 to 2.
    first = -std::min(MidiOutDeviceCount, kMidiPortSlots);
    last = PluginCount - 1;
  }
  int low_channel = 0;
  int high_channel = 15;
  // Channels count from 1 here; 0 or anything above 16 keeps all sixteen.
  if (channel >= 1 && channel <= 16) low_channel = high_channel = channel - 1;
  for (int target = first; target <= last; ++target) {
    if (target < 0) {
      MidiLockGuard lock;
      if (auto& handle = MidiOutHandles[static_cast<std::size_t>(PortOf(static_cast<std::int16_t>(target)))]) {
        // A reset acts on the whole port, so the channel range applies to plug-in slots only.
        handle->Reset();
      }
      continue;
    }
    if (!ActiveSlot(static_cast<std::int16_t>(target))) continue;
    for (int c = low_channel; c <= high_channel; ++c) {
      // Controller 123 releases the notes, and 120 also cuts sound that is still fading.
      SendMidiEvent(0, static_cast<std::int16_t>(target), static_cast<std::uint8_t>(0xB0 | c), 123, 0, 0);
      SendMidiEvent(0, static_cast<std::int16_t>(target), static_cast<std::uint8_t>(0xB0 | c), 120, 0, 0);
    }
  }
}

// Action 0 silences everything, and with value 0 also drops the queued messages. Action 1 starts
// the queue thread for a nonzero value, keeping one that runs, and ends it for 0.
void ControlMidiOutput(int action, int value) {
  if (action == 0) {
    // Asked for before AllNotesOff, because the queue thread may hold the MIDI lock while it waits
    // for a due time, and the flush makes it let go.
    if (value == 0 && MIDIThread) MIDIThread->SetPaused(0);
    AllNotesOff(0, 0);
  } else if (action == 1) {
    // The mixing thread reads MIDIThread under the audio lock; the old thread ends outside it, so that the
    // lock is not held while waiting for the thread.
    std::unique_ptr<TMIDIThread> ended;
    if (value != 0) {
      if (!MIDIThread) {
        auto made = std::make_unique<TMIDIThread>();
        AudioLockGuard audio;
        MIDIThread = std::move(made);
      }
    } else {
      AudioLockGuard audio;
      ended = std::move(MIDIThread);
    }
  }
}

// ---- Input ----

void MidiInProc(std::uint32_t notice, std::uint32_t message, std::uint32_t) {
  if (notice != audio::kMidiInData) return;
  MidiNeighbours& peers = MidiPeers();
  const MidiEntryState state = peers.EntryState();
  std::uint8_t row = 0;
  std::uint8_t tick = 0;
  // While the song plays and the window follows it, notes land on the playing row; otherwise they
  // land on the cursor row.
  if (PlayState != kPlayStopped && state.FollowPlay) {
    row = static_cast<std::uint8_t>(PlayRow);
    tick = state.FinerQuantization ? static_cast<std::uint8_t>(PlayTick) : 0;
  } else {
    row = static_cast<std::uint8_t>(state.CursorRow);
  }
  const std::uint8_t status = message & 0xFF;
  const std::uint8_t data1 = (message >> 8) & 0xFF;
  const std::uint8_t data2 = (message >> 16) & 0xFF;
  // Statuses from 0xD0 up (channel pressure, pitch bend, system messages) are ignored.
  if (!peers.PatternWindowExists() || !peers.OptionsDialogExists() || (status >> 4) >= 0xD) return;
  // MIDI key 60 becomes note 49. Keys below 11 wrap to values above 96, which the range tests
  // reject.
  std::uint8_t note = static_cast<std::uint8_t>(data1 - 11);
  if (peers.OptionsDialogActive()) {
    if (data1 != 11 && note < 97) peers.SendOptionsDialogNote(note);
    return;
  }
  const int kind = status >> 4;
  // Track 1, row 2, pattern 0 give 0x010200; the note goes into the byte above.
  const std::uint32_t place = std::uint32_t{state.CursorTrack} << 16 | std::uint32_t{row} << 8 | (CurPattern & 0xFF);
  // Octave 3 leaves the note alone and each octave above or below shifts it by 12. A result below
  // 0 wraps and fails the range test.
  const auto shifted = [&] { return static_cast<std::uint8_t>(note + (state.Octave - 3) * 12); };
  if (kind == 9 && data2 != 0) {
    bool remote = false;
    for (int i = 0; i < kMidiRemoteFunctions; ++i) {
      // Compared before the octave shift, so the remote keys stay put when the octave changes. A
      // key given to several functions runs each.
      if (MidiRemoteKeys[static_cast<std::size_t>(i)] != 0 && MidiRemoteKeys[static_cast<std::size_t>(i)] == note) {
        peers.PostPatternMessage(kPatternMidiRemote, static_cast<std::uint32_t>(i), 0);
        remote = true;
      }
    }
    if (remote) return;
    note = shifted();
    if (note == 0 || note > 96) return;
    std::uint32_t lparam = data2;
    // The tick travels in the upper half: tick 3 gives 0xD30E there, above the velocity.
    if (tick != 0) lparam |= 0x0Eu << 16 | std::uint32_t{static_cast<std::uint8_t>(0xD0 | tick)} << 24;
    peers.PostPatternMessage(kPatternMidiNote, std::uint32_t{note} << 24 | place, lparam);
    peers.PostPatternMessage(kPatternMidiNoteDone, 0, 0);
  } else if (kind == 8 || kind == 9) {
    // Key 11 is note 0, which would match the unassigned entries.
    if (data1 != 11) {
      for (const std::uint8_t key : MidiRemoteKeys) {
        // The press of a remote key entered no note, so its release must not enter one either.
        if (key == note) return;
      }
    }
    note = shifted();
    if (note == 0 || note > 96) return;
    // Adding 128 marks a release: note 49 is sent as 177 (0xB1).
    peers.PostPatternMessage(kPatternMidiNote, std::uint32_t{static_cast<std::uint8_t>(note + 128)} << 24 | place, 0);
  }
}

}  // namespace sorv
