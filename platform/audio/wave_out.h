#pragma once
// Wave out: numbered output devices (-1 the mapper) that play queued buffers in turn and hand each one back
// with a done notice on the queue of the thread that opened them, or, without a queue, play one endless
// looping buffer whose byte position can be read. The numbers are the system's own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace sorv::audio {

inline constexpr int kWaveMapper = -1;

// Result codes.
inline constexpr std::uint32_t kMMNoError = 0;
inline constexpr std::uint32_t kMMError = 1;
inline constexpr std::uint32_t kMMBadDeviceId = 2;
inline constexpr std::uint32_t kMMAllocated = 4;
inline constexpr std::uint32_t kMMInvalidHandle = 5;
inline constexpr std::uint32_t kMMNoDriver = 6;
inline constexpr std::uint32_t kMMNoMemory = 7;
inline constexpr std::uint32_t kMMInvalidParam = 11;
inline constexpr std::uint32_t kWaveBadFormat = 32;
inline constexpr std::uint32_t kWaveStillPlaying = 33;
inline constexpr std::uint32_t kWaveUnprepared = 34;

// Header flags.
inline constexpr std::uint32_t kWaveHeaderDone = 0x01;
inline constexpr std::uint32_t kWaveHeaderPrepared = 0x02;
inline constexpr std::uint32_t kWaveHeaderBeginLoop = 0x04;
inline constexpr std::uint32_t kWaveHeaderEndLoop = 0x08;
inline constexpr std::uint32_t kWaveHeaderInQueue = 0x10;

// The done notice posted for a returned buffer.
inline constexpr std::uint32_t kWaveOutDoneMessage = 0x3BD;

struct WaveFormat {
  std::uint16_t FormatTag = 1;  // PCM
  std::uint16_t Channels = 2;
  std::uint32_t SamplesPerSec = 44100;
  std::uint32_t AvgBytesPerSec = 44100 * 4;
  std::uint16_t BlockAlign = 4;
  std::uint16_t BitsPerSample = 16;
  std::uint16_t ExtraSize = 0;
};

// One buffer handed to a device. Flags are read by both sides, so they are atomic.
struct WaveHeader {
  std::uint8_t* Data = nullptr;
  std::uint32_t BufferLength = 0;
  std::uintptr_t User = 0;
  std::uint32_t Loops = 0;
  std::atomic<std::uint32_t> Flags{0};
};

// A thread's message queue: what GetMessage reads.
struct ThreadMessage {
  std::uint32_t Message = 0;
  WaveHeader* Header = nullptr;
};
class MessageQueue {
 public:
  void Post(const ThreadMessage& message);
  // Waits for the next message; false once Quit was called and the queue is empty.
  bool Get(ThreadMessage& message);
  void Quit();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<ThreadMessage> messages_;
  bool quit_ = false;
};

class WaveOutDevice {
 public:
  virtual ~WaveOutDevice() = default;
  virtual std::uint32_t Prepare(WaveHeader& header) = 0;
  virtual std::uint32_t Unprepare(WaveHeader& header) = 0;
  // Queues a prepared header behind the others; a header with both loop flags plays until Reset.
  virtual std::uint32_t Write(WaveHeader& header) = 0;
  // Stops and hands every queued header back (done, no longer in the queue).
  virtual std::uint32_t Reset() = 0;
  virtual std::uint32_t Pause() = 0;
  virtual std::uint32_t Restart() = 0;
  // Bytes played since the open (or the last Reset).
  virtual std::uint32_t GetPosition(std::uint64_t& bytes) = 0;
  // Fails with kWaveStillPlaying while headers are queued.
  virtual std::uint32_t Close() = 0;
};

class WaveOutSystem {
 public:
  virtual ~WaveOutSystem() = default;
  virtual int DeviceCount() = 0;
  // The product name of device `id` (-1 the mapper); false for an unknown id.
  virtual bool DeviceName(int id, std::string& name) = 0;
  // With a queue, every buffer that has played is posted to it as kWaveOutDoneMessage.
  virtual std::uint32_t Open(int id, const WaveFormat& format, MessageQueue* notices,
                             std::unique_ptr<WaveOutDevice>& device) = 0;
  // Stops whatever the system's sound player plays.
  virtual void StopSystemSounds() {}
};

// The header queue of one device, shared by the devices that play it: a header is taken in turn, an endless
// looping one (both loop flags, Loops 0xFFFFFFFF) again and again until Reset.
class WaveHeaderQueue {
 public:
  explicit WaveHeaderQueue(std::uint32_t frame_bytes) : frame_bytes_(frame_bytes) {}
  std::uint32_t Write(WaveHeader& header);
  // Every header back, done; the position starts again at 0.
  std::deque<WaveHeader*> Reset();
  void SetPaused(bool paused);
  std::uint64_t Position();
  bool Empty();
  bool Paused();
  // Fills `bytes` of `out` from the queue (silence where it runs dry or while paused) and returns the
  // headers that finished, already marked done.
  std::deque<WaveHeader*> Take(std::uint8_t* out, std::uint64_t bytes);

 private:
  const std::uint32_t frame_bytes_;
  std::mutex mutex_;
  std::deque<WaveHeader*> queue_;
  std::uint64_t offset_ = 0;
  std::uint64_t played_ = 0;
  bool paused_ = false;
};

// Posts a done notice per header.
void PostDone(MessageQueue* notices, const std::deque<WaveHeader*>& headers);

// A device that plays a WaveHeaderQueue: everything but the playing itself and the close.
class QueuedWaveOutDevice : public WaveOutDevice {
 public:
  QueuedWaveOutDevice(std::uint32_t frame_bytes, MessageQueue* notices) : queue_(frame_bytes), notices_(notices) {}
  std::uint32_t Prepare(WaveHeader& header) override;
  std::uint32_t Unprepare(WaveHeader& header) override;
  std::uint32_t Write(WaveHeader& header) override { return queue_.Write(header); }
  std::uint32_t Reset() override;
  std::uint32_t Pause() override;
  std::uint32_t Restart() override;
  std::uint32_t GetPosition(std::uint64_t& bytes) override;

 protected:
  // Fills `bytes` of `out` and posts the notices of the headers that finished.
  void Play(std::uint8_t* out, std::uint64_t bytes) { PostDone(notices_, queue_.Take(out, bytes)); }
  bool Queued() { return !queue_.Empty(); }
  bool Paused() { return queue_.Paused(); }

 private:
  WaveHeaderQueue queue_;
  MessageQueue* const notices_;
};

// The system's text for a result code.
std::string WaveOutErrorText(std::uint32_t code);

}  // namespace sorv::audio
