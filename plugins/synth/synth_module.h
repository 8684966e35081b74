// Modules: every sound or settings unit reads its parameters from a table shared by its voice instances.
// This file holds the module base, the concrete modules with their parameter tables, and the module sets.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "plugins/synth/synth_param.h"

namespace sorv::synth {

// Declares the module base, the concrete module kinds and the sets that broadcast to them. A kind
// is a ModuleDefinition joined to a base class, so the kinds differ in their table and, for
// modulators, in their rate. Modules hold bare pointers to table, engine and audio buffers, all
// owned elsewhere, and need BindTable and SetEngine before a note can start. Setters and notes
// then work on a row of the table, one row per channel, and the module sets send the same call to
// their modules in place order.
class SynthEngine;

// Fills row 0 of a module's table.
using ParamDefiner = void (*)(SynthParam* row);

// Describes one table layout: its tag, the number of places in a row and the function that fills
// row 0. Modules keep only its address, so a definition must live as long as they do.
struct ModuleDefinition {
  std::uint32_t tag;
  int params;
  ParamDefiner define;
};

// Holds the state of one voice instance, while parameter values live in the bound table. Copying
// is disabled, so pointers kept in a ModuleSet refer to one distinct object.
class SynthModule {
 public:
  explicit SynthModule(const ModuleDefinition* definition = nullptr) : definition_(definition) {}
  virtual ~SynthModule() = default;
  SynthModule(const SynthModule&) = delete;
  SynthModule& operator=(const SynthModule&) = delete;

  virtual void Hook0() {}
  virtual void Hook1() {}
  virtual void ResetToDefaults();
  // Creates the table when the holder is empty, else binds to the one there.
  virtual void BindTable(std::unique_ptr<SynthParamTable>& holder);
  virtual std::uint32_t ModuleTag() const { return definition_ ? definition_->tag : 0; }
  virtual float ModValue(int) { return 0.0f; }
  // Called after a parameter was written; an index of -1 means the whole row may have changed, so
  // overrides must handle it before using the index.
  virtual void ParamChanged(int, int) {}
  // Forwards to StartVoice, so an override can decide whether a note starts a new voice. The last
  // flag is ignored here.
  virtual void NoteOn(int row, int note, int velocity, bool stolen, bool) {
    StartVoice(row, note, velocity, stolen);
  }
  virtual void StartVoice(int row, int note, int velocity, bool stolen);
  // Only clears the flag; the row, note and factors stay readable after the release.
  virtual void NoteOff() { voiceActive_ = false; }
  virtual void Kill() {}
  // The engine is not owned. StartVoice does nothing while it is null.
  virtual void SetEngine(SynthEngine* engine) {
    engine_ = engine;
    hasEngine_ = engine != nullptr;
  }
  virtual void SetSampleRate(float rate);
  virtual void SetTempo(float tempo) { tempo_ = tempo; }
  // Limits the centre to 24 to 96. A change acts from the next StartVoice, where the key factor is
  // computed.
  virtual void SetKeyCentre(int note) { keyCentre_ = note < 24 ? 24 : note > 96 ? 96 : note; }
  virtual void SampleRateChanged() {}

  void SetInputLink(int index, float* buffer);
  void SetOutputLink(int row, int index, float* buffer);
  float* InputLink(int index) const { return input_[index & 1]; }
  float* OutputLink(int index) const { return output_[index & 1]; }
  bool OneInput() const { return oneInput_; }
  bool SharedOutput() const { return sharedOutput_; }

  float ApplyKeyTrack(float value, float amount) const;
  float ApplyVelocity(float value, float amount) const;

  // Parameter access; nothing happens without a bound table.
  int GetParam(int row, int index) const;
  void SetParam(int row, int index, int value);
  void SetPosition(int row, int index, float position);
  void SetText(int row, int index, const char* text);
  float Position(int row, int index) const;
  // Returns null without a table, and callers also check the result of At, so each access must
  // test the pointer.
  SynthParam* Param(int row, int index) const { return table_ ? table_->At(row, index) : nullptr; }
  SynthParamTable* Table() const { return table_; }
  bool Enabled() const { return enabled_; }
  int ActiveRow() const { return activeRow_; }
  float VelocityFactor() const { return velocityFactor_; }
  float KeyTrackFactor() const { return keyTrackFactor_; }

