// The synthesizer's plug-in object: the engine (settings modules, module groups, automation table, chunks,
// program files, host detection and output layout) and the plug-in class with the sound modules on top.
#pragma once

#include <array>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst2/audio_effect_x.h"
#include "plugins/synth/midi_queue.h"
#include "plugins/synth/synth_module.h"
#include "plugins/synth/synth_sound.h"
#include "plugins/synth/synth_support.h"

namespace sorv::synth {

inline constexpr int kHostParams = 58;
inline constexpr int kAutomationLength = 94;
inline constexpr int kVoices = 12;
inline constexpr std::int32_t kUniqueId = 'B' << 24 | 'N' << 16 | 'W' << 8 | 'K';
inline constexpr std::size_t kBankRoom = 65536;

enum HostId {
  kHostUnknown = 0,
  kHostLogic = 1,
  kHostOrion = 3,
  kHostFruity = 4,
  kHostMakingWaves = 6,
  kHostMultitrack = 7
};

struct AutomationEntry {
  std::int32_t index = -1;
  const char* name = "";
  std::int32_t row = -1, page = 0;
  SynthModule* module = nullptr;
  std::int32_t param = -1;
  bool flag = false;
};

struct ParamRef {
  SynthModule* module = nullptr;
  int row = 0;
  int param = -1;
};

// What the editor learns between two idle calls: up to 32 automation indexes, else one full refresh. Host
// threads (the audio thread among them) post here without a lock; the editor takes the lot at its idle call.
// Posts go into one of two lists; taking switches the list, so a post that comes while the editor reads
// lands in the other list for the next idle instead of being cleared unseen.
class EditorNotice {
 public:
  static constexpr int kPending = 32;
  struct Taken {
    std::vector<int> indexes;
    bool fullRefresh = false;
  };
  EditorNotice();
  void NotifyParameter(int index);
  void MarkAllDirty() { fullRefresh_.store(true); }
  // Everything posted since the last call; indexes in posting order.
  Taken Take();

 private:
  static constexpr std::uint64_t kListBit = std::uint64_t(1) << 63;
  static constexpr int kEmpty = -1;
  // The list in use (top bit) and the number of posts into it.
  std::atomic<std::uint64_t> state_{0};
  std::array<std::array<std::atomic<int>, kPending>, 2> pending_;
  std::atomic<bool> fullRefresh_{false};
};

// The result of a control change's controller number (NRPN numbers folded in).
enum class CcAction { None, Absolute, Increment, Decrement };

struct ModuleGroup;

// A buffer of one control segment that feeds input `input` of every member of a group.
struct Bus {
  std::array<float, 512> buffer{};
  ModuleGroup* group = nullptr;
  int input = 0;
  bool clearPerVoice = false;
};

// Where the members of a group write output `output` (row 0), when the program parameter `condition` has
// `value` (-1: always).
struct RoutingPoint {
  std::string name;
  ModuleGroup* group = nullptr;
  int output = 0;
  float* buffer = nullptr;
  int condition = -1, value = 0;
};

struct ModuleGroup {
  std::vector<SynthModule*> members;
  std::uint32_t tag = 0;
  int order = 0;
  std::unique_ptr<SynthParamTable> holder;
};

class SynthEngine : public AudioEffectX {
 public:
  SynthEngine(audioMasterCallback audioMaster, NoticeSink* notices);
  ~SynthEngine() override;

  void setParameter(std::int32_t index, float value) override;
  float getParameter(std::int32_t index) override;
  void setParameterAutomated(std::int32_t index, float value) override;
  void process(float** inputs, float** outputs, std::int32_t frames) override;
  void processReplacing(float** inputs, float** outputs, std::int32_t frames) override;
  void setProgram(std::int32_t program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(std::int32_t index, char* text) override;
  void getParameterDisplay(std::int32_t index, char* text) override;
  void getParameterName(std::int32_t index, char* text) override;
  std::int32_t getChunk(void** data, bool isPreset) override;
  std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset) override;
  void setSampleRate(float rate) override;
  void suspend() override;
  void resume() override;
  std::int32_t processEvents(VstEvents* events) override;
  bool getProgramNameIndexed(std::int32_t category, std::int32_t index, char* text) override;
  bool copyProgram(std::int32_t destination) override;
  bool getOutputProperties(std::int32_t index, VstPinProperties* properties) override;
  bool getEffectName(char* name) override;
  bool getProductString(char* text) override;
  bool getVendorString(char* text) override;
  std::int32_t canDo(char* text) override;

