/*
 * Allocates the mix buffers in vectors and publishes their addresses through the mixer's globals.
 * The sizes come from MixRate, TrackCount and the drum and effect settings, read once, so these
 * must be set before construction. Unused tracks get a null buffer.
 */
#include "tracker/engine/scratch_mix_memory.h"

#include <algorithm>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {

ScratchMixMemory::ScratchMixMemory(std::int32_t block_frames) {
  const std::int32_t double_block = std::max(2 * block_frames, 2);
  // Rounds up to whole double blocks: MixRate 44100 with 512-frame blocks gives 44 x 1024 = 45056.
  HistoryFrames = (std::max(MixRate, 1) + double_block - 1) / double_block * double_block;
  master_.assign(2 * static_cast<std::size_t>(HistoryFrames), 0);
  MasterMixBuffer = master_.data();
  tracks_.resize(kMixTracks);
  for (int t = 0; t < kMixTracks; ++t) {
    const bool used = t < TrackCount || (DrumsOn && !FT2Mode && t >= kFirstDrumTrack);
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
  // Runs before the vectors are freed, so these globals never point at released memory.
  MasterMixBuffer = nullptr;
  HistoryFrames = 0;
  TrackMixBuffers.fill(nullptr);
  WorkBuffers.fill({});
}

}  // namespace sorv
