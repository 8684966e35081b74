/*
 * Runs the strip's signal path: samples are scaled up, filtered by three equaliser sections,
 * measured by the detector and multiplied by the compressor's gain. A changed setting only marks
 * the coefficients stale, and the next block designs them before it starts. The mutex covers the
 * settings and the inUse flag, not the sample loop, so calls that change the rate, reset or
 * release the engine wait for inUse to clear. Peaks and the lowest gain are published through
 * atomics about twenty times a second; the editor's bars are painted separately, under the draw
 * lock.
 */
#include "plugins/strip/meter_engine.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/vst2/float_env_guard.h"
#include "plugins/controls/welkor_values.h"
#include "plugins/dynamics/denormal.h"
#include "plugins/strip/meter_view.h"

namespace {

// Inside the block a full-scale sample is 262143, so that the detector can compare whole numbers.
// The way out divides by 262144, which makes unity gain 0.999996 rather than exactly 1.
constexpr float kFullScale = 262143.0f;
constexpr float kInverseScale = 1.0f / 262144.0f;  // 0x36800000
constexpr int kRampLength = 64;

double finiteOr(double value, double fallback) {
  return std::isfinite(value) ? value : fallback;
}

double bounded(double value, double fallback, double low, double high) {
  // NaN and infinities take the fallback before the limits apply, since NaN would pass both
  // comparisons.
  value = finiteOr(value, fallback);
  return value < low ? low : (value > high ? high : value);
}

// |d| to the nearest integer (ties to even under the block's rounding), held to the unsigned range.
std::uint32_t peakOf(float d) {
  const float a = std::fabs(d);
  // 4294967040 is the largest float below 2^32; converting anything above it to the unsigned type
  // would be undefined. Infinity gives the maximum.
  if (!(a < 4294967040.0f)) return a > 0.0f ? 0xFFFFFFFFu : 0u;  // NaN reads as silence
  return static_cast<std::uint32_t>(std::nearbyint(a));
}

// Needs the lock held and no block running. The gains start from 0, so the next block fades in
// over its ramp. Settings and frame position stay, and the caller has to check the new frame
// length, which is 0 for rates below 20.
void resetState(MeterEngine* e) {
  e->compressor = CompressorState{};
  std::memset(e->historyA, 0, sizeof e->historyA);
  std::memset(e->historyB, 0, sizeof e->historyB);
  e->frameCounter.store(0, std::memory_order_relaxed);
  e->publishedSamples.store(0, std::memory_order_relaxed);
  e->frameLength = static_cast<std::int32_t>(e->sampleRate) / 20;
  e->runningOutputPeak = 0.0f;
  e->publishedInputPeak.store(0, std::memory_order_relaxed);
  e->publishedOutputPeak.store(0.0f, std::memory_order_relaxed);
  e->publishedMinGain.store(1.0f, std::memory_order_relaxed);
  e->currentInputGain = 0.0f;
  e->currentOutputGain = 0.0f;
  e->coefficientsValid = 0;
}

void updateCoefficientsLocked(MeterEngine* e) {
  // Bypass doesn't skip the processing but designs from the default settings, with the two routing
  // switches carried over. MeterEngine_DesignCompressor writes the preset's times into whichever
  // record is used.
  StripSettings* source = &e->settings;
  if (e->settings.flags & kStripBypassFlag) {
    e->defaults.detectorBeforeEq = e->settings.detectorBeforeEq;
    e->defaults.eqInDetectorOnly = e->settings.eqInDetectorOnly;
    source = &e->defaults;
  }
  MeterCoefficients& c = e->coefficients;
  float makeUp = 1.0f;
  MeterEngine_DesignCompressor(source, e->sampleRate, &c, &makeUp);
  c.routing = (source->eqInDetectorOnly != 0 ? 1u : 0u) | (source->detectorBeforeEq != 0 ? 2u : 0u);
  c.inputScale = static_cast<float>(finiteOr(source->inputGain, 1.0) * kFullScale);
  c.outputScale = static_cast<float>(finiteOr(source->outputTrim, 1.0) * finiteOr(source->outputGain, 1.0) *
                                     makeUp * kInverseScale);
  MeterEngine_DesignEq(source, e->sampleRate, &c);
  e->coefficientsValid = 1;
}

// Direct form I with a1 = b1; zero and denormal results become +0 so that silence leaves clean histories.
inline float eqSections(const MeterCoefficients& c, float* h, float x) {
  // Each section owns four floats: its last two inputs in h[0] and h[1], its last two outputs in
  // h[2] and h[3]. Three sections use 12 of the 16.
  for (int i = 0; i < 3; ++i, h += 4) {
    // Grouped so that a flat section (b0 = 1, b2 = a2) with equal histories gives x bit for bit.
    float y = c.b0[i] * x + (c.b1[i] * (h[0] - h[2]) + (c.b2[i] * h[1] + c.negA2[i] * h[3]));
    y = sorv::dynamics::flushDenormal(y);
    h[1] = h[0];
    h[0] = x;
    h[3] = h[2];
    h[2] = y;
    x = y;
  }
  return x;
}

// Claims the engine through inUse under the lock, then works on local copies without it, so a long
// block doesn't hold up a thread that reads or sets the settings. State is written back at the
// end.
template <bool accumulate>
void runBlock(MeterEngine** reference, const float* in1, const float* in2, float* out1, float* out2,
              std::int32_t count) {
  MeterEngine* e = reference ? *reference : nullptr;
  if (!e) return;
  // Without a second input or output the block is processed as mono, whatever the engine's channel
  // count.
  const int channels = (!in2 || !out2) ? 1 : (e->channels > 0 ? e->channels : 1);
  if (count <= 0 || channels > 2 || !in1 || !out1) return;
  {
    std::lock_guard<std::mutex> hold(e->lock);
    // A call that overlaps a running block or follows a release request returns with the output
    // buffers untouched.
    if (e->inUse || e->deleteRequested) return;
    e->inUse = 1;
    if (!e->coefficientsValid) updateCoefficientsLocked(e);
  }
  {
    sorv::vst2::FloatEnvGuard rounding;
    sorv::dynamics::DenormalGuard denormals;
    const MeterCoefficients c = e->coefficients;
    float hA[16], hB[16];
    std::memcpy(hA, e->historyA, sizeof hA);
    std::memcpy(hB, e->historyB, sizeof hB);
    CompressorState s = e->compressor;
    float inGain = e->currentInputGain, outGain = e->currentOutputGain;
    // The gains move to their targets in 64 equal steps, which keeps a changed setting from
    // clicking. A block shorter than that stores where it got to, and the next ramps from there;
    // an unchanged gain has a step of 0.
    const float inputStep = (c.inputScale - inGain) / kRampLength;
    const float outputStep = (c.outputScale - outGain) / kRampLength;
    int ramp = kRampLength;
    float outPeak = e->runningOutputPeak;
    // Routing 0 sends the equalised sample to both signal and detector, 1 to the detector only and
    // 2 to the signal only. With both bits set the result is that of 1.
    const bool detectorBeforeEq = (c.routing & 3u) == 2u;
    const bool eqInDetectorOnly = (c.routing & 1u) != 0;
    for (std::int32_t n = 0; n < count; ++n) {
      float signal[2], detector[2];
      // In stereo the second channel goes first, on history A; the first then takes history B.
      for (int ch = channels - 1; ch >= 0; --ch) {
        float* h = (channels == 1 || ch == 1) ? hA : hB;
        const float x = (ch == 0 ? in1[n] : in2[n]) * inGain;
        const float y = eqSections(c, h, x);
        detector[ch] = detectorBeforeEq ? x : y;
        signal[ch] = eqInDetectorOnly ? x : y;
      }
      // Runs before the gain is applied, so a peak already acts on the sample that completes it.
      // Both channels get the same gain, which keeps the stereo balance.
      MeterEngine_DetectorStep(c, s, detector, channels);
      for (int ch = 0; ch < channels; ++ch) {
        const float v = signal[ch] * outGain * s.gain;
        const float a = std::fabs(v);
        if (a > outPeak) outPeak = a;
        float* out = ch == 0 ? out1 : out2;
        if constexpr (accumulate) {
          out[n] += v;
        } else {
          out[n] = v;
        }
      }
      // Stepped after use: sample 0 still has the old gain and sample 64 is the first with the
      // full target.
      if (ramp != 0) {
        inGain += inputStep;
        outGain += outputStep;
        --ramp;
      }
    }
    std::memcpy(e->historyA, hA, sizeof hA);
    std::memcpy(e->historyB, hB, sizeof hB);
    e->currentInputGain = inGain;
    e->currentOutputGain = outGain;
    e->runningOutputPeak = outPeak;
    e->framePosition += count;
    e->samplesSincePublication += count;
    // Checked once per block. At 44100 Hz a frame is 2205 samples, so blocks of 512 publish after
    // the fifth, with 2560 samples reported and 2560 - 2205 = 355 carried into the next frame.
    if (e->frameLength > 0 && e->framePosition >= e->frameLength) {
      e->publishedSamples.store(e->samplesSincePublication, std::memory_order_relaxed);
      e->publishedInputPeak.store(s.runningInputPeak, std::memory_order_relaxed);
      e->publishedMinGain.store(s.runningMinGain, std::memory_order_relaxed);
      e->publishedOutputPeak.store(e->runningOutputPeak, std::memory_order_relaxed);
      s.runningInputPeak = 0;
      s.runningMinGain = 1.0f;
      e->runningOutputPeak = 0.0f;
      e->samplesSincePublication = 0;
      e->framePosition %= e->frameLength;
      // Counted up last, with release order, so a reader that sees the new count through its
      // acquire load also sees the values stored above.
      e->frameCounter.fetch_add(1, std::memory_order_release);
    }
    // Stored after the publication, because that resets the running peak and gain in the local
    // copy.
    e->compressor = s;
  }
  std::lock_guard<std::mutex> hold(e->lock);
  e->inUse = 0;
  // Notified with the lock still held: otherwise MeterEngine_Release could wake, delete the engine
  // and leave this call on a destroyed object.
  e->blockLeft.notify_all();
}

// Waits, under the held lock, until no block runs.
void waitForBlock(MeterEngine* e, std::unique_lock<std::mutex>& held) {
  // The wait gives up the lock meanwhile, which the ending block needs in order to clear inUse.
  e->blockLeft.wait(held, [e] { return e->inUse == 0; });
}

}  // namespace

