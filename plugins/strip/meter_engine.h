// The channel strip's processor and measuring point, one per effect: input gain, three peaking EQ sections,
// a feed-forward compressor with a soft knee and output gain, and every 50 ms of audio a published meter
// frame (detector peak, output peak, strongest gain reduction). Inside a block full scale is 262143.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "plugins/strip/meter_bar.h"
#include "plugins/strip/strip_settings.h"

struct MeterCoefficients {
  std::uint32_t routing;  // bit 0 EQ in the detector only, bit 1 detector before the EQ
  float inputScale;
  float attackFactor, releaseFactor;
  std::int32_t kneeStartLevel, kneeEndLevel;
  float thresholdLevel, slope, kneeCurvature, inverseSlope, kneeStartLinear;
  float outputScale;
  float b0[4], b1[4], b2[4], negA2[4];  // a1 equals b1; three sections used
};

// What a meter reader takes of the newest frame.
struct MeterReading {
  float inputPeak;  // on the 18-bit scale
  float minGain;    // 1 = no reduction
  float outputPeak;
  std::int32_t samples;
};

struct MeterView;

// The compressor's detector and gain state, with the frame's meter values it keeps.
struct CompressorState {
  float envelope = 0.0f;
  float accumulator = 0.0f;
  std::int32_t phase = 0;
  std::uint32_t heldPeakA = 0, heldPeakB = 0;
  float gain = 1.0f;
  std::uint32_t runningInputPeak = 0;
  float runningMinGain = 1.0f;
};

struct MeterEngine {
  std::mutex lock;
  std::condition_variable blockLeft;
  // Guarded by lock.
  int coefficientsValid = 0;
  int inUse = 0;
  int deleteRequested = 0;

  std::atomic<void*> editorWindow{nullptr};
  float sampleRate = 44100.0f;
  std::int32_t channels = 0;
  std::atomic<float> editorMeters[6];  // dB: input, reduction, output, and their holds

  StripSettings defaults;
  StripSettings settings;
  MeterCoefficients coefficients{};

  CompressorState compressor;
  float historyA[16] = {};
  float historyB[16] = {};

  std::int32_t framePosition = 0;
  std::int32_t samplesSincePublication = 0;
  std::int32_t frameLength = 0;
  float currentInputGain = 0.0f, currentOutputGain = 0.0f;
  float runningOutputPeak = 0.0f;

  // The published frame, read on the meter thread without the lock.
  std::atomic<std::int32_t> frameCounter{0};
  std::atomic<std::int32_t> publishedSamples{0};
  std::atomic<std::uint32_t> publishedInputPeak{0};
  std::atomic<float> publishedOutputPeak{0.0f};
  std::atomic<float> publishedMinGain{1.0f};

  MeterView* meterView = nullptr;
  MeterBar inputBar{}, reductionBar{}, outputBar{};  // the editor's bars
};

MeterEngine* MeterEngine_Create();
// Waits for a running block to leave, then destroys the engine on the calling thread; clears *engine.
void MeterEngine_Release(MeterEngine** engine);
void MeterEngine_Destroy(MeterEngine** engine);
int MeterEngine_SetSampleRate(MeterEngine* engine, float rate, int channels);
void MeterEngine_Reset(MeterEngine* engine);
void MeterEngine_Resume(MeterEngine* engine);
void MeterEngine_GetSettings(MeterEngine* engine, StripSettings* destination);
void MeterEngine_SetSettings(MeterEngine* engine, const StripSettings* source);
constexpr std::uint32_t kMeterEngineOpenWindow = 0x20000000u;
void MeterEngine_Notify(MeterEngine* engine, std::uint32_t code);
void MeterEngine_SetEditorWindow(MeterEngine* engine, void* window);
void MeterEngine_UpdateCoefficients(MeterEngine* engine);
// in2 and out2 null for mono.
void MeterEngine_Process(MeterEngine** engine, const float* in1, const float* in2, float* out1, float* out2,
                         std::int32_t count);
void MeterEngine_ProcessReplacing(MeterEngine** engine, const float* in1, const float* in2, float* out1,
                                  float* out2, std::int32_t count);
// The frame counter; copies the newest frame into *reading when it differs from lastFrame.
std::int32_t MeterEngine_ReadMeters(MeterEngine* engine, std::int32_t lastFrame, MeterReading* reading);
// The meter view's callback: draws the editor's three bars into the editor window, when there is one.
void MeterEngine_DrawEditorMeters(MeterEngine* engine);
std::int32_t MeterEngine_FramePosition(MeterEngine* engine);
bool MeterEngine_BlockRunning(MeterEngine* engine);

// The coefficient parts, computed from a source record at a sample rate. Out-of-range words that only a
// chunk can bring are bounded here; the record keeps its bytes except words 44 to 46.
void MeterEngine_DesignCompressor(StripSettings* source, float sampleRate, MeterCoefficients* c,
                                  float* makeUp);
void MeterEngine_DesignEq(const StripSettings* source, float sampleRate, MeterCoefficients* c);

// One detector step on a frame's detector values (one per channel); the gain changes every second frame.
void MeterEngine_DetectorStep(const MeterCoefficients& c, CompressorState& s, const float* d, int channels);
