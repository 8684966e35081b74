// The channel strip's effect on the first interface revision: sixteen programs held in memory, the 280-byte
// settings record as its chunk, and one engine that does all audio work and metering.
#pragma once

#include <cstdint>

#include "platform/vst2/audio_effect.h"
#include "plugins/strip/meter_engine.h"
#include "plugins/strip/strip_settings.h"

constexpr std::int32_t kStripUniqueId = 0x4B510025;
constexpr std::int32_t kStripPrograms = 16;

class StripEffect : public AudioEffect {
 public:
  explicit StripEffect(audioMasterCallback audioMaster);
  ~StripEffect() override;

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
  std::int32_t getChunk(void** data, bool isPreset) override;
  std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset) override;
  void setSampleRate(float sampleRate) override;
  void suspend() override;
  void resume() override;
  virtual MeterEngine* getMeterEngine();

 private:
  template <bool accumulate>
  void block(float** inputs, float** outputs, std::int32_t frames);

  StripSettings chunkBuffer;
  MeterEngine* engine = nullptr;
  StripProgram* programs[kStripPrograms] = {};
  std::int32_t loadedProgram = 0;
};

// The effect the library's entry makes: the same effect with its editor (plugins/strip/editor).
class StripEffectEdit : public StripEffect {
 public:
  explicit StripEffectEdit(audioMasterCallback audioMaster);
};