  virtual void ResetAll();
  virtual void ReinitModules();
  virtual bool IsOwnId(const std::uint8_t (&id)[4]) const;
  virtual void AfterReinit();
  virtual void AfterLoad() {}
  virtual bool UnknownRecord(std::int32_t, std::uint32_t) { return false; }
  virtual void SelectProgram(int channel, int program);
  virtual void WriteFxp(const std::string& path);
  virtual bool ReadFxp(const std::string& path);
  virtual void LoadPresetFolder(const std::string& folder, const std::vector<std::string>* names,
                                const char* registryValue);
  virtual void StepPreset(int index, int direction, const std::string& current);
  virtual void StepDs3(int index, int direction, const std::string& current);
  virtual void SelectChannel(int channel);
  virtual void Command(int type, int a, int b);
  virtual void SetParamText(int index, const char* text);
  virtual bool AcceptsMidiChannel(int channel);
  virtual void OnParamChanged(int row, SynthModule* module, int param);
  // The host's MIDI events of the coming block, kept sorted by their frame (at most 1024).
  int QueuedEvents() const { return eventCount_; }
  // The lengths of the segments the last block was rendered in.
  const std::vector<int>& LastSegments() const { return segments_; }

  // Lookups through the automation table.
  ParamRef FindAutomationParam(int index);
  SynthParam* GetAutomationParam(int index);
  ParamInfo GetParamInfo(int index);
  float PositionOf(int index);

  // Chunks.
  void BuildInstrumentChunk(int channel, int program);
  void StoreProgramChunk(int program, const std::uint8_t* data, std::int32_t size);
  void LoadInstrumentChunk(int channel, int program);
  void ReadBank(const std::uint8_t* data, std::int32_t size);
  // The name inside the stored chunk of program 0 (24 bytes room); "" when the chunk holds none.
  void StoredProgramName(char* text) const;
  const ChunkStream& ProgramChunk() const { return programChunk_; }

  // MIDI learn and controller assignments, called by the MIDI handling for every control change.
  CcAction ControllerId(int channel, int controller, int value, std::int32_t& id);
  void ApplyControlChange(int channel, int controller, int value, double milliseconds);
  void ClearLearnedAssignment();
  void AfterLoadReset();
  int LearnTarget() const { return learnTarget_; }

  // The output check: once at the first process call and after every bank load.
  void CheckOutputs();
  int HostIdentity() const { return hostId_; }
  int StereoOuts() const { return global_.GetParam(0, param::kGloStereoOuts); }
  int MonoOuts() const { return global_.GetParam(0, param::kGloMonoOuts); }
  bool Initialised() const { return initialised_; }

  EditorNotice& Editor() { return editorNotice_; }
  GlobalModule& Global() { return global_; }
  ChannelModule& Channel() { return channel_; }
  MidiModule& Midi() { return midi_; }
  SystemModule& System() { return system_; }
  ParamChangeQueue& MidiQueue() { return midiQueue_; }
  SynthRandom& Random() { return random_; }
  const std::vector<std::unique_ptr<ModuleGroup>>& Groups() const { return groups_; }
  const std::vector<std::unique_ptr<Bus>>& Buses() const { return buses_; }
  const std::vector<RoutingPoint>& RoutingPoints() const { return routingPoints_; }

 protected:
  void RegisterGroup(std::vector<SynthModule*> members, int order);
  // Both ignore a second registration of the same place; answer the bus (or null).
  Bus* RegisterBus(ModuleGroup* group, int input, bool clearPerVoice);
  void RegisterRoutingPoint(const char* name, ModuleGroup* group, int output, float* buffer,
                            int condition = -1, int value = 0);
  ModuleGroup* FindGroup(std::uint32_t tag, int order);
  void PostError(const char* caption, const std::string& text) { notices_->Post(caption, text); }
  void Refresh() { editorNotice_.MarkAllDirty(); }
  void SaveSystemSettings();
  bool LoadSystemSettings();
  void ReportParam(int row, SynthModule* module, int param);
  virtual void HostParamChanged(int index);
  // One segment of at most 512 frames into the outputs (already advanced to it).
  virtual void RenderSegment(float* const* outputs, int frames) {
    (void)outputs;
    (void)frames;
  }
  // A MIDI message for a channel; the status byte's channel bits are cleared by the receiver.
  virtual void HandleMidi(int channel, const std::uint8_t* message) {
    (void)channel;
    (void)message;
  }
  void RenderSegments(float* const* base, std::array<float*, 64>& outputs, int count, int from, int to);

