/*
 * Queues capture buffers and fills them in order: Add appends a header, Capture writes into the
 * front one and posts it once full, Reset returns the rest. One mutex covers the queue, the fill
 * offset and the started flag.
 */
#include "platform/audio/wave_in.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/midi.h"

namespace sorv::audio {

std::string WaveInErrorText(std::uint32_t code) {
  switch (code) {
    case kWaveBadFormat: return "The specified format is not supported or cannot be translated.";
    case kWaveStillPlaying: return "This operation cannot be performed while media data is still playing.";
    case kWaveUnprepared: return "The wave header was not prepared.";
    default: return MidiInErrorText(code);
  }
}

std::uint32_t WaveInQueue::Add(WaveHeader& header) {
  if (header.Data == nullptr || header.BufferLength == 0) return kMMInvalidParam;
  std::lock_guard lock(mutex_);
  header.Flags = (header.Flags.load() | kWaveHeaderInQueue) & ~kWaveHeaderDone;
  queued_.push_back(&header);
  return kMMNoError;
}

void WaveInQueue::Capture(const std::uint8_t* data, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  // Bytes that arrive while stopped or with no header queued are dropped.
  while (started_ && bytes > 0 && !queued_.empty()) {
    WaveHeader* header = queued_.front();
    const std::size_t n = std::min<std::size_t>(bytes, header->BufferLength - filled_);
    std::memcpy(header->Data + filled_, data, n);
    filled_ += n;
    data += n;
    bytes -= n;
    // The data ran out first. The header stays in front and filled_ marks where the next capture
    // goes on.
    if (filled_ < header->BufferLength) break;
    queued_.pop_front();
    filled_ = 0;
    // Marked done before the notice goes out, so whoever receives it already sees the flag.
    header->Flags = (header->Flags.load() & ~kWaveHeaderInQueue) | kWaveHeaderDone;
    if (notices_ != nullptr) notices_->Post({kWaveInDataMessage, header});
  }
}

void WaveInQueue::SetStarted(bool started) {
  std::lock_guard lock(mutex_);
  started_ = started;
}

void WaveInQueue::Reset() {
  std::lock_guard lock(mutex_);
  started_ = false;
  for (WaveHeader* header : queued_) header->Flags = (header->Flags.load() & ~kWaveHeaderInQueue) | kWaveHeaderDone;
  queued_.clear();
  // The offset belonged to the front header, which is gone.
  filled_ = 0;
}

}  // namespace sorv::audio
