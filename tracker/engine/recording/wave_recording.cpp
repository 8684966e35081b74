/*
 * Records a wave input into the current sample. Opening saves and stops the output, then queues a
 * ring of buffers on the device; each full one comes back as a notice in a queue, which
 * ProcessWaveInNotices hands to WaveInBufferFull. That step applies the gain, sends the bytes to
 * the sample while RecordBusy is set or to the scope otherwise, and queues the buffer again.
 * ToggleWaveRecording swaps in a block of the full length at the start and cuts it down on an
 * early stop. The shared state lives in wave_in, and closing restores the saved output.
 */
#include "tracker/engine/recording/wave_recording.h"

#include <cstring>
#include <limits>
#include <memory>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/transport.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {

std::uint8_t RecordSource = kNoRecordSource;
std::uint8_t WaveInSourceCount = 0;
// Decides where WaveInBufferFull sends its data. It is cleared when the last byte has arrived, on
// an early stop, and when the input is opened or closed.
bool RecordBusy = false;

namespace {

RecordingNeighbours default_neighbours;
// Never null: installing nullptr puts the default object back, so callers need no check.
RecordingNeighbours* neighbours = &default_neighbours;

// The Data pointers in Headers lead into Buffers, so the device has to let go of its buffers
// before that memory is freed.
struct WaveInState {
  std::unique_ptr<audio::WaveInDevice> Device;
  audio::WaveFormat Format;
  // Bytes in one buffer: 1024 frames times the frame size, so 4096 for 16-bit stereo.
  std::uint32_t BlockBytes = 0;
  std::unique_ptr<std::uint8_t[]> Buffers;
  std::array<audio::WaveHeader, kWaveInBuffers> Headers;
  int NextBuffer = 0;
  // During a recording BytesLeft and WritePosition add up to the length asked for; each buffer
  // moves the same amount from one to the other.
  std::uint64_t BytesLeft = 0;
  std::uint64_t WritePosition = 0;
  bool SavedSoundOn = false;
  std::uint8_t SavedPlayState = kPlayStopped;
  audio::MessageQueue Notices;
};
WaveInState wave_in;

// The current sample's header fields and data, in the module's mode.
struct CurrentSample {
  std::uint8_t* Data = nullptr;
  std::uint32_t Length = 0;
};

// Instruments count from 1 and their samples from 0. A selection out of range gives null data and
// length 0 instead of an access outside the arrays.
CurrentSample ReadCurrentSample() {
  if (FT2Mode) {
    if (CurInstrument < 1 || CurInstrument > kXMInstrumentSlots || CurSample >= kXMSamplesPerInstrument) return {};
    return {XMSampleData[CurInstrument][CurSample], XMSamples[CurInstrument][CurSample].Length};
  }
  if (CurSample >= kPoolSamples) return {};
  return {SampleData[CurSample], Samples[CurSample].Length};
}

// SetCurrentSample indexes the arrays without checks of its own, so ToggleWaveRecording asks here
// first.
bool CurrentSampleExists() {
  return FT2Mode ? CurInstrument >= 1 && CurInstrument <= kXMInstrumentSlots && CurSample < kXMSamplesPerInstrument
                 : CurSample < kPoolSamples;
}

// Under the audio lock: the new data and header of the current sample; the old data is returned.
std::uint8_t* SetCurrentSample(std::uint8_t* data, std::uint32_t length) {
  const audio::WaveFormat& f = wave_in.Format;
  const std::uint8_t bytes_per_sample = static_cast<std::uint8_t>(f.BitsPerSample / 8);
  // The old block now belongs to the caller, which frees it once the new pointer is in place.
  std::uint8_t* old = DetachSample(static_cast<std::uint8_t>(CurInstrument), CurSample, FT2Mode);
  AudioLockGuard lock;
  if (FT2Mode) {
    TXMSampleHeader& h = XMSamples[CurInstrument][CurSample];
    h.Length = length;
    h.BytesPerSample = bytes_per_sample;
    h.Channels = static_cast<std::uint8_t>(f.Channels);
    // This header keeps the rate in 16 bits, so a higher rate is held at 65535; a bare cast would
    // turn 96000 into 30464.
    h.Rate = static_cast<std::uint16_t>(std::min<std::uint32_t>(f.SamplesPerSec, 0xFFFF));
    h.BytesPerFrame = static_cast<std::uint8_t>(f.BlockAlign);
    h.Frames = length / f.BlockAlign;
    h.LoopStart = h.LoopEnd = 0;
    h.LoopType = 0;
    XMSampleData[CurInstrument][CurSample] = data;
  } else {
    TSampleHeader& h = Samples[CurSample];
    h.Length = length;
    h.BytesPerSample = bytes_per_sample;
    h.Channels = static_cast<std::uint8_t>(f.Channels);
    h.Rate = f.SamplesPerSec;
    h.BytesPerFrame = f.BlockAlign;
    h.Frames = length / f.BlockAlign;
    // The old loop points could lie beyond the new data.
    h.LoopStart = h.LoopEnd = 0;
    h.LoopType = 0;
    SampleData[CurSample] = data;
  }
  return old;
}

// Empty text, more than nine characters or a non-digit all give 0, which RecordingBytes turns into
// a single block. Nine digits stay below 2^30, so the later product with a 32-bit byte rate fits
// in 64 bits.
std::uint64_t ParseSeconds(const std::string& text) {
  std::uint64_t value = 0;
  if (text.empty() || text.size() > 9) return 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Call this only after the device has been reset, because queued headers still point into the
// memory.
void FreeWaveInBuffers() {
  wave_in.Buffers.reset();
  for (audio::WaveHeader& h : wave_in.Headers) {
    h.Data = nullptr;
    h.BufferLength = 0;
    h.Flags = 0;
  }
}

}  // namespace

RecordingNeighbours& RecordingPeers() { return *neighbours; }
void InstallRecordingNeighbours(RecordingNeighbours* installed) {
  neighbours = installed != nullptr ? installed : &default_neighbours;
}

std::vector<std::string> ListWaveInSources() {
  audio::WaveInSystem& system = audio::CurrentWaveIn();
  std::vector<std::string> names;
  const int count = system.DeviceCount();
  // The list ends at 255 names so that the count fits its single byte.
  for (int id = 0; id < count && names.size() < kNoRecordSource; ++id) {
    std::string name;
    if (system.DeviceName(id, name)) names.push_back(name);
  }
  WaveInSourceCount = static_cast<std::uint8_t>(names.size());
  return names;
}

bool WaveInOpen() { return wave_in.Device != nullptr; }

// Besides warning, this drops the device, so WaveInOpen is false afterwards. The message is cut to
// 255 characters.
void ShowWaveInError(std::uint32_t code) {
  RecordingPeers().ShowWarning("Sorvinaxel - Wave in", audio::WaveInErrorText(code).substr(0, 255));
  wave_in.Device.reset();
}

// On failure this returns false with the output still stopped and its state still saved;
// CloseWaveInSource is what restores it.
bool OpenWaveInSource(int device, const WaveInChoice& choice) {
  RecordingNeighbours& peers = RecordingPeers();
  peers.ShowWavePage();
  peers.SetGainEnabled(true);
  // Both values must be read before the stops below, which overwrite them.
  wave_in.SavedSoundOn = SoundOn;
  wave_in.SavedPlayState = PlayState;
  if (PlayState != kPlayStopped) StopPlayback(false);
  if (SoundOn) StopSound();
  PlayState = kPlayStopped;
  SoundOn = false;
  RecordBusy = false;

  audio::WaveFormat& f = wave_in.Format;
  f = audio::WaveFormat{};
  const std::uint16_t bytes_per_sample = choice.SixteenBit ? 2 : 1;
  f.Channels = choice.Stereo ? 2 : 1;
  f.SamplesPerSec = choice.Rate;
  // For 16-bit stereo at 48000 Hz the frame is 4 bytes and the rate 192000 bytes a second.
  f.BlockAlign = static_cast<std::uint16_t>(f.Channels * bytes_per_sample);
  f.AvgBytesPerSec = f.SamplesPerSec * f.BlockAlign;
  f.BitsPerSample = static_cast<std::uint16_t>(bytes_per_sample * 8);
  f.ExtraSize = 0;
  std::unique_ptr<audio::WaveInDevice> opened;
  const std::uint32_t error = audio::CurrentWaveIn().Open(device, f, &wave_in.Notices, opened);
  if (error != audio::kMMNoError) {
    ShowWaveInError(error);
    return false;
  }
  wave_in.Device = std::move(opened);
  wave_in.BlockBytes = f.BlockAlign * kWaveInBufferFrames;
  // The nothrow form gives null when memory runs out, so the failure can be reported like a device
  // error.
  wave_in.Buffers.reset(new (std::nothrow) std::uint8_t[std::size_t{wave_in.BlockBytes} * kWaveInBuffers]());
  if (!wave_in.Buffers) {
    ShowWaveInError(audio::kMMNoMemory);
    return false;
  }
  for (int i = 0; i < kWaveInBuffers; ++i) {
    audio::WaveHeader& h = wave_in.Headers[static_cast<std::size_t>(i)];
    h.Data = wave_in.Buffers.get() + std::size_t{wave_in.BlockBytes} * static_cast<std::size_t>(i);
    h.BufferLength = wave_in.BlockBytes;
    h.Flags = audio::kWaveHeaderPrepared;
    // Earlier buffers may already be queued when one is refused, so the device is reset before
    // their memory goes.
    if (const std::uint32_t added = wave_in.Device->AddBuffer(h); added != audio::kMMNoError) {
      wave_in.Device->Reset();
      FreeWaveInBuffers();
      ShowWaveInError(added);
      return false;
    }
  }
  wave_in.NextBuffer = 0;
  peers.ProcessMessages();
  peers.SetStartButton(true, "&Start");
  // Capture begins last, when every buffer is queued and the window is ready.
  wave_in.Device->Start();
  return true;
}

// Also works after a failed open, when there is no device but the output still has to be restored.
void CloseWaveInSource() {
  RecordingNeighbours& peers = RecordingPeers();
  peers.SetGainEnabled(false);
  RecordBusy = false;
  if (wave_in.Device) {
    wave_in.Device->Stop();
    wave_in.Device->Reset();
    wave_in.Device.reset();
  }
  FreeWaveInBuffers();
  audio::ThreadMessage stale;
  // Notices left in the queue would otherwise be handled as full buffers of the next input opened.
  while (wave_in.Notices.TryGet(stale)) {
  }
  RecordSource = kNoRecordSource;
  peers.SetStartButton(false, "&Start");
  // Sound comes back before playback, which resumes in the play state saved at opening.
  if (wave_in.SavedSoundOn) StartSound();
  else SoundOn = false;
  if (wave_in.SavedPlayState != kPlayStopped) StartPlayback(wave_in.SavedPlayState);
  else PlayState = kPlayStopped;
  wave_in.SavedSoundOn = false;
  wave_in.SavedPlayState = kPlayStopped;
}

// Empties the queue and returns without waiting for more, so it has to be called repeatedly while
// the input is open.
void ProcessWaveInNotices() {
  audio::ThreadMessage message;
  while (wave_in.Notices.TryGet(message)) {
    if (message.Message == audio::kWaveInDataMessage && message.Header != nullptr) WaveInBufferFull(*message.Header);
  }
}

// Shifting right by 7 divides by 128, so gain 128 is unity and 256 doubles. Results too large for
// the sample wrap around instead of being clipped.
void ApplyInputGain(std::uint8_t* data, std::size_t bytes, int bits, int gain) {
  if (bits == 8) {
    for (std::size_t i = 0; i < bytes; ++i) {
      // 8-bit data is unsigned around 128, so the middle is taken off before scaling: at gain 64,
      // 192 becomes 64 * 64 / 128 + 128 = 160.
      data[i] = static_cast<std::uint8_t>(((gain * (static_cast<int>(data[i]) - 128)) >> 7) + 128);
    }
    return;
  }
  // A lone last byte is left untouched.
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    std::int16_t s;
    std::memcpy(&s, data + i, 2);
    s = static_cast<std::int16_t>((gain * s) >> 7);
    std::memcpy(data + i, &s, 2);
  }
}

