#pragma once
// Virtual-clock stand-ins for the three output families, for tests. Time passes only through Advance; what
// each device played is kept. Each fake can refuse what the real one may refuse, lose its buffer and report
// chosen sample types and channel counts. A fake may be driven from another thread than the one that opens
// and closes its devices.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace sorv::audio {

class FakeWaveOutDevice;
class FakeSoundBuffer;
class FakeASIODriver;

class FakeWaveOut final : public WaveOutSystem {
 public:
  // Product names of devices 0, 1, ...; the mapper (-1) is there while any is.
  std::vector<std::string> Devices = {"Fake Wave Out"};
  // The next RefuseOpens opens fail with OpenError.
  int RefuseOpens = 0;
  std::uint32_t OpenError = kMMAllocated;

  int DeviceCount() override;
  bool DeviceName(int id, std::string& name) override;
  std::uint32_t Open(int id, const WaveFormat& format, MessageQueue* notices,
                     std::unique_ptr<WaveOutDevice>& device) override;
  void StopSystemSounds() override;

  // Plays `micros` of the open device.
  void Advance(std::uint64_t micros);
  // What the open devices played, in order, and the last open's facts.
  std::vector<std::uint8_t> Played();
  int OpenCount();
  int OpenedId();
  bool WithNotices();
  bool IsOpen();
  bool Paused();
  int SystemSoundsStopped();
  WaveFormat OpenedFormat();
  // Headers the open device holds.
  int Queued();

 private:
  friend class FakeWaveOutDevice;
  std::recursive_mutex mutex_;
  FakeWaveOutDevice* open_ = nullptr;
  std::vector<std::uint8_t> played_;
  int open_count_ = 0;
  int opened_id_ = -2;
  bool with_notices_ = false;
  int system_sounds_stopped_ = 0;
  WaveFormat format_;
};

class FakeDirectSound final : public DirectSoundSystem {
 public:
  bool Present = true;
  // Descriptions of the listed devices; the first is the primary driver (no GUID), device i has GUID {i}.
  std::vector<std::string> Descriptions = {"Fake Primary Driver"};
  HResult CreateResult = kDSOk;
  HResult CreateBufferResult = kDSOk;
  // Whether the write-primary level is granted (then the primary buffer is made).
  bool PrimaryWritable = false;
  std::uint32_t PrimaryBytes = 32768;
  // How far ahead of the play cursor the write cursor runs.
  std::uint32_t WriteLeadBytes = 1024;

  bool Available() override { return Present; }
  HResult Enumerate(const std::function<bool(const Guid*, const std::string&)>& callback) override;
  HResult Create(const Guid* guid, std::unique_ptr<DirectSoundDevice>& device) override;

  void Advance(std::uint64_t micros);
  // The buffer's memory is gone until Restore.
  void LoseBuffer();
  std::vector<std::uint8_t> Played();
  // -1 none, 0 the default device, i the device of GUID {i}.
  int CreatedDevice();
  std::uint32_t CooperativeLevel();
  BufferDescription BufferMade();
  bool BufferExists();
  bool Playing();
  int EnumerationCalls();
  int Restores();
  // Moves the cursors as if the buffer had played `bytes` (no data is recorded).
  void SetPlayCursor(std::uint32_t bytes);
  std::uint32_t PlayCursor();

 private:
  friend class FakeSoundBuffer;
  friend class FakeDirectSoundDevice;
  std::recursive_mutex mutex_;
  FakeSoundBuffer* buffer_ = nullptr;
  std::vector<std::uint8_t> played_;
  int created_ = -1;
  std::uint32_t level_ = 0;
  BufferDescription made_;
  int enumeration_calls_ = 0;
  int restores_ = 0;
};

struct FakeASIOSettings {
  bool InitSucceeds = true;
  std::string ErrorMessage;  // what GetErrorMessage answers
  std::int32_t Outputs = 8;
  // Per channel; channels past the end get Int32LSB.
  std::vector<std::int32_t> SampleTypes;
  double Rate = 48000;
  // Rates CanSampleRate accepts besides Rate.
  std::vector<double> OtherRates;
  std::int32_t PreferredFrames = 256;
  std::int32_t MaximumFrames = 1024;
  bool OutputReadySupported = true;
  ASIOError GetChannelsResult = kASEOk;
  ASIOError GetBufferSizeResult = kASEOk;
  ASIOError CreateBuffersResult = kASEOk;
  ASIOError StartResult = kASEOk;
};

class FakeASIO final : public ASIODriverRegistry {
 public:
  // Driver names and their settings.
  std::map<std::string, FakeASIOSettings> Drivers = {{"Fake ASIO", {}}};

  std::vector<ASIODriverEntry> ListDrivers() override;
  std::unique_ptr<ASIODriver> Create(const Guid& clsid) override;

  // One buffer switch of every started driver; the halves they were asked for are appended to Output.
  void Switch();
  // A driver callback of the started driver; 0 when none runs.
  std::int32_t Message(std::int32_t selector, std::int32_t value);
  void ChangeRate(double rate);

  // Everything the drivers were asked, in order ("Init", "CreateBuffers 0 1", "SetSampleRate 48000", ...).
  std::vector<std::string> Calls();
  // Per driver channel: the samples written to it as raw bytes.
  std::vector<std::uint8_t> Output(int channel);
  int LiveDrivers();
  int Switches();

 private:
  friend class FakeASIODriver;
  std::recursive_mutex mutex_;
  std::vector<FakeASIODriver*> live_;
  std::vector<std::string> calls_;
  std::map<int, std::vector<std::uint8_t>> output_;
  int switches_ = 0;
};

class FakeAudioBackend final : public AudioBackend {
 public:
  FakeWaveOut Wave;
  FakeDirectSound Sound;
  FakeASIO Asio;

  WaveOutSystem& WaveOut() override { return Wave; }
  DirectSoundSystem& DirectSound() override { return Sound; }
  ASIODriverRegistry& ASIO() override { return Asio; }
  void TimerPeriodRange(std::uint32_t& minimum, std::uint32_t& maximum) override {
    minimum = 1;
    maximum = 1000000;
  }
};

// Bytes per sample of an ASIO sample type, as drivers lay them out.
int ASIOSampleBytes(std::int32_t type);

}  // namespace sorv::audio