MeterEngine* MeterEngine_Create() {
  MeterEngine* e = new (std::nothrow) MeterEngine;
  if (!e) return nullptr;
  // Has to precede MeterBar_Init, as MeterDisplaySettings_Get returns null until the record is
  // acquired.
  MeterDisplaySettings_Acquire(kMeterDisplayClient);
  // Entries 0 to 2 are the input level, the reduction and the output level, 3 to 5 their holds.
  // -200 dB and 0 dB of reduction draw as empty bars.
  const float meters[6] = {-200.0f, 0.0f, -200.0f, -200.0f, 0.0f, -200.0f};
  for (int i = 0; i < 6; ++i) e->editorMeters[i].store(meters[i], std::memory_order_relaxed);
  e->defaults = StripSettings_Default();
  e->settings = StripSettings_Default();
  MeterBar_Init(&e->inputBar, MeterDisplaySettings_Get(), 2);
  MeterBar_Init(&e->reductionBar, MeterDisplaySettings_Get(), 2);
  MeterBar_Init(&e->outputBar, MeterDisplaySettings_Get(), 2);
  MeterBar_SetRange(&e->inputBar, -43.0f, 6.0f);
  MeterBar_SetRange(&e->reductionBar, -33.0f, 0.0f);
  MeterBar_SetRange(&e->outputBar, -43.0f, 6.0f);
  MeterBar_Layout(&e->inputBar, 55, 9, 12, 195);
  MeterBar_Layout(&e->reductionBar, 55, 221, 12, 195);
  MeterBar_Layout(&e->outputBar, 56, 436, 12, 195);
  // A block may come before the first reset: the frame length must never be 0.
  e->frameLength = static_cast<std::int32_t>(e->sampleRate) / 20;
  MeterView_CreateFor(e);
  return e;
}

