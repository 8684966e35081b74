/*
 * Checks the playback transport: how requests to start, stop, pause and move change the play state
 * and position, and what they send to the MIDI, ReWire and sound output neighbours. A recording
 * neighbour takes the place of those outputs, so a test can issue a request and then compare both
 * the global play state and the recorded traffic. SetUp resets that global state because it
 * outlives a single test. The last test uses a simulated wave out device and a hand-fired timer to
 * follow a start request down to the played bytes.
 */
#include "tracker/engine/transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/audio/fake_audio.h"
#include "platform/system/clock.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/output/mix_timer.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/tests/player_fixture.h"
#include "tracker/engine/voice_hooks.h"
#include "tracker/song/timing.h"

namespace sorv {
namespace {

using testing::PlayerTest;

class RecordingTransport : public TransportNeighbours {
 public:
  void StartSound() override {
    // The attempt is counted even when opening fails. The method returns nothing, so the caller
    // learns the outcome from SoundOn.
    ++sound_starts;
    if (can_open) SoundOn = true;
  }
  void ControlMidiOutput(int command, int value) override { midi.emplace_back(command, value); }
  bool ReWireMode() override { return rewire; }
  bool ReWireTempoMaster() override { return tempo_master; }
  int ReWireSend(std::uint16_t pipe, std::span<const std::uint8_t> data) override {
    pipes.push_back(pipe);
    sent.emplace_back(data.begin(), data.end());
    // A count of 20 is less than the 48 bytes of a request, which is how a test provokes a failed
    // exchange with the host.
    return short_send ? 20 : static_cast<int>(data.size());
  }

  bool can_open = true;
  bool rewire = false;
  bool tempo_master = false;
  bool short_send = false;
  int sound_starts = 0;
  std::vector<std::pair<int, int>> midi;
  std::vector<std::uint16_t> pipes;
  std::vector<std::vector<std::uint8_t>> sent;
};

class TransportTest : public PlayerTest {
 public:
  void SetUp() override {
    PlayerTest::SetUp();
    SuspendCount = 0;
    InstallTransportNeighbours(&transport);
    InstallTransport();
    PlayState = kPlayStopped;
    PausedPlayState = kPlayStopped;
    SoundOn = false;
    SongLength = 3;
    OrderList[2] = 2;
    // The cursor stands on position 1 rather than 0, so a start from the cursor can be told apart
    // from a start at the beginning of the song.
    CurPosition = 1;
    CurPattern = 1;
    CurDrumPattern = 0;
  }
  void TearDown() override {
    InstallEngineServices(nullptr);
    // The neighbour is a member of this fixture and is destroyed after TearDown, so the global
    // pointer to it has to go first.
    InstallTransportNeighbours(nullptr);
    ResetMixHooks();
    SoundOn = false;
    PlayerTest::TearDown();
  }
  std::tuple<int, int, int, int> Where() const { return {PlayState, PlayOrder, PlayRow, PlayTick}; }

  RecordingTransport transport;
};

// ---- Play states --------------------------------------------------------------------------------------

TEST_F(TransportTest, TransitionTable) {
  PlayRow = 5;  // where an earlier playback stopped
  struct Row {
    const char* what;
    std::function<bool()> command;
    std::tuple<int, int, int, int> want;  // state, order, row, tick right after the command
    int paused;
  };
  // The rows form one continuous session: each command starts from the state the previous one
  // left, so their order matters. The pause stores mode 2, and continuing two rows later brings
  // back mode 2 on row 3, where the move had put it, with the tick back at 0.
  const std::vector<Row> table = {
      {"song from the cursor's position, row 0", [] { return StartPlayback(kPlaySong); }, {1, 1, 0, 0}, 0},
      {"restart in pattern mode while playing", [] { return StartPlayback(kPlayPattern); }, {2, 1, 0, 0}, 0},
      {"pause remembers the mode", [] { return StartPlayback(kStartPauseOrContinue); }, {0, 1, 0, 0}, 2},
      {"move while stopped", [] { return SetPlayPosition(2, 3, 1); }, {0, 2, 3, 1}, 2},
      {"continue from the row it stands on",
       [] { return StartPlayback(kStartPauseOrContinue); },
       {2, 1, 3, 0},
       2},
      {"move while playing", [] { return SetPlayPosition(0, 6, 2); }, {2, 0, 6, 2}, 2},
      {"stop", [] { return StopPlayback(false); }, {0, 0, 6, 0}, 2},
      {"loop mode", [] { return StartPlayback(kPlayLoop); }, {3, 1, 0, 0}, 2},
      {"output only stops the playing, the output stays",
       [] { return StartPlayback(kStartOutputOnly); },
       {0, 1, 0, 0},
       2},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(row.command());
    EXPECT_EQ(Where(), row.want);
    EXPECT_EQ(PausedPlayState, row.paused);
  }
  // Seven of the nine commands report a state. The two moves are missing because they change the
  // position but not the play state.
  EXPECT_EQ(shell.shown_states, (std::vector<int>{1, 2, 0, 2, 0, 3, 0}));
  EXPECT_EQ(transport.midi, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 0}}));
  // The output is opened by the first start. Later starts find SoundOn set and do not open it
  // again.
  EXPECT_EQ(transport.sound_starts, 1);
}

