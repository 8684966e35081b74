/*
 * Compresses a main signal by a gain that a detector works out from separate key inputs. For each
 * frame, run() asks the detector for one gain, applies it with the output gain to both sides and
 * mixes in the key as far as keyListen says. Settings pass through setParameter, which updates the
 * current program's record, the live value and whatever is derived from it. setProgram replays a
 * stored record through it, as do the constructor and setSampleRate by way of setProgram, and
 * run() reports each block's reduction the same way.
 */
#include "plugins/dynamics/key_compressor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/vst2/vst2_text.h"
#include "plugins/dynamics/denormal.h"

namespace sorv::dynamics {

namespace {

// The text functions pass this size to snprintf whatever they are given, so callers must supply at
// least 32 characters.
constexpr std::size_t kTextRoom = 32;

// The last three have no entry in field(), so setting them is ignored and reading them gives 0.
const char* const kParameterNames[KeyCompressor::kParameters] = {
    "Threshold", "Ratio", "Attack",    "HoldTime", "Release",  "OutputGain",
    "KeyListen", "Knee",  "Reduction", "Reserved", "Reserved", "Reserved"};
const char* const kLabels[9] = {"  dB  ", "  n:1  ", "  msec  ", "  msec  ", "  msec  ",
                                "  dB  ", "",        "  hard  ", ""};

// Hold time, key listen and reduction are not part of a preset; loadPreset sets them to 0.
struct Preset {
  const char* name;
  float threshold, ratio, attack, release, outputGain, knee;
};
constexpr Preset kPresets[7] = {
    {"default", 0.7f, 0.5f, 0.1f, 0.1f, 0.5f, 0.8f},   {"hard1", 0.35f, 0.5f, 0.03f, 0.06f, 0.7f, 0.6f},
    {"hard2", 0.3f, 0.8f, 0.1f, 0.1f, 0.7f, 0.8f},     {"soft1", 0.8f, 0.3f, 0.1f, 0.2f, 0.5f, 0.1f},
    {"soft2", 0.7f, 0.4f, 0.15f, 0.3f, 0.5f, 0.0f},    {"limit1", 0.9f, 0.8f, 0.01f, 0.03f, 0.5f, 0.95f},
    {"limit2", 0.95f, 1.0f, 0.005f, 0.1f, 0.5f, 1.0f},
};

// A gain of 0 would give minus infinity, so callers whose value can be 0 test for it first.
float decibels(float gain) {
  return 20.0f * std::log10(gain);
}

}  // namespace

// Linear up to 1, then exponential up to 16, and both parts meet at 1 for v = 0.5. For example
// 0.25 gives 0.5 and 0.75 gives 4.
float KeyCompressor_OutputGain(float v) {
  return v < 0.5f ? 2.0f * v : std::pow(16.0f, 2.0f * v - 1.0f);
}

void KeyCompressor_ThresholdText(float value, char* text) {
  std::snprintf(text, kTextRoom, "%.1fdB", decibels(std::pow(1000.0f, value) * 0.001f));
}

// A value of 0 shows 1.00:1, 0.5 shows 2.00:1 and 0.8 shows 5.00:1; exactly 1 would divide by
// zero, so it has its own text.
void KeyCompressor_RatioText(float value, char* text) {
  if (value == 1.0f)
    std::snprintf(text, kTextRoom, "oo:1");
  else
    std::snprintf(text, kTextRoom, "%.2f:1", 1.0f / (1.0f - value));
}

void KeyCompressor_AttackText(float value, char* text) {
  std::snprintf(text, kTextRoom, "%.1fmsec", 99.9f * value + 0.1f);
}

void KeyCompressor_HoldText(float value, char* text) {
  std::snprintf(text, kTextRoom, "%dmsec", static_cast<int>(500.0f * value));
}

// Above 0 the range is 3 to 1000, cut to whole numbers: 0.1 gives 102.7 and shows 102msec.
void KeyCompressor_ReleaseText(float value, char* text) {
  if (value == 0.0f)
    std::snprintf(text, kTextRoom, "ShortRel");
  else
    std::snprintf(text, kTextRoom, "%dmsec", static_cast<int>(997.0f * value + 3.0f));
}

void KeyCompressor_OutputGainText(float value, char* text) {
  if (value == 0.0f)
    std::snprintf(text, kTextRoom, "-oodB");
  else
    std::snprintf(text, kTextRoom, "%.1fdB", value < 0.5f ? decibels(2.0f * value) : (value - 0.5f) * 48.0f);
}

void KeyCompressor_KeyLevelText(float value, char* text) {
  if (value == 0.0f)
    std::snprintf(text, kTextRoom, "-oodB");
  else
    std::snprintf(text, kTextRoom, "%.1fdB", decibels(value));
}

// ---- KeyCompressorProgram

KeyCompressorProgram::KeyCompressorProgram() {
  loadPreset(0);
}

void KeyCompressorProgram::loadPreset(int index) {
  // An index outside the table leaves the record as it was.
  if (index < 0 || index >= 7) return;
  const Preset& p = kPresets[index];
  threshold = p.threshold;
  ratio = p.ratio;
  attack = p.attack;
  holdTime = 0.0f;
  release = p.release;
  outputGain = p.outputGain;
  knee = p.knee;
  reduction = 0.0f;
  keyListen = 0.0f;
  sorv::vst2::copyText(name, p.name, sizeof name);
}

// ---- KeyCompressor

KeyCompressor::KeyCompressor(audioMasterCallback audioMaster, Channels channels)
    : AudioEffectX(audioMaster, kPrograms, kParameters), channels(channels) {
  // Program 0 already holds preset 0 from its own constructor, as does any program past 6.
  for (int p = 1; p <= 6; ++p) programs[p].loadPreset(p);
  curProgram = 0;
  setProgram(0);
  detector.setRelease(release);
  detector.setAttack(attack);
  detector.setKnee(knee);
  detector.setThreshold(threshold);
  detector.updateKnee();
  detector.setSampleRate(44100.0f);
  const bool mono = channels == Channels::mono;
  // Mono takes one main and one key input, stereo two of each, in the order run() reads them.
  setNumInputs(mono ? 2 : 4);
  setNumOutputs(2);
  setUniqueID(mono ? vst2FourCC('Q', 'H', 'R', 'M') : vst2FourCC('Q', 'H', 'R', 'P'));
  canProcessReplacing();
  canMono();
}

KeyCompressor::~KeyCompressor() = default;

// The one place that ties a parameter number to its field in a program; null means there is
// nothing to store.
float* KeyCompressor::field(KeyCompressorProgram& p, std::int32_t index) {
  switch (index) {
    case kThreshold:
      return &p.threshold;
    case kRatio:
      return &p.ratio;
    case kAttack:
      return &p.attack;
    case kHoldTime:
      return &p.holdTime;
    case kRelease:
      return &p.release;
    case kOutputGain:
      return &p.outputGain;
    case kKeyListen:
      return &p.keyListen;
    case kKnee:
      return &p.knee;
    case kReduction:
      return &p.reduction;
    default:
      return nullptr;
  }
}

void KeyCompressor::setParameter(std::int32_t index, float v) {
  float* stored = field(programs[curProgram], index);
  // Unknown numbers stop here, before the record or the detector is touched.
  if (!stored) return;
  *stored = v;
  switch (index) {
    case kThreshold:
      threshold = v;
      detector.setThreshold(v);
      break;
    case kRatio:
      // There is no call to the detector here, as run() hands it the ratio with every frame.
      ratio = v;
      break;
    case kAttack:
      attack = v;
      detector.setAttack(v);
      break;
    case kHoldTime:
      holdTime = v;
      detector.setHold(v);
      break;
    case kRelease:
      release = v;
      detector.setRelease(v);
      break;
    case kOutputGain:
      outputGain = v;
      // Worked out here once so that the audio loop needs no pow per sample.
      linearOutputGain = KeyCompressor_OutputGain(v);
      break;
    case kKeyListen:
      keyListen = v;
      break;
    case kKnee:
      knee = v;
      detector.setKnee(v);
      break;
    case kReduction:
      reduction = v;
      break;
    default:
      break;
  }
}

float KeyCompressor::getParameter(std::int32_t index) {
  switch (index) {
    case kThreshold:
      return threshold;
    case kRatio:
      return ratio;
    case kAttack:
      return attack;
    case kHoldTime:
      return holdTime;
    case kRelease:
      return release;
    case kOutputGain:
      return outputGain;
    case kKeyListen:
      return keyListen;
    case kKnee:
      return knee;
    case kReduction:
      return reduction;
    default:
      return 0.0f;
  }
}

void KeyCompressor::setProgram(std::int32_t program) {
  if (program < 0 || program >= kPrograms) return;
  // Must be set before the calls below: setParameter writes into the current program, so the new
  // values would otherwise overwrite the old one's.
  curProgram = program;
  const KeyCompressorProgram p = programs[program];  // setParameter writes back into the record
  setParameter(kThreshold, p.threshold);
  setParameter(kRatio, p.ratio);
  setParameter(kAttack, p.attack);
  setParameter(kHoldTime, p.holdTime);
  setParameter(kRelease, p.release);
  setParameter(kOutputGain, p.outputGain);
  setParameter(kKnee, p.knee);
  setParameter(kReduction, p.reduction);
  setParameter(kKeyListen, p.keyListen);
}

void KeyCompressor::setProgramName(char* name) {
  sorv::vst2::copyText(programs[curProgram].name, name, sizeof programs[curProgram].name);
}

void KeyCompressor::getProgramName(char* name) {
  std::strcpy(name, programs[curProgram].name);
}

void KeyCompressor::getParameterName(std::int32_t index, char* text) {
  std::strcpy(text, index >= 0 && index < kParameters ? kParameterNames[index] : "");
}

void KeyCompressor::getParameterLabel(std::int32_t index, char* label) {
  std::strcpy(label, index >= 0 && index < 9 ? kLabels[index] : "");
}

// Gives the bare number, as the unit comes from getParameterLabel; an unknown index leaves the
// text empty.
void KeyCompressor::getParameterDisplay(std::int32_t index, char* text) {
  *text = '\0';
  const float v = getParameter(index);
  switch (index) {
    case kThreshold:
      return float2string(decibels(detector.getThreshold()), text);
    case kRatio:
      if (v == 1.0f) {
        std::strcpy(text, "  oo  ");
        return;
      }
      return float2string(1.0f / (1.0f - v), text);
    case kAttack:
      return float2string(99.9f * v + 0.1f, text);
    case kHoldTime:
      return float2string(500.0f * v, text);
    case kRelease:
      return float2string(997.0f * v + 3.0f, text);
    case kOutputGain:
      if (v == 0.0f) {
        std::strcpy(text, "-oo");
        return;
      }
      return float2string(v < 0.5f ? decibels(2.0f * v) : 48.0f * (v - 0.5f), text);
    case kKeyListen:
    case kKnee:
    case kReduction:
      return float2string(v, text);
    default:
      return;
  }
}

void KeyCompressor::setSampleRate(float fs) {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(fs > 0.0f) || !std::isfinite(fs)) return;  // a rate of none would turn every coefficient into NaN
  AudioEffectX::setSampleRate(fs);
  hostSampleRate = fs;
  detector.setSampleRate(fs);
  // Hands the times to the detector again, now that it knows the new rate.
  setProgram(curProgram);
}

