/*
 * Plays wave out, DirectSound and ASIO sound into memory, on a clock that the test moves by hand.
 * Each fake system hands out objects and keeps raw pointers to them, which their destructors take
 * back under the owner's mutex, so the system must outlive what it made. Advance turns
 * microseconds into bytes and moves them from the open wave device or the newest sound buffer to
 * played_. FakeASIO::Switch instead runs a driver's callback and copies the half buffer it filled
 * to output_. Settings make chosen calls fail, and counters and call names record what was asked.
 */
#include "platform/audio/fake_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sorv::audio {

namespace {

// 1000 microseconds at 44100 Hz with 4-byte frames scale to 44,100,000: 44 frames, or 176 bytes,
// and a remainder of 100,000. After ten such steps the remainders have added up to one more frame,
// 441 in all. The remainder belongs to one stream and has to be kept between its calls.
std::uint64_t BytesFor(std::uint64_t micros, const WaveFormat& format, std::uint64_t& remainder) {
  // Carries the fraction of a frame over to the next step, so that small steps add up exactly.
  const std::uint64_t scaled = micros * format.SamplesPerSec + remainder;
  remainder = scaled % 1'000'000;
  return scaled / 1'000'000 * format.BlockAlign;
}

}  // namespace

// The default covers the 32-bit integer and float types, and also gives 4 for a type it does not
// know.
int ASIOSampleBytes(std::int32_t type) {
  switch (type) {
    case kASIOSTInt16MSB:
    case kASIOSTInt16LSB: return 2;
    case kASIOSTInt24MSB:
    case kASIOSTInt24LSB: return 3;
    case kASIOSTFloat64MSB:
    case kASIOSTFloat64LSB: return 8;
    default: return 4;
  }
}

// ---- Wave out -------------------------------------------------------------------------------------------

class FakeWaveOutDevice final : public QueuedWaveOutDevice {
 public:
  // Registers nothing itself: FakeWaveOut::Open stores the pointer in open_ once the object is
  // made.
  FakeWaveOutDevice(FakeWaveOut& owner, const WaveFormat& format, MessageQueue* notices)
      : QueuedWaveOutDevice(format.BlockAlign, notices), owner_(owner), format_(format) {}
  // Close frees the slot without destroying the object, so another device may be open by now. The
  // comparison keeps this destructor from clearing that one's entry.
  ~FakeWaveOutDevice() override {
    std::lock_guard lock(owner_.mutex_);
    if (owner_.open_ == this) owner_.open_ = nullptr;
  }

  std::uint32_t Close() override {
    // While something is queued the device stays open and keeps the owner's slot, so a new Open
    // still gets kMMAllocated.
    if (Queued()) return kWaveStillPlaying;
    std::lock_guard lock(owner_.mutex_);
    if (owner_.open_ == this) owner_.open_ = nullptr;
    return kMMNoError;
  }

  // Under the owner's lock.
  void Advance(std::uint64_t micros) {
    std::vector<std::uint8_t> out(BytesFor(micros, format_, remainder_));
    // The paused state is read before Play runs. Time that passes while paused still goes through
    // BytesFor and Play, but adds nothing to played_.
    const bool paused = Paused();
    Play(out.data(), out.size());
    if (!paused) owner_.played_.insert(owner_.played_.end(), out.begin(), out.end());
  }
  // Tells only whether anything is queued, as 1 or 0, and is not a count.
  int QueuedHeaders() { return Queued() ? 1 : 0; }
  bool IsPaused() { return Paused(); }

 private:
  FakeWaveOut& owner_;
  const WaveFormat format_;
  std::uint64_t remainder_ = 0;
};

int FakeWaveOut::DeviceCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(Devices.size());
}

bool FakeWaveOut::DeviceName(int id, std::string& name) {
  std::lock_guard lock(mutex_);
  // The mapper has a name only while there is a device to map to; with an empty list it falls
  // through to the range check and fails.
  if (id == kWaveMapper && !Devices.empty()) {
    name = "Wave mapper";
    return true;
  }
  if (id < 0 || id >= static_cast<int>(Devices.size())) return false;
  name = Devices[static_cast<std::size_t>(id)];
  return true;
}