TEST_F(TransportTest, ShiftStartsWithoutGoingBackToRowZero) {
  PlayRow = 12;
  shell.shift = true;
  // Shift keeps the row where playback last stood, while the order position still comes from the
  // cursor.
  ASSERT_TRUE(StartPlayback(kPlaySong));
  EXPECT_EQ(Where(), std::make_tuple(1, 1, 12, 0));
}

TEST_F(TransportTest, PatternModePlaysTheEditedPattern) {
  // The edited pattern is made to differ from the cursor's position, so the two checks show that
  // the pattern comes from the editor and the order from the cursor.
  CurPattern = 2;
  ASSERT_TRUE(StartPlayback(kPlayPattern));
  EXPECT_EQ(PlayPattern, 2);
  EXPECT_EQ(PlayOrder, 1);
}

TEST_F(TransportTest, WithoutAnOutputNothingChanges) {
  transport.can_open = false;
  // Order 0 differs from the cursor's position 1. If the start copied the position before it knew
  // that the output was open, the order would read 1 here.
  PlayOrder = 0;
  EXPECT_FALSE(StartPlayback(kPlaySong));
  EXPECT_EQ(Where(), std::make_tuple(0, 0, 0, 0));
  EXPECT_TRUE(shell.shown_states.empty());
}

TEST_F(TransportTest, ModesThatAreNoPlayStateAreRefused) {
  EXPECT_FALSE(StartPlayback(kPlayOffline));
  EXPECT_FALSE(StartPlayback(9));
  EXPECT_EQ(PlayState, kPlayStopped);
}

TEST_F(TransportTest, StopClearsTheVoices) {
  ASSERT_TRUE(StartPlayback(kPlaySong));
  // Giving the voice data by hand means the test does not depend on a tick having started a note.
  Voice(2).Data = SampleData[0];
  ASSERT_TRUE(StopPlayback(false));
  EXPECT_EQ(Voice(2).Data, nullptr);
  EXPECT_EQ(PlayState, kPlayStopped);
}

TEST_F(TransportTest, TheSongReachesTheTransportThroughTheEngineServices) {
  EXPECT_TRUE(Engine().StartPlayback(kPlaySong));
  EXPECT_EQ(Engine().PlayState(), kPlaySong);
  EXPECT_TRUE(Engine().SoundOn());
  // Suspending returns the mode that was playing, so the caller can hand it back later. Resuming
  // below with a different mode shows that the argument decides what plays, not a remembered
  // state.
  EXPECT_EQ(SuspendPlayback(), kPlaySong);
  EXPECT_EQ(PlayState, kPlayStopped);
  ResumePlayback(kPlayPattern);
  EXPECT_EQ(PlayState, kPlayPattern);
  Engine().SetSamplesPerTick(441.0);
  EXPECT_DOUBLE_EQ(SamplesPerTick, 441.0);
}

