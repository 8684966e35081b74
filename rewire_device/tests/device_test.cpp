// The device library in this process, driven through its exports as a mixer host would, with the test on
// the panel's side of the channel: the records and messages byte by byte, both ways.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/rewire/device_abi.h"
#include "platform/rewire/rewire_api.h"
#include "platform/rewire/tests/message_bytes.h"
#include "rewire_device/tests/link_fixture.h"

namespace sorv::rewire_test {
namespace {

using namespace sorv::rewire;

// A 48-byte message from (offset, little-endian value, size) fields.
std::uint32_t U(std::int32_t v) {
  // The cast wraps modulo 2^32, so U(-1) is 0xFFFFFFFF, the value that the expected transport
  // messages hold at offset 16 when they name no position.
  return static_cast<std::uint32_t>(v);
}

// Loads the device library anew for each test and holds both ends of the channel in one process:
// the host's calls go through the bound pointers, the panel's through the RWPCom functions. Where
// one side waits for the other, a test must give the panel its own thread.
class DeviceTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test.
    // RTLD_LOCAL keeps the exports out of the global scope, so they are reached through dlsym on
    // this handle.
    module_ = ::dlopen(DEVICE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << ::dlerror();
    Bind(name_, "RWDEFGetDeviceNameAndVersion");
    Bind(info_, "RWDEFGetDeviceInfo");
    Bind(open_, "RWDEFOpenDevice");
    Bind(close_ok_, "RWDEFIsCloseOK");
    Bind(close_, "RWDEFCloseDevice");
    Bind(drive_, "RWDEFDriveAudio");
    Bind(idle_, "RWDEFIdle");
    Bind(audio_info_, "RWDEFSetAudioInfo");
    Bind(launched_, "RWDEFIsPanelAppLaunched");
    Bind(quit_, "RWDEFQuitPanelApp");
  }
  // This also runs when SetUp failed half-way, hence the null checks. The order matters: the panel
  // leaves first, the device closes while its code is still mapped, and the folder goes last.
  void TearDown() override {
    if (panel_ != 0) RWPComDisconnectImp(panel_);
    if (close_ != nullptr) close_();
    if (module_ != nullptr) ::dlclose(module_);
    LinkFixture::TearDown();
  }
  // F is deduced from the member, so each pointer gets its type from its declaration. A failed
  // assertion leaves only Bind; SetUp goes on, but the test body is then skipped.
  template <typename F>
  void Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(::dlsym(module_, name));
    ASSERT_NE(f, nullptr) << name;
  }

