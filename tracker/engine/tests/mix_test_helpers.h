#pragma once
// A small mixer set-up for tests: 16-bit stereo output at 8000 Hz, two tracks routed to the master, scratch
// mix memory, default hooks, and a shell whose option switches the test sets.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/system/clock.h"
#include "tracker/engine/scratch_mix_memory.h"
#include "tracker/song/song_services.h"

namespace sorv::testing {

class SwitchShell : public ShellServices {
 public:
  bool OptionSwitch(int index) override { return index >= 0 && index < 32 && switches[index]; }
  std::array<bool, 32> switches{};
};

// Owns the globals of one mixing set-up and puts the engine back to its defaults afterwards.
class MixSetup {
 public:
  static constexpr std::int32_t kRate = 8000;
  static constexpr std::int32_t kBlock = 100;  // frames

  MixSetup();
  ~MixSetup();
  MixSetup(const MixSetup&) = delete;
  MixSetup& operator=(const MixSetup&) = delete;

  // Re-lays the mix memory after a change of the track count, drums or track effect switches.
  void Reallocate(std::int32_t block_frames = kBlock);
  // The 16-bit stereo values of the output buffer, left and right interleaved.
  std::vector<std::int16_t> Output16(std::int32_t frames) const;

  SwitchShell shell;
  std::vector<std::uint8_t> output;

 private:
  std::unique_ptr<ScratchMixMemory> memory_;
};

}  // namespace sorv::testing
