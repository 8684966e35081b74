// The system's output families over RtAudio: wave out over ALSA, DirectSound over PulseAudio and one ASIO
// driver "JACK" over the JACK server. Each keeps the buffer model its family promises; RtAudio's callback
// thread takes the data from those buffers.
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace sorv::audio {

namespace {

constexpr const char* kStreamName = "Sorvinaxel";

// A failed construction comes back as a null pointer, which callers turn into their own family's
// error code.
std::unique_ptr<RtAudio> MakeRtAudio(RtAudio::Api api) {
  try {
    auto rt = std::make_unique<RtAudio>(api);
    rt->showWarnings(false);
    return rt;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Accepts integer PCM (tag 1) whose BlockAlign agrees with the other fields: 16-bit stereo needs 2
// * 16 / 8 = 4, packed 24-bit stereo 6. On false, rt_format is left as it was.
bool SampleFormat(const WaveFormat& format, RtAudioFormat& rt_format) {
  if (format.FormatTag != 1 || format.Channels == 0 || format.SamplesPerSec == 0) return false;
  if (format.BlockAlign != format.Channels * format.BitsPerSample / 8) return false;
  switch (format.BitsPerSample) {
    case 16: rt_format = RTAUDIO_SINT16; return true;
    case 24: rt_format = RTAUDIO_SINT24; return true;
    case 32: rt_format = RTAUDIO_SINT32; return true;
    default: return false;
  }
}

// ---- Wave out over ALSA ---------------------------------------------------------------------------------

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct AlsaDevice {
  unsigned int RtId = 0;
  std::string Name;
};

// Asks RtAudio afresh on each call. Devices that are unprobed or have no outputs are left out, so
// the ids close up: with RtAudio indexes 0 (capture), 1 and 2, ids 0 and 1 stand for RtId 1 and 2,
// and a default of 2 gives default_index 1. An exception part way keeps the devices found so far.
std::vector<AlsaDevice> ListAlsaDevices(int& default_index) {
  std::vector<AlsaDevice> devices;
  default_index = -1;
  // ALSA reports every card it cannot find on standard error; the list says enough.
  static const bool quiet = snd_lib_error_set_handler(&IgnoreAlsaError) == 0;
  (void)quiet;
  auto rt = MakeRtAudio(RtAudio::LINUX_ALSA);
  if (!rt) return devices;
  try {
    const unsigned int count = rt->getDeviceCount();
    const unsigned int default_id = rt->getDefaultOutputDevice();
    for (unsigned int i = 0; i < count; ++i) {
      const RtAudio::DeviceInfo info = rt->getDeviceInfo(i);
      if (!info.probed || info.outputChannels == 0) continue;
      if (i == default_id) default_index = static_cast<int>(devices.size());
      devices.push_back({i, info.name});
    }
  } catch (const std::exception&) {
  }
  if (default_index < 0 && !devices.empty()) default_index = 0;
  return devices;
}

// One open wave-out stream. The base class holds the queued headers, and RtAudio's thread pulls
// their bytes through Callback and Play from Start until Shut.
class AlsaWaveOut final : public QueuedWaveOutDevice {
 public:
  AlsaWaveOut(std::unique_ptr<RtAudio> rt, std::uint32_t frame_bytes, MessageQueue* notices)
      : QueuedWaveOutDevice(frame_bytes, notices), rt_(std::move(rt)), frame_bytes_(frame_bytes) {}
  // Stops the callback thread while this object is still whole; left to later destructors, Play
  // could run on a half-destroyed device.
  ~AlsaWaveOut() override { Shut(); }

  std::uint32_t Start(unsigned int device, const WaveFormat& format, RtAudioFormat rt_format) {
    RtAudio::StreamParameters out;
    out.deviceId = device;
    out.nChannels = format.Channels;
    RtAudio::StreamOptions options;
    options.streamName = kStreamName;
    options.numberOfBuffers = 4;
    // About 5 ms per callback: 44100 / 200 = 220 frames, while 8000 / 200 = 40 is raised to 64.
    // RtAudio may change frames, which needs no handling because Callback works with the count it
    // is given.
    unsigned int frames = std::max(64u, format.SamplesPerSec / 200);
    try {
      rt_->openStream(&out, nullptr, rt_format, format.SamplesPerSec, &frames, &AlsaWaveOut::Callback, this, &options);
      rt_->startStream();
    } catch (const std::exception&) {
      return kMMAllocated;
    }
    return kMMNoError;
  }

  std::uint32_t Close() override {
    // Queued data has to play out or be reset first; a refused Close leaves the stream running.
    if (Queued()) return kWaveStillPlaying;
    Shut();
    return kMMNoError;
  }

 private:
  // Runs from Close and again from the destructor; the running and open tests let the second run
  // do nothing. Exceptions end here because a destructor is among the callers.
  void Shut() {
    try {
      if (rt_->isStreamRunning()) rt_->stopStream();
      if (rt_->isStreamOpen()) rt_->closeStream();
    } catch (const std::exception&) {
    }
  }

  static int Callback(void* output, void*, unsigned int frames, double, RtAudioStreamStatus, void* self) {
    auto* device = static_cast<AlsaWaveOut*>(self);
    device->Play(static_cast<std::uint8_t*>(output), std::uint64_t{frames} * device->frame_bytes_);
    return 0;
  }

  std::unique_ptr<RtAudio> rt_;
  const std::uint32_t frame_bytes_;
};

// Keeps no device list between calls: an id is looked up in a list made for that call. Open uses
// two RtAudio objects, one for the listing and one that the device keeps.
class AlsaWaveOutSystem final : public WaveOutSystem {
 public:
  int DeviceCount() override {
    int default_index = 0;
    return static_cast<int>(ListAlsaDevices(default_index).size());
  }
  bool DeviceName(int id, std::string& name) override {
    int default_index = 0;
    const std::vector<AlsaDevice> devices = ListAlsaDevices(default_index);
    if (id == kWaveMapper) {
      if (devices.empty()) return false;
      name = "Wave mapper";
      return true;
    }
    if (id < 0 || id >= static_cast<int>(devices.size())) return false;
    name = devices[static_cast<std::size_t>(id)].Name;
    return true;
  }
  std::uint32_t Open(int id, const WaveFormat& format, MessageQueue* notices,
                     std::unique_ptr<WaveOutDevice>& device) override {
    int default_index = 0;
    const std::vector<AlsaDevice> devices = ListAlsaDevices(default_index);
    // Without devices default_index is -1, so the mapper falls into the range check below and ends
    // as a bad device id.
    if (id == kWaveMapper) id = default_index;
    if (id < 0 || id >= static_cast<int>(devices.size())) return kMMBadDeviceId;
    RtAudioFormat rt_format = 0;
    if (!SampleFormat(format, rt_format)) return kWaveBadFormat;
    auto rt = MakeRtAudio(RtAudio::LINUX_ALSA);
    if (!rt) return kMMNoDriver;
    auto out = std::make_unique<AlsaWaveOut>(std::move(rt), format.BlockAlign, notices);
    const std::uint32_t result = out->Start(devices[static_cast<std::size_t>(id)].RtId, format, rt_format);
    if (result != kMMNoError) return result;
    // Handed over after a successful start; on errors the caller's pointer keeps its old value.
    device = std::move(out);
    return kMMNoError;
  }
};

// ---- DirectSound over PulseAudio ------------------------------------------------------------------------

// The server's default sink description, or nothing when no server answers within a second.
std::optional<std::string> PulseDefaultSink() {
  // The main loop is private and driven by hand on the calling thread, so the reply callback runs
  // inside this function and query can live on the stack.
  pa_mainloop* loop = pa_mainloop_new();
  if (loop == nullptr) return std::nullopt;
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), kStreamName);
  std::optional<std::string> description;
  struct Query {
    std::optional<std::string>* Result;
    bool Done = false;
  } query{&description};
  if (context != nullptr && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    pa_operation* operation = nullptr;
    while (!query.Done && std::chrono::steady_clock::now() < deadline) {
      // The poll waits at most 10000 microseconds, 10 ms, so the deadline is checked regularly
      // even when the server stays silent.
      if (pa_mainloop_prepare(loop, 10000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
        break;
      const pa_context_state_t state = pa_context_get_state(context);
      if (!PA_CONTEXT_IS_GOOD(state)) break;
      // The request goes out once, in the first pass that finds the context ready; later passes
      // wait for the reply.
      if (state == PA_CONTEXT_READY && operation == nullptr) {
        operation = pa_context_get_sink_info_by_name(
            context, "@DEFAULT_SINK@",
            [](pa_context*, const pa_sink_info* info, int eol, void* user) {
              auto* q = static_cast<Query*>(user);
              // A sink arrives with eol 0; a nonzero eol closes the list or reports an error, and
              // either ends the wait. An error before a sink leaves the result empty.
              if (eol != 0) {
                q->Done = true;
                return;
              }
              if (info != nullptr) *q->Result = info->description != nullptr ? info->description : info->name;
            },
            &query);
        if (operation == nullptr) break;
      }
    }
    if (operation != nullptr) {
      // After a timeout the reply may still be pending; cancelling makes sure the callback does
      // not touch query again.
      pa_operation_cancel(operation);
      pa_operation_unref(operation);
    }
    pa_context_disconnect(context);
  }
  if (context != nullptr) pa_context_unref(context);
  pa_mainloop_free(loop);
  return description;
}

// A looping buffer with two sides: the caller writes through Lock and Unlock, RtAudio's thread
// reads through Callback and memory_.Take. state_ guards the stream and playing_, not the bytes.
// Streams come and go with Play, Stop and Restore, while memory_ lasts as long as the object.
class PulseSoundBuffer final : public SoundBuffer {
 public:
  PulseSoundBuffer(std::uint32_t bytes, const WaveFormat& format) : memory_(bytes), format_(format) {}
  ~PulseSoundBuffer() override { Shut(); }

  HResult SetFormat(const WaveFormat&) override { return kDSErrInvalidCall; }
  HResult GetCaps(std::uint32_t& buffer_bytes) override {
    buffer_bytes = memory_.Size();
    return kDSOk;
  }
  HResult GetStatus(std::uint32_t& status) override {
    std::lock_guard lock(state_);
    status = 0;
    if (playing_) status |= kDSBStatusPlaying | kDSBStatusLooping;
    // A stream that the server dropped while it should play is a lost buffer.
    if (playing_ && (rt_ == nullptr || !rt_->isStreamRunning())) status |= kDSBStatusBufferLost;
    return kDSOk;
  }
  HResult Restore() override {
    std::lock_guard lock(state_);
    // Acts just on the state that GetStatus calls lost. The new stream reads on from the same
    // memory_, which is not replaced.
    if (!playing_ || (rt_ != nullptr && rt_->isStreamRunning())) return kDSOk;
    CloseStream();
    return OpenStream();
  }
  HResult Lock(std::uint32_t offset, std::uint32_t bytes, std::uint8_t*& first, std::uint32_t& first_bytes,
               std::uint8_t*& second, std::uint32_t& second_bytes) override {
    return memory_.Lock(offset, bytes, first, first_bytes, second, second_bytes);
  }
  HResult Unlock(std::uint8_t*, std::uint32_t, std::uint8_t*, std::uint32_t) override {
    memory_.Unlock();
    return kDSOk;
  }
  HResult Play(std::uint32_t) override {
    std::lock_guard lock(state_);
    // An existing stream is left alone, even a dropped one, which is Restore's to replace. After a
    // failed open rt_ is null, so another Play tries again.
    if (playing_ && rt_ != nullptr) return kDSOk;
    // Set before the open: if that fails, playing_ without a stream shows as a lost buffer in
    // GetStatus, and Restore can retry.
    playing_ = true;
    return OpenStream();
  }
  HResult Stop() override {
    std::lock_guard lock(state_);
    playing_ = false;
    CloseStream();
    return kDSOk;
  }
  HResult GetCurrentPosition(std::uint32_t& play, std::uint32_t& write) override {
    // Takes no state_, as the period is atomic. In a buffer of 32768 bytes with a 1764-byte
    // period, a play position of 32000 gives (32000 + 1764) % 32768 = 996 for write.
    play = memory_.Cursor();
    // The next period is as good as handed to the server already.
    write = (play + period_bytes_.load()) % memory_.Size();
    return kDSOk;
  }

 private:
  // Expects state_ to be held and no stream to be open.
  HResult OpenStream() {
    RtAudioFormat rt_format = 0;
    if (!SampleFormat(format_, rt_format)) return kDSErrBadFormat;
    // RtAudio asks the server for no latency of its own, and the server's default (two seconds) lets the
    // stream take the whole looping buffer ahead of the play position at once. A quarter of the buffer keeps
    // the cursors where the buffer's writer expects them. A latency the user set stays.
    const std::uint32_t latency_ms =
        std::max<std::uint32_t>(5, memory_.Size() / 4 * 1000 / std::max<std::uint32_t>(format_.AvgBytesPerSec, 1));
    // For 32768 bytes at 176400 bytes a second: 8192 * 1000 / 176400 = 46 ms. The final 0 keeps a
    // value already in the environment. The call comes before openStream because libpulse looks at
    // the variable while the stream is set up.
    setenv("PULSE_LATENCY_MSEC", std::to_string(latency_ms).c_str(), 0);
    rt_ = MakeRtAudio(RtAudio::LINUX_PULSE);
    if (!rt_) return kDSErrNoDriver;
    RtAudio::StreamParameters out;
    out.nChannels = format_.Channels;
    RtAudio::StreamOptions options;
    options.streamName = kStreamName;
    unsigned int frames = std::max(64u, format_.SamplesPerSec / 100);
    try {
      // The server's default sink, as the primary driver stands for.
      out.deviceId = rt_->getDefaultOutputDevice();
      rt_->openStream(&out, nullptr, rt_format, format_.SamplesPerSec, &frames, &PulseSoundBuffer::Callback, this,
                      &options);
      // frames now holds the size RtAudio settled on. The cap at half the buffer keeps write from
      // wrapping round onto play, and storing it before startStream makes positions right from the
      // first callback.
      period_bytes_ = std::min<std::uint32_t>(frames * format_.BlockAlign, memory_.Size() / 2);
      rt_->startStream();
    } catch (const std::exception&) {
      rt_.reset();
      return kDSErrNoDriver;
    }
    return kDSOk;
  }
  // Expects state_ to be held. The reset runs even when stopping throws, and RtAudio's destructor
  // then closes the stream.
  void CloseStream() {
    if (!rt_) return;
    try {
      if (rt_->isStreamRunning()) rt_->stopStream();
      if (rt_->isStreamOpen()) rt_->closeStream();
    } catch (const std::exception&) {
    }
    rt_.reset();
  }
  void Shut() {
    std::lock_guard lock(state_);
    CloseStream();
  }

  // Must not take state_: Stop, Restore and Shut hold it while they wait for this thread to
  // finish, so locking here could deadlock.
  static int Callback(void* output, void*, unsigned int frames, double, RtAudioStreamStatus, void* self) {
    auto* buffer = static_cast<PulseSoundBuffer*>(self);
    buffer->memory_.Take(static_cast<std::uint8_t*>(output), std::size_t{frames} * buffer->format_.BlockAlign);
    return 0;
  }

  LoopingBufferMemory memory_;
  const WaveFormat format_;
  std::mutex state_;  // the stream
  std::unique_ptr<RtAudio> rt_;
  // What the caller asked for, not what the stream does; a difference between the two is the
  // lost-buffer state.
  bool playing_ = false;
  std::atomic<std::uint32_t> period_bytes_{0};
};

// Stores nothing: a cooperative level is answered and forgotten, and a buffer opens its own stream
// without referring back to the device.
class PulseDirectSound final : public DirectSoundDevice {
 public:
  // The server mixes every stream itself: nobody writes its primary buffer.
  HResult SetCooperativeLevel(std::uint32_t level) override {
    return level == kDSSCLWritePrimary ? kDSErrPrioLevelNeeded : kDSOk;
  }
  HResult CreateSoundBuffer(const BufferDescription& description, std::unique_ptr<SoundBuffer>& buffer) override {
    if ((description.Flags & kDSBCapsPrimaryBuffer) != 0) return kDSErrPrioLevelNeeded;
    // Asks for at least four whole frames: for 16-bit stereo, 16 bytes or more in steps of 4. This
    // also keeps the half-buffer cap on the period above zero.
    if (!description.Format || description.BufferBytes < 4 * description.Format->BlockAlign ||
        description.BufferBytes % description.Format->BlockAlign != 0)
      return kDSErrInvalidParam;
    RtAudioFormat rt_format = 0;
    if (!SampleFormat(*description.Format, rt_format)) return kDSErrBadFormat;
    buffer = std::make_unique<PulseSoundBuffer>(description.BufferBytes, *description.Format);
    return kDSOk;
  }
};

// Available, Enumerate and Create each ask the server anew, so the answer follows a server that
// comes or goes, at the cost of up to about a second when it does not reply.
class PulseDirectSoundSystem final : public DirectSoundSystem {
 public:
  bool Available() override { return PulseDefaultSink().has_value(); }
  HResult Enumerate(const std::function<bool(const Guid*, const std::string&)>& callback) override {
    const std::optional<std::string> sink = PulseDefaultSink();
    if (!sink) return kDSErrNoDriver;
    // RtAudio plays on the server's default sink: one device, the primary driver.
    callback(nullptr, *sink);
    return kDSOk;
  }
  HResult Create(const Guid* guid, std::unique_ptr<DirectSoundDevice>& device) override {
    if (guid != nullptr) return kDSErrNoDriver;
    if (!PulseDefaultSink()) return kDSErrNoDriver;
    device = std::make_unique<PulseDirectSound>();
    return kDSOk;
  }
};

// ---- ASIO over JACK -------------------------------------------------------------------------------------

constexpr Guid kJackClsid = {0x53, 0x6f, 0x72, 0x76, 0x4a, 0x41, 0x43, 0x4b,
                             0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};

// The call order is Init, CreateBuffers, Start, Stop, DisposeBuffers. Init learns the server's
// block and rate, CreateBuffers lays out two halves per channel and opens the stream, and Switch
// then runs on RtAudio's thread, letting the host fill one half and copying that half out.
class JackASIODriver final : public ASIODriver {
 public:
  ~JackASIODriver() override {
    Stop();
    DisposeBuffers();
  }

  bool Init(void*) override {
    rt_ = MakeRtAudio(RtAudio::UNIX_JACK);
    if (!rt_) return Fail("RtAudio has no JACK support");
    try {
      if (rt_->getDeviceCount() == 0) return Fail("The JACK server is not running");
      const RtAudio::DeviceInfo info = rt_->getDeviceInfo(0);
      outputs_ = static_cast<std::int32_t>(std::min(info.outputChannels, 64u));
      if (outputs_ == 0) return Fail("The JACK server has no playback ports");
      // The server's block and rate show only on an open stream. The probe has an RtAudio of its own: one
      // told not to connect its ports stays so for its later streams.
      auto probe = MakeRtAudio(RtAudio::UNIX_JACK);
      if (!probe) return Fail("RtAudio has no JACK support");
      RtAudio::StreamParameters out;
      out.nChannels = 1;
      RtAudio::StreamOptions options;
      options.flags = RTAUDIO_JACK_DONT_CONNECT | RTAUDIO_NONINTERLEAVED;
      options.streamName = kStreamName;
      // Just a request: openStream overwrites frames with the server's block size, which becomes
      // the one size CreateBuffers accepts.
      unsigned int frames = 256;
      probe->openStream(&out, nullptr, RTAUDIO_SINT32, info.preferredSampleRate, &frames, &JackASIODriver::Silence,
                        nullptr, &options);
      rate_ = probe->getStreamSampleRate();
      frames_ = static_cast<std::int32_t>(frames);
      probe->closeStream();
    } catch (const std::exception& error) {
      return Fail(error.what());
    }
    return true;
  }
  std::string GetErrorMessage() override { return error_; }
  ASIOError Start() override {
    // CreateBuffers is what opens the stream, so Start before it or after DisposeBuffers is an
    // invalid mode.
    if (!rt_ || !rt_->isStreamOpen()) return kASEInvalidMode;
    try {
      rt_->startStream();
    } catch (const std::exception& error) {
      error_ = error.what();
      return kASEHWMalfunction;
    }
    return kASEOk;
  }
  ASIOError Stop() override {
    try {
      if (rt_ && rt_->isStreamRunning()) rt_->stopStream();
    } catch (const std::exception&) {
    }
    return kASEOk;
  }
  ASIOError GetChannels(std::int32_t& inputs, std::int32_t& outputs) override {
    if (!rt_) return kASENotPresent;
    inputs = 0;
    outputs = outputs_;
    return kASEOk;
  }
  ASIOError GetBufferSize(std::int32_t& minimum, std::int32_t& maximum, std::int32_t& preferred,
                          std::int32_t& granularity) override {
    if (!rt_) return kASENotPresent;
    minimum = maximum = preferred = frames_;
    granularity = 0;
    return kASEOk;
  }
  // Exact comparison works because rate_ was stored from a whole number: at 48000, 48000.5 is
  // refused.
  ASIOError CanSampleRate(double rate) override { return rate == rate_ ? kASEOk : kASENoClock; }
  ASIOError GetSampleRate(double& rate) override {
    if (!rt_) return kASENotPresent;
    rate = rate_;
    return kASEOk;
  }
  ASIOError SetSampleRate(double rate) override { return rate == rate_ ? kASEOk : kASENoClock; }
  ASIOError GetChannelInfo(ASIOChannelInfo& info) override {
    if (info.channel < 0 || info.channel >= outputs_ || info.isInput != 0) return kASEInvalidParameter;
    info.isActive = std::find(active_.begin(), active_.end(), info.channel) != active_.end() ? 1 : 0;
    info.channelGroup = 0;
    info.type = kASIOSTInt32LSB;
    std::snprintf(info.name, sizeof info.name, "out %d", info.channel + 1);
    return kASEOk;
  }
  ASIOError CreateBuffers(ASIOBufferInfo* infos, std::int32_t count, std::int32_t frames,
                          const ASIOCallbacks& callbacks) override {
    if (!rt_ || frames != frames_ || count <= 0) return kASEInvalidMode;
    // Ends the old stream before its memory is replaced. It runs ahead of the channel checks, so a
    // call that fails there leaves no buffers either.
    DisposeBuffers();
    int highest = -1;
    for (std::int32_t i = 0; i < count; ++i) {
      if (infos[i].isInput != 0 || infos[i].channelNum < 0 || infos[i].channelNum >= outputs_)
        return kASEInvalidParameter;
      highest = std::max(highest, infos[i].channelNum);
    }
    // Two zeroed halves per entry, laid end to end. Two entries of 256 frames take 1024 samples:
    // entry 0 at 0 and 256, entry 1 at 512 and 768. The vector must not be resized while the
    // stream lives, as the host keeps raw pointers into it.
    memory_.assign(static_cast<std::size_t>(count) * 2 * static_cast<std::size_t>(frames), 0);
    active_.clear();
    for (std::int32_t i = 0; i < count; ++i) {
      infos[i].buffers[0] = memory_.data() + static_cast<std::size_t>(i) * 2 * frames;
      infos[i].buffers[1] = memory_.data() + (static_cast<std::size_t>(i) * 2 + 1) * frames;
      active_.push_back(infos[i].channelNum);
    }
    callbacks_ = callbacks;
    // The host must offer both callbacks and answer 1; otherwise Switch falls back to
    // bufferSwitch.
    time_info_ = callbacks.asioMessage != nullptr && callbacks.bufferSwitchTimeInfo != nullptr &&
                 callbacks.asioMessage(kASIOSupportsTimeInfo, 0, nullptr, nullptr) == 1;
    // Our ports 0 .. highest connect to the server's playback ports in order.
    RtAudio::StreamParameters out;
    // Channels 2 and 3 give highest 3 and so four ports; ports 0 and 1 are opened as well and play
    // silence.
    out.nChannels = static_cast<unsigned int>(highest + 1);
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_NONINTERLEAVED;
    options.streamName = kStreamName;
    unsigned int stream_frames = static_cast<unsigned int>(frames_);
    try {
      rt_->openStream(&out, nullptr, RTAUDIO_SINT32, static_cast<unsigned int>(rate_), &stream_frames,
                      &JackASIODriver::Callback, this, &options);
    } catch (const std::exception& error) {
      error_ = error.what();
      memory_.clear();
      active_.clear();
      return kASEHWMalfunction;
    }
    return kASEOk;
  }
  ASIOError DisposeBuffers() override {
    try {
      // Closing comes first because Switch reads memory_ and active_ without a lock; they may be
      // emptied once the callback can no longer run.
      if (rt_ && rt_->isStreamRunning()) rt_->stopStream();
      if (rt_ && rt_->isStreamOpen()) rt_->closeStream();
    } catch (const std::exception&) {
    }
    memory_.clear();
    active_.clear();
    return kASEOk;
  }
  ASIOError ControlPanel() override { return kASENotPresent; }
  ASIOError OutputReady() override { return kASEOk; }

 private:
  // Dropping rt_ marks the driver as unusable: GetChannels, GetBufferSize and GetSampleRate then
  // answer kASENotPresent, while the text stays for GetErrorMessage.
  bool Fail(const std::string& text) {
    error_ = text;
    rt_.reset();
    return false;
  }
  static int Silence(void* output, void*, unsigned int frames, double, RtAudioStreamStatus, void*) {
    std::memset(output, 0, frames * sizeof(std::int32_t));
    return 0;
  }
  static int Callback(void* output, void*, unsigned int frames, double, RtAudioStreamStatus, void* self) {
    static_cast<JackASIODriver*>(self)->Switch(static_cast<std::int32_t*>(output), frames);
    return 0;
  }
  void Switch(std::int32_t* out, unsigned int frames) {
    // The halves alternate 0, 1, 0, 1. The host has to fill half index before its callback
    // returns, because the copy below follows at once.
    const int index = half_;
    half_ ^= 1;
    if (time_info_) {
      ASIOTime time;
      callbacks_.bufferSwitchTimeInfo(&time, index, 1);
    } else if (callbacks_.bufferSwitch != nullptr) {
      callbacks_.bufferSwitch(index, 1);
    }
    const int ports = active_.empty() ? 0 : *std::max_element(active_.begin(), active_.end()) + 1;
    // Silences the ports that have no entry and the tail of a block longer than frames_.
    std::memset(out, 0, static_cast<std::size_t>(ports) * frames * sizeof(std::int32_t));
    // Limits the copy to the length of a half, so a longer block does not read on into the next
    // one.
    const unsigned int n = std::min<unsigned int>(frames, static_cast<unsigned int>(frames_));
    // The output is non-interleaved, so a port starts at its number times frames: with 256 frames,
    // channel 3 starts at sample 768. If two entries name one channel, the later copy wins.
    for (std::size_t i = 0; i < active_.size(); ++i) {
      const std::int32_t* half = memory_.data() + (i * 2 + static_cast<std::size_t>(index)) * frames_;
      std::memcpy(out + static_cast<std::size_t>(active_[i]) * frames, half, n * sizeof(std::int32_t));
    }
  }

  std::unique_ptr<RtAudio> rt_;
  std::string error_;
  std::int32_t outputs_ = 0;
  std::int32_t frames_ = 0;
  double rate_ = 0;
  std::vector<std::int32_t> memory_;
  std::vector<std::int32_t> active_;
  ASIOCallbacks callbacks_;
  bool time_info_ = false;
  int half_ = 0;
};

class JackASIORegistry final : public ASIODriverRegistry {
 public:
  std::vector<ASIODriverEntry> ListDrivers() override {
    auto rt = MakeRtAudio(RtAudio::UNIX_JACK);
    try {
      // A null rt, no device and an exception all give an empty list, so the driver is offered
      // just while RtAudio sees a JACK server.
      if (!rt || rt->getDeviceCount() == 0) return {};
    } catch (const std::exception&) {
      return {};
    }
    return {{kJackClsid, "JACK", "libjack.so.0"}};
  }
  std::unique_ptr<ASIODriver> Create(const Guid& clsid) override {
    // The server is not tested here; Init does that and keeps the reason for GetErrorMessage.
    if (clsid != kJackClsid) return nullptr;
    return std::make_unique<JackASIODriver>();
  }
};

class RtAudioBackend final : public AudioBackend {
 public:
  WaveOutSystem& WaveOut() override { return wave_out_; }
  DirectSoundSystem& DirectSound() override { return direct_sound_; }
  ASIODriverRegistry& ASIO() override { return asio_; }

 private:
  AlsaWaveOutSystem wave_out_;
  PulseDirectSoundSystem direct_sound_;
  JackASIORegistry asio_;
};

AudioBackend* installed = nullptr;

}  // namespace

AudioBackend& SystemAudioBackend() {
  // Built at the first call and kept until the process exits, so references to its families can be
  // held.
  static RtAudioBackend backend;
  return backend;
}

AudioBackend& CurrentAudioBackend() { return installed != nullptr ? *installed : SystemAudioBackend(); }

// The backend is not owned and must outlive its installation; null brings the system backend back.
// References taken earlier still lead to the former backend.
void InstallAudioBackend(AudioBackend* backend) { installed = backend; }

void RaiseThreadPriority() {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  // Refused without the right to real-time scheduling; the thread then keeps its priority.
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace sorv::audio
