#include "plugins/strip/strip_effect.h"

#include <cstdio>
#include <cstring>

#include "plugins/controls/welkor.h"
#include "plugins/controls/winutil.h"
#include "plugins/strip/editor/strip_pictures.h"

namespace {

int liveInstances = 0;

// Rates of 44000 Hz or less are not processed.
constexpr float kLowestRate = 44000.0f;

HINSTANCE moduleInstance() {
  // Any address inside this library names it.
  static int anchor = 0;
  return reinterpret_cast<HINSTANCE>(&anchor);
}

}  // namespace

StripEffect::StripEffect(audioMasterCallback audioMaster) : AudioEffect(audioMaster, kStripPrograms, 1) {
  if (liveInstances == 0) {
    WinUtil_SetInstance(moduleInstance());
    WinUtil_InitModulePath(moduleInstance());
    Welkor_Init(moduleInstance(), "Corvandel");
    StripPictures_Load();
  }
  ++liveInstances;
  engine = MeterEngine_Create();
  MeterEngine_SetSampleRate(engine, 44100.0f, 2);
  MeterEngine_GetSettings(engine, &chunkBuffer);
  for (int i = 0; i < kStripPrograms; ++i) {
    programs[i] = new StripProgram;
    StripProgram_Init(programs[i], chunkBuffer, i + 1);
  }
  setNumInputs(2);
  setNumOutputs(2);
  canProcessReplacing();
  setUniqueID(kStripUniqueId);
  programsAreChunks();
  curProgram = 0;
  canMono();
}

StripEffect::~StripEffect() {
  // The editor's window goes first: its controls and the meter drawing still reach the engine.
  if (editor) editor->close();
  // Waits for a block that is still running, so that nothing frees the engine under it.
  MeterEngine_Release(&engine);
  for (StripProgram*& p : programs) {
    delete p;
    p = nullptr;
  }
  if (--liveInstances == 0) {
    StripPictures_Free();
    Welkor_Exit();
  }
}

void StripEffect::setParameter(std::int32_t, float) {}
float StripEffect::getParameter(std::int32_t) {
  return 0.0f;
}

template <bool accumulate>
void StripEffect::block(float** inputs, float** outputs, std::int32_t frames) {
  if (!inputs || !outputs || !inputs[0] || !outputs[0] || frames < 1) return;
  const bool stereo = outputs[1] && outputs[1] != outputs[0];
  const float* in2 = stereo ? (inputs[1] ? inputs[1] : inputs[0]) : nullptr;
  if (sampleRate <= kLowestRate) {
    // Not processed: the replacing form passes the input on rather than leave stale output.
    if constexpr (!accumulate) {
      std::memmove(outputs[0], inputs[0], sizeof(float) * frames);
      if (stereo) std::memmove(outputs[1], in2, sizeof(float) * frames);
    }
    return;
  }
  if constexpr (accumulate) {
    MeterEngine_Process(&engine, inputs[0], in2, outputs[0], stereo ? outputs[1] : nullptr, frames);
  } else {
    MeterEngine_ProcessReplacing(&engine, inputs[0], in2, outputs[0], stereo ? outputs[1] : nullptr, frames);
  }
}

void StripEffect::process(float** inputs, float** outputs, std::int32_t frames) {
  block<true>(inputs, outputs, frames);
}

void StripEffect::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  block<false>(inputs, outputs, frames);
}

void StripEffect::setProgram(std::int32_t program) {
  if (program < 0 || program >= kStripPrograms) return;
  curProgram = program;
  MeterEngine_GetSettings(engine, &chunkBuffer);
  programs[loadedProgram]->settings = chunkBuffer;
  loadedProgram = program;
  MeterEngine_SetSettings(engine, &programs[program]->settings);
  if (editor) editor->postUpdate();
}

void StripEffect::setProgramName(char* name) {
  if (!name) return;
  // Names longer than the field are cut; the field always ends in a NUL.
  std::strncpy(programs[curProgram]->name, name, sizeof programs[curProgram]->name - 1);
  programs[curProgram]->name[sizeof programs[curProgram]->name - 1] = '\0';
}

void StripEffect::getProgramName(char* name) {
  // The host's buffer holds 24 characters.
  if (!name) return;
  std::memcpy(name, programs[curProgram]->name, kVstMaxProgNameLen - 1);
  name[kVstMaxProgNameLen - 1] = '\0';
}

void StripEffect::getParameterLabel(std::int32_t, char* label) {
  if (label) label[0] = '\0';
}
void StripEffect::getParameterDisplay(std::int32_t, char* text) {
  if (text) text[0] = '\0';
}
void StripEffect::getParameterName(std::int32_t, char* text) {
  if (text) text[0] = '\0';
}

std::int32_t StripEffect::getChunk(void** data, bool) {
  MeterEngine_GetSettings(engine, &chunkBuffer);
  if (data) *data = &chunkBuffer;
  return sizeof(StripSettings);
}

std::int32_t StripEffect::setChunk(void* data, std::int32_t byteSize, bool) {
  // A chunk of another size is refused, and the host is told so.
  if (!data || byteSize != static_cast<std::int32_t>(sizeof(StripSettings))) return 0;
  std::memcpy(&chunkBuffer, data, sizeof chunkBuffer);
  MeterEngine_SetSettings(engine, &chunkBuffer);
  if (editor) editor->update();
  return sizeof(StripSettings);
}

void StripEffect::setSampleRate(float rate) {
  sampleRate = rate;
  if (rate > kLowestRate) MeterEngine_SetSampleRate(engine, rate, 2);
  if (editor) editor->postUpdate();
}

void StripEffect::suspend() {}

void StripEffect::resume() {
  if (sampleRate > kLowestRate) MeterEngine_Reset(engine);
}

MeterEngine* StripEffect::getMeterEngine() {
  return engine;
}
