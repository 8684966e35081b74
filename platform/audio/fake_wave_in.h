#pragma once
// A stand-in for the capture devices, for tests: what a test captures fills the open device's buffers.
#include <map>
#include <string>
#include <vector>

#include "platform/audio/wave_in.h"

namespace sorv::audio {

class FakeWaveIn final : public WaveInSystem {
 public:
  std::vector<std::string> Devices = {"Fake Wave In"};
  std::uint32_t OpenError = kMMNoError;

  int DeviceCount() override { return static_cast<int>(Devices.size()); }
  bool DeviceName(int id, std::string& name) override;
  std::uint32_t Open(int id, const WaveFormat& format, MessageQueue* notices,
                     std::unique_ptr<WaveInDevice>& device) override;

  // Bytes the open device receives; nothing when none is open or started.
  void Capture(const std::vector<std::uint8_t>& bytes);
  bool IsOpen();
  WaveFormat OpenedFormat();

 private:
  friend class FakeWaveInDevice;
  std::mutex mutex_;
  WaveInQueue* open_ = nullptr;
  WaveFormat format_;
};

}  // namespace sorv::audio
