// The stereo compressor with stereo width and output volume; it publishes its meters as parameters 8 to 13.
#pragma once

#include <cstdint>

#include "platform/vst2/audio_effect_x.h"

namespace sorv::dynamics {

// One program's settings and name. A record holds parameter values only; the coefficients are
// derived again whenever a program is loaded.
struct CompressorProgram {
  CompressorProgram();
  float values[13];  // parameters 0 to 5, then 7, then 8 to 13
  char name[24];
};

class CompressorEffect : public AudioEffectX {
 public:
  static constexpr std::int32_t kPrograms = 16;
  static constexpr std::int32_t kParameters = 14;
  enum Parameter : std::int32_t {
    kThreshold,
    kRatio,
    kStereo,
    kAttack,
    kRelease,
    kVolume,
    // It has no slot in the records: setting it does nothing and reading it gives 0.
    kUnused,
    // At 0 the input passes through unchanged; any other value compresses.
    kBypass,
    kReductionMeter,
    kInputMeter,
    kLeftMeter,
    kRightMeter,
    kLeftClip,
    kRightClip,
  };

  explicit CompressorEffect(audioMasterCallback audioMaster);
  ~CompressorEffect() override;

  void setParameter(std::int32_t index, float value) override;
  float getParameter(std::int32_t index) override;
  void process(float** inputs, float** outputs, std::int32_t frames) override;
  void processReplacing(float** inputs, float** outputs, std::int32_t frames) override;
  void setProgram(std::int32_t program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(std::int32_t index, char* label) override;
  void getParameterDisplay(std::int32_t index, char* text) override;
  void getParameterName(std::int32_t index, char* text) override;
  void setSampleRate(float fs) override;
  void resume() override;
  bool getProgramNameIndexed(std::int32_t category, std::int32_t index, char* text) override;
  VstPlugCategory getPlugCategory() override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  std::int32_t getVendorVersion() override;

  std::int32_t meterInterval() const { return meterFrames; }

 private:
  // With accumulate the result is added to the output buffers, for process; without it they are
  // overwritten, for processReplacing.
  template <bool accumulate>
  void run(float** inputs, float** outputs, std::int32_t frames);
  void derive(std::int32_t index, float v);
  void sendMeters();

  CompressorProgram programs[kPrograms];
  // Indexed by parameter number, with a place for 6, whereas the values of a record skip it.
  float current[kParameters] = {};
  // Written by derive and read by run; the two steps also depend on rate and are derived again
  // when it changes.
  float threshold = 0, slope = 0, width = 0, attackStep = 0, releaseStep = 0, volume = 0;
  float rate = 44100.0f;
  std::int32_t meterFrames = 0;
  // Gain state kept between blocks. 1 means no reduction, so the first block starts from full
  // gain.
  float rise = 1.0f, fall = 1.0f, fallStart = 1.0f, riseStart = 1.0f, smoothed = 1.0f,
        previousSmoothed = 1.0f;
  // Counts frames towards the next sendMeters, which clears it together with the peaks and clip
  // flags below.
  std::int32_t counter = 0;
  float largestInput = 0, largestLeft = 0, largestRight = 0, largestReduction = 0, clipLeft = 0,
        clipRight = 0;
};

}  // namespace sorv::dynamics
