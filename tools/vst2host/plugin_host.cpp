/*
 * Loads a VST 2 plug-in from a shared library, runs it offline over audio and MIDI, and describes
 * it as JSON. A host object goes through load(), then open() and setMains(true), before render()
 * gives meaningful audio. Requests to the plug-in pass through dispatch() or the function pointers
 * of its effect record. Requests from the plug-in arrive at the static hostCallback(), which finds
 * the host object, lets answer() reply and logs one JSON line. The two directions share state:
 * render() sets the sample position and the in-process flag that answer() and timeInfo() read
 * while the plug-in is working.
 */
#include "tools/vst2host/plugin_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "tools/vst2host/time_options.h"

namespace sorv::vst2host {
namespace {

constexpr const char* kHostVendor = "Sorvinaxel";
constexpr const char* kHostProduct = "vst2host";
// Size of the buffer text() lends to the plug-in. The dispatcher call carries no length, so this
// has to exceed the longest string a plug-in writes.
constexpr std::size_t kTextRoom = 512;

// The host object of a callback whose effect record is not known yet (during the entry call).
thread_local PluginHost* loadingHost = nullptr;

// The position in the table is the opcode number, so entries must keep their order, and "unused5"
// is there to hold slot 5. For example, 7 gives "getTime" and 37 gives "canDo".
const char* hostOpcodeName(std::int32_t opcode) {
  static const char* const names[] = {"automate",
                                      "version",
                                      "currentId",
                                      "idle",
                                      "pinConnected",
                                      "unused5",
                                      "wantMidi",
                                      "getTime",
                                      "processEvents",
                                      "setTime",
                                      "tempoAt",
                                      "getNumAutomatableParameters",
                                      "getParameterQuantization",
                                      "ioChanged",
                                      "needIdle",
                                      "sizeWindow",
                                      "getSampleRate",
                                      "getBlockSize",
                                      "getInputLatency",
                                      "getOutputLatency",
                                      "getPreviousPlug",
                                      "getNextPlug",
                                      "willReplaceOrAccumulate",
                                      "getCurrentProcessLevel",
                                      "getAutomationState",
                                      "offlineStart",
                                      "offlineRead",
                                      "offlineWrite",
                                      "offlineGetCurrentPass",
                                      "offlineGetCurrentMetaPass",
                                      "setOutputSampleRate",
                                      "getOutputSpeakerArrangement",
                                      "getVendorString",
                                      "getProductString",
                                      "getVendorVersion",
                                      "vendorSpecific",
                                      "setIcon",
                                      "canDo",
                                      "getLanguage",
                                      "openWindow",
                                      "closeWindow",
                                      "getDirectory",
                                      "updateDisplay",
                                      "beginEdit",
                                      "endEdit",
                                      "openFileSelector",
                                      "closeFileSelector",
                                      "editFile",
                                      "getChunkFile",
                                      "getInputSpeakerArrangement"};
  // The table covers 0 to 49; a negative opcode or one from 50 up gets "unknown" instead of an
  // out-of-range read.
  if (opcode >= 0 && opcode < static_cast<std::int32_t>(std::size(names))) return names[opcode];
  return "unknown";
}

// Matches whole strings and is case-sensitive, so the text must be null-terminated and non-null;
// answer() tests for null first.
bool hostCanDo(const char* text) {
  static const char* const yes[] = {"sendVstEvents",    "sendVstMidiEvent",    "sendVstTimeInfo",
                                    "receiveVstEvents", "receiveVstMidiEvent", "supplyIdle",
                                    "startStopProcess"};
  for (const char* y : yes)
    if (std::strcmp(text, y) == 0) return true;
  return false;
}

// Here room counts the terminator and must be at least 1, because room - 1 is unsigned and would
// wrap at 0. With room 8, a text of ten characters is cut to seven plus the null.
void copyOut(void* ptr, const char* text, std::size_t room) {
  if (!ptr) return;
  char* out = static_cast<char*>(ptr);
  std::size_t n = std::min(std::strlen(text), room - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// JSON has no notation for NaN or infinity, so those become null. Nine significant digits are
// enough to restore any 32-bit float exactly, which suits the parameter values written with it.
std::string number(double v) {
  if (!std::isfinite(v)) return "null";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  return buffer;
}

// Spells the id from its highest byte down: 0x41424364 gives "ABCd". Bytes outside printable ASCII
// turn into '?', so 0x00414243 gives "?ABC" and the result keeps its four characters.
std::string fourCC(std::int32_t id) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xFF);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

}  // namespace

// Returns the text quoted and escaped for JSON. Plug-in strings come in no declared encoding, so
// well-formed UTF-8 sequences are copied as they are and other high bytes are read as Latin-1.
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // The lead byte tells the sequence length; 0 marks a byte that cannot start one. The length
      // test comes before the loop so that a sequence cut off at the end of the text is not read
      // past it.
      std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
      bool valid = len > 0 && i + len <= n;
      for (std::size_t k = 1; valid && k < len; ++k) valid = (p[i + k] & 0xC0) == 0x80;
      if (valid) {
        out.append(text, i, len);
        i += len;
      } else {
        // Re-encodes one stray byte as a two-byte UTF-8 character. 0xE9 becomes 0xC3 0xA9, the
        // letter e with an acute accent. Only this byte is consumed, so the next one is judged
        // afresh.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
        ++i;
      }
    }
  }
  return out + "\"";
}

