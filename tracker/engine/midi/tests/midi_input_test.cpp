/*
 * Plays raw MIDI bytes into a fake input from a second thread, as a driver would, and checks what
 * the unit passes on to the pattern window or the options dialog. The first test walks a table of
 * single messages and compares the complete list of calls. The second runs input, output and
 * flushing together to bring out races and reordering. Both must close and reopen the devices
 * after naming the input, because the fixture opens them with no input present.
 */
#include <atomic>

#include "tracker/engine/midi/tests/midi_fixture.h"
#include "tracker/engine/player.h"

namespace sorv::midi_tests {
namespace {

// The chosen input's messages reach the pattern window or the options dialog as the fake's callback thread
// delivers them. Cursor: track 5, row 12, pattern 0x0203; remote keys: the defaults (85, 25 .. 30, 24).
TEST_F(MidiFixture, InputNotesBecomePatternEntriesAndRemoteFunctions) {
  // In message 401 the first parameter packs note, track, row and the low byte of the pattern. Key
  // 60 gives note 49, which is 0x31, so track 5, row 12 and pattern 0x0203 make 31050C03. A
  // release adds 128 to the note: 0x31 becomes 0xB1. The second parameter holds the velocity, 100
  // being 0x64.
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> calls;
  } cases[] = {
      {"note-on: key - 11, velocity, cursor place", [] {}, {0x90, 60, 100},
       {"post 401 31050C03 00000064", "post 402 00000000 00000000"}},
      {"the channel is not looked at", [] {}, {0x9F, 60, 1},
       {"post 401 31050C03 00000001", "post 402 00000000 00000000"}},
      {"release: note + 128", [] {}, {0x80, 60, 64}, {"post 401 B1050C03 00000000"}},
      {"note-on with velocity 0 is a release", [] {}, {0x90, 60, 0}, {"post 401 B1050C03 00000000"}},
      {"octave shift", [] {}, {0x90, 60, 100}, {}},  // filled below with octave 5
      {"octave 0 below key 48 enters nothing", [] {}, {0x90, 30, 100}, {}},
      {"a remote key runs its function and enters nothing", [] {}, {0x90, 36, 100},
       {"post 403 00000001 00000000"}},
      {"its release enters nothing", [] {}, {0x80, 36, 0}, {}},
      {"program change and controller enter nothing", [] {}, {0xC0, 5}, {}},
      {"pitch bend is ignored", [] {}, {0xE0, 0, 64}, {}},
      {"the options dialog alone gets the note", [] {}, {0x90, 60, 100}, {"options 49"}},
      {"no pattern window: nothing", [] {}, {0x90, 60, 100}, {}},
      {"following play with finer quantization: the row and an EDx tick", [] {}, {0x90, 60, 100},
       {"post 401 31050703 D30E0064", "post 402 00000000 00000000"}},
      {"following play without it: the row, no tick", [] {}, {0x90, 60, 100},
       {"post 401 31050703 00000064", "post 402 00000000 00000000"}},
  };
  // The set-ups that need the fixture are filled in by index, so a row inserted higher up in the
  // table shifts every number below.
  cases[4].setup = [this] { peers.state.Octave = 5; };
  // Octave 5 lifts the note by two octaves: 49 + 24 = 73, which is 0x49.
  cases[4].calls = {"post 401 49050C03 00000064", "post 402 00000000 00000000"};
  cases[5].setup = [this] { peers.state.Octave = 0; };
  cases[10].setup = [this] { peers.options_active = true; };
  cases[11].setup = [this] { peers.pattern = false; };
  // Row 7 of the song replaces cursor row 12. Tick 3 becomes effect E with parameter D3, packed
  // above the velocity as D30E0064.
  cases[12].setup = [this] {
    PlayState = kPlaySong;
    PlayRow = 7;
    PlayTick = 3;
    peers.state.FollowPlay = true;
    peers.state.FinerQuantization = true;
  };
  cases[13].setup = [this] {
    PlayState = kPlaySong;
    PlayRow = 7;
    PlayTick = 3;
    peers.state.FollowPlay = true;
  };
  fake.Inputs = {"Keys"};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each case keeps one case's play state and flags out of the next.
    TearDown();
    SetUp();
    peers.Reset();
    peers.state.CursorRow = 12;
    peers.state.CursorTrack = 5;
    CurPattern = 0x0203;
    c.setup();
    // The case may have set the player running. The devices are reopened with it stopped, and the
    // state is put back before the message is sent so that the callback sees it.
    const std::uint8_t saved_state = PlayState;
    PlayState = kPlayStopped;
    CloseMidiDevices();
    MidiInDeviceName = "Keys";
    EnumerateMidiDevices();
    OpenMidiDevices(false);
    PlayState = saved_state;
    std::thread callback([&] { fake.Send(0, c.bytes); });
    // After the join the callback has returned, so the list of calls is complete when it is
    // compared.
    callback.join();
    EXPECT_EQ(peers.Calls(), c.calls);
    PlayState = kPlayStopped;
  }
}

// The queue's writer (the mixing thread), the queue thread, the input callback and the flushes of start and
// stop all at once; run under ThreadSanitizer too.
TEST_F(MidiFixture, MidiRingAndInputRunTogether) {
  fake.Inputs = {"Keys"};
  CloseMidiDevices();
  MidiInDeviceName = "Keys";
  EnumerateMidiDevices();
  OpenMidiDevices(false);
  PlayState = kPlaySong;
  MixStartTime = clock.Milliseconds();
  std::atomic<bool> done{false};
  std::thread input([&] {
    for (int i = 0; i < 300; ++i) fake.Send(0, {0x90, static_cast<std::uint8_t>(40 + i % 40), 100});
  });
  std::thread mixer([&] {
    for (int i = 0; i < 2000; ++i) {
      // The controller value serves as a serial number that wraps from 127 to 0, which lets the
      // order be checked at the end.
      SendInstrumentMidi(1, true, 0xB0, 7, static_cast<std::uint8_t>(i & 0x7F), 0);
      // Time moves by 40 ms over the whole loop, so messages fall due while others are still being
      // queued.
      if (i % 50 == 0) clock.AdvanceMilliseconds(1);
    }
    done = true;
  });
  for (int i = 0; i < 20; ++i) {
    // Asks for a flush again and again while the writer is busy.
    MIDIThread->SetPaused(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  input.join();
  mixer.join();
  // Takes the clock well past the last due time, so that the thread can empty the queue.
  clock.AdvanceMilliseconds(1000);
  for (int i = 0; i < 2000 && !MIDIThread->Idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(MIDIThread->Idle());
  EXPECT_TRUE(done);
  // Whatever was sent went out in the order it was queued.
  const std::vector<std::uint32_t> sent = PortMessages();
  // The value sits in the third byte; 5 must be followed by 6, and 127 by 0. The loop ends at the
  // first mismatch to keep the report short.
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i] >> 16, ((sent[i - 1] >> 16) + 1) & 0x7F) << i;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_FALSE(peers.Calls().empty());
  PlayState = kPlayStopped;
}

}  // namespace
}  // namespace sorv::midi_tests
