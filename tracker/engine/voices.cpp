#include "tracker/engine/voices.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace sorv {

static_assert(std::is_trivially_copyable_v<TVoice> && std::is_trivially_copyable_v<TTrackVoices>);

TTrackVoices VoiceBlocks[kVoiceBlocks]{};
bool PolyphonyOn = true;

void ClearAllVoices() {
  std::memset(static_cast<void*>(VoiceBlocks), 0, sizeof VoiceBlocks);
}

void SetVoiceStep(TVoice& voice, double step) {
  if (!(step > 0.0)) return;
  constexpr double kMaxStep = 32.0;
  if (step >= kMaxStep) {
    voice.StepInteger = static_cast<std::uint16_t>(kMaxStep);
    voice.StepFraction = 0;
    return;
  }
  const double whole = std::trunc(step);
  voice.StepInteger = static_cast<std::uint16_t>(whole);
  voice.StepFraction = static_cast<std::uint32_t>(std::ldexp(step - whole, 32));
}

Fixed32_32 StepToFixed(double x) {
  const double magnitude = std::fabs(x);
  if (!std::isnormal(magnitude)) return 0;
  constexpr double kLimit = 2147483647.0;
  if (magnitude >= kLimit) return FixedFromInteger(0x7FFFFFFF);
  return static_cast<Fixed32_32>(std::ldexp(magnitude, 32));
}

}  // namespace sorv
