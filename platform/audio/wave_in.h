#pragma once
// Wave in: numbered capture devices that fill queued buffers in turn and hand each full one back as a notice
// on the queue given at opening. The numbers are the system's own.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/wave_out.h"

namespace sorv::audio {

// The notice posted for a full buffer.
inline constexpr std::uint32_t kWaveInDataMessage = 0x3C0;

class WaveInDevice {
 public:
  virtual ~WaveInDevice() = default;
  // The header joins the queue; it comes back (done) when full.
  virtual std::uint32_t AddBuffer(WaveHeader& header) = 0;
  virtual std::uint32_t Start() = 0;
  virtual std::uint32_t Stop() = 0;
  // Stops and hands every queued header back (done, possibly part-filled) without notices.
  virtual std::uint32_t Reset() = 0;
};

class WaveInSystem {
 public:
  virtual ~WaveInSystem() = default;
  virtual int DeviceCount() = 0;
  virtual bool DeviceName(int id, std::string& name) = 0;
  virtual std::uint32_t Open(int id, const WaveFormat& format, MessageQueue* notices,
                             std::unique_ptr<WaveInDevice>& device) = 0;
};

// The system's capture devices (ALSA, the wave out family's devices) unless a test installed another.
// nullptr brings back the system's; the installed system must outlive its installation.
WaveInSystem& CurrentWaveIn();
void InstallWaveIn(WaveInSystem* system);

// The system's text for a wave in result code, at most 255 characters.
std::string WaveInErrorText(std::uint32_t code);

// The part the system and the fake share: the header queue a capture callback fills.
class WaveInQueue {
 public:
  explicit WaveInQueue(MessageQueue* notices) : notices_(notices) {}
  std::uint32_t Add(WaveHeader& header);
  // Copies captured bytes into the queued headers while started, posting each full one.
  void Capture(const std::uint8_t* data, std::size_t bytes);
  void SetStarted(bool started);
  void Reset();

 private:
  std::mutex mutex_;
  MessageQueue* notices_;
  std::deque<WaveHeader*> queued_;
  std::size_t filled_ = 0;
  bool started_ = false;
};

// A device whose capture feeds one WaveInQueue: the queue calls are the same for every such device.
class QueuedWaveInDevice : public WaveInDevice {
 public:
  explicit QueuedWaveInDevice(MessageQueue* notices) : queue_(notices) {}
  std::uint32_t AddBuffer(WaveHeader& header) override { return queue_.Add(header); }
  std::uint32_t Start() override {
    queue_.SetStarted(true);
    return kMMNoError;
  }
  std::uint32_t Stop() override {
    queue_.SetStarted(false);
    return kMMNoError;
  }
  std::uint32_t Reset() override {
    queue_.Reset();
    return kMMNoError;
  }

 protected:
  WaveInQueue queue_;
};

}  // namespace sorv::audio