// The order of the checks decides which error a test sees: a bad id first, then a planned refusal,
// then a device already open, then the format. On any error `device` is left untouched.
std::uint32_t FakeWaveOut::Open(int id, const WaveFormat& format, MessageQueue* notices,
                                std::unique_ptr<WaveOutDevice>& device) {
  std::lock_guard lock(mutex_);
  if (id < kWaveMapper || id >= static_cast<int>(Devices.size()) || Devices.empty()) return kMMBadDeviceId;
  // Each refusal uses up one of RefuseOpens, so a value of 2 fails two opens with OpenError and
  // lets the third go on. An open with a bad id does not use one up.
  if (RefuseOpens > 0) {
    --RefuseOpens;
    return OpenError;
  }
  if (open_ != nullptr) return kMMAllocated;
  // Only format tag 1 passes, with a block size that matches: 2 channels of 16 bits need a
  // BlockAlign of 4.
  if (format.FormatTag != 1 || format.BlockAlign != format.Channels * format.BitsPerSample / 8 ||
      format.BlockAlign == 0)
    return kWaveBadFormat;
  auto made = std::make_unique<FakeWaveOutDevice>(*this, format, notices);
  // The caller owns the device; open_ only observes it until Close or the destructor clears it.
  open_ = made.get();
  ++open_count_;
  opened_id_ = id;
  with_notices_ = notices != nullptr;
  format_ = format;
  device = std::move(made);
  return kMMNoError;
}

void FakeWaveOut::StopSystemSounds() {
  std::lock_guard lock(mutex_);
  ++system_sounds_stopped_;
}

void FakeWaveOut::Advance(std::uint64_t micros) {
  std::lock_guard lock(mutex_);
  // The device's Advance appends to played_ without locking, relying on the lock taken here. With
  // no open device the time is simply lost.
  if (open_ != nullptr) open_->Advance(micros);
}

std::vector<std::uint8_t> FakeWaveOut::Played() {
  std::lock_guard lock(mutex_);
  return played_;
}
int FakeWaveOut::OpenCount() {
  std::lock_guard lock(mutex_);
  return open_count_;
}
int FakeWaveOut::OpenedId() {
  std::lock_guard lock(mutex_);
  return opened_id_;
}
bool FakeWaveOut::WithNotices() {
  std::lock_guard lock(mutex_);
  return with_notices_;
}
bool FakeWaveOut::IsOpen() {
  std::lock_guard lock(mutex_);
  return open_ != nullptr;
}
bool FakeWaveOut::Paused() {
  std::lock_guard lock(mutex_);
  return open_ != nullptr && open_->IsPaused();
}
int FakeWaveOut::SystemSoundsStopped() {
  std::lock_guard lock(mutex_);
  return system_sounds_stopped_;
}
WaveFormat FakeWaveOut::OpenedFormat() {
  std::lock_guard lock(mutex_);
  return format_;
}
int FakeWaveOut::Queued() {
  std::lock_guard lock(mutex_);
  return open_ != nullptr ? open_->QueuedHeaders() : 0;
}

// ---- DirectSound ----------------------------------------------------------------------------------------

class FakeSoundBuffer final : public SoundBuffer {
 public:
  // A primary buffer may come without a format and then has a default WaveFormat until SetFormat
  // is called. A secondary one has had its format checked by CreateSoundBuffer.
  FakeSoundBuffer(FakeDirectSound& owner, std::uint32_t bytes, bool primary, std::optional<WaveFormat> format)
      : owner_(owner), memory_(bytes), primary_(primary), format_(format.value_or(WaveFormat{})) {}
  ~FakeSoundBuffer() override {
    std::lock_guard lock(owner_.mutex_);
    // A newer buffer may have taken the slot, and must stay registered when this older one goes.
    if (owner_.buffer_ == this) owner_.buffer_ = nullptr;
  }