void MeterEngine_Release(MeterEngine** engine) {
  if (!engine || !*engine) return;
  MeterEngine* e = *engine;
  {
    std::unique_lock<std::mutex> held(e->lock);
    // Set before the wait, so that no new block can start once the running one has left.
    e->deleteRequested = 1;
    waitForBlock(e, held);
  }
  MeterEngine_Destroy(engine);
}

// Doesn't wait for a block itself; MeterEngine_Release does that first. The view goes before the
// engine it was made for, and the caller's pointer is cleared so that a later process call finds
// null and returns.
void MeterEngine_Destroy(MeterEngine** engine) {
  if (!engine || !*engine) return;
  MeterEngine* e = *engine;
  MeterView_DestroyFor(e);
  MeterDisplaySettings_Release();
  delete e;
  *engine = nullptr;
}

int MeterEngine_SetSampleRate(MeterEngine* e, float rate, int channels) {
  if (!e) return 0;
  std::unique_lock<std::mutex> held(e->lock);
  if (rate == e->sampleRate && channels == e->channels) return 1;
  waitForBlock(e, held);
  e->sampleRate = rate;
  e->channels = channels;
  e->frameLength = static_cast<std::int32_t>(rate) / 20;
  // A rate below 20 would give 0 and a division by zero in the remainder.
  if (e->frameLength < 1) e->frameLength = 1;
  if (e->framePosition >= e->frameLength) e->framePosition %= e->frameLength;
  e->coefficientsValid = 0;
  updateCoefficientsLocked(e);
  held.unlock();
  Welkor_SetSampleRate(static_cast<std::uint32_t>(rate));
  return 1;
}

