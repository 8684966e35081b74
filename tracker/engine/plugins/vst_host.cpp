/*
 * Loads VST 2 libraries, drives them through the dispatcher and function pointers of their effect
 * record, and answers the calls they make back into the host. Open runs Load, then
 * CopyEffectRecord, then the start-up opcodes; Close sends the matching stop opcodes and ends in
 * UnloadModule, which drops the record and resets the fields copied from it. VSTHostCallback finds
 * its object through the record's user pointer, or through loading_plugin while the library entry
 * runs and no such link exists yet. Sample rate, block size and tempo are held per object and
 * again in globals; the callback answers from the globals, so the latest setter on any object
 * decides what plug-ins hear.
 */
#include "tracker/engine/plugins/vst_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/player.h"
#include "tracker/song/song_model.h"

namespace sorv {

double HostSampleRate = 44100.0;
int HostBlockSize = 2008;
double HostTempoValue = 125.0;
// -1 means not yet set; the callback tests UIThreadId for it before it treats a caller as the
// user-interface thread.
std::int64_t AudioThreadId = -1;
std::int64_t UIThreadId = -1;
int HostLanguage = 0;

namespace {

VstHostServices default_services;
// Never null, so HostServices can return a reference without a test.
VstHostServices* services = &default_services;

// The object whose library entry is running on this thread: the scanner loads on its own thread while the
// user-interface thread may load too.
thread_local TVSTPlugin* loading_plugin = nullptr;

// Plug-ins ask for short texts; the room is generous and the host terminates it itself.
constexpr std::size_t kTextRoom = 512;
// Bounds both directions: at most 256 bytes of a plug-in's text are read back, and at most 255
// bytes are sent, so the zeroed buffer still ends the text.
constexpr std::size_t kTextKept = 256;
constexpr const char* kFaultText = "## ERROR ##";

// Takes the place of an entry that was not found, so Load can call main_entry_ without a null
// test; the null result leads into the ordinary load failure.
AEffect* MissingEntry(audioMasterCallback) {
  return nullptr;
}

// strnlen stops at kTextKept, so a text of 300 characters without a zero comes back as its first
// 256.
std::string Terminated(const std::array<char, kTextRoom>& buffer) {
  return std::string(buffer.data(), strnlen(buffer.data(), kTextKept));
}

std::string FormatFloat(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Adds up the pattern lengths of the order slots before `order`: with patterns of 64 and 32 rows
// in the first two slots, order 2 gives 96. Zero or a negative order gives 0, and the sum stops at
// kOrderSlots.
std::int64_t SongRowsBefore(int order) {
  std::int64_t rows = 0;
  for (int i = 0; i < std::min<int>(order, kOrderSlots); ++i) rows += PatternRows[OrderList[i]];
  return rows;
}

}  // namespace

VstHostServices& HostServices() {
  return *services;
}

// Null brings the silent defaults back. The pointer is borrowed, so the installed object has to
// outlive its use here.
void InstallVstHostServices(VstHostServices* installed) {
  services = installed != nullptr ? installed : &default_services;
}

std::int64_t CurrentThreadId() {
  return static_cast<std::int64_t>(::gettid());
}

// Worked out once, on the first call, and kept in a static string, so the returned pointer stays
// valid for later callers. A program at /opt/app/bin gives "/opt/app/"; a failed link read gives
// "./".
const char* HostDirectoryText() {
  static const std::string folder = [] {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    std::string text = error ? std::string(".") : exe.parent_path().string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
  }();
  return folder.c_str();
}

// Has to be called on the user-interface thread, because the caller's own id becomes UIThreadId.
void SetHostThreads(std::int64_t audio_thread_id, int language) {
  AudioThreadId = audio_thread_id;
  UIThreadId = CurrentThreadId();
  // The result is dropped; the call only fills the static text before plug-ins ask for it.
  HostDirectoryText();
  HostLanguage = language;
}

// ---- TVSTPlugin ---------------------------------------------------------------------------------------

TVSTPlugin::TVSTPlugin() : main_entry_(MissingEntry) {}

// Exceptions from the plug-in end here, since a destructor must not let them out. UnloadModule
// runs even if Close broke off halfway, and after a complete Close it finds nothing left to
// release.
TVSTPlugin::~TVSTPlugin() {
  if (Active && !IsDummy()) {
    try {
      TVSTPlugin::Close();
    } catch (...) {
    }
  }
  UnloadModule();
}

void TVSTPlugin::LoadModule(const std::string& file) {
  // The code stays mapped after the last close: threads and exit handlers that some plug-ins leave behind
  // would otherwise run in unmapped memory.
  module_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  // Set before either early exit, so neither a failed dlopen nor a library without a known symbol
  // leaves an entry of an earlier library behind.
  main_entry_ = MissingEntry;
  if (module_ == nullptr) return;
  // The order matters: "main" is the older entry name and is tried only when VSTPluginMain is
  // absent.
  for (const char* name : {"VSTPluginMain", "main"}) {
    if (void* entry = ::dlsym(module_, name)) {
      main_entry_ = reinterpret_cast<VstPluginMainProc>(entry);
      break;
    }
  }
}

// Sends nothing to the plug-in, so effClose must come first where it is due. With effect_ null,
// later dispatcher calls answer 0 instead of reaching a released record.
void TVSTPlugin::UnloadModule() {
  effect_ = nullptr;
  editor_open_ = false;
  main_entry_ = MissingEntry;
  if (module_ != nullptr) ::dlclose(module_);
  module_ = nullptr;
  numInputs = numOutputs = numPrograms = InitialDelay = -1;
  // A dummy keeps its version and id, which identify the plug-in whose settings it stores.
  if (!IsDummy()) {
    Version = -1;
    uIDi = -1;
  }
  uIDs.clear();
  EffectOptions = {};
}

// Unloads whatever was there first, so after either exception the object holds no library. The
// entry call is the only plug-in code run here; the caller still has to run CopyEffectRecord.
void TVSTPlugin::Load(const std::string& file) {
  UnloadModule();
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error))
    throw std::runtime_error("File " + file + " does not exists");
  // The current folder stays as it is: other threads load and read files meanwhile.
  LoadModule(file);
  // Set before the entry runs, because a plug-in may ask for its directory from inside it.
  LibraryFolder = std::filesystem::path(file).parent_path().string() + "/";
  Loading = true;
  // The record has no user pointer until CopyEffectRecord, so callbacks made during the entry find
  // their object through this.
  loading_plugin = this;
  AEffect* effect = nullptr;
  try {
    effect = main_entry_(VSTHostCallback);
  } catch (...) {
    // An exception counts as a null record, so the loading marks below are cleared and the failure
    // takes one path.
    effect = nullptr;
  }
  Loading = false;
  loading_plugin = nullptr;
  if (effect != nullptr && effect->magic != kEffectMagic) effect = nullptr;
  effect_ = effect;
  if (effect_ == nullptr) {
    UnloadModule();
    throw std::runtime_error("PlugIn " + file + " could not be loaded");
  }
}