  HResult SetFormat(const WaveFormat& format) override {
    if (!primary_) return kDSErrInvalidCall;
    std::lock_guard lock(owner_.mutex_);
    format_ = format;
    return kDSOk;
  }
  HResult GetCaps(std::uint32_t& buffer_bytes) override {
    buffer_bytes = memory_.Size();
    return kDSOk;
  }
  HResult GetStatus(std::uint32_t& status) override {
    std::lock_guard lock(owner_.mutex_);
    // Playing and looping are reported together, since a playing buffer here always loops. Lose
    // clears playing_, so a lost buffer shows the lost bit alone.
    status = (playing_ ? kDSBStatusPlaying | kDSBStatusLooping : 0) | (lost_ ? kDSBStatusBufferLost : 0);
    return kDSOk;
  }
  HResult Restore() override {
    std::lock_guard lock(owner_.mutex_);
    // Only a restore of a buffer that was really lost is counted. Playback does not resume by
    // itself, so the caller has to call Play again.
    if (lost_) ++owner_.restores_;
    lost_ = false;
    return kDSOk;
  }
  HResult Lock(std::uint32_t offset, std::uint32_t bytes, std::uint8_t*& first, std::uint32_t& first_bytes,
               std::uint8_t*& second, std::uint32_t& second_bytes) override {
    {
      // The owner's mutex is released before the memory is locked. The memory stays locked until
      // Unlock, and Advance takes the owner's mutex first and the memory second, so a writer that
      // asks for the status or position while holding a region can block against it.
      std::lock_guard lock(owner_.mutex_);
      if (lost_) return kDSErrBufferLost;
    }
    return memory_.Lock(offset, bytes, first, first_bytes, second, second_bytes);
  }
  HResult Unlock(std::uint8_t*, std::uint32_t, std::uint8_t*, std::uint32_t) override {
    memory_.Unlock();
    return kDSOk;
  }
  HResult Play(std::uint32_t) override {
    std::lock_guard lock(owner_.mutex_);
    if (lost_) return kDSErrBufferLost;
    playing_ = true;
    return kDSOk;
  }
  HResult Stop() override {
    std::lock_guard lock(owner_.mutex_);
    playing_ = false;
    return kDSOk;
  }
  HResult GetCurrentPosition(std::uint32_t& play, std::uint32_t& write) override {
    std::lock_guard lock(owner_.mutex_);
    play = memory_.Cursor();
    // The write cursor leads by a fixed distance and wraps: with play at 900, a lead of 200 and a
    // size of 1000 it is 100.
    write = (play + owner_.WriteLeadBytes) % memory_.Size();
    return kDSOk;
  }

  // Runs under the owner's mutex, taken by FakeDirectSound::Advance. A stopped or lost buffer
  // returns before BytesFor, so neither its cursor nor its remainder moves. Take waits while a
  // writer holds a locked region, and repeats old data when the ring has not been rewritten.
  void Advance(std::uint64_t micros) {
    if (!playing_ || lost_) return;
    std::vector<std::uint8_t> out(BytesFor(micros, format_, remainder_));
    memory_.Take(out.data(), out.size());
    owner_.played_.insert(owner_.played_.end(), out.begin(), out.end());
  }
  // A lost buffer stops until it is restored and played again.
  void Lose() {
    lost_ = true;
    playing_ = false;
  }
  void SetCursor(std::uint32_t bytes) { memory_.SetCursor(bytes); }
  bool Playing() const { return playing_; }
  std::uint32_t Cursor() { return memory_.Cursor(); }

 private:
  FakeDirectSound& owner_;
  LoopingBufferMemory memory_;
  const bool primary_;
  WaveFormat format_;
  std::uint64_t remainder_ = 0;
  bool playing_ = false;
  bool lost_ = false;
};