  // The device repeats both values in its handshake answer, and max_frames also sets the size of
  // the audio pipes.
  void Open(int rate = 44100, int max_frames = 300) {
    OpenInfo info{};
    info.SampleRate = rate;
    info.MaxFrames = max_frames;
    ASSERT_EQ(open_(&info), 1);
  }
  // Joins the channel as the panel; the device takes us in while the host idles it.
  void Join() {
    RWResult result = 0;
    // Connecting needs the host to idle at the same time, so it runs on its own thread while this
    // one calls idle_. The result and panel_ are read only after join(), which makes them visible
    // here without a lock. The five seconds limit the idling, not the connect call.
    std::thread joiner([&] { result = RWPComConnectImp("VQ25", &panel_); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end && !launched_()) idle_();
    joiner.join();
    ASSERT_EQ(result, kRWOk);
    ASSERT_TRUE(launched_());
  }
  void Send(std::uint16_t pipe, const Bytes& m) {
    ASSERT_EQ(RWPComSendImp(panel_, pipe, 48, m.data()), kRWOk);
  }
  // The next message on a pipe; empty when none waits.
  std::vector<std::uint8_t> Take(std::uint16_t pipe) {
    // The size goes in as the room in the buffer and comes back as the message's length, which
    // resize then applies. A read error and an empty pipe both give an empty vector.
    std::vector<std::uint8_t> data(65536);
    std::uint32_t size = static_cast<std::uint32_t>(data.size());
    if (RWPComReadImp(panel_, pipe, &size, data.data()) != kRWOk) return {};
    data.resize(size);
    return data;
  }
  // A missing or short message is reported but does not stop the test: the copy is capped at what
  // arrived and the rest of the result stays zero.
  Bytes Take48(std::uint16_t pipe) {
    const auto data = Take(pipe);
    Bytes b{};
    EXPECT_EQ(data.size(), 48u);
    std::memcpy(b.data(), data.data(), std::min<std::size_t>(data.size(), 48));
    return b;
  }
  // The handshake of the panel; the render event's value in this process.
  std::uint32_t Announce(std::uint32_t pid = static_cast<std::uint32_t>(::getpid())) {
    // Type 3 with the process id at offset 8 is the announcement. The device reads it in idle_ and
    // puts the event at offset 16 of its answer. Call Join first, and leave nothing unread on pipe
    // 0, or Take48 would return the older message.
    Send(0, Message({{0, 3, 4}, {8, pid, 4}}));
    idle_();
    const Bytes answer = Take48(0);
    std::uint32_t event = 0;
    std::memcpy(&event, &answer[16], 4);
    return event;
  }

  void* module_ = nullptr;
  GetDeviceNameAndVersionFn name_ = nullptr;
  GetDeviceInfoFn info_ = nullptr;
  OpenDeviceFn open_ = nullptr;
  IsCloseOKFn close_ok_ = nullptr;
  CloseDeviceFn close_ = nullptr;
  DriveAudioFn drive_ = nullptr;
  IdleFn idle_ = nullptr;
  SetAudioInfoFn audio_info_ = nullptr;
  IsPanelAppLaunchedFn launched_ = nullptr;
  QuitPanelAppFn quit_ = nullptr;
  // Zero means not connected, so TearDown skips the disconnect.
  RWHandle panel_ = 0;
  // The last message before the transport query, written by a test's panel thread and to be read
  // only after that thread is joined.
  Bytes played_{};
};

// One call's worth of host data. The records point into the Block's own Room and Events, so a copy
// would still point at the original. As built it is a stopped block of 0 frames.
struct Block {
  DriveAudioInput In{};
  DriveAudioOutput Out{};
  std::vector<HostEvent> Events;
  std::array<HostEvent, 16> Room{};
  Block() {
    In.StructSize = sizeof(In);
    Out.StructSize = sizeof(Out);
    Out.Events = Room.data();
    Out.EventRoom = static_cast<std::uint32_t>(Room.size());
  }
  void Event(std::uint16_t type, std::int32_t v1 = 0, std::int32_t v2 = 0) {
    HostEvent e{};
    e.Type = type;
    e.Value1 = v1;
    e.Value2 = v2;
    Events.push_back(e);
    // push_back may move the storage, so the pointer is set again after each event.
    In.Events = Events.data();
    In.EventCount = static_cast<std::uint32_t>(Events.size());
  }
};

TEST_F(DeviceTest, TheNameAndTheDeviceInformationRecord) {
  std::int32_t version = 0;
  char name[32] = {};
  name_(&version, name);
  EXPECT_EQ(version, 1000000);
  EXPECT_STREQ(name, "Sorvinaxel");

  // Filling with 0xEE shows which bytes the device leaves alone: the first word must still read
  // 0xEEEEEEEE afterwards.
  std::vector<std::uint8_t> record(sizeof(DeviceInfo), 0xEE);
  info_(reinterpret_cast<DeviceInfo*>(record.data()));
  auto text = [&](std::size_t at) { return std::string(reinterpret_cast<const char*>(&record[at])); };
  auto word = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &record[at], 4);
    return v;
  };
  EXPECT_EQ(word(0), 0xEEEEEEEEu) << "the size the host wrote is not touched";
  EXPECT_EQ(text(4), "Sorvinaxel");
  EXPECT_EQ(word(36), 130u);
  // Channels 0 and 1 are the master, and track t has 2 + 2t and 3 + 2t: Track19-R is 3 + 38 = 41
  // and Track63-R is 129, the last of the 130. Names lie 32 bytes apart from offset 40, so 256 of
  // them end at 8232, where the next words begin.
  const struct {
    int channel;
    const char* name;
  } names[] = {{0, "Master-L"},    {1, "Master-R"},    {2, "Track00-L"}, {3, "Track00-R"}, {41, "Track19-R"},
               {128, "Track63-L"}, {129, "Track63-R"}, {130, ""},        {255, ""}};
  for (const auto& n : names)
    EXPECT_EQ(text(40 + 32 * static_cast<std::size_t>(n.channel)), n.name) << n.channel;
  // One bit per channel, 8 x 32 = 256 bits. The 3 sets bits 0 and 1, the master pair.
  const std::uint32_t defaults[8] = {3, 0, 0, 0, 0, 0, 0, 0};
  for (int w = 0; w < 8; ++w) EXPECT_EQ(word(8232 + 4 * static_cast<std::size_t>(w)), defaults[w]) << w;
  // One bit per stereo pair: 130 channels make 65 pairs, which fill two whole words and bit 0 of
  // the third.
  const std::uint32_t pairs[4] = {0xFFFFFFFF, 0xFFFFFFFF, 1, 0};
  for (int w = 0; w < 4; ++w) EXPECT_EQ(word(8264 + 4 * static_cast<std::size_t>(w)), pairs[w]) << w;
  EXPECT_EQ(word(8280), 512u);
  EXPECT_EQ(word(8284), 1000000u);
}

