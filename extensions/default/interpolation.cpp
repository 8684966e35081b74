#include "extensions/default/interpolation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include <emmintrin.h>

namespace vq2default {
namespace {

using FixedPos = std::int64_t;  // 32.32: frame in the high half
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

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
  std::int64_t Limit;  // taps at or beyond it are remapped or zero
  std::int64_t FrameCount;
  std::int64_t LoopStart;
  std::int64_t LoopEnd;
  std::uint8_t LoopType;  // loop for the taps; 0 when the loop is not usable
};

// The frame a tap reads, or -1 for a zero. The position's own frame is always read as it stands (a ping-pong
// turn can leave the position on the loop end), and a voice that starts beyond the loop end reads the sample
// as it is until it wraps.
inline std::int64_t TapFrame(std::int64_t k, std::int64_t frame, const TapBounds& b) {
  if (k < 0) return -1;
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

template <Kernel K, int Format, bool Fast>
struct Interpolator {
  using Shape = KernelShape<K>;
  using S = Sample<Format>;

  // The kernel over taps stored as 16-bit values (possibly unaligned). The weights of a row sum to at
  // most 1.5 in magnitude, so 16-bit samples stay within 32 bits.
  static std::int32_t Weighted(const std::uint8_t* taps, std::uint32_t fraction) {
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

  // The interpolated samples of both channels at the position (a mono sample gives the same to both), in
  // sample units.
  static void Frame(const std::uint8_t* data, FixedPos pos, const TapBounds& b, std::int32_t& left,
                    std::int32_t& right) {
    constexpr int kChannels = S::kChannels;
    const std::int64_t frame = FrameOf(pos);
    const auto fraction = static_cast<std::uint32_t>(pos & 0xFFFFFFFF);
    alignas(16) std::int16_t taps[kChannels][8];
    const std::int64_t first = frame + Shape::kFirst;
    const bool direct = first >= 0 && first + Shape::kTaps <= b.Limit;
    std::int32_t out[kChannels];
    if constexpr (K != Kernel::kLinear && Format == 0) {
      // 8-bit mono: the consecutive bytes widened with their sign.
      if (direct) [[likely]] {
        __m128i bytes;
        if constexpr (Shape::kTaps == 8) {
          bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + first));
        } else {
          std::int32_t word;
          std::memcpy(&word, data + first, 4);
          bytes = _mm_cvtsi32_si128(word);
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(taps[0]),
                        _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8));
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
  for (std::uint64_t k = 0; k < n; ++k) {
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
  TapBounds bounds{static_cast<std::int64_t>(voice.FrameCount), static_cast<std::int64_t>(voice.FrameCount),
                   loopStart, loopEnd, 0};
  if (voice.LoopType != 0 && loopStart < loopEnd && loopEnd <= bounds.FrameCount) {
    bounds.LoopType = voice.LoopType;
    bounds.Limit = loopEnd;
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

void FillInterpolationFeature(Kernel kernel, TVQ2InterpolationFeature& feature) {
  feature = {};
  feature.Type = VQ2_FEATURE_INTERPOLATION;
  feature.Flags = VQ2_MODE_FOR_PLAYBACK | VQ2_MODE_FOR_EXPORT;
  const char* name = kernel == Kernel::kLinear ? "Linear" : kernel == Kernel::kCubic ? "Cubic" : "Sinc 8";
  std::strncpy(feature.Name, name, sizeof feature.Name - 1);
  // The routines keep no state between calls, so both mixing threads share them.
  for (int i = 0; i < VQ2_RESAMPLE_ROUTINES; ++i) {
    feature.Routines[i] = kernel == Kernel::kLinear  ? RoutineFor<Kernel::kLinear>(i)
                          : kernel == Kernel::kCubic ? RoutineFor<Kernel::kCubic>(i)
                                                     : RoutineFor<Kernel::kSinc8>(i);
  }
}

}  // namespace vq2default
