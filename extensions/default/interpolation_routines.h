// The resampling routines, included by interpolation.cpp and interpolation_sse41.cpp: once for the SSE2
// every x86-64 processor has and once for SSE4.1, whose 32-bit multiplies replace SSE2's longer forms. The
// including file names the namespace (VQ2DEFAULT_ISA) that holds its copy.
#include "extensions/default/interpolation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include <emmintrin.h>
#ifdef __SSE4_1__
#include <smmintrin.h>
#endif

namespace vq2default::VQ2DEFAULT_ISA {
namespace {

using FixedPos = std::int64_t;  // 32.32: frame in the high half
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// A build for the tests renders every frame alone with its taps gathered one by one, to hold the paths that
// take four frames or a whole stereo frame at once to it.
#ifdef VQ2DEFAULT_ONE_FRAME
constexpr bool kVectorPaths = false;
#else
constexpr bool kVectorPaths = true;
#endif

constexpr std::int64_t FrameOf(FixedPos pos) {
  return pos >> 32;
}
constexpr FixedPos AtFrame(std::int64_t frame) {
  return static_cast<FixedPos>(static_cast<std::uint64_t>(frame) << 32);
}
constexpr std::int32_t IntegerPart(std::uint64_t gain) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(gain) >> 32);
}

// ---- Kernels ------------------------------------------------------------------------------------------

constexpr int kPhaseBits = 10;  // the fraction's top bits pick one of 1024 tables
constexpr int kPhases = 1 << kPhaseBits;
constexpr int kCoefficientBits = 14;
constexpr std::int32_t kUnity = 1 << kCoefficientBits;

template <Kernel K>
struct KernelShape;

template <>
struct KernelShape<Kernel::kLinear> {
  static constexpr int kTaps = 2;
  static constexpr int kFirst = 0;  // offset of the first tap from the position's frame
};
template <>
struct KernelShape<Kernel::kCubic> {
  static constexpr int kTaps = 4;
  static constexpr int kFirst = -1;
};
template <>
struct KernelShape<Kernel::kSinc8> {
  static constexpr int kTaps = 8;
  static constexpr int kFirst = -3;
};

template <int Taps>
using Table = std::array<std::array<std::int16_t, Taps>, kPhases>;

// Rounds a row of weights to integers that sum to exactly kUnity, so that a constant sample passes unchanged;
// the rounding error goes to the largest weight.
template <int Taps>
std::array<std::int16_t, Taps> Quantise(const std::array<double, Taps>& w) {
  double sum = 0;
  for (double v : w) sum += v;
  std::array<std::int16_t, Taps> q{};
  std::int32_t total = 0;
  int largest = 0;
  for (int i = 0; i < Taps; ++i) {
    q[i] = static_cast<std::int16_t>(std::lround(w[i] / sum * kUnity));
    total += q[i];
    if (std::abs(w[i]) > std::abs(w[largest])) largest = i;
  }
  q[largest] = static_cast<std::int16_t>(q[largest] + (kUnity - total));
  return q;
}

Table<4> CubicTable() {
  Table<4> t{};
  for (int p = 0; p < kPhases; ++p) {
    const double x = static_cast<double>(p) / kPhases;
    // Catmull-Rom spline through the frames -1, 0, 1, 2.
    const std::array<double, 4> w{-0.5 * x * (1 - x) * (1 - x), 1 - 2.5 * x * x + 1.5 * x * x * x,
                                  0.5 * x * (1 + 4 * x - 3 * x * x), -0.5 * x * x * (1 - x)};
    t[p] = Quantise<4>(w);
  }
  return t;
}

Table<8> SincTable(double cutoff) {
  Table<8> t{};
  for (int p = 0; p < kPhases; ++p) {
    const double x = static_cast<double>(p) / kPhases;
    std::array<double, 8> w{};
    for (int i = 0; i < 8; ++i) {
      const double d = static_cast<double>(i - 3) - x;  // distance of tap i from the position
      const double arg = M_PI * cutoff * d;
      const double sinc = std::abs(d) < 1e-12 ? 1.0 : std::sin(arg) / arg;
      // Blackman window over the eight taps (-4 .. 4).
      const double n = (d + 4.0) / 8.0;
      const double window = 0.42 - 0.5 * std::cos(2 * M_PI * n) + 0.08 * std::cos(4 * M_PI * n);
      w[i] = cutoff * sinc * window;
    }
    t[p] = Quantise<8>(w);
  }
  return t;
}

const Table<4> kCubic = CubicTable();
const Table<8> kSinc = SincTable(0.97);
const Table<8> kSincFast = SincTable(0.7);  // a step above 1.0 folds more of the spectrum back

template <int Format>
struct Sample {
  static constexpr bool kStereo = (Format & 1) != 0;
  static constexpr bool kWide = (Format & 2) != 0;
  static constexpr int kChannels = kStereo ? 2 : 1;

  static std::int32_t At(const std::uint8_t* data, std::int64_t frame, int channel) {
    const std::int64_t index = frame * kChannels + channel;
    if constexpr (kWide) {
      std::int16_t s;
      std::memcpy(&s, data + index * 2, sizeof s);
      return s;
    } else {
      return static_cast<std::int8_t>(data[index]);
    }
  }
  // As the host: 16-bit products are shifted down by 8 so that both widths give the same level.
  static std::int32_t Scale(std::int32_t s, std::int32_t gain) {
    const std::int64_t product = static_cast<std::int64_t>(s) * gain;
    if constexpr (kWide) {
      return static_cast<std::int32_t>(product >> 8);
    } else {
      return static_cast<std::int32_t>(product);
    }
  }
};

