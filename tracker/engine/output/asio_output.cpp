/*
 * Plays the mix through an ASIO driver: finds and opens drivers, and fills their buffers from the
 * driver's own callback. Opening negotiates rate, buffer size and active outputs, allocates the
 * mix buffers and only then starts the driver. From there each buffer switch takes AudioLock,
 * mixes one block, clips the master and converts it, with any extra output pairs, to each
 * channel's sample format. Closing raises ASIOStopping under the same lock, then stops the drivers
 * with the lock released. Driver requests for a reset are only flagged and carried out later by
 * HandleASIOReset.
 */
#include "tracker/engine/output/asio_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/audio/audio_backend.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_buffers.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/output/output_neighbours.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/smp_mix.h"
#include "tracker/engine/track_effects.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"

namespace sorv {

TASIODriverList ASIODriverList;
// Points into an entry of ASIODriverList, which owns the object, so it must be cleared before that
// entry's driver is released.
audio::ASIODriver* ASIODriver = nullptr;
// Nonzero means on: the first two outputs are active by default, the others off.
std::array<std::int32_t, kMaxASIOOutputs> ASIOOutputSwitches = [] {
  std::array<std::int32_t, kMaxASIOOutputs> switches{};
  switches[0] = switches[1] = -1;
  return switches;
}();
std::int32_t ASIODriverOutputs = 0;
std::int32_t ASIOActiveOutputs = 0;
// Indexed by active output, while ASIOChannelInfos is indexed by the driver's channel number;
// channelNum links the two.
std::array<audio::ASIOBufferInfo, kMaxASIOOutputs> ASIOBufferInfos{};
std::array<audio::ASIOChannelInfo, kMaxASIOOutputs> ASIOChannelInfos{};
bool ASIOUseOutputReady = false;
std::atomic<bool> ASIOStopping{false};
std::atomic<bool> ASIOResetRequest{false};

namespace {

constexpr std::size_t kDriverTextLength = 512;
// The driver calls through this table for as long as its buffers exist, so it has to outlive the
// open call.
const audio::ASIOCallbacks Callbacks = {ASIOBufferSwitch, ASIOSampleRateChanged, ASIOMessage,
                                        ASIOBufferSwitchTimeInfo};

TASIODriverDesc* FindDriver(std::string_view name, bool with_prefix) {
  for (TASIODriverDesc& entry : ASIODriverList) {
    const std::string listed = with_prefix ? std::string(kASIOPrefix) + entry.Name : entry.Name;
    if (SameDeviceName(listed, name)) return &entry;
  }
  return nullptr;
}

bool CreateDriver(TASIODriverDesc& entry) {
  entry.Driver = audio::CurrentAudioBackend().ASIO().Create(entry.CLSID);
  return entry.Driver != nullptr;
}

void ShowASIOError(std::string_view text) {
  OutputPeers().ShowMessageBox(kASIOCaption, text, MessageIcon::Error);
}

std::string FailedText(const char* call, audio::ASIOError error) {
  char text[96];
  std::snprintf(text, sizeof text, "%s failed!\r\nError %d", call, static_cast<int>(error));
  return text;
}

int ActiveOutputCount() { return std::clamp(ASIOActiveOutputs, 0, kMaxASIOOutputs); }

std::int32_t ChannelType(int k) {
  const std::int32_t channel = ASIOBufferInfos[static_cast<std::size_t>(k)].channelNum;
  // A channel number outside the table is treated as 32-bit, the format that ConvertASIOChannel
  // uses by default.
  if (channel < 0 || channel >= kMaxASIOOutputs) return audio::kASIOSTInt32LSB;
  return ASIOChannelInfos[static_cast<std::size_t>(channel)].type;
}

// Steps 4 to 12 of the open; the failure text, empty on success.
std::string StartDriver(audio::ASIODriver& driver) {
  // Cleared first, so that a failure at an early step leaves no outputs counted from the driver
  // opened before.
  ASIODriverOutputs = 0;
  ASIOActiveOutputs = 0;
  OutputChannels = 2;
  BytesPerSample = 2;
  BytesPerFrame = 4;
  BufferCount = 2;

  std::int32_t inputs = 0;
  std::int32_t outputs = 0;
  audio::ASIOError error = driver.GetChannels(inputs, outputs);
  if (error != audio::kASEOk) return FailedText("ASIOGetChannels", error);
  ASIODriverOutputs = outputs;

  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::int32_t preferred = 0;
  std::int32_t granularity = 0;
  error = driver.GetBufferSize(minimum, maximum, preferred, granularity);
  if (error != audio::kASEOk) return FailedText("ASIOGetBufferSize", error);
  ASIOBufferFrames = preferred;
  // Sized for the largest buffer the driver allows, though the preferred size is used: a maximum
  // of 2048 frames gives 8192 bytes per block and 16384 for both.
  BlockBytes = 4 * maximum;
  BufferBytes = BlockBytes * 2;

  double rate = 0;
  if (driver.GetSampleRate(rate) != audio::kASEOk) rate = 44100.0;
  // The current MixRate stays if the driver takes it. Otherwise the driver's own rate is used up
  // to 96000 Hz: a driver at 48000 gives 48000, one at 192000 falls back to 44100.
  if (driver.CanSampleRate(MixRate) != audio::kASEOk)
    MixRate = rate > 0 && rate <= 96000 ? static_cast<std::int32_t>(std::lround(rate)) : 44100;
  driver.SetSampleRate(MixRate);

  // Asked once here; only a driver that accepts the call is notified after each buffer switch.
  ASIOUseOutputReady = driver.OutputReady() == audio::kASEOk;

  const int channels = std::clamp(ASIODriverOutputs, 0, kMaxASIOOutputs);
  for (int c = 0; c < channels; ++c) {
    // Active outputs are packed together: with channels 0, 1 and 4 switched on, entries 0, 1 and 2
    // get channelNum 0, 1 and 4.
    if (ASIOOutputSwitches[static_cast<std::size_t>(c)] == 0) continue;
    audio::ASIOBufferInfo& info = ASIOBufferInfos[static_cast<std::size_t>(ASIOActiveOutputs++)];
    info = {};
    info.channelNum = c;
  }

  // CloseASIODriver leaves this set; unless it is cleared before Start, every buffer switch would
  // return without writing.
  ASIOStopping = false;
  error = driver.CreateBuffers(ASIOBufferInfos.data(), ASIOActiveOutputs, ASIOBufferFrames, Callbacks);
  if (error != audio::kASEOk) return FailedText("ASIOCreateBuffers", error);

  // Covers switched-off channels too, because the table is looked up by channel number.
  for (int c = 0; c < channels; ++c) {
    audio::ASIOChannelInfo& info = ASIOChannelInfos[static_cast<std::size_t>(c)];
    info = {};
    info.channel = c;
    driver.GetChannelInfo(info);
  }

  {
    AudioLockGuard lock;
    // The module's tick length counts samples at 44100 Hz: 882 becomes 960 at 48000.
    SamplesPerTick = MixRate / 44100.0 * ModuleSamplesPerTick;
    OutputBuffers[0] = nullptr;
    // Rounds up, so three outputs make two pairs; the first pair is the master.
    ASIOPairCount = (ASIOActiveOutputs + 1) / 2;
  }
  // Must come before Start, since buffer switches can arrive from then on and read these buffers.
  AllocMixBuffers();

  error = driver.Start();
  if (error != audio::kASEOk) {
    // The buffers were created above, so a failed start has to give them back.
    driver.DisposeBuffers();
    return FailedText("ASIOStart", error);
  }
  return {};
}

void SilenceAll(std::int32_t index, std::int32_t frames) {
  for (int k = 0; k < ActiveOutputCount(); ++k) SilenceASIOChannel(k, index, frames);
}

}  // namespace

void ListASIODrivers() {
  ClearASIODrivers();
  for (audio::ASIODriverEntry& found : audio::CurrentAudioBackend().ASIO().ListDrivers()) {
    TASIODriverDesc entry;
    entry.CLSID = found.Clsid;
    entry.Name = found.Name.substr(0, kDriverTextLength);
    entry.DllPath = found.DllPath.substr(0, kDriverTextLength);
    ASIODriverList.push_back(std::move(entry));
  }
}

void ClearASIODrivers() {
  // The driver has to be stopped before its entry goes, as a buffer switch may still be using it.
  CloseASIODriver();
  ASIODriverList.clear();
}

bool OpenASIODriver(std::string_view device_name) {
  if (ASIODriverList.empty()) return false;
  TASIODriverDesc* entry = FindDriver(device_name, true);
  if (entry == nullptr) return false;
  // Drops an instance left by the control panel or the channel list before a new one is created,
  // so the open starts from a fresh driver.
  entry->Driver.reset();
  if (!CreateDriver(*entry)) return false;
  audio::ASIODriver& driver = *entry->Driver;

  if (!driver.Init(nullptr)) {
    std::string text = driver.GetErrorMessage();
    if (text.empty()) text = "ASIOInit failed!";
    ShowASIOError(text + "\r\nError: 0");
    return false;
  }
  const std::string failure = StartDriver(driver);
  if (!failure.empty()) {
    // The other output kinds follow: none of them has ASIO pairs.
    {
      AudioLockGuard lock;
      ASIOPairCount = 0;
    }
    ShowASIOError(failure);
    const std::string own = driver.GetErrorMessage();
    if (!own.empty()) ShowASIOError(own);
    return false;
  }
  // Published only after a successful start. Buffer switches that come earlier already mix, but
  // skip OutputReady because ASIODriver is still null.
  AudioLockGuard lock;
  ASIODriver = &driver;
  return true;
}

void CloseASIODriver() {
  if (ASIODriverList.empty()) return;
  {
    AudioLockGuard lock;
    ASIODriver = nullptr;
    ASIOPairCount = 0;
    // A switch that comes after this returns at once; one that is mixing holds the lock until it ends.
    ASIOStopping = true;
  }
  // The lock is released by now: Stop waits for the last buffer switch, which may itself be
  // waiting for the lock, so holding it here could hang both.
  for (TASIODriverDesc& entry : ASIODriverList) {
    if (entry.Driver == nullptr) continue;
    // Stop returns after the driver's last buffer switch.
    entry.Driver->Stop();
    entry.Driver->DisposeBuffers();
    entry.Driver.reset();
  }
}

void HandleASIOReset() {
  // Cleared before the restart, so that a request arriving during it is kept for the next call.
  ASIOResetRequest = false;
  StopSound();
  StartSound();
}

void ShowASIOControlPanel(std::string_view driver_name) {
  TASIODriverDesc* entry = FindDriver(driver_name, false);
  // Callers may pass the plain driver name or the one with the ASIO prefix; the plain form is
  // tried first.
  if (entry == nullptr) entry = FindDriver(driver_name, true);
  if (entry == nullptr) return;
  if (entry->Driver == nullptr && !CreateDriver(*entry)) return;
  entry->Driver->ControlPanel();
}

void GetASIOChannels(std::string_view driver_name, TASIOChannelList& channels) {
  channels.clear();
  TASIODriverDesc* entry = FindDriver(driver_name, false);
  if (entry == nullptr) entry = FindDriver(driver_name, true);
  if (entry == nullptr) return;
  // A driver that already exists, perhaps the one playing, is queried as it is; only a new one is
  // initialised here.
  if (entry->Driver == nullptr) {
    if (!CreateDriver(*entry)) return;
    if (!entry->Driver->Init(nullptr)) {
      std::string text = entry->Driver->GetErrorMessage();
      ShowASIOError(text.empty() ? "ASIOInit failed!" : text);
      return;
    }
  }
  std::int32_t inputs = 0;
  std::int32_t outputs = 0;
  // A failed query gives an empty list rather than an undefined count.
  if (entry->Driver->GetChannels(inputs, outputs) != audio::kASEOk) outputs = 0;
  for (std::int32_t c = 0; c < outputs; ++c) {
    audio::ASIOChannelInfo info;
    info.channel = c;
    entry->Driver->GetChannelInfo(info);
    channels.push_back(info);
  }
}

void ASIOBufferSwitch(std::int32_t index, std::int32_t direct_process) {
  audio::ASIOTime time;  // zero-filled
  ASIOBufferSwitchTimeInfo(&time, index, direct_process);
}

audio::ASIOTime* ASIOBufferSwitchTimeInfo(audio::ASIOTime* /*time*/, std::int32_t index,
                                          std::int32_t /*direct_process*/) {
  // A quick way out while closing, without waiting for the lock.
  if (ASIOStopping) return nullptr;
  // Only two buffer halves exist, so any nonzero index selects the second.
  index = index != 0 ? 1 : 0;
  CpuMeterStart(0);
  LockAudio();
  const std::int32_t frames = ASIOBufferFrames;
  // Checked again because closing may have begun while this thread waited for the lock.
  if (ASIOStopping) {
    // closing: nothing more is written
  } else if (SuspendCount > 0 || !SoundOn || PlayState == kPlayOffline) {
    // The buffer still holds old sound, which would be heard again if it were left alone. During
    // an offline render the mixer's globals belong to the renderer, so nothing may be mixed here.
    SilenceAll(index, frames);
  } else {
    OutputFrames = frames;
    OutputPart = 0;
    try {
      // Clears the extra pairs as one run starting at the first, so their buffers must lie back to
      // back. A frame takes 8 bytes, two int32 values: 256 frames with three pairs clear 256 x 8 x
      // 2 = 4096 bytes.
      if (ASIOPairCount > 1 && ASIOPairBuffers[0] != nullptr && MixBufferBlock != nullptr)
        std::memset(ASIOPairBuffers[0], 0,
                    static_cast<std::size_t>(frames) * 8 * static_cast<std::size_t>(ASIOPairCount - 1));
      MixBlockSelected();
      // Must precede the conversion, whose shifts rely on the limited range.
      ClipASIOMaster(frames);
      for (int k = 0; k < ActiveOutputCount(); ++k) ConvertASIOChannel(k, index, frames);
    } catch (...) {
      // An exception must not escape into the driver; playback stops, while the unlock and the
      // meter stop below still run.
      PlayState = kPlayStopped;
    }
  }
  // Flag and pointer are read under the lock, but the driver is called after it is released, so
  // the call does not hold up other threads.
  const bool ready = ASIOUseOutputReady && ASIODriver != nullptr;
  audio::ASIODriver* driver = ASIODriver;
  UnlockAudio();
  CpuMeterStop(0);
  if (ready) driver->OutputReady();
  return nullptr;
}

void ClipASIOMaster(std::int32_t frames) {
  if (MasterMixBuffer == nullptr) return;
  // Leaves headroom for the later shift by gain + 3. At gain 0 the limit is 0x0FFFFFFF, which
  // becomes 0x7FFFFFF8 in 32 bits; the lower bound -0x10000000 becomes exactly the lowest int32.
  const std::int32_t limit = 0x7FFFFFFF >> (std::min<int>(OutputGain, kMaxOutputGain) + 3);
  // Bounded by the length of the master buffer, with two values per frame.
  const std::int64_t count = std::min<std::int64_t>(frames, HistoryFrames) * 2;
  for (std::int64_t i = 0; i < count; ++i) {
    std::int32_t& v = MasterMixBuffer[i];
    if (v > limit) {
      v = limit;
      ++ClipCount;
    } else if (v < -limit - 1) {
      v = -limit - 1;
      ++ClipCount;
    }
  }
}

void ConvertASIOChannel(int k, std::int32_t index, std::int32_t frames) {
  if (k < 0 || k >= ActiveOutputCount()) return;
  const std::int32_t* source = nullptr;
  // Outputs 0 and 1 are the master's left and right. Later ones come from the pair buffers: k = 5
  // gives pair 1, right side. Sources are interleaved, hence the step of 2 in the loops below.
  if (k < 2) {
    source = MasterMixBuffer != nullptr ? MasterMixBuffer + k : nullptr;
  } else {
    const int pair = k / 2 - 1;
    if (pair < kMaxASIOPairs && ASIOPairBuffers[static_cast<std::size_t>(pair)] != nullptr)
      source = ASIOPairBuffers[static_cast<std::size_t>(pair)] + k % 2;
  }
  auto* dest = static_cast<std::uint8_t*>(ASIOBufferInfos[static_cast<std::size_t>(k)].buffers[index != 0 ? 1 : 0]);
  if (source == nullptr || dest == nullptr) return;
  const int gain = std::min<int>(OutputGain, kMaxOutputGain);
  switch (ChannelType(k)) {
    case audio::kASIOSTInt16LSB: {
      // At gain 0 the clipped maximum 0x0FFFFFFF shifted right by 13 is 32767, full scale; each
      // gain step doubles the result.
      const int shift = 13 - gain;
      for (std::int32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::uint16_t>(source[2 * i] >> shift);
        std::memcpy(dest + 2 * i, &v, 2);
      }
      break;
    }
    case audio::kASIOSTInt24LSB: {
      // 0x0FFFFFFF >> 5 is 0x7FFFFF, full scale in 24 bits. The bound at 0 avoids a negative
      // shift, which is undefined.
      const int shift = std::max(5 - gain, 0);
      for (std::int32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::uint32_t>(source[2 * i] >> shift);
        // Three packed bytes per sample, lowest first, as the format has no padding byte.
        dest[3 * i] = static_cast<std::uint8_t>(v);
        dest[3 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        dest[3 * i + 2] = static_cast<std::uint8_t>(v >> 16);
      }
      break;
    }
    case audio::kASIOSTFloat32LSB:
    case audio::kASIOSTFloat64LSB: break;
    default: {
      const int shift = gain + 3;
      for (std::int32_t i = 0; i < frames; ++i) {
        // Shifted as unsigned, so that negative samples keep their bit pattern without a signed
        // overflow.
        const std::uint32_t v = static_cast<std::uint32_t>(source[2 * i]) << shift;
        std::memcpy(dest + 4 * i, &v, 4);
      }
      break;
    }
  }
}

void SilenceASIOChannel(int k, std::int32_t index, std::int32_t frames) {
  if (k < 0 || k >= ActiveOutputCount() || frames <= 0) return;
  void* dest = ASIOBufferInfos[static_cast<std::size_t>(k)].buffers[index != 0 ? 1 : 0];
  if (dest == nullptr) return;
  // Only the sample width matters here, because zero bytes are silence in either byte order: 256
  // frames of 24 bits clear 768 bytes.
  std::size_t bytes = 4;
  switch (ChannelType(k)) {
    case audio::kASIOSTInt16MSB:
    case audio::kASIOSTInt16LSB: bytes = 2; break;
    case audio::kASIOSTInt24MSB:
    case audio::kASIOSTInt24LSB: bytes = 3; break;
    case audio::kASIOSTFloat64MSB:
    case audio::kASIOSTFloat64LSB: bytes = 8; break;
    default: break;
  }
  std::memset(dest, 0, bytes * static_cast<std::size_t>(frames));
}

void ASIOSampleRateChanged(double rate) {
  // Held throughout, so that no buffer switch mixes between the freeing and the new allocation.
  AudioLockGuard lock;
  FreeMixBuffers();
  MixRate = static_cast<std::int32_t>(std::lround(rate));
  AllocMixBuffers();
  OutputPeers().ResizePluginBuffers();
  // The effects are updated last, once MixRate and the buffers are the new ones.
  for (int t = 0; t < TrackCount && t < kMaxTracks; ++t) UpdateTrackEffect(t, 256);
  if (!FT2Mode && DrumsOn)
    for (int t = kFirstDrumTrack; t < kFirstDrumTrack + 8; ++t) UpdateTrackEffect(t, 256);
}

std::int32_t ASIOMessage(std::int32_t selector, std::int32_t value, void* /*message*/, double* /*opt*/) {
  switch (selector) {
    // Here `value` names another selector, and the answer says whether it is supported.
    case audio::kASIOSelectorSupported:
      switch (value) {
        case audio::kASIOEngineVersion:
        case audio::kASIOResetRequest:
        case audio::kASIOResyncRequest:
        case audio::kASIOLatenciesChanged:
        case audio::kASIOSupportsTimeInfo:
        case audio::kASIOSupportsTimeCode:
        case audio::kASIOMMCCommand: return 1;
        default: return 0;
      }
    case audio::kASIOEngineVersion: return 2;
    // Only noted, because stopping the driver from inside its own callback could wait on itself.
    case audio::kASIOResetRequest: ASIOResetRequest = true; return 1;
    case audio::kASIOResyncRequest:
    case audio::kASIOLatenciesChanged:
    case audio::kASIOSupportsTimeInfo:
    case audio::kASIOSupportsTimeCode: return 1;
    default: return 0;
  }
}

}  // namespace sorv