TEST_F(DeviceTest, ThePipeDescriptionSizesEveryPipe) {
  EXPECT_TRUE(close_ok_()) << "no channel yet";
  Open(44100, 300);
  EXPECT_TRUE(close_ok_()) << "a channel without a panel";
  Join();
  EXPECT_FALSE(close_ok_()) << "while the panel is connected";
  // An audio pipe holds one full stereo block of floats: 300 frames x 2 channels x 4 bytes = 2400
  // bytes. Pipes 0 and 1 carry messages and pair k uses pipe 2 + k, so the 65 pairs end at pipe
  // 66.
  const struct {
    std::uint16_t pipe;
    std::uint32_t size;
    bool fits;
  } cases[] = {{0, 1024, true}, {0, 1025, false}, {1, 2400, true},  {1, 2401, false},
               {2, 2400, true}, {66, 2400, true}, {66, 2401, false}};
  for (const auto& c : cases) {
    // Starts non-zero, so a row that expects false passes only if the call really writes 0.
    std::uint8_t fits = 2;
    EXPECT_EQ(RWPComDoesMessageFitImp(panel_, c.pipe, c.size, &fits), kRWOk);
    EXPECT_EQ(fits != 0, c.fits) << "pipe " << c.pipe << " size " << c.size;
  }
  std::uint8_t fits = 0;
  EXPECT_NE(RWPComDoesMessageFitImp(panel_, 67, 48, &fits), kRWOk) << "67 pipes";
}

TEST_F(DeviceTest, ControlMessagesOnPipeZero) {
  Open(44100, 300);
  Join();
  // The panel announces itself twice: both are answered, with the same event.
  Send(0, Message({{0, 3, 4}, {8, static_cast<std::uint32_t>(::getpid()), 4}}));
  Send(0, Message({{0, 3, 4}, {8, static_cast<std::uint32_t>(::getpid()), 4}}));
  Send(0, Message({{0, 2, 4}, {8, 1, 1}}));  // not for pipe 0: dropped
  // One idle call works through all three waiting messages. The two answers and the empty pipe
  // after them show that the third got none.
  idle_();
  const Bytes first = Take48(0);
  const Bytes second = Take48(0);
  // The event's value is not known beforehand, so it is taken from the first answer, checked to be
  // non-zero and then expected in the later ones.
  std::uint32_t event = 0;
  std::memcpy(&event, &first[16], 4);
  EXPECT_NE(event, 0u);
  EXPECT_EQ(first, Message({{0, 3, 4}, {8, 44100, 4}, {12, 300, 4}, {16, event, 4}}));
  EXPECT_EQ(second, first);
  EXPECT_TRUE(Take(0).empty());

  AudioInfo info{};
  info.SampleRate = 48000;
  info.MaxFrames = 256;
  // The new rate and block size reach the panel without a request and without an idle call in
  // between; the event stays the same.
  audio_info_(&info);
  EXPECT_EQ(Take48(0), Message({{0, 3, 4}, {8, 48000, 4}, {12, 256, 4}, {16, event, 4}}));
  EXPECT_EQ(quit_(), 1);
  EXPECT_EQ(Take48(0), Message({{0, 255, 4}}));
}

TEST_F(DeviceTest, AnotherProcessGetsNoRenderEvent) {
  Open();
  Join();
  // Process id 1 is not this process. The answer still comes, since Take48 expects its 48 bytes,
  // but the event field is 0.
  EXPECT_EQ(Announce(1), 0u) << "the event goes only to the process at the other end";
}

