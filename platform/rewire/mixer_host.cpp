// rewire-mixer: a small ReWire mixer host for tests. It opens a registered device at a sample rate and block
// size, has it launch its panel application, drives a number of audio blocks and writes the channel pairs it
// asked for to float WAV files; what the device tells it comes out as JSON lines on standard output.
//
//   rewire-mixer [--device NAME] [--rate R] [--block N] [--max-frames M] [--blocks N] [--channels LIST]
//                [--tempo BPM] [--position P] [--play-from B] [--stop-at B] [--frames-at B:N]
//                [--event B:TYPE:V1:V2] [--event-room N] [--out PREFIX] [--no-launch] [--settle MS]
//                [--pace MS]
//
// LIST names channels from 0 (0 Master-L, 1 Master-R, 2t + 2 and 2t + 3 track t). Each requested pair k is
// written to PREFIX-pairK.wav (a side that was not requested is silent). Events the device adds are applied
// as a host would: play, stop, reposition and tempo.
#include <dlfcn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/rewire/device_abi.h"
#include "platform/rewire/rewire_api.h"

namespace {

using namespace sorv::rewire;

// The entry points of one loaded device. They are valid only while Module stays loaded, and main
// uses them only after all of them were found.
struct Device {
  void* Module = nullptr;
  GetDeviceNameAndVersionFn GetDeviceNameAndVersion = nullptr;
  GetDeviceInfoFn GetDeviceInfo = nullptr;
  OpenDeviceFn OpenDevice = nullptr;
  IsCloseOKFn IsCloseOK = nullptr;
  CloseDeviceFn CloseDevice = nullptr;
  DriveAudioFn DriveAudio = nullptr;
  IdleFn Idle = nullptr;
  SetAudioInfoFn SetAudioInfo = nullptr;
  LaunchPanelAppFn LaunchPanelApp = nullptr;
  IsPanelAppLaunchedFn IsPanelAppLaunched = nullptr;
  QuitPanelAppFn QuitPanelApp = nullptr;
};

// F is taken from the field, so the address gets that field's signature. Nothing checks that the
// export really has it: field and name must be paired correctly by the caller.
template <typename F>
bool Bind(void* module, F& f, const char* name) {
  f = reinterpret_cast<F>(::dlsym(module, name));
  return f != nullptr;
}

struct Options {
  std::string DeviceName = "Sorvinaxel";
  int Rate = 44100;
  int Block = 512;
  // 0 means not given; Parse then derives it from Block.
  int MaxFrames = 0;
  int Blocks = 100;
  std::vector<int> Channels = {0, 1};
  // 0 is passed to the device as it is, while main moves the position on at 120 BPM in that case.
  double Tempo = 0.0;
  double Position = 0.0;
  // -1 equals no block number, so neither the start nor the stop happens unless asked for.
  int PlayFrom = -1;
  int StopAt = -1;
  // Block number to frame count, used in place of Block for that one block.
  std::map<int, int> FramesAt;
  // Several events may fall on the same block; a multimap keeps them in the order of the command
  // line.
  std::multimap<int, HostEvent> Events;
  int EventRoom = 64;
  std::string Out;
  bool Launch = true;
  int SettleMs = 500;  // time for the panel to announce itself after it joined
  int PaceMs = 0;      // idle time after each block
};

// Takes the whole text or nothing: "12x", "" and numbers out of range fail and leave `value` as it
// was. Numbers too large for long long are clamped by strtoll and then fall outside the ranges
// used here.
bool Int(std::string_view text, long long low, long long high, long long& value) {
  const std::string s(text);
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

// "1,,2" gives an empty middle part, which Int then refuses, while a separator at the very end
// adds no part: "0,1," gives two. An empty text gives none.
std::vector<std::string> Split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::stringstream in{std::string(text)};
  std::string item;
  while (std::getline(in, item, sep)) parts.push_back(item);
  return parts;
}

// The range checks are part of the conditions, so a known option with a bad number matches no
// branch and ends in the last else, like an unknown one.
bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    long long v = 0;
    if (a == "--no-launch") {
      o.Launch = false;
      continue;
    }
    // Every option other than --no-launch takes a value, so one at the end of the line without it
    // is an error.
    if (i + 1 >= argc) return false;
    const std::string_view value = argv[++i];
    if (a == "--device") {
      o.DeviceName = value;
    } else if (a == "--rate" && Int(value, 1000, 768000, v)) {
      o.Rate = static_cast<int>(v);
    } else if (a == "--block" && Int(value, 0, 1 << 20, v)) {
      o.Block = static_cast<int>(v);
    } else if (a == "--max-frames" && Int(value, 1, 1 << 20, v)) {
      o.MaxFrames = static_cast<int>(v);
    } else if (a == "--blocks" && Int(value, 0, 1 << 24, v)) {
      o.Blocks = static_cast<int>(v);
    } else if (a == "--settle" && Int(value, 0, 60000, v)) {
      o.SettleMs = static_cast<int>(v);
    } else if (a == "--pace" && Int(value, 0, 10000, v)) {
      o.PaceMs = static_cast<int>(v);
    } else if (a == "--event-room" && Int(value, 0, 4096, v)) {
      o.EventRoom = static_cast<int>(v);
    } else if (a == "--play-from" && Int(value, 0, 1 << 24, v)) {
      o.PlayFrom = static_cast<int>(v);
    } else if (a == "--stop-at" && Int(value, 0, 1 << 24, v)) {
      o.StopAt = static_cast<int>(v);
    } else if (a == "--tempo") {
      o.Tempo = std::atof(std::string(value).c_str());
    } else if (a == "--position" && Int(value, -(1ll << 31), (1ll << 31) - 1, v)) {
      // The limits are those of the 32-bit PlayPosition field.
      o.Position = static_cast<double>(v);
    } else if (a == "--out") {
      o.Out = value;
    } else if (a == "--channels") {
      // The list replaces the default pair instead of adding to it.
      o.Channels.clear();
      for (const auto& c : Split(value, ',')) {
        if (!Int(c, 0, kMaxChannels - 1, v)) return false;
        o.Channels.push_back(static_cast<int>(v));
      }
    } else if (a == "--frames-at") {
      const auto p = Split(value, ':');
      long long b = 0;
      // Negative counts and counts above MaxFrames are accepted on purpose of the option's range:
      // they reach the device unchanged, and main limits only its own use of the buffers.
      if (p.size() != 2 || !Int(p[0], 0, 1 << 24, b) || !Int(p[1], -(1 << 20), 1 << 20, v)) return false;
      o.FramesAt[static_cast<int>(b)] = static_cast<int>(v);
    } else if (a == "--event") {
      const auto p = Split(value, ':');
      long long b = 0, type = 0, v1 = 0, v2 = 0;
      // Block and type are required; V1 and V2 stay 0 when left out.
      if (p.size() < 2 || p.size() > 4 || !Int(p[0], 0, 1 << 24, b) || !Int(p[1], 0, 65535, type))
        return false;
      // V1 may be written signed or unsigned: 4294967295 and -1 both end up as the same 32 bits.
      // V2 takes signed numbers only.
      if (p.size() > 2 && !Int(p[2], -(1ll << 31), (1ll << 32) - 1, v1)) return false;
      if (p.size() > 3 && !Int(p[3], -(1ll << 31), (1ll << 31) - 1, v2)) return false;
      HostEvent e{};
      e.Type = static_cast<std::uint16_t>(type);
      e.Value1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(v1));
      e.Value2 = static_cast<std::int32_t>(v2);
      o.Events.emplace(static_cast<int>(b), e);
    } else {
      return false;
    }
  }
  // Done after the loop so that the order of --block and --max-frames does not matter. The lower
  // bound of 1 keeps the buffers from being empty with --block 0.
  if (o.MaxFrames == 0) o.MaxFrames = std::max(o.Block, 1);
  return true;
}