void MeterEngine_Reset(MeterEngine* e) {
  if (!e) return;
  std::unique_lock<std::mutex> held(e->lock);
  waitForBlock(e, held);
  resetState(e);
  if (e->frameLength < 1) e->frameLength = 1;
  if (e->framePosition >= e->frameLength) e->framePosition %= e->frameLength;
}

void MeterEngine_Resume(MeterEngine* e) {
  MeterEngine_Reset(e);
}

void MeterEngine_GetSettings(MeterEngine* e, StripSettings* destination) {
  if (!e || !destination) return;
  std::lock_guard<std::mutex> hold(e->lock);
  *destination = e->settings;
}

void MeterEngine_SetSettings(MeterEngine* e, const StripSettings* source) {
  if (!e || !source) return;
  // No wait is needed: a running block uses its own copy of the coefficients, and the next one
  // designs them from the new settings.
  std::lock_guard<std::mutex> hold(e->lock);
  e->settings = *source;
  e->coefficientsValid = 0;
}

void MeterEngine_Notify(MeterEngine* e, std::uint32_t code) {
  if (!e) return;
  if (code == kMeterEngineOpenWindow) {
    MeterWindow_Open();
  } else if (code == 0) {
    std::lock_guard<std::mutex> hold(e->lock);
    e->coefficientsValid = 0;
  }
}

void MeterEngine_SetEditorWindow(MeterEngine* e, void* window) {
  if (!e) return;
  // A pass of the meter thread that is drawing into the old window ends first.
  std::lock_guard<std::mutex> hold(MeterWindow_DrawLock());
  e->editorWindow.store(window, std::memory_order_release);
}

void MeterEngine_UpdateCoefficients(MeterEngine* e) {
  if (!e) return;
  std::lock_guard<std::mutex> hold(e->lock);
  updateCoefficientsLocked(e);
}

void MeterEngine_Process(MeterEngine** engine, const float* in1, const float* in2, float* out1, float* out2,
                         std::int32_t count) {
  runBlock<true>(engine, in1, in2, out1, out2, count);
}

void MeterEngine_ProcessReplacing(MeterEngine** engine, const float* in1, const float* in2, float* out1,
                                  float* out2, std::int32_t count) {
  runBlock<false>(engine, in1, in2, out1, out2, count);
}

std::int32_t MeterEngine_ReadMeters(MeterEngine* e, std::int32_t lastFrame, MeterReading* reading) {
  if (!e) return lastFrame;
  // The caller passes back the count it got last time. If that is unchanged, the reading is left
  // as it was.
  const std::int32_t counter = e->frameCounter.load(std::memory_order_acquire);
  if (counter != lastFrame && reading) {
    reading->inputPeak = static_cast<float>(e->publishedInputPeak.load(std::memory_order_relaxed));
    reading->minGain = e->publishedMinGain.load(std::memory_order_relaxed);
    reading->outputPeak = e->publishedOutputPeak.load(std::memory_order_relaxed);
    reading->samples = e->publishedSamples.load(std::memory_order_relaxed);
  }
  return counter;
}

void MeterEngine_DrawEditorMeters(MeterEngine* e) {
  if (!e) return;
  // The same lock guards MeterEngine_SetEditorWindow, so the window can't be exchanged between
  // reading it and releasing its DC.
  std::lock_guard<std::mutex> hold(MeterWindow_DrawLock());
  auto window = static_cast<winui::HWND>(e->editorWindow.load(std::memory_order_acquire));
  if (!window) return;
  winui::HDC dc = winui::GetDC(window);
  if (!dc) return;
  float m[6];
  for (int i = 0; i < 6; ++i) m[i] = e->editorMeters[i].load(std::memory_order_relaxed);
  MeterBar_DrawLevel(&e->inputBar, dc, m[0], -200.0f, m[3]);
  MeterBar_DrawReduction(&e->reductionBar, dc, m[1], 0.0f, m[4]);
  MeterBar_DrawLevel(&e->outputBar, dc, m[2], -200.0f, m[5]);
  winui::ReleaseDC(window, dc);
}

