/*
 * Connects the C effect record that a host calls to a C++ effect object, and supplies plain
 * defaults for a plug-in to override. The constructor fills the record with the entry functions
 * and a pointer to the object; each entry finds the object through that pointer, sets the rounding
 * mode and calls the matching virtual method with exceptions caught. Opcodes go on through
 * dispatcher, which unpacks the untyped arguments for a method or the editor. Calls to the host
 * leave through callHost. effClose comes last: it deletes the object together with its editor and
 * the record.
 */
#include "platform/vst2/audio_effect.h"

#include <cstring>

#include "platform/vst2/float_env_guard.h"
#include "platform/vst2/vst2_text.h"

namespace {

// Null for a null record or for one whose object pointer has been cleared; the entries then answer
// 0 or do nothing. The cast is right only because the constructor stores the pointer as an
// AudioEffect, not as a derived type.
AudioEffect* objectOf(AEffect* e) {
  return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}

// The record's entries are C functions: nothing may unwind into the host, whose frames know no C++.
std::intptr_t dispatchEntry(AEffect* e, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                            void* ptr, float opt) {
  AudioEffect* effect = objectOf(e);
  if (!effect) return 0;
  // Declared outside the try block, so the catch handler and the delete below run under the same
  // rounding mode.
  sorv::vst2::FloatEnvGuard guard;
  std::intptr_t result = 0;
  try {
    result = effect->dispatcher(opcode, index, value, ptr, opt);
  } catch (...) {
    result = 0;
  }
  // The test stands outside the try block so that the object is freed even when close throws, and
  // the host still gets 1. A dispatcher override cannot prevent the deletion by its return value.
  if (opcode == effClose) {
    // The record lives inside the object: after this the host must not touch it again.
    e->object = nullptr;
    delete effect;
    result = 1;
  }
  return result;
}

void processEntry(AEffect* e, float** inputs, float** outputs, std::int32_t frames) {
  AudioEffect* effect = objectOf(e);
  if (!effect) return;
  sorv::vst2::FloatEnvGuard guard;
  try {
    effect->process(inputs, outputs, frames);
  } catch (...) {
  }
}

void processReplacingEntry(AEffect* e, float** inputs, float** outputs, std::int32_t frames) {
  AudioEffect* effect = objectOf(e);
  if (!effect) return;
  sorv::vst2::FloatEnvGuard guard;
  try {
    effect->processReplacing(inputs, outputs, frames);
  } catch (...) {
  }
}

void setParameterEntry(AEffect* e, std::int32_t index, float value) {
  AudioEffect* effect = objectOf(e);
  if (!effect) return;
  sorv::vst2::FloatEnvGuard guard;
  try {
    effect->setParameter(index, value);
  } catch (...) {
  }
}

float getParameterEntry(AEffect* e, std::int32_t index) {
  AudioEffect* effect = objectOf(e);
  if (!effect) return 0.0f;
  sorv::vst2::FloatEnvGuard guard;
  try {
    return effect->getParameter(index);
  } catch (...) {
    return 0.0f;
  }
}

}  // namespace

// ---- AEffEditor

AEffEditor::AEffEditor(AudioEffect* effect) : effect(effect), systemWindow(nullptr), updateFlag(0) {}

AEffEditor::~AEffEditor() = default;

std::int32_t AEffEditor::getRect(ERect** rect) {
  if (rect) *rect = nullptr;
  return 0;
}

std::int32_t AEffEditor::open(void* ptr) {
  systemWindow = ptr;
  return 0;
}

void AEffEditor::close() {
  systemWindow = nullptr;
}

void AEffEditor::idle() {
  if (updateFlag) {
    // Cleared before update runs, so a postUpdate made inside update is kept for the next idle.
    // Clearing it afterwards would lose that request.
    updateFlag = 0;
    update();
  }
}

void AEffEditor::update() {}

// Only a mark is set, so three calls before the next idle lead to one update.
void AEffEditor::postUpdate() {
  updateFlag = 1;
}

std::int32_t AEffEditor::onKeyDown(VstKeyCode&) {
  return -1;
}

std::int32_t AEffEditor::onKeyUp(VstKeyCode&) {
  return -1;
}

std::int32_t AEffEditor::setKnobMode(std::int32_t) {
  return 0;
}

bool AEffEditor::onWheel(float) {
  return false;
}

// ---- AudioEffect

