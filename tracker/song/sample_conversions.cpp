/*
 * Recodes sample bytes for storage and converts samples between 8 and 16 bits and between mono and
 * stereo. PackSampleData and the two unpack functions go through Code, which picks a delta coder
 * by value width and channel count; the coders are templates over Value8 and Value16, so one loop
 * serves both widths. The two Convert functions work on the caller's block through references:
 * growing builds a new block and frees the old one, shrinking rewrites the block in place. The
 * small functions at the end change raw bytes where they lie.
 */
#include "tracker/song/sample_conversions.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"

namespace sorv {

namespace {

// Built from single bytes, so the result depends on neither the machine's byte order nor the
// alignment of p.
std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// One value of 8 or 16 bits at a byte position; differences wrap in the value's width.
struct Value8 {
  static constexpr std::size_t kBytes = 1;
  static std::uint16_t Get(const std::uint8_t* p) { return *p; }
  // Dropping the high byte is what makes 8-bit differences wrap. From 250 to 5 the difference is
  // -245, stored as 11, and decoding 250 + 11 = 261 gives 5 again.
  static void Put(std::uint8_t* p, std::uint16_t v) { *p = static_cast<std::uint8_t>(v); }
};
struct Value16 {
  static constexpr std::size_t kBytes = 2;
  static std::uint16_t Get(const std::uint8_t* p) { return Get16(p); }
  static void Put(std::uint8_t* p, std::uint16_t v) { Put16(p, v); }
};

template <typename V>
void EncodeMono(const std::uint8_t* in, std::uint8_t* out, std::size_t values) {
  // Starting from 0 makes the first stored value the sample value itself; DecodeMono has to start
  // from the same 0.
  std::uint16_t prev = 0;
  for (std::size_t i = 0; i < values; ++i) {
    const std::uint16_t v = V::Get(in + i * V::kBytes);
    V::Put(out + i * V::kBytes, static_cast<std::uint16_t>(v - prev));
    prev = v;
  }
}

template <typename V>
void DecodeMono(const std::uint8_t* in, std::uint8_t* out, std::size_t values) {
  std::uint16_t prev = 0;
  for (std::size_t i = 0; i < values; ++i) {
    prev = static_cast<std::uint16_t>(prev + V::Get(in + i * V::kBytes));
    V::Put(out + i * V::kBytes, prev);
  }
}

template <typename V>
void EncodeStereo(const std::uint8_t* in, std::uint8_t* out, std::size_t frames) {
  // The input and output must be separate buffers: the first frame already writes to the middle of
  // the output, where an input sharing the memory would still have unread frames.
  std::uint8_t* right_block = out + frames * V::kBytes;
  std::uint16_t prev_l = 0, prev_r = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    const std::uint16_t l = V::Get(in + 2 * f * V::kBytes);
    const std::uint16_t r = V::Get(in + (2 * f + 1) * V::kBytes);
    const auto dl = static_cast<std::uint16_t>(l - prev_l);
    const auto dr = static_cast<std::uint16_t>(r - prev_r);
    V::Put(out + f * V::kBytes, dl);
    // Storing the difference of the two deltas keeps the numbers small when the channels move
    // alike. Left 10, 14 and right 20, 27 have deltas 10, 4 and 20, 7, so the output is 10, 4 and
    // then 10, 3.
    V::Put(right_block + f * V::kBytes, static_cast<std::uint16_t>(dr - dl));
    prev_l = l;
    prev_r = r;
  }
}

template <typename V>
void DecodeStereo(const std::uint8_t* in, std::uint8_t* out, std::size_t frames) {
  const std::uint8_t* right_block = in + frames * V::kBytes;
  std::uint16_t l = 0, r = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    const std::uint16_t dl = V::Get(in + f * V::kBytes);
    // The left delta has to be added back before the right channel is summed: 10, 4 and 10, 3 give
    // right deltas 20, 7 and right values 20, 27.
    const auto dr = static_cast<std::uint16_t>(V::Get(right_block + f * V::kBytes) + dl);
    l = static_cast<std::uint16_t>(l + dl);
    r = static_cast<std::uint16_t>(r + dr);
    V::Put(out + 2 * f * V::kBytes, l);
    V::Put(out + (2 * f + 1) * V::kBytes, r);
  }
}

