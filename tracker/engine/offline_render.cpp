/*
 * Renders the song block by block without a sound device by borrowing the engine's global output
 * state. The constructor saves those globals, sets its own format, private mix memory and start
 * position, and switches PlayState to offline; the destructor undoes the borrowing. In between,
 * each RenderBlock points the engine's output at the caller's buffer, runs one mix and reads the
 * progress of BlockPosition to learn how much was produced. RenderSong drives that loop until the
 * renderer reports that it has finished.
 */
#include "tracker/engine/offline_render.h"

#include <algorithm>
#include <cmath>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/player.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/scratch_mix_memory.h"
#include "tracker/engine/smp_mix.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "tracker/song/timing.h"

namespace sorv {

// The constructor fills this by position in one braced list, so the order of the fields must match
// that list.
struct OfflineRenderer::SavedGlobals {
  std::int32_t MixRate;
  std::uint8_t OutputChannels;
  std::uint8_t BytesPerSample;
  std::uint8_t BytesPerFrame;
  std::int32_t BlockFrames;
  bool SoundOn;
  std::array<std::uint8_t*, kOutputBufferSlots> OutputBuffers;
  std::uint8_t OutputPart;
  std::int32_t OutputFrames;
  double SamplesPerTick;
  double TempoFactor;
};

namespace {

constexpr double kDefaultHeaderSamplesPerTick = 882.0;

}  // namespace

OfflineRenderer::OfflineRenderer(const OfflineRenderSettings& settings)
    : settings_(settings), saved_(std::make_unique<SavedGlobals>()) {
  settings_.Rate = std::clamp(settings_.Rate, 1000, 768000);
  settings_.BlockFrames = std::clamp(settings_.BlockFrames, 16, 65536);

  // Held to the end of the constructor, so that no mixing pass sees a half-changed setup.
  AudioLockGuard lock;
  *saved_ = {MixRate,       OutputChannels, BytesPerSample, BytesPerFrame,  sorv::BlockFrames, sorv::SoundOn,
             OutputBuffers, OutputPart,     OutputFrames,   SamplesPerTick, TempoFactor};
  MixRate = settings_.Rate;
  OutputChannels = 2;
  BytesPerSample = 2;
  BytesPerFrame = 4;
  sorv::BlockFrames = settings_.BlockFrames;
  output_.assign(static_cast<std::size_t>(settings_.BlockFrames) * 4, 0);
  OutputBuffers.fill(nullptr);
  OutputBuffers[0] = output_.data();
  OutputPart = 0;
  memory_ = std::make_unique<ScratchMixMemory>(settings_.BlockFrames);
  // InitMixer sets the resampling up afresh; the modes that extensions added and the selected one stay.
  const auto modes = InterpolationModes;
  const std::uint8_t mode_count = InterpolationModeCount;
  const std::uint8_t mode = InterpolationMode;
  InitMixer();
  // Starts at 1: mode 0 keeps what InitMixer has just built.
  for (int m = 1; m < mode_count && m < kMaxInterpolationModes; ++m) InterpolationModes[m] = modes[m];
  InterpolationModeCount = std::max(InterpolationModeCount, mode_count);
  InterpolationMode = mode < InterpolationModeCount ? mode : 0;
  ResampleRoutines = InterpolationModes[InterpolationMode].Routines;

  // A header without a usable tick length (tempo 0 in the file) plays at the default tempo.
  double header = ModuleSamplesPerTick;
  if (!std::isfinite(header) || header <= 0.0) header = kDefaultHeaderSamplesPerTick;
  SamplesPerTick = MixRateSamplesPerTick(header, static_cast<std::uint32_t>(MixRate));
  TempoFactor = 1.0;

  const int last = settings_.LastOrder >= 0 ? settings_.LastOrder : int{SongLength} - 1;
  RenderEndOrder = static_cast<std::uint16_t>(std::clamp(last, 0, kOrderSlots - 1));
  // An empty song gives last = -1: RenderEndOrder is clamped to 0, and the first RenderBlock
  // returns 0 without mixing.
  if (last < 0) finished_ = true;
  UpdateTrackMask();
  ClearAllVoices();
  ResetPlayerPosition(settings_.FirstOrder, settings_.FirstRow, 0);
  BlockPosition = 0;
  NextTickPosition = 0.0;
  TicksInSpan = 0;
  MixerBusy = false;
  PlayState = kPlayOffline;
  sorv::SoundOn = true;
}

OfflineRenderer::~OfflineRenderer() {
  AudioLockGuard lock;
  // Playback ends up stopped, whatever state it had before the renderer was made.
  PlayState = kPlayStopped;
  ClearAllVoices();
  // Released by hand because members are destroyed only after this body, when the lock is already
  // gone.
  memory_.reset();
  MixRate = saved_->MixRate;
  OutputChannels = saved_->OutputChannels;
  BytesPerSample = saved_->BytesPerSample;
  BytesPerFrame = saved_->BytesPerFrame;
  sorv::BlockFrames = saved_->BlockFrames;
  sorv::SoundOn = saved_->SoundOn;
  OutputBuffers = saved_->OutputBuffers;
  OutputPart = saved_->OutputPart;
  OutputFrames = saved_->OutputFrames;
  SamplesPerTick = saved_->SamplesPerTick;
  TempoFactor = saved_->TempoFactor;
}

std::int32_t OfflineRenderer::RenderBlock(std::span<std::int16_t> out) {
  if (finished_) return 0;
  std::int32_t frames =
      std::min<std::int32_t>(settings_.BlockFrames, static_cast<std::int32_t>(out.size() / 2));
  if (settings_.MaxFrames != 0) {
    // With blocks of 1024 and MaxFrames 2500 the calls give 1024, 1024 and 452 frames. The
    // subtraction cannot wrap, since frames_ does not pass MaxFrames.
    frames = static_cast<std::int32_t>(std::min<std::uint64_t>(frames, settings_.MaxFrames - frames_));
  }
  if (frames <= 0) {
    // Also reached when `out` has no room for a whole frame, which ends the render for good.
    finished_ = true;
    return 0;
  }
  std::int32_t rendered = 0;
  {
    AudioLockGuard lock;
    OutputFrames = frames;
    // The block is converted straight into `out`, which has room for all of it.
    OutputBuffers[0] = reinterpret_cast<std::uint8_t*>(out.data());
    const std::int32_t start = BlockPosition;
    MixBlockSelected();
    // Back to the private buffer, so that the engine keeps no pointer into the caller's memory
    // after the call.
    OutputBuffers[0] = output_.data();
    // Subtracted as unsigned, so the difference stays right even when the position counter wraps
    // during the block.
    rendered = static_cast<std::int32_t>(static_cast<std::uint32_t>(BlockPosition) -
                                         static_cast<std::uint32_t>(start));
    rendered = std::clamp(rendered, 0, frames);
    // A short block means the last order position has been passed; a changed PlayState means that
    // playback was stopped during the mix.
    if (rendered < frames || PlayState != kPlayOffline) finished_ = true;
  }
  frames_ += static_cast<std::uint64_t>(rendered);
  if (settings_.MaxFrames != 0 && frames_ >= settings_.MaxFrames) finished_ = true;
  return rendered;
}

std::vector<std::int16_t> RenderSong(const OfflineRenderSettings& settings) {
  OfflineRenderer renderer(settings);
  std::vector<std::int16_t> song;
  std::vector<std::int16_t> block(2 * static_cast<std::size_t>(renderer.BlockFrames()));
  while (!renderer.Finished()) {
    const std::int32_t frames = renderer.RenderBlock(block);
    // Only the frames rendered are copied, as the tail of the last block may hold leftovers.
    song.insert(song.end(), block.begin(), block.begin() + 2 * static_cast<std::ptrdiff_t>(frames));
  }
  return song;
}

}  // namespace sorv