class FakeDirectSoundDevice final : public DirectSoundDevice {
 public:
  explicit FakeDirectSoundDevice(FakeDirectSound& owner) : owner_(owner) {}
  HResult SetCooperativeLevel(std::uint32_t level) override {
    std::lock_guard lock(owner_.mutex_);
    // A refusal leaves the earlier level in place, and other levels are accepted as they come.
    if (level == kDSSCLWritePrimary && !owner_.PrimaryWritable) return kDSErrPrioLevelNeeded;
    owner_.level_ = level;
    return kDSOk;
  }
  HResult CreateSoundBuffer(const BufferDescription& description, std::unique_ptr<SoundBuffer>& buffer) override {
    std::lock_guard lock(owner_.mutex_);
    // Stored before any check, so that BufferMade also shows a description that was refused.
    owner_.made_ = description;
    if (owner_.CreateBufferResult != kDSOk) return owner_.CreateBufferResult;
    const bool primary = (description.Flags & kDSBCapsPrimaryBuffer) != 0;
    // The primary buffer can be had only after SetCooperativeLevel has succeeded with
    // kDSSCLWritePrimary.
    if (primary && owner_.level_ != kDSSCLWritePrimary) return kDSErrPrioLevelNeeded;
    if (!primary && (!description.Format || description.BufferBytes == 0)) return kDSErrInvalidParam;
    // The primary buffer's size is the owner's setting; BufferBytes in the description is ignored
    // for it.
    const std::uint32_t bytes = primary ? owner_.PrimaryBytes : description.BufferBytes;
    auto made = std::make_unique<FakeSoundBuffer>(owner_, bytes, primary, description.Format);
    // The newest buffer replaces the one before it, which may live on but no longer gets Advance
    // or LoseBuffer.
    owner_.buffer_ = made.get();
    buffer = std::move(made);
    return kDSOk;
  }

 private:
  FakeDirectSound& owner_;
};

// Works on a copy of the descriptions and calls back with the mutex free, so the callback may use
// this object. A callback that returns false ends the listing, which still counts as success.
HResult FakeDirectSound::Enumerate(const std::function<bool(const Guid*, const std::string&)>& callback) {
  std::vector<std::string> descriptions;
  {
    std::lock_guard lock(mutex_);
    if (!Present) return kDSErrNoDriver;
    descriptions = Descriptions;
  }
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    Guid guid{};
    // The GUID carries the list index in its first two bytes, low byte first: index 300 becomes 44
    // and 1. Create reads it back the same way.
    guid[0] = static_cast<std::uint8_t>(i);
    guid[1] = static_cast<std::uint8_t>(i >> 8);
    {
      std::lock_guard lock(mutex_);
      // Counted before the callback, so the call that stops the listing is included.
      ++enumeration_calls_;
    }
    if (!callback(i == 0 ? nullptr : &guid, descriptions[i])) break;
  }
  return kDSOk;
}

HResult FakeDirectSound::Create(const Guid* guid, std::unique_ptr<DirectSoundDevice>& device) {
  std::lock_guard lock(mutex_);
  if (!Present) return kDSErrNoDriver;
  if (CreateResult != kDSOk) return CreateResult;
  // A null GUID means entry 0. Bytes 44 and 1 give 44 | 256, which is 300.
  const int index = guid == nullptr ? 0 : (*guid)[0] | ((*guid)[1] << 8);
  if (index >= static_cast<int>(Descriptions.size())) return kDSErrNoDriver;
  // Set only on success, so a failed Create leaves the earlier index.
  created_ = index;
  device = std::make_unique<FakeDirectSoundDevice>(*this);
  return kDSOk;
}

