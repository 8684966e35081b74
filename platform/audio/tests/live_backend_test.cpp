// The system's families against live servers: ALSA's default device (routed to PulseAudio), PulseAudio and
// JACK. Each test skips when its server cannot be reached, and plays a fraction of a second.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace sorv::audio {
namespace {

using Clock = std::chrono::steady_clock;

// Polls about every 5 ms and asks once more after the time is up, so a condition that comes true
// during the last sleep still counts.
template <typename Predicate>
bool WaitFor(Predicate done, int milliseconds = 3000) {
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Four bytes a frame, two 16-bit channels, so 44100 gives 176400 bytes a second. The fields not
// set here keep WaveFormat's defaults, which have to match that.
WaveFormat Stereo16(std::uint32_t rate) {
  WaveFormat f;
  f.SamplesPerSec = rate;
  f.AvgBytesPerSec = rate * 4;
  return f;
}

// Follows four headers through the queue: refused unprepared, accepted once prepared, then
// returned as notices in queue order. Each holds 4096 / 4 = 1024 frames, so all four last about 93
// ms.
TEST(LiveWaveOut, QueuedBuffersComeBackWithDoneNotices) {
  WaveOutSystem& system = SystemAudioBackend().WaveOut();
  // DirectSound's check stands for this family too, because ALSA's default device is taken to lead
  // to PulseAudio.
  if (!SystemAudioBackend().DirectSound().Available() || system.DeviceCount() == 0)
    GTEST_SKIP() << "no sound server behind ALSA's default device";
  std::string mapper;
  ASSERT_TRUE(system.DeviceName(kWaveMapper, mapper));
  MessageQueue notices;
  std::unique_ptr<WaveOutDevice> device;
  ASSERT_EQ(system.Open(kWaveMapper, Stereo16(44100), &notices, device), kMMNoError);
  std::vector<std::uint8_t> memory(4 * 4096, 0);
  WaveHeader headers[4];
  for (int i = 0; i < 4; ++i) {
    headers[i].Data = memory.data() + i * 4096;
    headers[i].BufferLength = 4096;
    headers[i].User = static_cast<std::uintptr_t>(i);
    ASSERT_EQ(device->Write(headers[i]), kWaveUnprepared) << "a header is prepared first";
    device->Prepare(headers[i]);
    ASSERT_EQ(device->Write(headers[i]), kMMNoError);
  }
  for (int i = 0; i < 4; ++i) {
    ThreadMessage message;
    ASSERT_TRUE(notices.Get(message));
    EXPECT_EQ(message.Message, kWaveOutDoneMessage);
    EXPECT_EQ(message.Header, &headers[i]) << "in the order they were queued";
    EXPECT_NE(headers[i].Flags & kWaveHeaderDone, 0u);
  }
  std::uint64_t position = 0;
  device->GetPosition(position);
  // The four buffers in bytes, 16384; silence played after the queue ran dry must not be counted.
  EXPECT_EQ(position, 4u * 4096);
  EXPECT_EQ(device->Close(), kMMNoError);
}

// A single header opens and closes its own loop, so it stays queued until Reset. One round of 8192
// bytes takes about 46 ms, and passing 24576 bytes about 140 ms. Close is refused while the header
// is queued and accepted after Reset has taken it out.
TEST(LiveWaveOut, ALoopingBufferPlaysUntilReset) {
  WaveOutSystem& system = SystemAudioBackend().WaveOut();
  if (!SystemAudioBackend().DirectSound().Available() || system.DeviceCount() == 0)
    GTEST_SKIP() << "no sound server behind ALSA's default device";
  std::unique_ptr<WaveOutDevice> device;
  ASSERT_EQ(system.Open(0, Stereo16(44100), nullptr, device), kMMNoError);
  std::vector<std::uint8_t> memory(8192, 0);
  WaveHeader header;
  header.Data = memory.data();
  header.BufferLength = 8192;
  header.Loops = 0xFFFFFFFFu;
  header.Flags = kWaveHeaderBeginLoop | kWaveHeaderEndLoop;
  device->Prepare(header);
  ASSERT_EQ(device->Write(header), kMMNoError);
  EXPECT_TRUE(WaitFor([&] {
    std::uint64_t position = 0;
    device->GetPosition(position);
    return position > 3 * 8192;
  })) << "the buffer went round three times";
  EXPECT_EQ(device->Close(), kWaveStillPlaying);
  device->Reset();
  EXPECT_EQ(header.Flags & kWaveHeaderInQueue, 0u);
  EXPECT_EQ(device->Close(), kMMNoError);
}

// Walks one buffer through the order a DirectSound program uses: enumerate, create, cooperative
// level, buffer, lock, play, stop.
TEST(LiveDirectSound, TheSecondaryBufferPlaysAndItsCursorsMove) {
  DirectSoundSystem& system = SystemAudioBackend().DirectSound();
  if (!system.Available()) GTEST_SKIP() << "no PulseAudio server";
  std::vector<std::string> names;
  system.Enumerate([&](const Guid* guid, const std::string& description) {
    EXPECT_EQ(guid, nullptr) << "the server's default sink is the primary driver";
    names.push_back(description);
    return true;
  });
  ASSERT_EQ(names.size(), 1u);
  std::unique_ptr<DirectSoundDevice> device;
  ASSERT_EQ(system.Create(nullptr, device), kDSOk);
  EXPECT_NE(device->SetCooperativeLevel(kDSSCLWritePrimary), kDSOk) << "the server owns its mix";
  ASSERT_EQ(device->SetCooperativeLevel(kDSSCLExclusive), kDSOk);
  BufferDescription description;
  description.BufferBytes = 32768;
  description.Format = Stereo16(44100);
  std::unique_ptr<SoundBuffer> buffer;
  ASSERT_EQ(device->CreateSoundBuffer(description, buffer), kDSOk);
  std::uint8_t* first = nullptr;
  std::uint8_t* second = nullptr;
  std::uint32_t first_bytes = 0;
  std::uint32_t second_bytes = 0;
  // The range runs over the end and comes back in two parts: 32768 - 30000 = 2768 bytes there and
  // 5000 - 2768 = 2232 from the start.
  ASSERT_EQ(buffer->Lock(30000, 5000, first, first_bytes, second, second_bytes), kDSOk);
  EXPECT_EQ(first_bytes, 2768u);
  EXPECT_EQ(second_bytes, 2232u);
  buffer->Unlock(first, first_bytes, second, second_bytes);
  ASSERT_EQ(buffer->Play(kDSBPlayLooping), kDSOk);
  std::uint32_t status = 0;
  buffer->GetStatus(status);
  EXPECT_EQ(status & kDSBStatusBufferLost, 0u);
  std::uint32_t play = 0;
  std::uint32_t write = 0;
  // play and write keep the values of the last poll, so the comparison after it uses one matching
  // pair. 4096 bytes pass in about 23 ms.
  EXPECT_TRUE(WaitFor([&] {
    buffer->GetCurrentPosition(play, write);
    return play > 4096;
  }));
  EXPECT_NE(write, play) << "the write cursor runs ahead";
  EXPECT_EQ(buffer->Stop(), kDSOk);
}

// Our client's ports and what they are connected to, as jack_lsp lists them; empty without the tool.
std::string JackConnections() {
  // The tool's error output is discarded; a missing tool thus reads as an empty string, and the
  // caller skips its port checks. Lines longer than the array arrive in pieces and join up again
  // in text.
  std::FILE* pipe = popen("jack_lsp -c 2>/dev/null", "r");
  if (pipe == nullptr) return {};
  std::string text;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) text += line;
  pclose(pipe);
  return text;
}

// Global because the callbacks carry no user pointer, and atomic because RtAudio's thread counts
// while the test reads.
std::atomic<int> switches{0};
void CountSwitch(std::int32_t, std::int32_t) { ++switches; }
// CreateBuffers chooses time info on an answer of 1, so 0 makes the driver call bufferSwitch,
// which does the counting.
std::int32_t NoTimeInfo(std::int32_t, std::int32_t, void*, double*) { return 0; }

TEST(LiveASIO, TheJackDriverPlaysOnTheServersPlaybackPorts) {
  ASIODriverRegistry& registry = SystemAudioBackend().ASIO();
  const std::vector<ASIODriverEntry> drivers = registry.ListDrivers();
  if (drivers.empty()) GTEST_SKIP() << "no JACK server";
  ASSERT_EQ(drivers[0].Name, "JACK");
  std::unique_ptr<ASIODriver> driver = registry.Create(drivers[0].Clsid);
  ASSERT_NE(driver, nullptr);
  ASSERT_TRUE(driver->Init(nullptr)) << driver->GetErrorMessage();
  std::int32_t inputs = 0;
  std::int32_t outputs = 0;
  ASSERT_EQ(driver->GetChannels(inputs, outputs), kASEOk);
  // Channels 2 and 3 below need four ports.
  if (outputs < 4) GTEST_SKIP() << "the JACK server has fewer than four playback ports";
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::int32_t preferred = 0;
  std::int32_t granularity = 0;
  ASSERT_EQ(driver->GetBufferSize(minimum, maximum, preferred, granularity), kASEOk);
  EXPECT_GT(preferred, 0);
  double rate = 0;
  ASSERT_EQ(driver->GetSampleRate(rate), kASEOk);
  EXPECT_EQ(driver->CanSampleRate(rate + 1), kASENoClock) << "the server's rate is the only one";

  ASIOBufferInfo infos[2];
  // Starting above channel 0 makes the port checks below show that ports are opened and connected
  // in order up to the highest channel used.
  infos[0].channelNum = 2;
  infos[1].channelNum = 3;
  ASIOCallbacks callbacks;
  callbacks.bufferSwitch = CountSwitch;
  callbacks.asioMessage = NoTimeInfo;
  ASSERT_EQ(driver->CreateBuffers(infos, 2, preferred, callbacks), kASEOk);
  ASSERT_NE(infos[1].buffers[1], nullptr);
  ASIOChannelInfo info;
  info.channel = 3;
  ASSERT_EQ(driver->GetChannelInfo(info), kASEOk);
  EXPECT_EQ(info.type, kASIOSTInt32LSB);
  EXPECT_EQ(info.isActive, 1);
  switches = 0;
  ASSERT_EQ(driver->Start(), kASEOk);
  EXPECT_TRUE(WaitFor([] { return switches > 20; }));
  const std::string ports = JackConnections();
  // The port names count differently: outport from 0, the server's playback from 1, so channel 2
  // goes with playback_3.
  if (!ports.empty()) {
    // Another test's client may hold the plain name meanwhile: ours is then "Sorvinaxel-01".
    EXPECT_NE(ports.find(":outport 2\n   system:playback_3"), std::string::npos) << ports;
    EXPECT_NE(ports.find(":outport 3\n   system:playback_4"), std::string::npos) << ports;
  }
  driver->Stop();
  // A callback still running after Stop would raise the count during the 50 ms wait.
  const int stopped = switches;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(switches, stopped) << "no switch after Stop returned";
  driver->DisposeBuffers();
}

}  // namespace
}  // namespace sorv::audio