std::uint64_t RecordingBytes(std::uint64_t seconds, std::uint32_t bytes_per_second, std::uint32_t block_bytes) {
  if (block_bytes == 0) return 0;
  const std::uint64_t bytes = seconds * bytes_per_second;
  // The added block covers the remainder: 88200 bytes in blocks of 2048 are 43 full blocks, so 44
  // are taken, 90112 bytes. An exact multiple gets one more as well.
  return std::uint64_t{block_bytes} * (bytes / block_bytes + 1);
}

std::vector<int> InputScopeColumns(const std::uint8_t* data, std::size_t bytes, int bits, int channels) {
  const std::size_t frame = static_cast<std::size_t>(bits / 8 * channels);
  std::vector<int> columns;
  if (frame == 0) return columns;
  // Stops at 224 columns or at the last whole frame, whichever comes first.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kScopeColumns) && (i + 1) * frame <= bytes; ++i) {
    const std::uint8_t* p = data + i * frame;
    if (bits == 8) {
      columns.push_back(channels == 2 ? (p[0] + p[1]) / 4 : p[0] / 2);
    } else {
      // The high byte of a little-endian sample is enough for a column's height; the low byte is
      // ignored.
      const int left = static_cast<std::int8_t>(p[1]);
      columns.push_back(channels == 2 ? (left + static_cast<std::int8_t>(p[3])) / 4 : left / 2);
    }
  }
  return columns;
}