void FakeDirectSound::Advance(std::uint64_t micros) {
  std::lock_guard lock(mutex_);
  if (buffer_ != nullptr) buffer_->Advance(micros);
}
void FakeDirectSound::LoseBuffer() {
  std::lock_guard lock(mutex_);
  if (buffer_ != nullptr) buffer_->Lose();
}
std::vector<std::uint8_t> FakeDirectSound::Played() {
  std::lock_guard lock(mutex_);
  return played_;
}
int FakeDirectSound::CreatedDevice() {
  std::lock_guard lock(mutex_);
  return created_;
}
std::uint32_t FakeDirectSound::CooperativeLevel() {
  std::lock_guard lock(mutex_);
  return level_;
}
BufferDescription FakeDirectSound::BufferMade() {
  std::lock_guard lock(mutex_);
  return made_;
}
bool FakeDirectSound::BufferExists() {
  std::lock_guard lock(mutex_);
  return buffer_ != nullptr;
}
bool FakeDirectSound::Playing() {
  std::lock_guard lock(mutex_);
  return buffer_ != nullptr && buffer_->Playing();
}
int FakeDirectSound::EnumerationCalls() {
  std::lock_guard lock(mutex_);
  return enumeration_calls_;
}
int FakeDirectSound::Restores() {
  std::lock_guard lock(mutex_);
  return restores_;
}
void FakeDirectSound::SetPlayCursor(std::uint32_t bytes) {
  std::lock_guard lock(mutex_);
  if (buffer_ != nullptr) buffer_->SetCursor(bytes);
}
std::uint32_t FakeDirectSound::PlayCursor() {
  std::lock_guard lock(mutex_);
  return buffer_ != nullptr ? buffer_->Cursor() : 0;
}

// ---- ASIO -----------------------------------------------------------------------------------------------

class FakeASIODriver final : public ASIODriver {
 public:
  // The rate comes from settings_, as the parameter has been moved from by then; this relies on
  // settings_ being declared before rate_.
  FakeASIODriver(FakeASIO& owner, std::string name, FakeASIOSettings settings)
      : owner_(owner), name_(std::move(name)), settings_(std::move(settings)), rate_(settings_.Rate) {
    std::lock_guard lock(owner_.mutex_);
    owner_.live_.push_back(this);
  }
  ~FakeASIODriver() override {
    std::lock_guard lock(owner_.mutex_);
    // The release goes into the same log as the other calls, so a test can check that it came
    // after Stop and DisposeBuffers.
    owner_.calls_.push_back("Release");
    owner_.live_.erase(std::find(owner_.live_.begin(), owner_.live_.end(), this));
  }

