// The tracker's ReWire client against this test acting as the device on the other end of the channel: the
// opening handshake, the audio replies and the transport, byte by byte.
#include "tracker/engine/rewire/rewire_client.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/rewire/rewire_api.h"
#include "platform/rewire/tests/message_bytes.h"
#include "platform/system/folders.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/player.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using rewire_test::Bytes;
using rewire_test::FloatBits;
using rewire_test::Message;

// Both constants are what the test device puts into its handshake answer. Connect then expects the
// engine to run at these values, and the closing test uses 48000 to see that the earlier rate is
// back.
constexpr std::int32_t kRate = 48000;
constexpr std::int32_t kMaxFrames = 256;

// A global the link's thread writes, read under the audio lock.
template <typename T>
T Locked(const T& value) {
  AudioLockGuard lock;
  return value;
}

// Stands in for the user interface by recording what the link asks of it. RunAndWait is not
// overridden, so transport jobs take the base class's path.
class TestShell final : public ReWireShell {
 public:
  void CloseMainWindow() override { closed = true; }
  void ShowMessageBox(std::string_view, std::string_view text, MessageIcon) override {
    boxes.emplace_back(text);
  }
  // Atomic because the quit test polls it while the link is still being served on another thread.
  std::atomic<bool> closed{false};
  std::vector<std::string> boxes;
};

// Counts the command 0, value 0 calls, which the transport test takes as the sign that a position
// move flushed the MIDI output. Other commands pass uncounted.
class CountingTransport final : public ReWireTransportNeighbours {
 public:
  void ControlMidiOutput(int command, int value) override {
    if (command == 0 && value == 0) ++midi_flushes;
  }
  std::atomic<int> midi_flushes{0};
};

class ReWireClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/sorv-rwclient-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ::setenv("SORVINAXEL_REGISTRY_DIR", (dir_ / "settings").c_str(), 1);
    std::ofstream(dir_ / "device.vqx") << "device";
    ASSERT_EQ(RWPRegisterDeviceImp("Sorvinaxel", (dir_ / "device.vqx").c_str()), kRWOk);

    CreateAudioLocks();
    InitModuleData();
    ResetModule(kResetAll);
    // The song is 64 + 32 = 96 rows. At 4 lines per beat that is 24 beats, or 24 * 15360 = 368640
    // position units, the song end the transport messages carry as 96 * 15360 / 4.
    TrackCount = 4;
    TicksPerLine = 6;
    LinesPerBeat = 4;
    ModuleSamplesPerTick = 882.0;
    SongLength = 2;
    OrderList[0] = 0;
    OrderList[1] = 1;
    PatternRows[0] = 64;
    PatternRows[1] = 32;
    InstallTransport();
    // The neighbours and the shell go in before InitReWire and the first StartSound, so the link
    // reaches the test's objects from the start.
    InstallTransportNeighbours(&transport_);
    InstallOutputNeighbours(&output_);
    InstallReWireShell(&shell_);
    InitMixer();
    InstallReWireHostTempo();
    ASSERT_TRUE(InitReWire());
    EXPECT_FALSE(ReWireAutoSelected) << "no mixer runs yet";
  }
  void TearDown() override {
    // StopSound comes before DoneReWire, the order the header asks of callers. The client's side
    // is shut before the device's channel and event are destroyed, and the handles are still 0 in
    // tests that never called Connect.
    StopSound();
    DoneReWire();
    if (device_ != 0) RWDComDestroyImp(device_);
    if (event_ != 0) RWEventCloseImp(event_);
    RWDCloseImp();
    RWMCloseImp();
    // The installed pointers refer to members of this fixture, so they are withdrawn before the
    // fixture is destroyed.
    InstallReWireShell(nullptr);
    InstallOutputNeighbours(nullptr);
    InstallTransportNeighbours(nullptr);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Plays the device's part: creates the channel, lets the client join and answers its announcement.
  void Connect() {
    // Opening the mixer side is what makes a mixer count as running. The channel must also exist
    // before StartSound, because the client joins it and does not create it.
    ASSERT_EQ(RWMOpenImp(), kRWOk);
    ASSERT_EQ(RWDOpenImp(kRWCodeVersion), kRWOk);
    // kMaxFrames * 8 is 2048 bytes, one largest block of 256 frames with two 4-byte samples each.
    // Pipe 0 carries the 48-byte messages instead of audio.
    std::vector<RWPipeDescription> pipes(67, RWPipeDescription{12, 1024, kMaxFrames * 8});
    pipes[0].MaxMessage = 1024;
    ASSERT_EQ(RWDComCreateImp("VQ25", 67, pipes.data(), &device_), kRWOk);
    ASSERT_EQ(RWEventCreateImp(&event_), kRWOk);
    OutputDeviceName = "ReWire";
    // StartSound does not finish until the device has answered the announcement, so it runs on its
    // own thread while this one plays the device.
    std::thread opener([] { StartSound(); });
    Bytes hello{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      std::uint32_t size = 48;
      if (RWDComReadImp(device_, 0, &size, hello.data()) == kRWOk) break;
    }
    EXPECT_EQ(hello, Message({{0, 3, 4}, {8, static_cast<std::uint32_t>(::getpid()), 4}}))
        << "kind 3 with the id";
    // The event is shared for the process id the client announced, here the test's own process.
    // The resulting value travels at offset 16 of the answer, beside the rate and the block size.
    std::uint32_t value = 0;
    ASSERT_EQ(RWDComShareEventImp(device_, event_, static_cast<std::uint32_t>(::getpid()), &value), kRWOk);
    const Bytes answer = Message({{0, 3, 4}, {8, kRate, 4}, {12, kMaxFrames, 4}, {16, value, 4}});
    ASSERT_EQ(RWDComSendImp(device_, 0, 48, answer.data()), kRWOk);
    // After the join StartSound has returned, so the state checks below see a finished opening.
    opener.join();
    ASSERT_TRUE(Locked(SoundOn));
    ASSERT_TRUE(Locked(ReWireMode));
    EXPECT_EQ(Locked(MixRate), kRate);
    EXPECT_EQ(Locked(BufferBytes), kMaxFrames * 4);
  }
  void Send(std::uint16_t pipe, const Bytes& m) {
    ASSERT_EQ(RWDComSendImp(device_, pipe, 48, m.data()), kRWOk);
  }
  // Reads without waiting. The size goes in as the buffer's capacity and comes back as the
  // message's length; an empty vector means that no message was read.
  std::vector<std::uint8_t> Take(std::uint16_t pipe) {
    std::vector<std::uint8_t> data(1 << 16);
    std::uint32_t size = static_cast<std::uint32_t>(data.size());
    if (RWDComReadImp(device_, pipe, &size, data.data()) != kRWOk) return {};
    data.resize(size);
    return data;
  }
  // The next message on a pipe within a second.
  std::vector<std::uint8_t> Await(std::uint16_t pipe) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::vector<std::uint8_t> m;
    while (m.empty() && std::chrono::steady_clock::now() < end) m = Take(pipe);
    return m;
  }
  // One audio request; the sizes that arrived on each pipe 2 to 66 (0 = nothing).
  std::array<std::size_t, 67> Request(std::int32_t frames, std::array<std::uint32_t, 4> channels) {
    // The reset comes before the request, so an earlier signal cannot be mistaken for this reply.
    RWEventResetImp(event_);
    Send(1, Message({{0, 0, 4},
                     {8, static_cast<std::uint32_t>(frames), 4},
                     {12, channels[0], 4},
                     {16, channels[1], 4},
                     {20, channels[2], 4},
                     {24, channels[3], 4}}));
    EXPECT_EQ(RWEventWaitImp(event_, 2000), kRWOk) << "the render event is set";
    std::array<std::size_t, 67> sizes{};
    // The event is expected after the audio has been sent, so one read per pipe without waiting is
    // enough. Reading every pipe also leaves none of this reply behind for the next request.
    for (std::uint16_t p = 2; p < 67; ++p) sizes[p] = Take(p).size();
    return sizes;
  }
  // Waits until the thread has taken every message of pipe 1.
  void Settle() {
    for (int i = 0; i < 200; ++i) {
      // Starting at 1 keeps a call that writes no count from looking like an empty pipe.
      std::uint16_t count = 1;
      RWDComBytesAvailableImp(device_, 1, &count);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (count == 0) break;
    }
    // An empty pipe shows that the last message was taken, not that it was carried out; the extra
    // pause gives the thread time to act on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  fs::path dir_;
  RWHandle device_ = 0;
  RWHandle event_ = 0;
  TestShell shell_;
  CountingTransport transport_;
  ReWireOutputNeighbours output_;
};

