// An extension for the program's crash test: its output hook writes to an unmapped page on the mixing thread
// as soon as the master mix carries sound, that is once the song plays.
#include <cstring>

#include "extensions/vq2_extension.h"

namespace {

const TVQ2FeatureList kNoFeatures{-1, 0};
// Page 0 is never mapped; an address rather than a null pointer keeps the checkers of the sanitizer builds
// out of the way of the real fault.
volatile uintptr_t unmapped = 64;

void FaultWhenAudible(int32_t* frames, int32_t count) {
  for (int32_t i = 0; i < count * 2; ++i) {
    if (frames[i] != 0) {
      *reinterpret_cast<volatile int32_t*>(unmapped) = frames[i];
      return;
    }
  }
}

}  // namespace

extern "C" VQ2_EXPORT void VQ2Initialize(char* name, int32_t, void*, const TVQ2FeatureList** features) {
  std::strncpy(name, "Fault", VQ2_NAME_SIZE - 1);
  *features = &kNoFeatures;
  VQ2SetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_HOOK, reinterpret_cast<void*>(&FaultWhenAudible), 0);
}