TEST_F(DeviceTest, HostEventsAndPlayStateBecomeTransportMessages) {
  Open(44100, 300);
  Join();
  // In.Frames stays 0, so this block sends its messages without asking for audio or waiting for
  // the panel.
  Block b;
  b.Event(kEventReposition, 1234);
  // The host counts tempo in thousandths: 120000 goes out as the float 120.0 at offset 28.
  b.Event(kEventTempo, 120000);
  b.Event(kEventLoop, 100, 200);
  b.Event(12, 5);  // not a transport event: skipped
  b.Event(kEventPlay);
  b.Event(kEventStop);
  drive_(&b.In, &b.Out);
  // Six events give five messages, in the order the host listed them.
  const Bytes expected[] = {
      Message({{0, 2, 4}, {8, 255, 1}, {16, 1234, 4}}),
      Message({{0, 2, 4}, {8, 255, 1}, {16, U(-1), 4}, {28, FloatBits(120.0f), 4}}),
      Message({{0, 2, 4}, {8, 3, 1}, {16, U(-1), 4}, {20, 100, 4}, {24, 200, 4}}),
      Message({{0, 2, 4}, {8, 1, 1}, {16, U(-1), 4}}),
      Message({{0, 2, 4}, {8, 0, 1}, {16, U(-1), 4}}),
  };
  for (const auto& e : expected) EXPECT_EQ(Take48(1), e);
  EXPECT_TRUE(Take(1).empty()) << "0 frames: no audio request";
  EXPECT_EQ(b.Out.EventCount, 0);

  // The host starts: a play message with its position, then the transport query, whose answer becomes a
  // tempo and a loop event.
  std::thread panel([&] {
    std::vector<std::uint8_t> m;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
      m = Take(1);
      if (m.size() == 48 && m[0] == 1) break;
      if (m.size() == 48) std::memcpy(played_.data(), m.data(), 48);
    }
    EXPECT_EQ(m.size(), 48u);
    EXPECT_EQ(m[0], 1);
    Send(1,
         Message({{0, 2, 4}, {8, 1, 1}, {16, 0, 4}, {20, 10, 4}, {24, 20, 4}, {28, FloatBits(130.5f), 4}}));
  });
  Block start;
  // The blocks before had Playing at 0; the change to 1 is what makes the device send the play
  // message and the query.
  start.In.Playing = 1;
  start.In.PlayPosition = 777;
  drive_(&start.In, &start.Out);
  panel.join();
  EXPECT_EQ(played_, Message({{0, 2, 4}, {8, 1, 1}, {16, 777, 4}}));
  // The answer's tempo 130.5 becomes 130500, and its bounds 10 and 20 become a loop event with
  // Flag 1. Its play state and position add no events.
  ASSERT_EQ(start.Out.EventCount, 2);
  EXPECT_EQ(start.Room[0].Type, kEventTempo);
  EXPECT_EQ(start.Room[0].Value1, 130500);
  EXPECT_EQ(start.Room[1].Type, kEventLoop);
  EXPECT_EQ(start.Room[1].Value1, 10);
  EXPECT_EQ(start.Room[1].Value2, 20);
  EXPECT_EQ(start.Room[1].Flag, 1);

  // Playing is 0 again, so the change alone sends a stop message, with no host event needed.
  Block stop;
  drive_(&stop.In, &stop.Out);
  EXPECT_EQ(Take48(1), Message({{0, 2, 4}, {8, 0, 1}, {16, U(-1), 4}}));
}