// Lowest byte first, as RIFF files need: 16 becomes 10 00 00 00 in hex.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// `frames` holds left and right samples in turn. The header takes 44 bytes; its RIFF size leaves
// out the first 8, hence 36 + bytes. For 51200 stereo frames that is 409600 bytes of data and a
// size of 409636.
bool WriteFloatWav(const std::string& file, const std::vector<float>& frames, int rate) {
  const std::uint32_t bytes = static_cast<std::uint32_t>(frames.size() * 4);
  std::vector<std::uint8_t> h;
  auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
  tag("RIFF");
  PutU32(h, 36 + bytes);
  tag("WAVE");
  tag("fmt ");
  PutU32(h, 16);
  // Two 16-bit fields go out as one word, the first in the low half, so the bytes are 03 00 02 00.
  PutU32(h, 3 | (2u << 16));  // IEEE float, two channels
  PutU32(h, static_cast<std::uint32_t>(rate));
  // Bytes per second: two channels of four bytes make 8 bytes a frame.
  PutU32(h, static_cast<std::uint32_t>(rate) * 8);
  // Again two fields in one word: 8 bytes a frame and 32 bits a sample.
  PutU32(h, 8 | (32u << 16));
  tag("data");
  PutU32(h, bytes);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
  out.write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(bytes));
  return static_cast<bool>(out);
}

