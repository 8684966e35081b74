// The effect base class of the second interface revision: events, program and pin queries, identity
// texts, canDo, parameter properties, and the host calls that came with them.
#pragma once

#include <cstdint>

#include "platform/vst2/audio_effect.h"

class AudioEffectX : public AudioEffect {
 public:
  AudioEffectX(audioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams);
  ~AudioEffectX() override;

  std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                           float opt) override;

  // Answers 1 when the events were taken.
  virtual std::int32_t processEvents(VstEvents* events);
  virtual bool canParameterBeAutomated(std::int32_t index);
  virtual bool string2parameter(std::int32_t index, char* text);
  virtual std::int32_t getNumCategories();
  virtual bool getProgramNameIndexed(std::int32_t category, std::int32_t index, char* text);
  virtual bool copyProgram(std::int32_t destination);
  virtual void inputConnected(std::int32_t index, bool state);
  virtual void outputConnected(std::int32_t index, bool state);
  virtual bool getInputProperties(std::int32_t index, VstPinProperties* properties);
  virtual bool getOutputProperties(std::int32_t index, VstPinProperties* properties);
  // Synth when isSynth was set, else unknown.
  virtual VstPlugCategory getPlugCategory();
  virtual bool setBlockSizeAndSampleRate(std::int32_t newBlockSize, float newSampleRate);
  virtual bool setBypass(bool onOff);
  virtual bool getEffectName(char* name);
  virtual bool getErrorText(char* text);
  virtual bool getVendorString(char* text);
  virtual bool getProductString(char* text);
  virtual std::int32_t getVendorVersion();
  virtual std::intptr_t vendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt);
  // 1 yes, -1 no, 0 do not know.
  virtual std::int32_t canDo(char* text);
  virtual std::int32_t getGetTailSize();
  // The host's effIdle.
  virtual std::int32_t fxIdle();
  virtual bool getParameterProperties(std::int32_t index, VstParameterProperties* properties);
  // True when the editor needs the keyboard.
  virtual bool keysRequired();
  virtual std::int32_t getVstVersion();
  virtual std::int32_t getCurrentMidiProgram();
  virtual std::int32_t startProcess();
  virtual std::int32_t stopProcess();

  // Set-up of the effect record.
  virtual void isSynth(bool state = true);
  virtual void noTail(bool state = true);

  // Calls to the host.
  virtual void wantEvents(std::int32_t filter = 1);
  // The host's time information with at least the fields of filter (kVst...Valid bits), or null.
  virtual VstTimeInfo* getTimeInfo(std::int32_t filter);
  virtual std::int32_t tempoAt(std::int32_t position);
  virtual bool sendVstEventsToHost(VstEvents* events);
  virtual std::int32_t getNumAutomatableParameters();
  virtual std::int32_t getParameterQuantization();
  // Asks the host to read the counts and the initial delay of the effect record again.
  virtual bool ioChanged();
  virtual bool needIdle();
  virtual bool sizeWindow(std::int32_t width, std::int32_t height);
  virtual double updateSampleRate();
  virtual std::int32_t updateBlockSize();
  virtual std::int32_t getInputLatency();
  virtual std::int32_t getOutputLatency();
  virtual std::int32_t getCurrentProcessLevel();
  virtual std::int32_t getAutomationState();
  // The host's texts, terminated within the customary 64 bytes.
  virtual bool getHostVendorString(char* text);
  virtual bool getHostProductString(char* text);
  virtual std::int32_t getHostVendorVersion();
  virtual std::int32_t canHostDo(char* text);
  virtual std::int32_t getHostLanguage();
  virtual void* getDirectory();
  virtual bool updateDisplay();
  virtual bool beginEdit(std::int32_t index);
  virtual bool endEdit(std::int32_t index);

 protected:
  // What getVstVersion answers: 2300 unless a derived class that was written against another interface
  // revision sets its own.
  void setVstVersion(std::int32_t version) { vstVersion = version; }

 private:
  std::int32_t vstVersion = 2300;
};