TEST_F(DeviceTest, ThePanelsRequestsBecomeHostEvents) {
  Open(44100, 300);
  Join();
  Send(1, Message({{0, 2, 4}, {8, 255, 1}, {16, 5000, 4}}));
  Send(1, Message({{0, 2, 4}, {8, 0, 1}}));
  Send(1, Message({{0, 2, 4}, {8, 254, 1}, {28, FloatBits(99.5f), 4}}));
  Send(1, Message({{0, 2, 4}, {8, 254, 1}}));  // tempo 0: nothing
  // One play request becomes four events in a fixed order: play, tempo 140000, loop 0 to 100, and
  // last the reposition to 50.
  Send(1, Message({{0, 2, 4}, {8, 1, 1}, {16, 50, 4}, {20, 0, 4}, {24, 100, 4}, {28, FloatBits(140.0f), 4}}));
  Send(1, Message({{0, 3, 4}, {4, 7, 4}, {8, 1, 4}}));  // audio information, asked on pipe 1
  Block b;
  drive_(&b.In, &b.Out);
  const struct {
    std::uint16_t type;
    std::int32_t v1, v2;
    std::uint8_t flag;
  } expected[] = {{kEventReposition, 5000, 0, 0}, {kEventStop, 0, 0, 0},       {kEventTempo, 99500, 0, 0},
                  {kEventPlay, 0, 0, 0},          {kEventTempo, 140000, 0, 0}, {kEventLoop, 0, 100, 1},
                  {kEventReposition, 50, 0, 0}};
  // Reposition, stop and tempo give one event each, the zero tempo none, the play request four and
  // the information request none: 3 + 4 = 7.
  ASSERT_EQ(b.Out.EventCount, 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.Room[static_cast<std::size_t>(i)].Type, expected[i].type);
    EXPECT_EQ(b.Room[static_cast<std::size_t>(i)].Value1, expected[i].v1);
    EXPECT_EQ(b.Room[static_cast<std::size_t>(i)].Value2, expected[i].v2);
    EXPECT_EQ(b.Room[static_cast<std::size_t>(i)].Flag, expected[i].flag);
  }
  // The answer comes back on the pipe where the question was asked, with the values given to Open.
  EXPECT_EQ(Take48(1), Message({{0, 3, 4}, {8, 44100, 4}, {12, 300, 4}}));

  // The host's room holds two events: no more are added.
  Send(1, Message({{0, 2, 4}, {8, 1, 1}, {16, 50, 4}, {24, 100, 4}, {28, FloatBits(140.0f), 4}}));
  Block small;
  // The play request is worth four events, but only the first two may be written. Room really has
  // 16 places, so a third would show up in Room[2].
  small.Out.EventRoom = 2;
  drive_(&small.In, &small.Out);
  EXPECT_EQ(small.Out.EventCount, 2);
  EXPECT_EQ(small.Room[2].Type, 0);
}

TEST_F(DeviceTest, AnAudioBlockRequestsAndCopiesTheAskedChannels) {
  Open(44100, 300);
  Join();
  const std::uint32_t event = Announce();
  ASSERT_NE(event, 0u);
  constexpr int kFrames = 64;
  // Every sample starts at -9, so the places the device must not write can be checked: frame 64 of
  // channel 5 and all of channel 128.
  std::vector<std::vector<float>> buffers(kMaxChannels, std::vector<float>(300, -9.0f));
  Block b;
  // Channel c is bit c % 32 of word c / 32: channel 5 is bit 5 of word 0, channel 128 is bit 0 of
  // word 4.
  for (int c : {0, 1, 5, 128}) b.In.RequestedChannels[c / 32] |= 1u << (c % 32);
  for (int c = 0; c < kMaxChannels; ++c) b.In.ChannelBuffers[c] = buffers[static_cast<std::size_t>(c)].data();
  b.In.Frames = kFrames;
  b.In.Tempo = 125000;
  b.In.PlayPosition = 4321;
  std::thread panel([&] {
    std::vector<std::uint8_t> m;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (m.empty() && std::chrono::steady_clock::now() < end) m = Take(1);
    ASSERT_EQ(m.size(), 48u);
    Bytes request;
    std::memcpy(request.data(), m.data(), 48);
    // The mask takes the 16 bytes from offset 12 to 27, which is 128 bits, and the tempo follows
    // at 28. Channel 128 would be the 129th bit.
    EXPECT_EQ(request, Message({{0, 0, 4},
                                {8, kFrames, 4},
                                {12, (1u << 0) | (1u << 1) | (1u << 5), 4},
                                {28, 125000, 4},
                                {32, 4321, 4}}))
        << "the request carries only the first 128 channel bits";
    // A pair is sent as all left samples, then all right ones: with 64 frames, right sample 10 is
    // at index 74.
    std::vector<float> master(2 * kFrames), track1(kFrames);
    for (int i = 0; i < kFrames; ++i) {
      master[static_cast<std::size_t>(i)] = static_cast<float>(i);
      master[static_cast<std::size_t>(kFrames + i)] = static_cast<float>(-i);
      track1[static_cast<std::size_t>(i)] = 0.5f;
    }
    EXPECT_EQ(RWPComSendImp(panel_, 2, 8 * kFrames, master.data()), kRWOk);
    // Of channels 4 and 5 only 5 was asked for, so the message holds one channel, 4 x 64 = 256
    // bytes, instead of two.
    EXPECT_EQ(RWPComSendImp(panel_, 4, 4 * kFrames, track1.data()), kRWOk);  // pair 2: track 1's right
    // The event is what drive_ waits for, so it is set only after both messages are in their
    // pipes.
    EXPECT_EQ(RWPComSetEventImp(panel_, event), kRWOk);
  });
  drive_(&b.In, &b.Out);
  panel.join();
  EXPECT_EQ(b.Out.FilledChannels[0], (1u << 0) | (1u << 1) | (1u << 5));
  EXPECT_EQ(b.Out.FilledChannels[4], 0u) << "track 63 is never filled";
  EXPECT_EQ(buffers[0][10], 10.0f);
  EXPECT_EQ(buffers[1][10], -10.0f);
  EXPECT_EQ(buffers[5][63], 0.5f);
  EXPECT_EQ(buffers[5][64], -9.0f) << "only the block's frames";
  EXPECT_EQ(buffers[128][0], -9.0f);
}

