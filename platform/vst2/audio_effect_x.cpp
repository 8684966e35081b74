/*
 * Extends the effect base class with the opcodes of the second interface revision and the matching
 * calls to the host. Its dispatcher is asked first: it unpacks the arguments for a virtual method,
 * turns bool answers into 1 or 0, and passes opcodes it does not handle to
 * AudioEffect::dispatcher. Many default methods decline with 0 or false, so a plug-in overrides
 * just what it supports. In the other direction, the wrappers send their requests through callHost
 * and so get 0 when there is no host callback. The editor, flags, sample rate and block size used
 * here are the base class's own.
 */
#include "platform/vst2/audio_effect_x.h"

#include "platform/vst2/vst2_text.h"

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

AudioEffectX::~AudioEffectX() = default;

std::intptr_t AudioEffectX::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                       void* ptr, float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effProcessEvents:
      return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    // text may be null here, unlike in the name and identity queries, so an override of
    // string2parameter must test it before reading.
    case effString2Parameter:
      return string2parameter(index, text) ? 1 : 0;
    case effGetNumProgramCategories:
      return getNumCategories();
    case effGetProgramNameIndexed:
      // The host sends the program in index and the category in value; the method takes the
      // category first.
      return text && getProgramNameIndexed(static_cast<std::int32_t>(value), index, text) ? 1 : 0;
    case effCopyProgram:
      return copyProgram(index) ? 1 : 0;
    case effConnectInput:
      inputConnected(index, value != 0);
      return 1;
    case effConnectOutput:
      outputConnected(index, value != 0);
      return 1;
    case effGetInputProperties:
      return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
      return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effSetBlockSizeAndSampleRate:
      return setBlockSizeAndSampleRate(static_cast<std::int32_t>(value), opt) ? 1 : 0;
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    // This and the next three queries answer 0 for a null buffer without calling the method, so an
    // override reached this way always has a buffer.
    case effGetEffectName:
      return text && getEffectName(text) ? 1 : 0;
    case effGetErrorText:
      return text && getErrorText(text) ? 1 : 0;
    case effGetVendorString:
      return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
      return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
      return text ? canDo(text) : 0;
    case effGetTailSize:
      return getGetTailSize();
    case effIdle:
      return fxIdle();
    case effGetParameterProperties:
      return ptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effKeysRequired:
      // On the wire 0 means "needs keys".
      return keysRequired() ? 0 : 1;
    case effGetVstVersion:
      return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp: {
      if (!editor) return 0;
      // Converting a float outside the target's range is undefined in C++, so the range is tested
      // first: 3.0 gives 3, while 256, -1 or NaN gives 0. The key code in value keeps only its low
      // 8 bits.
      const bool modifiersValid = opt >= 0.0f && opt <= 255.0f;  // also false for NaN
      VstKeyCode key{index, static_cast<std::uint8_t>(value),
                     static_cast<std::uint8_t>(modifiersValid ? static_cast<int>(opt) : 0)};
      return opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
    }
    case effSetEditKnobMode:
      return editor ? editor->setKnobMode(static_cast<std::int32_t>(value)) : 0;
    case effGetCurrentMidiProgram:
      return getCurrentMidiProgram();
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    default:
      // Keep this fallback: without it open, close, programs, parameter texts, chunks and the
      // editor window calls would go unanswered.
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

std::int32_t AudioEffectX::processEvents(VstEvents*) {
  return 0;
}

bool AudioEffectX::canParameterBeAutomated(std::int32_t) {
  return true;
}

bool AudioEffectX::string2parameter(std::int32_t, char*) {
  return false;
}

std::int32_t AudioEffectX::getNumCategories() {
  return 1;
}

bool AudioEffectX::getProgramNameIndexed(std::int32_t, std::int32_t, char*) {
  return false;
}

bool AudioEffectX::copyProgram(std::int32_t) {
  return false;
}

void AudioEffectX::inputConnected(std::int32_t, bool) {}

void AudioEffectX::outputConnected(std::int32_t, bool) {}

bool AudioEffectX::getInputProperties(std::int32_t, VstPinProperties*) {
  return false;
}

bool AudioEffectX::getOutputProperties(std::int32_t, VstPinProperties*) {
  return false;
}