PluginHost::PluginHost(HostOptions options) : options_(options) {}

// The order matters: processing is switched off before the effect is closed, and the library is
// unloaded last because the dispatcher's code lives in it. After a load() that failed past dlopen
// there is no effect, and just the library is released.
PluginHost::~PluginHost() {
  if (effect_) {
    if (mainsOn_) dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
    effect_ = nullptr;
  }
  if (library_) dlclose(library_);
}

// On false, error holds the reason, and a library that was already opened stays in library_ for
// the destructor. Use it once per object, since library_ and effect_ are overwritten without
// releasing earlier values.
bool PluginHost::load(const std::string& path, std::string& error) {
  std::error_code ec;
  // dlopen searches the system library paths for a name without a slash; an absolute path makes it
  // open exactly this file.
  const std::filesystem::path file = std::filesystem::absolute(path, ec);
  if (ec || !std::filesystem::is_regular_file(file, ec)) {
    error = "no plug-in file " + path;
    return false;
  }
  // Set before the entry call, because the plug-in may already ask for its directory while it is
  // being created.
  directory_ = file.parent_path().string();
  // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a render; RTLD_LOCAL
  // keeps this plug-in's symbols from satisfying those of libraries loaded later.
  library_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) {
    const char* why = dlerror();
    error = std::string("cannot load ") + path + ": " + (why ? why : "unknown error");
    return false;
  }
  auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(library_, "VSTPluginMain"));
  // Older VST 2 plug-ins export their entry point under the name main.
  if (!entry) entry = reinterpret_cast<VstPluginMainProc>(dlsym(library_, "main"));
  if (!entry) {
    error = path + " exports neither VSTPluginMain nor main";
    return false;
  }
  // Callbacks made inside the entry call cannot find the host through the effect record, so they
  // use this thread-local pointer. Putting back the previous value, not null, keeps an outer load
  // on the same thread working if loads nest.
  PluginHost* previous = loadingHost;
  loadingHost = this;
  AEffect* e = entry(&PluginHost::hostCallback);
  loadingHost = previous;
  if (!e) {
    error = path + ": the plug-in returned no effect";
    return false;
  }
  // Checked before any other field is used, as a record without the magic cannot be relied on to
  // have the AEffect layout.
  if (e->magic != kEffectMagic) {
    error = path + ": the effect record has no VST 2 magic";
    return false;
  }
  // Both links must be in place before the first dispatch: resvd1 leads callbacks back to this
  // object, and without effect_ the dispatch would just return 0.
  e->resvd1 = reinterpret_cast<std::intptr_t>(this);
  effect_ = e;
  vstVersion_ = static_cast<std::int32_t>(dispatch(effGetVstVersion));
  return true;
}