TEST_F(TransportTest, StartSetsTheElapsedTimeOrigin) {
  for (int p = 0; p < 3; ++p) MakePattern(p, 64);
  MeasureOrderRange(0, 3);
  PlayRow = 32;
  CurPosition = 2;
  // Shift makes the start keep row 32, so the origin includes half a pattern on top of the two
  // whole ones: 160 rows of 6 ticks at 20 ms each, which is 19,200 ms.
  shell.shift = true;
  ASSERT_TRUE(StartPlayback(kPlaySong));
  // Two whole positions and 32 rows, 6 ticks of 882 samples each at 44 100 Hz.
  EXPECT_EQ(PlayStartTime, static_cast<std::uint32_t>(std::lround((64 + 64 + 32) * 6 * 882 / 44.1)));
  EXPECT_EQ(PlayStartRow, 32);
}

// ---- ReWire -------------------------------------------------------------------------------------------

std::vector<std::uint8_t> Expected(std::uint8_t command, std::int32_t position, std::int32_t loop_end,
                                   float tempo) {
  // Builds the 48-byte request for comparison. Bytes that are not set here have to be zero in the
  // sent message too, since the whole buffers are compared. The multi-byte values are copied in
  // the machine's own byte order.
  std::vector<std::uint8_t> b(48, 0);
  b[0] = 2;
  b[8] = command;
  b[9] = 6;
  b[10] = 4;
  const float spt = 882.0f;
  std::memcpy(&b[12], &spt, 4);
  std::memcpy(&b[16], &position, 4);
  std::memcpy(&b[24], &loop_end, 4);
  std::memcpy(&b[28], &tempo, 4);
  return b;
}

TEST_F(TransportTest, ReWireMoveSendsTheRowsInFractionsOfABeat) {
  transport.rewire = true;
  SongLength = 4;
  for (int p = 0; p < 4; ++p) {
    MakePattern(p, 64);
    OrderList[p] = static_cast<std::uint8_t>(p);
  }
  // Under ReWire the call returns false although the request was sent, because the local position
  // has not changed.
  EXPECT_FALSE(SetPlayPosition(3, 16, 0));
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.pipes[0], kReWireRequestPipe);
  // (3 x 64 + 16) x 15360 / 4 = 798 720; the loop end is the whole song, 256 rows.
  EXPECT_EQ(transport.sent[0], Expected(255, 798720, 256 * 15360 / 4, 0.0f));
  // These bytes are written out literally, so the check does not depend on the Expected helper
  // being right about the layout.
  const std::vector<std::uint8_t> head = {2, 0, 0, 0, 0, 0, 0, 0, 255, 6, 4, 0};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), transport.sent[0].begin()));
  // 798720 is 0x0C3000, so the bytes read 0x00, 0x30, 0x0C from the lowest up. The fourth byte is
  // zero and can be left out.
  EXPECT_EQ(transport.sent[0][16] | transport.sent[0][17] << 8 | transport.sent[0][18] << 16, 798720);
  EXPECT_EQ(PlayOrder, 0);  // the host moves the panel, not the transport
}

TEST_F(TransportTest, ReWireStartAndStopAskTheHost) {
  transport.rewire = true;
  // As tempo master the request carries PlayBPM; in the move test above, without it, the tempo
  // field is 0.
  transport.tempo_master = true;
  PlayBPM = 125.0f;
  PlayOrder = 1;
  EXPECT_FALSE(StartPlayback(kPlaySong));
  EXPECT_FALSE(StopPlayback(false));
  ASSERT_EQ(transport.sent.size(), 2u);
  // Patterns here have 8 rows, so position 1 starts at row 8, or 30720 units, and the three
  // positions end at 24 rows, or 92160 units.
  EXPECT_EQ(transport.sent[0], Expected(1, 8 * 15360 / 4, 3 * 8 * 15360 / 4, 125.0f));
  EXPECT_EQ(transport.sent[1], Expected(0, 0, 0, 125.0f));
  EXPECT_EQ(PlayState, kPlayStopped);
  EXPECT_TRUE(shell.errors.empty());

  // The host's own play request and a forced stop take the local path.
  EXPECT_TRUE(StartPlayback(kPlaySong | kStartLocal));
  EXPECT_EQ(PlayState, kPlaySong);
  EXPECT_TRUE(StopPlayback(true));
  // Still two messages: neither the local start nor the forced stop was sent back to the host.
  EXPECT_EQ(transport.sent.size(), 2u);
}