VstPlugCategory AudioEffectX::getPlugCategory() {
  return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::setBlockSizeAndSampleRate(std::int32_t newBlockSize, float newSampleRate) {
  // Both virtual setters run, so overrides see the change. The block size comes first, and
  // setBlockSize therefore still finds the old sample rate.
  setBlockSize(newBlockSize);
  setSampleRate(newSampleRate);
  return true;
}

bool AudioEffectX::setBypass(bool) {
  return false;
}

bool AudioEffectX::getEffectName(char*) {
  return false;
}

bool AudioEffectX::getErrorText(char*) {
  return false;
}

bool AudioEffectX::getVendorString(char*) {
  return false;
}

bool AudioEffectX::getProductString(char*) {
  return false;
}

std::int32_t AudioEffectX::getVendorVersion() {
  return 0;
}

std::intptr_t AudioEffectX::vendorSpecific(std::int32_t, std::intptr_t, void*, float) {
  return 0;
}

std::int32_t AudioEffectX::canDo(char*) {
  return 0;
}

std::int32_t AudioEffectX::getGetTailSize() {
  return 0;
}

std::int32_t AudioEffectX::fxIdle() {
  return 0;
}

bool AudioEffectX::getParameterProperties(std::int32_t, VstParameterProperties*) {
  return false;
}

// The dispatcher inverts this, so the default false reaches the host as 1.
bool AudioEffectX::keysRequired() {
  return false;
}

std::int32_t AudioEffectX::getVstVersion() {
  return vstVersion;
}

std::int32_t AudioEffectX::getCurrentMidiProgram() {
  return -1;
}

std::int32_t AudioEffectX::startProcess() {
  return 0;
}

std::int32_t AudioEffectX::stopProcess() {
  return 0;
}

void AudioEffectX::isSynth(bool state) {
  setFlag(effFlagsIsSynth, state);
}

void AudioEffectX::noTail(bool state) {
  setFlag(effFlagsNoSoundInStop, state);
}

void AudioEffectX::wantEvents(std::int32_t filter) {
  callHost(audioMasterWantMidi, 0, filter);
}

VstTimeInfo* AudioEffectX::getTimeInfo(std::int32_t filter) {
  // The answer is a pointer carried in an integer, and 0 becomes null. Nothing here copies or
  // frees the structure; callers must test for null before reading it.
  return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

std::int32_t AudioEffectX::tempoAt(std::int32_t position) {
  return static_cast<std::int32_t>(callHost(audioMasterTempoAt, 0, position));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
  // Only the answer 1 counts as sent; the other bool calls below accept any nonzero answer.
  return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

std::int32_t AudioEffectX::getNumAutomatableParameters() {
  return static_cast<std::int32_t>(callHost(audioMasterGetNumAutomatableParameters));
}

std::int32_t AudioEffectX::getParameterQuantization() {
  return static_cast<std::int32_t>(callHost(audioMasterGetParameterQuantization));
}

// Write the new counts or delay to the record first, because the host reads it in answer to this
// call.
bool AudioEffectX::ioChanged() {
  return callHost(audioMasterIOChanged) != 0;
}

bool AudioEffectX::needIdle() {
  return callHost(audioMasterNeedIdle) != 0;
}

bool AudioEffectX::sizeWindow(std::int32_t width, std::int32_t height) {
  return callHost(audioMasterSizeWindow, width, height) != 0;
}

double AudioEffectX::updateSampleRate() {
  const std::intptr_t rate = callHost(audioMasterGetSampleRate);
  // Stored straight into the member without setSampleRate, so an override is not told. An answer
  // of 48000 replaces the rate; 0 or less, as without a callback, keeps the old one, at first
  // 44100.
  if (rate > 0) sampleRate = static_cast<float>(rate);
  return sampleRate;
}

std::int32_t AudioEffectX::updateBlockSize() {
  const std::intptr_t size = callHost(audioMasterGetBlockSize);
  if (size > 0) blockSize = static_cast<std::int32_t>(size);
  return blockSize;
}

std::int32_t AudioEffectX::getInputLatency() {
  return static_cast<std::int32_t>(callHost(audioMasterGetInputLatency));
}

std::int32_t AudioEffectX::getOutputLatency() {
  return static_cast<std::int32_t>(callHost(audioMasterGetOutputLatency));
}

std::int32_t AudioEffectX::getCurrentProcessLevel() {
  return static_cast<std::int32_t>(callHost(audioMasterGetCurrentProcessLevel));
}

std::int32_t AudioEffectX::getAutomationState() {
  return static_cast<std::int32_t>(callHost(audioMasterGetAutomationState));
}

namespace {

// A host text lands in a buffer of the customary room and is terminated here whatever the host did.
bool hostText(std::intptr_t answer, char* text) {
  // Runs after the host has written, and requires room for kVstMaxVendorStrLen bytes from the
  // caller; a smaller buffer would be written past its end. A refused request also empties the
  // text, dropping anything half written.
  text[kVstMaxVendorStrLen - 1] = '\0';
  if (answer == 0) text[0] = '\0';
  return answer != 0;
}

}  // namespace

bool AudioEffectX::getHostVendorString(char* text) {
  if (!text) return false;
  // Emptied before the call, so a host that answers nonzero but writes nothing leaves an empty
  // text, not old bytes.
  text[0] = '\0';
  return hostText(callHost(audioMasterGetVendorString, 0, 0, text), text);
}

bool AudioEffectX::getHostProductString(char* text) {
  if (!text) return false;
  text[0] = '\0';
  return hostText(callHost(audioMasterGetProductString, 0, 0, text), text);
}

std::int32_t AudioEffectX::getHostVendorVersion() {
  return static_cast<std::int32_t>(callHost(audioMasterGetVendorVersion));
}

std::int32_t AudioEffectX::canHostDo(char* text) {
  return text ? static_cast<std::int32_t>(callHost(audioMasterCanDo, 0, 0, text)) : 0;
}

std::int32_t AudioEffectX::getHostLanguage() {
  return static_cast<std::int32_t>(callHost(audioMasterGetLanguage));
}

void* AudioEffectX::getDirectory() {
  return reinterpret_cast<void*>(callHost(audioMasterGetDirectory));
}

bool AudioEffectX::updateDisplay() {
  return callHost(audioMasterUpdateDisplay) != 0;
}

// Nothing here pairs the calls: a plug-in that begins an edit must end it with the same index.
bool AudioEffectX::beginEdit(std::int32_t index) {
  return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(std::int32_t index) {
  return callHost(audioMasterEndEdit, index) != 0;
}
