// DEFAULT.vqx: the extension the program needs to start. It brings the interpolating resampling modes
// and the WAV export format.
#include <cstring>

#include "extensions/default/interpolation.h"
#include "extensions/default/wave_export.h"
#include "extensions/vq2_extension.h"

namespace {

constexpr int kFeatureCount = 4;

struct FeatureList {
  TVQ2FeatureList Head;
  TVQ2Feature Entries[kFeatureCount];
};
static_assert(offsetof(FeatureList, Entries) == VQ2_FEATURE_LIST_HEAD_SIZE);

FeatureList features;

const TVQ2FeatureList* BuildFeatures() {
  features = {};
  features.Head.LastIndex = kFeatureCount - 1;
  // "Linear" first: it becomes mode 1, the playback default.
  vq2default::FillInterpolationFeature(vq2default::Kernel::kLinear, features.Entries[0].Interpolation);
  vq2default::FillInterpolationFeature(vq2default::Kernel::kCubic, features.Entries[1].Interpolation);
  vq2default::FillInterpolationFeature(vq2default::Kernel::kSinc8, features.Entries[2].Interpolation);
  vq2default::FillWaveExportFeature(features.Entries[3].ExportFormat);
  return &features.Head;
}

}  // namespace

extern "C" VQ2_EXPORT void VQ2Initialize(char* name, int32_t /*language*/, void* /*instance*/,
                                         const TVQ2FeatureList** list) {
  std::strncpy(name, "Default", VQ2_NAME_SIZE - 1);
  *list = BuildFeatures();
}

extern "C" VQ2_EXPORT void VQ2Terminate() {}
