#include "extensions/default/interpolation.h"

#include <cstring>

#define VQ2DEFAULT_ISA sse2
#include "extensions/default/interpolation_routines.h"
#undef VQ2DEFAULT_ISA

namespace vq2default {
namespace {

bool HasSse41() {
#ifdef VQ2DEFAULT_SSE2_ONLY
  return false;  // a build for the tests, which hold the SSE2 routines to the others
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.1") != 0;
#endif
}

}  // namespace

void FillInterpolationFeature(Kernel kernel, TVQ2InterpolationFeature& feature) {
  feature = {};
  feature.Type = VQ2_FEATURE_INTERPOLATION;
  feature.Flags = VQ2_MODE_FOR_PLAYBACK | VQ2_MODE_FOR_EXPORT;
  const char* name = kernel == Kernel::kLinear ? "Linear" : kernel == Kernel::kCubic ? "Cubic" : "Sinc 8";
  std::strncpy(feature.Name, name, sizeof feature.Name - 1);
  // The routines keep no state between calls, so both mixing threads share them.
  const bool sse41 = HasSse41();
  for (int i = 0; i < VQ2_RESAMPLE_ROUTINES; ++i)
    feature.Routines[i] = sse41 ? sse41::Routine(kernel, i) : sse2::Routine(kernel, i);
}

}  // namespace vq2default
