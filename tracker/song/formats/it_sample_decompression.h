#pragma once
// The compressed sample scheme of Impulse Tracker 2.14 and 2.15: a series of blocks, each a 16-bit byte count
// and a bit stream of variable-width deltas that decodes into at most 0x8000 bytes of samples. IT files and
// packed S3M instruments store their data so.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tracker/song/byte_stream.h"

namespace sorv {

// Bytes of sample data that one compressed block decodes into at most (0x8000 8-bit or 0x4000 16-bit values).
inline constexpr std::size_t kITCompressedBlockBytes = 0x8000;

// Decodes one block's bit stream into `out`: out.size() / bytes_per_sample values, at most one block's
// worth, little-endian when 16-bit. `it215` selects the second level of delta of IT 2.15. False when the
// stream ends before the values are decoded or sets an invalid width; `out` is then partly written.
bool UnpackITSampleBlock(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out,
                         int bytes_per_sample, bool it215);

// Decodes one channel of a compressed sample: blocks read from `in` until `out` is full. False when a block
// runs past the reader's end or does not decode; `in` is then failed or left inside the data.
bool UnpackITSample(ByteReader& in, std::span<std::uint8_t> out, int bytes_per_sample, bool it215);

}  // namespace sorv