// Returns 0 when no effect is loaded, the same value callers here take as "not supported" or
// "nothing there".
std::intptr_t PluginHost::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                   float opt) {
  if (!effect_) return 0;
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

// The buffer starts zeroed, so a plug-in that ignores the opcode yields an empty string. Pass
// answer to tell that case from a name that really is empty, as the program list in metadataJson()
// does.
std::string PluginHost::text(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                             std::intptr_t* answer) {
  std::vector<char> buffer(kTextRoom, '\0');
  const std::intptr_t result = dispatch(opcode, index, value, buffer.data());
  if (answer) *answer = result;
  // Ends the string inside the buffer even if the plug-in filled all of it without a terminator.
  buffer.back() = '\0';
  return buffer.data();
}

// The members are set first because the plug-in can ask for rate and block size during these
// calls. Both values are sent on either side of effOpen: they are known while it runs, and a
// plug-in that resets them there still ends up with them.
void PluginHost::open(float sampleRate, std::int32_t blockSize) {
  sampleRate_ = sampleRate;
  blockSize_ = blockSize;
  dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
  dispatch(effSetBlockSize, 0, blockSize);
  dispatch(effOpen);
  dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
  dispatch(effSetBlockSize, 0, blockSize);
}

// mainsOn_ remembers the last state sent, so that the destructor knows whether it has to switch
// the plug-in off before closing it.
void PluginHost::setMains(bool on) {
  mainsOn_ = on;
  dispatch(effMainsChanged, 0, on ? 1 : 0);
}

void PluginHost::setParameter(std::int32_t index, float value) {
  if (effect_ && effect_->setParameter) effect_->setParameter(effect_, index, value);
}

float PluginHost::getParameter(std::int32_t index) {
  return effect_ && effect_->getParameter ? effect_->getParameter(effect_, index) : 0.0f;
}

// The plug-in stores a pointer to its own memory in data and returns the size. The bytes are
// copied out at once, since that memory stays the plug-in's and a later call may change it. Index
// 1 asks for the current program, 0 for the whole bank; a failure gives an empty vector.
std::vector<unsigned char> PluginHost::getChunk(bool preset) {
  void* data = nullptr;
  const std::intptr_t size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
  if (size <= 0 || !data) return {};
  const auto* bytes = static_cast<const unsigned char*>(data);
  return {bytes, bytes + size};
}

bool PluginHost::setChunk(const std::vector<unsigned char>& bytes, bool preset) {
  std::vector<unsigned char> copy = bytes;  // the plug-in may keep reading it only during the call
  return dispatch(effSetChunk, preset ? 1 : 0, static_cast<std::intptr_t>(copy.size()), copy.data()) != 0;
}

// The effect record is tried first and the loading host second, which covers the entry call, when
// the record is missing or not linked yet.
std::intptr_t PluginHost::hostCallback(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                       std::intptr_t value, void* ptr, float opt) {
  PluginHost* host = nullptr;
  if (effect && effect->resvd1) host = reinterpret_cast<PluginHost*>(effect->resvd1);
  if (!host) host = loadingHost;
  // With no host to ask, the version still gets a real answer, because plug-ins commonly query it
  // first and give up when it is 0.
  if (!host) return opcode == audioMasterVersion ? 2400 : 0;
  std::string logText;
  const std::intptr_t result = host->answer(opcode, index, value, ptr, opt, logText);
  if (host->options_.log) {
    // Callbacks may come from several threads, and the lock keeps their log lines whole. It covers
    // only the writing; answer() has already run without it.
    std::lock_guard lock(host->logMutex_);
    // For getTime and getDirectory the result is a pointer, which differs from run to run, so the
    // log shows 1 or 0 for whether there was one.
    std::fprintf(host->options_.log,
                 "{\"opcode\":%d,\"name\":\"%s\",\"index\":%d,\"value\":%lld,\"opt\":%s,\"result\":%lld%s}\n",
                 opcode, hostOpcodeName(opcode), index, static_cast<long long>(value), number(opt).c_str(),
                 static_cast<long long>(opcode == audioMasterGetTime || opcode == audioMasterGetDirectory
                                            ? (result != 0)
                                            : result),
                 logText.c_str());
    // Flushing each line keeps the log complete up to the last callback if the plug-in then
    // crashes the process.
    std::fflush(host->options_.log);
  }
  return result;
}

std::intptr_t PluginHost::answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                 float opt, std::string& logText) {
  (void)opt;
  // The configured identity gets the first say; when it handles the opcode, the switch below is
  // skipped and logText stays empty.
  if (std::intptr_t result = 0; answerIdentity(options_.identity, opcode, index, value, ptr, result)) return result;
  switch (opcode) {
    case audioMasterAutomate:
      return 0;
    case audioMasterVersion:
      return options_.hostVersion;
    case audioMasterCurrentId:
      return 0;
    case audioMasterIdle:
      return 1;
    case audioMasterPinConnected:
      if (!effect_) return 1;
      // The protocol's answer is inverted: 0 means connected and 1 means not. A nonzero value asks
      // about outputs, zero about inputs. With two inputs, index 1 answers 0 and index 2 answers
      // 1.
      return index >= 0 && index < (value ? effect_->numOutputs : effect_->numInputs) ? 0 : 1;
    case audioMasterWantMidi:
      return 1;
    case audioMasterGetTime:
      return reinterpret_cast<std::intptr_t>(timeInfo());
    case audioMasterProcessEvents: {
      const auto* events = static_cast<const VstEvents*>(ptr);
      logText = ",\"events\":" + std::to_string(events ? events->numEvents : 0);
      // The bytes of every MIDI event, so that tests read back what a plug-in sent.
      if (events && events->numEvents > 0) {
        logText += ",\"midi\":[";
        VstEvent* const* list = events->events;
        for (std::int32_t i = 0; i < events->numEvents; ++i) {
          if (i > 0) logText += ",";
          const VstEvent* e = list[i];
          // Events that are missing or not MIDI leave a null, so positions in the logged array
          // still match those in the plug-in's list.
          if (!e || e->type != kVstMidiType) {
            logText += "null";
            continue;
          }
          const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
          logText += "[" + std::to_string(m->deltaFrames);
          // The cast avoids negative numbers where char is signed: a status byte of 0x90 is logged
          // as 144, not -112.
          for (char b : m->midiData) logText += "," + std::to_string(static_cast<unsigned char>(b));
          logText += "]";
        }
        logText += "]";
      }
      return 1;
    }
    case audioMasterTempoAt:
      // The protocol wants beats per minute times 10000 as an integer, so 120 is answered as
      // 1200000.
      return static_cast<std::intptr_t>(std::lround(options_.tempo * 10000.0));
    case audioMasterIOChanged:
      return 1;
    case audioMasterSizeWindow:
      return options_.sizeWindow && options_.sizeWindow(index, static_cast<int>(value)) ? 1 : 0;
    case audioMasterNeedIdle:
      // Makes render() send effIdle after its blocks from now on.
      needIdle_ = true;
      return 1;
    case audioMasterGetSampleRate:
      return static_cast<std::intptr_t>(std::lround(sampleRate_));
    case audioMasterGetBlockSize:
      return blockSize_;
    case audioMasterWillReplaceOrAccumulate:
      return 1;
    case audioMasterGetCurrentProcessLevel:
      // Level 2 stands for the audio thread and 1 for the user thread. render() sets the flag
      // around event delivery and processing, so calls from there see 2.
      return inProcess_ ? 2 : 1;
    case audioMasterGetAutomationState:
      return 1;
    case audioMasterGetVendorString:
      copyOut(ptr, kHostVendor, kVstMaxVendorStrLen);
      return 1;
    case audioMasterGetProductString:
      copyOut(ptr, kHostProduct, kVstMaxProductStrLen);
      return 1;
    case audioMasterGetVendorVersion:
      return 1000;
    case audioMasterCanDo: {
      const char* text = static_cast<const char*>(ptr);
      if (!text) return 0;
      // The logged copy stops at 256 characters; the comparison uses the original text.
      logText = ",\"text\":" + jsonString(std::string(text, strnlen(text, 256)));
      return hostCanDo(text) ? 1 : 0;
    }
    case audioMasterGetLanguage:
      return 1;
    case audioMasterGetDirectory:
      // Hands out the member's own storage, so directory_ must not change while the plug-in may
      // hold the pointer.
      return reinterpret_cast<std::intptr_t>(directory_.c_str());
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
      return 1;
    default:
      logText = ",\"unhandled\":true";
      return 0;
  }
}