// Keeps calling Idle about once a millisecond instead of sleeping through, so the device gets its
// idle calls during the wait.
void IdleFor(const Device& d, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    d.Idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits for the panel to reach the wanted state, either launched or gone, and answers false when
// `ms` run out first. Idle is called before each check.
bool IdleUntil(const Device& d, bool launched, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    d.Idle();
    if ((d.IsPanelAppLaunched() != 0) == launched) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: rewire-mixer [--device NAME] [--rate R] [--block N] [--blocks N] ...\n");
    return 2;
  }
  // Takes the mixer role, which one process can hold at a time; RWMCloseImp at the end gives it
  // back.
  if (RWMOpenImp() != kRWOk) {
    std::fprintf(stderr, "rewire-mixer: another mixer runs\n");
    return 1;
  }
  char path[4096];
  if (RWMDevicePathImp(o.DeviceName.c_str(), path, sizeof(path)) != kRWOk) {
    std::fprintf(stderr, "rewire-mixer: no device %s\n", o.DeviceName.c_str());
    return 1;
  }
  Device d;
  // RTLD_NOW resolves the library's symbols at once, so a missing function shows here and not in
  // the middle of an audio block.
  d.Module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  const bool bound =
      d.Module != nullptr && Bind(d.Module, d.GetDeviceNameAndVersion, "RWDEFGetDeviceNameAndVersion") &&
      Bind(d.Module, d.GetDeviceInfo, "RWDEFGetDeviceInfo") &&
      Bind(d.Module, d.OpenDevice, "RWDEFOpenDevice") && Bind(d.Module, d.IsCloseOK, "RWDEFIsCloseOK") &&
      Bind(d.Module, d.CloseDevice, "RWDEFCloseDevice") && Bind(d.Module, d.DriveAudio, "RWDEFDriveAudio") &&
      Bind(d.Module, d.Idle, "RWDEFIdle") && Bind(d.Module, d.SetAudioInfo, "RWDEFSetAudioInfo") &&
      Bind(d.Module, d.LaunchPanelApp, "RWDEFLaunchPanelApp") &&
      Bind(d.Module, d.IsPanelAppLaunched, "RWDEFIsPanelAppLaunched") &&
      Bind(d.Module, d.QuitPanelApp, "RWDEFQuitPanelApp");
  if (!bound) {
    // The chain of binds stops at its first failure, so dlerror still describes the load or the
    // name that went wrong.
    std::fprintf(stderr, "rewire-mixer: %s is not a device (%s)\n", path, ::dlerror());
    return 1;
  }
  std::int32_t version = 0;
  char name[64] = {};
  d.GetDeviceNameAndVersion(&version, name);
  // StructSize is filled in before the call and the rest is zero, so fields that the device leaves
  // alone read as 0 or as empty names.
  auto info = std::make_unique<DeviceInfo>();
  std::memset(info.get(), 0, sizeof(DeviceInfo));
  info->StructSize = sizeof(DeviceInfo);
  d.GetDeviceInfo(info.get());
  std::printf("{\"device\":\"%s\",\"version\":%d,\"channels\":%d}\n", name, version, info->ChannelCount);

  OpenInfo open{};
  open.StructSize = sizeof(open);
  open.SampleRate = o.Rate;
  // The largest block announced to the device; the channel buffers below are given this same
  // length.
  open.MaxFrames = o.MaxFrames;
  const std::int32_t opened = d.OpenDevice(&open);
  std::printf("{\"open\":%d}\n", opened);
  if (opened != 1) return 1;

  if (o.Launch) {
    d.LaunchPanelApp();
    const bool up = IdleUntil(d, true, 20000);
    std::printf("{\"panel\":\"%s\"}\n", up ? "launched" : "missing");
    // Standard output may be a pipe; flushing lets a reader see that the panel is up while the
    // settling time still runs.
    std::fflush(stdout);
    if (!up) {
      // The device was opened above, so it is closed before leaving early.
      d.CloseDevice();
      return 1;
    }
    IdleFor(d, o.SettleMs);
  }

  // Only requested channels get storage. A vector that stays empty later stands for a silent side
  // of a pair.
  std::vector<std::vector<float>> buffers(kMaxChannels);
  std::map<int, std::vector<float>> pairs;  // interleaved stereo per requested pair
  auto input = std::make_unique<DriveAudioInput>();
  std::memset(input.get(), 0, sizeof(DriveAudioInput));
  input->StructSize = sizeof(DriveAudioInput);
  // Channel 37, for example, sets bit 5 of word 1 and belongs to pair 18. Naming the pair is
  // enough to create its entry, so its file is written even when no block runs.
  for (int c : o.Channels) {
    input->RequestedChannels[c / 32] |= 1u << (c % 32);
    pairs[c / 2];
  }
  // One more than the device is told about, so the address is a real one even with --event-room 0.
  std::vector<HostEvent> room(static_cast<std::size_t>(o.EventRoom) + 1);
  double position = o.Position;
  double tempo = o.Tempo;
  bool playing = false;
  int timeouts = 0;
  for (int b = 0; b < o.Blocks; ++b) {
    // Both take effect before the block is driven; when they name the same block, the stop wins.
    if (b == o.PlayFrom) playing = true;
    if (b == o.StopAt) playing = false;
    const int frames = o.FramesAt.count(b) ? o.FramesAt[b] : o.Block;
    // The number of frames that can be read from the buffers: with MaxFrames 512, a count of -5
    // gives 0 and 5000 gives 512.
    const int held = std::clamp(frames, 0, o.MaxFrames);
    std::vector<HostEvent> in;
    for (auto [it, end] = o.Events.equal_range(b); it != end; ++it) in.push_back(it->second);
    for (int c : o.Channels) {
      // Zeroed again for every block, so samples that the device does not write are silent rather
      // than left over. The address is taken afterwards because assign may move the storage.
      buffers[static_cast<std::size_t>(c)].assign(static_cast<std::size_t>(o.MaxFrames), 0.0f);
      input->ChannelBuffers[c] = buffers[static_cast<std::size_t>(c)].data();
    }
    input->EventCount = static_cast<std::uint32_t>(in.size());
    input->Events = in.empty() ? nullptr : in.data();
    // Rounds down also below zero, so -0.5 is sent as -1; the fraction stays in `position` and
    // does not get lost from block to block.
    input->PlayPosition = static_cast<std::int32_t>(std::floor(position));
    input->Frames = frames;
    input->Playing = playing ? 1 : 0;
    input->Tempo = static_cast<std::int32_t>(std::lround(tempo * 1000.0));
    // Fresh and zeroed for each block, so event count and filled channels never carry over from
    // the block before.
    DriveAudioOutput output{};
    output.StructSize = sizeof(output);
    output.EventRoom = static_cast<std::uint32_t>(o.EventRoom);
    output.Events = room.data();
    const auto start = std::chrono::steady_clock::now();
    d.DriveAudio(input.get(), &output);
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    std::string filled;
    for (int c = 0; c < kMaxChannels; ++c) {
      if ((output.FilledChannels[c / 32] >> (c % 32)) & 1u)
        filled += (filled.empty() ? "" : ",") + std::to_string(c);
    }
    // Counts a block as timed out when the call took at least 900 ms and filled no channel; blocks
    // without frames are left out, since they have nothing to fill.
    if (held > 0 && filled.empty() && ms >= 900) ++timeouts;
    std::printf("{\"block\":%d,\"frames\":%d,\"filled\":[%s],\"ms\":%lld}\n", b, frames, filled.c_str(), ms);
    // Bounded by the room as well as by the count the device reports, so the loop stays inside
    // `room`.
    for (int i = 0; i < output.EventCount && i < o.EventRoom; ++i) {
      const HostEvent& e = room[static_cast<std::size_t>(i)];
      std::printf("{\"block\":%d,\"event\":%u,\"value1\":%d,\"value2\":%d,\"flag\":%u}\n", b, e.Type,
                  e.Value1, e.Value2, e.Flag);
      // The changes reach the device with the next block. They already count for the step below,
      // though: after a reposition while playing, the next block starts at the new position plus
      // the length of this one.
      if (e.Type == kEventPlay) playing = true;
      if (e.Type == kEventStop) playing = false;
      if (e.Type == kEventReposition) position = e.Value1;
      if (e.Type == kEventTempo) tempo = e.Value1 / 1000.0;
    }
    // Adds `held` frames to each pair, left then right, so all pairs stay equally long whatever
    // the device filled.
    for (auto& [k, data] : pairs) {
      for (int f = 0; f < held; ++f) {
        for (int side = 0; side < 2; ++side) {
          const auto& buffer = buffers[static_cast<std::size_t>(2 * k + side)];
          data.push_back(buffer.empty() ? 0.0f : buffer[static_cast<std::size_t>(f)]);
        }
      }
    }
    // A beat has 15360 position units. 512 frames at 44100 Hz and 120 BPM move the position by 512
    // * 2 / 44100 * 15360, about 356.7.
    if (playing) position += held * (tempo > 0 ? tempo : 120.0) / 60.0 / o.Rate * 15360.0;
    std::fflush(stdout);
    d.Idle();
    if (o.PaceMs > 0) IdleFor(d, o.PaceMs);
  }
  std::printf("{\"timeouts\":%d}\n", timeouts);

  if (o.Launch) {
    d.QuitPanelApp();
    const bool closed = IdleUntil(d, false, 10000);
    std::printf("{\"panel\":\"%s\"}\n", closed ? "closed" : "still running");
  }
  // Asked after the panel was told to quit and before the device is closed; the answer is only
  // reported and does not stop the close.
  const bool close_ok = d.IsCloseOK() != 0;
  d.CloseDevice();
  std::printf("{\"close_ok\":%s}\n", close_ok ? "true" : "false");
  if (!o.Out.empty()) {
    for (const auto& [k, data] : pairs)
      WriteFloatWav(o.Out + "-pair" + std::to_string(k) + ".wav", data, o.Rate);
  }
  // The panel was started by the device inside this process: its exit is collected here.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // waitpid answers 0 while a child still runs and -1 when there is none left, which ends the loop
  // at once if nothing was started. The deadline keeps a panel that does not exit from holding up
  // the mixer.
  while (::waitpid(-1, nullptr, WNOHANG) >= 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  RWMCloseImp();
  return 0;
}
