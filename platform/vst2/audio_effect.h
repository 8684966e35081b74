// The effect and editor base classes of the first interface revision: the effect record, the dispatcher
// and the defaults every plug-in inherits. Plug-ins that use the later calls derive from AudioEffectX.
//
// The names and the order of the virtual operations are those plug-in code is written against; the
// object owns its editor and is deleted by the host's effClose.
#pragma once

#include <cstdint>

#include "platform/vst2/vst2_abi.h"

class AudioEffect;

class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect);
  virtual ~AEffEditor();

  // The rectangle the host sizes its window to; the base has none: *rect := null, 0.
  virtual std::int32_t getRect(ERect** rect);
  // ptr is the host's parent X11 window id. The base only remembers it and answers 0.
  virtual std::int32_t open(void* ptr);
  virtual void close();
  // Carries out a pending postUpdate.
  virtual void idle();
  virtual void update();
  virtual void postUpdate();

  // Keys reach an editor only when it handles them; the base handles none.
  virtual std::int32_t onKeyDown(VstKeyCode& keyCode);
  virtual std::int32_t onKeyUp(VstKeyCode& keyCode);
  virtual std::int32_t setKnobMode(std::int32_t mode);
  virtual bool onWheel(float distance);

  AudioEffect* getEffect() const { return effect; }

  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

 protected:
  AudioEffect* effect;
  void* systemWindow;
  std::int32_t updateFlag;
};

class AudioEffect {
 public:
  AudioEffect(audioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams);
  virtual ~AudioEffect();

  virtual void setParameter(std::int32_t index, float value);
  virtual float getParameter(std::int32_t index);
  // Sets the parameter, then tells the host (audioMasterAutomate).
  virtual void setParameterAutomated(std::int32_t index, float value);
  // Tells the host of a value without setting it.
  virtual void automateParameter(std::int32_t index, float value);
  // Accumulating: adds to the outputs. The base renders nothing.
  virtual void process(float** inputs, float** outputs, std::int32_t frames);
  // Replacing: overwrites the outputs. The base renders nothing.
  virtual void processReplacing(float** inputs, float** outputs, std::int32_t frames);
  virtual std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                   float opt);
  virtual void open();
  virtual void close();
  virtual std::int32_t getProgram();
  virtual void setProgram(std::int32_t program);
  virtual void setProgramName(char* name);
  virtual void getProgramName(char* name);
  virtual void getParameterLabel(std::int32_t index, char* label);
  virtual void getParameterDisplay(std::int32_t index, char* text);
  virtual void getParameterName(std::int32_t index, char* text);
  virtual float getVu();
  // *data := the chunk; answers its size (0: none).
  virtual std::int32_t getChunk(void** data, bool isPreset = false);
  virtual std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset = false);
  virtual void setSampleRate(float sampleRate);
  virtual void setBlockSize(std::int32_t blockSize);
  virtual void suspend();
  virtual void resume();

  // Set-up of the effect record.
  virtual void setUniqueID(std::int32_t id);
  virtual void setNumInputs(std::int32_t inputs);
  virtual void setNumOutputs(std::int32_t outputs);
  virtual void hasVu(bool state = true);
  virtual void hasClip(bool state = true);
  virtual void canMono(bool state = true);
  virtual void canProcessReplacing(bool state = true);
  virtual void programsAreChunks(bool state = true);
  virtual void setRealtimeQualities(std::int32_t qualities);
  virtual void setOfflineQualities(std::int32_t qualities);
  virtual void setInitialDelay(std::int32_t delay);

  virtual float getSampleRate();
  virtual std::int32_t getBlockSize();

  // Calls to the host; without a host callback they answer 0 (connections: connected).
  virtual std::int32_t getMasterVersion();
  virtual std::int32_t getCurrentUniqueId();
  virtual void masterIdle();
  virtual bool isInputConnected(std::int32_t input);
  virtual bool isOutputConnected(std::int32_t output);

  // Parameter texts; see platform/vst2/vst2_text.h for the forms.
  virtual void dB2string(float value, char* text, std::int32_t maxChars = kVstMaxParamStrLen);
  virtual void Hz2string(float samples, char* text, std::int32_t maxChars = kVstMaxParamStrLen);
  virtual void ms2string(float samples, char* text, std::int32_t maxChars = kVstMaxParamStrLen);
  virtual void float2string(float value, char* text, std::int32_t maxChars = kVstMaxParamStrLen);
  virtual void long2string(std::int32_t value, char* text, std::int32_t maxChars = kVstMaxParamStrLen);

  AEffect* getAeffect() { return &cEffect; }
  // Takes ownership; also sets or clears the has-editor flag.
  void setEditor(AEffEditor* newEditor);
  AEffEditor* getEditor() const { return editor; }

  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

 protected:
  // One host call; 0 without a host callback.
  std::intptr_t callHost(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f);
  void setFlag(std::int32_t flag, bool state);

  float sampleRate;
  AEffEditor* editor;
  audioMasterCallback audioMaster;
  std::int32_t numPrograms;
  std::int32_t numParams;
  std::int32_t curProgram;
  std::int32_t blockSize;
  AEffect cEffect;
};
