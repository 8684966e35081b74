// Pallomere.vqx: the ReWire device that makes the tracker a panel application of a ReWire mixer host. It
// has no thread or window of its own; every export runs on the host thread that calls it.
#include <dlfcn.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/rewire/device_abi.h"
#include "platform/rewire/rewire_api.h"
#include "tracker/engine/transport.h"

extern char** environ;

namespace {

using namespace sorv::rewire;
using sorv::ReWireMessage;

constexpr const char* kDeviceName = "Sorvinaxel";
constexpr const char* kChannelName = "VQ25";
// Pipe 0 carries setup messages, pipe 1 transport and audio requests, and pipes 2 to 66 one stereo
// pair each: 2 + 65 = 67.
constexpr std::uint32_t kPipeCount = 67;
constexpr std::uint32_t kControlMessage = 1024;
constexpr int kPairs = 65;
// The longest a block holds up the host's audio call when the panel does not answer.
constexpr std::uint32_t kRenderWaitMs = 1000;
// Tries are a millisecond apart, so a transport query may block for about half a second.
constexpr int kQueryTries = 500;
constexpr const char* kLibraryFile = "ReWire.so";

// Entry points looked up by name in the shared library. A null Open means they are not bound yet.
// Module stays loaded after the device closes, so opening again skips the search.
struct Library {
  void* Module = nullptr;
  decltype(&RWDOpenImp) Open = nullptr;
  decltype(&RWDIsCloseOKImp) IsCloseOK = nullptr;
  decltype(&RWDCloseImp) Close = nullptr;
  decltype(&RWIsReWireMixerAppRunningImp) IsMixerRunning = nullptr;
  decltype(&RWDComCreateImp) Create = nullptr;
  decltype(&RWDComCheckConnectionImp) CheckConnection = nullptr;
  decltype(&RWDComDestroyImp) Destroy = nullptr;
  decltype(&RWDComDoesMessageFitImp) DoesMessageFit = nullptr;
  decltype(&RWDComSendImp) Send = nullptr;
  decltype(&RWDComReadImp) Read = nullptr;
  decltype(&RWDComBytesAvailableImp) BytesAvailable = nullptr;
  // What this system's library has in place of handle duplication.
  decltype(&RWDComShareEventImp) ShareEvent = nullptr;
  decltype(&RWEventCreateImp) EventCreate = nullptr;
  decltype(&RWEventResetImp) EventReset = nullptr;
  decltype(&RWEventWaitImp) EventWait = nullptr;
  decltype(&RWEventCloseImp) EventClose = nullptr;
};

Library rw;
bool open_flag = false;
// The outcome of the latest pipe operation. The audio loop reads it to tell a failed read from one
// of unexpected length.
std::int32_t last_result = 0;
RWHandle channel = 0;
// Waited on after each audio request; the panel gets it shared through RWDEFIdle.
RWHandle render_event = 0;
std::uint32_t panel_event = 0;  // the render event as the panel names it; 0 = none
bool panel_known = false;
std::int32_t sample_rate = 44100;
std::int32_t max_frames = 0;
// The play state of the previous block, against which starts and stops are detected.
std::int32_t host_was_playing = 0;
// Holds one pair's audio: two channels of 4-byte samples, so 8 bytes a frame.
std::vector<std::uint8_t> transfer;

void Report(const char* text) {
  // No window here: the host's standard error gets it.
  std::fprintf(stderr, "Sorvinaxel: %s\n", text);
}

template <typename F>
void Bind(F& f, const char* name) {
  // Leaves null when the symbol is missing, which the check after binding relies on.
  f = reinterpret_cast<F>(::dlsym(rw.Module, name));
}

// Returns an empty string when the key or its value cannot be read, so callers test only for that.
std::string InstallationPath(const char* key_path, std::size_t room) {
  sorv::reg::Key key;
  if (sorv::reg::OpenKey(sorv::reg::Root::LocalMachine, key_path, key) != sorv::reg::Status::Ok) return {};
  std::string path;
  if (sorv::reg::QueryString(key, "Path", room, path) != sorv::reg::Status::Ok) return {};
  return path;
}

// Loads the library and binds its functions once, then opens it on each call. A failed load or
// binding can be tried again later.
bool LoadReWireLibrary() {
  if (rw.Module == nullptr) {
    std::string file = InstallationPath("Software\\Pelkwist\\Sorvinaxel", 255);
    if (!file.empty() && file.back() != '/') file += '/';
    file += kLibraryFile;
    // Only an absolute installation path is taken as it stands; a bare name goes through the search.
    if (file.front() == '/') rw.Module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (rw.Module == nullptr) rw.Module = ::dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (rw.Module == nullptr) return false;
  }
  if (rw.Open == nullptr) {
    Bind(rw.Open, "RWDOpenImp");
    Bind(rw.IsCloseOK, "RWDIsCloseOKImp");
    Bind(rw.Close, "RWDCloseImp");
    Bind(rw.IsMixerRunning, "RWIsReWireMixerAppRunningImp");
    Bind(rw.Create, "RWDComCreateImp");
    Bind(rw.CheckConnection, "RWDComCheckConnectionImp");
    Bind(rw.Destroy, "RWDComDestroyImp");
    Bind(rw.DoesMessageFit, "RWDComDoesMessageFitImp");
    Bind(rw.Send, "RWDComSendImp");
    Bind(rw.Read, "RWDComReadImp");
    Bind(rw.BytesAvailable, "RWDComBytesAvailableImp");
    Bind(rw.ShareEvent, "RWDComShareEventImp");
    Bind(rw.EventCreate, "RWEventCreateImp");
    Bind(rw.EventReset, "RWEventResetImp");
    Bind(rw.EventWait, "RWEventWaitImp");
    Bind(rw.EventClose, "RWEventCloseImp");
    // Only what this file calls without a check is required; Close, for one, is tested before its
    // use.
    const bool complete = rw.Create && rw.CheckConnection && rw.Destroy && rw.Send && rw.Read &&
                          rw.BytesAvailable && rw.ShareEvent && rw.EventCreate && rw.EventReset &&
                          rw.EventWait && rw.EventClose;
    if (rw.Open == nullptr || !complete) {
      // Reset so that the next attempt binds everything again instead of skipping this block.
      rw.Open = nullptr;
      Report("Cannot initialize ReWire! (code 3)");
      return false;
    }
  }
  if (rw.Open(kRWCodeVersion) != kRWOk) {
    Report("Cannot initialize ReWire! (code 4)");
    return false;
  }
  open_flag = true;
  return true;
}

bool UnloadReWireLibrary() {
  open_flag = false;
  if (rw.Close != nullptr) rw.Close();
  return true;
}

// Clearing the handle makes a second call harmless and lets the other functions see that there is
// no channel.
void DestroyChannel() {
  if (channel != 0) rw.Destroy(channel);
  channel = 0;
}

bool Connected() {
  return channel != 0 && rw.CheckConnection(channel) == kRWConnected;
}

// Reads one message and returns its length, or -1 with the reason in last_result. An empty pipe is
// polled up to the given number of tries and then read once more; with 0 tries that second read
// follows at once.
std::int32_t ReadPipe(std::uint16_t pipe, void* buffer, std::uint32_t size, int tries) {
  std::uint32_t got = size;
  last_result = rw.Read(channel, pipe, &got, buffer);
  if (last_result == kRWWouldBlock) {
    for (int i = 0; i < tries; ++i) {
      std::uint16_t waiting = 0;
      const RWResult r = rw.BytesAvailable(channel, pipe, &waiting);
      // Waits for the full size, so a smaller message does not end the polling early.
      if (r == kRWOk && waiting >= size) break;
      if (r != kRWOk && r != kRWWouldBlock) {
        last_result = r;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The count goes in as room and comes out as length, so it has to be set again.
    got = size;
    last_result = rw.Read(channel, pipe, &got, buffer);
  }
  return last_result == kRWOk ? static_cast<std::int32_t>(got) : -1;
}

// Returns the size or -1. Callers compare with sizeof, where -1 turns into a huge unsigned value
// and still differs.
std::int32_t WritePipe(std::uint16_t pipe, const void* data, std::uint32_t size) {
  last_result = rw.Send(channel, pipe, size, data);
  return last_result == kRWOk ? static_cast<std::int32_t>(size) : -1;
}

void SetChannelBit(std::uint32_t* set, int bit) {
  // Channel 37 is bit 5 of word 1.
  set[bit / 32] |= 1u << (bit % 32);
}
bool TestChannelBit(const std::uint32_t* set, int bit) {
  return (set[bit / 32] >> (bit % 32)) & 1u;
}

ReWireMessage Blank(std::uint32_t kind) {
  ReWireMessage m;
  // Messages travel as raw bytes, so unused fields and padding are zeroed as well.
  std::memset(&m, 0, sizeof(m));
  m.Kind = kind;
  return m;
}

ReWireMessage TransportMessage(std::uint8_t command, std::int32_t position) {
  ReWireMessage m = Blank(sorv::kReWireTransport);
  m.Transport.Command = command;
  m.Transport.Position = position;
  return m;
}

// Asks the panel for a block of the given channels. True means that the request was sent, not that
// audio has arrived.
bool RequestAudio(std::int32_t frames, const std::uint32_t* channels, std::int32_t tempo,
                  std::int32_t position) {
  // Takes a waiting message out of each audio pipe first, so that audio arriving late for an
  // earlier block is not taken for this one.
  for (std::uint16_t pipe = 2; pipe < kPipeCount; ++pipe) {
    std::uint16_t waiting = 0;
    if (rw.BytesAvailable(channel, pipe, &waiting) == kRWOk && waiting > 0) {
      std::uint32_t size = static_cast<std::uint32_t>(transfer.size());
      rw.Read(channel, pipe, &size, transfer.data());
    }
  }
  ReWireMessage m = Blank(sorv::kReWireAudioRequest);
  m.Audio.Frames = frames;
  std::memcpy(m.Audio.Channels, channels, sizeof(m.Audio.Channels));
  m.Audio.HostTempo = tempo;
  m.Audio.HostPosition = position;
  return WritePipe(1, &m, sizeof(m)) == sizeof(m);
}

bool QueryTransport(ReWireMessage& answer) {
  const ReWireMessage m = Blank(sorv::kReWireTransportQuery);
  if (WritePipe(1, &m, sizeof(m)) != sizeof(m)) return false;
  return ReadPipe(1, &answer, sizeof(answer), kQueryTries) == sizeof(answer);
}

// Appends a cleared event to the host's output and returns it, or null when the array is missing
// or full. Callers test for null and drop the event.
HostEvent* AddHostEvent(DriveAudioOutput* output, std::uint16_t type) {
  if (output->Events == nullptr || output->EventCount < 0 ||
      static_cast<std::uint32_t>(output->EventCount) >= output->EventRoom)
    return nullptr;
  HostEvent* event = &output->Events[output->EventCount++];
  std::memset(event, 0, sizeof(*event));
  event->Type = type;
  return event;
}

std::int32_t TempoValue(float tempo) {
  // The host counts in thousandths: 120.5 becomes 120500. Events from the host are divided by 1000
  // again.
  return static_cast<std::int32_t>(std::lround(double{tempo} * 1000.0));
}

void AddTempo(DriveAudioOutput* output, float tempo) {
  // Zero stands for no tempo given, and the host then keeps its own.
  if (tempo == 0.0f) return;
  if (HostEvent* e = AddHostEvent(output, kEventTempo)) e->Value1 = TempoValue(tempo);
}

void AddLoop(DriveAudioOutput* output, std::int32_t start, std::int32_t end) {
  if (HostEvent* e = AddHostEvent(output, kEventLoop)) {
    e->Value1 = start;
    e->Value2 = end;
    e->Flag = 1;
  }
}

// Only ever grows, so a smaller block size does not cause a new allocation.
void GrowTransfer() {
  const std::size_t bytes = static_cast<std::size_t>(std::max(max_frames, 0)) * 8;
  if (transfer.size() < bytes) transfer.resize(bytes);
}

}  // namespace

#define DEVICE_EXPORT extern "C" __attribute__((visibility("default")))

DEVICE_EXPORT void RWDEFGetDeviceNameAndVersion(std::int32_t* version, char* name) {
  if (version != nullptr) *version = kRWCodeVersion;
  if (name != nullptr) std::strcpy(name, kDeviceName);
}

DEVICE_EXPORT void RWDEFGetDeviceInfo(DeviceInfo* info) {
  if (info == nullptr) return;
  std::memset(info->Name, 0, sizeof(info->Name));
  std::strcpy(info->Name, kDeviceName);
  // Master and 64 tracks with two channels each: 2 * 65 = 130.
  info->ChannelCount = 130;
  std::memset(info->ChannelNames, 0, sizeof(info->ChannelNames));
  std::strcpy(info->ChannelNames[0], "Master-L");
  std::strcpy(info->ChannelNames[1], "Master-R");
  for (int t = 0; t < 64; ++t) {
    // Tracks start after the master pair: track 0 takes channels 2 and 3, track 63 takes 128 and
    // 129.
    std::snprintf(info->ChannelNames[2 * t + 2], 32, "Track%02d-L", t);
    std::snprintf(info->ChannelNames[2 * t + 3], 32, "Track%02d-R", t);
  }
  std::memset(info->DefaultChannels, 0, sizeof(info->DefaultChannels));
  // Only the two master channels are on by default.
  SetChannelBit(info->DefaultChannels, 0);
  SetChannelBit(info->DefaultChannels, 1);
  std::memset(info->StereoPairs, 0, sizeof(info->StereoPairs));
  // One bit for each of the 65 pairs, so the last one falls into the third word.
  for (int k = 0; k <= 64; ++k) SetChannelBit(info->StereoPairs, k);
  info->Value512 = 512;
  info->CodeVersion = kRWCodeVersion;
}

// Returns 1 on success, 666 if the library cannot be used, or the library's own code if the
// channel cannot be created.
DEVICE_EXPORT std::int32_t RWDEFOpenDevice(const OpenInfo* info) {
  // The own process needs no handle here: the library hands the event over the channel.
  if (info != nullptr) {
    sample_rate = info->SampleRate;
    // At least one frame, so that the audio pipes and the transfer buffer do not get a size of
    // zero.
    max_frames = std::max(info->MaxFrames, 1);
  }
  if (!LoadReWireLibrary()) return 666;
  RWPipeDescription pipes[kPipeCount];
  for (std::uint32_t i = 0; i < kPipeCount; ++i) {
    // The last value follows the block size except for pipe 0: 512 frames at 8 bytes give 4096.
    pipes[i] = {sizeof(RWPipeDescription), kControlMessage,
                i == 0 ? kControlMessage : static_cast<std::uint32_t>(max_frames) * 8};
  }
  const RWResult created = rw.Create(kChannelName, kPipeCount, pipes, &channel);
  if (created != kRWOk) {
    channel = 0;
    UnloadReWireLibrary();
    return created;
  }
  transfer.assign(static_cast<std::size_t>(max_frames) * 8, 0);
  // The device opens even without an event; the handle is then 0.
  if (rw.EventCreate(&render_event) != kRWOk) render_event = 0;
  host_was_playing = 0;
  return 1;
}

// The host may close the device unless a panel is still connected.
DEVICE_EXPORT std::uint8_t RWDEFIsCloseOK() {
  return !(channel != 0 && rw.CheckConnection(channel) == kRWConnected);
}

DEVICE_EXPORT void RWDEFCloseDevice() {
  // Without a loaded library there are no entry points to call and nothing was opened.
  if (rw.Module == nullptr) return;
  DestroyChannel();
  UnloadReWireLibrary();
  panel_event = 0;
  panel_known = false;
  if (render_event != 0) rw.EventClose(render_event);
  render_event = 0;
  transfer.clear();
  transfer.shrink_to_fit();
}

// Handles one block: passes the host's events and play state to the panel, fetches the requested
// audio, then turns the panel's messages into events for the host. Without a connected panel the
// output is left untouched.
DEVICE_EXPORT void RWDEFDriveAudio(const DriveAudioInput* input, DriveAudioOutput* output) {
  if (input == nullptr || output == nullptr || !Connected()) return;

  // Only the low 16 bits count: 10002 hexadecimal means two events.
  const std::uint32_t event_count = input->EventCount & 0xFFFF;
  for (std::uint32_t i = 0; input->Events != nullptr && i < event_count; ++i) {
    const HostEvent& e = input->Events[i];
    ReWireMessage m = Blank(sorv::kReWireTransport);
    switch (e.Type) {
      case kEventReposition:
        m = TransportMessage(sorv::kReWireCommandPosition, e.Value1);
        break;
      // A tempo change and a loop range carry no position, so that the panel does not move.
      case kEventTempo:
        m = TransportMessage(sorv::kReWireCommandPosition, -1);
        m.Transport.Tempo = static_cast<float>(static_cast<std::uint32_t>(e.Value1) / 1000.0);
        break;
      case kEventLoop:
        m = TransportMessage(3, -1);
        m.Transport.LoopStart = e.Value1;
        m.Transport.LoopEnd = e.Value2;
        break;
      case kEventPlay:
        m = TransportMessage(1, -1);
        break;
      case kEventStop:
        m = TransportMessage(sorv::kReWireCommandStop, -1);
        break;
      default:
        // Other event types are skipped without sending anything.
        continue;
    }
    WritePipe(1, &m, sizeof(m));
  }

  if (input->Playing != host_was_playing) {
    if (input->Playing == 0) {
      const ReWireMessage m = TransportMessage(sorv::kReWireCommandStop, -1);
      WritePipe(1, &m, sizeof(m));
    } else {
      const ReWireMessage m = TransportMessage(1, input->PlayPosition);
      WritePipe(1, &m, sizeof(m));
      ReWireMessage answer;
      // On a start from standstill the panel's tempo and loop are passed to the host. A change
      // between two nonzero play values sends the position but asks nothing.
      if (host_was_playing == 0 && QueryTransport(answer)) {
        AddTempo(output, answer.Transport.Tempo);
        AddLoop(output, answer.Transport.LoopStart, answer.Transport.LoopEnd);
      }
    }
    host_was_playing = input->Playing;
  }

  // A block larger than the device's own largest block is held to it.
  const std::int32_t frames = std::min(input->Frames, max_frames);
  if (frames > 0) {
    // Must come before the request: a signal left over from a block that came too late would end
    // the wait at once.
    rw.EventReset(render_event);
    if (RequestAudio(frames, input->RequestedChannels, input->Tempo, input->PlayPosition)) {
      // On a timeout no channel is marked as filled, and messages on pipe 1 wait for the next
      // block.
      if (rw.EventWait(render_event, kRenderWaitMs) != kRWOk) return;
      for (int k = 0; k < kPairs; ++k) {
        const bool left = TestChannelBit(input->RequestedChannels, 2 * k);
        const bool right = TestChannelBit(input->RequestedChannels, 2 * k + 1);
        const int n = int{left} + int{right};
        if (n == 0) continue;
        // A pair sends only the requested channels: 512 frames are 4096 bytes for both and 2048
        // for one.
        const std::uint32_t bytes = static_cast<std::uint32_t>(n) * 4 * static_cast<std::uint32_t>(frames);
        const std::int32_t got = ReadPipe(static_cast<std::uint16_t>(2 + k), transfer.data(),
                                          static_cast<std::uint32_t>(transfer.size()), 0);
        // Reading does not wait here, so an empty pipe also ends the loop; requested pairs must be
        // in their pipes when the event is signalled.
        if (last_result != kRWOk) break;
        // A message of another length belongs to a different block or channel choice, so this pair
        // stays unfilled.
        if (got != static_cast<std::int32_t>(bytes)) continue;
        const std::uint8_t* data = transfer.data();
        if (left) {
          if (float* buffer = input->ChannelBuffers[2 * k]) {
            std::memcpy(buffer, data, static_cast<std::size_t>(frames) * 4);
            // Marked only after copying, so the host sees which buffers hold audio.
            SetChannelBit(output->FilledChannels, 2 * k);
          }
          // Left comes before right as a whole, not interleaved. The step is taken even without a
          // left buffer, or the right channel would get left samples.
          data += static_cast<std::size_t>(frames) * 4;
        }
        if (right) {
          if (float* buffer = input->ChannelBuffers[2 * k + 1]) {
            std::memcpy(buffer, data, static_cast<std::size_t>(frames) * 4);
            SetChannelBit(output->FilledChannels, 2 * k + 1);
          }
        }
      }
    }
  }

  ReWireMessage m;
  // Empties pipe 1 without waiting; no message, or one of another length, ends the loop.
  while (ReadPipe(1, &m, sizeof(m), 0) == sizeof(m)) {
    if (m.Kind == sorv::kReWireTransport) {
      const sorv::ReWireTransportBody& t = m.Transport;
      switch (t.Command) {
        case sorv::kReWireCommandPosition:
          if (HostEvent* e = AddHostEvent(output, kEventReposition)) e->Value1 = t.Position;
          break;
        case sorv::kReWireCommandStop:
          AddHostEvent(output, kEventStop);
          break;
        case sorv::kReWireCommandTempo:
          AddTempo(output, t.Tempo);
          break;
        // Any other command counts as a start: play, tempo and loop come first and the position
        // last.
        default:
          AddHostEvent(output, kEventPlay);
          AddTempo(output, t.Tempo);
          AddLoop(output, t.LoopStart, t.LoopEnd);
          if (HostEvent* e = AddHostEvent(output, kEventReposition)) e->Value1 = t.Position;
          break;
      }
    } else if (m.Kind == sorv::kReWireAudioInfo) {
      m.Reserved = 0;
      // The reply reuses the received message, with the sample rate in the field it shares with
      // the process number.
      m.Info.ProcessIdOrSampleRate = static_cast<std::uint32_t>(sample_rate);
      m.Info.MaxFrames = max_frames;
      WritePipe(1, &m, sizeof(m));
    }
  }
}

// Answers the panel's setup messages on pipe 0 and notices when it has gone. The host has to call
// it regularly, as the panel gets the render event only here.
DEVICE_EXPORT void RWDEFIdle() {
  if (channel == 0) return;
  const RWResult state = rw.CheckConnection(channel);
  if (state == kRWConnected) {
    ReWireMessage m;
    while (ReadPipe(0, &m, sizeof(m), 0) == sizeof(m)) {
      if (m.Kind != sorv::kReWireAudioInfo) continue;
      if (!panel_known) {
        // Handed over once per connection; a refusal leaves the value empty.
        std::uint32_t value = 0;
        // The shared field still holds the panel's process number here; it is overwritten with the
        // sample rate below.
        if (rw.ShareEvent(channel, render_event, m.Info.ProcessIdOrSampleRate, &value) != kRWOk) value = 0;
        panel_event = value;
        panel_known = true;
      }
      m.Info.ProcessIdOrSampleRate = static_cast<std::uint32_t>(sample_rate);
      m.Info.MaxFrames = max_frames;
      m.Info.RenderEvent = panel_event;
      WritePipe(0, &m, sizeof(m));
    }
  } else if (state == kRWNotConnected) {
    // Forgotten on disconnection, so that the next panel gets the event shared anew.
    panel_event = 0;
    panel_known = false;
  }
}

// Keeps the new values even without a channel; with one, the panel is told at once instead of
// waiting for its next question.
DEVICE_EXPORT void RWDEFSetAudioInfo(const AudioInfo* info) {
  if (info == nullptr) return;
  sample_rate = info->SampleRate;
  max_frames = std::max(info->MaxFrames, 1);
  GrowTransfer();
  if (channel == 0) return;
  ReWireMessage m = Blank(sorv::kReWireAudioInfo);
  m.Info.ProcessIdOrSampleRate = static_cast<std::uint32_t>(sample_rate);
  m.Info.MaxFrames = max_frames;
  m.Info.RenderEvent = panel_event;
  WritePipe(0, &m, sizeof(m));
}

// Looks for the installation under two registry keys in turn and starts the panel from there. It
// returns 1 in every case, so the host learns of a running panel through RWDEFIsPanelAppLaunched.
DEVICE_EXPORT std::int32_t RWDEFLaunchPanelApp() {
  std::string path = InstallationPath("SOFTWARE\\Pelkwist\\Sorvinaxel", 256);
  if (path.empty()) path = InstallationPath("SOFTWARE\\Sorvinaxel", 256);
  // A relative path is refused, as it would depend on the host's current directory.
  if (path.empty() || path.front() != '/') return 1;
  if (path.back() != '/') path += '/';
  path += "VQ2";
  // Started by its file name and an argument vector, never through a shell.
  char* argv[] = {path.data(), nullptr};
  pid_t child = 0;
  if (::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "Sorvinaxel: cannot start %s\n", path.c_str());
  }
  return 1;
}

DEVICE_EXPORT std::uint8_t RWDEFIsPanelAppLaunched() {
  return Connected();
}

// Only asks: the message is sent if a panel is connected, and the call does not wait for it to
// quit.
DEVICE_EXPORT std::int32_t RWDEFQuitPanelApp() {
  if (RWDEFIsPanelAppLaunched()) {
    const ReWireMessage m = Blank(sorv::kReWireQuit);
    WritePipe(0, &m, sizeof(m));
  }
  return 1;
}

// These event queries are exported with empty bodies, so the caller's structures stay as they were
// passed in.
DEVICE_EXPORT void RWDEFGetEventInfo(void*) {}
DEVICE_EXPORT void RWDEFGetEventBusInfo(std::uint16_t, void*) {}
DEVICE_EXPORT void RWDEFGetEventChannelInfo(std::uint16_t, std::uint16_t, void*) {}
DEVICE_EXPORT void RWDEFGetEventControllerInfo(std::uint16_t, std::uint16_t, std::uint16_t, void*) {}
DEVICE_EXPORT void RWDEFGetEventNoteInfo(std::uint16_t, std::uint16_t, std::uint16_t, void*) {}