// Codes the whole frames and copies the bytes after them unchanged, so any length round-trips.
void Code(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, int bytes_per_sample, int channels,
          bool encode) {
  const std::size_t bytes = bytes_per_sample == 2 ? 2 : 1;
  const std::size_t per_frame = bytes * (channels == 2 ? 2 : 1);
  // `out` must hold at least in.size() bytes. Seven bytes of 16-bit stereo make one frame of 4
  // coded bytes and leave 3 to be copied.
  const std::size_t frames = in.size() / per_frame;
  const std::size_t coded = frames * per_frame;
  if (channels == 2) {
    if (bytes == 2) {
      encode ? EncodeStereo<Value16>(in.data(), out.data(), frames)
             : DecodeStereo<Value16>(in.data(), out.data(), frames);
    } else {
      encode ? EncodeStereo<Value8>(in.data(), out.data(), frames)
             : DecodeStereo<Value8>(in.data(), out.data(), frames);
    }
  } else if (bytes == 2) {
    encode ? EncodeMono<Value16>(in.data(), out.data(), frames)
           : DecodeMono<Value16>(in.data(), out.data(), frames);
  } else {
    encode ? EncodeMono<Value8>(in.data(), out.data(), frames)
           : DecodeMono<Value8>(in.data(), out.data(), frames);
  }
  std::copy(in.begin() + static_cast<std::ptrdiff_t>(coded), in.end(),
            out.begin() + static_cast<std::ptrdiff_t>(coded));
}

void ReportOutOfMemory() {
  GetModuleFileHost().ShowMessage(Text(TextKey::OutOfMemoryText), MessageIcon::Error, true);
}

// Shows the busy cursor for the life of a conversion.
class BusyCursor {
 public:
  BusyCursor() { GetModuleFileHost().SetBusyCursor(true); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
  ~BusyCursor() { GetModuleFileHost().SetBusyCursor(false); }
};

// A block twice the size of `bytes`, or empty (and the error shown) when it cannot be had.
SampleBlock GrowBlock(std::size_t bytes) {
  SampleBlock block;
  // Sample lengths are kept in 32 bits, so a size whose double would not fit is refused before the
  // allocation is tried.
  if (bytes <= std::numeric_limits<std::uint32_t>::max() / 2) block = SampleBlock::Allocate(2 * bytes);
  if (!block) ReportOutOfMemory();
  return block;
}

std::uint8_t RoundTo8Bits(std::int16_t v) {
  const int high = v >> 8;
  // Above 0x7F00 the high byte is already 127, and rounding up would give 128, which reads as
  // -128. Elsewhere bit 7 decides: 0x1280 becomes 0x13 and 0x127F stays 0x12.
  if (v > 0x7F00) return static_cast<std::uint8_t>(high);
  return static_cast<std::uint8_t>(high + ((v & 0x80) ? 1 : 0));
}

}  // namespace

std::vector<std::uint8_t> PackSampleData(std::span<const std::uint8_t> data, int bytes_per_sample,
                                         int channels) {
  std::vector<std::uint8_t> out(data.size());
  Code(data, out, bytes_per_sample, channels, true);
  return out;
}

void UnpackSampleDataInto(std::span<const std::uint8_t> coded, int bytes_per_sample, int channels,
                          std::span<std::uint8_t> out) {
  // An output that is too small is left untouched, and the caller gets no sign of it.
  if (out.size() < coded.size()) return;
  Code(coded, out, bytes_per_sample, channels, false);
}

SampleBlock UnpackSampleData(std::span<const std::uint8_t> coded, int bytes_per_sample, int channels) {
  SampleBlock block = SampleBlock::Allocate(coded.size());
  if (block) UnpackSampleDataInto(coded, bytes_per_sample, channels, std::span(block.Frames(), coded.size()));
  return block;
}

