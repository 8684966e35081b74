/*
 * Limits a stereo signal with one running gain. Each frame the gain recovers by a small factor up
 * to the limit, and a sample that reaches the limit pulls it down at once. The gain outlives the
 * block, so recovery continues across calls. Program 0 keeps fixed settings, while the others take
 * what the host sets.
 */
#include "plugins/dynamics/limiter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/vst2/vst2_text.h"
#include "plugins/dynamics/denormal.h"

namespace sorv::dynamics {

// These defaults equal the fixed values that setParameter() forces on program 0.
ADelayProgram::ADelayProgram() : slope(0.04f), limit(1.0f) {
  std::strcpy(name, "Vessimor");
}

ADelay::ADelay(audioMasterCallback audioMaster)
    : AudioEffect(audioMaster, kPrograms, kParameters),
      programs(std::make_unique<ADelayProgram[]>(kPrograms)) {
  gain = 1.0f;
  if (programs) setProgram(0);
  setNumInputs(2);
  setNumOutputs(2);
  canProcessReplacing();
  setUniqueID(vst2FourCC('K', 'R', 'C', 'A'));
  suspend();
}

ADelay::~ADelay() = default;

void ADelay::setProgram(std::int32_t program) {
  if (program < 0 || program >= kPrograms) return;
  // Set first, because setParameter() reads curProgram to choose the program it writes and to
  // decide whether the values are fixed.
  curProgram = program;
  setParameter(1, programs[program].limit);
  setParameter(0, programs[program].slope);
}

void ADelay::setParameter(std::int32_t index, float value) {
  // The first program is fixed: whatever a host sends, it keeps its values.
  const bool fixed = curProgram == 0;
  if (index == 0) {
    slope = programs[curProgram].slope = fixed ? 0.04f : value;
  } else if (index == 1) {
    limit = programs[curProgram].limit = fixed ? 1.0f : value;
  }
}

float ADelay::getParameter(std::int32_t index) {
  return index == 0 ? slope : index == 1 ? limit : 0.0f;
}

void ADelay::setProgramName(char* name) {
  sorv::vst2::copyText(programs[curProgram].name, name, sizeof programs[curProgram].name);
}

// The first two programs have fixed names; a name stored by setProgramName() shows from the third
// on.
void ADelay::getProgramName(char* name) {
  if (curProgram == 0)
    std::strcpy(name, "Vessimor");
  else if (curProgram == 1)
    std::strcpy(name, "User Preset");
  else
    std::strcpy(name, programs[curProgram].name);
}

void ADelay::getParameterName(std::int32_t index, char* text) {
  if (index == 0) std::strcpy(text, "slop to lim");
  if (index == 1) std::strcpy(text, "Limit");
}

void ADelay::getParameterDisplay(std::int32_t index, char* text) {
  if (index == 0) std::snprintf(text, kVstMaxParamStrLen + 1, "%.0f", 100.0f * slope);
  if (index == 1) dB2string(limit, text);
}

void ADelay::getParameterLabel(std::int32_t index, char* label) {
  if (index == 0) *label = '\0';
  if (index == 1) std::strcpy(label, "dB   ");
}

float ADelay::getVu() {
  return 0.0f;
}

void ADelay::suspend() {}

// One gain per frame for both channels: its recovery runs once per frame, so the time it takes does not
// depend on the host's block size, and a peak in either channel pulls it down for that frame on.
template <bool accumulate>
void ADelay::run(float** inputs, float** outputs, std::int32_t frames) {
  const DenormalGuard denormals;
  const float lim = limit > 0.9999f ? 0.9999f : limit;
  // Recovery per frame: slope 0.04 gives a factor of 1.0001, which doubles the gain in about 6900
  // frames; slope 0 gives no recovery.
  const float r = 1.0f + 0.0025f * slope;
  const float* inL = inputs[0];
  const float* inR = inputs[1];
  float* outL = outputs[0];
  float* outR = outputs[1];
  float g = gain;
  for (std::int32_t i = 0; i < frames; ++i) {
    g *= r;
    // The ceiling is the limit and not 1, so quiet signals are scaled too: with limit 0.5, a
    // sample of 0.4 leaves as 0.2 at full recovery.
    if (g >= lim) g = lim;
    const float xL = inL[i], xR = inR[i];
    const float aL = std::fabs(xL);
    if (aL >= lim) {
      // The largest gain that keeps this sample at the limit: with lim 0.5, a sample of 2 needs
      // 0.25.
      const float q = lim / aL;
      if (q < g) g = q;
    }
    const float yL = xL * g;
    // The right channel is checked after the left output is computed, so a right peak lowers the
    // left from the next frame.
    const float aR = std::fabs(xR);
    if (aR >= lim) {
      const float q = lim / aR;
      if (q < g) g = q;
    }
    const float yR = xR * g;
    if constexpr (accumulate) {
      outL[i] += yL;
      outR[i] += yR;
    } else {
      outL[i] = yL;
      outR[i] = yR;
    }
  }
  gain = g;
}

void ADelay::process(float** inputs, float** outputs, std::int32_t frames) {
  run<true>(inputs, outputs, frames);
}

void ADelay::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  run<false>(inputs, outputs, frames);
}

}  // namespace sorv::dynamics
