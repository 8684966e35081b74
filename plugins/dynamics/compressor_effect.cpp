/*
 * Compresses a stereo signal sample by sample, widens its image and reports peaks, reduction and
 * clipping back as parameters. setParameter keeps a value in current and in the selected program's
 * record, and derive turns it into the coefficients run reads. Loading a program, resuming and the
 * meters all go through setParameter, so an overriding class sees them too once it is built. Both
 * process functions share run, whose gain state and meter peaks carry over between blocks.
 */
#include "plugins/dynamics/compressor_effect.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/vst2/vst2_text.h"
#include "plugins/dynamics/denormal.h"

namespace sorv::dynamics {

namespace {

const float kE = std::exp(-5.0f);
const float kK = 1.0f / (1.0f - kE);
constexpr float kTiny = 1e-18f;

const char* nameOf(std::int32_t index) {
  switch (index) {
    case 0:
      return "Threshold";
    case 1:
      return "Ratio";
    case 2:
      return "Stereo";
    case 3:
      return "Attack";
    case 4:
      return "Release";
    case 5:
      return "Volume";
    case 7:
      return "Bypass";
    default:
      return nullptr;
  }
}

// Slot of a parameter in a program record; -1 for the one without function and for outside indices.
int slotOf(std::int32_t index) {
  if (index >= 0 && index <= 5) return index;
  if (index >= 7 && index <= 13) return index - 1;
  return -1;
}

// Meters live in 0..1: the logarithm of silence and of an all-negative interval is no meter value.
float meterValue(float v) {
  return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// A twelfth of a second in frames, cut to a whole number: 44100 gives 3675.
std::int32_t intervalOf(float rate) {
  return static_cast<std::int32_t>(rate * 0.0833333358f);
}

}  // namespace

CompressorProgram::CompressorProgram() {
  // In slot order, so the seventh value belongs to parameter 7; at 1.0 run compresses, and only 0
  // passes the input through.
  const float defaults[13] = {0.5f, 0.2f, 0.1f, 0.06f, 0.25f, 0.25f, 1.0f, 0, 0, 0, 0, 0, 0};
  std::memcpy(values, defaults, sizeof values);
  std::strcpy(name, "default");
}

CompressorEffect::CompressorEffect(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kPrograms, kParameters) {
  // The rate comes before setProgram, which divides by it when it derives attack and release.
  rate = getSampleRate();
  meterFrames = intervalOf(rate);
  setProgram(0);
  setNumInputs(2);
  setNumOutputs(2);
  hasVu();
  canProcessReplacing();
  setUniqueID(vst2FourCC('Q', 'T', 'V', 'K'));
  resume();
}

CompressorEffect::~CompressorEffect() = default;

void CompressorEffect::derive(std::int32_t index, float v) {
  switch (index) {
    case kThreshold:
      // As linear amplitude 0.5 gives about 0.06 and 0.9 gives 0.2; 1 gives infinity, which no
      // level exceeds, so nothing is compressed.
      threshold = -0.01f * 20.0f * std::log10(1.0f - v);
      break;
    case kRatio:
      slope = v;
      break;
    case kStereo:
      width = 1.5f * v;
      break;
    case kAttack: {
      // m falls from 1 at v = 0 to 0 at v = 1, so the time runs from 0.001 to 1.001 seconds. The
      // 0.001 keeps the divisor above zero; at 44100 the largest step is 1 / 44.1, about 0.023.
      const float m = (1.0f - std::exp(-5.0f * (1.0f - v))) * kK;
      attackStep = 1.0f / ((1.0f - m + 0.001f) * rate);
      break;
    }
    case kRelease: {
      const float m = (1.0f - std::exp(-5.0f * (1.0f - v))) * kK;
      // The same curve with ten times the range: 0.001 seconds at v = 0, 10.001 at v = 1.
      releaseStep = 1.0f / (10.0f * (1.0f - m + 0.0001f) * rate);
      break;
    }
    case kVolume:
      volume = 8.0f * v;
      break;
    default:
      break;
  }
}

void CompressorEffect::setParameter(std::int32_t index, float v) {
  const int slot = slotOf(index);
  if (slot < 0) return;
  current[index] = v;
  programs[curProgram].values[slot] = v;
  derive(index, v);
  if (editor) editor->postUpdate();
}

float CompressorEffect::getParameter(std::int32_t index) {
  return slotOf(index) >= 0 ? current[index] : 0.0f;
}

void CompressorEffect::setProgram(std::int32_t program) {
  if (program < 0 || program >= kPrograms) return;
  // This changes before the loop because setParameter writes into the selected record; otherwise
  // the new values would overwrite the program being left.
  curProgram = program;
  for (std::int32_t index : {0, 1, 2, 3, 4, 5, 7})
    setParameter(index, programs[program].values[slotOf(index)]);
}

void CompressorEffect::setProgramName(char* name) {
  sorv::vst2::copyText(programs[curProgram].name, name, sizeof programs[curProgram].name);
}

void CompressorEffect::getProgramName(char* name) {
  const char* stored = programs[curProgram].name;
  if (std::strcmp(stored, "Init") == 0)
    std::snprintf(name, kVstMaxProgNameLen, "%s %d", stored, static_cast<int>(curProgram + 1));
  else
    std::strcpy(name, stored);
}

bool CompressorEffect::getProgramNameIndexed(std::int32_t, std::int32_t index, char* text) {
  if (index < 0 || index >= kPrograms) return false;
  std::strcpy(text, programs[index].name);
  return true;
}

void CompressorEffect::getParameterLabel(std::int32_t index, char* label) {
  if (nameOf(index)) std::strcpy(label, "value");
}

void CompressorEffect::getParameterDisplay(std::int32_t index, char* text) {
  if (nameOf(index)) float2string(current[index], text);
}

void CompressorEffect::getParameterName(std::int32_t index, char* text) {
  if (const char* name = nameOf(index)) std::strcpy(text, name);
}

// The time constants and the meter interval follow the host's rate.
void CompressorEffect::setSampleRate(float fs) {
  // The negated test also catches NaN; derive divides by the rate, so zero must not get through.
  if (!(fs > 0.0f) || !std::isfinite(fs)) return;
  AudioEffectX::setSampleRate(fs);
  rate = fs;
  meterFrames = intervalOf(rate);
  derive(kAttack, current[kAttack]);
  derive(kRelease, current[kRelease]);
}

void CompressorEffect::resume() {
  meterFrames = intervalOf(rate);
  setProgram(curProgram);
}

VstPlugCategory CompressorEffect::getPlugCategory() {
  return kPlugCategEffect;
}

bool CompressorEffect::getEffectName(char* name) {
  std::strcpy(name, "Q-Tarnel Tovrimek");
  return true;
}

bool CompressorEffect::getProductString(char* text) {
  std::strcpy(text, "Q-Tarnel Tovrimek");
  return true;
}

bool CompressorEffect::getVendorString(char* text) {
  std::strcpy(text, "Q-Tarnel");
  return true;
}

std::int32_t CompressorEffect::getVendorVersion() {
  return 1000;
}

void CompressorEffect::sendMeters() {
  setParameter(kInputMeter, meterValue(1.0f + 20.0f * std::log10(largestInput) / 100.0f));
  setParameter(kLeftMeter, meterValue(1.0f + 20.0f * std::log10(largestLeft) / 30.0f));
  setParameter(kRightMeter, meterValue(1.0f + 20.0f * std::log10(largestRight) / 30.0f));
  // This scale runs the other way: a reduction of 0.1 reads 0.2, and none at all gives infinity,
  // which meterValue holds at 1.
  setParameter(kReductionMeter, meterValue(-20.0f * std::log10(largestReduction) / 100.0f));
  setParameter(kLeftClip, clipLeft);
  setParameter(kRightClip, clipRight);
  counter = 0;
  largestInput = largestLeft = largestRight = largestReduction = clipLeft = clipRight = 0.0f;
}

template <bool accumulate>
void CompressorEffect::run(float** inputs, float** outputs, std::int32_t frames) {
  const DenormalGuard denormals;
  const float* inL = inputs[0];
  const float* inR = inputs[1];
  float* outL = outputs[0];
  float* outR = outputs[1];
  for (std::int32_t i = 0; i < frames; ++i) {
    // Both inputs are read before either output is written, so a frame comes out right even when
    // the buffers are shared.
    const float xL = inL[i], xR = inR[i];
    float yL, yR, e = 0.0f, g = 1.0f;
    if (current[kBypass] == 0.0f) {
      yL = xL;
      yR = xR;
    } else {
      // Each side gains its difference from the other: at width 0.15, 0.5 and 0.3 become 0.53 and
      // 0.27, while equal channels stay as they are.
      const float sL = (xL - xR) * width, sR = (xR - xL) * width;
      const float aL = std::fabs(xL + sL), aR = std::fabs(xR + sR);
      e = aL > aR ? aL : aR;
      // Only the part above the threshold is scaled: threshold 0.06, slope 0.2 and e = 0.5 give
      // (0.06 + 0.088) / 0.5, about 0.3.
      if (e > threshold) g = (threshold + (e - threshold) * slope) / e;
      float ramp;
      if (g > previousSmoothed) {
        // Each step is a share of the way from the end of the last fall to the target, so a steady
        // target is reached in about 1 / releaseStep samples.
        rise = rise + (g - riseStart) * releaseStep + kTiny;
        if (rise > g) rise = g;
        fallStart = rise;
        fall = rise;
        ramp = rise;
      } else {
        // The fall loses a fixed share of its starting height per sample and would reach zero in
        // about 1 / attackStep samples. fall stops at g, while rise and riseStart take q as the
        // start of the next release.
        const float q = fall - (attackStep * fallStart + kTiny);
        rise = q;
        riseStart = q;
        fall = q > g ? q : g;
        ramp = fall;
      }
      smoothed = smoothed + (ramp - smoothed) * 0.05f + kTiny;
      previousSmoothed = smoothed;
      const float s = smoothed;
      // This equals 1 - (1 - s)^3: 1 stays 1, and 0.5 becomes 0.875.
      const float shaped = 3.0f * s - 3.0f * s * s + s * s * s;
      yL = (xL + sL) * shaped * volume;
      yR = (xR + sR) * shaped * volume;
    }
    if constexpr (accumulate) {
      outL[i] += yL;
      outR[i] += yR;
    } else {
      outL[i] = yL;
      outR[i] = yR;
    }
    if (xL > largestInput) largestInput = xL;
    if (yL > largestLeft) largestLeft = yL;
    if (yR > largestRight) largestRight = yR;
    float reduction = e - g * e;
    if (reduction < 0.0f) reduction = 0.0f;
    if (reduction > largestReduction) largestReduction = reduction;
    if (yL > 1.0f) clipLeft = 1.0f;
    if (yR > 1.0f) clipRight = 1.0f;
    // The check follows the peaks, so they include this frame; the counter runs on across blocks,
    // which keeps the interval independent of the block size.
    if (counter > meterFrames) sendMeters();
    ++counter;
  }
}

void CompressorEffect::process(float** inputs, float** outputs, std::int32_t frames) {
  run<true>(inputs, outputs, frames);
}

void CompressorEffect::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  run<false>(inputs, outputs, frames);
}

}  // namespace sorv::dynamics