  bool Init(void*) override {
    Call("Init");
    return settings_.InitSucceeds;
  }
  std::string GetErrorMessage() override { return settings_.ErrorMessage; }
  ASIOError Start() override {
    // Logged before the result is known, so a failed start shows in the log too.
    Call("Start");
    if (settings_.StartResult != kASEOk) return settings_.StartResult;
    std::lock_guard lock(owner_.mutex_);
    started_ = true;
    return kASEOk;
  }
  ASIOError Stop() override {
    Call("Stop");
    std::lock_guard lock(owner_.mutex_);
    // half_ is kept, so a later Start goes on with the half that was due next.
    started_ = false;
    return kASEOk;
  }
  ASIOError GetChannels(std::int32_t& inputs, std::int32_t& outputs) override {
    Call("GetChannels");
    inputs = 0;
    // The counts are filled in even when the configured result is an error.
    outputs = settings_.Outputs;
    return settings_.GetChannelsResult;
  }
  ASIOError GetBufferSize(std::int32_t& minimum, std::int32_t& maximum, std::int32_t& preferred,
                          std::int32_t& granularity) override {
    // Keeps the minimum from exceeding the preferred size: 32 preferred frames give 32, and 256
    // give 64.
    minimum = std::min(64, settings_.PreferredFrames);
    maximum = settings_.MaximumFrames;
    preferred = settings_.PreferredFrames;
    granularity = -1;
    return settings_.GetBufferSizeResult;
  }
  ASIOError CanSampleRate(double rate) override {
    // Rates are compared exactly, against the initial rate and the list of others. The rate now in
    // use plays no part.
    const bool ok = rate == settings_.Rate ||
                    std::find(settings_.OtherRates.begin(), settings_.OtherRates.end(), rate) !=
                        settings_.OtherRates.end();
    return ok ? kASEOk : kASENoClock;
  }
  ASIOError GetSampleRate(double& rate) override {
    rate = rate_;
    return kASEOk;
  }
  ASIOError SetSampleRate(double rate) override {
    // The log holds whole hertz, so 44100.0 reads "SetSampleRate 44100". A rate that is then
    // refused is logged as well and leaves rate_ as it was.
    Call("SetSampleRate " + std::to_string(static_cast<long long>(rate)));
    if (CanSampleRate(rate) != kASEOk) return kASENoClock;
    rate_ = rate;
    return kASEOk;
  }
  ASIOError GetChannelInfo(ASIOChannelInfo& info) override {
    if (info.channel < 0 || info.channel >= settings_.Outputs) return kASEInvalidParameter;
    const auto c = static_cast<std::size_t>(info.channel);
    info.type = c < settings_.SampleTypes.size() ? settings_.SampleTypes[c] : kASIOSTInt32LSB;
    info.isActive = 0;
    // A channel is active while it has buffers from CreateBuffers.
    for (const Channel& ch : channels_) info.isActive |= ch.Number == info.channel ? 1 : 0;
    // Channels count from 0 but are named from 1. snprintf cuts a long name to 31 characters and a
    // terminator.
    std::snprintf(info.name, sizeof info.name, "%s %d", name_.c_str(), info.channel + 1);
    return kASEOk;
  }
  ASIOError CreateBuffers(ASIOBufferInfo* infos, std::int32_t count, std::int32_t frames,
                          const ASIOCallbacks& callbacks) override {
    std::string call = "CreateBuffers";
    // The log entry lists the channels in the order asked, such as "CreateBuffers 0 1".
    for (std::int32_t i = 0; i < count; ++i) call += " " + std::to_string(infos[i].channelNum);
    Call(call);
    if (settings_.CreateBuffersResult != kASEOk) return settings_.CreateBuffersResult;
    std::lock_guard lock(owner_.mutex_);
    channels_.clear();
    frames_ = frames;
    for (std::int32_t i = 0; i < count; ++i) {
      if (infos[i].channelNum < 0 || infos[i].channelNum >= settings_.Outputs) return kASEInvalidParameter;
      Channel ch;
      ch.Number = infos[i].channelNum;
      ch.Type = GetType(ch.Number);
      // Both halves share one zeroed block: 256 frames of a 4-byte type take 2048 bytes, with the
      // second half starting at 1024.
      ch.Memory.assign(static_cast<std::size_t>(2 * frames * ASIOSampleBytes(ch.Type)), 0);
      channels_.push_back(std::move(ch));
    }
    // The pointers are handed out only after every channel number has passed, so a rejected call
    // leaves the caller's infos unchanged.
    for (std::int32_t i = 0; i < count; ++i) {
      Channel& ch = channels_[static_cast<std::size_t>(i)];
      infos[i].buffers[0] = ch.Memory.data();
      infos[i].buffers[1] = ch.Memory.data() + ch.Memory.size() / 2;
    }
    callbacks_ = callbacks;
    return kASEOk;
  }
  ASIOError DisposeBuffers() override {
    Call("DisposeBuffers");
    std::lock_guard lock(owner_.mutex_);
    // Frees the memory behind the pointers that CreateBuffers gave out. Without callbacks Switch
    // does nothing, even if the driver is still started.
    channels_.clear();
    callbacks_ = {};
    return kASEOk;
  }
  ASIOError ControlPanel() override {
    Call("ControlPanel");
    return kASEOk;
  }
  ASIOError OutputReady() override { return settings_.OutputReadySupported ? kASEOk : kASENotPresent; }

  // Under the owner's lock.
  void Switch() {
    if (!started_ || callbacks_.bufferSwitch == nullptr) return;
    // The index is kept for the callback and the copy, while half_ already points to the other
    // half for the next switch.
    const int index = half_;
    half_ ^= 1;
    // Must come before the copy, because the callback fills the half that is then appended to the
    // channel's output.
    callbacks_.bufferSwitch(index, 1);
    for (const Channel& ch : channels_) {
      const std::size_t half = ch.Memory.size() / 2;
      auto& out = owner_.output_[ch.Number];
      out.insert(out.end(), ch.Memory.begin() + static_cast<std::ptrdiff_t>(index * half),
                 ch.Memory.begin() + static_cast<std::ptrdiff_t>((index + 1) * half));
    }
    ++owner_.switches_;
  }
  bool Started() const { return started_; }
  const ASIOCallbacks& Callbacks() const { return callbacks_; }

