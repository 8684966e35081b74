/*
 * Checks the way from a pattern note or a controller to the bytes that leave on a port or land in
 * a plug-in slot's event block. With the song stopped, port messages go out at once and can be
 * compared directly. While it plays, they wait in a ring until their due time, and a separate
 * thread sends them. The later tests therefore move the virtual clock and poll that thread. The
 * rest covers the due-time sums, flushing, a port that fails, and the opening and naming of
 * devices.
 */
#include <functional>

#include "tracker/engine/midi/tests/midi_fixture.h"

namespace sorv::midi_tests {
namespace {

using Messages = std::vector<std::uint32_t>;

// Packs the bytes as the port log and SlotMessages do, status lowest: Msg(0xC2, 5) is 0x05C2.
// Messages with two bytes leave the third at zero.
constexpr std::uint32_t Msg(std::uint8_t status, std::uint8_t d1, std::uint8_t d2 = 0) {
  return status | std::uint32_t{d1} << 8 | std::uint32_t{d2} << 16;
}

// Port instrument 1 (channel 3, program 5) and slot instrument 2, with the song stopped so that port messages
// go out at once.
TEST_F(MidiFixture, InstrumentSendsFollowTheirOutputs) {
  // Each row prepares the globals, acts on an empty voice and states the whole traffic on both
  // sides, so a message on the wrong side fails as well.
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<void(TVoice&)> act;
    // Pattern note 49 is key 60, so a key is the note plus 11, plus any transpose: 40 + 11 + 2 =
    // 53. Velocity is volume times output volume over 128, rounded down and capped: 32 * 255 / 128
    // gives 63, and 128 * 255 / 128 stops at 127. Pan is halved, 128 giving 64 and 255 giving 127.
    // For a note-off, volume 128 means that none was given.
    Messages port;
    Messages slot;
    // The voice keeps the transposed note, not the key: 90 + 40 = 130, even though its key, 141,
    // is too high to send. A release leaves 0, and a note that is refused leaves the old value.
    std::uint8_t voice_note;  // the voice's Note afterwards
  } cases[] = {
      {"first note: program, note-on at the velocity, centre pan", [] {},
       [](TVoice& v) { PlayPluginNote(1, 49, v, 100, 128); },
       {Msg(0xC2, 5), Msg(0x92, 60, 100), Msg(0xB2, 10, 64)}, {}, 49},
      {"note-off without a volume releases the voice's key", [] {},
       [](TVoice& v) { PlayPluginNote(1, 49, v, 100, 128); PlayPluginNote(1, 97, v, 128, 128); },
       {Msg(0xC2, 5), Msg(0x92, 60, 100), Msg(0xB2, 10, 64), Msg(0x82, 60, 127)}, {}, 0},
      {"note-off with a volume releases that key plus the transpose", [] { Instruments[1].OutputTranspose = 2; },
       [](TVoice& v) { PlayPluginNote(1, 97, v, 40, 128); },
       {Msg(0x82, 53, 127)}, {}, 0},
      {"note-off of an empty voice sends nothing", [] {},
       [](TVoice& v) { PlayPluginNote(1, 97, v, 128, 128); }, {}, {}, 0},
      {"a second note releases the first", [] {},
       [](TVoice& v) { PlayPluginNote(1, 49, v, 100, 255); PlayPluginNote(1, 51, v, 100, 0); },
       {Msg(0xC2, 5), Msg(0x92, 60, 100), Msg(0xB2, 10, 127), Msg(0x82, 60, 127), Msg(0x92, 62, 100),
        Msg(0xB2, 10, 0)}, {}, 51},
      {"continue keeps the first note sounding", [] { Instruments[1].NewNoteActions = 1; },
       [](TVoice& v) { PlayPluginNote(1, 49, v, 100, 128); PlayPluginNote(1, 51, v, 100, 128); },
       {Msg(0xC2, 5), Msg(0x92, 60, 100), Msg(0xB2, 10, 64), Msg(0x92, 62, 100), Msg(0xB2, 10, 64)}, {}, 51},
      {"velocity scales with the output volume and stops at 127", [] { Instruments[1].OutputVolume = 255; },
       [](TVoice& v) { PlayPluginNote(1, 49, v, 32, 128); PlayPluginNote(1, 49, v, 128, 128); },
       {Msg(0xC2, 5), Msg(0x92, 60, 63), Msg(0xB2, 10, 64), Msg(0x82, 60, 127), Msg(0x92, 60, 127),
        Msg(0xB2, 10, 64)}, {}, 49},
      {"a key transposed past 127 is never sent", [] { Instruments[1].OutputTranspose = 40; },
       [](TVoice& v) { PlayPluginNote(1, 90, v, 100, 128); },
       {Msg(0xC2, 5), Msg(0xB2, 10, 64)}, {}, 130},
      {"an instrument switched off only releases", [] { InstrumentOn[1] = false; },
       [](TVoice& v) { v.Note = 20; PlayPluginNote(1, 49, v, 100, 128); }, {}, {}, 20},
      {"slot: notes go to the event block with no program change", [] {},
       [](TVoice& v) { PlayPluginNote(2, 49, v, 100, 128); }, {}, {Msg(0x92, 60, 100), Msg(0xB2, 10, 64)}, 49},
      {"slot without a plug-in: nothing, voice untouched", [] { PluginSlots[0].Plugin.reset(); },
       [](TVoice& v) { v.Note = 33; PlayPluginNote(2, 49, v, 100, 128); }, {}, {}, 33},
      {"slot switched off: nothing", [] { PluginSlots[0].Plugin->Active = false; },
       [](TVoice& v) { v.Note = 33; PlayPluginNote(2, 49, v, 100, 128); }, {}, {}, 33},
      {"slot at PluginCount: nothing", [] { Instruments[2].Output = 1; },
       [](TVoice& v) { SendInstrumentMidi(2, true, 0xB0, 7, 100, 0); (void)v; }, {}, {}, 0},
      {"a port past the devices is port 0", [] { Instruments[1].Output = -3; },
       [](TVoice&) { SendInstrumentMidi(1, true, 0xB0, 7, 100, 0); }, {Msg(0xB2, 7, 100)}, {}, 0},
      {"a port past the 64 handles is port 0", [] { Instruments[1].Output = -200; MidiOutDeviceCount = 300; },
       [](TVoice&) { SendInstrumentMidi(1, true, 0xB0, 7, 100, 0); }, {Msg(0xB2, 7, 100)}, {}, 0},
      {"controller bytes above 127 are never sent", [] {},
       [](TVoice&) { SendInstrumentMidi(1, true, 0xB0, 200, 1, 0); SendInstrumentMidi(2, true, 0xB0, 1, 128, 0); },
       {}, {}, 0},
      {"program once per port and channel, again after all notes off",
       [] { PluginSlots[0].Plugin->Active = false; },
       [](TVoice& v) {
         PlayPluginNote(1, 49, v, 100, 128);
         PlayPluginNote(1, 97, v, 128, 128);
         PlayPluginNote(1, 49, v, 100, 128);
         PlayPluginNote(1, 97, v, 128, 128);
         // This makes the unit forget which programs it has sent, so the next note sends 0xC2
         // again, while the second note above went without. The port reset it causes is left out
         // by PortMessages.
         AllNotesOff(0, 0);
         PlayPluginNote(1, 49, v, 100, 128);
       },
       {Msg(0xC2, 5), Msg(0x92, 60, 100), Msg(0xB2, 10, 64), Msg(0x82, 60, 127), Msg(0x92, 60, 100),
        Msg(0xB2, 10, 64), Msg(0x82, 60, 127), Msg(0xC2, 5), Msg(0x92, 60, 100), Msg(0xB2, 10, 64)},
       {}, 49},
      {"offline rendering sends nothing to ports", [] { PlayState = kPlayOffline; },
       [](TVoice& v) { PlayPluginNote(1, 49, v, 100, 128); }, {}, {}, 49},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The memory of sent programs belongs to the unit and not to the voice; without a new set-up
    // the first note of a later case would lack its program change.
    TearDown();
    SetUp();
    c.setup();
    TVoice voice{};
    c.act(voice);
    EXPECT_EQ(PortMessages(), c.port);
    EXPECT_EQ(SlotMessages(), c.slot);
    EXPECT_EQ(voice.Note, c.voice_note);
  }
}

TEST_F(MidiFixture, NoteOnSetsUpTheVoiceAndTheSlotGetsTheFineTune) {
  Instruments[2].OutputFineTune = -7;
  // Two actions share this value. The voice is expected to take the low byte, 2, and not the 3
  // above it.
  Instruments[2].NewNoteActions = 0x0302;
  TVoice voice{};
  // The voice starts out dirty, so the checks below prove that the note-on clears these fields and
  // does not merely find them empty.
  voice.Volume = 999;
  voice.Data = &voice;
  PlayPluginNote(2, 49, voice, 100, 128);
  EXPECT_EQ(voice.Data, nullptr);
  EXPECT_EQ(voice.Volume, 0);
  EXPECT_EQ(voice.Instrument, 2);
  EXPECT_EQ(voice.Panning, 128);
  EXPECT_EQ(voice.StepInteger, 1);
  EXPECT_EQ(voice.NewNoteAction, 2);
  EXPECT_EQ(voice.InstrumentFlags, kInstrumentPlaysOutput);
  // A slot gets no program change, so its first event is the note-on, and that is where the fine
  // tune travels.
  const auto* event = reinterpret_cast<const VstMidiEvent*>(PluginSlots[0].Events->Block.events[0]);
  EXPECT_EQ(event->detune, -7);
  // A VST event's size leaves out its own type and size fields: 32 bytes less 8.
  EXPECT_EQ(event->byteSize, 24);
}

TEST_F(MidiFixture, TheSlotBlockHoldsAHundredAndTwentyEightEvents) {
  for (int i = 0; i < 129; ++i) SendMidiEvent(2, 0, 0xB0, 1, static_cast<std::uint8_t>(i), 0);
  const Messages got = SlotMessages();
  ASSERT_EQ(got.size(), 128u);
  EXPECT_EQ(got.back(), Msg(0xB0, 1, 127));
}

TEST_F(MidiFixture, AllNotesOffResetsPortsAndSilencesActiveSlots) {
  // The first argument 0 covers ports and slots. The channel counts from 1 here, so 5 gives status
  // 0xB4, with controller 123 before 120.
  AllNotesOff(0, 5);
  EXPECT_EQ(fake.Sent(0).size(), 1u);
  EXPECT_EQ(fake.Sent(0)[0].Message, audio::FakeMidi::kReset);
  EXPECT_EQ(fake.Sent(1).size(), 1u);
  EXPECT_EQ(SlotMessages(), (Messages{Msg(0xB4, 123), Msg(0xB4, 120)}));
  PluginSlots[0].Events.reset();
  // With 2 only the slots are silenced, and the port's count stays at one. Channel 0 means all
  // sixteen, at two controllers each: 32 events.
  AllNotesOff(2, 0);
  EXPECT_EQ(SlotMessages().size(), 32u);
  EXPECT_EQ(fake.Sent(0).size(), 1u);
}

// The due time is the start of the mix plus the output's lead in whole milliseconds, rounded down,
// plus the port's own delay. The last row gives 1000 + 12 + 20 = 1032. No device is opened, as the
// sum reads only globals.
TEST(MidiDueTimes, AddTheOutputsLeadAndThePortDelay) {
  struct Case {
    const char* name;
    std::int32_t pairs, asio_frames;
    std::string device;
    bool minimum_delay;
    std::int32_t write_pos, delay;
    std::uint32_t expected;
  } cases[] = {
      // 256 frames at 48 kHz: 5.33 ms.
      {"ASIO", 1, 256, "ASIO: x", false, 0, 0, 1005},
      // 2205 bytes of 4-byte frames: 551 frames (12.49 ms), + 24 = 575 = 13.04 ms.
      {"wave out", 0, 0, "Speakers", false, 24, 0, 1013},
      {"DirectSound, minimum delay", 0, 0, "DX: Primary", true, 0, 0, 1012},
      // 4 x 2205 - 2205 bytes = 1653 frames = 37.48 ms.
      {"DirectSound", 0, 0, "DX: Primary", false, 0, 0, 1037},
      {"port delay", 0, 0, "Speakers", false, 0, 20, 1032},
  };
  const std::int32_t saved_rate = MixRate;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rate hangs on the first letter of the case's name: a name starting with A gets 48 kHz,
    // so take care when renaming or adding rows.
    MixRate = c.name[0] == 'A' ? 48000 : 44100;
    ASIOPairCount = c.pairs;
    ASIOBufferFrames = c.asio_frames;
    OutputDeviceName = c.device;
    MinimumDelay = c.minimum_delay;
    BytesPerFrame = 4;
    BlockBytes = 2205;
    BufferBytes = 4 * 2205;
    MasterWritePos = c.write_pos;
    MixStartTime = 1000;
    MidiOutDelays[3] = c.delay;
    EXPECT_EQ(MidiDueTime(3), c.expected);
  }
  // There is no fixture to tidy up here, so the test puts back the globals that would shift due
  // times in later tests.
  MidiOutDelays[3] = 0;
  ASIOPairCount = 0;
  MasterWritePos = 0;
  MixRate = saved_rate;
  OutputDeviceName.clear();
}

