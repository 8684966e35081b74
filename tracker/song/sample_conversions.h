#pragma once
// Sample data as the files store it and the conversions between sample formats. Sample data blocks are the
// song's (SampleBlock layout: spare bytes before and after the frames); 16-bit values are little-endian.
#include <cstdint>
#include <span>
#include <vector>

#include "tracker/song/song_buffers.h"

namespace sorv {

// The delta coding of the native and XM files, the same size as the data. Mono: each value is stored as
// its difference from the one before (the first from 0), wrapping in 8 or 16 bits. Stereo (interleaved
// left, right): the left channel coded so, then a block of the same size with, per frame, the right
// channel's delta minus the left channel's. bytes_per_sample 2 means 16-bit, anything else 8-bit; channels
// 2 means stereo, anything else mono. Bytes after the last whole frame are kept as they are.
std::vector<std::uint8_t> PackSampleData(std::span<const std::uint8_t> data, int bytes_per_sample,
                                         int channels);
// Decodes into a new sample block of data.size() bytes; empty only when memory runs out.
SampleBlock UnpackSampleData(std::span<const std::uint8_t> coded, int bytes_per_sample, int channels);
// The same into a buffer of coded.size() bytes.
void UnpackSampleDataInto(std::span<const std::uint8_t> coded, int bytes_per_sample, int channels,
                          std::span<std::uint8_t> out);

// 8 to 16 bits (each byte b becomes the value b x 257) or 16 to 8 bits (rounded, see the .cpp), replacing
// the block of `frames` (a SampleBlock frame pointer, or nil) and updating `length` (bytes). False when
// nothing was converted: nil data, a bytes-per-sample other than 1 or 2, or no memory (then an error box
// says so and the data and length stay as they were).
bool ConvertSampleBits(std::uint8_t*& frames, std::uint32_t& length, int bytes_per_sample);
// Stereo to mono (each half shifted right by one and added) or mono to stereo (each value twice), as above.
bool ConvertSampleChannels(std::uint8_t*& frames, std::uint32_t& length, int bytes_per_sample, int channels);

// Signed and unsigned 8-bit data both ways: 128 is subtracted from every byte.
void FlipSign8(std::span<std::uint8_t> data);
// Signed and unsigned 16-bit data both ways: 0x8000 is subtracted from every value (data.size() / 2 values).
void FlipSign16(std::span<std::uint8_t> data);
// Swaps the two bytes of every 16-bit value (data.size() / 2 values).
void SwapSample16(std::span<std::uint8_t> data);
void ZeroFill(std::span<std::uint8_t> data);

}  // namespace sorv
