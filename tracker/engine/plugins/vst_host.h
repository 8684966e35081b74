#pragma once
// The host object of one VST 2 plug-in library (TVSTPlugin), the stand-in that keeps a missing plug-in's
// settings (TDummyPlugin) and the one host callback every plug-in receives (VSTHostCallback).
//
// Plug-ins are outside code: a C++ exception that leaves one of their calls is caught by the caller that
// the slot engine names (a crash cannot be caught and reaches the crash handler).
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vst2/vst2_abi.h"

namespace sorv {

// Bit order of TEffOptions. The first ten mirror effect-record flags; CanMIDI and NeedKeyboard are derived.
enum class TEffOption : std::uint8_t {
  HasEditor,
  HasClip,
  HasVu,
  CanMono,
  CanReplacing,
  ProgramChunks,
  IsSynth,
  NoSoundInStop,
  ExtIsAsync,
  ExtHasBuffer,
  CanMIDI,
  NeedKeyboard,
};

struct TEffOptions {
  std::uint16_t Bits = 0;
  bool Has(TEffOption o) const { return (Bits >> static_cast<int>(o)) & 1u; }
  void Add(TEffOption o) { Bits = static_cast<std::uint16_t>(Bits | (1u << static_cast<int>(o))); }
  bool Empty() const { return Bits == 0; }
  bool operator==(const TEffOptions&) const = default;
};

// The window that holds a plug-in's editor: its X11 window id and the size of its editor panel.
class PluginEditorPanel {
 public:
  virtual ~PluginEditorPanel() = default;
  virtual std::uintptr_t WindowId() = 0;
  virtual void SetEditorSize(int width, int height) = 0;
};

// What the host callback needs of the program around it. The defaults show nothing and run nothing.
class VstHostServices {
 public:
  virtual ~VstHostServices() = default;
  // A warning box with an OK button; only ever called on the user-interface thread.
  virtual void ShowWarning(const std::string& /*text*/) {}
  virtual void DebugLogLine(const std::string& /*line*/) {}
  // Runs `work` on the user-interface thread later; the default drops it.
  virtual void PostToUIThread(std::function<void()> /*work*/) {}
  // The editor panel of the slot's window gets the size; nothing when the slot has no window.
  virtual void SizeSlotWindow(int /*slot*/, int /*width*/, int /*height*/) {}
};
VstHostServices& HostServices();
void InstallVstHostServices(VstHostServices* services);

class TVSTPlugin {
 public:
  TVSTPlugin();
  virtual ~TVSTPlugin();
  TVSTPlugin(const TVSTPlugin&) = delete;
  TVSTPlugin& operator=(const TVSTPlugin&) = delete;

  // Throws std::runtime_error with the texts "File <file> does not exists" and
  // "PlugIn <file> could not be loaded".
  virtual void Load(const std::string& file);
  virtual std::intptr_t CallDispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                       void* ptr, float opt);
  virtual int GetProgramNr();
  virtual void SetProgramNr(int program);
  virtual std::string GetProgramName();
  virtual void SetProgramName(const std::string& name);
  virtual bool Open();
  virtual void Close();
  virtual int GetNumParams();
  virtual void SetParameter(int index, double value);
  virtual double GetParameter(int index);
  virtual void Process(float** inputs, float** outputs, int frames);
  virtual void ProcessReplacing(float** inputs, float** outputs, int frames);
  // `data` points into the plug-in's own memory (or the dummy's copy); the answer is the size.
  virtual int GetChunk(void*& data, bool preset);
  virtual void SetChunk(const void* data, int size, bool preset);
  virtual std::string GetEffectName();
  virtual bool IsDummy() const { return false; }