 private:
  struct Channel {
    std::int32_t Number = 0;
    std::int32_t Type = 0;
    std::vector<std::uint8_t> Memory;
  };
  // Channels past the end of SampleTypes are 32-bit little-endian integers, as in GetChannelInfo.
  std::int32_t GetType(std::int32_t channel) const {
    const auto c = static_cast<std::size_t>(channel);
    return c < settings_.SampleTypes.size() ? settings_.SampleTypes[c] : kASIOSTInt32LSB;
  }
  // Takes the owner's mutex itself and lets it go before the caller takes it for its own change.
  void Call(const std::string& text) {
    std::lock_guard lock(owner_.mutex_);
    owner_.calls_.push_back(text);
  }

  FakeASIO& owner_;
  const std::string name_;
  const FakeASIOSettings settings_;
  double rate_;
  std::vector<Channel> channels_;
  std::int32_t frames_ = 0;
  ASIOCallbacks callbacks_;
  bool started_ = false;
  int half_ = 0;
};

std::vector<ASIODriverEntry> FakeASIO::ListDrivers() {
  std::lock_guard lock(mutex_);
  std::vector<ASIODriverEntry> list;
  std::uint8_t n = 0;
  for (const auto& [name, settings] : Drivers) {
    ASIODriverEntry entry;
    // The first byte of the class id is the driver's place in Drivers, counted from 1. Create
    // counts the same way, so an id holds only as long as Drivers keeps its entries.
    entry.Clsid[0] = ++n;
    entry.Name = name;
    entry.DllPath = "/fake/" + name;
    list.push_back(entry);
  }
  return list;
}

std::unique_ptr<ASIODriver> FakeASIO::Create(const Guid& clsid) {
  std::lock_guard lock(mutex_);
  std::uint8_t n = 0;
  for (const auto& [name, settings] : Drivers) {
    // The constructor locks the same mutex while it is held here, so the mutex has to allow
    // re-entry. The driver gets its own copy of the settings, and later changes to Drivers do not
    // reach it.
    if (++n == clsid[0]) return std::make_unique<FakeASIODriver>(*this, name, settings);
  }
  return nullptr;
}

// The callbacks run on the calling thread, with the mutex held and inside the loop over live_, so
// they must not create or release a driver.
void FakeASIO::Switch() {
  std::lock_guard lock(mutex_);
  for (FakeASIODriver* driver : live_) driver->Switch();
}

// The first live driver with a message callback gives the answer, and 0 means that there was none.
std::int32_t FakeASIO::Message(std::int32_t selector, std::int32_t value) {
  std::lock_guard lock(mutex_);
  for (FakeASIODriver* driver : live_) {
    if (driver->Callbacks().asioMessage != nullptr)
      return driver->Callbacks().asioMessage(selector, value, nullptr, nullptr);
  }
  return 0;
}

// Only passes the news to the first driver with a rate callback. The driver's own rate_ stays, so
// GetSampleRate still returns the old one.
void FakeASIO::ChangeRate(double rate) {
  std::lock_guard lock(mutex_);
  for (FakeASIODriver* driver : live_) {
    if (driver->Callbacks().sampleRateDidChange != nullptr) {
      driver->Callbacks().sampleRateDidChange(rate);
      return;
    }
  }
}

std::vector<std::string> FakeASIO::Calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}
std::vector<std::uint8_t> FakeASIO::Output(int channel) {
  std::lock_guard lock(mutex_);
  // find does not add an entry for a channel that has had no output, as operator[] would.
  auto it = output_.find(channel);
  return it == output_.end() ? std::vector<std::uint8_t>{} : it->second;
}
int FakeASIO::LiveDrivers() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(live_.size());
}
int FakeASIO::Switches() {
  std::lock_guard lock(mutex_);
  return switches_;
}

}  // namespace sorv::audio
