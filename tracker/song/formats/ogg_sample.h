#pragma once
// Ogg Vorbis files loaded as samples. Every logical stream of the file (a chained file has several) is
// decoded in turn and appended to one 16-bit stereo sample; a mono stream fills both channels.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace sorv {

// Writes `count` stereo frames of signed 16-bit values, left then right, each `scale` x the float value. The
// SSE form converts two frames at a time and truncates toward zero, the other rounds; both saturate to the
// 16-bit range. `dest` must hold 2 x count values.
void InterleaveFloatTo16(std::span<std::int16_t> dest, const float* left, const float* right, float scale,
                         std::size_t count, bool sse = true);

// The decoded frames: interleaved left and right.
struct DecodedOggSample {
  std::vector<std::int16_t> Frames;
  std::uint32_t Rate = 0;  // of the first stream
  std::size_t FrameCount() const { return Frames.size() / 2; }
};

enum class OggDecodeStatus : std::uint8_t {
  Done,
  ReadError,    // the file holds no Vorbis stream where one starts, or its headers or pages are broken
  OutOfMemory,  // the frames do not fit in memory or in a sample's 32-bit length
};

struct OggDecodeResult {
  OggDecodeStatus Status = OggDecodeStatus::Done;
  DecodedOggSample Sample;
};

// Fills the span with the next bytes of the file and returns how many it gave (0 at the end).
using OggByteSource = std::function<std::size_t(std::span<char>)>;

// The most sample bytes (4 per frame) that a sample's length field can describe.
inline constexpr std::size_t kMaxOggSampleBytes = 0xFFFFFFFCu;

// Decodes every stream of the file. A file that ends inside a stream ends that stream without an error.
OggDecodeResult DecodeOggVorbis(const OggByteSource& read, std::size_t max_bytes = kMaxOggSampleBytes);
OggDecodeResult DecodeOggVorbis(std::span<const std::uint8_t> image,
                                std::size_t max_bytes = kMaxOggSampleBytes);

// The load routine of the ".OGG" sample format: fills the sample of the song's own mode (FT2Mode; the mode
// argument and Limit are not used). 1 when the sample was replaced; 0 when the library is missing, the file
// cannot be opened or holds no decodable Vorbis data (the sample then stays as it was).
std::int32_t ImportOggSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                             std::int32_t xm_mode, std::int32_t reserved, std::int32_t limit);

}  // namespace sorv
