#pragma once
// Moves audio between the mixer's interleaved stereo int32 buses and one-channel float buffers, and combines
// float buffers. Called on the mixing threads: nothing here allocates, locks or keeps state.
//
// Every routine converts `frames` frames, or fewer when a buffer is shorter: it never reads or writes past
// the spans it is given. Float-to-integer results saturate to the int32 range and NaN becomes 0.
#include <cstddef>
#include <cstdint>
#include <span>

namespace sorv {

// Chooses the SSE2 forms of IntToFloatStereo and FloatToIntStereo; cleared by the "-nosse" switch.
extern bool UseSSE;

// left[i] := source[2i] x scale, right[i] := source[2i + 1] x scale. Both paths give the same values.
void IntToFloatStereo(std::span<float> left, std::span<float> right, std::span<const std::int32_t> source,
                      float scale, std::size_t frames);
// target[2i] := left[i] x scale, target[2i + 1] := right[i] x scale, stored. The SSE path truncates toward
// zero, the other rounds to nearest.
void FloatToIntStereo(std::span<std::int32_t> target, std::span<const float> left,
                      std::span<const float> right, float scale, std::size_t frames);
// target[2i] += round(left[i] x scale), likewise right; the sums wrap like the buses.
void AddFloatToIntStereo(std::span<std::int32_t> target, std::span<const float> left,
                         std::span<const float> right, float scale, std::size_t frames);
// The same additions, each one atomic, for a bus that two mixing threads write at once.
void AddFloatToIntStereoLocked(std::span<std::int32_t> target, std::span<const float> left,
                               std::span<const float> right, float scale, std::size_t frames);
// target[i] := (a[i] + b[i]) x scale.
void MixToMono(std::span<float> target, std::span<const float> a, std::span<const float> b, double scale,
               std::size_t frames);
// target[2i] := a[i], target[2i + 1] := b[i].
void InterleaveFloats(std::span<float> target, std::span<const float> a, std::span<const float> b,
                      std::size_t frames);
// target[i] += source[i] x gain.
void AddScaled(std::span<float> target, std::span<const float> source, std::size_t frames, double gain);
// Clips every value to -limit..limit.
void ClampFloat(std::span<float> buffer, std::size_t frames, double limit);
void ScaleFloat(std::span<float> buffer, std::size_t frames, float factor);

// The single-sample conversion both FloatToIntStereo paths share for their saturation, exposed for the
// routines of other units that store floats into buses.
std::int32_t SaturateRoundToInt(float value);
std::int32_t SaturateTruncateToInt(float value);

}  // namespace sorv