std::int32_t MeterEngine_FramePosition(MeterEngine* e) {
  if (!e) return 0;
  std::lock_guard<std::mutex> hold(e->lock);
  return e->framePosition;
}

bool MeterEngine_BlockRunning(MeterEngine* e) {
  if (!e) return false;
  std::lock_guard<std::mutex> hold(e->lock);
  return e->inUse != 0;
}

// ---- compressor

void MeterEngine_DesignCompressor(StripSettings* source, float sampleRate, MeterCoefficients* c,
                                  float* makeUp) {
  double attack = 0.01, release = 0.06, knee = 0.5;
  switch (source->compressorPreset) {
    case 0:
      attack = 0.005, release = 1.0, knee = 0.5;
      break;
    case 1:
      attack = 0.005, release = 0.15, knee = 0.4;
      break;
    case 2:
      attack = 0.01, release = 0.08, knee = 0.3;
      break;
    default:
      break;
  }
  source->attackTime = static_cast<float>(attack);
  source->releaseTime = static_cast<float>(release);
  source->kneeStart = static_cast<float>(knee);
  const double fs = sampleRate;
  // The halves are there because the detector acts on every second sample. Over the release time
  // the envelope falls to a quarter, over the attack time it may grow 16-fold. At 44100 Hz preset
  // 1 has tr = 3307.5 and a factor of 0.99958, ta = 110.25 and 1.0255. Times under one detector
  // step give 0, read as instant.
  const double tr = fs * release * 0.5;
  c->releaseFactor = tr >= 1.0 ? static_cast<float>(std::pow(0.25, 1.0 / tr)) : 0.0f;
  const double ta = fs * attack * 0.5;
  c->attackFactor = ta >= 1.0 ? static_cast<float>(std::pow(16.0, 1.0 / ta)) : 0.0f;

  // Only a chunk can bring a threshold at or above 0 dB or a ratio below 1; the curve needs T < 1, R ≥ 1.
  const double T = bounded(source->threshold, 0.5011872, 1e-6, 0.9885531);  // -120 to -0.1 dB
  const double R = bounded(source->ratio, 1.0, 1.0, 100.0);
  const double Td = 20.0 * std::log10(T);
  const double I = std::pow(10.0, (Td - Td / (R + 0.000001)) / 20.0);
  const double L = (I - T) / (1.0 - T);
  const double Y = T * knee;
  const double V = 1.0 / L;
  double M = 0.0;
  std::int32_t kneeEnd = 0;
  // The knee is a parabola that leaves the unity line at Y and meets the compression line with
  // equal slope at 2T - Y. With T = 0.1 and knee 0.4 it runs from 0.04 to 0.16. The test keeps 1 -
  // L from being a zero divisor.
  if (L < 1.0) {
    M = (V - 1.0) * (V - 1.0) * L / (4.0 * (1.0 - L) * (Y - T));
    kneeEnd = static_cast<std::int32_t>(((2.0 * M * Y + 1.0 - V) / (2.0 * M)) * 262143.0);
  }
  const std::int32_t kneeStart = static_cast<std::int32_t>(Y * 262143.0);
  if (source->compressorOn == 0) {
    // No level passes either limit, so the gain stays exactly 1 while the detector keeps measuring.
    c->kneeStartLevel = c->kneeEndLevel = -1;
    c->slope = 1.0f;
    *makeUp = 1.0f;
  } else {
    c->kneeStartLevel = kneeStart;
    c->kneeEndLevel = kneeEnd;
    c->slope = static_cast<float>(L);
    *makeUp = source->autoMakeUp == 1 ? static_cast<float>(1.0 / I) : 1.0f;
  }
  c->thresholdLevel = static_cast<float>(T);
  c->kneeCurvature = static_cast<float>(M);
  c->inverseSlope = static_cast<float>(V);
  c->kneeStartLinear = static_cast<float>(Y);
}