void TVSTPlugin::CopyEffectRecord() {
  // From here on callbacks with this record reach this object; it comes before CanDo below, which
  // runs plug-in code after loading_plugin has been cleared.
  effect_->user = this;
  numInputs = effect_->numInputs;
  numOutputs = effect_->numOutputs;
  numPrograms = effect_->numPrograms;
  Version = effect_->version;
  InitialDelay = effect_->initialDelay;
  uIDi = effect_->uniqueID;
  // The id is spelled out from its highest byte down: 0x41424344 gives "ABCD". The unsigned cast
  // keeps the shifts free of sign bits.
  uIDs.clear();
  for (int shift = 24; shift >= 0; shift -= 8)
    uIDs += static_cast<char>((static_cast<std::uint32_t>(uIDi) >> shift) & 0xFF);
  EffectOptions = {};
  const std::int32_t flags = effect_->flags;
  constexpr std::pair<std::int32_t, TEffOption> kMirrored[] = {
      {effFlagsHasEditor, TEffOption::HasEditor},
      {effFlagsHasClip, TEffOption::HasClip},
      {effFlagsHasVu, TEffOption::HasVu},
      {effFlagsCanMono, TEffOption::CanMono},
      {effFlagsCanReplacing, TEffOption::CanReplacing},
      {effFlagsProgramChunks, TEffOption::ProgramChunks},
      {effFlagsIsSynth, TEffOption::IsSynth},
      {effFlagsNoSoundInStop, TEffOption::NoSoundInStop},
      {effFlagsExtIsAsync, TEffOption::ExtIsAsync},
      {effFlagsExtHasBuffer, TEffOption::ExtHasBuffer},
  };
  for (const auto& [bit, option] : kMirrored)
    if (flags & bit) EffectOptions.Add(option);
  // A synth counts as a MIDI receiver without being asked; others must answer the question with a
  // value above zero.
  if (EffectOptions.Has(TEffOption::IsSynth) || CanDo("receiveVstMidiEvent") > 0)
    EffectOptions.Add(TEffOption::CanMIDI);
  // One of the four bits in 0x39 (1, 8, 16 or 32) is enough; flags of 0x10 alone already add the
  // option.
  if (flags & 0x39) EffectOptions.Add(TEffOption::NeedKeyboard);
}