// Fills the member timeInfo_ and returns its address, so the record outlives the callback but is
// overwritten by the next request. The position is the start of the current block. At 48000 Hz and
// a steady 120 BPM, sample 120000 is 2.5 seconds, or quarter note 5, in the bar that starts at
// quarter note 4.
VstTimeInfo* PluginHost::timeInfo() {
  if (options_.noTimeInfo) return nullptr;
  VstTimeInfo& t = timeInfo_;
  t = VstTimeInfo{};
  const double tempo = tempoAtFrame(options_, samplePos_);
  t.samplePos = static_cast<double>(samplePos_);
  t.sampleRate = sampleRate_;
  t.nanoSeconds = t.samplePos * 1e9 / sampleRate_;
  t.tempo = tempo;
  t.ppqPos = t.samplePos / sampleRate_ * tempo / 60.0;
  // The time signature is fixed at 4/4, so a bar spans four quarter notes and its start is the
  // multiple of 4 at or below ppqPos.
  t.barStartPos = std::floor(t.ppqPos / 4.0) * 4.0;
  t.timeSigNumerator = 4;
  t.timeSigDenominator = 4;
  t.flags = kVstTransportPlaying | kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
            kVstTimeSigValid;
  // Only the flag is withdrawn; the tempo field keeps its number, and a plug-in has to heed the
  // flag.
  if (options_.noTempo) t.flags &= ~kVstTempoValid;
  // The first time record of this host object reports a transport change; later ones, including
  // those of further renders, do not.
  if (!transportReported_) {
    t.flags |= kVstTransportChanged;
    transportReported_ = true;
  }
  return &t;
}