AudioEffect::AudioEffect(audioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams)
    : sampleRate(44100.0f),
      editor(nullptr),
      audioMaster(audioMaster),
      numPrograms(numPrograms),
      numParams(numParams),
      curProgram(0),
      blockSize(1024),
      cEffect{} {
  // The initializer has zeroed the record, so the flags and the initial delay start at 0 and a
  // derived constructor adds what it supports. Two inputs and two outputs stand until setNumInputs
  // and setNumOutputs change them.
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchEntry;
  cEffect.process = processEntry;
  cEffect.setParameter = setParameterEntry;
  cEffect.getParameter = getParameterEntry;
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  cEffect.numInputs = 2;
  cEffect.numOutputs = 2;
  cEffect.ioRatio = 1.0f;
  cEffect.object = this;
  cEffect.version = 1;
  cEffect.processReplacing = processReplacingEntry;
}

// Derived parts of the effect are already destroyed when the editor is deleted here, so an
// editor's destructor must not use the derived effect.
AudioEffect::~AudioEffect() {
  delete editor;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
  // Passing the current editor again must not delete it. A different one replaces and frees the
  // old, and null removes the editor and clears the flag.
  if (editor != newEditor) delete editor;
  editor = newEditor;
  setFlag(effFlagsHasEditor, editor != nullptr);
}

std::intptr_t AudioEffect::callHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                    float opt) {
  return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setFlag(std::int32_t flag, bool state) {
  if (state)
    cEffect.flags |= flag;
  else
    cEffect.flags &= ~flag;
}

std::intptr_t AudioEffect::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                      float opt) {
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    // Only lets the plug-in close; dispatchEntry deletes the object afterwards, so close must
    // leave it fit for destruction.
    case effClose:
      close();
      return 1;
    case effSetProgram:
      // Checked on the full-width value before narrowing, so a large number cannot wrap into
      // range. With numPrograms 8, 0 to 7 pass and -1 or 8 is ignored; the answer is 0 either way.
      if (value >= 0 && value < numPrograms) setProgram(static_cast<std::int32_t>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (ptr) setProgramName(static_cast<char*>(ptr));
      return 0;
    case effGetProgramName:
      if (ptr) getProgramName(static_cast<char*>(ptr));
      return 0;
    case effGetParamLabel:
      if (ptr) getParameterLabel(index, static_cast<char*>(ptr));
      return 0;
    case effGetParamDisplay:
      if (ptr) getParameterDisplay(index, static_cast<char*>(ptr));
      return 0;
    case effGetParamName:
      if (ptr) getParameterName(index, static_cast<char*>(ptr));
      return 0;
    // Full scale 1.0 answers 32767 and 0.5 answers 16383, the fraction being cut off. The cap of
    // 65536 gives 2147418112, which still fits a signed 32-bit integer.
    case effGetVu: {
      const float vu = getVu();
      // Meters above full scale stay representable; NaN reads as silence.
      return vu > 0.0f ? static_cast<std::intptr_t>((vu < 65536.0f ? vu : 65536.0f) * 32767.0f) : 0;
    }
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<std::int32_t>(value));
      return 0;
    case effMainsChanged:
      if (value)
        resume();
      else
        suspend();
      return 0;
    case effEditGetRect:
      return editor && ptr ? editor->getRect(static_cast<ERect**>(ptr)) : 0;
    case effEditOpen:
      return editor ? editor->open(ptr) : 0;
    case effEditClose:
      if (editor) editor->close();
      return 0;
    case effEditIdle:
      if (editor) editor->idle();
      return 0;
    case effIdentify:
      return kEffectIdentify;
    case effGetChunk:
      return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
      return ptr ? setChunk(ptr, static_cast<std::int32_t>(value), index != 0) : 0;
    default:
      return 0;
  }
}

void AudioEffect::setParameter(std::int32_t, float) {}

float AudioEffect::getParameter(std::int32_t) {
  return 0.0f;
}

void AudioEffect::setParameterAutomated(std::int32_t index, float value) {
  // Set first, so a host that reads the parameter back during the notification gets the new value.
  setParameter(index, value);
  automateParameter(index, value);
}

