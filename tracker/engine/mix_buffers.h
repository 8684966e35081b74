#pragma once
// The mixer's memory: one zeroed block that holds the master ring, every track ring, the float work buffers
// and the ASIO pair buffers, so that mixing a block never touches the allocator. Laid out again whenever
// the format, the track count, the drums or the track effect switches change (with playback suspended).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tracker/engine/engine_globals.h"

namespace sorv {

inline constexpr int kMaxASIOPairs = 32;

// Set by the ASIO output while its driver is open: the number of stereo pairs and their buffer length.
extern std::int32_t ASIOPairCount;
extern std::int32_t ASIOBufferFrames;
// Pairs 1 .. ASIOPairCount - 1 (pair 0 is the master); a track whose second output names pair k writes into
// entry k - 1.
extern std::array<std::int32_t*, kMaxASIOPairs> ASIOPairBuffers;

// The block itself; nullptr while no mix memory exists.
extern std::unique_ptr<std::byte[]> MixBufferBlock;
extern std::byte* MixBufferBase;
extern std::size_t MixBufferBytes;

// Callers hold AudioLock or no output runs. False (after showing the system's error text) when the memory
// could not be had; the buffer globals are then left empty.
bool AllocMixBuffers();
// Takes AudioLock.
void FreeMixBuffers();

}  // namespace sorv