// A zero answer means the plug-in has no properties for this parameter and becomes null, which
// keeps the array in metadataJson() aligned with the parameter indexes. The labels are terminated
// by force before they are read as strings.
std::string PluginHost::parameterPropertiesJson(std::int32_t index) {
  VstParameterProperties p{};
  if (!dispatch(effGetParameterProperties, index, 0, &p)) return "null";
  p.label[sizeof p.label - 1] = '\0';
  p.shortLabel[sizeof p.shortLabel - 1] = '\0';
  return "{\"flags\": " + std::to_string(p.flags) + ", \"min\": " + std::to_string(p.minInteger) +
         ", \"max\": " + std::to_string(p.maxInteger) + ", \"label\": " + jsonString(p.label) +
         ", \"short_label\": " + jsonString(p.shortLabel) + "}";
}

// Queries the loaded plug-in and builds one JSON object, or "null" without an effect. It reads
// names, values and capabilities but sets no program or parameter, so the values shown are those
// of the plug-in's present state.
std::string PluginHost::metadataJson(const std::vector<std::string>& extraCanDo) {
  if (!effect_) return "null";
  const AEffect& e = *effect_;
  std::string j = "{\n";
  // Writes one member and its separator. Exactly the final call must pass last as true, or the
  // object ends in a trailing comma and is no longer valid JSON.
  auto field = [&j](const char* name, const std::string& value, bool last = false) {
    j += "  \"";
    j += name;
    j += "\": " + value + (last ? "\n" : ",\n");
  };
  field("name", jsonString(text(effGetEffectName)));
  field("vendor", jsonString(text(effGetVendorString)));
  field("product", jsonString(text(effGetProductString)));
  field("vendor_version", std::to_string(dispatch(effGetVendorVersion)));
  field("vst_version", std::to_string(vstVersion_));
  field("unique_id", std::to_string(e.uniqueID));
  field("unique_id_text", jsonString(fourCC(e.uniqueID)));
  field("version", std::to_string(e.version));
  field("inputs", std::to_string(e.numInputs));
  field("outputs", std::to_string(e.numOutputs));
  field("initial_delay", std::to_string(e.initialDelay));
  field("flags", std::to_string(e.flags));
  static const std::pair<std::int32_t, const char*> flagNames[] = {
      {effFlagsHasEditor, "has_editor"},
      {effFlagsHasClip, "has_clip"},
      {effFlagsHasVu, "has_vu"},
      {effFlagsCanMono, "can_mono"},
      {effFlagsCanReplacing, "can_replacing"},
      {effFlagsProgramChunks, "program_chunks"},
      {effFlagsIsSynth, "is_synth"},
      {effFlagsNoSoundInStop, "no_sound_in_stop"},
      {effFlagsExtIsAsync, "ext_is_async"},
      {effFlagsExtHasBuffer, "ext_has_buffer"},
      {effFlagsCanDoubleReplacing, "can_double_replacing"}};
  std::string names = "[";
  // The string starts as "[", so a size above 1 means a name is already there and a comma is
  // needed.
  for (const auto& [bit, name] : flagNames)
    if (e.flags & bit) names += std::string(names.size() > 1 ? ", " : "") + "\"" + name + "\"";
  field("flag_names", names + "]");
  field("category", std::to_string(dispatch(effGetPlugCategory)));

  std::vector<std::string> canDoTexts = {
      "sendVstEvents",      "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent",
      "receiveVstTimeInfo", "offline",          "midiProgramNames", "bypass"};
  // Texts already in the list are skipped, since a repeated one would give the can_do object the
  // same key twice.
  for (const auto& t : extraCanDo)
    if (std::find(canDoTexts.begin(), canDoTexts.end(), t) == canDoTexts.end()) canDoTexts.push_back(t);
  std::string canDo = "{";
  for (const auto& t : canDoTexts) {
    // The dispatcher takes a non-const pointer, so the plug-in gets a writable, null-terminated
    // copy rather than the string itself.
    std::vector<char> buffer(t.begin(), t.end());
    buffer.push_back('\0');
    const std::intptr_t a = dispatch(effCanDo, 0, 0, buffer.data());
    canDo += std::string(canDo.size() > 1 ? ", " : "") + jsonString(t) + ": " + std::to_string(a);
  }
  field("can_do", canDo + "}");

  field("current_program", std::to_string(dispatch(effGetProgram)));
  field("current_program_name", jsonString(text(effGetProgramName)));
  std::string programs = "[";
  // The count comes from the plug-in; clamping turns a negative one into an empty list and keeps a
  // huge one from running on. Parameters and pins are limited the same way.
  const std::int32_t programCount = std::clamp(e.numPrograms, 0, 4096);
  for (std::int32_t i = 0; i < programCount; ++i) {
    std::intptr_t ok = 0;
    const std::string name = text(effGetProgramNameIndexed, i, -1, &ok);
    // A zero answer means there is no indexed name, which is written as null to set it apart from
    // an empty name.
    programs += std::string(i ? ",\n    " : "\n    ") + (ok ? jsonString(name) : "null");
  }
  field("programs", programs + (programCount ? "\n  ]" : "]"));

  std::string params = "[";
  const std::int32_t paramCount = std::clamp(e.numParams, 0, 65536);
  for (std::int32_t i = 0; i < paramCount; ++i) {
    params += std::string(i ? ",\n    " : "\n    ") + "{\"index\": " + std::to_string(i) +
              ", \"name\": " + jsonString(text(effGetParamName, i)) +
              ", \"label\": " + jsonString(text(effGetParamLabel, i)) +
              ", \"display\": " + jsonString(text(effGetParamDisplay, i)) +
              ", \"value\": " + number(getParameter(i)) +
              ", \"automatable\": " + std::to_string(dispatch(effCanBeAutomated, i)) + "}";
  }
  field("parameters", params + (paramCount ? "\n  ]" : "]"));
  std::string properties = "[";
  for (std::int32_t i = 0; i < paramCount; ++i)
    properties += std::string(i ? ",\n    " : "\n    ") + parameterPropertiesJson(i);
  field("parameter_properties", properties + (paramCount ? "\n  ]" : "]"));

  auto pins = [this](std::int32_t opcode, std::int32_t count) {
    std::string s = "[";
    for (std::int32_t i = 0; i < std::clamp(count, 0, 256); ++i) {
      VstPinProperties p{};
      // One pin without properties makes the whole list null instead of leaving a partial one.
      if (!dispatch(opcode, i, 0, &p)) return std::string("null");
      p.label[sizeof p.label - 1] = '\0';
      s += std::string(i ? ", " : "") + "{\"label\": " + jsonString(p.label) +
           ", \"flags\": " + std::to_string(p.flags) + "}";
    }
    return s + "]";
  };
  field("input_pins", pins(effGetInputProperties, e.numInputs));
  field("output_pins", pins(effGetOutputProperties, e.numOutputs), true);
  return j + "}\n";
}

