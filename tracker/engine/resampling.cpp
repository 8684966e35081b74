#include "tracker/engine/resampling.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "tracker/song/audio_lock.h"

namespace sorv {

std::array<TInterpolationMode, kMaxInterpolationModes> InterpolationModes{};
std::uint8_t InterpolationModeCount = 1;
std::uint8_t InterpolationMode = 1;
TResampleRoutines ResampleRoutines{};
TResampleRoutines PlainResampleRoutines{};
bool ResampleWithAVX2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

namespace {

// Positions are signed 32.32 fixed point: integer frame in the high half.
using FixedPos = std::int64_t;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

constexpr std::int64_t FrameOf(FixedPos pos) {
  return pos >> 32;
}
constexpr FixedPos AtFrame(std::int64_t frame) {
  return static_cast<FixedPos>(static_cast<std::uint64_t>(frame) << 32);
}

template <int Format>
struct SampleReader {
  static constexpr bool kStereo = (Format & 1) != 0;
  static constexpr bool kWide = (Format & 2) != 0;

  static std::int32_t At(const std::uint8_t* data, std::int64_t index) {
    if constexpr (kWide) {
      std::int16_t s;
      std::memcpy(&s, data + index * 2, sizeof s);
      return s;
    } else {
      return static_cast<std::int8_t>(data[index]);
    }
  }
  // The bus value of one sample at the integer part of a gain. 16-bit samples are scaled down by 8 bits so
  // that a sample and its 8-bit reduction give the same level; the bus wraps on overflow.
  static std::int32_t Scale(std::int32_t s, std::int32_t gain) {
    const std::int64_t product = static_cast<std::int64_t>(s) * gain;
    if constexpr (kWide) {
      return static_cast<std::int32_t>(product >> 8);
    } else {
      return static_cast<std::int32_t>(product);
    }
  }
};

inline void Accumulate(std::int32_t& bus, std::int32_t v) {
  bus = static_cast<std::int32_t>(static_cast<std::uint32_t>(bus) + static_cast<std::uint32_t>(v));
}

// Working copy of the voice's moving state for one call.
struct RunState {
  const std::uint8_t* Data;
  FixedPos Pos;
  std::int64_t Step;  // signed: negative while playing backwards
  std::uint64_t GainLeft;
  std::uint64_t GainRight;
  std::uint64_t DeltaLeft;  // ramp step as a modular increment
  std::uint64_t DeltaRight;
  std::int32_t* Track;
  std::int32_t* Target;
};

// n frames without a single test: write, advance, ramp. One frame at a time; the tail of the paired loop.
template <int Format, bool Store, bool AddTarget, bool Ramp>
void RunFramesOneByOne(RunState& st, std::uint64_t n) {
  using R = SampleReader<Format>;
  const std::uint8_t* data = st.Data;
  FixedPos pos = st.Pos;
  const std::int64_t step = st.Step;
  std::uint64_t gl = st.GainLeft;
  std::uint64_t gr = st.GainRight;
  const std::uint64_t dl = st.DeltaLeft;
  const std::uint64_t dr = st.DeltaRight;
  std::int32_t* track = st.Track;
  std::int32_t* target = st.Target;
  std::int32_t gainL = FixedInteger(static_cast<std::int64_t>(gl));
  std::int32_t gainR = FixedInteger(static_cast<std::int64_t>(gr));
  for (std::uint64_t k = 0; k < n; ++k) {
    const std::int64_t frame = FrameOf(pos);
    std::int32_t left;
    std::int32_t right;
    if constexpr (R::kStereo) {
      left = R::Scale(R::At(data, frame * 2), gainL);
      right = R::Scale(R::At(data, frame * 2 + 1), gainR);
    } else {
      const std::int32_t s = R::At(data, frame);
      left = R::Scale(s, gainL);
      right = R::Scale(s, gainR);
    }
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
    pos = static_cast<FixedPos>(static_cast<std::uint64_t>(pos) + static_cast<std::uint64_t>(step));
    if constexpr (Ramp) {
      gl += dl;
      gr += dr;
      gainL = FixedInteger(static_cast<std::int64_t>(gl));
      gainR = FixedInteger(static_cast<std::int64_t>(gr));
    }
  }
  st.Pos = pos;
  st.GainLeft = gl;
  st.GainRight = gr;
  st.Track = track;
  st.Target = target;
}

// Two frames per vector: [left 0, right 0, left 1, right 1]. The samples sit in the low halves of the two
// 64-bit lanes, and so do the gains, so that one unsigned 32 x 32 multiply gives each product; its low 32
// bits are the signed product's, as the bus wants them.
inline __m128i Interleave(__m128i left, __m128i right) {
  const __m128i low = _mm_set1_epi64x(0xFFFFFFFF);
  return _mm_or_si128(_mm_and_si128(left, low), _mm_slli_epi64(right, 32));
}

// The bus values of a frame pair. 16-bit: (s x g) >> 8 taken as 32 bits is s x (g >> 8) + (s x (g & 255)) >>
// 8, and the second product is small enough to be exact in 32 bits.
template <bool Wide>
inline __m128i Scale2(__m128i left_samples, __m128i right_samples, __m128i gain_left, __m128i gain_right) {
  if constexpr (Wide) {
    const __m128i byte = _mm_set1_epi64x(0xFF);
    const __m128i high = Interleave(_mm_mul_epu32(left_samples, _mm_srai_epi32(gain_left, 8)),
                                    _mm_mul_epu32(right_samples, _mm_srai_epi32(gain_right, 8)));
    const __m128i low = Interleave(_mm_mul_epu32(left_samples, _mm_and_si128(gain_left, byte)),
                                   _mm_mul_epu32(right_samples, _mm_and_si128(gain_right, byte)));
    return _mm_add_epi32(high, _mm_srai_epi32(low, 8));
  } else {
    return Interleave(_mm_mul_epu32(left_samples, gain_left), _mm_mul_epu32(right_samples, gain_right));
  }
}

inline __m128i Pair(std::int32_t first, std::int32_t second) {
  return _mm_unpacklo_epi64(_mm_cvtsi32_si128(first), _mm_cvtsi32_si128(second));
}

template <int Format, bool Store, bool AddTarget, bool Ramp>
void RunFramePairs(RunState& st, std::uint64_t n) {
  using R = SampleReader<Format>;
  const std::uint64_t pairs = n / 2;
  if (pairs > 0) {
    const std::uint8_t* data = st.Data;
    FixedPos pos = st.Pos;
    const std::int64_t step = st.Step;
    std::int32_t* track = st.Track;
    std::int32_t* target = st.Target;
    // Ramp: the gains of the pair's frames in the two 64-bit lanes, a step of two frames apart.
    __m128i gl = _mm_set_epi64x(static_cast<std::int64_t>(st.GainLeft + st.DeltaLeft),
                                static_cast<std::int64_t>(st.GainLeft));
    __m128i gr = _mm_set_epi64x(static_cast<std::int64_t>(st.GainRight + st.DeltaRight),
                                static_cast<std::int64_t>(st.GainRight));
    const __m128i dl = _mm_set1_epi64x(static_cast<std::int64_t>(2 * st.DeltaLeft));
    const __m128i dr = _mm_set1_epi64x(static_cast<std::int64_t>(2 * st.DeltaRight));
    // Without a ramp the integer parts of the gains stay as they are.
    const __m128i fixed_left = _mm_srli_epi64(_mm_set1_epi64x(static_cast<std::int64_t>(st.GainLeft)), 32);
    const __m128i fixed_right = _mm_srli_epi64(_mm_set1_epi64x(static_cast<std::int64_t>(st.GainRight)), 32);
    for (std::uint64_t k = 0; k < pairs; ++k) {
      const std::int64_t f0 = FrameOf(pos);
      pos = static_cast<FixedPos>(static_cast<std::uint64_t>(pos) + static_cast<std::uint64_t>(step));
      const std::int64_t f1 = FrameOf(pos);
      pos = static_cast<FixedPos>(static_cast<std::uint64_t>(pos) + static_cast<std::uint64_t>(step));
      __m128i left_samples;
      __m128i right_samples;
      if constexpr (R::kStereo) {
        left_samples = Pair(R::At(data, f0 * 2), R::At(data, f1 * 2));
        right_samples = Pair(R::At(data, f0 * 2 + 1), R::At(data, f1 * 2 + 1));
      } else {
        left_samples = Pair(R::At(data, f0), R::At(data, f1));
        right_samples = left_samples;
      }
      __m128i values;
      if constexpr (Ramp) {
        values =
            Scale2<R::kWide>(left_samples, right_samples, _mm_srli_epi64(gl, 32), _mm_srli_epi64(gr, 32));
        gl = _mm_add_epi64(gl, dl);
        gr = _mm_add_epi64(gr, dr);
      } else {
        values = Scale2<R::kWide>(left_samples, right_samples, fixed_left, fixed_right);
      }
      auto* track_pair = reinterpret_cast<__m128i*>(track);
      auto* target_pair = reinterpret_cast<__m128i*>(target);
      if constexpr (Store) {
        _mm_storeu_si128(track_pair, values);
      } else {
        _mm_storeu_si128(track_pair, _mm_add_epi32(_mm_loadu_si128(track_pair), values));
      }
      if constexpr (AddTarget) {
        _mm_storeu_si128(target_pair, _mm_add_epi32(_mm_loadu_si128(target_pair), values));
      }
      track += 4;
      if constexpr (AddTarget) target += 4;
    }
    st.Pos = pos;
    if constexpr (Ramp) {
      st.GainLeft = static_cast<std::uint64_t>(_mm_cvtsi128_si64(gl));
      st.GainRight = static_cast<std::uint64_t>(_mm_cvtsi128_si64(gr));
    }
    st.Track = track;
    st.Target = target;
  }
  if (n & 1) RunFramesOneByOne<Format, Store, AddTarget, Ramp>(st, 1);
}

// Four frames per 256-bit vector, on processors with AVX2: [left 0, right 0, ... left 3, right 3].
#define SORV_AVX2 __attribute__((target("avx2")))

// The four frames' samples as eight 32-bit lanes, left and right (a mono sample twice).
template <int Format>
SORV_AVX2 inline __m256i QuadSamples(const std::uint8_t* data, std::int64_t f0, std::int64_t f1,
                                     std::int64_t f2, std::int64_t f3) {
  using R = SampleReader<Format>;
  if constexpr (R::kStereo) {
    // One frame is 2 or 4 bytes: both channels in one load, widened with their sign.
    if constexpr (R::kWide) {
      std::uint32_t w[4];
      std::memcpy(&w[0], data + f0 * 4, 4);
      std::memcpy(&w[1], data + f1 * 4, 4);
      std::memcpy(&w[2], data + f2 * 4, 4);
      std::memcpy(&w[3], data + f3 * 4, 4);
      const __m128i packed = _mm_set_epi32(static_cast<int>(w[3]), static_cast<int>(w[2]),
                                           static_cast<int>(w[1]), static_cast<int>(w[0]));
      return _mm256_cvtepi16_epi32(packed);
    } else {
      std::uint16_t w[4];
      std::memcpy(&w[0], data + f0 * 2, 2);
      std::memcpy(&w[1], data + f1 * 2, 2);
      std::memcpy(&w[2], data + f2 * 2, 2);
      std::memcpy(&w[3], data + f3 * 2, 2);
      const __m128i packed = _mm_set_epi16(0, 0, 0, 0, static_cast<short>(w[3]), static_cast<short>(w[2]),
                                           static_cast<short>(w[1]), static_cast<short>(w[0]));
      return _mm256_cvtepi8_epi32(packed);
    }
  } else {
    const __m128i four = _mm_set_epi32(R::At(data, f3), R::At(data, f2), R::At(data, f1), R::At(data, f0));
    return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(four),
                                       _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
  }
}

// The bus values, as Scale2 has them.
template <bool Wide>
SORV_AVX2 inline __m256i Scale4(__m256i samples, __m256i gains) {
  if constexpr (Wide) {
    const __m256i high = _mm256_mullo_epi32(samples, _mm256_srai_epi32(gains, 8));
    const __m256i low = _mm256_mullo_epi32(samples, _mm256_and_si256(gains, _mm256_set1_epi32(0xFF)));
    return _mm256_add_epi32(high, _mm256_srai_epi32(low, 8));
  } else {
    return _mm256_mullo_epi32(samples, gains);
  }
}

// The 32.32 gains of four frames in the four 64-bit lanes.
SORV_AVX2 inline __m256i QuadGains(std::uint64_t gain, std::uint64_t delta) {
  return _mm256_set_epi64x(static_cast<std::int64_t>(gain + 3 * delta),
                           static_cast<std::int64_t>(gain + 2 * delta),
                           static_cast<std::int64_t>(gain + delta), static_cast<std::int64_t>(gain));
}

// The integer parts of four frames' gains, interleaved left and right.
SORV_AVX2 inline __m256i IntegerParts(__m256i left, __m256i right) {
  const __m256i high_halves = _mm256_set1_epi64x(static_cast<std::int64_t>(0xFFFFFFFF00000000ull));
  return _mm256_or_si256(_mm256_srli_epi64(left, 32), _mm256_and_si256(right, high_halves));
}

template <int Format, bool Store, bool AddTarget, bool Ramp>
SORV_AVX2 void RunFrameQuads(RunState& st, std::uint64_t quads) {
  using R = SampleReader<Format>;
  const std::uint8_t* data = st.Data;
  FixedPos pos = st.Pos;
  const std::uint64_t step = static_cast<std::uint64_t>(st.Step);
  std::int32_t* track = st.Track;
  std::int32_t* target = st.Target;
  // Ramp: each frame's 32.32 gains in four 64-bit lanes, four frames apart from one quad to the next.
  __m256i gl = QuadGains(st.GainLeft, st.DeltaLeft);
  __m256i gr = QuadGains(st.GainRight, st.DeltaRight);
  const __m256i dl = _mm256_set1_epi64x(static_cast<std::int64_t>(4 * st.DeltaLeft));
  const __m256i dr = _mm256_set1_epi64x(static_cast<std::int64_t>(4 * st.DeltaRight));
  const __m256i fixed_gains = _mm256_set_epi32(FixedInteger(static_cast<std::int64_t>(st.GainRight)),
                                               FixedInteger(static_cast<std::int64_t>(st.GainLeft)),
                                               FixedInteger(static_cast<std::int64_t>(st.GainRight)),
                                               FixedInteger(static_cast<std::int64_t>(st.GainLeft)),
                                               FixedInteger(static_cast<std::int64_t>(st.GainRight)),
                                               FixedInteger(static_cast<std::int64_t>(st.GainLeft)),
                                               FixedInteger(static_cast<std::int64_t>(st.GainRight)),
                                               FixedInteger(static_cast<std::int64_t>(st.GainLeft)));
  for (std::uint64_t q = 0; q < quads; ++q) {
    const auto p = static_cast<std::uint64_t>(pos);
    const std::int64_t f0 = FrameOf(static_cast<FixedPos>(p));
    const std::int64_t f1 = FrameOf(static_cast<FixedPos>(p + step));
    const std::int64_t f2 = FrameOf(static_cast<FixedPos>(p + 2 * step));
    const std::int64_t f3 = FrameOf(static_cast<FixedPos>(p + 3 * step));
    pos = static_cast<FixedPos>(p + 4 * step);
    const __m256i samples = QuadSamples<Format>(data, f0, f1, f2, f3);
    __m256i values;
    if constexpr (Ramp) {
      values = Scale4<R::kWide>(samples, IntegerParts(gl, gr));
      gl = _mm256_add_epi64(gl, dl);
      gr = _mm256_add_epi64(gr, dr);
    } else {
      values = Scale4<R::kWide>(samples, fixed_gains);
    }
    auto* track_quad = reinterpret_cast<__m256i*>(track);
    if constexpr (Store) {
      _mm256_storeu_si256(track_quad, values);
    } else {
      _mm256_storeu_si256(track_quad, _mm256_add_epi32(_mm256_loadu_si256(track_quad), values));
    }
    track += 8;
    if constexpr (AddTarget) {
      auto* target_quad = reinterpret_cast<__m256i*>(target);
      _mm256_storeu_si256(target_quad, _mm256_add_epi32(_mm256_loadu_si256(target_quad), values));
      target += 8;
    }
  }
  st.Pos = pos;
  if constexpr (Ramp) {
    st.GainLeft = static_cast<std::uint64_t>(_mm256_extract_epi64(gl, 0));
    st.GainRight = static_cast<std::uint64_t>(_mm256_extract_epi64(gr, 0));
  }
  st.Track = track;
  st.Target = target;
}

template <int Format, bool Store, bool AddTarget, bool Ramp>
void RunFrames(RunState& st, std::uint64_t n) {
  if (n >= 4 && ResampleWithAVX2) {
    RunFrameQuads<Format, Store, AddTarget, Ramp>(st, n / 4);
    n %= 4;
  }
  RunFramePairs<Format, Store, AddTarget, Ramp>(st, n);
}

// Frames until (and including) the one whose advance reaches the bound: forward, a frame at or beyond
// `bound`; backward, a frame at or before it.
std::uint64_t FramesToBound(FixedPos pos, std::int64_t magnitude, bool reverse, std::int64_t bound) {
  if (!reverse) {
    const FixedPos limit = AtFrame(bound);
    if (pos >= limit) return 1;
    if (magnitude == 0) return kNever;
    return (static_cast<std::uint64_t>(limit - pos) + static_cast<std::uint64_t>(magnitude) - 1) /
           static_cast<std::uint64_t>(magnitude);
  }
  const FixedPos limit = AtFrame(bound + 1);  // frames at or before `bound` lie below this
  if (pos < limit) return 1;
  if (magnitude == 0) return kNever;
  return static_cast<std::uint64_t>(pos - limit) / static_cast<std::uint64_t>(magnitude) + 1;
}

enum class Bound { kEnd, kWrap, kTurn };

template <int Format, bool Store, bool AddTarget>
std::uint32_t RenderSpan(TVoice& voice, const TResampleSpan& span) {
  RunState st;
  st.Data = static_cast<const std::uint8_t*>(voice.Data);
  if (static_cast<std::int32_t>(voice.Position) < 0 || voice.Position > span.FrameCount) {
    voice.Position = 0;
    voice.PositionFraction = 0;
  }
  st.Pos = AtFrame(voice.Position) | voice.PositionFraction;
  const std::int64_t magnitude = AtFrame(voice.StepInteger) | voice.StepFraction;
  bool reverse = (voice.Flags & kVoiceReverse) != 0;
  st.GainLeft = static_cast<std::uint64_t>(voice.GainLeft);
  st.GainRight = static_cast<std::uint64_t>(voice.GainRight);
  const std::uint64_t stepL = static_cast<std::uint64_t>(voice.RampStepLeft);
  const std::uint64_t stepR = static_cast<std::uint64_t>(voice.RampStepRight);
  st.DeltaLeft = voice.RampDownLeft ? 0 - stepL : stepL;
  st.DeltaRight = voice.RampDownRight ? 0 - stepR : stepR;
  st.Track = span.Track;
  st.Target = span.Target;

  const std::int64_t loopStart = span.LoopStart;
  const std::int64_t loopEnd = span.LoopEnd;
  const std::int64_t loopLength = loopEnd - loopStart;
  std::uint64_t left = span.Frames;
  std::uint32_t ramp = voice.RampLength;
  bool ended = false;

  while (left > 0) {
    st.Step = reverse ? -magnitude : magnitude;
    std::int64_t bound;
    Bound kind;
    if (!reverse) {
      bound = span.LoopType == kLoopNone ? static_cast<std::int64_t>(span.FrameCount) : loopEnd;
      kind = span.LoopType == kLoopNone      ? Bound::kEnd
             : span.LoopType == kLoopForward ? Bound::kWrap
                                             : Bound::kTurn;
    } else if (span.LoopType == kLoopPingPong && FrameOf(st.Pos) >= loopStart) {
      bound = loopStart;
      kind = Bound::kTurn;
    } else {
      // Backwards, a forward loop and the part before a ping-pong loop run out at frame 0.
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
        RunFrames<Format, Store, AddTarget, true>(st, n - 1);
        ramp -= static_cast<std::uint32_t>(n - 1);
      } else {
        RunFrames<Format, Store, AddTarget, false>(st, n - 1);
      }
      RunFrames<Format, Store, AddTarget, false>(st, 1);
      left -= n;
      ended = true;
      break;
    }
    if (ramp > 0) {
      RunFrames<Format, Store, AddTarget, true>(st, n);
      ramp -= static_cast<std::uint32_t>(n);
    } else {
      RunFrames<Format, Store, AddTarget, false>(st, n);
    }
    left -= n;
    if (!hit) continue;

    std::int64_t frame = FrameOf(st.Pos);
    const FixedPos fraction = st.Pos & 0xFFFFFFFF;
    if (kind == Bound::kWrap) {
      // A step longer than the loop would otherwise leave the position past the loop, and past the data.
      frame = loopStart + (frame - loopStart) % loopLength;
    } else {
      // Mirrored on the integer frame (the fraction runs on), folded again while a long step overshoots.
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
  voice.GainLeft = static_cast<Fixed32_32>(st.GainLeft);
  voice.GainRight = static_cast<Fixed32_32>(st.GainRight);
  voice.RampLength = ramp;
  voice.Flags =
      static_cast<std::uint8_t>(reverse ? voice.Flags | kVoiceReverse : voice.Flags & ~kVoiceReverse);
  if (ended) voice.Data = nullptr;
  return static_cast<std::uint32_t>(left);
}

template <int Format>
std::uint32_t ResampleNearest(TVoice& voice, const TResampleSpan& span) {
  if (span.Store) {
    return span.AddTarget ? RenderSpan<Format, true, true>(voice, span)
                          : RenderSpan<Format, true, false>(voice, span);
  }
  return span.AddTarget ? RenderSpan<Format, false, true>(voice, span)
                        : RenderSpan<Format, false, false>(voice, span);
}

constexpr std::array<TResampleRoutine, 4> kNearestByFormat{ResampleNearest<0>, ResampleNearest<1>,
                                                           ResampleNearest<2>, ResampleNearest<3>};

}  // namespace

void InitResampling() {
  InterpolationModes = {};
  TInterpolationMode& plain = InterpolationModes[0];
  plain.Flags = kModeForPlayback | kModeForExport;
  plain.Name.Assign("No interpolation");
  // Without self-modifying code the second thread's set can be the same functions.
  for (int i = 0; i < kResampleRoutineSlots; ++i) plain.Routines[i] = kNearestByFormat[i % 4];
  PlainResampleRoutines = plain.Routines;
  ResampleRoutines = plain.Routines;
  InterpolationModeCount = 1;
}

void SelectInterpolation() {
  AudioLockGuard lock;
  if (InterpolationMode >= InterpolationModeCount) InterpolationMode = 0;
  ResampleRoutines = InterpolationModes[InterpolationMode].Routines;
}

bool AddInterpolationMode(std::int32_t flags, std::string_view name, const TResampleRoutines& routines) {
  if (InterpolationModeCount >= kMaxInterpolationModes) return false;
  TInterpolationMode& mode = InterpolationModes[InterpolationModeCount];
  mode = {};
  mode.Flags = flags;
  mode.Name.Assign(name);
  mode.Routines = routines;
  ++InterpolationModeCount;
  return true;
}

}  // namespace sorv