void AudioEffect::automateParameter(std::int32_t index, float value) {
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::process(float**, float**, std::int32_t) {}

void AudioEffect::processReplacing(float**, float**, std::int32_t) {}

void AudioEffect::open() {}

void AudioEffect::close() {}

std::int32_t AudioEffect::getProgram() {
  return curProgram;
}

// Takes the number unchecked; the range test is in dispatcher, so a plug-in that calls this
// directly must keep program below numPrograms.
void AudioEffect::setProgram(std::int32_t program) {
  curProgram = program;
}

void AudioEffect::setProgramName(char*) {}

void AudioEffect::getProgramName(char* name) {
  if (name) *name = '\0';
}

void AudioEffect::getParameterLabel(std::int32_t, char* label) {
  if (label) *label = '\0';
}

void AudioEffect::getParameterDisplay(std::int32_t, char* text) {
  if (text) *text = '\0';
}

void AudioEffect::getParameterName(std::int32_t, char* text) {
  if (text) *text = '\0';
}

float AudioEffect::getVu() {
  return 0.0f;
}

std::int32_t AudioEffect::getChunk(void**, bool) {
  return 0;
}

std::int32_t AudioEffect::setChunk(void*, std::int32_t, bool) {
  return 0;
}

// An override should call this base version, because getSampleRate and the Hz and ms texts read
// the stored value.
void AudioEffect::setSampleRate(float newSampleRate) {
  sampleRate = newSampleRate;
}

void AudioEffect::setBlockSize(std::int32_t newBlockSize) {
  blockSize = newBlockSize;
}

void AudioEffect::suspend() {}

void AudioEffect::resume() {}

void AudioEffect::setUniqueID(std::int32_t id) {
  cEffect.uniqueID = id;
}

void AudioEffect::setNumInputs(std::int32_t inputs) {
  cEffect.numInputs = inputs;
}

void AudioEffect::setNumOutputs(std::int32_t outputs) {
  cEffect.numOutputs = outputs;
}

void AudioEffect::hasVu(bool state) {
  setFlag(effFlagsHasVu, state);
}

void AudioEffect::hasClip(bool state) {
  setFlag(effFlagsHasClip, state);
}

void AudioEffect::canMono(bool state) {
  setFlag(effFlagsCanMono, state);
}

void AudioEffect::canProcessReplacing(bool state) {
  setFlag(effFlagsCanReplacing, state);
}

void AudioEffect::programsAreChunks(bool state) {
  setFlag(effFlagsProgramChunks, state);
}

void AudioEffect::setRealtimeQualities(std::int32_t qualities) {
  cEffect.realQualities = qualities;
}

void AudioEffect::setOfflineQualities(std::int32_t qualities) {
  cEffect.offQualities = qualities;
}

// Changes only the record; a host that has already read it has to be asked to read it again, as
// AudioEffectX::ioChanged does.
void AudioEffect::setInitialDelay(std::int32_t delay) {
  cEffect.initialDelay = delay;
}

float AudioEffect::getSampleRate() {
  return sampleRate;
}

std::int32_t AudioEffect::getBlockSize() {
  return blockSize;
}

std::int32_t AudioEffect::getMasterVersion() {
  return static_cast<std::int32_t>(callHost(audioMasterVersion));
}

std::int32_t AudioEffect::getCurrentUniqueId() {
  return static_cast<std::int32_t>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle() {
  callHost(audioMasterIdle);
}

// The host answers 0 for a connected pin.
bool AudioEffect::isInputConnected(std::int32_t input) {
  return callHost(audioMasterPinConnected, input, 0) == 0;
}

// The value 1 marks the pin as an output, where isInputConnected sends 0.
bool AudioEffect::isOutputConnected(std::int32_t output) {
  return callHost(audioMasterPinConnected, output, 1) == 0;
}

void AudioEffect::dB2string(float value, char* text, std::int32_t maxChars) {
  sorv::vst2::decibelsToText(value, text, maxChars);
}

void AudioEffect::Hz2string(float samples, char* text, std::int32_t maxChars) {
  sorv::vst2::samplesToHertzText(samples, sampleRate, text, maxChars);
}

void AudioEffect::ms2string(float samples, char* text, std::int32_t maxChars) {
  sorv::vst2::samplesToMillisecondsText(samples, sampleRate, text, maxChars);
}

void AudioEffect::float2string(float value, char* text, std::int32_t maxChars) {
  sorv::vst2::floatToText(value, text, maxChars);
}

void AudioEffect::long2string(std::int32_t value, char* text, std::int32_t maxChars) {
  sorv::vst2::integerToText(value, text, maxChars);
}
