/*
 * Lists the output devices, opens the one named by OutputDeviceName and keeps its buffers filled
 * with mixed audio until it is stopped. StartSound tries ASIO, then ReWire, then DirectSound or
 * wave out. Wave out is fed either by a player thread that refills each returned buffer or, like
 * DirectSound, by a timer tick that writes ahead into one looping buffer. Both mix under
 * AudioLock, and SoundOn, changed under the same lock, tells them whether to work. StopSound ends
 * the timer and the thread first and only then frees the device and its memory.
 */
#include "tracker/engine/output/sound_devices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <new>
#include <thread>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_buffers.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/output/asio_output.h"
#include "tracker/engine/output/mix_timer.h"
#include "tracker/engine/output/output_neighbours.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/smp_mix.h"
#include "tracker/engine/transport.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "platform/system/thread_start.h"

namespace sorv {

std::string OutputDeviceName;
bool UseDirectSound = false;
bool UseCallbackThread = true;
bool MinimumDelay = false;
bool AccurateDevice = false;
bool NoDirectSound = false;
bool NoASIO = false;
bool NoMidi = false;

// Milliseconds between ticks, half the playing time of a block; it is 0 when a block lasts less
// than 2 ms.
std::int32_t MixTimerPeriod = 0;
audio::WaveFormat WaveFormat;
std::uint32_t TimerPeriodMin = 1;
std::uint32_t TimerPeriodMax = 1000000;

std::uint16_t WaveOutDeviceCount = 0;
std::vector<std::string> WaveOutDeviceNames;
std::vector<DirectSoundDeviceEntry> DirectSoundDevices;
bool DirectSoundLibrary = false;

// Not a system handle but a mark of which family is open; MixTimerProc does nothing while it says
// closed.
std::uint32_t WaveOutHandle = kWaveOutClosed;
std::unique_ptr<audio::WaveOutDevice> WaveOutDevice;
std::array<audio::WaveHeader, 16> WaveHeaders;
// Owns the memory that OutputBuffers and WaveHeaders point into for wave out, so it may be freed
// or resized only once the device is closed.
std::vector<std::uint8_t> WaveOutBufferBlock;
// 0 while no player thread runs; StartPlayerThread waits for it to change.
std::atomic<std::uint64_t> PlayerThreadId{0};
std::uint32_t MixTimerId = 0;
// Byte offset in the looping buffer where the next mix begins.
std::int32_t WriteOffset = 0;
std::unique_ptr<audio::DirectSoundDevice> DirectSoundObject;
std::unique_ptr<audio::SoundBuffer> DirectSoundBuffer;

namespace {

constexpr std::string_view kWaveOutCaption = "Sorvinaxel - Wave Out";
constexpr std::string_view kDirectSoundCaption = "Sorvinaxel - DirectSound";

// The player thread and the queue its done notices arrive on.
std::unique_ptr<audio::MessageQueue> PlayerQueue;
// Has to be joined before the program ends: destroying a joinable std::thread terminates the
// process.
std::thread Player;

audio::AudioBackend& Backend() { return audio::CurrentAudioBackend(); }

std::string Cut(std::string_view text, std::size_t length) { return std::string(text.substr(0, length)); }

// Mixes `bytes` into part `part` of OutputBuffers. The caller holds AudioLock; a fault stops playback.
void MixPart(std::uint8_t part, std::uint32_t bytes) {
  OutputPart = part;
  // Whole frames only: 1040 bytes at 4 bytes a frame give 260. An absent second region comes with
  // 0 bytes and returns below before its null pointer is used.
  OutputFrames = BytesPerFrame > 0 ? static_cast<std::int32_t>(bytes / BytesPerFrame) : 0;
  if (OutputFrames <= 0) return;
  // The exception must not leave here: the ticks unlock with a plain UnlockAudio call, which would
  // be skipped, and the audio lock would stay held.
  try {
    MixBlockSelected();
  } catch (...) {
    PlayState = kPlayStopped;
  }
}

// Each done message brings back a header whose User is the index of its buffer. The thread mixes
// into that buffer and writes the same header again, so the blocks keep circling until Quit ends
// the loop.
void PlayerExecute() {
  PrepareThread();
  static std::atomic<std::uint64_t> next_id{0};
  // Ids skip 0, which stands for no thread; storing the id releases the wait in StartPlayerThread.
  PlayerThreadId = ++next_id == 0 ? ++next_id : next_id.load();
  audio::RaiseThreadPriority();
  audio::ThreadMessage message;
  while (PlayerQueue->Get(message)) {
    if (message.Message != audio::kWaveOutDoneMessage || message.Header == nullptr) continue;
    CpuMeterStart(0);
    LockAudio();
    // Buffers returned while the sound is off or an offline render runs are not queued again.
    if (SoundOn && PlayState != kPlayOffline && WaveOutDevice != nullptr) {
      OutputPart = static_cast<std::uint8_t>(message.Header->User);
      OutputFrames = BlockFrames;
      bool mixed = false;
      try {
        MixBlockSelected();
        mixed = true;
      } catch (...) {
        PlayState = kPlayStopped;
      }
      if (mixed) WaveOutDevice->Write(*message.Header);
    }
    UnlockAudio();
    CpuMeterStop(0);
  }
}

// Does nothing when the thread already runs, so the second attempt in OpenWaveOut can call it
// again. The queue is made before the thread because the thread reads from it at once.
void StartPlayerThread() {
  if (Player.joinable()) return;
  PlayerThreadId = 0;
  PlayerQueue = std::make_unique<audio::MessageQueue>();
  Player = std::thread(PlayerExecute);
  // The thread names itself before the device may send it anything.
  while (PlayerThreadId == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Returns after the thread's last mix has ended. The queue stays until the device is closed: the device
// posts to it until then.
void StopPlayerThread() {
  if (!Player.joinable()) return;
  PlayerQueue->Quit();
  Player.join();
  PlayerThreadId = 0;
}

void SetHeader(audio::WaveHeader& header, std::uint8_t* data, std::uint32_t length, std::uintptr_t user,
               std::uint32_t flags, std::uint32_t loops) {
  header.Data = data;
  header.BufferLength = length;
  header.User = user;
  header.Loops = loops;
  header.Flags = flags;
}

enum class WaveOutOpen { NoDevice, Failed, Opened };

// NoDevice leaves the clean-up to StartSound, while Failed has already shown its message and gone
// through StopSound.
WaveOutOpen OpenWaveOut() {
  if (BufferCount < 2) BufferCount = kDefaultBufferCount;
  // OutputBuffers and WaveHeaders have room for 16.
  BufferCount = std::min<std::int32_t>(BufferCount, kOutputBufferSlots);
  if (BlockBytes < 64) BlockBytes = kDefaultBlockBytes;
  BufferBytes = BlockBytes * BufferCount;
  SetMixTimerPeriod();
  try {
    WaveOutBufferBlock.assign(static_cast<std::size_t>(BufferBytes) + 32, 0);
  } catch (const std::bad_alloc&) {
    return WaveOutOpen::NoDevice;
  }
  // With BlockBytes 4096, buffer 3 starts at byte 12288. The blocks lie end to end, so the looping
  // mode can treat them as one buffer that begins at OutputBuffers[0].
  for (int i = 0; i < BufferCount; ++i) OutputBuffers[static_cast<std::size_t>(i)] = WaveOutBufferBlock.data() + i * BlockBytes;
  AllocMixBuffers();

  audio::WaveOutSystem& system = Backend().WaveOut();
  for (int id = audio::kWaveMapper; id < static_cast<int>(WaveOutDeviceCount); ++id) {
    std::string name;
    if (!system.DeviceName(id, name) || !SameDeviceName(name, OutputDeviceName)) continue;
    std::uint32_t code = audio::kMMNoError;
    std::unique_ptr<audio::WaveOutDevice> device;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (UseCallbackThread) {
        StartPlayerThread();
        code = system.Open(id, WaveFormat, PlayerQueue.get(), device);
      } else {
        code = system.Open(id, WaveFormat, nullptr, device);
      }
      if (code == audio::kMMNoError) break;
      // Perhaps the system's sound player holds the device: stop it and try once more.
      if (attempt == 0) system.StopSystemSounds();
    }
    if (code != audio::kMMNoError) {
      ShowWaveOutError(code);
      StopSound();
      return WaveOutOpen::Failed;
    }
    {
      AudioLockGuard lock;
      WaveOutDevice = std::move(device);
      WaveOutHandle = kWaveOutOpen;
    }
    ResetTrackBufferPositions();
    StartWaveOut();
    return WaveOutOpen::Opened;
  }
  return WaveOutOpen::NoDevice;
}

// Prefers the primary buffer and falls back to a secondary one of BlockBytes * BufferCount bytes
// when write-primary access is refused. On failure it shows the error and calls StopSound, so the
// caller has nothing to release.
bool OpenDirectSound() {
  const DirectSoundDeviceEntry* chosen = nullptr;
  // Entry 0 is left out: it and a name that matches nothing both end in a null GUID, which selects
  // the default device.
  for (std::size_t i = 1; i < DirectSoundDevices.size(); ++i) {
    if (SameDeviceName(DirectSoundDevices[i].Name, OutputDeviceName)) {
      chosen = &DirectSoundDevices[i];
      break;
    }
  }
  const audio::Guid* guid = chosen != nullptr && chosen->HasGuid ? &chosen->Guid : nullptr;

  audio::HResult hr = Backend().DirectSound().Create(guid, DirectSoundObject);
  std::unique_ptr<audio::SoundBuffer> buffer;
  if (hr == audio::kDSOk) {
    audio::BufferDescription description;
    hr = DirectSoundObject->SetCooperativeLevel(audio::kDSSCLWritePrimary);
    const bool primary = hr == audio::kDSOk;
    if (primary) {
      // A primary buffer takes no size or format in its description: SetFormat follows its
      // creation, and GetCaps tells the size it really has.
      description.Flags = audio::kDSBCapsPrimaryBuffer | audio::kDSBCapsStickyFocus | audio::kDSBCapsGetCurrentPosition2;
    } else {
      hr = DirectSoundObject->SetCooperativeLevel(audio::kDSSCLExclusive);
      if (BufferCount < 2) BufferCount = kDefaultBufferCount;
      if (BlockBytes < 64) BlockBytes = kDefaultBlockBytes;
      BufferBytes = BlockBytes * BufferCount;
      description.Flags = audio::kDSBCapsGetCurrentPosition2 | audio::kDSBCapsGlobalFocus |
                          audio::kDSBCapsCtrlVolume | audio::kDSBCapsCtrlPan | audio::kDSBCapsCtrlFrequency |
                          audio::kDSBCapsCtrl3D;
      description.BufferBytes = static_cast<std::uint32_t>(BufferBytes);
      description.Format = WaveFormat;
    }
    if (hr == audio::kDSOk) hr = DirectSoundObject->CreateSoundBuffer(description, buffer);
    if (hr == audio::kDSOk && primary) hr = buffer->SetFormat(WaveFormat);
    std::uint32_t size = 0;
    if (hr == audio::kDSOk) hr = buffer->GetCaps(size);
    if (hr == audio::kDSOk) {
      BufferBytes = static_cast<std::int32_t>(size);
      std::uint32_t status = 0;
      if (buffer->GetStatus(status) == audio::kDSOk && (status & audio::kDSBStatusBufferLost) != 0) buffer->Restore();
      std::uint8_t* first = nullptr;
      std::uint8_t* second = nullptr;
      std::uint32_t first_bytes = 0;
      std::uint32_t second_bytes = 0;
      // The buffer starts looping before any tick has mixed into it, so it is filled with silence
      // first.
      if (buffer->Lock(0, size, first, first_bytes, second, second_bytes) == audio::kDSOk) {
        std::fill_n(first, first_bytes, std::uint8_t{0});
        if (second != nullptr) std::fill_n(second, second_bytes, std::uint8_t{0});
        buffer->Unlock(first, first_bytes, second, second_bytes);
      }
    }
  }
  if (hr != audio::kDSOk || buffer == nullptr || BufferBytes <= 0) {
    buffer.reset();
    DirectSoundObject.reset();
    ShowDirectSoundError(hr != audio::kDSOk ? hr : audio::kDSErrGeneric);
    StopSound();
    return false;
  }

  if (BlockBytes == 0) BlockBytes = kDefaultBlockBytes;
  // The real size can be smaller than a block, so the block is cut to fit before the timer period
  // is derived from it.
  if (BlockBytes > BufferBytes) BlockBytes = BufferBytes;
  SetMixTimerPeriod();
  AllocMixBuffers();
  {
    AudioLockGuard lock;
    DirectSoundBuffer = std::move(buffer);
    WaveOutHandle = kDirectSoundOpen;
    WriteOffset = BufferBytes;  // the first tick takes the write cursor
    ResetTrackBufferPositions();
    OutputPart = 0;
  }
  // Ticks return at once until StartSound sets SoundOn, so the timer may start before Play. The
  // period is at least 1 because SetEvent refuses 0.
  MixTimerId = CurrentMixTimer().SetEvent(static_cast<std::uint32_t>(std::max(MixTimerPeriod, 1)), MixTimerProc);
  EngineSleep(static_cast<std::uint32_t>(MixTimerPeriod));
  DirectSoundBuffer->Play(audio::kDSBPlayLooping);
  return true;
}

void DirectSoundTick() {
  audio::SoundBuffer& buffer = *DirectSoundBuffer;
  std::uint32_t status = 0;
  // A lost buffer is brought back and played again; a healthy one is left alone, so that a pause holds.
  if (buffer.GetStatus(status) == audio::kDSOk && (status & audio::kDSBStatusBufferLost) != 0) {
    buffer.Restore();
    buffer.Play(audio::kDSBPlayLooping);
  }
  std::uint32_t play = 0;
  std::uint32_t write = 0;
  if (buffer.GetCurrentPosition(play, write) != audio::kDSOk) return;

  const bool minimum_delay = MinimumDelay;
  std::int32_t target = 0;
  std::int32_t length = 0;
  if (minimum_delay) {
    // Aims one block past the write cursor, rounded down to 16 bytes. With a 16384-byte buffer,
    // 2048-byte blocks and the cursor at 15000 the target is 17040, wrapped to 656; from
    // WriteOffset 16000 the start becomes -384 and the length 1040.
    target = (static_cast<std::int32_t>(write) + BlockBytes) & ~15;
    if (target > BufferBytes) target -= BufferBytes;
    std::int32_t start = WriteOffset;
    if (start > target) start -= BufferBytes;
    length = target - start;
    if (length > BlockBytes) {
      WriteOffset = target;  // too far behind: start again from the target without mixing
      return;
    }
  } else {
    // Refills what the play cursor has left behind, at most half the buffer at a time and only
    // once an eighth is free. In a 16384-byte buffer with WriteOffset 16000 and play at 4000 the
    // length is -12000 + 16384 = 4384; the lock splits it into 384 and 4000 bytes, and WriteOffset
    // ends at 4000.
    if (WriteOffset >= BufferBytes) WriteOffset = static_cast<std::int32_t>(write);
    length = static_cast<std::int32_t>(play) - WriteOffset;
    if (static_cast<std::int32_t>(play) < WriteOffset) length += BufferBytes;
    if (length > BufferBytes) return;
    length &= ~15;
    length = std::min(length, BufferBytes / 2);
    if (length < BufferBytes / 8) return;
  }

  std::uint8_t* first = nullptr;
  std::uint8_t* second = nullptr;
  std::uint32_t first_bytes = 0;
  std::uint32_t second_bytes = 0;
  CpuMeterStart(0);
  LockAudio();
  // The minimum-delay target may equal BufferBytes, since only larger values are wrapped; the
  // remainder turns that into offset 0.
  const bool locked = buffer.Lock(static_cast<std::uint32_t>(WriteOffset % BufferBytes),
                                  static_cast<std::uint32_t>(length), first, first_bytes, second,
                                  second_bytes) == audio::kDSOk;
  if (locked) {
    OutputBuffers[0] = first;
    OutputBuffers[1] = second;
    MixPart(0, first_bytes);
    MixPart(1, second_bytes);
  }
  if (minimum_delay) {
    WriteOffset = target;
  } else {
    WriteOffset += length;
    if (WriteOffset >= BufferBytes) WriteOffset -= BufferBytes;
  }
  UnlockAudio();
  CpuMeterStop(0);
  if (locked) buffer.Unlock(first, first_bytes, second, second_bytes);
}

void LoopingWaveOutTick() {
  std::uint64_t position = 0;
  std::int32_t target = 0;
  if (AccurateDevice || WaveOutDevice->GetPosition(position) != audio::kMMNoError) {
    // Without a usable position the tick moves on by half a block, which is what plays during one
    // timer period.
    target = (WriteOffset + BlockBytes / 2) % BufferBytes;
  } else {
    // Otherwise the target lies two blocks past the played position, rounded down to 16 bytes. The
    // sum stays in 64 bits until the remainder has brought it into the buffer.
    target = static_cast<std::int32_t>((2 * static_cast<std::uint64_t>(BlockBytes) + position) %
                                       static_cast<std::uint64_t>(BufferBytes)) &
             ~15;
  }
  std::uint8_t* const base = OutputBuffers[0];
  const std::int32_t limit = 2 * BlockBytes;
  CpuMeterStart(0);
  LockAudio();
  // The target has wrapped, so the tail goes out as part 1 and the head as part 0. With a
  // 16384-byte buffer, 4096-byte blocks, WriteOffset 14336 and position 9000 the target is 800:
  // 2048 bytes are mixed at the end and 800 at the start.
  if (target < WriteOffset) {
    const std::int32_t tail = BufferBytes - WriteOffset;
    if (tail <= limit) {
      OutputBuffers[1] = base + WriteOffset;
      MixPart(1, static_cast<std::uint32_t>(tail));
    }
    if (target < limit) MixPart(0, static_cast<std::uint32_t>(target));
  } else if (target - WriteOffset <= limit) {
    OutputBuffers[1] = base + WriteOffset;
    MixPart(1, static_cast<std::uint32_t>(target - WriteOffset));
  }
  // A larger region is skipped: the write position jumps to the target.
  WriteOffset = target;
  UnlockAudio();
  CpuMeterStop(0);
}

// The buffer is released before the object that created it.
void ReleaseDirectSound() {
  if (DirectSoundBuffer != nullptr) DirectSoundBuffer->Stop();
  DirectSoundBuffer.reset();
  DirectSoundObject.reset();
}

void CloseWaveOut() {
  if (WaveOutDevice == nullptr) return;
  // The device hands every queued header back before Reset returns.
  WaveOutDevice->Reset();
  // Matches what StartWaveOut prepared: one header for each buffer with the player thread, a
  // single one for the looping buffer.
  const int headers = UseCallbackThread ? BufferCount : 1;
  for (int i = 0; i < headers && i < static_cast<int>(WaveHeaders.size()); ++i)
    WaveOutDevice->Unprepare(WaveHeaders[static_cast<std::size_t>(i)]);
  WaveOutDevice->Close();
  AudioLockGuard lock;
  WaveOutDevice.reset();
}

}  // namespace

bool SameDeviceName(std::string_view a, std::string_view b) {
  // Compares whole names byte by byte, so a mere prefix does not match. The casts matter because
  // tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Derives the format from the mixer's settings, which must be final by now. For 44100 Hz, two
// channels and 2 bytes a sample, BlockAlign is 4 and AvgBytesPerSec 176400.
void FillWaveFormat() {
  WaveFormat.FormatTag = 1;
  WaveFormat.Channels = OutputChannels;
  WaveFormat.SamplesPerSec = static_cast<std::uint32_t>(MixRate);
  WaveFormat.AvgBytesPerSec = static_cast<std::uint32_t>(MixRate) * BytesPerFrame;
  WaveFormat.BlockAlign = BytesPerFrame;
  WaveFormat.BitsPerSample = static_cast<std::uint16_t>(BytesPerSample * 8);
  WaveFormat.ExtraSize = 0;
}

void SetMixTimerPeriod() {
  const std::int64_t per_second = std::int64_t{MixRate} * BytesPerFrame;
  // Half a block in milliseconds, so that about two ticks fall on each block: 8192 bytes at 44100
  // Hz and 4 bytes a frame give 4096000 / 176400 = 23. The 64-bit product keeps large blocks from
  // overflowing.
  MixTimerPeriod = per_second > 0 ? static_cast<std::int32_t>(std::int64_t{BlockBytes} * 500 / per_second) : 0;
}

void EnumerateSoundDevices() {
  audio::AudioBackend& backend = Backend();
  backend.TimerPeriodRange(TimerPeriodMin, TimerPeriodMax);
  audio::WaveOutSystem& wave_out = backend.WaveOut();
  WaveOutDeviceCount = static_cast<std::uint16_t>(std::clamp(wave_out.DeviceCount(), 0, 0xFFFF));
  DirectSoundDevices.clear();
  DirectSoundLibrary = false;

  if (!NoDirectSound && backend.DirectSound().Available()) {
    DirectSoundLibrary = true;
    backend.DirectSound().Enumerate([](const audio::Guid* guid, const std::string& description) {
      // The list holds what it lets in: it stops the enumeration when full.
      if (DirectSoundDevices.size() >= kMaxDirectSoundDevices) return false;
      DirectSoundDeviceEntry entry;
      entry.Name = std::string(kDirectSoundPrefix) + description;
      if (guid != nullptr) {
        entry.Guid = *guid;
        entry.HasGuid = true;
      }
      // With no device configured, the first DirectSound device becomes the default. This runs
      // before the wave-out loop, which picks its device 0 only if the name is still empty.
      if (OutputDeviceName.empty() && DirectSoundDevices.empty()) {
        OutputDeviceName = Cut(description, kDefaultNameLength);
        UseDirectSound = true;
      }
      DirectSoundDevices.push_back(std::move(entry));
      return DirectSoundDevices.size() < kMaxDirectSoundDevices;
    });
  }

  WaveOutDeviceNames.clear();
  // Without devices there is no mapper either.
  for (int id = WaveOutDeviceCount > 0 ? audio::kWaveMapper : 0; id < static_cast<int>(WaveOutDeviceCount); ++id) {
    std::string name;
    if (!wave_out.DeviceName(id, name)) name.clear();
    if (OutputDeviceName.empty() && id == 0) OutputDeviceName = Cut(name, kDefaultNameLength);
    // A device whose name cannot be read still gets an empty entry, so that positions in the list
    // stay in step with the ids, the mapper coming first.
    WaveOutDeviceNames.push_back(std::move(name));
  }

  if (!NoMidi) OutputPeers().EnumerateMidiDevices();
  if (!NoASIO) ListASIODrivers();
}

void DoneSoundDevices() {
  DirectSoundDevices.clear();
  if (!NoASIO) ClearASIODrivers();
}

// Expects the previous device to be stopped already: the handle mark and the timer id are simply
// reset here, and nothing is released.
void StartSound() {
  {
    AudioLockGuard lock;
    WaveOutHandle = kWaveOutClosed;
    SoundOn = false;
  }
  MixTimerId = 0;
  bool result = false;
  MixerBusy = false;
  SelectInterpolation();
  OutputNeighbours& peers = OutputPeers();

  // ASIO comes first because it recognises its own device names; any other name makes it return
  // false and leads to the other families.
  if (OpenASIODriver(OutputDeviceName)) {
    result = true;
  } else {
    if (peers.ReWireMode()) peers.CloseReWire();
    if (OutputDeviceName == kReWireDeviceName) {
      result = peers.StartReWireOutput();
    } else {
      FillWaveFormat();
      // The two families do not stand in for each other: with UseDirectSound set and no
      // DirectSound device listed, nothing is opened and SoundOn stays false.
      if (DirectSoundLibrary && UseDirectSound && !DirectSoundDevices.empty()) {
        result = OpenDirectSound();
      } else if (!UseDirectSound && WaveOutDeviceCount > 0) {
        switch (OpenWaveOut()) {
          // StopSound has already run and cleared the sound mark, so the steps below are skipped.
          case WaveOutOpen::Failed: return;
          case WaveOutOpen::Opened: result = true; break;
          case WaveOutOpen::NoDevice:
            // Closed means no buffers either.
            WaveOutBufferBlock.clear();
            OutputBuffers.fill(nullptr);
            FreeMixBuffers();
            break;
        }
      }
    }
  }

  peers.ResizePluginBuffers();
  peers.SetHostThreads(PlayerThreadId, Language);
  {
    AudioLockGuard lock;
    // Set last, once the buffers and the device are complete, because ticks and returned buffers
    // are ignored until then.
    SoundOn = result;
  }
  peers.ShowSoundOn(result);
}

// Must not be called from a tick or the player thread, as it waits for both to end, nor with
// AudioLock held, since either may be waiting for that lock.
void StopSound() {
  {
    AudioLockGuard lock;
    // Clearing this first keeps the player thread from queueing buffers again while the rest is
    // taken down.
    SoundOn = false;
  }
  SuspendPlayback();
  StopPlayback(false);
  ResumePlayback(0);

  if (MixTimerId != 0) {
    CurrentMixTimer().KillEvent(MixTimerId);  // returns after a running tick
    MixTimerId = 0;
  }
  StopPlayerThread();
  OutputPeers().ShowSoundOn(false);

  try {
    MixerBusy = false;
    CloseASIODriver();
    OutputPeers().CloseReWire();
    OutputPeers().RestoreReWireFormat();
    // Whatever is open is closed, whichever family the options now name.
    {
      AudioLockGuard lock;
      if (WaveOutHandle == kDirectSoundOpen) WaveOutHandle = kWaveOutClosed;
    }
    ReleaseDirectSound();
    CloseWaveOut();
    // Only now can the queue go, because resetting the device above still posts done messages to
    // it.
    PlayerQueue.reset();
    {
      AudioLockGuard lock;
      WaveOutHandle = kWaveOutClosed;
      // The pointers are cleared under the lock before their memory is freed, so that no mix can
      // find a dangling one.
      OutputBuffers.fill(nullptr);
    }
    WaveOutBufferBlock.clear();
    // clear alone would keep the capacity; this asks for the memory itself to be given back.
    WaveOutBufferBlock.shrink_to_fit();
    FreeMixBuffers();
  } catch (...) {
  }
}

// Works on the looping buffers only; with the player thread or ASIO it changes nothing. The timer
// keeps running during a pause.
void PauseSound(bool pause) {
  if (!SoundOn) return;
  if (DirectSoundBuffer != nullptr) {
    if (pause)
      DirectSoundBuffer->Stop();
    else
      DirectSoundBuffer->Play(audio::kDSBPlayLooping);
  } else if (WaveOutDevice != nullptr && !UseCallbackThread) {
    if (pause)
      WaveOutDevice->Pause();
    else
      WaveOutDevice->Restart();
  }
}

// Needs WaveOutDevice, OutputBuffers and the block sizes to be set. With the player thread the
// zeroed buffers are queued first, so playback begins with silence: four blocks of 4096 bytes at
// 176400 bytes a second last 93 ms.
void StartWaveOut() {
  if (UseCallbackThread) {
    for (int i = 0; i < BufferCount; ++i) {
      audio::WaveHeader& header = WaveHeaders[static_cast<std::size_t>(i)];
      SetHeader(header, OutputBuffers[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(BlockBytes),
                static_cast<std::uintptr_t>(i), 0, 0);
      WaveOutDevice->Prepare(header);
    }
    // Writing starts after all headers are prepared, so that the first done message cannot arrive
    // while later ones are still being filled in.
    for (int i = 0; i < BufferCount; ++i) WaveOutDevice->Write(WaveHeaders[static_cast<std::size_t>(i)]);
    return;
  }
  audio::WaveHeader& header = WaveHeaders[0];
  // One header spans the whole buffer and both begins and ends the loop, so the device repeats it
  // while the ticks overwrite the part ahead of the playing position.
  SetHeader(header, OutputBuffers[0], static_cast<std::uint32_t>(BufferBytes), 0,
            audio::kWaveHeaderBeginLoop | audio::kWaveHeaderEndLoop, 0xFFFFFFFFu);
  WaveOutDevice->Prepare(header);
  WaveOutDevice->Write(header);
  // Gives WriteOffset its start before the first tick measures a distance from it.
  SyncWaveOutPosition();
  MixTimerId = CurrentMixTimer().SetEvent(static_cast<std::uint32_t>(std::max(MixTimerPeriod, 1)), MixTimerProc);
}

void SyncWaveOutPosition() {
  AudioLockGuard lock;
  std::uint64_t position = 0;
  if (WaveOutDevice == nullptr || BufferBytes <= 0 || WaveOutDevice->GetPosition(position) != audio::kMMNoError)
    return;
  // The position counts on past the end of the buffer, so it is reduced to an offset and rounded
  // down to 4 bytes: 20001 in a 16384-byte buffer gives 3617, then 3616. When the position cannot
  // be read, WriteOffset keeps its value.
  WriteOffset = static_cast<std::int32_t>(position % static_cast<std::uint64_t>(BufferBytes)) & ~3;
}

void MixTimerProc() {
  {
    AudioLockGuard lock;
    // The lock is dropped before the tick, which takes it again for mixing. The device cannot
    // vanish in between, because StopSound waits for the running tick before it closes anything.
    if (WaveOutHandle == kWaveOutClosed || !SoundOn || PlayState == kPlayOffline) return;
  }
  if (UseDirectSound && DirectSoundBuffer != nullptr) {
    DirectSoundTick();
  } else if (WaveOutDevice != nullptr && BufferBytes > 0) {
    LoopingWaveOutTick();
  }
}

void ShowWaveOutError(std::uint32_t code) {
  OutputPeers().ShowMessageBox(kWaveOutCaption, Cut(audio::WaveOutErrorText(code), 255), MessageIcon::Warning);
}

void ShowDirectSoundError(audio::HResult result) {
  const auto value = static_cast<std::uint32_t>(result);
  std::string text;
  // The upper half marks DirectSound's own codes and the lower half is the number shown:
  // 0x8878000A gives "DirectSound error 10". The unsigned copy keeps the sign bit from spreading
  // in the shift.
  if ((value >> 16) == 0x8878) {
    text = "DirectSound error " + std::to_string(value & 0xFFFF);
  } else {
    text = audio::SystemErrorText(result);
  }
  OutputPeers().ShowMessageBox(kDirectSoundCaption, text, MessageIcon::Warning);
}

}  // namespace sorv
