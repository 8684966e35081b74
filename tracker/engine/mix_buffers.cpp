/*
 * Carves the mixer's rings and work areas out of a single heap block. AllocMixBuffers first
 * derives the frame counts, then adds up the bytes, and finally hands out areas by moving a
 * pointer through the block. The size pass and the layout pass must stay in step, because nothing
 * checks that pointer against the end. Both allocation and release hold the audio lock and empty
 * the published pointers before the old block goes away.
 */
#include "tracker/engine/mix_buffers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <span>

#include "tracker/engine/mix_block.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {

std::int32_t ASIOPairCount = 0;
std::int32_t ASIOBufferFrames = 0;
std::array<std::int32_t*, kMaxASIOPairs> ASIOPairBuffers{};
std::unique_ptr<std::byte[]> MixBufferBlock;
std::byte* MixBufferBase = nullptr;
std::size_t MixBufferBytes = 0;

namespace {

constexpr std::size_t kFrameBytes = 8;
constexpr std::size_t kHistoryAreaBytes = 2048;

// A track without a bus keeps a null ring pointer, for which TrackBus returns an empty span.
bool TrackHasBus(int t) {
  return t < std::min<int>(TrackCount, kMaxTracks) || (DrumsOn && !FT2Mode && t >= kFirstDrumTrack);
}

void ClearBufferGlobals() {
  MasterMixBuffer = nullptr;
  HistoryFrames = 0;
  TrackMixBuffers.fill(nullptr);
  WorkBuffers.fill({});
  // Slot 0 is filled whenever there is a pair buffer, and sends are switched on only then, so it
  // tells whether there is anything to undo.
  if (ASIOPairBuffers[0] != nullptr) {
    TrackSendOn.fill(false);
    TrackSendBuffers.fill(nullptr);
    ASIOPairBuffers.fill(nullptr);
  }
}

}  // namespace

bool AllocMixBuffers() {
  AudioLockGuard lock;
  // A second allocation replaces the first; nothing may keep pointing into the old block.
  ClearBufferGlobals();
  MixBufferBlock.reset();
  MixBufferBase = nullptr;
  MixBufferBytes = 0;

  // While the block is laid out, `block` is two device blocks: every track ring and work buffer holds two.
  const std::int32_t block = BytesPerFrame > 0 ? std::max(2 * BlockBytes / BytesPerFrame, 2) : 2;
  BlockFrames = block;
  OutputFrames = block;
  // Rounded up to whole blocks: 44100 Hz with a block of 1024 gives 44 * 1024 = 45056 frames.
  HistoryFrames = (std::max(MixRate, 1) + block - 1) / block * block;

  if (FT2Mode) TrackEffectOn.fill(false);
  for (int t = 0; t < kMixTracks; ++t) TrackBufferFrames[t] = TrackEffectOn[t] ? 4 * HistoryFrames : block;

  const auto frames = [](std::int64_t n) { return static_cast<std::size_t>(n) * kFrameBytes; };
  // Pair 0 needs no buffer here, so 33 pairs fill the 32 slots.
  const std::int32_t pairs = std::clamp(ASIOPairCount, 0, kMaxASIOPairs + 1);
  // The 256 frames are 2048 bytes, the kHistoryAreaBytes skipped ahead of the master ring; each
  // effect track adds the same gap.
  std::size_t bytes = frames(block + 256);
  for (int t = 0; t < kMixTracks; ++t) {
    if (!TrackHasBus(t)) continue;
    bytes += TrackEffectOn[t] ? frames(TrackBufferFrames[t] + 256) : frames(block);
  }
  bytes += frames(HistoryFrames) + frames(block) * kWorkBuffers;
  if (pairs > 0) bytes += frames(std::max(ASIOBufferFrames, 0)) * static_cast<std::size_t>(pairs - 1);
  bytes += 32;

  try {
    MixBufferBlock = std::make_unique<std::byte[]>(bytes);  // zero-filled
  } catch (const std::bad_alloc&) {
    // BeginBlock takes zero history frames as no mix memory and does not mix.
    HistoryFrames = 0;
    BlockFrames = block / 2;
    // Not owned by the main window: the box may come up while the output is being opened.
    GetModuleFileHost().ShowMessage(std::strerror(ENOMEM), MessageIcon::Error, false);
    return false;
  }
  MixBufferBase = MixBufferBlock.get();
  MixBufferBytes = bytes;

  std::byte* at = MixBufferBase + kHistoryAreaBytes;
  auto take = [&at](std::int64_t n) {
    auto* area = reinterpret_cast<std::int32_t*>(at);
    at += static_cast<std::size_t>(n) * kFrameBytes;
    return area;
  };
  MasterMixBuffer = take(HistoryFrames);
  for (int t = 0; t < kMixTracks; ++t) {
    if (!TrackHasBus(t)) continue;
    if (TrackEffectOn[t]) at += kHistoryAreaBytes;
    TrackMixBuffers[t] = take(TrackBufferFrames[t]);
  }
  for (int i = 0; i < kWorkBuffers; ++i) {
    auto* area = reinterpret_cast<float*>(take(block));
    WorkBuffers[i] = std::span<float>(area, 2 * static_cast<std::size_t>(block));
  }
  if (pairs > 0) {
    for (int k = 0; k < pairs - 1; ++k) ASIOPairBuffers[k] = take(std::max(ASIOBufferFrames, 0));
    for (int t = 0; t < std::min<int>(TrackCount, kMaxTracks); ++t) {
      const int k = Tracks[t].SecondOutput;
      // Other values leave the send off, so MasterSideBus falls back to the master.
      if (k >= 1 && k < pairs) {
        TrackSendOn[t] = true;
        TrackSendBuffers[t] = ASIOPairBuffers[k - 1];
      }
    }
  }

  ResetTrackBufferPositions();
  TicksInSpan = 0;
  // Halved again, since only the layout works with the doubled length.
  BlockFrames = block / 2;
  return true;
}

void FreeMixBuffers() {
  AudioLockGuard lock;
  ClearBufferGlobals();
  MixBufferBlock.reset();
  MixBufferBase = nullptr;
  MixBufferBytes = 0;
}

}  // namespace sorv
