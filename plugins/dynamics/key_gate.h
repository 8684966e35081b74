// The side-chain gate: gates, expands or ducks a main signal under a filtered key signal. One class serves
// the stereo build (four inputs) and the mono build (two inputs).
#pragma once

#include <cstdint>

#include "platform/vst2/audio_effect_x.h"
#include "plugins/dynamics/key_detector.h"
#include "plugins/dynamics/key_filter.h"

namespace sorv::dynamics {

// Fixes the input layout: mono takes one main and one key input, stereo a pair of each. Both write
// two outputs.
enum class Channels { stereo, mono };

// Display texts of the gate's values (the host's and the editor's); text needs room for 32 characters.
void KeyGate_ThresholdText(float value, char* text);
void KeyGate_AttackText(float value, char* text);
void KeyGate_HoldText(float value, char* text);
void KeyGate_ReleaseText(float value, char* text);
void KeyGate_RatioText(float value, char* text);
void KeyGate_RangeText(float value, char* text);
void KeyGate_LowPassText(float value, char* text);
void KeyGate_HighPassText(float value, char* text);
float KeyGate_ThresholdGain(float v);
float KeyGate_RatioMinusOne(float v);

// A stored program: values holds raw parameter values, indexed by KeyGate::Parameter.
struct KeyGateProgram {
  // Must equal KeyGate::kParameters, because setProgram() and getParameter() index values up to
  // that count.
  static constexpr int kParameters = 14;
  KeyGateProgram();
  void loadPreset(int index);

  char name[32];
  float values[kParameters];
};

class KeyGate : public AudioEffectX {
 public:
  static constexpr std::int32_t kPrograms = 4;
  static constexpr std::int32_t kParameters = 14;
  // Frames handled per pass: the length of the key buffers and also the step at which the meter
  // falls.
  static constexpr std::int32_t kChunk = 512;
  // The numbers index the program values, the preset table and the name table, so a new entry in
  // the middle would shift all three.
  enum Parameter : std::int32_t {
    kThreshold,
    kAttack,
    kHold,
    kRelease,
    kRatio,
    kRange,
    kKeyListen,
    kLowPass,
    kHighPass,
    kReduction,
    kDuck,
    kRouting,
  };

  KeyGate(audioMasterCallback audioMaster, Channels channels);
  ~KeyGate() override;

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
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;

  void clearState();
  const GateDetector& getDetector() const { return detector; }
  const KeyFilter& getKeyFilter(int which) const { return which == 0 ? keyFilterA : keyFilterB; }

 private:
  template <bool accumulate>
  void run(float** inputs, float** outputs, std::int32_t frames);
  // Advances the detector's envelope, so it must run exactly once per frame.
  float gainOf(float kA, float kB);

  Channels channels;
  GateDetector detector;
  float keyBufferA[kChunk] = {};
  float keyBufferB[kChunk] = {};
  // One filter per key channel, always given the same cut-offs; mono runs only the first.
  KeyFilter keyFilterA, keyFilterB;
  // The members from here to crossRouting are decoded from the current program by setParameter();
  // writing a program's values directly would leave them stale.
  float thresholdGain = 0.001f;
  float ratioMinusOne = 0.0f;
  // The gain left when the gate is closed or fully ducked; 0 is silence.
  float range = 0.0f;
  bool keyListen = false;
  bool duck = false;
  bool crossRouting = false;
  KeyGateProgram programs[kPrograms];
};

}  // namespace sorv::dynamics
