/*
 * Applies a gain derived from a filtered key to the main signal. setParameter() turns each value
 * into detector, filter or gain state and records it in the current program; setProgram() replays
 * a whole program through it. run() filters the key in chunks, asks gainOf() for one gain per
 * frame and finally stores a meter value as the kReduction parameter. A sample rate change clears
 * the signal history and replays the program.
 */
#include "plugins/dynamics/key_gate.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/vst2/vst2_text.h"
#include "plugins/dynamics/denormal.h"

namespace sorv::dynamics {

namespace {

constexpr std::size_t kTextRoom = 32;
constexpr const char* kVendor = "dull amber gears";

// The order follows KeyGate::Parameter, with the two reserved slots at the end.
const char* const kParameterNames[KeyGate::kParameters] = {
    "threshold", "AttackTime", "HoldTime",       "ReleaseTime",   "ExpandRatio",
    "Range",     "KeyListen",  "KeyFilterLPF",   "KeyFilterHPF",  "ReductionAmount",
    "Duck",      "Routing",    "reserved param", "reserved param"};

// The nine values are the parameters from kThreshold to kHighPass; loadPreset() leaves the later
// ones at 0.
struct Preset {
  const char* name;
  float values[9];
};
// Values are in parameter units: the ratio 0.2626 of the last preset gives 29 · 0.2626² + 1, shown
// as 3.00:1.
constexpr Preset kPresets[KeyGate::kPrograms] = {
    {"init", {0.05f, 0.0f, 0.01f, 0.1f, 0.0f, 0.0f, 0.0f, 0.9f, 0.05f}},
    {"sn gate", {0.5f, 0.0f, 0.1f, 0.05f, 0.0f, 0.0f, 0.0f, 0.75f, 0.25f}},
    {"kick gate", {0.5f, 0.0f, 0.15f, 0.07f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f}},
    {"3x Expand", {0.0f, 0.0f, 0.0f, 0.04f, 0.2626f, 0.0f, 0.0f, 1.0f, 0.0f}},
};

}  // namespace

// This has to stay the same curve as KeyDetector::setThreshold(), because gainOf() divides the
// detector's excess by this gain. A value of 0.5 gives about 0.0316, or −30 dB.
float KeyGate_ThresholdGain(float v) {
  return std::pow(1000.0f, v) * 0.001f;
}

// The squared curve gives fine steps at low ratios: 0 is 1:1, 0.5 is 8.25:1 and 1 is 30:1.
float KeyGate_RatioMinusOne(float v) {
  return 29.0f * v * v;
}

void KeyGate_ThresholdText(float value, char* text) {
  std::snprintf(text, kTextRoom, "%.2fdB", 20.0f * std::log10(KeyGate_ThresholdGain(value)));
}

// The time is the one GateDetector::setAttack() inverts into a cut-off, so both formulas must
// change together. A value of 0.5 shows 50.05 ms.
void KeyGate_AttackText(float value, char* text) {
  std::snprintf(text, kTextRoom, "%.2fms", 1000.0f * (0.1f * value + 0.00005f));
}

void KeyGate_HoldText(float value, char* text) {
  std::snprintf(text, kTextRoom, "%dms", static_cast<int>(1000.0f * value));
}

void KeyGate_ReleaseText(float value, char* text) {
  if (value <= 1e-13f)
    std::snprintf(text, kTextRoom, "ShortRel");
  else
    std::snprintf(text, kTextRoom, "%dms", static_cast<int>(1997.0f * value + 3.0f));
}

void KeyGate_RatioText(float value, char* text) {
  std::snprintf(text, kTextRoom, "%.2f:1", KeyGate_RatioMinusOne(value) + 1.0f);
}

void KeyGate_RangeText(float value, char* text) {
  // Zero has no logarithm and gets a text of its own; 0.5 shows −6.02 dB.
  if (value <= 1e-13f)
    std::snprintf(text, kTextRoom, "-oodB");
  else
    std::snprintf(text, kTextRoom, "%.2fdB", 20.0f * std::log10(value));
}

void KeyGate_LowPassText(float value, char* text) {
  if (value >= 1.0f)
    std::snprintf(text, kTextRoom, "off");
  else
    std::snprintf(text, kTextRoom, "%dHz", static_cast<int>(KeyGate_FilterFrequency(value)));
}

void KeyGate_HighPassText(float value, char* text) {
  if (value <= 1e-13f)
    std::snprintf(text, kTextRoom, "off");
  else
    std::snprintf(text, kTextRoom, "%dHz", static_cast<int>(KeyGate_FilterFrequency(value)));
}

// ---- KeyGateProgram

KeyGateProgram::KeyGateProgram() {
  std::strcpy(name, "init");
  for (float& v : values) v = 0.0f;
  loadPreset(0);
}

void KeyGateProgram::loadPreset(int index) {
  // An index outside the table leaves the program unchanged.
  if (index < 0 || index >= KeyGate::kPrograms) return;
  const Preset& p = kPresets[index];
  sorv::vst2::copyText(name, p.name, sizeof name);
  for (float& v : values) v = 0.0f;
  for (int k = 0; k < 9; ++k) values[k] = p.values[k];
}

// ---- KeyGate

KeyGate::KeyGate(audioMasterCallback audioMaster, Channels channels)
    : AudioEffectX(audioMaster, kPrograms, kParameters), channels(channels) {
  // Program 0 is skipped because the KeyGateProgram constructor has already loaded preset 0.
  for (int p = 1; p < kPrograms; ++p) programs[p].loadPreset(p);
  curProgram = 0;
  sampleRate = 44100.0f;
  detector.setSampleRate(sampleRate);
  keyFilterA.setSampleRate(sampleRate);
  keyFilterB.setSampleRate(sampleRate);
  clearState();
  // Only this replay brings the detector, the filters and the gain members in line with the first
  // program.
  setProgram(0);
  const bool mono = channels == Channels::mono;
  setNumInputs(mono ? 2 : 4);
  setNumOutputs(2);
  // The two builds carry different IDs so that a host can tell them apart.
  setUniqueID(mono ? vst2FourCC('F', 'q', 'M', 'n') : vst2FourCC('F', 'q', 'S', 't'));
  canProcessReplacing();
  canMono();
}

KeyGate::~KeyGate() = default;

// Clears signal history only; thresholds, times and cut-offs stay.
void KeyGate::clearState() {
  detector.reset();
  keyFilterA.clearLowPass();
  keyFilterA.clearHighPass();
  keyFilterB.clearLowPass();
  keyFilterB.clearHighPass();
  std::memset(keyBufferA, 0, sizeof keyBufferA);
  std::memset(keyBufferB, 0, sizeof keyBufferB);
}

void KeyGate::setParameter(std::int32_t index, float v) {
  switch (index) {
    case kThreshold:
      detector.setThreshold(v);
      thresholdGain = KeyGate_ThresholdGain(v);
      break;
    case kAttack:
      detector.setAttack(v);
      break;
    case kHold:
      detector.setHold(v);
      break;
    case kRelease:
      detector.setRelease(v);
      break;
    case kRatio:
      ratioMinusOne = KeyGate_RatioMinusOne(v);
      break;
    case kRange:
      range = v;
      break;
    case kKeyListen:
      keyListen = v >= 0.5f;
      break;
    case kLowPass:
      keyFilterA.setCutoff(0, v);
      keyFilterB.setCutoff(0, v);
      break;
    case kHighPass:
      keyFilterA.setCutoff(1, v);
      keyFilterB.setCutoff(1, v);
      break;
    // The meter drives no processing, so it is only recorded below, where run() leaves it for
    // getParameter().
    case kReduction:
      break;
    case kDuck:
      duck = v >= 0.5f;
      break;
    case kRouting:
      crossRouting = v >= 0.5f;
      break;
    default:
      return;  // the reserved slots and anything outside the table store nothing
  }
  // The default case has already returned, so index is between kThreshold and kRouting here and
  // the write stays inside the table.
  programs[curProgram].values[index] = v;
}

float KeyGate::getParameter(std::int32_t index) {
  return index >= 0 && index < kParameters ? programs[curProgram].values[index] : 0.0f;
}

void KeyGate::setProgram(std::int32_t program) {
  if (program < 0 || program >= kPrograms) return;
  // The program must be switched before the loop: setParameter() writes into the current program
  // and would otherwise overwrite the one being left.
  curProgram = program;
  for (std::int32_t k = 0; k < kParameters; ++k) setParameter(k, programs[program].values[k]);
}

void KeyGate::setProgramName(char* name) {
  sorv::vst2::copyText(programs[curProgram].name, name, sizeof programs[curProgram].name);
}

void KeyGate::getProgramName(char* name) {
  std::strcpy(name, programs[curProgram].name);
}

void KeyGate::getParameterName(std::int32_t index, char* text) {
  std::strcpy(text, index >= 0 && index < kParameters ? kParameterNames[index] : "");
}

void KeyGate::getParameterLabel(std::int32_t index, char* label) {
  getParameterName(index, label);
}

// kReduction and the reserved slots have no text and leave the string empty.
void KeyGate::getParameterDisplay(std::int32_t index, char* text) {
  const float v = index >= 0 && index < kParameters ? programs[curProgram].values[index] : 0.0f;
  *text = '\0';
  switch (index) {
    case kThreshold:
      return KeyGate_ThresholdText(v, text);
    case kAttack:
      return KeyGate_AttackText(v, text);
    case kHold:
      return KeyGate_HoldText(v, text);
    case kRelease:
      return KeyGate_ReleaseText(v, text);
    case kRatio:
      return KeyGate_RatioText(v, text);
    case kRange:
      return KeyGate_RangeText(v, text);
    case kKeyListen:
      std::strcpy(text, keyListen ? "KeyListen" : "Off");
      return;
    case kLowPass:
      return KeyGate_LowPassText(v, text);
    case kHighPass:
      return KeyGate_HighPassText(v, text);
    case kDuck:
      std::strcpy(text, duck ? "Duck Mode" : "Gate Mode");
      return;
    case kRouting:
      std::strcpy(text, crossRouting ? "closs" : "straight");
      return;
    default:
      return;
  }
}

void KeyGate::setSampleRate(float fs) {
  // The negated comparison rejects NaN as well as zero and negative rates.
  if (!(fs > 0.0f) || !std::isfinite(fs)) return;  // a rate of none would turn every coefficient into NaN
  sampleRate = fs;
  detector.setSampleRate(fs);
  keyFilterA.setSampleRate(fs);
  keyFilterB.setSampleRate(fs);
  // Samples remembered at the old rate do not fit the new coefficients, so the history goes before
  // the program is replayed.
  clearState();
  setProgram(curProgram);
}

bool KeyGate::getEffectName(char* name) {
  std::strcpy(name, channels == Channels::mono ? "FerroluxPrime-Expander MN v1.0.3"
                                               : "FerroluxPrime-Expander ST v1.0.3");
  return true;
}

bool KeyGate::getVendorString(char* text) {
  std::strcpy(text, kVendor);
  return true;
}

bool KeyGate::getProductString(char* text) {
  std::strcpy(text, kVendor);
  return true;
}

float KeyGate::gainOf(float kA, float kB) {
  // Ducking runs the other way: a quiet key gives processDuck() = 1 and gain 1, and a loud key
  // pulls the gain down towards range.
  if (duck) return range + detector.processDuck(kA, kB) * (1.0f - range);
  const float inverse = 1.0f / thresholdGain;
  // f is the excess in units of the threshold, so the gate is fully open once the excess equals
  // the threshold. With threshold 0.1, a key up to 0.03 gives range and a key of 0.2 gives f = 1;
  // with range 0.2, f = 0.5 gives 0.6.
  const float f = detector.processGate(kA, kB) * inverse;
  if (f < 1.0f) return range + f * (1.0f - range);
  // At the top threshold (gain 1) the expansion slope has no width: the gain above the knee stays 1.
  const float width = inverse - 1.0f;
  // The gain rises in a straight line and reaches the full ratio when the excess is 1. With
  // threshold 0.1 and ratio 3, width is 9: an excess of 0.3 gives f = 3 and gain 1 + 2 / 9 · 2,
  // about 1.44, and an excess of 1 gives 3.
  return width > 0.0f ? 1.0f + (f - 1.0f) / width * ratioMinusOne : 1.0f;
}

template <bool accumulate>
void KeyGate::run(float** inputs, float** outputs, std::int32_t frames) {
  const DenormalGuard denormals;
  const bool mono = channels == Channels::mono;
  float* mainL;
  float* mainR;
  float* keyA;
  float* keyB;
  if (mono) {
    // Unrouted, the main signal comes first and the key after it; cross routing swaps the two
    // roles, in stereo by pairs.
    mainL = mainR = inputs[crossRouting ? 1 : 0];
    keyA = keyB = inputs[crossRouting ? 0 : 1];
  } else {
    mainL = inputs[crossRouting ? 2 : 0];
    mainR = inputs[crossRouting ? 3 : 1];
    keyA = inputs[crossRouting ? 0 : 2];
    keyB = inputs[crossRouting ? 1 : 3];
  }
  float* outL = outputs[0];
  float* outR = outputs[1];
  float meter = 0.0f;
  for (std::int32_t start = 0; start < frames; start += kChunk) {
    const std::int32_t n = frames - start < kChunk ? frames - start : kChunk;
    // The key is copied first: the host may hand the same buffers in and out.
    for (std::int32_t i = 0; i < n; ++i) keyBufferA[i] = keyFilterA.process(keyA[start + i]);
    if (!mono)
      for (std::int32_t i = 0; i < n; ++i) keyBufferB[i] = keyFilterB.process(keyB[start + i]);
    // In mono, keyFilterB and its buffer stay unused and both detector inputs see the same key.
    const float* kBufB = mono ? keyBufferA : keyBufferB;
    for (std::int32_t i = 0; i < n; ++i) {
      const float kA = keyBufferA[i], kB = kBufB[i];
      // The gain is computed even while listening to the key, which keeps the envelope and the
      // meter running.
      const float g = gainOf(kA, kB);
      float l, r;
      if (keyListen) {
        l = kA;
        r = kB;
      } else {
        l = g * mainL[start + i];
        r = mono ? l : g * mainR[start + i];
      }
      // Both samples are computed before either output is written, since an output may share its
      // buffer with a main input.
      if constexpr (accumulate) {
        outL[start + i] += l;
        outR[start + i] += r;
      } else {
        outL[start + i] = l;
        outR[start + i] = r;
      }
      if (g > meter) meter = g;
    }
    // Halving maps unity gain to 0.5 and gains of 2 or more to 1, and lets the peak fall from
    // chunk to chunk: a peak of 1.6 leaves 0.8, and a following chunk with no gain above that
    // leaves 0.4.
    meter = meter * 0.5f < 1.0f ? meter * 0.5f : 1.0f;
  }
  // The meter goes through setParameter() into the current program, once per call.
  setParameter(kReduction, meter);
}

void KeyGate::process(float** inputs, float** outputs, std::int32_t frames) {
  run<true>(inputs, outputs, frames);
}

void KeyGate::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  run<false>(inputs, outputs, frames);
}

}  // namespace sorv::dynamics