TEST_F(MidiFixture, WhilePlayingPortMessagesLeaveWhenDue) {
  PlayState = kPlaySong;
  ASIOPairCount = 1;
  ASIOBufferFrames = 480;
  MixRate = 48000;
  MasterWritePos = 0;
  MixStartTime = clock.Milliseconds();
  MidiOutDelays[0] = 5;
  // 480 frames at 48 kHz are 10 ms of lead, and the port adds its 5 ms.
  const std::uint32_t due = MixStartTime + 10 + 5;
  TVoice voice{};
  PlayPluginNote(1, 49, voice, 100, 128);
  // Real time passes while the virtual clock stands still, so a thread that went by real time
  // would send too early and be caught.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(PortMessages().empty());
  // Goes exactly to the due time and no further; a message due at this very millisecond must
  // leave.
  clock.AdvanceMilliseconds(15);
  ASSERT_TRUE(WaitForSent(3));
  // The fake stamps messages with the same virtual clock, so the stamp can be compared exactly.
  for (const audio::FakeMidiSent& s : fake.Sent(0)) EXPECT_EQ(s.Millis, due);
  EXPECT_EQ(PortMessages(), (Messages{Msg(0xC2, 5), Msg(0x92, 60, 100), Msg(0xB2, 10, 64)}));
  ASIOPairCount = 0;
  MidiOutDelays[0] = 0;
}

