#include "tracker/song/formats/it_sample_decompression.h"

#include <algorithm>

namespace sorv {
namespace {

class BitStream {
 public:
  explicit BitStream(std::span<const std::uint8_t> data) : data_(data) {}

  // The next `count` bits (1 to 17), lowest bit first; false when the stream has fewer left.
  bool Read(int count, std::uint32_t& value) {
    if (static_cast<std::size_t>(count) > data_.size() * 8 - bit_) return false;
    value = 0;
    for (int i = 0; i < count; ++i, ++bit_) {
      const std::uint32_t bit = (data_[bit_ >> 3] >> (bit_ & 7)) & 1u;
      value |= bit << i;
    }
    return true;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t bit_ = 0;
};

// The two sample widths differ only in their constants.
struct Scheme {
  int SampleBits;  // 8 or 16
  int TopWidth;    // 9 or 17: the widest code, whose top bit announces a width change
  int WidthBits;   // 3 or 4: bits of the new width after a short code's escape
  std::uint32_t Mask;
};
constexpr Scheme kScheme8{8, 9, 3, 0xFF};
constexpr Scheme kScheme16{16, 17, 4, 0xFFFF};

}  // namespace

bool UnpackITSampleBlock(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out,
                         int bytes_per_sample, bool it215) {
  const Scheme& s = bytes_per_sample == 2 ? kScheme16 : kScheme8;
  const std::size_t bytes = bytes_per_sample == 2 ? 2 : 1;
  const std::size_t count = std::min(out.size(), kITCompressedBlockBytes) / bytes;
  BitStream bits(packed);
  int width = s.TopWidth;
  // Integrators wrap in the sample's own width, so unsigned arithmetic modulo 2^bits is exact.
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::size_t done = 0;
  while (done < count) {
    if (width < 1 || width > s.TopWidth) return false;
    std::uint32_t v = 0;
    if (!bits.Read(width, v)) return false;
    if (width < 7) {
      if (v == 1u << (width - 1)) {
        std::uint32_t n = 0;
        if (!bits.Read(s.WidthBits, n)) return false;
        ++n;
        width = static_cast<int>(n < static_cast<std::uint32_t>(width) ? n : n + 1);
        continue;
      }
    } else if (width < s.TopWidth) {
      const std::uint32_t border =
          (s.Mask >> (s.TopWidth - width)) - static_cast<std::uint32_t>(s.SampleBits / 2);
      if (v > border && v <= border + static_cast<std::uint32_t>(s.SampleBits)) {
        const std::uint32_t n = v - border;
        width = static_cast<int>(n < static_cast<std::uint32_t>(width) ? n : n + 1);
        continue;
      }
    } else if (v & (1u << s.SampleBits)) {
      width = static_cast<int>((v + 1) & 0xFF);
      continue;
    }
    // A delta: sign-extended from its width (the widest code carries a full sample).
    const int value_bits = std::min(width, s.SampleBits);
    const std::uint32_t sign = 1u << (value_bits - 1);
    const std::uint32_t low = v & ((sign << 1) - 1);
    const std::uint32_t delta = (low ^ sign) - sign;
    first = (first + delta) & s.Mask;
    second = (second + first) & s.Mask;
    const std::uint32_t sample = it215 ? second : first;
    if (bytes == 2) {
      out[done * 2] = static_cast<std::uint8_t>(sample);
      out[done * 2 + 1] = static_cast<std::uint8_t>(sample >> 8);
    } else {
      out[done] = static_cast<std::uint8_t>(sample);
    }
    ++done;
  }
  return true;
}

bool UnpackITSample(ByteReader& in, std::span<std::uint8_t> out, int bytes_per_sample, bool it215) {
  const std::size_t bytes = bytes_per_sample == 2 ? 2 : 1;
  const std::size_t usable = out.size() - out.size() % bytes;
  std::size_t done = 0;
  while (done < usable) {
    std::uint16_t length = 0;
    if (!in.ReadU16LE(length)) return false;
    const std::span<const std::uint8_t> block = in.View(length);
    if (in.Failed()) return false;
    const std::size_t chunk = std::min(usable - done, kITCompressedBlockBytes);
    if (!UnpackITSampleBlock(block, out.subspan(done, chunk), bytes_per_sample, it215)) return false;
    done += chunk;
  }
  return true;
}

}  // namespace sorv
