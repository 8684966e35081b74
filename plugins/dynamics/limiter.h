// The stereo peak limiter, on the first interface revision: one gain shared by both channels, pulled down
// at once when a sample would pass the limit and recovering by a fixed factor per frame.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/vst2/audio_effect.h"

namespace sorv::dynamics {

struct ADelayProgram {
  ADelayProgram();
  float slope;
  float limit;
  char name[24];
};

class ADelay : public AudioEffect {
 public:
  static constexpr std::int32_t kPrograms = 2;
  static constexpr std::int32_t kParameters = 2;

  explicit ADelay(audioMasterCallback audioMaster);
  ~ADelay() override;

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
  float getVu() override;
  void suspend() override;

  float getGain() const { return gain; }

 private:
  template <bool accumulate>
  void run(float** inputs, float** outputs, std::int32_t frames);

  std::unique_ptr<ADelayProgram[]> programs;
  float slope = 0.04f;
  float limit = 1.0f;
  float gain = 1.0f;
};

}  // namespace sorv::dynamics