// Where the taps of one span may read.
struct TapBounds {
  std::int64_t Floor;  // taps below it are remapped or zero
  std::int64_t Limit;  // taps at or beyond it are remapped or zero
  std::int64_t FrameCount;
  std::int64_t LoopStart;
  std::int64_t LoopEnd;
  std::uint8_t LoopType;  // loop for the taps; 0 when the loop is not usable
  // Taps before the loop start come from the loop's end (mirrored for ping-pong) while the position is in
  // the loop: once the loop has been played round, what precedes its start is its end, and a loop from the
  // first frame has nothing else before it. Reading the frames before the loop (or zeros) instead clicks
  // at every pass.
  bool LoopBelow;
};

// The frame a tap reads, or -1 for a zero. The position's own frame is always read as it stands (a ping-pong
// turn can leave the position on the loop end), and a voice that starts beyond the loop end reads the sample
// as it is until it wraps.
inline std::int64_t TapFrame(std::int64_t k, std::int64_t frame, const TapBounds& b) {
  if (k < b.Floor) {
    if (!b.LoopBelow || frame < b.LoopStart) return k < 0 ? -1 : k;
    if (b.LoopType == 1) return b.LoopEnd - 1 - (b.LoopStart - 1 - k) % (b.LoopEnd - b.LoopStart);
    // Reflected at the loop start, as the position turns there.
    return std::clamp(2 * b.LoopStart - k, b.LoopStart, b.LoopEnd - 1);
  }
  if (k < b.Limit) return k;
  if (k == frame || frame > b.Limit) return k < b.FrameCount ? k : -1;
  if (b.LoopType == 1) {
    const std::int64_t length = b.LoopEnd - b.LoopStart;
    return b.LoopStart + (k - b.LoopEnd) % length;
  }
  if (b.LoopType == 2) {
    // Reflected at the loop end without repeating the end frame; a very short loop stays inside it.
    const std::int64_t r = 2 * b.LoopEnd - 1 - k;
    return std::clamp(r, b.LoopStart, b.LoopEnd - 1);
  }
  return -1;
}

// The weighted sums of 4 or 8 taps by one multiply-add of 16-bit lanes.
inline std::int32_t Dot(const std::int16_t* row, const std::int16_t* taps, std::integral_constant<int, 8>) {
  __m128i p = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps)));
  p = _mm_add_epi32(p, _mm_shuffle_epi32(p, 0x4E));
  p = _mm_add_epi32(p, _mm_shuffle_epi32(p, 0xB1));
  return _mm_cvtsi128_si32(p);
}
inline std::int32_t Dot(const std::int16_t* row, const std::int16_t* taps, std::integral_constant<int, 4>) {
  __m128i p = _mm_madd_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(taps)));
  p = _mm_add_epi32(p, _mm_shuffle_epi32(p, 0xB1));
  return _mm_cvtsi128_si32(p);
}

// 4 or 8 taps of a mono sample from `first` on, as 16-bit values in the low lanes (8-bit ones widened with
// their sign).
template <int Taps, bool Wide>
inline __m128i MonoTaps(const std::uint8_t* data, std::int64_t first) {
  if constexpr (Wide) {
    if constexpr (Taps == 8) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + first * 2));
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + first * 2));
  } else {
    __m128i bytes;
    if constexpr (Taps == 8) {
      bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + first));
    } else {
      std::int32_t word;
      std::memcpy(&word, data + first, 4);
      bytes = _mm_cvtsi32_si128(word);
    }
    return _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
  }
}

template <Kernel K, int Format, bool Fast>
struct Interpolator {
  using Shape = KernelShape<K>;
  using S = Sample<Format>;

  // The kernel over taps stored as 16-bit values (possibly unaligned). The weights of a row sum to at
  // most 1.5 in magnitude, so 16-bit samples stay within 32 bits.
  [[gnu::always_inline]] static std::int32_t Weighted(const std::uint8_t* taps, std::uint32_t fraction) {
    const std::uint32_t phase = fraction >> (32 - kPhaseBits);
    const std::int16_t* row;
    if constexpr (K == Kernel::kCubic) {
      row = kCubic[phase].data();
    } else {
      row = Fast ? kSincFast[phase].data() : kSinc[phase].data();
    }
    return (Dot(row, reinterpret_cast<const std::int16_t*>(taps),
                std::integral_constant<int, Shape::kTaps>{}) +
            kUnity / 2) >>
           kCoefficientBits;
  }

