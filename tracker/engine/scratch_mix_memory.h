#pragma once
// Mix memory for tests, benchmarks and offline tools, laid out the way the devices lay it out but owned by
// the caller instead of the mix block of AllocMixBuffers.
#include <cstdint>
#include <vector>

namespace sorv {

// Owns zeroed mix memory and points the mixer's buffer globals into it: the master ring of HistoryFrames
// (the smallest multiple of 2 x block that is at least MixRate), a ring of 2 x block frames per track and
// drum track (4 x HistoryFrames for the tracks whose effect is on) and the four work buffers. Resets the
// ring positions. The destructor clears the globals again.
class ScratchMixMemory {
 public:
  explicit ScratchMixMemory(std::int32_t block_frames);
  ~ScratchMixMemory();
  ScratchMixMemory(const ScratchMixMemory&) = delete;
  ScratchMixMemory& operator=(const ScratchMixMemory&) = delete;

 private:
  std::vector<std::int32_t> master_;
  std::vector<std::vector<std::int32_t>> tracks_;
  std::vector<std::vector<float>> work_;
};

}  // namespace sorv
