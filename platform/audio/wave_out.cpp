/*
 * Plays queued headers in order and reports the finished ones. A device writes headers into a
 * WaveHeaderQueue; Take copies their bytes into the output and returns those that ended, and
 * PostDone turns them into messages that another thread can wait for in MessageQueue::Get. Each of
 * the two queues has its own mutex, and notices are posted only after the header queue's lock is
 * released.
 */
#include "platform/audio/wave_out.h"

#include <algorithm>
#include <cstring>

namespace sorv::audio {

void MessageQueue::Post(const ThreadMessage& message) {
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
  }
  // Notified outside the lock, so the woken thread does not run straight into a held mutex.
  ready_.notify_one();
}

bool MessageQueue::Get(ThreadMessage& message) {
  std::unique_lock lock(mutex_);
  // The condition covers wake-ups without a cause and messages posted before the wait began.
  ready_.wait(lock, [&] { return quit_ || !messages_.empty(); });
  // Messages go before quitting: what is still queued at Quit is delivered first, and only then
  // does Get return false.
  if (messages_.empty()) return false;
  message = messages_.front();
  messages_.pop_front();
  return true;
}

void MessageQueue::Quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  // Every waiting thread has to see the quit, not just one.
  ready_.notify_all();
}

std::uint32_t WaveHeaderQueue::Write(WaveHeader& header) {
  if (!(header.Flags & kWaveHeaderPrepared)) return kWaveUnprepared;
  // A buffer shorter than one frame is refused.
  if (header.BufferLength < frame_bytes_ || header.Data == nullptr) return kMMInvalidParam;
  std::lock_guard lock(mutex_);
  header.Flags = (header.Flags & ~kWaveHeaderDone) | kWaveHeaderInQueue;
  queue_.push_back(&header);
  return kMMNoError;
}

std::deque<WaveHeader*> WaveHeaderQueue::Reset() {
  std::deque<WaveHeader*> returned;
  std::lock_guard lock(mutex_);
  // The headers leave in the order they were queued, so their notices keep that order too.
  returned.swap(queue_);
  offset_ = 0;
  played_ = 0;
  for (WaveHeader* h : returned) h->Flags = (h->Flags & ~kWaveHeaderInQueue) | kWaveHeaderDone;
  return returned;
}

void WaveHeaderQueue::SetPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
}

std::uint64_t WaveHeaderQueue::Position() {
  std::lock_guard lock(mutex_);
  return played_;
}

bool WaveHeaderQueue::Paused() {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool WaveHeaderQueue::Empty() {
  std::lock_guard lock(mutex_);
  return queue_.empty();
}

std::deque<WaveHeader*> WaveHeaderQueue::Take(std::uint8_t* out, std::uint64_t bytes) {
  std::deque<WaveHeader*> done;
  std::lock_guard lock(mutex_);
  while (bytes > 0 && !paused_ && !queue_.empty()) {
    WaveHeader* h = queue_.front();
    const std::uint64_t n = std::min<std::uint64_t>(bytes, h->BufferLength - offset_);
    std::memcpy(out, h->Data + offset_, n);
    out += n;
    bytes -= n;
    offset_ += n;
    played_ += n;
    // Here the output is full, so the loop ends and offset_ keeps the place within the header.
    if (offset_ < h->BufferLength) continue;
    offset_ = 0;
    constexpr std::uint32_t kLoop = kWaveHeaderBeginLoop | kWaveHeaderEndLoop;
    // Loops counts the passes after the first: with 2 the buffer plays three times, and 0xFFFFFFFF
    // is never counted down. played_ grows with every pass, so the position runs on beyond the
    // buffer's length.
    if ((h->Flags & kLoop) == kLoop && h->Loops > 0) {
      if (h->Loops != 0xFFFFFFFFu) --h->Loops;
      continue;
    }
    queue_.pop_front();
    h->Flags = (h->Flags & ~kWaveHeaderInQueue) | kWaveHeaderDone;
    done.push_back(h);
  }
  // `out` has moved past the copied bytes, so only the rest is zeroed.
  if (bytes > 0) std::memset(out, 0, bytes);
  return done;
}

void PostDone(MessageQueue* notices, const std::deque<WaveHeader*>& headers) {
  if (notices == nullptr) return;
  for (WaveHeader* h : headers) notices->Post({kWaveOutDoneMessage, h});
}

std::uint32_t QueuedWaveOutDevice::Prepare(WaveHeader& header) {
  header.Flags |= kWaveHeaderPrepared;
  return kMMNoError;
}

std::uint32_t QueuedWaveOutDevice::Unprepare(WaveHeader& header) {
  // The flag is cleared when the header finishes or the queue is reset; until then the queue still
  // points at it.
  if (header.Flags & kWaveHeaderInQueue) return kWaveStillPlaying;
  header.Flags &= ~kWaveHeaderPrepared;
  return kMMNoError;
}

std::uint32_t QueuedWaveOutDevice::Reset() {
  PostDone(notices_, queue_.Reset());
  return kMMNoError;
}

std::uint32_t QueuedWaveOutDevice::Pause() {
  queue_.SetPaused(true);
  return kMMNoError;
}

std::uint32_t QueuedWaveOutDevice::Restart() {
  queue_.SetPaused(false);
  return kMMNoError;
}

std::uint32_t QueuedWaveOutDevice::GetPosition(std::uint64_t& bytes) {
  bytes = queue_.Position();
  return kMMNoError;
}

std::string WaveOutErrorText(std::uint32_t code) {
  switch (code) {
    case kMMNoError: return "The command completed successfully.";
    case kMMError: return "An unspecified error occurred.";
    case kMMBadDeviceId: return "The device identifier is out of range.";
    case kMMAllocated: return "The specified device is already in use.";
    case kMMInvalidHandle: return "The device handle is invalid.";
    case kMMNoDriver: return "There is no driver installed on your system.";
    case kMMNoMemory: return "There is not enough memory available for this task.";
    case kMMInvalidParam: return "An invalid parameter was passed to a system function.";
    case kWaveBadFormat: return "The specified format is not supported or cannot be translated.";
    case kWaveStillPlaying: return "Cannot perform this operation while media data is still playing.";
    case kWaveUnprepared: return "The wave header was not prepared.";
    // A code without a text of its own is shown by its number.
    default: return "Unknown wave out error " + std::to_string(code) + ".";
  }
}

}  // namespace sorv::audio