  // [L0 R0 L1 R1 L2 R2 L3 R3] as [L0 L1 L2 L3 R0 R1 R2 R3].
  [[gnu::always_inline]] static __m128i Deinterleave(__m128i x) {
    x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
    x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 1, 2, 0));
  }
  [[gnu::always_inline]] static __m128i Widen(__m128i bytes, bool high) {
    const __m128i b = high ? _mm_unpackhi_epi8(bytes, bytes) : _mm_unpacklo_epi8(bytes, bytes);
    return _mm_srai_epi16(b, 8);
  }
  [[gnu::always_inline]] static std::int32_t Round(std::int32_t dot) {
    return (dot + kUnity / 2) >> kCoefficientBits;
  }
  [[gnu::always_inline]] static void StereoWeighted(const std::uint8_t* data, std::int64_t first,
                                                    std::uint32_t fraction, std::int32_t& left,
                                                    std::int32_t& right) {
    const std::uint32_t phase = fraction >> (32 - kPhaseBits);
    if constexpr (Shape::kTaps == 4) {
      __m128i taps;
      if constexpr (S::kWide) {
        taps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + first * 4));
      } else {
        taps = Widen(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + first * 2)), false);
      }
      const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kCubic[phase].data()));
      const __m128i p = _mm_madd_epi16(Deinterleave(taps), _mm_unpacklo_epi64(row, row));
      const __m128i sums = _mm_add_epi32(p, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 3, 0, 1)));
      left = Round(_mm_cvtsi128_si32(sums));
      right = Round(_mm_cvtsi128_si32(_mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 2, 2, 2))));
    } else {
      __m128i a, b;
      if constexpr (S::kWide) {
        a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + first * 4));
        b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + first * 4 + 16));
      } else {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + first * 2));
        a = Widen(bytes, false);
        b = Widen(bytes, true);
      }
      a = Deinterleave(a);
      b = Deinterleave(b);
      const __m128i row = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(Fast ? kSincFast[phase].data() : kSinc[phase].data()));
      __m128i pl = _mm_madd_epi16(_mm_unpacklo_epi64(a, b), row);
      __m128i pr = _mm_madd_epi16(_mm_unpackhi_epi64(a, b), row);
      // Both sums at once: lanes 0 and 2 end up holding left and right.
      const __m128i lo = _mm_unpacklo_epi64(pl, pr);
      const __m128i hi = _mm_unpackhi_epi64(pl, pr);
      const __m128i s2 = _mm_add_epi32(lo, hi);  // [l0+l2, l1+l3, r0+r2, r1+r3]
      const __m128i sums = _mm_add_epi32(s2, _mm_shuffle_epi32(s2, _MM_SHUFFLE(2, 3, 0, 1)));
      left = Round(_mm_cvtsi128_si32(sums));
      right = Round(_mm_cvtsi128_si32(_mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 2, 2, 2))));
    }
  }

  // The interpolated samples of both channels at the position (a mono sample gives the same to both), in
  // sample units.
  [[gnu::always_inline]] static void Frame(const std::uint8_t* data, FixedPos pos, const TapBounds& b,
                                           std::int32_t& left, std::int32_t& right) {
    constexpr int kChannels = S::kChannels;
    const std::int64_t frame = FrameOf(pos);
    const auto fraction = static_cast<std::uint32_t>(pos & 0xFFFFFFFF);
    alignas(16) std::int16_t taps[kChannels][8];
    const std::int64_t first = frame + Shape::kFirst;
    const bool direct = first >= b.Floor && first + Shape::kTaps <= b.Limit;
    std::int32_t out[kChannels];
    if constexpr (K != Kernel::kLinear && Format == 0) {
      // 8-bit mono: the consecutive bytes widened with their sign.
      if (direct) [[likely]] {
        _mm_store_si128(reinterpret_cast<__m128i*>(taps[0]), MonoTaps<Shape::kTaps, false>(data, first));
        out[0] = Weighted(reinterpret_cast<const std::uint8_t*>(taps[0]), fraction);
        left = right = out[0];
        return;
      }
    }
    if constexpr (K != Kernel::kLinear && Format == 2) {
      // 16-bit mono: the taps are consecutive in the sample.
      if (direct) [[likely]] {
        out[0] = Weighted(data + first * 2, fraction);
        left = right = out[0];
        return;
      }
    }
    if constexpr (kVectorPaths && K != Kernel::kLinear && S::kStereo) {
      // Stereo: the interleaved taps are split into a left and a right half and weighted side by side.
      if (direct) [[likely]] {
        StereoWeighted(data, first, fraction, left, right);
        return;
      }
    }
    if (direct) [[likely]] {
      for (int i = 0; i < Shape::kTaps; ++i) {
        for (int c = 0; c < kChannels; ++c) taps[c][i] = static_cast<std::int16_t>(S::At(data, first + i, c));
      }
    } else {
      for (int i = 0; i < Shape::kTaps; ++i) {
        const std::int64_t f = TapFrame(first + i, frame, b);
        for (int c = 0; c < kChannels; ++c) {
          taps[c][i] = f < 0 ? std::int16_t{0} : static_cast<std::int16_t>(S::At(data, f, c));
        }
      }
    }
    if constexpr (K == Kernel::kLinear) {
      // 16 bits of the fraction; the product is taken in 64 bits.
      const std::int64_t x = fraction >> 16;
      for (int c = 0; c < kChannels; ++c) {
        out[c] = taps[c][0] +
                 static_cast<std::int32_t>((static_cast<std::int64_t>(taps[c][1] - taps[c][0]) * x) >> 16);
      }
    } else {
      for (int c = 0; c < kChannels; ++c)
        out[c] = Weighted(reinterpret_cast<const std::uint8_t*>(taps[c]), fraction);
    }
    left = out[0];
    right = out[kChannels - 1];
  }
};

