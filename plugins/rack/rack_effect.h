// The rack's VST 2 effect: a stereo signal through the rack engine, four programs and one parameter that
// carry only handles of records in the process-wide context file.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/vst2/audio_effect.h"
#include "plugins/rack/rack_engine.h"

struct RackProgram {
  std::uint32_t handle;
  char name[24];
};

// A report of the engine, kept for the editor to show (hosts call chunks, rates and programs on threads
// where no message box may appear).
struct RackReport {
  std::uint32_t code;
  std::int32_t argument;
};

class RackEffect : public AudioEffect {
 public:
  static constexpr std::int32_t kUniqueId = 0x6B515004;
  static constexpr int kPrograms = 4;
  static constexpr int kBufferFloats = 44100;

  explicit RackEffect(audioMasterCallback audioMaster);
  ~RackEffect() override;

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
  std::int32_t getChunk(void** data, bool isPreset = false) override;
  std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset = false) override;
  void setSampleRate(float sampleRate) override;
  void suspend() override;
  void resume() override;

  // What the editor asks of its effect.
  RackEngine* engine() { return &engine_; }
  std::vector<RackReport> TakeReports();
  std::uint32_t currentHandle() const { return currentHandle_; }

  // Live instances of the library (the shared services exist while it is above 0).
  static int InstanceCount();

 private:
  static int OnEngineEvent(void* user, RackCallbackRecord* record);
  void Run(float** inputs, float** outputs, std::int32_t frames, bool add);

  RackProgram programs_[kPrograms];
  std::vector<float> buffer_;
  RackEngine engine_;
  std::uint32_t currentHandle_ = 0;
  std::uint32_t chunkWord_ = 0;
  int usesChunks_ = 0;
  int chunkReceived_ = 0;
  std::mutex reportsLock_;
  std::vector<RackReport> reports_;
};