TEST_F(DeviceTest, WithoutAnAnswerABlockTimesOutAfterASecondAndFillsNothing) {
  Open(44100, 300);
  Join();
  // The device has its event, but this test never sets it, so the block has to run into its time
  // limit.
  Announce();
  Block b;
  b.In.RequestedChannels[0] = 3;
  std::vector<float> l(300, 7.0f), r(300, 7.0f);
  b.In.ChannelBuffers[0] = l.data();
  b.In.ChannelBuffers[1] = r.data();
  b.In.Frames = 128;
  const auto start = std::chrono::steady_clock::now();
  drive_(&b.In, &b.Out);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(ms.count(), 990);
  EXPECT_LT(ms.count(), 1500);
  // After the time limit no channel counts as filled and the host's buffer keeps its old samples.
  EXPECT_EQ(b.Out.FilledChannels[0], 0u);
  EXPECT_EQ(l[0], 7.0f);
}

TEST_F(DeviceTest, NothingHappensWithoutAConnectedPanel) {
  Open();
  Block b;
  b.Event(kEventPlay);
  // Frames and channels are asked for as in a real block, yet drive_ must return at once: without
  // a panel there is nobody to wait for.
  b.In.Frames = 128;
  b.In.RequestedChannels[0] = 3;
  const auto start = std::chrono::steady_clock::now();
  drive_(&b.In, &b.Out);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(b.Out.EventCount, 0);
  EXPECT_FALSE(launched_());
  EXPECT_EQ(quit_(), 1);
}

TEST(DeviceExports, OnlyTheSixteenExportsAreSeen) {
  // nm reads the file without loading it, so this test needs no fixture. Each line has an address,
  // a type and a name, which the loop reads as three words. If nm cannot run, the listing is empty
  // and the comparison fails.
  const std::string listing = RunQuietly(std::string("nm -D --defined-only '") + DEVICE_LIBRARY + "'");
  std::set<std::string> names;
  std::istringstream lines(listing);
  std::string address, type, name;
  while (lines >> address >> type >> name) names.insert(name);
  const std::set<std::string> expected = {"RWDEFGetDeviceNameAndVersion",
                                          "RWDEFGetDeviceInfo",
                                          "RWDEFOpenDevice",
                                          "RWDEFIsCloseOK",
                                          "RWDEFCloseDevice",
                                          "RWDEFDriveAudio",
                                          "RWDEFIdle",
                                          "RWDEFSetAudioInfo",
                                          "RWDEFLaunchPanelApp",
                                          "RWDEFIsPanelAppLaunched",
                                          "RWDEFQuitPanelApp",
                                          "RWDEFGetEventInfo",
                                          "RWDEFGetEventBusInfo",
                                          "RWDEFGetEventChannelInfo",
                                          "RWDEFGetEventControllerInfo",
                                          "RWDEFGetEventNoteInfo"};
  EXPECT_EQ(names, expected) << listing;
}

}  // namespace
}  // namespace sorv::rewire_test