// ---- Four frames at a time ----------------------------------------------------------------------------
//
// Away from the sample's edges, four frames' taps are weighted side by side and their products go to the
// buses together. Every step rounds as the one-frame path does, so both give the same
// values.

// The low 32 bits of each lane's product by `b` (SSE2 has no 32-bit multiply that keeps the low half).
inline __m128i MulLow(__m128i a, __m128i b) {
#ifdef __SSE4_1__
  return _mm_mullo_epi32(a, b);
#else
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
#endif
}

// Bits Shift to Shift + 31 of each lane's signed 64-bit product of `a` and `b`: (a * b) >> Shift cut to 32
// bits, as the 16-bit scaling (8) takes it.
template <int Shift>
inline __m128i MulShift(__m128i a, __m128i b) {
#ifdef __SSE4_1__
  // The even lanes' products shifted down, the odd lanes' shifted up into the high halves.
  const __m128i even = _mm_srli_epi64(_mm_mul_epi32(a, b), Shift);
  const __m128i odd = _mm_slli_epi64(_mm_mul_epi32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32)), 32 - Shift);
  return _mm_blend_epi16(even, odd, 0xCC);
#else
  // The unsigned products are corrected in their high halves for negative factors; the shift may then be a
  // logical one, since only bits below Shift + 32 are kept.
  const __m128i correction = _mm_add_epi32(_mm_and_si128(_mm_srai_epi32(a, 31), b),
                                           _mm_and_si128(_mm_srai_epi32(b, 31), a));
  __m128i even = _mm_mul_epu32(a, b);
  __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  even = _mm_sub_epi64(even, _mm_slli_epi64(correction, 32));
  odd = _mm_sub_epi64(odd, _mm_and_si128(correction, _mm_set_epi32(-1, 0, -1, 0)));
  even = _mm_srli_epi64(even, Shift);
  odd = _mm_srli_epi64(odd, Shift);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
#endif
}

// Sample values times the gains' integer parts, as Sample::Scale takes them, a lane each.
template <bool Wide>
inline __m128i ScaleLanes(__m128i v, __m128i gains) {
  if constexpr (Wide) {
    return MulShift<8>(v, gains);
  } else {
    return MulLow(v, gains);
  }
}

// The sums of the four lanes of each of p0..p3, as one vector.
inline __m128i SumLanes(__m128i p0, __m128i p1, __m128i p2, __m128i p3) {
  const __m128i a = _mm_add_epi32(_mm_unpacklo_epi32(p0, p1), _mm_unpackhi_epi32(p0, p1));
  const __m128i b = _mm_add_epi32(_mm_unpacklo_epi32(p2, p3), _mm_unpackhi_epi32(p2, p3));
  return _mm_add_epi32(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
}

inline __m128i Load4(const std::int32_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline void Store4(std::int32_t* at, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
}

template <Kernel K, int Format, bool Fast>
struct FourFrames {
  static constexpr bool kWide = (Format & 2) != 0;
  using Shape = KernelShape<K>;

  static const std::int16_t* Row(std::uint32_t fraction) {
    const std::uint32_t phase = fraction >> (32 - kPhaseBits);
    if constexpr (K == Kernel::kCubic) {
      return kCubic[phase].data();
    } else {
      return Fast ? kSincFast[phase].data() : kSinc[phase].data();
    }
  }
  static __m128i Taps(const std::uint8_t* data, std::int64_t first) {
    return MonoTaps<Shape::kTaps, kWide>(data, first);
  }
  static __m128i RowVector(std::uint32_t fraction) {
    if constexpr (Shape::kTaps == 8) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row(fraction)));
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Row(fraction)));
  }
  // The interpolated values at four positions, in sample units.
  static __m128i Values(const std::uint8_t* data, const FixedPos (&pos)[4]) {
    if constexpr (Shape::kTaps == 4) {
      // Two frames' four taps share a register: one multiply-add per pair, then the pairs' halves added.
      __m128i taps[2], rows[2];
      for (int k = 0; k < 2; ++k) {
        const FixedPos a = pos[2 * k], b = pos[2 * k + 1];
        const std::int64_t fa = FrameOf(a) + Shape::kFirst, fb = FrameOf(b) + Shape::kFirst;
        if constexpr (kWide) {
          taps[k] = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + fa * 2)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + fb * 2)));
        } else {
          std::int32_t wa, wb;
          std::memcpy(&wa, data + fa, 4);
          std::memcpy(&wb, data + fb, 4);
          const __m128i bytes = _mm_unpacklo_epi32(_mm_cvtsi32_si128(wa), _mm_cvtsi32_si128(wb));
          taps[k] = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
        }
        rows[k] = _mm_unpacklo_epi64(RowVector(static_cast<std::uint32_t>(a & 0xFFFFFFFF)),
                                     RowVector(static_cast<std::uint32_t>(b & 0xFFFFFFFF)));
      }
      const __m128 p0 = _mm_castsi128_ps(_mm_madd_epi16(taps[0], rows[0]));  // [a01 a23 b01 b23]
      const __m128 p1 = _mm_castsi128_ps(_mm_madd_epi16(taps[1], rows[1]));  // [c01 c23 d01 d23]
      const __m128i sums = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0))),
                                         _mm_castps_si128(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1))));
      return _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(kUnity / 2)), kCoefficientBits);
    }
    __m128i p[4];
    for (int j = 0; j < 4; ++j) {
      const auto fraction = static_cast<std::uint32_t>(pos[j] & 0xFFFFFFFF);
      p[j] = _mm_madd_epi16(Taps(data, FrameOf(pos[j]) + Shape::kFirst), RowVector(fraction));
    }
    // A 4-tap product leaves its sums in lanes 0 and 1; the others are zero.
    const __m128i sums = SumLanes(p[0], p[1], p[2], p[3]);
    return _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(kUnity / 2)), kCoefficientBits);
  }
};