 protected:
  const ModuleDefinition* definition_;
  bool enabled_ = true;
  float* input_[2] = {};
  float* output_[2] = {};
  // Keeps the buffer pair of each channel, from which StartVoice loads output_ for the chosen row.
  std::array<std::array<float*, 2>, kChannels> rowOutputs_{};
  // Both start true to agree with the null links above: no second input, and two equal outputs.
  bool oneInput_ = true, sharedOutput_ = true;
  SynthParamTable* table_ = nullptr;
  SynthEngine* engine_ = nullptr;
  // Stays -1 until a voice first starts; SetOutputLink relies on this.
  int activeRow_ = -1;
  int note_ = -1, velocity_ = -1;
  float sampleRate_ = -1, inverseRate_ = -1, doubleInverseRate_ = -1, tempo_ = -1;
  int keyCentre_ = 60;
  bool hasEngine_ = false, voiceActive_ = false;
  float keyTrackFactor_ = 1.0f, velocityFactor_ = 1.0f;
};

// The modulators store one eighth of the rate: they compute one step per 8 samples.
class ModulatorModule : public SynthModule {
 public:
  using SynthModule::SynthModule;
  // At 48000 the base receives 6000, so the inverse rates and SampleRateChanged work in steps of 8
  // samples too. Pass the full audio rate, or it is divided twice.
  void SetSampleRate(float rate) override { SynthModule::SetSampleRate(rate / 8.0f); }
};

// The extern declarations give these constants external linkage, which lets each serve as the same
// template argument in every source file.
extern const ModuleDefinition kOscTuneDefinition, kOscWaveDefinition, kProgramDefinition, kEnvelopeDefinition,
    kLfoDefinition, kSimpleLfoDefinition, kGlideDefinition, kMidiDefinition, kGlobalDefinition,
    kChannelDefinition, kSystemDefinition, kChorusDefinition, kDistortionDefinition, kFilterDefinition;

// A module kind is its definition over the base it runs on.
template <const ModuleDefinition& Definition, class Base = SynthModule>
class DefinedModule : public Base {
 public:
  // Passes the definition's address to the base; ModulatorModule accepts it through its inherited
  // constructor.
  DefinedModule() : Base(&Definition) {}
};
using OscTuneModule = DefinedModule<kOscTuneDefinition>;
using OscWaveModuleB = DefinedModule<kOscWaveDefinition>;
using ProgramModule = DefinedModule<kProgramDefinition>;
using EnvelopeModule = DefinedModule<kEnvelopeDefinition, ModulatorModule>;
using LfoModule = DefinedModule<kLfoDefinition, ModulatorModule>;
using SimpleLfoModule = DefinedModule<kSimpleLfoDefinition, ModulatorModule>;
using GlideModule = DefinedModule<kGlideDefinition, ModulatorModule>;
using MidiModule = DefinedModule<kMidiDefinition>;
using GlobalModule = DefinedModule<kGlobalDefinition>;
using ChannelModule = DefinedModule<kChannelDefinition>;
using SystemModule = DefinedModule<kSystemDefinition>;
using ChorusModule = DefinedModule<kChorusDefinition>;
using DistortionModule = DefinedModule<kDistortionDefinition>;
using FilterModule = DefinedModule<kFilterDefinition>;

// Parameter numbers the engine refers to by name.
namespace param {
// These numbers must match the places used in the definers. kModSource, kModAmount and kModDest
// are the first of 24 places each, so slot k is found by adding k.
inline constexpr int kPrgName = 1, kModSource = 4, kModAmount = 28, kModDest = 52, kSavePath = 79,
                     kLoadPath = 80, kFilType = 89, kLfo0Mono = 92, kLfo2Mono = 94;
inline constexpr int kChProgram = 1, kChOutput = 3, kChMute = 4, kChSolo = 5, kChNotesOn = 6, kChInsChIdx = 8,
                     kChEdited = 10, kChPitchBend = 12;
inline constexpr int kGloEditIns = 1, kGloTune = 3, kGloVelCurve = 8, kGloKeyboard = 10, kGloStereoOuts = 11,
                     kGloMonoOuts = 12, kGloKnobMode = 14, kGloGenerationRange = 16;
// kMidiPairs is a count, not a place; it sets both the loop in DefineMidi and the table size, 2 +
// 2 * 128 = 258.
inline constexpr int kMidiOnOff = 1, kMidiPairs = 128;
inline constexpr int kSysKnobMode = 1;
inline constexpr int kChorusOffOn = 1, kChorusTimeSpread = 3, kChorusSpeedSpread = 5, kChorusMode = 7,
                     kChorusInvert = 8;
inline constexpr int kDistType = 3, kFilterTypeParam = 2;
}  // namespace param

// Up to 64 module places, broadcast in order.
class ModuleSet {
 public:
  // Places outside 0 to 63 are clamped, so 70 replaces whatever is at 63. A null module empties
  // the place, and the broadcasts skip it.
  void Set(int place, SynthModule* module) { places_[place < 0 ? 0 : place > 63 ? 63 : place] = module; }
  void SetSampleRate(float rate);
  void SetTempo(float tempo);
  void Hook0();
  void Hook1();
  void ResetToDefaults();
  void ParamChangedAll(int row);
  void NoteOn(int row, int note, int velocity, bool stolen);
  void NoteOff();
  void Kill();

 private:
  // Bare pointers: the set neither creates nor deletes modules, which must outlive its broadcasts.
  std::array<SynthModule*, 64> places_{};
};

// The channel instrument: the chorus and its four LFOs.
class SharedModuleSet : public ModuleSet {
 public:
  SharedModuleSet();
  ChorusModule chorus;
  std::array<SimpleLfoModule, 4> chorusLfos;
};

// One voice's modules.
class InstrumentModuleSet : public ModuleSet {
 public:
  // Registers the members below in a processing order of its own, which does not follow their
  // declaration order.
  InstrumentModuleSet();
  EnvelopeModule ampEnvelope, filterEnvelope;
  std::array<LfoModule, 3> lfos;
  GlideModule glide;
  std::array<OscTuneModule, 2> tunes;
  DistortionModule distortion;
  FilterModule filter;
};

}  // namespace sorv::synth