// Feeds the input and the timed events through the plug-in block by block and returns what it puts
// out. Mains must already be on, as they are touched here only for suspend events. Without an
// effect the result has no channels; without a usable process function it is silence of full
// length.
Audio PluginHost::render(const Audio& input, const RenderSettings& settings) {
  Audio out;
  out.sampleRate = static_cast<std::uint32_t>(std::lround(sampleRate_));
  if (!effect_) return out;
  const std::int32_t numIn = std::max(effect_->numInputs, 0);
  const std::int32_t numOut = std::max(effect_->numOutputs, 0);
  const std::int32_t block = std::max(settings.blockSize, 1);
  // A frame count of 0 means the length of the input; a larger count than the input holds runs on
  // with silence, for instance to catch a tail.
  const std::size_t frames = settings.frames ? settings.frames : input.frames();
  out.channels.assign(numOut, std::vector<float>(frames));

  std::vector<std::vector<float>> inBuffers(numIn, std::vector<float>(block));
  std::vector<std::vector<float>> outBuffers(numOut, std::vector<float>(block));
  // The extra null entry keeps the arrays non-empty, so a plug-in with no inputs, such as a synth,
  // still receives a valid pointer.
  std::vector<float*> inPointers(numIn + 1, nullptr), outPointers(numOut + 1, nullptr);
  for (std::int32_t c = 0; c < numIn; ++c) inPointers[c] = inBuffers[c].data();
  for (std::int32_t c = 0; c < numOut; ++c) outPointers[c] = outBuffers[c].data();

  struct Timed {
    std::int64_t frame;
    int order;  // note-offs before note-ons at one frame
    VstMidiEvent event;
  };
  std::vector<Timed> timed;
  for (const Note& n : settings.notes) {
    VstMidiEvent on{};
    on.type = kVstMidiType;
    on.byteSize = sizeof(VstMidiEvent);
    on.midiData[0] = static_cast<char>(0x90 | (n.channel & 15));
    on.midiData[1] = static_cast<char>(n.key & 127);
    on.midiData[2] = static_cast<char>(n.velocity & 127);
    timed.push_back({n.start, 1, on});
    // A note without a positive length gets no note-off and stays held to the end of the render.
    if (n.length > 0) {
      VstMidiEvent off = on;
      off.midiData[0] = static_cast<char>(0x80 | (n.channel & 15));
      off.midiData[2] = 0;
      // Order 0 lets a key be struck again on the frame where it ends: with notes at 0 for 100
      // frames and at 100, the release at 100 is sent before the new strike.
      timed.push_back({n.start + n.length, 0, off});
    }
  }
  for (const MidiMessage& m : settings.midi) {
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.midiData[0] = static_cast<char>(m.status);
    event.midiData[1] = static_cast<char>(m.data1);
    event.midiData[2] = static_cast<char>(m.data2);
    timed.push_back({m.frame, 1, event});
  }
  // The stable sort keeps events of equal frame and order as they were added: notes first, then
  // raw messages in their given sequence.
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
  });

  // The replacing call is the default if the plug-in both has it and flags it. The accumulate
  // setting switches to process, but only where that function exists.
  bool replacing = effect_->processReplacing && (effect_->flags & effFlagsCanReplacing);
  if (settings.accumulate && effect_->process) replacing = false;
  if (!replacing && !effect_->process) return out;
  // The start and stop opcodes arrived with VST 2.3, so older plug-ins are not sent them. One flag
  // governs both, which keeps them paired.
  const bool started = vstVersion_ >= 2300;
  if (started) dispatch(effStartProcess);
  std::size_t next = 0;
  std::vector<VstMidiEvent> blockEvents;
  std::vector<unsigned char> listBytes;
  std::size_t nextParam = 0, nextSuspend = 0;
  std::vector<ParamAt> paramEvents = settings.events.params;
  std::vector<std::int64_t> suspendEvents = settings.events.suspends;
  std::stable_sort(paramEvents.begin(), paramEvents.end(),
                   [](const ParamAt& a, const ParamAt& b) { return a.frame < b.frame; });
  std::sort(suspendEvents.begin(), suspendEvents.end());
  for (std::size_t pos = 0, step = 0; pos < frames; pos += step) {
    // Events due at this frame come before the block; the block ends at the next event.
    for (; nextSuspend < suspendEvents.size() && suspendEvents[nextSuspend] <= static_cast<std::int64_t>(pos); ++nextSuspend) {
      setMains(false);
      setMains(true);
    }
    for (; nextParam < paramEvents.size() && paramEvents[nextParam].frame <= static_cast<std::int64_t>(pos); ++nextParam)
      setParameter(paramEvents[nextParam].index, paramEvents[nextParam].value);
    // The remaining events lie beyond pos, since the loops above used up the due ones, so each
    // step is at least one frame and the loop advances. With blocks of 512 and a parameter change
    // at 700, the blocks run 0 to 512, 512 to 700 and 700 to 1212.
    std::size_t end = std::min<std::size_t>(pos + block, frames);
    if (nextParam < paramEvents.size()) end = std::min<std::size_t>(end, paramEvents[nextParam].frame);
    if (nextSuspend < suspendEvents.size()) end = std::min<std::size_t>(end, suspendEvents[nextSuspend]);
    step = end - pos;
    const auto n = static_cast<std::int32_t>(step);
    for (std::int32_t c = 0; c < numIn; ++c) {
      const std::vector<float>* source = nullptr;
      // A mono input feeds every plug-in input; otherwise channels pair up by index, and inputs
      // without a partner get silence.
      if (input.channels.size() == 1)
        source = &input.channels[0];
      else if (static_cast<std::size_t>(c) < input.channels.size())
        source = &input.channels[c];
      // Where the source ends inside the block, the rest is zeroed, because the buffers still hold
      // the previous block. With 1000 source frames, pos 768 and n 512, 232 frames are copied and
      // 280 cleared.
      const std::size_t have = source && pos < source->size() ? std::min<std::size_t>(n, source->size() - pos) : 0;
      if (have) std::copy_n(source->begin() + static_cast<std::ptrdiff_t>(pos), have, inBuffers[c].begin());
      std::fill(inBuffers[c].begin() + static_cast<std::ptrdiff_t>(have), inBuffers[c].begin() + n, 0.0f);
    }
    blockEvents.clear();
    while (next < timed.size() && timed[next].frame < static_cast<std::int64_t>(pos + n)) {
      VstMidiEvent ev = timed[next].event;
      // The offset counts from the block start: an event at 700 in the block from 512 gets 188.
      // Events dated before frame 0 are raised to offset 0 of the first block.
      ev.deltaFrames = static_cast<std::int32_t>(
          std::max<std::int64_t>(0, timed[next].frame - static_cast<std::int64_t>(pos)));
      blockEvents.push_back(ev);
      ++next;
    }
    // Set before the events are delivered, so that time requests made from there on already see
    // this block's position.
    samplePos_ = static_cast<std::int64_t>(pos);
    inProcess_ = true;
    if (!blockEvents.empty()) {
      // Builds the variable-length list in one byte buffer: the header, then a pointer per event.
      // The pointers refer into blockEvents, which must not grow or be cleared until processing is
      // done; both buffers stay untouched until the next block.
      listBytes.assign(offsetof(VstEvents, events) + blockEvents.size() * sizeof(VstEvent*), 0);
      auto* list = reinterpret_cast<VstEvents*>(listBytes.data());
      list->numEvents = static_cast<std::int32_t>(blockEvents.size());
      auto** pointers = reinterpret_cast<VstEvent**>(listBytes.data() + offsetof(VstEvents, events));
      for (std::size_t k = 0; k < blockEvents.size(); ++k)
        pointers[k] = reinterpret_cast<VstEvent*>(&blockEvents[k]);
      dispatch(effProcessEvents, 0, 0, list);
    }
    if (replacing) {
      effect_->processReplacing(effect_, inPointers.data(), outPointers.data(), n);
    } else {
      // process adds to what the buffers hold, so without clearing them each block would contain
      // the sum of the earlier ones.
      for (auto& b : outBuffers) std::fill(b.begin(), b.end(), 0.0f);
      effect_->process(effect_, inPointers.data(), outPointers.data(), n);
    }
    inProcess_ = false;
    for (std::int32_t c = 0; c < numOut; ++c)
      std::copy_n(outBuffers[c].begin(), n, out.channels[c].begin() + pos);
    // Sent after inProcess_ is cleared, so callbacks made while idling are told the user level,
    // not the audio one.
    if (needIdle_) dispatch(effIdle);
  }
  if (started) dispatch(effStopProcess);
  return out;
}

}  // namespace sorv::vst2host