TEST_F(MidiFixture, StopFlushesWhatIsQueuedAndSilencesEverything) {
  PlayState = kPlaySong;
  // A start one second ahead keeps the controller in the queue until the stop.
  MixStartTime = clock.Milliseconds() + 1000;
  SendInstrumentMidi(1, true, 0xB0, 7, 1, 0);
  PlayState = kPlayStopped;
  ControlMidiOutput(0, 0);
  // The queue thread carries out the flush, so the test has to wait for it before the clock moves;
  // otherwise the message could fall due first.
  for (int i = 0; i < 1000 && !MIDIThread->Idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(MIDIThread->Idle());
  // Far beyond the old due time: a message that was only held back, not dropped, would now go out.
  clock.AdvanceMilliseconds(5000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The reset of both ports only; the queued controller never goes out.
  ASSERT_EQ(fake.Sent(0).size(), 1u);
  EXPECT_EQ(fake.Sent(0)[0].Message, audio::FakeMidi::kReset);
}

// A send error on the queue thread must not stop the engine: the thread reports it as debug text
// and gives up the port, and neither of the two messages arrives.
TEST_F(MidiFixture, AnInvalidHandleClosesThePortForTheThread) {
  PlayState = kPlaySong;
  MixStartTime = clock.Milliseconds();
  fake.SendErrors[0] = {audio::kMMInvalidHandle, 1};
  SendInstrumentMidi(1, true, 0xB0, 7, 1, 0);
  SendInstrumentMidi(1, true, 0xB0, 7, 2, 0);
  clock.AdvanceMilliseconds(1000);
  // The thread closes the port under the MIDI lock.
  const auto port_open = [] {
    MidiLockGuard lock;
    return MidiOutHandles[0] != nullptr;
  };
  for (int i = 0; i < 1000 && port_open(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(port_open());
  EXPECT_TRUE(PortMessages().empty());
  const std::vector<std::string> calls = peers.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "debug " + audio::MidiOutErrorText(audio::kMMInvalidHandle));
}

TEST(MidiRing, KeepsOneSlotFreeAndTakesMessagesAgainAfterAFlush) {
  CreateAudioLocks();
  VirtualClock clock;
  ScopedEngineClock installed(clock);
  // Declared after the clock, so the thread is destroyed before the clock it reads.
  TMIDIThread thread;
  // Nothing falls due for 100 seconds, so the thread takes nothing out while the ring is being
  // filled.
  const std::uint32_t future = clock.Milliseconds() + 100000;
  int taken = 0;
  for (int i = 0; i < kMidiRingSlots; ++i) taken += thread.Enqueue(future, 0, 0x90, 60, 100, 0) ? 1 : 0;
  // With one slot always free, equal read and write positions can only mean an empty ring. A full
  // ring refuses the message and returns false.
  EXPECT_EQ(taken, kMidiRingSlots - 1);
  EXPECT_FALSE(thread.Enqueue(future, 0, 0x90, 60, 100, 0));
  thread.SetPaused(1);  // no effect
  thread.SetPaused(0);
  // The flush only takes effect when the thread gets to it, so room in the ring is certain only
  // once it is idle.
  for (int i = 0; i < 2000 && !thread.Idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(thread.Idle());
  EXPECT_TRUE(thread.Enqueue(future, 0, 0x90, 60, 100, 0));
}

TEST_F(MidiFixture, DevicesOpenReportFailuresAndClose) {
  TearDown();
  SetUp();
  CloseMidiDevices();
  EXPECT_FALSE(MidiOn);
  EXPECT_EQ(MIDIThread, nullptr);
  fake.Inputs = {"Keys One", "keys two"};
  // Differs from the listed name in case only, and must still pick the second input.
  MidiInDeviceName = "KEYS TWO";
  // One output that fails to open must cost a single warning and leave the other port and the
  // input working.
  fake.OutOpenErrors[1] = audio::kMMAllocated;
  EnumerateMidiDevices();
  OpenMidiDevices(true);
  EXPECT_TRUE(MidiOn);
  EXPECT_TRUE(fake.InStarted(1));
  EXPECT_FALSE(fake.InOpen(0));
  EXPECT_NE(MidiOutHandles[0], nullptr);
  EXPECT_EQ(MidiOutHandles[1], nullptr);
  EXPECT_NE(MIDIThread, nullptr);
  EXPECT_EQ(peers.Calls(), (std::vector<std::string>{"Sorvinaxel - MIDI Out: " +
                                                     audio::MidiOutErrorText(audio::kMMAllocated)}));
  CloseMidiDevices();
  EXPECT_FALSE(fake.InOpen(1));
  EXPECT_FALSE(fake.OutOpen(0));
  // With nothing to open the thread still runs while MIDI is open.
  fake.Inputs.clear();
  fake.Outputs.clear();
  EnumerateMidiDevices();
  OpenMidiDevices(false);
  EXPECT_FALSE(MidiOn);
  EXPECT_NE(MIDIThread, nullptr);
}

TEST_F(MidiFixture, EmptyNamesTakeDevicesZeroAtMostThirtyOneCharacters) {
  CloseMidiDevices();
  // The empty input name takes device 0, whose 40 letters are cut to 31. The output name is
  // already set, so it stays although it belongs to device 1.
  fake.Inputs = {std::string(40, 'k')};
  fake.Outputs = {"Out Zero", "Out One"};
  MidiInDeviceName.clear();
  MidiOutDeviceName = "Out One";
  EnumerateMidiDevices();
  EXPECT_EQ(MidiInDeviceCount, 1);
  EXPECT_EQ(MidiOutDeviceCount, 2);
  EXPECT_EQ(MidiInDeviceName, std::string(31, 'k'));
  EXPECT_EQ(MidiOutDeviceName, "Out One");
}

}  // namespace
}  // namespace sorv::midi_tests