void WaveInBufferFull(audio::WaveHeader& header) {
  if (!wave_in.Device || !wave_in.Buffers) return;
  RecordingNeighbours& peers = RecordingPeers();
  // The slider runs downwards: position 0 gives gain 256, position 128 gives 128 and position 256
  // gives silence.
  const int gain = 256 - peers.GainPosition();
  ApplyInputGain(header.Data, header.BufferLength, wave_in.Format.BitsPerSample, gain);
  if (RecordBusy) {
    const CurrentSample sample = ReadCurrentSample();
    const std::uint64_t n = std::min<std::uint64_t>(header.BufferLength, wave_in.BytesLeft);
    // The current sample is looked up again for each buffer. If it has no data or is too short,
    // the bytes are dropped but still counted, so the recording ends after the same number of
    // buffers.
    if (sample.Data != nullptr && wave_in.WritePosition + n <= sample.Length) {
      std::uint8_t* to = sample.Data + wave_in.WritePosition;
      std::memcpy(to, header.Data, n);
      // Samples hold 8-bit data signed.
      if (wave_in.Format.BitsPerSample == 8) {
        for (std::uint64_t i = 0; i < n; ++i) to[i] ^= 0x80;
      }
    }
    wave_in.BytesLeft -= n;
    wave_in.WritePosition += n;
    if (wave_in.BytesLeft == 0) {
      RecordBusy = false;
      peers.SetBusyCursor(false);
      peers.SetStartButton(true, "&Start");
      peers.RefreshSampleEditor();
    }
  } else {
    peers.DrawScope(
        InputScopeColumns(header.Data, header.BufferLength, wave_in.Format.BitsPerSample, wave_in.Format.Channels));
  }
  // The buffer goes back only now because the device may overwrite it once it is queued.
  wave_in.Device->AddBuffer(header);
  wave_in.NextBuffer = (wave_in.NextBuffer + 1) % kWaveInBuffers;
}

