#pragma once
// The interpolating resampling modes: "Linear" (2 points), "Cubic" (4) and "Sinc 8" (windowed sinc of 8
// points, with a lower cutoff where the step is above 1.0). They move positions, loops, gains and ramps
// exactly as the host's own routines do, and read only frames inside the sample: taps past a loop end come
// from the loop start (mirrored for ping-pong), taps past the sample's ends are zero.
#include "extensions/vq2_extension.h"

namespace vq2default {

enum class Kernel { kLinear, kCubic, kSinc8 };

// Fills an interpolation feature (flags 3) with the mode's name and its 32 routines, those built for SSE4.1
// where the processor has it.
void FillInterpolationFeature(Kernel kernel, TVQ2InterpolationFeature& feature);

// Routine `index` of a mode (nil where never called), in the two builds of the routines.
namespace sse2 {
TVQ2ResampleRoutine Routine(Kernel kernel, int index);
}
namespace sse41 {
TVQ2ResampleRoutine Routine(Kernel kernel, int index);
}

}  // namespace vq2default