// Stereo samples: each frame's interleaved taps are weighted in one register, both channels side by side,
// and two frames' sums come out as [L0 R0 L1 R1], the order the buses take them in.
template <Kernel K, int Format, bool Fast>
struct StereoFrames {
  static constexpr bool kWide = (Format & 2) != 0;
  using Shape = KernelShape<K>;

  // Four frames from `first` on: [L0 R0 L1 R1 L2 R2 L3 R3] as 16-bit values.
  static __m128i Quad(const std::uint8_t* data, std::int64_t first) {
    if constexpr (kWide) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + first * 4));
    } else {
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + first * 2));
      return _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
    }
  }
  // The taps reordered to [L0 L1 R0 R1 L2 L3 R2 R3] and weighted by c0..c3 (the low half of `row`):
  // [L0c0+L1c1, R0c0+R1c1, L2c2+L3c3, R2c2+R3c3].
  static __m128i Products(__m128i taps, __m128i row) {
    taps = _mm_shufflehi_epi16(_mm_shufflelo_epi16(taps, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_madd_epi16(taps, _mm_shuffle_epi32(row, _MM_SHUFFLE(1, 1, 0, 0)));
  }
  // One frame's partial sums [Lp Rp Lq Rq]; Lp + Lq and Rp + Rq are its weighted sums.
  static __m128i FrameSums(const std::uint8_t* data, FixedPos pos) {
    const std::int64_t first = FrameOf(pos) + Shape::kFirst;
    const auto row = FourFrames<K, Format, Fast>::RowVector(static_cast<std::uint32_t>(pos & 0xFFFFFFFF));
    if constexpr (Shape::kTaps == 4) {
      return Products(Quad(data, first), row);
    } else {
      return _mm_add_epi32(Products(Quad(data, first), row),
                           Products(Quad(data, first + 4), _mm_unpackhi_epi64(row, row)));
    }
  }
  // Two frames' interpolated values [L0 R0 L1 R1], in sample units.
  static __m128i Values(const std::uint8_t* data, FixedPos a, FixedPos b) {
    const __m128i pa = FrameSums(data, a);
    const __m128i pb = FrameSums(data, b);
    const __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(pa, pb), _mm_unpackhi_epi64(pa, pb));
    return _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(kUnity / 2)), kCoefficientBits);
  }
};

// Linear, several frames at a time: each lane holds a frame's (or a channel's) two taps. The product of their
// difference and the 16-bit fraction is taken by halves of the fraction, each in 32 bits, and comes out
// exactly as the one-frame path's 64-bit product.
template <int Format>
struct LinearFrames {
  static constexpr bool kWide = (Format & 2) != 0;
  static constexpr bool kStereo = (Format & 1) != 0;