void ToggleWaveRecording() {
  if (!wave_in.Device || !CurrentSampleExists()) return;
  RecordingNeighbours& peers = RecordingPeers();
  const audio::WaveFormat& f = wave_in.Format;
  if (!RecordBusy) {
    // An 8000 Hz 16-bit stereo second is 32000 bytes, which becomes 8 blocks of 4096, or 32768.
    const std::uint64_t bytes = RecordingBytes(ParseSeconds(peers.LengthText()), f.AvgBytesPerSec, wave_in.BlockBytes);
    // The sample's length is a 32-bit byte count.
    if (bytes > std::numeric_limits<std::uint32_t>::max()) {
      peers.ShowWarning("Sorvinaxel - Wave in", "The sample cannot hold a recording of this length.");
      return;
    }
    SampleBlock block = SampleBlock::Allocate(static_cast<std::size_t>(bytes));
    if (!block) {
      peers.ShowWarning("Sorvinaxel - Wave in", "There is not enough memory to record this length.");
      return;
    }
    std::uint8_t* old = SetCurrentSample(block.Release(), static_cast<std::uint32_t>(bytes));
    SampleBlock::Free(old);
    wave_in.BytesLeft = bytes;
    wave_in.WritePosition = 0;
    peers.SetBusyCursor(true);
    peers.SetStartButton(true, "&Stop");
    RecordBusy = true;
    return;
  }
  const CurrentSample sample = ReadCurrentSample();
  // What has arrived is the full length less what is outstanding: 32768 - 24576 = 8192. The
  // minimum keeps the result from going below zero if the current sample is shorter than the bytes
  // left.
  const std::uint32_t length = static_cast<std::uint32_t>(sample.Length - std::min<std::uint64_t>(wave_in.BytesLeft, sample.Length));
  RecordBusy = false;
  wave_in.BytesLeft = 0;
  // The copy is made before the swap, while the long block is still in place to read from.
  SampleBlock shorter = SampleBlock::Allocate(length);
  if (shorter) {
    if (length > 0 && sample.Data != nullptr) std::memcpy(shorter.Frames(), sample.Data, length);
    std::uint8_t* old = SetCurrentSample(shorter.Release(), length);
    SampleBlock::Free(old);
  } else {
    // Without memory for the copy the longer block stays, holding the shorter length.
    AudioLockGuard lock;
    if (FT2Mode) {
      XMSamples[CurInstrument][CurSample].Length = length;
      XMSamples[CurInstrument][CurSample].Frames = length / f.BlockAlign;
    } else {
      Samples[CurSample].Length = length;
      Samples[CurSample].Frames = length / f.BlockAlign;
    }
  }
  peers.SetBusyCursor(false);
  peers.SetStartButton(true, "&Start");
  peers.RefreshSampleEditor();
}

}  // namespace sorv