// The version is read first because StartProcessing and Close depend on it. Active is set last, so
// an exception from one of the dispatches leaves the object inactive.
bool TVSTPlugin::Open() {
  Load(VSTFile);
  if (effect_ == nullptr) return false;
  CopyEffectRecord();
  VSTVersion = static_cast<int>(CallDispatcher(effGetVstVersion, 0, 0, nullptr, 0.0f));
  SetSampleRate(SampleRate);
  SetBlockSize(BlockSize);
  CallDispatcher(effOpen, 0, 0, nullptr, 0.0f);
  // Repeated after effOpen, so the host's values replace whatever the plug-in set while opening.
  SetSampleRate(SampleRate);
  SetBlockSize(BlockSize);
  CallDispatcher(effSetProgram, 0, 0, nullptr, 0.0f);
  program_nr_ = 0;
  CallDispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
  Active = true;
  return true;
}

// Stops before effOpen, program choice and mains on. Active is still needed, because the text and
// category getters answer only for an active plug-in.
bool TVSTPlugin::OpenInfo() {
  Load(VSTFile);
  // Load throws on failure here, but a dummy's Load does nothing and leaves effect_ null, so a
  // dummy answers false.
  if (effect_ == nullptr) return false;
  CopyEffectRecord();
  VSTVersion = static_cast<int>(CallDispatcher(effGetVstVersion, 0, 0, nullptr, 0.0f));
  Active = true;
  return true;
}

// Processing stops before the mains go off, and effClose comes last, while the library is still
// loaded. Without a record the dispatches fall away and only the state is reset.
void TVSTPlugin::Close() {
  if (VSTVersion >= 2300 && ProcessStarted) CallDispatcher(effStopProcess, 0, 0, nullptr, 0.0f);
  ProcessStarted = false;
  if (Active && effect_ != nullptr) {
    // A paused plug-in already got its mains-off from SetPaused.
    if (!Paused) CallDispatcher(effMainsChanged, 0, 0, nullptr, 0.0f);
    CallDispatcher(effClose, 0, 0, nullptr, 0.0f);
  }
  Active = false;
  UnloadModule();
}

// Open and Close are virtual, so a dummy takes its own versions. Exceptions from Open pass through
// to the caller.
void TVSTPlugin::SetActive(bool active) {
  if (active == Active) return;
  if (active)
    Open();
  else
    Close();
}