void KeyCompressor::suspend() {
  detector.reset();
}

bool KeyCompressor::getEffectName(char* name) {
  std::strcpy(name, channels == Channels::mono ? "HarnaclePrime mono 1.0.2" : "HarnaclePrime st 1.0.2");
  return true;
}

bool KeyCompressor::getVendorString(char* text) {
  std::strcpy(text, "dull amber gears");
  return true;
}

bool KeyCompressor::getProductString(char* text) {
  std::strcpy(text, "bql presents");
  return true;
}

// The flag is fixed at compile time, so the loop has no test per sample: process adds to what the
// outputs hold, processReplacing overwrites it.
template <bool accumulate>
void KeyCompressor::run(float** inputs, float** outputs, std::int32_t frames) {
  const DenormalGuard denormals;
  const bool mono = channels == Channels::mono;
  const float* mainL = inputs[0];
  // In mono both sides read the same main and key input, so both outputs get the same signal.
  const float* mainR = mono ? inputs[0] : inputs[1];
  const float* keyA = mono ? inputs[1] : inputs[2];
  const float* keyB = mono ? inputs[1] : inputs[3];
  float* outL = outputs[0];
  float* outR = outputs[1];
  detector.updateKnee();
  // Starting at 1 means that a block without frames or without reduction reports 0.
  float lowest = 1.0f;
  for (std::int32_t i = 0; i < frames; ++i) {
    // All four inputs are read before anything is written, because a host may use the same buffer
    // for input and output.
    const float kA = keyA[i], kB = keyB[i], mL = mainL[i], mR = mainR[i];
    const float g = detector.process(kA, kB, ratio);
    if (g < lowest) lowest = g;
    // The key is added after the gains and does not replace the main signal: main 0.4 at gain 0.5
    // and output gain 1, with key 0.3 fully on, gives 0.5.
    const float l = linearOutputGain * mL * g + keyListen * kA;
    const float r = linearOutputGain * mR * g + keyListen * kB;
    if constexpr (accumulate) {
      outL[i] += l;
      outR[i] += r;
    } else {
      outL[i] = l;
      outR[i] = r;
    }
  }
  // Reports the deepest reduction of the block, so a lowest gain of 0.25 gives 0.75. The virtual
  // call lets a derived class see it too.
  setParameter(kReduction, 1.0f - lowest);
}

void KeyCompressor::process(float** inputs, float** outputs, std::int32_t frames) {
  run<true>(inputs, outputs, frames);
}

void KeyCompressor::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  run<false>(inputs, outputs, frames);
}

}  // namespace sorv::dynamics
