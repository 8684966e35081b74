/*
 * Converts between interleaved int32 stereo and separate float channels, and does arithmetic on
 * float buffers. Each span routine first cuts the frame count to what its shortest span holds,
 * then loops itself or hands raw pointers to an internal scalar or SSE loop, which checks no
 * bounds. UseSSE picks the loop for plain conversions; adding into a bus takes the rounding scalar
 * conversion whatever its value.
 */
#include "tracker/engine/sample_conversions.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace sorv {

bool UseSSE = true;

namespace {

// INT32_MAX has no exact float, but 2^31 has. The largest float below it is 2147483520, so a value
// that passes the comparison fits an int32.
constexpr float kTwoPow31 = 2147483648.0f;

// Callers chain this over all their spans and pass size() / 2 for interleaved ones: 7 values count
// as 3 frames, and the odd value stays untouched.
std::size_t Fit(std::size_t frames, std::size_t available) {
  return std::min(frames, available);
}

// Bus sums are not checked for overflow: they wrap, as the 32-bit adds of the mixer always did.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  // Signed overflow is undefined, so the sum is formed unsigned and cast back: 2147483647 + 1
  // gives -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void IntToFloatScalar(float* left, float* right, const std::int32_t* source, float scale, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    left[i] = static_cast<float>(source[2 * i]) * scale;
    right[i] = static_cast<float>(source[2 * i + 1]) * scale;
  }
}

void IntToFloatSSE(float* left, float* right, const std::int32_t* source, float scale, std::size_t n) {
  std::size_t i = 0;
  // An odd frame goes first through the scalar loop, leaving an even count. With n = 5, frame 0 is
  // scalar and the loop takes frames 1-2 and 3-4, never loading past the end.
  if (n % 2 != 0) {
    IntToFloatScalar(left, right, source, scale, 1);
    i = 1;
  }
  const __m128 factor = _mm_set1_ps(scale);
  for (; i < n; i += 2) {
    const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 2 * i));
    const __m128 values = _mm_mul_ps(_mm_cvtepi32_ps(pair), factor);  // l0 r0 l1 r1
    // Gathers lanes 0 and 2 (l0 l1) in the low half, and the next line lanes 1 and 3 (r0 r1). Only
    // that low half is stored, so just two floats per channel are written.
    const __m128 lefts = _mm_shuffle_ps(values, values, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 rights = _mm_shuffle_ps(values, values, _MM_SHUFFLE(3, 1, 3, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(left + i), _mm_castps_si128(lefts));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(right + i), _mm_castps_si128(rights));
  }
}

// Truncating conversion of four lanes with the same saturation as SaturateTruncateToInt: cvttps2dq yields
// 0x80000000 for NaN and for values out of range; flipping it where the value is 2^31 or more gives
// INT32_MAX, and the ordered mask turns NaN into 0.
__m128i TruncateSaturated(__m128 values) {
  // The mask is all ones where true: 0x80000000 xor 0xFFFFFFFF is 0x7FFFFFFF. Values of -2^31 or
  // less are not flipped and keep 0x80000000, which is INT32_MIN.
  const __m128i too_large = _mm_castps_si128(_mm_cmpge_ps(values, _mm_set1_ps(kTwoPow31)));
  const __m128i ordered = _mm_castps_si128(_mm_cmpord_ps(values, values));
  const __m128i truncated = _mm_xor_si128(_mm_cvttps_epi32(values), too_large);
  return _mm_and_si128(truncated, ordered);
}

void FloatToIntScalar(std::int32_t* target, const float* left, const float* right, float scale,
                      std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    target[2 * i] = SaturateRoundToInt(left[i] * scale);
    target[2 * i + 1] = SaturateRoundToInt(right[i] * scale);
  }
}

void FloatToIntSSE(std::int32_t* target, const float* left, const float* right, float scale, std::size_t n) {
  const __m128 factor = _mm_set1_ps(scale);
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128 lefts = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left + i)));
    const __m128 rights = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(right + i)));
    const __m128 values = _mm_mul_ps(_mm_unpacklo_ps(lefts, rights), factor);  // l0 r0 l1 r1
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 2 * i), TruncateSaturated(values));
  }
  // The odd last frame truncates like the lanes above. The rounding conversion here would make 1.7
  // a 2 in this frame but a 1 in the others.
  if (i < n) {
    target[2 * i] = SaturateTruncateToInt(left[i] * scale);
    target[2 * i + 1] = SaturateTruncateToInt(right[i] * scale);
  }
}

}  // namespace