// The single gate to the dispatcher: without a record it answers 0, so callers need no check of
// their own. It does not look at Active, which Open relies on while starting up.
std::intptr_t TVSTPlugin::CallDispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                         void* ptr, float opt) {
  if (effect_ == nullptr || effect_->dispatcher == nullptr) return 0;
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

// Also works before loading: the rate is stored, the dispatch does nothing, and Open sends the
// stored rate later. SetBlockSize works the same way.
void TVSTPlugin::SetSampleRate(double rate) {
  SampleRate = rate;
  HostSampleRate = rate;
  CallDispatcher(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
}

void TVSTPlugin::SetBlockSize(int frames) {
  BlockSize = frames;
  HostBlockSize = frames;
  CallDispatcher(effSetBlockSize, 0, frames, nullptr, 0.0f);
}

// No opcode is sent; plug-ins learn the tempo by asking through the callback.
void TVSTPlugin::SetHostTempo(double bpm) {
  HostTempo = bpm;
  HostTempoValue = bpm;
}

void TVSTPlugin::SetMainsOn(bool on) {
  CallDispatcher(effMainsChanged, 0, on ? 1 : 0, nullptr, 0.0f);
}

// Skipping equal states keeps mains-on and mains-off calls from being sent twice in a row.
void TVSTPlugin::SetPaused(bool paused) {
  if (!Active || paused == Paused) return;
  Paused = paused;
  SetMainsOn(!paused);
}

// The plug-in hands out a pointer to its own rectangle, so the content is copied. Inactive, or
// with no pointer given, the result is all zeros.
ERect TVSTPlugin::GetEditorRect() {
  ERect rect{};
  if (!Active) return rect;
  ERect* given = nullptr;
  CallDispatcher(effEditGetRect, 0, 0, &given, 0.0f);
  if (given != nullptr) rect = *given;
  return rect;
}

int TVSTPlugin::EditOpen(std::uintptr_t window) {
  CallDispatcher(effEditOpen, 0, 0, reinterpret_cast<void*>(window), 0.0f);
  // Marked open whatever the plug-in answered, so EditIdle and CloseEditor take effect from now
  // on.
  editor_open_ = true;
  return 1;
}

void TVSTPlugin::OpenEditor(PluginEditorPanel& panel) {
  if (editor_open_) throw std::runtime_error("Editor is already open!");
  // The result is dropped; the size comes from the second request below, made once the editor
  // exists. Edges of 10 and 410 there give a width of 400.
  GetEditorRect();
  const std::uintptr_t window = panel.WindowId();
  EditOpen(window);
  const ERect rect = GetEditorRect();
  panel.SetEditorSize(rect.right - rect.left, rect.bottom - rect.top);
  EditorParent = window;
  EditIdle();
}

void TVSTPlugin::CloseEditor() {
  // The flag makes a second close send nothing.
  if (editor_open_) CallDispatcher(effEditClose, 0, 0, nullptr, 0.0f);
  editor_open_ = false;
}

std::intptr_t TVSTPlugin::EditIdle() {
  return editor_open_ ? CallDispatcher(effEditIdle, 0, 0, nullptr, 0.0f) : 0;
}

// Stays silent until the plug-in has asked for idle time with audioMasterNeedIdle.
std::intptr_t TVSTPlugin::Idle() {
  return NeedIdle ? CallDispatcher(effIdle, 0, 0, nullptr, 0.0f) : 0;
}

void TVSTPlugin::ProcessEvents(VstEvents* events) {
  CallDispatcher(effProcessEvents, 0, 0, events, 0.0f);
}

// The text is copied because the dispatcher takes a writable pointer.
std::intptr_t TVSTPlugin::CanDo(const std::string& text) {
  std::array<char, kTextRoom> buffer{};
  std::memcpy(buffer.data(), text.data(), std::min(text.size(), kTextKept - 1));
  return CallDispatcher(effCanDo, 0, 0, buffer.data(), 0.0f);
}

// With fault_text an exception becomes the fixed error text; otherwise it travels on to the
// caller. An inactive plug-in gives an empty string.
std::string TVSTPlugin::Text(std::int32_t opcode, int index, bool fault_text) {
  if (!Active) return {};
  std::array<char, kTextRoom> buffer{};
  try {
    CallDispatcher(opcode, index, 0, buffer.data(), 0.0f);
  } catch (...) {
    if (fault_text) return kFaultText;
    throw;
  }
  return Terminated(buffer);
}

std::string TVSTPlugin::GetParamLabel(int index) {
  return Text(effGetParamLabel, index, false);
}
std::string TVSTPlugin::GetParamDisplay(int index) {
  return Text(effGetParamDisplay, index, false);
}
std::string TVSTPlugin::GetParamName(int index) {
  return Text(effGetParamName, index, true);
}

// The program index travels in the index argument and the category in value. `name` is overwritten
// even when the plug-in answers 0, but left untouched when inactive.
std::intptr_t TVSTPlugin::GetProgramNameIndexed(int category, int index, std::string& name) {
  if (!Active) return -1;
  std::array<char, kTextRoom> buffer{};
  const std::intptr_t answer = CallDispatcher(effGetProgramNameIndexed, index, category, buffer.data(), 0.0f);
  name = Terminated(buffer);
  return answer;
}

int TVSTPlugin::GetPlugCategory() {
  return Active ? static_cast<int>(CallDispatcher(effGetPlugCategory, 0, 0, nullptr, 0.0f)) : -1;
}

std::string TVSTPlugin::GetVendorString() {
  if (!Active) return {};
  std::array<char, kTextRoom> buffer{};
  // An answer of 0 means no text was supplied, so the buffer is ignored.
  return CallDispatcher(effGetVendorString, 0, 0, buffer.data(), 0.0f) != 0 ? Terminated(buffer)
                                                                            : std::string();
}

std::string TVSTPlugin::GetProductString() {
  if (!Active) return {};
  std::array<char, kTextRoom> buffer{};
  return CallDispatcher(effGetProductString, 0, 0, buffer.data(), 0.0f) != 0 ? Terminated(buffer)
                                                                             : std::string();
}

int TVSTPlugin::GetVendorVersion() {
  return Active ? static_cast<int>(CallDispatcher(effGetVendorVersion, 0, 0, nullptr, 0.0f)) : -1;
}

int TVSTPlugin::GetVstVersion() {
  return Active ? static_cast<int>(CallDispatcher(effGetVstVersion, 0, 0, nullptr, 0.0f)) : -1;
}

// Asks the plug-in each time and refreshes the kept number, since the program can change in its
// editor.
int TVSTPlugin::GetProgramNr() {
  if (!Active) return -1;
  program_nr_ = static_cast<int>(CallDispatcher(effGetProgram, 0, 0, nullptr, 0.0f));
  return program_nr_;
}

void TVSTPlugin::SetProgramNr(int program) {
  if (!Active) return;
  program_nr_ = program;
  CallDispatcher(effSetProgram, 0, program, nullptr, 0.0f);
}

std::string TVSTPlugin::GetProgramName() {
  return Text(effGetProgramName, 0, false);
}

void TVSTPlugin::SetProgramName(const std::string& name) {
  if (!Active) return;
  std::array<char, kTextRoom> buffer{};
  std::memcpy(buffer.data(), name.data(), std::min(name.size(), kTextKept - 1));
  CallDispatcher(effSetProgramName, 0, 0, buffer.data(), 0.0f);
}

// Needs only a record, not Active. A negative count from the plug-in becomes 0, which makes the
// range checks below reject each index.
int TVSTPlugin::GetNumParams() {
  return effect_ != nullptr ? std::max(effect_->numParams, 0) : 0;
}

// Goes straight to the record's function, not through the dispatcher. Indices outside the
// plug-in's count are ignored, and the value is narrowed to float.
void TVSTPlugin::SetParameter(int index, double value) {
  if (effect_ == nullptr || effect_->setParameter == nullptr || index < 0 || index >= GetNumParams()) return;
  effect_->setParameter(effect_, index, static_cast<float>(value));
}

double TVSTPlugin::GetParameter(int index) {
  if (effect_ == nullptr || effect_->getParameter == nullptr || index < 0 || index >= GetNumParams())
    return 0.0;
  return effect_->getParameter(effect_, index);
}

// Sent once per opening: ProcessStarted blocks repeats until Close clears it. A plug-in reporting
// 2400 gets the call, one reporting 2200 does not.
void TVSTPlugin::StartProcessing() {
  if (VSTVersion < 2300 || ProcessStarted) return;
  CallDispatcher(effStartProcess, 0, 0, nullptr, 0.0f);
  ProcessStarted = true;
}

// By VST 2 convention this call adds to what the output buffers hold, while ProcessReplacing
// overwrites them.
void TVSTPlugin::Process(float** inputs, float** outputs, int frames) {
  if (effect_ == nullptr) return;
  StartProcessing();
  if (effect_->process != nullptr) effect_->process(effect_, inputs, outputs, frames);
}

void TVSTPlugin::ProcessReplacing(float** inputs, float** outputs, int frames) {
  if (effect_ == nullptr) return;
  StartProcessing();
  if (effect_->processReplacing != nullptr) effect_->processReplacing(effect_, inputs, outputs, frames);
}

int TVSTPlugin::GetChunk(void*& data, bool preset) {
  data = nullptr;
  const std::intptr_t size = CallDispatcher(effGetChunk, preset ? 1 : 0, 0, &data, 0.0f);
  // A missing pointer, an empty chunk and a size beyond int all give the same result: null data
  // and size 0.
  if (data == nullptr || size <= 0 || size > INT32_MAX) {
    data = nullptr;
    return 0;
  }
  return static_cast<int>(size);
}

void TVSTPlugin::SetChunk(const void* data, int size, bool preset) {
  CallDispatcher(effSetChunk, preset ? 1 : 0, size, const_cast<void*>(data), 0.0f);
}

std::string TVSTPlugin::GetEffectName() {
  if (!Active) return {};
  std::array<char, kTextRoom> buffer{};
  std::intptr_t answer = 0;
  try {
    answer = CallDispatcher(effGetEffectName, 0, 0, buffer.data(), 0.0f);
  } catch (...) {
    return kFaultText;
  }
  // No name from the plug-in falls back to the library's file name, so /plugins/echo.so gives
  // "echo.so".
  if (answer == 0) return std::filesystem::path(VSTFile).filename().string();
  return Terminated(buffer);
}

// ---- TDummyPlugin -------------------------------------------------------------------------------------

void TDummyPlugin::Load(const std::string&) {}
int TDummyPlugin::GetProgramNr() {
  return stored_program_nr_;
}
void TDummyPlugin::SetProgramNr(int program) {
  stored_program_nr_ = program;
}
std::string TDummyPlugin::GetProgramName() {
  return stored_program_name_;
}
void TDummyPlugin::SetProgramName(const std::string& name) {
  stored_program_name_ = name;
}
bool TDummyPlugin::Open() {
  Active = true;
  return true;
}
void TDummyPlugin::Close() {}
int TDummyPlugin::GetNumParams() {
  return static_cast<int>(params_.size());
}

// Clearing the options drops the ProgramChunks mark that SetChunk sets, so the mark follows
// whichever kind of setting was written last.
void TDummyPlugin::SetParameter(int index, double value) {
  EffectOptions = {};
  if (index < 0 || index >= kMaxStoredParams) return;
  // Grows just far enough and fills gaps with 0.0: index 5 on two stored values leaves six, which
  // GetNumParams then reports.
  if (static_cast<std::size_t>(index) >= params_.size())
    params_.resize(static_cast<std::size_t>(index) + 1, 0.0);
  params_[static_cast<std::size_t>(index)] = value;
}

double TDummyPlugin::GetParameter(int index) {
  return index >= 0 && static_cast<std::size_t>(index) < params_.size()
             ? params_[static_cast<std::size_t>(index)]
             : 0.0;
}

// The pointer leads into chunk_ and holds until the next SetChunk. One chunk serves both preset
// and bank requests.
int TDummyPlugin::GetChunk(void*& data, bool) {
  data = chunk_.empty() ? nullptr : chunk_.data();
  return static_cast<int>(chunk_.size());
}

void TDummyPlugin::SetChunk(const void* data, int size, bool) {
  EffectOptions = {};
  EffectOptions.Add(TEffOption::ProgramChunks);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Null data or a size of zero or less empties the stored chunk.
  if (bytes == nullptr || size <= 0)
    chunk_.clear();
  else
    chunk_.assign(bytes, bytes + size);
}

// Gives the stored path whole, unlike the base class, which reduces it to the file name.
std::string TDummyPlugin::GetEffectName() {
  return VSTFile;
}

// ---- The host callback --------------------------------------------------------------------------------

VstTimeInfo* BuildTimeInfo(TVSTPlugin* plugin, std::intptr_t wanted) {
  // One record per calling thread: plug-ins on both mixing threads and the editors ask at the same time.
  thread_local VstTimeInfo info;
  // The record is reused, so flags and fields of the previous request must go. The returned
  // pointer is good until the next request on the same thread.
  info = VstTimeInfo{};
  // A request of 0 is read as a request for every field.
  if (wanted == 0) wanted = ~std::intptr_t{0};
  const double rate = HostSampleRate > 0.0 ? HostSampleRate : 44100.0;
  // The cast keeps the position between 0 and 4294967295, so it is never reported as negative.
  info.samplePos = static_cast<double>(static_cast<std::uint32_t>(BlockPosition));
  info.sampleRate = rate;
  info.flags = PlayState != kPlayStopped ? kVstTransportPlaying : 0;
  // Remembered per plug-in, so each one hears of a transport change once, on its first request
  // after it. LastPlayState starts at -1.
  if (plugin != nullptr && plugin->LastPlayState != PlayState) {
    plugin->LastPlayState = PlayState;
    info.flags |= kVstTransportChanged;
  }
  // At least 1, because the beat positions below divide by it.
  const double lines = std::max<int>(LinesPerBeat, 1);
  const std::int64_t rows = SongRowsBefore(PlayOrder) + PlayRow;
  if (wanted & kVstNanosValid) {
    info.nanoSeconds = info.samplePos * 1e9 / rate;
    info.flags |= kVstNanosValid;
  }
  if (wanted & kVstPpqPosValid) {
    // Rows plus the played part of the current row, in beats: row 100, tick 3 of 6 and 4 lines per
    // beat give 100.5 / 4 = 25.125.
    info.ppqPos =
        (static_cast<double>(rows) + static_cast<double>(PlayTick) / std::max<int>(TicksPerLine, 1)) / lines;
    info.flags |= kVstPpqPosValid;
  }
  if (wanted & kVstTempoValid) {
    info.tempo = HostTempoValue;
    info.flags |= kVstTempoValid;
  }
  if (wanted & kVstBarsValid) {
    // Four beats make a bar, matching the 4/4 signature below. The integer division drops the
    // begun bar: with 16 rows per bar, row 100 lies in bar 6, which starts at beat 24.
    const std::int64_t bar_rows = 4 * static_cast<std::int64_t>(lines);
    info.barStartPos = 4.0 * static_cast<double>(rows / bar_rows);
    info.flags |= kVstBarsValid;
  }
  if (wanted & kVstCyclePosValid) {
    // The cycle is the whole song; it is reported as running only while the song loops.
    info.cycleStartPos = 0.0;
    info.cycleEndPos = static_cast<double>(SongRowsBefore(SongLength)) / lines;
    info.flags |= kVstCyclePosValid;
    if (PlayState == kPlayLoop) info.flags |= kVstTransportCycleActive;
  }
  if (wanted & kVstTimeSigValid) {
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.flags |= kVstTimeSigValid;
  }
  return &info;
}

// May run on any thread the plug-in calls from, and `plugin` may be null, so cases that use it
// test it first.
std::intptr_t VSTHostCallback(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                              void* ptr, float opt) {
  TVSTPlugin* plugin =
      effect != nullptr && effect->user != nullptr ? static_cast<TVSTPlugin*>(effect->user) : loading_plugin;
  const std::int64_t thread = CurrentThreadId();
  const bool ui_thread = UIThreadId != -1 && thread == UIThreadId;
  switch (opcode) {
    case audioMasterVersion:
      return 2300;
    case audioMasterIdle:
      // Editor work never runs on the mixing thread.
      if (plugin != nullptr && plugin->EditorOpen() && thread != AudioThreadId)
        plugin->CallDispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
      return 1;
    case audioMasterGetTime:
      return reinterpret_cast<std::intptr_t>(BuildTimeInfo(plugin, value));
    case audioMasterTempoAt:
      // Tempo in ten-thousandths of a beat per minute: 125 gives 1250000.
      return static_cast<std::intptr_t>(std::lround(HostTempoValue * 10000.0));
    case audioMasterNeedIdle:
      if (plugin != nullptr) plugin->NeedIdle = true;
      return 0;
    case audioMasterSizeWindow:
      if (plugin != nullptr) {
        // The work may run later, so it carries the slot number and size by value and never
        // touches the plug-in object.
        const int slot = plugin->SlotIndex;
        const int width = index;
        const int height = static_cast<int>(value);
        if (ui_thread)
          HostServices().SizeSlotWindow(slot, width, height);
        else
          HostServices().PostToUIThread(
              [slot, width, height] { HostServices().SizeSlotWindow(slot, width, height); });
      }
      return 0;
    case audioMasterGetSampleRate:
      return static_cast<std::intptr_t>(std::lround(HostSampleRate));
    case audioMasterGetBlockSize:
      return HostBlockSize;
    case audioMasterGetCurrentProcessLevel:
      // The mixing thread is tested first, then the user-interface thread; other threads get 3.
      return thread == AudioThreadId ? 2 : ui_thread ? 1 : 3;
    case audioMasterGetVendorString:
      // snprintf cuts the text to the room a plug-in must provide and always terminates it.
      if (ptr != nullptr) std::snprintf(static_cast<char*>(ptr), kVstMaxVendorStrLen, "%s", kHostVendor);
      return 1;
    case audioMasterGetProductString:
      if (ptr != nullptr) std::snprintf(static_cast<char*>(ptr), kVstMaxProductStrLen, "%s", kHostProduct);
      return 1;
    case audioMasterGetVendorVersion:
      return 2500;
    case audioMasterCanDo: {
      if (ptr == nullptr) return 0;
      const char* text = static_cast<const char*>(ptr);
      // Only an exact, case-sensitive match answers 1.
      for (const char* known : {"sendVstMidiEvent", "sendVstTimeInfo", "supplyIdle"})
        if (std::strcmp(text, known) == 0) return 1;
      return 0;
    }
    case audioMasterGetLanguage:
      return HostLanguage == 1 ? 1 : 3;
    case audioMasterGetDirectory:
      // Each plug-in hears its own library's folder; one shared text would change under another load.
      if (plugin != nullptr && !plugin->LibraryFolder.empty())
        return reinterpret_cast<std::intptr_t>(plugin->LibraryFolder.c_str());
      // Without an object or a library folder the program's own folder is the answer.
      return reinterpret_cast<std::intptr_t>(HostDirectoryText());
    case audioMasterUpdateDisplay:
      if (plugin != nullptr) {
        // Only leaves a mark, since this may be a foreign thread. The program count is copied
        // again because it may have changed since loading.
        plugin->UpdateRequested = true;
        if (plugin->Effect() != nullptr) plugin->numPrograms = plugin->Effect()->numPrograms;
      }
      return 0;
    default:
      break;
  }
  // Opcode 5 and unhandled ones above audioMasterOpenFileSelector are reported; the rest get 0
  // silently. Opcode 5 with zero arguments reads "Check: 5 - 0 - 0 - 0".
  if (opcode == 5 || opcode > audioMasterOpenFileSelector) {
    const std::string text = "Check: " + std::to_string(opcode) + " - " + std::to_string(index) + " - " +
                             std::to_string(value) + " - " + FormatFloat(opt);
    // A warning box is allowed only on the user-interface thread; other threads write a log line.
    if (ui_thread)
      HostServices().ShowWarning(text);
    else
      HostServices().DebugLogLine(text);
  }
  return 0;
}

}  // namespace sorv
