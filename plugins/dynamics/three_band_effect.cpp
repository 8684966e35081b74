/*
 * Runs stereo blocks through three parallel bands, mixes them and publishes the meters, while
 * keeping the program bank and the parameters in step. Each parameter is held in the current
 * program and in a working array that the mixing code reads; the two differ for the master volume,
 * which works as a gain. Loading a program replays its values through setParameter, which also
 * passes the band settings on to their channels. Blocks at or below the silence level with no
 * filter tail skip the bands and pass the input straight through.
 */
#include "plugins/dynamics/three_band_effect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/vst2/vst2_text.h"

namespace sorv::dynamics {

namespace {

// Linear amplitude, equal to −140 dB.
constexpr float kSilence = 1e-7f;

// The position is the parameter index, so an entry cannot be moved or dropped alone. The high band
// has its MeterI/O before its ReductMeter (17, 18), while the mid and low bands have them the
// other way round (30, 31 and 42, 43), so no fixed offset leads from one band to the next.
const char* const kParameterNames[ThreeBandCompressor::kParameters] = {
    "MasterVolume",      "Limiter",        "input L meter",     "input R meter",     "output L meter",
    "output R meter",    "High Band Mute", "Mid Band Mute",     "Low Band Mute",     "HBand CompOn",
    "HBand Cutoff",      "HBand Output",   "HBand Thres",       "HBand Ratio",       "HBand Attack",
    "HBand Rel",         "HBand Knee",     "HBand MeterI/O",    "HBand ReductMeter", "HBand L Meter",
    "HBand R Meter",     "MBand CompOn",   "MBand Cutoff High", "MBand Cutoff Low",  "MBand Output",
    "MBand Thres",       "MBand Ratio",    "MBand Attack",      "MBand Rel",         "MBand Knee",
    "MBand ReductMeter", "MBand MeterI/O", "MBand L Meter",     "MBand R Meter",     "LBand CompOn",
    "LBand Cutoff",      "LBand Output",   "LBand Thres",       "LBand Ratio",       "LBand Attack",
    "LBand Rel",         "LBand Knee",     "LBand ReductMeter", "LBand MeterI/O",    "LBand L Meter",
    "LBand R Meter",     "FilterSelect",
};

// (CompOn, Mute, ReductMeter) and (Mute, L Meter, R Meter), low band first.
constexpr std::int32_t kReductionTriples[3][3] = {{34, 8, 42}, {21, 7, 30}, {9, 6, 18}};
constexpr std::int32_t kBandMeterTriples[3][3] = {{8, 44, 45}, {7, 32, 33}, {6, 19, 20}};

bool outsideSilence(const float* v, std::int32_t frames) {
  for (std::int32_t i = 0; i < frames; ++i)
    if (v[i] > kSilence || v[i] < -kSilence) return true;
  return false;
}

// A gain of 0 (a value of 0, or one too small for the power to leave 1) reads as minus infinity.
void gainText(float gain, char* text) {
  // The negated test also catches a negative or NaN gain, so the logarithm sees positive values
  // only.
  if (!(gain > 0.0f))
    std::snprintf(text, kDisplayTextSize, "-oo");
  else
    std::snprintf(text, kDisplayTextSize, "%.1fdB", 20.0f * std::log10(gain));
}

}  // namespace

// Uses the same curve as the working master gain in setParameter: 0.5 gives gain 1 and reads
// 0.0dB, and 1 gives gain 3 and reads 9.5dB.
void masterDisplay(float x, char* text) {
  gainText(x == 0.0f ? 0.0f : std::pow(4.0f, x) - 1.0f, text);
}

// The base of 8 puts unity gain at one third of the range; full scale is gain 7, or 16.9dB.
void outputDisplay(float x, char* text) {
  gainText(x == 0.0f ? 0.0f : std::pow(8.0f, x) - 1.0f, text);
}

void thresholdDisplay(float x, char* text) {
  std::snprintf(text, kDisplayTextSize, "%.1fdB", 20.0f * std::log10(std::pow(1000.0f, x) / 1000.0f));
}

// The value 1 is split off because it would divide by zero; 0.75 reads 4.0:1.
void ratioDisplay(float x, char* text) {
  if (x == 1.0f)
    std::snprintf(text, kDisplayTextSize, "oo:1");
  else
    std::snprintf(text, kDisplayTextSize, "%.1f:1", 1.0f / (1.0f - x));
}

void attackDisplay(float x, char* text) {
  std::snprintf(text, kDisplayTextSize, "%.1fms", 0.1f + 99.9f * x);
}

// Matches the detector's release time of 0.99·x + 0.01 seconds, shown in milliseconds.
void releaseDisplay(float x, char* text) {
  std::snprintf(text, kDisplayTextSize, "%.1fms", 10.0f + 990.0f * x);
}

void cutoffDisplay(float x, char* text) {
  std::snprintf(text, kDisplayTextSize, "%dHz", static_cast<int>(bandCorner(x)));
}

ThreeBandCompressor::ThreeBandCompressor(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kPrograms, kParameters), programs(new ThreeBandProgram[kPrograms]) {
  std::memset(bandBuffers, 0, sizeof bandBuffers);
  std::memset(sumBuffers, 0, sizeof sumBuffers);
  // The bank must be filled before setProgram(0) below reads from it.
  fillFactoryPrograms(programs.get());
  for (auto& v : working) v.store(0.0f, std::memory_order_relaxed);
  curProgram = 0;
  high.setSampleRate(44100.0f);
  mid.setSampleRate(44100.0f);
  low.setSampleRate(44100.0f);
  limiter.setSampleRate(44100.0f);
  setProgram(0);
  setNumInputs(2);
  setNumOutputs(2);
  setUniqueID(vst2FourCC('5', '8', '8', 'F'));
  canProcessReplacing(true);
  canMono(true);
  needIdle();
  setInitialDelay(kFirDelay);
  // Loading program 0 went through changeFilterSelect, which raised this flag; it is lowered so
  // that construction alone does not lead to an ioChanged call.
  ioChangedPending.store(false, std::memory_order_relaxed);
}

ThreeBandCompressor::~ThreeBandCompressor() = default;

std::int32_t ThreeBandCompressor::getCurrentProgram() {
  return programNumber.load(std::memory_order_relaxed);
}

// Writes into the current program itself, so an edit changes the bank at once and there is no
// separate save step.
void ThreeBandCompressor::store(std::int32_t index, float value) {
  programs[programNumber.load(std::memory_order_relaxed)].values[index].store(value,
                                                                              std::memory_order_relaxed);
  working[index].store(value, std::memory_order_relaxed);
}

void ThreeBandCompressor::setParameter(std::int32_t index, float x) {
  if (index < 0 || index >= kParameters) return;
  if (index == kMasterVolume) {
    // The program keeps the raw position while the working slot gets the gain, so 0.5 is stored as
    // 0.5 here and as 1.0 there. The general store helper would write the same value to both.
    programs[programNumber.load(std::memory_order_relaxed)].values[0].store(x, std::memory_order_relaxed);
    working[0].store(std::pow(4.0f, x) - 1.0f, std::memory_order_relaxed);
  } else if (index <= 5) {
    store(index, x);
  } else if (index <= 8) {
    store(index, switchValue(x));
  } else if (index == kFilterSelect) {
    changeFilterSelect(x);
  } else {
    // Index 46 has to be handled before this choice, or it would fall through to the low band.
    BandChannel& band = index <= 20   ? static_cast<BandChannel&>(high)
                        : index <= 33 ? static_cast<BandChannel&>(mid)
                                      : static_cast<BandChannel&>(low);
    band.setParameter(index, x);
    // These are the CompOn and MeterI/O indices of the three bands. The channel gets the value as
    // it came; only the stored copies are turned into switch values.
    const bool isSwitch =
        index == 9 || index == 21 || index == 34 || index == 17 || index == 31 || index == 43;
    store(index, isSwitch ? switchValue(x) : x);
  }
}

// The choice alters the plugin's latency, 52 samples below 0.5 and none from there up. The old
// filter state is dropped through a reset request, and the host is told later from fxIdle, not
// inside the parameter call.
void ThreeBandCompressor::changeFilterSelect(float x) {
  if (x < 0.5f) {
    store(kFilterSelect, 0.0f);
    setInitialDelay(kFirDelay);
  } else {
    store(kFilterSelect, 1.0f);
    setInitialDelay(0);
  }
  suspend();
  high.setParameter(kFilterSelect, x);
  mid.setParameter(kFilterSelect, x);
  low.setParameter(kFilterSelect, x);
  ioChangedPending.store(true, std::memory_order_relaxed);
  needIdle();
}

// Band parameters are read from their channels, so a band meter returns what the channel holds
// now, not the copy last stored in the program. Index 0 gives the raw position, not the working
// gain.
float ThreeBandCompressor::getParameter(std::int32_t index) {
  if (index < 0 || index >= kParameters) return 0.0f;
  if (index >= 9 && index <= 20) return high.getParameter(index);
  if (index >= 21 && index <= 33) return mid.getParameter(index);
  if (index >= 34 && index <= 45) return low.getParameter(index);
  return programs[programNumber.load(std::memory_order_relaxed)].values[index].load(
      std::memory_order_relaxed);
}

void ThreeBandCompressor::setProgram(std::int32_t n) {
  if (n < 0 || n >= kPrograms) return;
  curProgram = n;
  // The number must change before the loop, because store writes to whichever program it names.
  // Otherwise the new program's values would overwrite the old one's. The loop ends with the
  // filter selection, so every program change also requests a state reset and a latency notice.
  programNumber.store(n, std::memory_order_relaxed);
  for (std::int32_t i = 0; i < kParameters; ++i)
    setParameter(i, programs[n].values[i].load(std::memory_order_relaxed));
}

void ThreeBandCompressor::setProgramName(char* name) {
  sorv::vst2::copyText(programs[getCurrentProgram()].name, name, sizeof programs[0].name);
}

void ThreeBandCompressor::getProgramName(char* name) {
  std::strcpy(name, programs[getCurrentProgram()].name);
}

void ThreeBandCompressor::getParameterLabel(std::int32_t index, char* label) {
  getParameterName(index, label);
}

void ThreeBandCompressor::getParameterDisplay(std::int32_t index, char* text) {
  // The host sees the plain number; the unit converters above are not applied here.
  std::snprintf(text, kVstMaxParamStrLen, "%.2f", getParameter(index));
}

void ThreeBandCompressor::getParameterName(std::int32_t index, char* text) {
  if (index >= 0 && index < kParameters) std::strcpy(text, kParameterNames[index]);
}

// Every filter is designed again for the new rate when the program is applied once more.
void ThreeBandCompressor::setSampleRate(float rate) {
  // Written as a negated comparison so that NaN is refused together with zero and negative rates;
  // the current rate then stays in force.
  if (!(rate > 0.0f) || !std::isfinite(rate)) return;
  AudioEffectX::setSampleRate(rate);
  high.setSampleRate(rate);
  mid.setSampleRate(rate);
  low.setSampleRate(rate);
  limiter.setSampleRate(rate);
  requestReset();
  setProgram(getCurrentProgram());
}

// Called from control threads: the audio thread clears the state at the start of its next block.
void ThreeBandCompressor::suspend() {
  requestReset();
}

void ThreeBandCompressor::resume() {
  // Sets the latency afresh from the working selection, so a notice still waiting for fxIdle is
  // dropped.
  setInitialDelay(working[kFilterSelect].load(std::memory_order_relaxed) < 0.5f ? kFirDelay : 0);
  ioChangedPending.store(false, std::memory_order_relaxed);
}

bool ThreeBandCompressor::getEffectName(char* name) {
  std::strcpy(name, "Wendolyr Band Compressor 1.2.11");
  return true;
}

bool ThreeBandCompressor::getVendorString(char* text) {
  std::strcpy(text, "dull amber gears");
  return true;
}

bool ThreeBandCompressor::getProductString(char* text) {
  std::strcpy(text, "Wendolyr Band Comp by bql");
  return true;
}

std::int32_t ThreeBandCompressor::fxIdle() {
  // The exchange clears the flag as it reads it, so several filter changes between two idle calls
  // lead to one ioChanged.
  if (ioChangedPending.exchange(false, std::memory_order_relaxed)) ioChanged();
  return 0;
}

void ThreeBandCompressor::resetState() {
  high.reset();
  mid.reset();
  low.reset();
  limiter.reset();
}

bool ThreeBandCompressor::holdsState() const {
  auto& self = const_cast<ThreeBandCompressor&>(*this);
  if (self.high.hasTail() || self.mid.hasTail() || self.low.hasTail()) return true;
  const BandDetector* detectors[] = {&high.getCompressor().getDetector(), &mid.getCompressor().getDetector(),
                                     &low.getCompressor().getDetector(), &limiter.getDetector(0),
                                     &limiter.getDetector(1)};
  // The sample count is checked as well because an envelope run over pure silence leaves level and
  // peak at 0 while its count still advances.
  for (const BandDetector* d : detectors)
    if (d->level() != 0.0f || d->heldPeak() != 0.0f || d->sinceLastPeak() != 0) return true;
  return false;
}

// Band meters are read with getParameter and handed back to setParameter. That round trip looks
// redundant, but it copies the channel's reading into the program and working arrays. The Mute
// values act as multipliers in the mix, so a value below 0.5 means the band is muted and its
// meters are forced to 0.
void ThreeBandCompressor::sendMeters(const float peaks[4]) {
  for (int i = 0; i < 4; ++i) setParameter(kInputLeftMeter + i, peaks[i]);
  for (const auto& t : kReductionTriples) {
    if (getParameter(t[0]) < 0.5f || getParameter(t[1]) < 0.5f)
      setParameter(t[2], 0.0f);
    else
      setParameter(t[2], getParameter(t[2]));
  }
  for (const auto& t : kBandMeterTriples) {
    const bool muted = getParameter(t[0]) < 0.5f;
    setParameter(t[1], muted ? 0.0f : getParameter(t[1]));
    setParameter(t[2], muted ? 0.0f : getParameter(t[2]));
  }
}

template <bool accumulate>
void ThreeBandCompressor::run(float** inputs, float** outputs, std::int32_t frames) {
  if (frames < 0) return;
  high.takeStaged();
  mid.takeStaged();
  low.takeStaged();
  limiter.takeStaged();
  // Comparing a counter with the last one handled merges several requests into one reset, and a
  // request that arrives after this load is still seen by the next block. The acquire pairs with
  // the release in requestReset.
  const std::uint32_t requests = resetRequests.load(std::memory_order_acquire);
  if (requests != resetsTaken) {
    resetsTaken = requests;
    resetState();
  }

  const float* inL = inputs[0];
  const float* inR = inputs[1];
  float* outL = outputs[0];
  float* outR = outputs[1];
  // The tails keep the bands running after the input has gone quiet, so the filters can ring out
  // instead of being cut off.
  const bool active = outsideSilence(inL, frames) || outsideSilence(inR, frames) || high.hasTail() ||
                      mid.hasTail() || low.hasTail();
  float peaks[4];
  if (active) {
    // Input peaks are taken before any output is written, since a host may pass the same buffers
    // for both.
    peaks[0] = clampedPeak(inL, frames);
    peaks[1] = clampedPeak(inR, frames);
    // The scratch buffers hold 1024 frames, so a block of 2500 runs as 1024, 1024 and 452.
    for (std::int32_t pos = 0; pos < frames; pos += kPiece) {
      const std::int32_t n = frames - pos < kPiece ? frames - pos : kPiece;
      // Each band works in place and would destroy the input for the next one, so each gets its
      // own copy.
      for (int b = 0; b < 3; ++b) {
        std::memcpy(bandBuffers[2 * b], inL + pos, sizeof(float) * n);
        std::memcpy(bandBuffers[2 * b + 1], inR + pos, sizeof(float) * n);
      }
      float* highPair[2] = {bandBuffers[0], bandBuffers[1]};
      float* midPair[2] = {bandBuffers[2], bandBuffers[3]};
      float* lowPair[2] = {bandBuffers[4], bandBuffers[5]};
      low.process(lowPair, lowPair, n);
      mid.process(midPair, midPair, n);
      high.process(highPair, highPair, n);
      // Read once per piece, so a mute or volume change takes effect at a piece boundary and both
      // channels get the same values.
      const float f6 = working[kHighMute].load(std::memory_order_relaxed);
      const float f7 = working[kMidMute].load(std::memory_order_relaxed);
      const float f8 = working[kLowMute].load(std::memory_order_relaxed);
      const float g = working[kMasterVolume].load(std::memory_order_relaxed);
      for (std::int32_t i = 0; i < n; ++i) {
        sumBuffers[0][i] = (midPair[0][i] * f7 + highPair[0][i] * f6 + lowPair[0][i] * f8) * g;
        // The right channel adds its bands in a different order from the left. Float addition is
        // not associative, so reordering either sum can change the last bits of the output.
        sumBuffers[1][i] = (lowPair[1][i] * f8 + highPair[1][i] * f6 + midPair[1][i] * f7) * g;
      }
      float* sum[2] = {sumBuffers[0], sumBuffers[1]};
      if (working[kLimiter].load(std::memory_order_relaxed) > 0.5f) limiter.process(sum, sum, n);
      for (std::int32_t i = 0; i < n; ++i) {
        if constexpr (accumulate) {
          outL[pos + i] += sumBuffers[0][i];
          outR[pos + i] += sumBuffers[1][i];
        } else {
          outL[pos + i] = sumBuffers[0][i];
          outR[pos + i] = sumBuffers[1][i];
        }
      }
    }
  } else {
    // The bands are skipped in this branch, so their state is cleared and the next signal starts
    // from zero. Mutes, master volume and limiter do not act here.
    resetState();
    peaks[0] = clampedPeak(inL, frames);
    peaks[1] = clampedPeak(inR, frames);
    for (std::int32_t i = 0; i < frames; ++i) {
      if constexpr (accumulate) {
        outL[i] += inL[i];
        outR[i] += inR[i];
      } else {
        outL[i] = inL[i];
        outR[i] = inR[i];
      }
    }
  }
  // Measured on the finished host buffers, so in accumulating mode these peaks include whatever
  // the host already had there.
  peaks[2] = clampedPeak(outL, frames);
  peaks[3] = clampedPeak(outR, frames);
  sendMeters(peaks);
  if (!active) resetState();
}

// Adds to the host's output buffers, whereas processReplacing overwrites them; the rest of the
// block handling is shared.
void ThreeBandCompressor::process(float** inputs, float** outputs, std::int32_t frames) {
  run<true>(inputs, outputs, frames);
}

void ThreeBandCompressor::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  run<false>(inputs, outputs, frames);
}

}  // namespace sorv::dynamics