void MeterEngine_DetectorStep(const MeterCoefficients& c, CompressorState& s, const float* d, int channels) {
  // Works on pairs: the first sample is only held, the second takes the larger peak of both and
  // updates the gain, which then lasts for two samples.
  if (s.phase == 0) {
    s.heldPeakA = peakOf(d[0]);
    if (channels == 2) s.heldPeakB = peakOf(d[1]);
    s.phase = 1;
    return;
  }
  s.phase = 0;
  std::uint32_t peak = s.heldPeakA;
  if (channels == 2 && s.heldPeakB > peak) peak = s.heldPeakB;
  for (int ch = 0; ch < channels; ++ch) {
    const std::uint32_t p = peakOf(d[ch]);
    if (p > peak) peak = p;
  }
  if (peak > s.runningInputPeak) s.runningInputPeak = peak;
  // The attack multiplies the envelope, so from 0 it could never rise.
  if (s.envelope < 1.0f) s.envelope = 1.0f;
  const float P = static_cast<float>(peak);
  float level0;
  if (P < s.envelope) {
    level0 = s.envelope;
  } else if (c.attackFactor == 0.0f) {
    level0 = P;
  } else {
    level0 = s.envelope * c.attackFactor;
    if (P < level0) level0 = P;
  }
  s.envelope = level0 * c.releaseFactor;
  // A running average: for a steady level the sum settles at 20 times that level, and the 0.05
  // brings it back.
  s.accumulator = s.accumulator * 0.95f + level0;
  const float scaled = s.accumulator * 0.05f;
  const std::uint32_t levelInt = peakOf(scaled);
  const float level = scaled * kInverseScale;
  const float T = c.thresholdLevel, Y = c.kneeStartLinear;
  // With the compressor off both limits are -1, which the cast turns into the largest unsigned
  // value, so neither branch is taken. Otherwise the level is above zero in both, which makes the
  // division valid.
  if (levelInt > static_cast<std::uint32_t>(c.kneeEndLevel)) {
    s.gain = (T + (level - T) * c.slope) / level;
  } else if (levelInt > static_cast<std::uint32_t>(c.kneeStartLevel)) {
    s.gain = (Y + (level - Y) * c.slope * (c.inverseSlope + c.kneeCurvature * (level - Y))) / level;
  } else {
    s.gain = 1.0f;
  }
  if (s.gain < s.runningMinGain) s.runningMinGain = s.gain;
}

// ---- equaliser

void MeterEngine_DesignEq(const StripSettings* source, float sampleRate, MeterCoefficients* c) {
  const StripSettings& d = StripSettings_Default();
  const double fs = sampleRate;
  for (int i = 0; i < 3; ++i) {
    // Only a chunk can bring a frequency at or above fs/2, a zero width or gain, or NaN.
    const double F = bounded(source->bandFrequency[i], d.bandFrequency[i], 1.0, 0.49 * fs);
    const double W = bounded(source->bandWidth[i], d.bandWidth[i], 0.001, 1000.0);
    double G = bounded(source->bandGain[i], 1.0, 1e-6, 1e6);
    // Gain 1 gives b0 = 1 and b2 = a2, the flat section that eqSections passes unchanged, so a
    // band that is off needs no branch in the sample loop.
    if (!(source->eqBypass == 0 && (source->bandFlags[i] & kStripBandActive))) G = 1.0;
    // K is tan(pi F / fs), the bilinear transform's frequency warping. For F = fs / 4, K = 1 and
    // b1 = 0; with W = 4 and G = 2, A is 1, b0 = 4/3, b2 = 0 and a2 = 1/3. A larger W makes the
    // band narrower.
    const double K = std::tan((1.0 / fs) * (F * 6.28318530718) * 0.5);
    const double A = K / (W * 0.25);
    const double K2 = K * K;
    double b0, b1, b2, a2;
    if (G >= 1.0) {
      const double D = K2 + A + 1.0;
      b0 = (K2 + G * A + 1.0) / D;
      b1 = 2.0 * (K2 - 1.0) / D;
      b2 = (K2 - G * A + 1.0) / D;
      a2 = (K2 - A + 1.0) / D;
    } else {
      // Dividing A by G in the denominator makes a cut the exact inverse of the boost by 1 / G.
      const double D = K2 + A / G + 1.0;
      b0 = (K2 + A + 1.0) / D;
      b1 = 2.0 * (K2 - 1.0) / D;
      b2 = (K2 - A + 1.0) / D;
      a2 = (K2 - A / G + 1.0) / D;
    }
    c->b0[i] = static_cast<float>(b0);
    c->b1[i] = static_cast<float>(b1);
    c->b2[i] = static_cast<float>(b2);
    // Stored negated, so that eqSections only has to add.
    c->negA2[i] = static_cast<float>(-a2);
  }
}