std::int32_t SaturateRoundToInt(float value) {
  // NaN fails both comparisons below, so it needs its own test before the conversion, whose result
  // for NaN or out-of-range values is not defined.
  if (std::isnan(value)) return 0;
  if (value >= kTwoPow31) return std::numeric_limits<std::int32_t>::max();
  if (value <= -kTwoPow31) return std::numeric_limits<std::int32_t>::min();
  // lrintf follows the current rounding mode; by default ties go to the even integer, so 2.5 gives
  // 2 and 3.5 gives 4.
  return static_cast<std::int32_t>(std::lrintf(value));
}

std::int32_t SaturateTruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= kTwoPow31) return std::numeric_limits<std::int32_t>::max();
  if (value <= -kTwoPow31) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

void IntToFloatStereo(std::span<float> left, std::span<float> right, std::span<const std::int32_t> source,
                      float scale, std::size_t frames) {
  const std::size_t n = Fit(Fit(Fit(frames, left.size()), right.size()), source.size() / 2);
  if (n == 0) return;
  if (UseSSE) {
    IntToFloatSSE(left.data(), right.data(), source.data(), scale, n);
  } else {
    IntToFloatScalar(left.data(), right.data(), source.data(), scale, n);
  }
}

void FloatToIntStereo(std::span<std::int32_t> target, std::span<const float> left,
                      std::span<const float> right, float scale, std::size_t frames) {
  const std::size_t n = Fit(Fit(Fit(frames, left.size()), right.size()), target.size() / 2);
  if (n == 0) return;
  // UseSSE is read once per call, so one call never mixes the two roundings.
  if (UseSSE) {
    FloatToIntSSE(target.data(), left.data(), right.data(), scale, n);
  } else {
    FloatToIntScalar(target.data(), left.data(), right.data(), scale, n);
  }
}

void AddFloatToIntStereo(std::span<std::int32_t> target, std::span<const float> left,
                         std::span<const float> right, float scale, std::size_t frames) {
  const std::size_t n = Fit(Fit(Fit(frames, left.size()), right.size()), target.size() / 2);
  for (std::size_t i = 0; i < n; ++i) {
    target[2 * i] = WrappingAdd(target[2 * i], SaturateRoundToInt(left[i] * scale));
    target[2 * i + 1] = WrappingAdd(target[2 * i + 1], SaturateRoundToInt(right[i] * scale));
  }
}

void AddFloatToIntStereoLocked(std::span<std::int32_t> target, std::span<const float> left,
                               std::span<const float> right, float scale, std::size_t frames) {
  const std::size_t n = Fit(Fit(Fit(frames, left.size()), right.size()), target.size() / 2);
  for (std::size_t i = 0; i < n; ++i) {
    // Atomic adds on signed integers wrap by definition.
    std::atomic_ref<std::int32_t>(target[2 * i]).fetch_add(SaturateRoundToInt(left[i] * scale));
    // Left and right are separate atomic operations: no addition is lost, but another thread can
    // see a frame with only its left value added.
    std::atomic_ref<std::int32_t>(target[2 * i + 1]).fetch_add(SaturateRoundToInt(right[i] * scale));
  }
}

void MixToMono(std::span<float> target, std::span<const float> a, std::span<const float> b, double scale,
               std::size_t frames) {
  const std::size_t n = Fit(Fit(Fit(frames, target.size()), a.size()), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Summing and scaling in double leaves one rounding to float, at the end.
    target[i] = static_cast<float>((static_cast<double>(a[i]) + b[i]) * scale);
  }
}

void InterleaveFloats(std::span<float> target, std::span<const float> a, std::span<const float> b,
                      std::size_t frames) {
  const std::size_t n = Fit(Fit(Fit(frames, target.size() / 2), a.size()), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The target must not overlap a or b: frame 0 already writes target[1], which would replace an
    // a[1] not yet read.
    target[2 * i] = a[i];
    target[2 * i + 1] = b[i];
  }
}

void AddScaled(std::span<float> target, std::span<const float> source, std::size_t frames, double gain) {
  const std::size_t n = Fit(Fit(frames, target.size()), source.size());
  // The double gain lifts product and sum to double, so only the stored result is rounded to
  // float.
  for (std::size_t i = 0; i < n; ++i) target[i] = static_cast<float>(target[i] + source[i] * gain);
}

void ClampFloat(std::span<float> buffer, std::size_t frames, double limit) {
  const std::size_t n = Fit(frames, buffer.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double v = buffer[i];
    // Clips without a branch, for a limit of zero or more. With limit 1, 1.5 gives 0.5 x (2.5 -
    // 0.5) = 1, and 0.25 gives 0.5 x (1.25 - 0.75) = 0.25.
    buffer[i] = static_cast<float>(0.5 * (std::abs(v + limit) - std::abs(v - limit)));
  }
}

void ScaleFloat(std::span<float> buffer, std::size_t frames, float factor) {
  const std::size_t n = Fit(frames, buffer.size());
  for (std::size_t i = 0; i < n; ++i) buffer[i] *= factor;
}

}  // namespace sorv