  KeptNotices keptNotices_;
  NoticeSink* notices_;
  GlobalModule global_;
  ChannelModule channel_;
  MidiModule midi_;
  SystemModule system_;
  std::unique_ptr<SynthParamTable> midiTable_, systemTable_;
  SynthParam dummy_;
  std::vector<std::unique_ptr<ModuleGroup>> groups_;
  std::vector<std::unique_ptr<Bus>> buses_;
  std::vector<RoutingPoint> routingPoints_;
  std::array<AutomationEntry, kAutomationLength> automation_{};
  SynthModule* programModule_ = nullptr;
  SharedModuleSet* channelInstrument_ = nullptr;
  std::vector<ModuleSet*> voiceSets_;
  ChunkStream programChunk_;
  std::vector<std::uint8_t> bankChunk_;
  ParamChangeQueue midiQueue_;
  EditorNotice editorNotice_;
  SynthRandom random_;
  TuningTable tuning_;
  int hostId_ = kHostUnknown;
  int currentChannel_ = 0, currentProgram_ = 0, soloChannel_ = -1, learnTarget_ = -1, lastAutomated_ = -1;
  float pitchOffset_ = 0.0f;
  bool initialised_ = false, resumed_ = false, rateKnown_ = false, outputsChecked_ = false,
       bankLoaded_ = false, startupPresetDone_ = false;
  float tempo_ = 120.0f;
  std::array<VstMidiEvent, 1024> events_{};
  int eventCount_ = 0;
  SleepLock eventLock_;
  std::vector<int> segments_;
  std::array<int, kChannels> savedMutes_{};
  std::array<float, 512> silence_{};
  std::string moduleFolder_;
  // Controller state across messages.
  std::int32_t nrpnNumber_ = 0;
  bool nrpnSelected_ = false;
  int lastIncrementPair_ = -1;
  double lastIncrementTime_ = 0;
};

class SynthPlugin : public SynthEngine {
 public:
  // Without a sink the notices are kept (and written to stderr) until a window layer takes them.
  explicit SynthPlugin(audioMasterCallback audioMaster, NoticeSink* notices = nullptr);

  void setSampleRate(float rate) override;
  void resume() override;
  void AfterReinit() override {}
  void AfterLoad() override { AfterLoadReset(); }
  void Command(int type, int a, int b) override;
  void OnParamChanged(int row, SynthModule* module, int param) override;
  void Randomise();
  KeptNotices& Kept() { return keptNotices_; }
  // Command 31 goes to the editor (its page toggle), which sets this while it exists.
  std::function<void(int)> editorCommand;
  void suspend() override;

  float Rate() const { return sampleRate; }
  float Tempo() const { return tempo_; }
  // "Glo Tune" in pitch units, read where it is stored so that a loaded bank takes effect at once.
  float PitchOffset() const {
    return static_cast<float>(std::log2(global_.GetParam(0, param::kGloTune) / 4400.0) / 4.0);
  }
  const TuningTable& Tuning() const { return tuning_; }
  float* OscBus() const { return oscBus_; }
  float* DistBus() const { return distBus_; }
  float* SumBus() const { return sumBus_; }
  const std::array<VoiceSlot, kVoices>& Slots() const { return slots_; }
  const ChannelState& MidiState() const { return midiState_; }
  int SoundingVoices() const;
  Chorus& ChannelChorus() { return chorus_; }

  std::array<OscWaveModuleB, 2> waves;
  SharedModuleSet shared;
  ProgramModule program;
  std::array<InstrumentModuleSet, kVoices> voices;
  std::array<OscMix, 2> mixes;

 protected:
  void RenderSegment(float* const* outputs, int frames) override;
  void HandleMidi(int channel, const std::uint8_t* message) override;

 private:
  void FillAutomation();
  void NoteOn(int note, int velocity);
  void NoteOff(int note, int velocity);
  int Allocate(int note, int velocity, bool& stolen);
  void SetState(int slot, int state);
  void ReleaseAll();
  void KillAll();
  void RefreshTempo();
  void ControlChange(int controller, int value);
  void UpdateSharedLfos();

  std::array<Voice, kVoices> voiceDsp_;
  std::array<VoiceSlot, kVoices> slots_;
  ChannelState midiState_;
  Chorus chorus_;
  std::int64_t clock_ = 0, chorusTail_ = 0;
  float* oscBus_ = nullptr;
  float* distBus_ = nullptr;
  float* sumBus_ = nullptr;
};

// Gives the plug-in its editor (the library with the editor links the one that does).
void AttachSynthEditor(SynthPlugin* plugin);

}  // namespace sorv::synth
