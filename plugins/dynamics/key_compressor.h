// The side-chain compressor: compresses a main signal under an unfiltered key and can mix the key into
// the output. One class serves the stereo build (four inputs) and the mono build (two inputs).
#pragma once

#include <cstdint>

#include "platform/vst2/audio_effect_x.h"
#include "plugins/dynamics/key_detector.h"
#include "plugins/dynamics/key_gate.h"

namespace sorv::dynamics {

// The editor's value texts; text needs room for 32 characters.
void KeyCompressor_ThresholdText(float value, char* text);
void KeyCompressor_RatioText(float value, char* text);
void KeyCompressor_AttackText(float value, char* text);
void KeyCompressor_HoldText(float value, char* text);
void KeyCompressor_ReleaseText(float value, char* text);
void KeyCompressor_OutputGainText(float value, char* text);
void KeyCompressor_KeyLevelText(float value, char* text);
// 2 · v below 0.5, else 16^(2 · v − 1): silence at 0, unity at 0.5, about +24 dB at 1.
float KeyCompressor_OutputGain(float v);

struct KeyCompressorProgram {
  KeyCompressorProgram();
  void loadPreset(int index);

  float threshold, ratio, attack, holdTime, release, outputGain, knee, reduction, keyListen;
  char name[24];
};

class KeyCompressor : public AudioEffectX {
 public:
  static constexpr std::int32_t kPrograms = 16;
  static constexpr std::int32_t kParameters = 12;
  enum Parameter : std::int32_t {
    kThreshold,
    kRatio,
    kAttack,
    kHoldTime,
    kRelease,
    kOutputGain,
    kKeyListen,
    kKnee,
    kReduction,
  };

  KeyCompressor(audioMasterCallback audioMaster, Channels channels);
  ~KeyCompressor() override;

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
  void suspend() override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;

  const CompDetector& getDetector() const { return detector; }

 private:
  template <bool accumulate>
  void run(float** inputs, float** outputs, std::int32_t frames);
  float* field(KeyCompressorProgram& p, std::int32_t index);

  Channels channels;
  CompDetector detector;
  KeyCompressorProgram programs[kPrograms];
  float threshold = 0.7f, ratio = 0.5f, attack = 0.1f, holdTime = 0.0f, release = 0.1f, outputGain = 1.0f,
        knee = 0.8f, reduction = 0.0f;
  float linearOutputGain = 1.0f;
  float keyListen = 0.0f;
  float hostSampleRate = 44100.0f;
};

}  // namespace sorv::dynamics