  static __m128i Widen(std::int32_t bytes) {
    const __m128i b = _mm_cvtsi32_si128(bytes);
    return _mm_srai_epi16(_mm_unpacklo_epi8(b, b), 8);
  }
  // The two taps from `frame` on, as 16-bit values: [t0 t1] for mono, [L0 L1 R0 R1] for stereo.
  static __m128i Pair(const std::uint8_t* data, std::int64_t frame) {
    if constexpr (!kStereo) {
      if constexpr (kWide) {
        std::int32_t word;
        std::memcpy(&word, data + frame * 2, 4);
        return _mm_cvtsi32_si128(word);
      } else {
        std::uint16_t half;
        std::memcpy(&half, data + frame, 2);
        return Widen(half);
      }
    } else {
      __m128i x;
      if constexpr (kWide) {
        x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + frame * 4));
      } else {
        std::int32_t word;
        std::memcpy(&word, data + frame * 2, 4);
        x = Widen(word);
      }
      return _mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
    }
  }
  // (x, -x) as the 16-bit halves of each lane, for x below 256.
  static __m128i Weights(__m128i x) {
    return _mm_or_si128(_mm_slli_epi32(x, 16),
                        _mm_and_si128(_mm_sub_epi32(_mm_setzero_si128(), x), _mm_set1_epi32(0xFFFF)));
  }
  // t0 + ((t1 - t0) * x >> 16) per lane of tap pairs, x the fraction's top 16 bits. With x = 256 h + l,
  // (d x) >> 16 = ((d h) + ((d l) >> 8)) >> 8, and d h, d l fit 32 bits.
  static __m128i Blend(__m128i taps, __m128i x) {
    if constexpr (!kWide) {
      // 8-bit taps: the difference fits 16 bits, and the high half of its product by the fraction is one
      // signed multiply, corrected by the difference where the fraction's top bit reads as a sign.
      const __m128i d = _mm_sub_epi16(_mm_srli_epi32(taps, 16), taps);  // low halves: t1 - t0
      const __m128i q = _mm_add_epi16(_mm_mulhi_epi16(d, x), _mm_and_si128(d, _mm_srai_epi16(x, 15)));
      return _mm_add_epi32(_mm_srai_epi32(_mm_slli_epi32(taps, 16), 16), _mm_srai_epi32(_mm_slli_epi32(q, 16), 16));
    }
    const __m128i high = _mm_madd_epi16(taps, Weights(_mm_srli_epi32(x, 8)));
    const __m128i low = _mm_madd_epi16(taps, Weights(_mm_and_si128(x, _mm_set1_epi32(255))));
    const __m128i t0 = _mm_srai_epi32(_mm_slli_epi32(taps, 16), 16);
    return _mm_add_epi32(t0, _mm_srai_epi32(_mm_add_epi32(high, _mm_srai_epi32(low, 8)), 8));
  }
  static std::int32_t Fraction16(FixedPos p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p & 0xFFFFFFFF) >> 16);
  }
  // Mono: four frames' values.
  static __m128i Values(const std::uint8_t* data, const FixedPos (&pos)[4]) {
    const __m128i taps =
        _mm_unpacklo_epi64(_mm_unpacklo_epi32(Pair(data, FrameOf(pos[0])), Pair(data, FrameOf(pos[1]))),
                           _mm_unpacklo_epi32(Pair(data, FrameOf(pos[2])), Pair(data, FrameOf(pos[3]))));
    return Blend(taps, _mm_set_epi32(Fraction16(pos[3]), Fraction16(pos[2]), Fraction16(pos[1]),
                                     Fraction16(pos[0])));
  }
  // Stereo: two frames' [L0 R0 L1 R1].
  static __m128i Values(const std::uint8_t* data, FixedPos a, FixedPos b) {
    const __m128i taps = _mm_unpacklo_epi64(Pair(data, FrameOf(a)), Pair(data, FrameOf(b)));
    return Blend(taps, _mm_set_epi32(Fraction16(b), Fraction16(b), Fraction16(a), Fraction16(a)));
  }
};

inline void Accumulate(std::int32_t& bus, std::int32_t v) {
  bus = static_cast<std::int32_t>(static_cast<std::uint32_t>(bus) + static_cast<std::uint32_t>(v));
}

struct RunState {
  const std::uint8_t* Data;
  FixedPos Pos;
  std::int64_t Step;
  std::uint64_t GainLeft;
  std::uint64_t GainRight;
  std::uint64_t DeltaLeft;
  std::uint64_t DeltaRight;
  std::int32_t* Track;
  std::int32_t* Target;
};

