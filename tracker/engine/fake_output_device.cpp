/*
 * Supplies mix memory and a simulated output that drives the real mix routine without sound
 * hardware. Open slices one allocation into buffers and queues them; Run moves the virtual clock
 * from one buffer end to the next, records what was played and has the same buffer mixed again.
 * Both classes publish raw pointers into their own vectors through the engine globals, so they
 * must outlive any mixing.
 */
#include "tracker/engine/fake_output_device.h"

#include <algorithm>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {

ScratchMixMemory::ScratchMixMemory(std::int32_t block_frames) {
  const std::int32_t double_block = std::max(2 * block_frames, 2);
  // Rounds up to a whole number of double blocks: at 44100 Hz with 1024-frame blocks, 22 x 2048 =
  // 45056 frames.
  HistoryFrames = (std::max(MixRate, 1) + double_block - 1) / double_block * double_block;
  master_.assign(2 * static_cast<std::size_t>(HistoryFrames), 0);
  MasterMixBuffer = master_.data();
  tracks_.resize(kMixTracks);
  for (int t = 0; t < kMixTracks; ++t) {
    const bool used = t < TrackCount || (DrumsOn && !FT2Mode && t >= kFirstDrumTrack);
    // The ring length is set for unused tracks as well; only their buffer pointer stays null.
    TrackBufferFrames[t] = TrackEffectOn[t] ? 4 * HistoryFrames : double_block;
    if (used) {
      tracks_[t].assign(2 * static_cast<std::size_t>(TrackBufferFrames[t]), 0);
      TrackMixBuffers[t] = tracks_[t].data();
    } else {
      TrackMixBuffers[t] = nullptr;
    }
  }
  work_.resize(kWorkBuffers);
  for (int i = 0; i < kWorkBuffers; ++i) {
    work_[i].assign(static_cast<std::size_t>(double_block), 0.0f);
    WorkBuffers[i] = work_[i];
  }
  ResetTrackBufferPositions();
}

ScratchMixMemory::~ScratchMixMemory() {
  MasterMixBuffer = nullptr;
  HistoryFrames = 0;
  TrackMixBuffers.fill(nullptr);
  WorkBuffers.fill({});
}

FakeOutputDevice::FakeOutputDevice(VirtualClock& clock, MixRoutine mix)
    : clock_(clock), installed_(clock), mix_(mix) {}

FakeOutputDevice::~FakeOutputDevice() {
  Close();
}

void FakeOutputDevice::Open() {
  if (BufferCount < 2) BufferCount = 4;
  BufferCount = std::min(BufferCount, kOutputBufferSlots);
  if (BlockBytes < 64) BlockBytes = 8820;
  BufferBytes = BlockBytes * BufferCount;
  BlockFrames = BytesPerFrame > 0 ? BlockBytes / BytesPerFrame : 0;
  memory_.assign(static_cast<std::size_t>(BufferBytes), 0);
  queue_.clear();
  for (int i = 0; i < BufferCount; ++i) {
    OutputBuffers[i] = memory_.data() + static_cast<std::size_t>(i) * BlockBytes;
    queue_.push_back(i);
  }
  start_time_ = clock_.Microseconds();
  finished_ = 0;
  open_ = true;
  SoundOn = true;
}

void FakeOutputDevice::Close() {
  if (!open_) return;
  SoundOn = false;
  OutputBuffers.fill(nullptr);
  queue_.clear();
  open_ = false;
}

std::uint64_t FakeOutputDevice::FinishTime(std::uint64_t buffer_number) const {
  const auto rate = static_cast<std::uint64_t>(std::max(MixRate, 1));
  // Counted from the start time rather than from the previous buffer, so rounding never
  // accumulates. With 2205 frames at 44100 Hz, buffer 0 ends after 50000 microseconds and buffer 1
  // after 100000.
  return start_time_ + (buffer_number + 1) * static_cast<std::uint64_t>(BlockFrames) * 1'000'000 / rate;
}

void FakeOutputDevice::Run(std::uint64_t microseconds) {
  const std::uint64_t until = clock_.Microseconds() + microseconds;
  while (open_ && !queue_.empty() && FinishTime(finished_) <= until) {
    clock_.AdvanceMicroseconds(FinishTime(finished_) - clock_.Microseconds());
    ++finished_;
    const int part = queue_.front();
    queue_.erase(queue_.begin());
    const std::uint8_t* buffer = OutputBuffers[part];
    // The bytes are copied before the mix, which writes the next block into this same buffer.
    played_.insert(played_.end(), buffer, buffer + BlockBytes);
    if (!SoundOn || PlayState == kPlayOffline) continue;
    CpuMeterStart(0);
    LockAudio();
    OutputPart = static_cast<std::uint8_t>(part);
    OutputFrames = BlockFrames;
    mix_();
    UnlockAudio();
    CpuMeterStop(0);
    ++blocks_mixed_;
    queue_.push_back(part);
  }
  // Spends the time left after the last finished buffer, or all of it when the queue is empty or
  // the device is closed.
  if (clock_.Microseconds() < until) clock_.AdvanceMicroseconds(until - clock_.Microseconds());
}

}  // namespace sorv