// bytes_per_sample is the present width, so 1 asks for growing and 2 for shrinking. The caller has
// to update its own record of the width after a true result.
bool ConvertSampleBits(std::uint8_t*& frames, std::uint32_t& length, int bytes_per_sample) {
  if (frames == nullptr || (bytes_per_sample != 1 && bytes_per_sample != 2)) return false;
  BusyCursor busy;
  if (bytes_per_sample == 1) {
    // The new block is obtained first and the old one freed after the copy, so a failed allocation
    // leaves the sample as it was.
    SampleBlock grown = GrowBlock(length);
    if (!grown) return false;
    std::uint8_t* out = grown.Frames();
    // Writing the byte into both halves gives b x 257: 0x40 becomes 0x4040.
    for (std::size_t i = 0; i < length; ++i) out[2 * i] = out[2 * i + 1] = frames[i];
    SampleBlock::Free(frames);
    length *= 2;
    frames = grown.Release();
    return true;
  }
  // Shrinking works in place: value i is written after bytes 2i and 2i + 1 have been read.
  const std::size_t values = length / 2;
  for (std::size_t i = 0; i < values; ++i) {
    frames[i] = RoundTo8Bits(static_cast<std::int16_t>(Get16(frames + 2 * i)));
  }
  // The bytes after the new end still hold old sample data and are cleared as the new margin. They
  // lie inside the block because the frames have spare bytes after them.
  std::memset(frames + values, 0, kSampleMargin);
  length = static_cast<std::uint32_t>(values);
  return true;
}

bool ConvertSampleChannels(std::uint8_t*& frames, std::uint32_t& length, int bytes_per_sample, int channels) {
  if (frames == nullptr || (bytes_per_sample != 1 && bytes_per_sample != 2) ||
      (channels != 1 && channels != 2)) {
    return false;
  }
  BusyCursor busy;
  const std::size_t bytes = static_cast<std::size_t>(bytes_per_sample);
  if (channels == 1) {
    // Counts whole values, so an odd last byte of 16-bit data is dropped.
    const std::size_t values = length / bytes;
    SampleBlock grown = GrowBlock(values * bytes);
    if (!grown) return false;
    std::uint8_t* out = grown.Frames();
    for (std::size_t i = 0; i < values; ++i) {
      std::memcpy(out + 2 * i * bytes, frames + i * bytes, bytes);
      std::memcpy(out + (2 * i + 1) * bytes, frames + i * bytes, bytes);
    }
    SampleBlock::Free(frames);
    length = static_cast<std::uint32_t>(2 * values * bytes);
    frames = grown.Release();
    return true;
  }
  const std::size_t frame_count = length / (2 * bytes);
  // Folding can work in place because frame f is written at or before the position it was read
  // from, and both channels are read before the write.
  for (std::size_t f = 0; f < frame_count; ++f) {
    if (bytes == 1) {
      const auto l = static_cast<std::int8_t>(frames[2 * f]);
      const auto r = static_cast<std::int8_t>(frames[2 * f + 1]);
      // Halving before adding keeps the sum in range: 127 and 127 give 126, -128 and -128 give
      // -128. The lost low bits make 5 and 7 give 5 and not 6.
      frames[f] = static_cast<std::uint8_t>((l >> 1) + (r >> 1));
    } else {
      const auto l = static_cast<std::int16_t>(Get16(frames + 4 * f));
      const auto r = static_cast<std::int16_t>(Get16(frames + 4 * f + 2));
      Put16(frames + 2 * f, static_cast<std::uint16_t>((l >> 1) + (r >> 1)));
    }
  }
  const std::size_t mono = frame_count * bytes;
  std::memset(frames + mono, 0, kSampleMargin);
  length = static_cast<std::uint32_t>(mono);
  return true;
}

void FlipSign8(std::span<std::uint8_t> data) {
  // Subtracting 128 modulo 256 flips the top bit, so a second call restores the data.
  for (std::uint8_t& b : data) b = static_cast<std::uint8_t>(b - 128);
}

void FlipSign16(std::span<std::uint8_t> data) {
  // Starts at 1 because the high byte comes second; subtracting 0x8000 changes just its top bit.
  // An odd last byte is left alone, as in SwapSample16.
  for (std::size_t i = 1; i < data.size(); i += 2) data[i] = static_cast<std::uint8_t>(data[i] ^ 0x80);
}

void SwapSample16(std::span<std::uint8_t> data) {
  for (std::size_t i = 1; i < data.size(); i += 2) std::swap(data[i - 1], data[i]);
}

void ZeroFill(std::span<std::uint8_t> data) {
  std::fill(data.begin(), data.end(), std::uint8_t{0});
}

}  // namespace sorv