template <Kernel K, int Format, bool Fast, bool Store, bool AddTarget, bool Ramp>
void RunFrames(RunState& st, std::uint64_t n, const TapBounds& b) {
  using I = Interpolator<K, Format, Fast>;
  using S = Sample<Format>;
  FixedPos pos = st.Pos;
  std::uint64_t gl = st.GainLeft;
  std::uint64_t gr = st.GainRight;
  std::int32_t* track = st.Track;
  std::int32_t* target = st.Target;
  std::int32_t gainL = IntegerPart(gl);
  std::int32_t gainR = IntegerPart(gr);
  std::uint64_t k = 0;
  if constexpr (kVectorPaths) {
    using Shape = KernelShape<K>;
    // The gains of the four frames, a lane each; a ramp moves them on after every frame.
    __m128i vgainL = _mm_set1_epi32(gainL);
    __m128i vgainR = _mm_set1_epi32(gainR);
    while (n - k >= 4) {
      FixedPos p[4];
      for (int j = 0; j < 4; ++j)
        p[j] = static_cast<FixedPos>(static_cast<std::uint64_t>(pos) +
                                     static_cast<std::uint64_t>(st.Step) * static_cast<std::uint64_t>(j));
      // Positions move one way: the first and the last frame bound the taps of all four.
      const std::int64_t lo = std::min(FrameOf(p[0]), FrameOf(p[3])) + Shape::kFirst;
      const std::int64_t hi = std::max(FrameOf(p[0]), FrameOf(p[3])) + Shape::kFirst + Shape::kTaps;
      if (lo < b.Floor || hi > b.Limit) break;
      if constexpr (Ramp) {
        vgainL = _mm_setr_epi32(gainL, IntegerPart(gl + st.DeltaLeft), IntegerPart(gl + st.DeltaLeft * 2),
                                IntegerPart(gl + st.DeltaLeft * 3));
        vgainR = _mm_setr_epi32(gainR, IntegerPart(gr + st.DeltaRight), IntegerPart(gr + st.DeltaRight * 2),
                                IntegerPart(gr + st.DeltaRight * 3));
        gl += st.DeltaLeft * 4;
        gr += st.DeltaRight * 4;
        gainL = IntegerPart(gl);
        gainR = IntegerPart(gr);
      }
      // Frames 0-1 and 2-3 as [L R L R], scaled by the gains.
      __m128i first, second;
      if constexpr (S::kStereo) {
        using V = std::conditional_t<K == Kernel::kLinear, LinearFrames<Format>, StereoFrames<K, Format, Fast>>;
        first = ScaleLanes<S::kWide>(V::Values(st.Data, p[0], p[1]), _mm_unpacklo_epi32(vgainL, vgainR));
        second = ScaleLanes<S::kWide>(V::Values(st.Data, p[2], p[3]), _mm_unpackhi_epi32(vgainL, vgainR));
      } else {
        using V = std::conditional_t<K == Kernel::kLinear, LinearFrames<Format>, FourFrames<K, Format, Fast>>;
        const __m128i v = V::Values(st.Data, p);
        const __m128i left = ScaleLanes<S::kWide>(v, vgainL);
        const __m128i right = ScaleLanes<S::kWide>(v, vgainR);
        first = _mm_unpacklo_epi32(left, right);
        second = _mm_unpackhi_epi32(left, right);
      }
      if constexpr (Store) {
        Store4(track, first);
        Store4(track + 4, second);
      } else {
        Store4(track, _mm_add_epi32(Load4(track), first));
        Store4(track + 4, _mm_add_epi32(Load4(track + 4), second));
      }
      track += 8;
      if constexpr (AddTarget) {
        Store4(target, _mm_add_epi32(Load4(target), first));
        Store4(target + 4, _mm_add_epi32(Load4(target + 4), second));
        target += 8;
      }
      pos = static_cast<FixedPos>(static_cast<std::uint64_t>(pos) + static_cast<std::uint64_t>(st.Step) * 4u);
      k += 4;
    }
  }
  for (; k < n; ++k) {
    std::int32_t sl;
    std::int32_t sr;
    I::Frame(st.Data, pos, b, sl, sr);
    const std::int32_t left = S::Scale(sl, gainL);
    const std::int32_t right = S::Scale(sr, gainR);
    if constexpr (Store) {
      track[0] = left;
      track[1] = right;
    } else {
      Accumulate(track[0], left);
      Accumulate(track[1], right);
    }
    track += 2;
    if constexpr (AddTarget) {
      Accumulate(target[0], left);
      Accumulate(target[1], right);
      target += 2;
    }
    pos = static_cast<FixedPos>(static_cast<std::uint64_t>(pos) + static_cast<std::uint64_t>(st.Step));
    if constexpr (Ramp) {
      gl += st.DeltaLeft;
      gr += st.DeltaRight;
      gainL = IntegerPart(gl);
      gainR = IntegerPart(gr);
    }
  }
  st.Pos = pos;
  st.GainLeft = gl;
  st.GainRight = gr;
  st.Track = track;
  st.Target = target;
}

// Frames until (and including) the one whose advance reaches the bound.
std::uint64_t FramesToBound(FixedPos pos, std::int64_t magnitude, bool reverse, std::int64_t bound) {
  if (!reverse) {
    const FixedPos limit = AtFrame(bound);
    if (pos >= limit) return 1;
    if (magnitude == 0) return kNever;
    return (static_cast<std::uint64_t>(limit - pos) + static_cast<std::uint64_t>(magnitude) - 1) /
           static_cast<std::uint64_t>(magnitude);
  }
  const FixedPos limit = AtFrame(bound + 1);
  if (pos < limit) return 1;
  if (magnitude == 0) return kNever;
  return static_cast<std::uint64_t>(pos - limit) / static_cast<std::uint64_t>(magnitude) + 1;
}

enum class Bound { kEnd, kWrap, kTurn };