  // Writing Active: true opens, false closes.
  void SetActive(bool active);
  // Steps 1 to 3 of Open, then Active; used to read a plug-in's identity.
  bool OpenInfo();
  void LoadModule(const std::string& file);
  void UnloadModule();
  void SetSampleRate(double rate);
  void SetBlockSize(int frames);
  void SetHostTempo(double bpm);
  void SetMainsOn(bool on);
  void SetPaused(bool paused);
  ERect GetEditorRect();
  int EditOpen(std::uintptr_t window);
  // Throws std::runtime_error("Editor is already open!") when the editor is open.
  void OpenEditor(PluginEditorPanel& panel);
  void CloseEditor();
  std::intptr_t EditIdle();
  std::intptr_t Idle();
  void ProcessEvents(VstEvents* events);
  std::intptr_t CanDo(const std::string& text);
  std::string GetParamLabel(int index);
  std::string GetParamDisplay(int index);
  std::string GetParamName(int index);
  // Answers the plug-in's answer (1 when it named the program), -1 when inactive.
  std::intptr_t GetProgramNameIndexed(int category, int index, std::string& name);
  int GetPlugCategory();
  std::string GetVendorString();
  std::string GetProductString();
  int GetVendorVersion();
  int GetVstVersion();

  AEffect* Effect() const { return effect_; }
  bool EditorOpen() const { return editor_open_; }
  bool NeedIdle = false;
  bool UpdateRequested = false;
  bool Loading = false;
  int SlotIndex = -1;
  int LastPlayState = -1;

  bool Active = false;
  bool Paused = false;
  bool ProcessStarted = false;
  std::string VSTFile;
  std::uintptr_t EditorParent = 0;
  int numInputs = -1;
  int numOutputs = -1;
  int numPrograms = -1;
  int Version = -1;
  int InitialDelay = -1;
  std::string uIDs;
  std::int32_t uIDi = -1;
  int VSTVersion = -1;
  TEffOptions EffectOptions;
  int BlockSize = 2008;
  double SampleRate = 44100.0;
  double HostTempo = 125.0;
  std::function<void()> OnUpdate;
  // The library's folder, answered to audioMasterGetDirectory while the library's entry runs.
  std::string LibraryFolder;

 protected:
  int program_nr_ = 0;

 private:
  std::string Text(std::int32_t opcode, int index, bool fault_text);
  void CopyEffectRecord();
  // effStartProcess before the first processing call of a 2.3 plug-in.
  void StartProcessing();

  void* module_ = nullptr;
  VstPluginMainProc main_entry_ = nullptr;
  AEffect* effect_ = nullptr;
  bool editor_open_ = false;
};

class TDummyPlugin : public TVSTPlugin {
 public:
  void Load(const std::string& file) override;
  int GetProgramNr() override;
  void SetProgramNr(int program) override;
  std::string GetProgramName() override;
  void SetProgramName(const std::string& name) override;
  bool Open() override;
  void Close() override;
  int GetNumParams() override;
  void SetParameter(int index, double value) override;
  double GetParameter(int index) override;
  int GetChunk(void*& data, bool preset) override;
  void SetChunk(const void* data, int size, bool preset) override;
  std::string GetEffectName() override;
  bool IsDummy() const override { return true; }

  // An automation map may name any index; the stored values never grow beyond what a module can hold.
  static constexpr int kMaxStoredParams = 1 << 16;

 private:
  std::string stored_program_name_;
  int stored_program_nr_ = 0;
  std::vector<double> params_;
  std::vector<std::uint8_t> chunk_;
};

std::intptr_t VSTHostCallback(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                              void* ptr, float opt);

// ---- Globals of the host ------------------------------------------------------------------------------

extern double HostSampleRate;
extern int HostBlockSize;
extern double HostTempoValue;
extern std::int64_t AudioThreadId;
extern std::int64_t UIThreadId;
extern int HostLanguage;
inline constexpr const char* kHostVendor = "Sorvinaxel Team";
inline constexpr const char* kHostProduct = "Sorvinaxel";

// The kernel id of the calling thread, the form AudioThreadId and UIThreadId take.
std::int64_t CurrentThreadId();
// AudioThreadId := the given one, UIThreadId := the caller, the host folder := the program's folder.
void SetHostThreads(std::int64_t audio_thread_id, int language);
// The text answered to audioMasterGetDirectory outside a library load (the program's folder, with '/').
const char* HostDirectoryText();

// Fills the calling thread's time record for `plugin` (may be nil) as audioMasterGetTime does.
VstTimeInfo* BuildTimeInfo(TVSTPlugin* plugin, std::intptr_t wanted);

}  // namespace sorv
