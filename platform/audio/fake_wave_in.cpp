/*
 * Simulates a capture device for tests by passing given bytes to the open device's queue. Open
 * checks the request and makes a device, which registers its queue with the owner and clears it on
 * destruction; one device can be open at a time.
 */
#include "platform/audio/fake_wave_in.h"

namespace sorv::audio {

class FakeWaveInDevice final : public QueuedWaveInDevice {
 public:
  FakeWaveInDevice(FakeWaveIn& owner, MessageQueue* notices) : QueuedWaveInDevice(notices), owner_(owner) {
    std::lock_guard lock(owner_.mutex_);
    owner_.open_ = &queue_;
  }
  ~FakeWaveInDevice() override {
    std::lock_guard lock(owner_.mutex_);
    owner_.open_ = nullptr;
  }

 private:
  FakeWaveIn& owner_;
};

bool FakeWaveIn::DeviceName(int id, std::string& name) {
  if (id < 0 || id >= static_cast<int>(Devices.size())) return false;
  name = Devices[static_cast<std::size_t>(id)];
  return true;
}

std::uint32_t FakeWaveIn::Open(int id, const WaveFormat& format, MessageQueue* notices,
                               std::unique_ptr<WaveInDevice>& device) {
  // Closes the caller's old device before the check for an open one. Its destructor locks mutex_,
  // so this must stay outside the lock.
  device.reset();
  if (id < 0 || id >= static_cast<int>(Devices.size())) return kMMBadDeviceId;
  if (OpenError != kMMNoError) return OpenError;
  if (format.FormatTag != 1 || (format.BitsPerSample != 8 && format.BitsPerSample != 16) ||
      format.Channels == 0 || format.Channels > 2)
    return kWaveBadFormat;
  {
    // The lock must end before the device is made: its constructor takes this same non-recursive
    // mutex and would deadlock.
    std::lock_guard lock(mutex_);
    if (open_ != nullptr) return kMMAllocated;
    format_ = format;
  }
  device = std::make_unique<FakeWaveInDevice>(*this, notices);
  return kMMNoError;
}

void FakeWaveIn::Capture(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard lock(mutex_);
  if (open_ != nullptr) open_->Capture(bytes.data(), bytes.size());
}

bool FakeWaveIn::IsOpen() {
  std::lock_guard lock(mutex_);
  return open_ != nullptr;
}

WaveFormat FakeWaveIn::OpenedFormat() {
  std::lock_guard lock(mutex_);
  return format_;
}

}  // namespace sorv::audio
