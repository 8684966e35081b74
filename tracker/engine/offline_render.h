#pragma once
// Offline rendering of the song through the engine, for the exporters and the test tools: the mixer is set up
// for 16-bit stereo at the chosen rate on private mix memory, the player runs in PlayState 4 from the first
// order position to the last, and each RenderBlock pulls one block through
// MixBlock, or MixBlockSMP while option switch 21 "New engine" is on.
//
// The engine's hooks (voices, player) must be installed (the start-up sequence does it) and the effect
// commands registered. Playback through a device must be stopped meanwhile: the renderer owns the mixer's
// output globals while it exists, takes AudioLock for every block and puts the globals back when destroyed.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sorv {

class ScratchMixMemory;

struct OfflineRenderSettings {
  std::int32_t Rate = 44100;
  std::int32_t BlockFrames = 1024;
  std::uint16_t FirstOrder = 0;
  std::uint16_t FirstRow = 0;
  // The last order position played; -1 = the song's last (SongLength - 1).
  std::int32_t LastOrder = -1;
  // A bound on the length (0 = none), so that a song that never ends still gives a file.
  std::uint64_t MaxFrames = 0;
};

class OfflineRenderer {
 public:
  explicit OfflineRenderer(const OfflineRenderSettings& settings);
  ~OfflineRenderer();
  OfflineRenderer(const OfflineRenderer&) = delete;
  OfflineRenderer& operator=(const OfflineRenderer&) = delete;

  // Renders up to BlockFrames frames into `out` (interleaved left, right; room for 2 x BlockFrames values)
  // and returns the frames written: fewer than a block in the block where the song ends, 0 once it has
  // ended or MaxFrames is reached. Values of `out` after the frames returned may be overwritten too.
  std::int32_t RenderBlock(std::span<std::int16_t> out);
  bool Finished() const { return finished_; }
  std::uint64_t FramesRendered() const { return frames_; }
  std::int32_t BlockFrames() const { return settings_.BlockFrames; }

 private:
  struct SavedGlobals;

  OfflineRenderSettings settings_;
  std::unique_ptr<SavedGlobals> saved_;
  std::unique_ptr<ScratchMixMemory> memory_;
  std::vector<std::uint8_t> output_;
  std::uint64_t frames_ = 0;
  bool finished_ = false;
};

// The whole song as interleaved 16-bit stereo.
std::vector<std::int16_t> RenderSong(const OfflineRenderSettings& settings);

}  // namespace sorv
