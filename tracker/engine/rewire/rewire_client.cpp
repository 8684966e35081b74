// The tracker's ReWire client. See rewire_client.h.
#include "tracker/engine/rewire/rewire_client.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/rewire/rewire_api.h"
#include "platform/system/event.h"
#include "platform/system/folders.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_buffers.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/player.h"
#include "tracker/engine/sample_conversions.h"
#include "tracker/engine/smp_mix.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"
#include "tracker/song/timing.h"
#include "platform/system/thread_start.h"

namespace sorv {

std::uint32_t ReWireChannel = 0;
bool ReWireMode = false;
bool ReWireDeviceLoaded = false;
bool ReWireAutoSelected = true;
std::atomic<std::int32_t> ReWireLastResult{0};
std::uint32_t ReWireRenderEvent = 0;
bool ReWireTempoMaster = false;
std::atomic<double> ReWireTempo{125.0};

namespace {

constexpr const char* kLibraryFile = "ReWire.so";
constexpr const char* kCaption = "Sorvinaxel";
constexpr std::uint16_t kEitherControlPipe = 0xFFFF;
constexpr int kHandshakeRetries = 3000;
constexpr float kFloatScale = 1.0f / 8388608.0f;

struct Library {
  void* Module = nullptr;
  decltype(&RWPOpenImp) Open = nullptr;
  decltype(&RWPIsCloseOKImp) IsCloseOK = nullptr;
  decltype(&RWPCloseImp) Close = nullptr;
  decltype(&RWIsReWireMixerAppRunningImp) IsMixerRunning = nullptr;
  decltype(&RWPLoadDeviceImp) LoadDevice = nullptr;
  decltype(&RWPUnloadDeviceImp) UnloadDevice = nullptr;
  decltype(&RWPComConnectImp) Connect = nullptr;
  decltype(&RWPComCheckConnectionImp) CheckConnection = nullptr;
  decltype(&RWPComDisconnectImp) Disconnect = nullptr;
  decltype(&RWPComDoesMessageFitImp) DoesMessageFit = nullptr;
  decltype(&RWPComSendImp) Send = nullptr;
  decltype(&RWPComReadImp) Read = nullptr;
  decltype(&RWPComBytesAvailableImp) BytesAvailable = nullptr;
  decltype(&RWPRegisterDeviceImp) RegisterDevice = nullptr;
  decltype(&RWPUnregisterDeviceImp) UnregisterDevice = nullptr;
  decltype(&RWPComSetEventImp) SetEvent = nullptr;
};
Library rw;
bool rw_open = false;

ReWireShell default_shell;
ReWireShell* shell = &default_shell;

struct SavedFormat {
  bool Set = false;
  std::uint8_t OutputChannels, BytesPerSample, BytesPerFrame;
  std::int32_t BufferCount, BufferBytes, BlockBytes, MixRate;
  double SamplesPerTick;
};
SavedFormat saved_format;

template <typename F>
void Bind(F& f, const char* name) {
  f = reinterpret_cast<F>(::dlsym(rw.Module, name));
}

void* OpenLibrary() {
  std::vector<std::filesystem::path> candidates;
  reg::Key key;
  std::string path;
  if (reg::OpenKey(reg::Root::LocalMachine, "Software\\Pelkwist\\Sorvinaxel", key) == reg::Status::Ok &&
      reg::QueryString(key, "Path", 256, path) == reg::Status::Ok && !path.empty() && path.front() == '/')
    candidates.emplace_back(std::filesystem::path(path) / kLibraryFile);
  candidates.push_back(ProgramFolder() / kLibraryFile);
  for (const auto& file : candidates) {
    if (void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
  }
  return ::dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
}

double HeaderSamplesPerTick() {
  double header = ModuleSamplesPerTick;
  if (!std::isfinite(header) || header <= 0.0) header = 882.0;
  return header;
}

void SetLinkFormat(std::int32_t rate, std::int32_t max_frames) {
  OutputChannels = 2;
  BytesPerSample = 2;
  BytesPerFrame = 4;
  BufferCount = 1;
  BufferBytes = max_frames * 4;
  BlockBytes = BufferBytes;
  MixRate = rate;
  SamplesPerTick = MixRateSamplesPerTick(HeaderSamplesPerTick(), static_cast<std::uint32_t>(rate));
}

ReWireMessage Blank(std::uint32_t kind) {
  ReWireMessage m;
  std::memset(&m, 0, sizeof(m));
  m.Kind = kind;
  return m;
}

void ErrorBox(std::string_view text) {
  shell->ShowMessageBox(kCaption, text, MessageIcon::Error);
}

void ApplyAudioInfo(std::int32_t rate, std::int32_t max_frames) {
  AudioLockGuard lock;
  FreeMixBuffers();
  WaveOutBufferBlock.clear();
  OutputBuffers.fill(nullptr);
  SetLinkFormat(rate, max_frames);
  AllocMixBuffers();
  for (int t = 0; t < TrackCount && t < kMaxTracks; ++t) UpdateTrackEffect(t, 256);
  if (!FT2Mode && DrumsOn) {
    for (int t = 64; t < 72; ++t) UpdateTrackEffect(t, 256);
  }
  OutputPeers().ResizePluginBuffers();
}

// Lands the player on a host position. False (nothing changed) past the song's end.
bool MoveTo(std::int64_t ppq, std::int32_t& skip_frames) {
  const ReWireSongPosition at = PPQToSongPos(ppq);
  if (at.Order < 0) return false;
  PlayOrder = static_cast<std::uint16_t>(at.Order);
  PlayPattern = OrderList[static_cast<std::size_t>(at.Order)];
  PlayDrumPattern = DrumOrderList[static_cast<std::size_t>(at.Order)];
  PlayRow = static_cast<std::uint16_t>(at.Row);
  if (DrumsOn && PatternRows[PlayDrumPattern] != 0)
    PlayDrumRow = static_cast<std::uint16_t>(at.Row % PatternRows[PlayDrumPattern]);
  PlayTick = static_cast<std::uint16_t>(at.Tick);
  NextTickPosition = BlockPosition;
  skip_frames = at.SampleOffset;
  return true;
}

// ---- ReWireThread ---------------------------------------------------------------------------------------

class ReWireThread {
 public:
  ReWireThread()
      : thread_([this] {
          PrepareThread();
          Execute();
        }) {}
  ~ReWireThread() {
    Terminate();
    if (thread_.joinable()) thread_.join();
  }
  ReWireThread(const ReWireThread&) = delete;
  ReWireThread& operator=(const ReWireThread&) = delete;

  void Terminate() {
    terminated_ = true;
    ready_.Set();
  }
  // The opening handshake is over (successful or not): the thread may serve.
  void Resume() { ready_.Set(); }
  bool IsConnected() const { return ReWireChannel != 0; }

 private:
  void Execute();
  void Render(const ReWireMessage& m);
  void AnswerTransport(std::uint16_t pipe);
  void TransportMessage(const ReWireMessage& m);
  void ApplyTransport();
  void AudioInfoMessage(const ReWireMessage& m);
  void UpdateChannelBuffers(std::uint32_t low, std::uint32_t high);
  bool SendChannel(int channel, const float* left, std::uint32_t bits, std::int32_t frames,
                   const float* right);
  void SendSilence(const ReWireMessage& m, std::int32_t frames);
  void MakeTransferBuffer() {
    transfer_.assign(static_cast<std::size_t>(std::max(BlockBytes, 4)), 0.0f);  // BlockBytes x 4 bytes
  }

  std::int32_t SampleRate = 0;
  std::int32_t MaxFrames = 0;
  ReWireMessage Transport{};
  float LastTempoSent = 0.0f;
  std::int32_t SkipFrames = 0;
  std::vector<float> transfer_;
  std::array<std::unique_ptr<std::int32_t[]>, kMaxTracks> owned_{};
  std::int32_t owned_frames_ = 0;

  std::atomic<bool> terminated_{false};
  Event ready_{true};
  std::thread thread_;
};

std::unique_ptr<ReWireThread> rewire_thread;

std::uint32_t PairBits(std::uint32_t a, std::uint32_t b) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    if ((a >> (2 * i)) & 3u) bits |= 1u << i;
    if ((b >> (2 * i)) & 3u) bits |= 1u << (16 + i);
  }
  return bits;
}

// The two request bits of pair k (0 the master, k track k - 1); pair 64 cannot be asked for.
std::uint32_t PairRequest(const ReWireMessage& m, int pair) {
  if (pair / 16 >= 4) return 0;
  return (m.Audio.Channels[pair / 16] >> (2 * (pair % 16))) & 3u;
}

void ReWireThread::Execute() {
  ready_.Wait();
  if (terminated_) return;
  try {
    SampleRate = MixRate;
    MaxFrames = BufferBytes / 4;
    ApplyAudioInfo(SampleRate, MaxFrames);  // also clears every send buffer
    MakeTransferBuffer();
    {
      AudioLockGuard lock;
      MasterWritePos = 0;
    }
    SkipFrames = 0;
    LastTempoSent = PlayBPM;
    while (!terminated_) {
      bool sound_on;
      {
        AudioLockGuard lock;
        sound_on = SoundOn;
      }
      if (!IsConnected() || !sound_on) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      std::uint16_t pipe = kEitherControlPipe;
      ReWireMessage m;
      if (ReWireReceive(pipe, &m, sizeof(m), 0) != static_cast<int>(sizeof(m))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      switch (m.Kind) {
        case kReWireAudioRequest:
          Render(m);
          rw.SetEvent(ReWireChannel, ReWireRenderEvent);
          break;
        case kReWireTransportQuery:
          AnswerTransport(pipe);
          break;
        case kReWireTransport:
          TransportMessage(m);
          break;
        case kReWireAudioInfo:
          AudioInfoMessage(m);
          break;
        case kReWireQuit:
          shell->CloseMainWindow();
          break;
        default:
          break;
      }
    }
  } catch (...) {
    // Serving ends; the device is woken below.
  }
  if (ReWireChannel != 0) rw.SetEvent(ReWireChannel, ReWireRenderEvent);
  AudioLockGuard lock;
  for (int t = 0; t < kMaxTracks; ++t) {
    if (owned_[t] && TrackSendBuffers[t] == owned_[t].get()) {
      TrackSendBuffers[t] = nullptr;
      TrackSendOn[t] = false;
    }
    owned_[t].reset();
  }
  transfer_.clear();
}

void ReWireThread::UpdateChannelBuffers(std::uint32_t low, std::uint32_t high) {
  if (owned_frames_ != BlockFrames) {
    // New buffer sizes: every buffer this routine made is made again.
    for (int t = 0; t < kMaxTracks; ++t) {
      if (owned_[t] && TrackSendBuffers[t] == owned_[t].get()) {
        TrackSendBuffers[t] = nullptr;
        TrackSendOn[t] = false;
      }
      owned_[t].reset();
    }
    owned_frames_ = BlockFrames;
  }
  for (int t = 0; t < kMaxTracks; ++t) {
    const bool wanted = ((t < 32 ? low >> t : high >> (t - 32)) & 1u) != 0;
    if (wanted) {
      if (!owned_[t]) owned_[t] = std::make_unique<std::int32_t[]>(2 * static_cast<std::size_t>(BlockFrames));
      TrackSendOn[t] = true;
      TrackSendBuffers[t] = owned_[t].get();
    } else if (owned_[t]) {
      if (TrackSendBuffers[t] == owned_[t].get()) {
        TrackSendOn[t] = false;
        TrackSendBuffers[t] = nullptr;
      }
      owned_[t].reset();
    }
  }
}

bool ReWireThread::SendChannel(int channel, const float* left, std::uint32_t bits, std::int32_t frames,
                               const float* right) {
  if ((bits & 3u) == 0) return false;
  const std::uint32_t side = static_cast<std::uint32_t>(frames) * 4;
  const float* from = (bits & 3u) == 2 ? right : left;
  const std::uint32_t bytes = (bits & 3u) == 3 ? 2 * side : side;
  return ReWireSend(static_cast<std::uint16_t>(channel + 3), from, bytes) == static_cast<int>(bytes);
}

void ReWireThread::SendSilence(const ReWireMessage& m, std::int32_t frames) {
  std::fill_n(transfer_.begin(), 2 * static_cast<std::size_t>(frames), 0.0f);
  const float* left = transfer_.data();
  const float* right = left + frames;
  SendChannel(-1, left, 3, frames, right);
  for (int t = 0; t < kMaxTracks; ++t) {
    if (!TrackSendOn[t]) continue;
    const std::uint32_t bits = PairRequest(m, t + 1);
    if (bits != 0 && !SendChannel(t, left, bits, frames, right)) break;
  }
}

void ReWireThread::Render(const ReWireMessage& m) {
  OutputPart = 0;
  // A block larger than the host's largest is held to it.
  const std::int32_t frames = std::min(m.Audio.Frames, MaxFrames);
  OutputFrames = frames;
  if (frames <= 0) return;
  if (transfer_.size() < 2 * static_cast<std::size_t>(frames)) return;
  CpuMeterStart(0);
  {
    AudioLockGuard lock;
    if (PlayState != kPlayStopped && m.Audio.HostTempo != 0) {
      const float t = static_cast<float>(m.Audio.HostTempo) / 1000.0f;
      if (!ReWireTempoMaster && t != static_cast<float>(ReWireTempo.load())) {
        ReWireTempo = t;
        MoveTo(m.Audio.HostPosition, SkipFrames);
      }
    }
    const float* left = transfer_.data();
    const float* right = left + frames;
    if (SoundOn && SuspendCount == 0 && PlayState != kPlayOffline && MasterMixBuffer != nullptr) {
      while (SkipFrames > 0) {
        const std::int32_t n = std::min(SkipFrames, frames);
        OutputFrames = n;
        MixBlockSelected();
        SkipFrames -= n;
      }
      OutputFrames = frames;
      const std::uint32_t low = PairBits(m.Audio.Channels[0], m.Audio.Channels[1]);
      const std::uint32_t high = PairBits(m.Audio.Channels[2], m.Audio.Channels[3]);
      const bool master = (low & 1u) != 0;
      UpdateChannelBuffers((low >> 1) | ((high & 1u) << 31), high >> 1);
      MixBlockSelected();
      const std::span<float> l(transfer_.data(), static_cast<std::size_t>(frames));
      const std::span<float> r(transfer_.data() + frames, static_cast<std::size_t>(frames));
      if (master) {
        IntToFloatStereo(l, r,
                         std::span<const std::int32_t>(MasterMixBuffer, 2 * static_cast<std::size_t>(frames)),
                         kFloatScale, static_cast<std::size_t>(frames));
        SendChannel(-1, left, m.Audio.Channels[0] & 3u, frames, right);
      }
      for (int t = 0; t < kMaxTracks; ++t) {
        if (t == TrackCount) std::fill_n(transfer_.begin(), 2 * static_cast<std::size_t>(frames), 0.0f);
        if (!TrackSendOn[t]) continue;
        if (t < TrackCount && TrackSendBuffers[t] != nullptr) {
          IntToFloatStereo(
              l, r, std::span<const std::int32_t>(TrackSendBuffers[t], 2 * static_cast<std::size_t>(frames)),
              kFloatScale, static_cast<std::size_t>(frames));
        }
        const std::uint32_t bits = PairRequest(m, t + 1);
        if (bits != 0 && !SendChannel(t, left, bits, frames, right)) break;
      }
    } else {
      SendSilence(m, frames);
    }
  }
  CpuMeterStop(0);
  if (ReWireTempoMaster && PlayBPM != LastTempoSent) {
    ReWireMessage tempo = Blank(kReWireTransport);
    tempo.Transport.Command = kReWireCommandTempo;
    tempo.Transport.Tempo = PlayBPM;
    ReWireSend(kReWireRequestPipe, &tempo, sizeof(tempo));
    LastTempoSent = PlayBPM;
  }
}

void ReWireThread::AnswerTransport(std::uint16_t pipe) {
  ReWireMessage a = Blank(kReWireTransport);
  {
    AudioLockGuard lock;
    ReWireTransportBody& t = a.Transport;
    t.Command = PlayState;
    t.TicksPerLine = static_cast<std::uint8_t>(TicksPerLine);
    t.LinesPerBeat = static_cast<std::uint8_t>(LinesPerBeat);
    t.SamplesPerTick = static_cast<float>(SamplesPerTick);
    t.Tempo = ReWireTempoMaster ? PlayBPM : 0.0f;
    t.Position = SongPosToPPQ(PlayOrder, PlayRow, PlayTick);
    if (PlayState == kPlayPattern) {
      t.LoopStart = SongPosToPPQ(PlayOrder, 0, 0);
      t.LoopEnd = SongPosToPPQ(PlayOrder + 1, 0, 0);
    } else if (PlayState == kPlayLoop) {
      t.LoopStart = SongPosToPPQ(LoopStartOrder, LoopStartRow, 0);
      t.LoopEnd = SongPosToPPQ(LoopEndOrder, LoopEndRow, 0);
    } else {
      t.LoopStart = 0;
      t.LoopEnd = SongPosToPPQ(SongLength, 0, 0);
    }
  }
  ReWireSend(pipe, &a, sizeof(a));
}

void ReWireThread::TransportMessage(const ReWireMessage& m) {
  Transport = m;
  shell->RunAndWait([this] { ApplyTransport(); }, terminated_);
}

void ReWireThread::ApplyTransport() {
  try {
    AudioLockGuard lock;
    const ReWireTransportBody& t = Transport.Transport;
    auto host_play = [](std::uint8_t mode) { StartPlayback(static_cast<std::uint8_t>(mode | kStartLocal)); };
    if (t.Command == kReWireCommandStop) {
      StopPlayback(true);
      return;
    }
    // A loop range from the device sets the range; it starts nothing.
    const bool loop_range = t.Command == kPlayLoop && t.Position < 0 && t.Tempo == 0.0f;
    if (t.Command == 253) {
      if (PlayState == kPlayStopped) host_play(kPlaySong);
    } else if (t.Command != kReWireCommandPosition && !loop_range) {
      host_play(t.Command);
    }
    if (t.Position >= 0) {
      if (PPQToSongPos(t.Position).Order < 0) return;  // past the song's end: nothing moves
      TransportPeers().ControlMidiOutput(0, 0);
      ClearAllVoices();
      PlayerPeers().ClearTrackEffectModulation();
      PatternDelay = 0;
      MoveTo(t.Position, SkipFrames);
      return;
    }
    if (t.Tempo != 0.0f) {
      if (!ReWireTempoMaster) ReWireTempo = t.Tempo;
      return;
    }
    if (t.LoopEnd > 0) {
      const ReWireSongPosition start = PPQToSongPos(t.LoopStart);
      const ReWireSongPosition end = PPQToSongPos(t.LoopEnd);
      if (start.Order >= 0) {
        LoopStartOrder = static_cast<std::uint16_t>(start.Order);
        LoopStartRow = static_cast<std::uint16_t>(start.Row);
      }
      if (end.Order >= 0) {
        LoopEndOrder = static_cast<std::uint16_t>(end.Order);
        LoopEndRow = static_cast<std::uint16_t>(end.Row);
      }
    }
  } catch (...) {
  }
}

void ReWireThread::AudioInfoMessage(const ReWireMessage& m) {
  const auto rate = static_cast<std::int32_t>(m.Info.ProcessIdOrSampleRate);
  if (rate <= 0 || m.Info.MaxFrames <= 0) return;  // nothing to mix at
  SampleRate = rate;
  MaxFrames = m.Info.MaxFrames;
  const std::int32_t r = SampleRate, f = MaxFrames;
  shell->RunAndWait([r, f] { ApplyAudioInfo(r, f); }, terminated_);
  MakeTransferBuffer();
  MaxFrames = std::min<std::int32_t>(MaxFrames, static_cast<std::int32_t>(transfer_.size() / 2));
}

}  // namespace

// ---- shell ---------------------------------------------------------------------------------------------

bool ReWireShell::RunAndWait(const std::function<void()>& job, const std::atomic<bool>& cancel) {
  if (cancel) return false;
  job();
  return true;
}

void ReWireShell::ShowMessageBox(std::string_view caption, std::string_view text, MessageIcon icon) {
  OutputPeers().ShowMessageBox(caption, text, icon);
}

ReWireShell& ReWireShellPeer() {
  return *shell;
}
void InstallReWireShell(ReWireShell* installed) {
  shell = installed != nullptr ? installed : &default_shell;
}

// ---- binding, opening, closing -------------------------------------------------------------------------

bool InitReWire() {
  if (rw.Module == nullptr) rw.Module = OpenLibrary();
  if (rw.Module == nullptr) return false;
  if (rw.Open == nullptr) {
    Bind(rw.Open, "RWPOpenImp");
    Bind(rw.IsCloseOK, "RWPIsCloseOKImp");
    Bind(rw.Close, "RWPCloseImp");
    Bind(rw.IsMixerRunning, "RWIsReWireMixerAppRunningImp");
    Bind(rw.LoadDevice, "RWPLoadDeviceImp");
    Bind(rw.UnloadDevice, "RWPUnloadDeviceImp");
    Bind(rw.Connect, "RWPComConnectImp");
    Bind(rw.CheckConnection, "RWPComCheckConnectionImp");
    Bind(rw.Disconnect, "RWPComDisconnectImp");
    Bind(rw.DoesMessageFit, "RWPComDoesMessageFitImp");
    Bind(rw.Send, "RWPComSendImp");
    Bind(rw.Read, "RWPComReadImp");
    Bind(rw.BytesAvailable, "RWPComBytesAvailableImp");
    Bind(rw.RegisterDevice, "RWPRegisterDeviceImp");
    Bind(rw.UnregisterDevice, "RWPUnregisterDeviceImp");
    Bind(rw.SetEvent, "RWPComSetEventImp");
    const bool complete = rw.Close && rw.IsMixerRunning && rw.LoadDevice && rw.UnloadDevice && rw.Connect &&
                          rw.CheckConnection && rw.Disconnect && rw.Send && rw.Read && rw.BytesAvailable &&
                          rw.SetEvent;
    if (!complete) rw.Open = nullptr;
  }
  if (rw.Open == nullptr) return false;
  if (rw.Open(kRWCodeVersion) != kRWOk) return false;
  rw_open = true;

  const std::filesystem::path device = ProgramFolder() / "Extensions" / "Pallomere.vqx";
  std::error_code ec;
  if (std::filesystem::is_regular_file(device, ec)) {
    reg::Key devices;
    reg::Key entry;
    if (reg::OpenKey(reg::Root::LocalMachine, "Software\\Propellerhead Software\\ReWire", devices) ==
            reg::Status::Ok &&
        reg::OpenKey(devices, kReWireDeviceEntry, entry) != reg::Status::Ok &&
        reg::CreateKey(devices, kReWireDeviceEntry, entry) == reg::Status::Ok) {
      reg::SetString(entry, "Device Path", std::filesystem::absolute(device, ec).string());
    }
  }

  std::uint8_t running = 0;
  if (rw.IsMixerRunning(&running) == kRWOk && running != 0) {
    OutputDeviceName = kReWireDeviceName;
    ReWireAutoSelected = true;
  } else {
    ReWireAutoSelected = false;
  }
  return true;
}

bool DoneReWire() {
  CloseReWire();
  if (rw.Close != nullptr && rw_open) rw.Close();
  rw_open = false;
  return true;
}

bool ReWireIsCloseOK() {
  return true;
}

void DisconnectReWireChannel() {
  if (ReWireChannel != 0 && rw.Disconnect != nullptr) rw.Disconnect(ReWireChannel);
  ReWireChannel = 0;
}

void CloseReWire() {
  rewire_thread.reset();  // terminates and waits
  shell->ShowReWireButton(false);
  {
    AudioLockGuard lock;  // the mixing thread reads it for the tempo
    ReWireMode = false;
  }
  DisconnectReWireChannel();
  if (ReWireDeviceLoaded) {
    rw.UnloadDevice(kReWireDeviceEntry);
    ReWireDeviceLoaded = false;
  }
}

void OpenReWire() {
  if (ReWireDeviceLoaded) CloseReWire();
  if (!rw_open) {
    ReWireAutoSelected = false;
    CloseReWire();
    return;
  }
  std::uint8_t running = 0;
  if (rw.IsMixerRunning(&running) != kRWOk || running == 0) {
    if (!ReWireAutoSelected)
      shell->ShowMessageBox(kCaption, "No ReWire mixer running!", MessageIcon::Warning);
    ReWireAutoSelected = false;
    CloseReWire();
    return;
  }
  ReWireAutoSelected = false;
  const RWResult loaded = rw.LoadDevice(kReWireDeviceEntry);
  ReWireDeviceLoaded = loaded == kRWOk;
  if (!ReWireDeviceLoaded) {
    ErrorBox("Cannot load ReWire device! (Error code " + std::to_string(loaded) + ")");
    CloseReWire();
    return;
  }
  RWHandle channel = 0;
  const RWResult connected = rw.Connect(kReWireChannelName, &channel);
  if (connected != kRWOk) {
    ErrorBox("Cannot connect to ReWire device! (Error code " + std::to_string(connected) + ")");
    CloseReWire();
    return;
  }
  ReWireChannel = channel;
  shell->ShowReWireButton(true);
  rewire_thread = std::make_unique<ReWireThread>();
  AudioLockGuard lock;
  ReWireMode = true;
}

int ReWireSend(std::uint16_t pipe, const void* data, std::uint32_t size) {
  if (rw.Send == nullptr) return -1;
  const RWResult r = rw.Send(ReWireChannel, pipe, size, data);
  ReWireLastResult = r;
  return r == kRWOk ? static_cast<int>(size) : -1;
}

int ReWireReceive(std::uint16_t& pipe, void* data, std::uint32_t size, int retries) {
  if (rw.Read == nullptr) return -1;
  if ((pipe & 0x8000u) != 0) {
    bool picked = false;
    for (std::uint16_t p = 0; p < 2 && !picked; ++p) {
      std::uint16_t waiting = 0;
      const RWResult r = rw.BytesAvailable(ReWireChannel, p, &waiting);
      ReWireLastResult = r;
      if (r == kRWOk && waiting >= size) {
        pipe = p;
        picked = true;
      } else if (r != kRWOk && r != kRWWouldBlock) {
        return -1;
      }
    }
    if (!picked) return -1;
    retries = 0;
  }
  std::uint32_t got = size;
  RWResult r = rw.Read(ReWireChannel, pipe, &got, data);
  ReWireLastResult = r;
  if (r == kRWWouldBlock) {
    for (int i = 0; i < retries; ++i) {
      std::uint16_t waiting = 0;
      const RWResult a = rw.BytesAvailable(ReWireChannel, pipe, &waiting);
      ReWireLastResult = a;
      if (a == kRWOk && waiting >= size) break;
      if (a != kRWOk && a != kRWWouldBlock) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    got = size;
    r = rw.Read(ReWireChannel, pipe, &got, data);
    ReWireLastResult = r;
  }
  return r == kRWOk ? static_cast<int>(got) : -1;
}

bool ReWireConnected() {
  return ReWireChannel != 0 && rw.CheckConnection != nullptr &&
         rw.CheckConnection(ReWireChannel) == kRWConnected;
}

bool StartReWireOutput() {
  if (!saved_format.Set) {
    saved_format = {true,        OutputChannels, BytesPerSample, BytesPerFrame, BufferCount,
                    BufferBytes, BlockBytes,     MixRate,        SamplesPerTick};
  }
  OpenReWire();
  if (!ReWireMode) return false;
  bool ok = false;
  auto communication_error = [] {
    shell->ShowMessageBox(kCaption,
                          FormatText(TextKey::ReWireErrorFormat, std::to_string(ReWireLastResult.load())),
                          MessageIcon::Error);
  };
  ReWireMessage m = Blank(kReWireAudioInfo);
  m.Info.ProcessIdOrSampleRate = static_cast<std::uint32_t>(::getpid());
  if (ReWireSend(0, &m, sizeof(m)) != static_cast<int>(sizeof(m))) {
    communication_error();
  } else {
    std::uint16_t pipe = 0;
    const int got = ReWireReceive(pipe, &m, sizeof(m), kHandshakeRetries);
    const auto rate = static_cast<std::int32_t>(m.Info.ProcessIdOrSampleRate);
    if (got != static_cast<int>(sizeof(m)) || m.Kind != kReWireAudioInfo || rate <= 0 ||
        m.Info.MaxFrames <= 0) {
      communication_error();
    } else {
      ReWireRenderEvent = m.Info.RenderEvent;
      AudioLockGuard lock;
      SetLinkFormat(rate, m.Info.MaxFrames);
      OutputBuffers.fill(nullptr);
      ok = AllocMixBuffers();
    }
  }
  if (rewire_thread) rewire_thread->Resume();
  if (!ok) CloseReWire();
  return ok;
}

void RestoreReWireFormat() {
  if (!saved_format.Set) return;
  OutputChannels = saved_format.OutputChannels;
  BytesPerSample = saved_format.BytesPerSample;
  BytesPerFrame = saved_format.BytesPerFrame;
  BufferCount = saved_format.BufferCount;
  BufferBytes = saved_format.BufferBytes;
  BlockBytes = saved_format.BlockBytes;
  MixRate = saved_format.MixRate;
  SamplesPerTick = saved_format.SamplesPerTick;
  saved_format.Set = false;
}

// ---- positions -----------------------------------------------------------------------------------------

std::int32_t SongPosToPPQ(int order, int row, int tick) {
  if (LinesPerBeat == 0) return 0;
  double rows = 0.0;
  for (int i = 0; i < order && i < kOrderSlots; ++i)
    rows += PatternRows[OrderList[static_cast<std::size_t>(i)]];
  const double ticks = TicksPerLine != 0 ? static_cast<double>(tick) / TicksPerLine : 0.0;
  const double ppq = std::floor((ticks + row + rows) * static_cast<double>(kReWirePPQ) / LinesPerBeat);
  return static_cast<std::int32_t>(std::clamp(ppq, double{INT32_MIN}, double{INT32_MAX}));
}

ReWireSongPosition PPQToSongPos(std::int64_t ppq) {
  ReWireSongPosition at;
  double b =
      static_cast<double>(std::max<std::int64_t>(ppq, 0)) * LinesPerBeat / static_cast<double>(kReWirePPQ);
  for (int i = 0; i < SongLength && i < kOrderSlots; ++i) {
    const double rows = PatternRows[OrderList[static_cast<std::size_t>(i)]];
    if (rows > b) {
      at.Order = i;
      at.Row = static_cast<int>(std::floor(b));
      const double f = (b - std::floor(b)) * TicksPerLine;
      at.Tick = static_cast<int>(std::floor(f));
      at.SampleOffset =
          static_cast<std::int32_t>(std::floor((f - std::floor(f)) * SamplesPerTick * TempoFactor));
      return at;
    }
    b -= rows;
  }
  return at;
}

bool ServeReWireLink() {
  if (!rw_open && !InitReWire()) return false;
  OutputDeviceName = kReWireDeviceName;
  StartSound();
  return SoundOn && ReWireMode;
}

// ---- neighbours ----------------------------------------------------------------------------------------

bool ReWireOutputNeighbours::ReWireMode() {
  return sorv::ReWireMode;
}
void ReWireOutputNeighbours::CloseReWire() {
  sorv::CloseReWire();
}
bool ReWireOutputNeighbours::StartReWireOutput() {
  return sorv::StartReWireOutput();
}
void ReWireOutputNeighbours::RestoreReWireFormat() {
  sorv::RestoreReWireFormat();
}

bool ReWireTransportNeighbours::ReWireMode() {
  return sorv::ReWireMode;
}
bool ReWireTransportNeighbours::ReWireTempoMaster() {
  return sorv::ReWireTempoMaster;
}
int ReWireTransportNeighbours::ReWireSend(std::uint16_t pipe, std::span<const std::uint8_t> data) {
  return sorv::ReWireSend(pipe, data.data(), static_cast<std::uint32_t>(data.size()));
}

bool ReWireHostTempo(double& tempo) {
  if (!ReWireMode || ReWireTempoMaster) return false;
  tempo = ReWireTempo;
  return true;
}

void InstallReWireHostTempo() {
  MixCallbacks.ReWireHostTempo = ReWireHostTempo;
}

}  // namespace sorv