TEST_F(ReWireClientTest, WithoutAMixerTheLinkDoesNotOpen) {
  OutputDeviceName = "ReWire";
  StartSound();
  EXPECT_FALSE(Locked(SoundOn));
  EXPECT_FALSE(Locked(ReWireMode));
  // The box appears because the device was named by hand. An automatically chosen link stays quiet
  // on its first failure, as the start-up test shows.
  ASSERT_EQ(shell_.boxes.size(), 1u);
  EXPECT_EQ(shell_.boxes[0], "No ReWire mixer running!");
}

TEST_F(ReWireClientTest, AudioRepliesByTheRequestedChannels) {
  Connect();
  // Each channel pair has two bits, left then right, 16 pairs to a word, and pair n is answered on
  // pipe n + 2. Pair 0 is the master and track t is pair t + 1. Track 20 is pair 21: word 1, bits
  // 10 and 11, pipe 23. Track 62 is pair 63, so its right side is bit 31 of word 3, pipe 65. One
  // side costs 4 bytes per frame, both cost 8.
  const struct {
    const char* name;
    std::int32_t frames;
    std::array<std::uint32_t, 4> channels;
    std::vector<std::pair<int, std::size_t>> sizes;  // pipe, bytes
  } cases[] = {
      {"0 frames: nothing, the event still comes", 0, {3, 0, 0, 0}, {}},
      {"Master-L alone", 64, {1, 0, 0, 0}, {{2, 64 * 4}}},
      {"Master-R alone", 64, {2, 0, 0, 0}, {{2, 64 * 4}}},
      {"the master", 64, {3, 0, 0, 0}, {{2, 64 * 8}}},
      {"track 20 on pipe 23 by the bits of pair 21", 64, {0, 3u << 10, 0, 0}, {{23, 64 * 8}}},
      {"track 0 left and track 62 right", 32, {1u << 2, 0, 0, 2u << 30}, {{3, 32 * 4}, {65, 32 * 4}}},
      {"more than the largest block is held to it", 5000, {3, 0, 0, 0}, {{2, kMaxFrames * 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sizes = Request(c.frames, c.channels);
    // Pipes a case does not list stay 0, so audio on an unrequested pipe fails the comparison too.
    std::array<std::size_t, 67> expected{};
    for (const auto& [pipe, bytes] : c.sizes) expected[static_cast<std::size_t>(pipe)] = bytes;
    EXPECT_EQ(sizes, expected);
  }
  // Sound off (playback suspended): both sides of silence on the master's pipe whatever was asked.
  {
    AudioLockGuard lock;
    ++SuspendCount;
  }
  const auto off = Request(64, {1, 3u << 10, 0, 0});
  {
    AudioLockGuard lock;
    --SuspendCount;
  }
  // The request named the left master side alone, which would be 256 bytes with sound on; here it
  // must be 512.
  EXPECT_EQ(off[2], 64u * 8);
}

TEST_F(ReWireClientTest, TheTransportAnswerAndTheHostsTransport) {
  Connect();
  Send(1, Message({{0, 1, 4}}));
  std::vector<std::uint8_t> answer = Await(1);
  ASSERT_EQ(answer.size(), 48u);
  Bytes a;
  std::memcpy(a.data(), answer.data(), 48);
  // The message carries a 32-bit float, so the engine's double is narrowed the same way before its
  // bits are compared.
  const float spt = static_cast<float>(SamplesPerTick);
  EXPECT_EQ(a, Message({{0, 2, 4},
                        {8, 0, 1},
                        {9, 6, 1},
                        {10, 4, 1},
                        {12, FloatBits(spt), 4},
                        {16, 0, 4},
                        {20, 0, 4},
                        {24, 96 * 15360 / 4, 4}}));

  // A tempo change (Position -1) moves nothing; 120000 from the host arrives as 120.0.
  Send(1, Message({{0, 2, 4}, {8, 255, 1}, {16, 0xFFFFFFFF, 4}, {28, FloatBits(120.0f), 4}}));
  // A loop range sets the range and starts nothing.
  Send(1, Message(
              {{0, 2, 4}, {8, 3, 1}, {16, 0xFFFFFFFF, 4}, {20, 64 * 15360 / 4, 4}, {24, 80 * 15360 / 4, 4}}));
  // A move past the song's end changes nothing.
  Send(1, Message({{0, 2, 4}, {8, 255, 1}, {16, 96 * 15360 / 4, 4}}));
  // One wait covers all three messages, since they are taken from the same pipe. The checks below
  // therefore describe their combined effect.
  Settle();
  EXPECT_EQ(ReWireTempo.load(), 120.0);
  EXPECT_EQ(Locked(PlayState), kPlayStopped);
  // The range start 64 * 15360 / 4 is row 64 of the song, which is order 1, row 0. The end is row
  // 80, so order 1, row 16.
  EXPECT_EQ(Locked(LoopStartOrder), 1);
  EXPECT_EQ(Locked(LoopStartRow), 0);
  EXPECT_EQ(Locked(LoopEndOrder), 1);
  EXPECT_EQ(Locked(LoopEndRow), 16);
  EXPECT_EQ(Locked(PlayOrder), 0);
  EXPECT_EQ(Locked(PlayRow), 0);
  EXPECT_EQ(transport_.midi_flushes, 0) << "nothing moved";

  // The host plays at a position in order 1, row 3, tick 3.
  const std::int32_t at = SongPosToPPQ(1, 3, 3);
  // Row 3 of order 1 is row 67 of the song: 67 * 3840 = 257280. Three of six ticks add 1920, so
  // the position sent is 259200.
  Send(1, Message({{0, 2, 4}, {8, 1, 1}, {16, static_cast<std::uint32_t>(at), 4}}));
  Settle();
  EXPECT_EQ(Locked(PlayState), kPlaySong);
  EXPECT_EQ(Locked(PlayOrder), 1);
  EXPECT_EQ(Locked(PlayRow), 3);
  EXPECT_EQ(Locked(PlayTick), 3);
  EXPECT_GE(transport_.midi_flushes, 1) << "a move flushes the MIDI output";
  // Stop.
  Send(1, Message({{0, 2, 4}, {8, 0, 1}, {16, 0xFFFFFFFF, 4}}));
  // The stop carries position -1, so it changes the play state without asking for a move.
  Settle();
  EXPECT_EQ(Locked(PlayState), kPlayStopped);
}

TEST_F(ReWireClientTest, ThePanelsTransportGoesToTheHost) {
  Connect();
  // The call returns false because it only passes the wish on. Byte 8 of the message is 1 for
  // play, while the local state stays stopped until the host sends its own transport message.
  EXPECT_FALSE(StartPlayback(kPlaySong)) << "in ReWire mode the host plays";
  const auto m = Await(1);
  ASSERT_EQ(m.size(), 48u);
  Bytes b;
  std::memcpy(b.data(), m.data(), 48);
  EXPECT_EQ(b, Message({{0, 2, 4},
                        {8, 1, 1},
                        {9, 6, 1},
                        {10, 4, 1},
                        {12, FloatBits(static_cast<float>(SamplesPerTick)), 4},
                        {16, 0, 4},
                        {20, 0, 4},
                        {24, 96 * 15360 / 4, 4}}));
  EXPECT_EQ(Locked(PlayState), kPlayStopped);
}

TEST_F(ReWireClientTest, TheQuitMessageClosesTheMainWindowAndClosingFreesTheLink) {
  Connect();
  Send(0, Message({{0, 255, 4}}));
  for (int i = 0; i < 200 && !shell_.closed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(shell_.closed);
  // The shell merely notes the close request, so the test makes the StopSound call that the
  // program would make after its event loop.
  StopSound();
  EXPECT_FALSE(Locked(ReWireMode));
  EXPECT_EQ(ReWireChannel, 0u);
  // Asked from the device's end: the client has left the channel, although the device still holds
  // it.
  EXPECT_EQ(RWDComCheckConnectionImp(device_), kRWNotConnected);
  EXPECT_NE(Locked(MixRate), kRate) << "the format from before the link is back";
}

TEST_F(ReWireClientTest, StartUpRegistersTheDeviceOnceAndChoosesTheLinkWhileAMixerRuns) {
  // Removes any devices key first, so the first InitReWire below meets a registry without one.
  reg::DeleteKey(reg::Root::LocalMachine, "Software\\Propellerhead Software");
  fs::create_directories(dir_ / "program" / "Extensions");
  std::ofstream(dir_ / "program" / "Extensions" / "Pallomere.vqx") << "device";
  const fs::path saved = ProgramFolder();
  SetProgramFolder(dir_ / "program");
  const std::string devices = "Software\\Propellerhead Software\\ReWire";
  reg::Key key;
  // Without the devices key nothing is written.
  ASSERT_TRUE(InitReWire());
  EXPECT_NE(reg::OpenKey(reg::Root::LocalMachine, devices + "\\Sorvinaxel", key), reg::Status::Ok);
  ASSERT_EQ(reg::CreateKey(reg::Root::LocalMachine, devices, key), reg::Status::Ok);
  ASSERT_EQ(RWMOpenImp(), kRWOk);
  // A name that differs from "ReWire" makes the automatic choice visible in the check below.
  OutputDeviceName = "no device";
  ASSERT_TRUE(InitReWire());
  EXPECT_EQ(OutputDeviceName, "ReWire") << "a mixer runs";
  EXPECT_TRUE(ReWireAutoSelected);
  ASSERT_EQ(reg::OpenKey(reg::Root::LocalMachine, devices + "\\Sorvinaxel", key), reg::Status::Ok);
  std::string path;
  ASSERT_EQ(reg::QueryString(key, "Device Path", 4096, path), reg::Status::Ok);
  EXPECT_EQ(path, (dir_ / "program" / "Extensions" / "Pallomere.vqx").string());
  // An existing entry is left as it is.
  ASSERT_EQ(reg::SetString(key, "Device Path", "/elsewhere.vqx"), reg::Status::Ok);
  ASSERT_TRUE(InitReWire());
  ASSERT_EQ(reg::QueryString(key, "Device Path", 4096, path), reg::Status::Ok);
  EXPECT_EQ(path, "/elsewhere.vqx");
  // The program folder is process-wide, so it is put back for the tests that follow.
  SetProgramFolder(saved);

  // The mixer has gone: the automatic choice opens quietly once, the next attempt says why.
  RWMCloseImp();
  StartSound();
  EXPECT_FALSE(Locked(SoundOn));
  EXPECT_TRUE(shell_.boxes.empty());
  StartSound();
  ASSERT_EQ(shell_.boxes.size(), 1u);
  EXPECT_EQ(shell_.boxes[0], "No ReWire mixer running!");
}

// Uses no fixture, since the conversions need song data and no link; it therefore creates and
// frees the audio locks itself.
TEST(ReWirePositions, SongPositionsInBeatFractions) {
  CreateAudioLocks();
  InitModuleData();
  ResetModule(kResetAll);
  SongLength = 2;
  OrderList[0] = 0;
  OrderList[1] = 1;
  PatternRows[0] = 64;
  PatternRows[1] = 32;
  // With 4 lines per beat a row is 15360 / 4 = 3840 units, and with 4 ticks per line a tick is
  // 960. A tick is also 960 frames here, so units within a tick equal frames: position 480 gives
  // offset 480.
  TicksPerLine = 4;
  LinesPerBeat = 4;
  SamplesPerTick = 960.0;
  TempoFactor = 1.0;
  EXPECT_EQ(SongPosToPPQ(1, 0, 0), 245760);
  EXPECT_EQ(SongPosToPPQ(0, 1, 2), (15360 + 7680) / 4);
  const struct {
    std::int64_t ppq;
    int order, row, tick, offset;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {-500, 0, 0, 0, 0},                    // a negative position counts as 0
      {245760, 1, 0, 0, 0},                  // order 1's first row
      {245760 + 3840 + 1920, 1, 1, 2, 0},    // a row and two ticks on
      {3840 / 8, 0, 0, 0, 480},              // half a tick: half its frames to mix away
      {96 * 3840, -1, 0, 0, 0},              // the song's end
      {std::int64_t{1} << 40, -1, 0, 0, 0},  // far past it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ppq);
    const ReWireSongPosition at = PPQToSongPos(c.ppq);
    EXPECT_EQ(at.Order, c.order);
    // Past the end only Order is meaningful, so the other fields are not compared.
    if (c.order < 0) continue;
    EXPECT_EQ(at.Row, c.row);
    EXPECT_EQ(at.Tick, c.tick);
    EXPECT_EQ(at.SampleOffset, c.offset);
  }
  // Nothing divides by 0 lines per beat or 0 ticks per line.
  LinesPerBeat = 0;
  // With 0 lines per beat a row has no length, so every position becomes 0 and the way back ends
  // in order 0.
  EXPECT_EQ(SongPosToPPQ(1, 0, 0), 0);
  EXPECT_EQ(PPQToSongPos(100000).Order, 0);
  LinesPerBeat = 4;
  TicksPerLine = 0;
  // Without ticks per line the tick argument adds nothing: 2 rows * 3840 = 7680. In the other
  // direction, the half row left over in 5760 yields tick 0.
  EXPECT_EQ(SongPosToPPQ(0, 2, 5), 7680);
  EXPECT_EQ(PPQToSongPos(3840 + 1920).Tick, 0);
  FreeAudioLocks();
}

}  // namespace
}  // namespace sorv