template <Kernel K, int Format, bool Fast, bool Store, bool AddTarget>
std::uint32_t RenderSpan(TVQ2Resample& voice) {
  if (voice.Data == nullptr || voice.FrameCount == 0) return voice.Frames;
  RunState st;
  st.Data = static_cast<const std::uint8_t*>(voice.Data);
  if (static_cast<std::int32_t>(voice.Position) < 0 || voice.Position > voice.FrameCount) {
    voice.Position = 0;
    voice.PositionFraction = 0;
  }
  st.Pos = AtFrame(voice.Position) | voice.PositionFraction;
  const std::int64_t magnitude = AtFrame(voice.StepInteger) | voice.StepFraction;
  bool reverse = voice.Reverse != 0;
  st.GainLeft = static_cast<std::uint64_t>(voice.GainLeft);
  st.GainRight = static_cast<std::uint64_t>(voice.GainRight);
  const auto stepL = static_cast<std::uint64_t>(voice.RampStepLeft);
  const auto stepR = static_cast<std::uint64_t>(voice.RampStepRight);
  st.DeltaLeft = voice.RampDownLeft ? 0 - stepL : stepL;
  st.DeltaRight = voice.RampDownRight ? 0 - stepR : stepR;
  st.Track = voice.Track;
  st.Target = voice.Target;

  const std::int64_t loopStart = voice.LoopStart;
  const std::int64_t loopEnd = voice.LoopEnd;
  const std::int64_t loopLength = loopEnd - loopStart;
  TapBounds bounds{0, static_cast<std::int64_t>(voice.FrameCount), static_cast<std::int64_t>(voice.FrameCount),
                   loopStart, loopEnd, 0, false};
  // A forward loop played backwards runs out at the sample's start; its taps there read the sample.
  const bool loopsBelow = voice.LoopType == 2 || (voice.LoopType == 1 && !reverse);
  if (voice.LoopType != 0 && loopStart < loopEnd && loopEnd <= bounds.FrameCount) {
    bounds.LoopType = voice.LoopType;
    bounds.Limit = loopEnd;
    // Whether a loop from a later frame has been played round before this span is not known; the frames
    // before it are read until it wraps here.
    if (loopsBelow && loopStart == 0) bounds.LoopBelow = true;
  }
  std::uint64_t left = voice.Frames;
  std::uint32_t ramp = voice.RampLength;
  bool ended = false;

  while (left > 0) {
    st.Step = reverse ? -magnitude : magnitude;
    std::int64_t bound;
    Bound kind;
    if (!reverse) {
      bound = voice.LoopType == 0 ? static_cast<std::int64_t>(voice.FrameCount) : loopEnd;
      kind = voice.LoopType == 0 ? Bound::kEnd : voice.LoopType == 1 ? Bound::kWrap : Bound::kTurn;
    } else if (voice.LoopType == 2 && FrameOf(st.Pos) >= loopStart) {
      bound = loopStart;
      kind = Bound::kTurn;
    } else {
      bound = 0;
      kind = Bound::kEnd;
    }
    const std::uint64_t toBound = FramesToBound(st.Pos, magnitude, reverse, bound);
    std::uint64_t n = std::min(left, toBound);
    if (ramp > 0) n = std::min<std::uint64_t>(n, ramp);
    const bool hit = n == toBound;

    if (hit && kind == Bound::kEnd) {
      // The frame that reaches the end is written, but the ramp does not move on it.
      if (ramp > 0) {
        RunFrames<K, Format, Fast, Store, AddTarget, true>(st, n - 1, bounds);
        ramp -= static_cast<std::uint32_t>(n - 1);
      } else {
        RunFrames<K, Format, Fast, Store, AddTarget, false>(st, n - 1, bounds);
      }
      RunFrames<K, Format, Fast, Store, AddTarget, false>(st, 1, bounds);
      left -= n;
      ended = true;
      break;
    }
    if (ramp > 0) {
      RunFrames<K, Format, Fast, Store, AddTarget, true>(st, n, bounds);
      ramp -= static_cast<std::uint32_t>(n);
    } else {
      RunFrames<K, Format, Fast, Store, AddTarget, false>(st, n, bounds);
    }
    left -= n;
    if (!hit) continue;

    std::int64_t frame = FrameOf(st.Pos);
    const FixedPos fraction = st.Pos & 0xFFFFFFFF;
    if (kind == Bound::kWrap) {
      frame = loopStart + (frame - loopStart) % loopLength;
    } else {
      for (;;) {
        if (!reverse && frame >= loopEnd) {
          frame = 2 * loopEnd - frame;
          reverse = true;
        } else if (reverse && frame <= loopStart) {
          frame = 2 * loopStart - frame;
          reverse = false;
        } else {
          break;
        }
      }
    }
    st.Pos = AtFrame(frame) | fraction;
    if (bounds.LoopType != 0 && loopsBelow && !bounds.LoopBelow) {
      bounds.LoopBelow = true;
      bounds.Floor = loopStart;
    }
  }

  voice.Position = static_cast<std::uint32_t>(FrameOf(st.Pos));
  voice.PositionFraction = static_cast<std::uint32_t>(st.Pos & 0xFFFFFFFF);
  voice.GainLeft = static_cast<std::int64_t>(st.GainLeft);
  voice.GainRight = static_cast<std::int64_t>(st.GainRight);
  voice.RampLength = ramp;
  voice.Reverse = reverse ? 1 : 0;
  if (ended) voice.Data = nullptr;
  return static_cast<std::uint32_t>(left);
}

template <Kernel K, int Format, bool Fast>
std::uint32_t Resample(TVQ2Resample* voice) {
  if (voice->Store) {
    return voice->AddTarget ? RenderSpan<K, Format, Fast, true, true>(*voice)
                            : RenderSpan<K, Format, Fast, true, false>(*voice);
  }
  return voice->AddTarget ? RenderSpan<K, Format, Fast, false, true>(*voice)
                          : RenderSpan<K, Format, Fast, false, false>(*voice);
}

template <Kernel K>
TVQ2ResampleRoutine RoutineFor(int index) {
  static constexpr TVQ2ResampleRoutine kSlow[4] = {Resample<K, 0, false>, Resample<K, 1, false>,
                                                   Resample<K, 2, false>, Resample<K, 3, false>};
  static constexpr TVQ2ResampleRoutine kFast[4] = {Resample<K, 0, true>, Resample<K, 1, true>,
                                                   Resample<K, 2, true>, Resample<K, 3, true>};
  if ((index & 8) != 0) return nullptr;  // never called
  return (index & VQ2_ROUTINE_FAST_STEP) != 0 ? kFast[index & 3] : kSlow[index & 3];
}

}  // namespace

TVQ2ResampleRoutine Routine(Kernel kernel, int index) {
  return kernel == Kernel::kLinear  ? RoutineFor<Kernel::kLinear>(index)
         : kernel == Kernel::kCubic ? RoutineFor<Kernel::kCubic>(index)
                                    : RoutineFor<Kernel::kSinc8>(index);
}

}  // namespace vq2default::VQ2DEFAULT_ISA