TEST_F(TransportTest, ShortReWireSendShowsTheError) {
  transport.rewire = true;
  transport.short_send = true;
  EXPECT_FALSE(StopPlayback(false));
  EXPECT_EQ(shell.errors, (std::vector<std::string>{"Cannot communicate with ReWire device!"}));
}

// ---- Playback through a device ------------------------------------------------------------------------

std::vector<std::tuple<int, int, int>> first_ticks;

bool RecordingPlayerTick() {
  // The position is noted before PlayerTick runs, because that call moves it on. Ticks that pass
  // while playback is stopped are left out, so the first entry belongs to the requested start.
  if (first_ticks.size() < 3 && PlayState != kPlayStopped)
    first_ticks.emplace_back(PlayOrder, PlayRow, PlayTick);
  return PlayerTick();
}

TEST_F(TransportTest, PlaybackStartedThroughTheTransportPlaysFromTheRequestedPositionAndRow) {
  InstallVoiceHooks();
  MixCallbacks.PlayerTick = RecordingPlayerTick;
  first_ticks.clear();
  TrackCount = 4;
  BlockBytes = 8 * 441;  // doubled for the looping buffer, as the options dialog does
  BufferCount = 2;
  // A looping wave out device on a virtual clock, its timer fired by hand.
  VirtualClock clock;
  ScopedEngineClock installed_clock(clock);
  audio::FakeAudioBackend backend;
  // With the DirectSound side absent, the device list leads to wave out, which the test inspects.
  backend.Sound.Present = false;
  audio::InstallAudioBackend(&backend);
  ManualMixTimer timer;
  InstallMixTimer(&timer);
  UseCallbackThread = false;
  AccurateDevice = true;
  OutputDeviceName.clear();
  UseDirectSound = false;
  EnumerateSoundDevices();
  // This opens the simulated device for real. The recording neighbour would merely set SoundOn,
  // and since SoundOn is now true the transport does not ask it.
  StartSound();
  ASSERT_TRUE(SoundOn);
  ASSERT_TRUE(backend.Wave.IsOpen());
  InitMixer();
  PutNote(1, 4, 0);
  // The loop spans the whole sample and its data is a constant non-zero value, so the note cannot
  // run out or pass through silence during the test.
  Samples[0].LoopType = 1;
  Samples[0].LoopStart = 0;
  Samples[0].LoopEnd = kSampleFrames;
  std::memset(SampleData[0], 40, kSampleFrames);

  ASSERT_TRUE(SetPlayPosition(1, 4, 0));
  // Without Shift the start would go back to row 0 and undo the move to row 4.
  shell.shift = true;
  ASSERT_TRUE(StartPlayback(kPlaySong));
  // Each pass lets the mixer refill before the device plays on. Eight passes make 80 ms, or four
  // whole blocks.
  for (int i = 0; i < 8; ++i) {
    timer.Fire();
    backend.Wave.Advance(10'000);  // half a block at 44100 Hz
  }

  ASSERT_TRUE(backend.Wave.IsOpen());
  ASSERT_FALSE(first_ticks.empty());
  EXPECT_EQ(first_ticks[0], std::make_tuple(1, 4, 0));
  EXPECT_EQ(first_ticks[1], std::make_tuple(1, 4, 1));
  // The note of that row sounds in the first mixed half block.
  const std::vector<std::uint8_t> played = backend.Wave.Played();
  ASSERT_GE(played.size(), static_cast<std::size_t>(BlockBytes));
  EXPECT_TRUE(std::any_of(played.begin(), played.begin() + BlockBytes / 2, [](std::uint8_t b) { return b != 0; }));
  // The device is closed while the simulated backend and timer are still installed. Both are
  // locals of this test, so the global pointers to them are cleared before they go out of scope.
  StopSound();
  DoneSoundDevices();
  UseCallbackThread = true;
  AccurateDevice = false;
  InstallMixTimer(nullptr);
  audio::InstallAudioBackend(nullptr);
}

}  // namespace
}  // namespace sorv
