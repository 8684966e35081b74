// A plug-in that records what its host does to it. Its shape comes from the environment variable
// SORV_PROBE when the entry runs, e.g. "in=3 out=1 synth=0 throw=0 params=4 name=Probe value=0.25":
// an effect copies input k % inputs to output k, a synth writes value x (k + 1) on output k, and a probe
// with throw=1 throws from its processing.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/vst2/plugin_entry.h"
#include "tracker/engine/plugins/tests/probe_record.h"

namespace sorv_probe {

namespace {

// Records outlive their probes, so that a test sees the close too (it keeps the library loaded).
std::deque<ProbeRecord> records;

struct Probe {
  AEffect effect{};
  audioMasterCallback host = nullptr;
  ProbeRecord& record = records.emplace_back();
  std::string name = "Probe";
  bool synth = false;
  bool fails = false;
  float value = 0.25f;
  std::vector<float> params;
  int program = 0;
  char program_name[32] = "Init";
};

Probe* Of(AEffect* e) {
  return static_cast<Probe*>(e->object);
}

// Streams the number, so 44100 is logged as "44100", where std::to_string would give
// "44100.000000".
std::string Number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

void Log(Probe* p, const std::string& call) {
  p->record.Calls.push_back(call);
}

// Answers the host's opcodes and logs those whose order tests may want to compare. An opcode
// without a case returns 0.
std::intptr_t Dispatch(AEffect* e, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                       float opt) {
  Probe* p = Of(e);
  switch (opcode) {
    case effOpen:
      Log(p, "open");
      return 0;
    case effClose:
      Log(p, "close");
      // The log entry has to come first, because this frees the effect along with the probe. The
      // host must not use the effect pointer afterwards; the record stays.
      delete p;
      return 0;
    case effSetProgram:
      Log(p, "setProgram " + std::to_string(value));
      p->program = static_cast<int>(value);
      return 0;
    case effGetProgram:
      return p->program;
    case effSetProgramName:
      // At most 24 of the 32 bytes are written. The rest stay zero from the initializer, so a
      // longer name is still terminated when it is copied out.
      std::strncpy(p->program_name, static_cast<char*>(ptr), 24);
      return 0;
    case effGetProgramName:
      std::strcpy(static_cast<char*>(ptr), p->program_name);
      return 0;
    case effGetParamName:
      std::strcpy(static_cast<char*>(ptr), ("P" + std::to_string(index)).c_str());
      return 0;
    case effSetSampleRate:
      Log(p, "setSampleRate " + Number(opt));
      return 0;
    case effSetBlockSize:
      Log(p, "setBlockSize " + std::to_string(value));
      return 0;
    case effMainsChanged:
      Log(p, "mainsChanged " + std::to_string(value));
      return 0;
    case effEditClose:
      Log(p, "editClose");
      return 0;
    case effEditOpen:
      Log(p, "editOpen");
      return 0;
    case effProcessEvents:
      // Adds up events, not calls: two blocks with 3 and 2 events give 5.
      p->record.EventsSeen += static_cast<VstEvents*>(ptr)->numEvents;
      return 1;
    case effGetEffectName:
      std::strcpy(static_cast<char*>(ptr), p->name.c_str());
      return 1;
    case effGetVendorString:
      std::strcpy(static_cast<char*>(ptr), "Sorvinaxel Tests");
      return 1;
    case effGetPlugCategory:
      return p->synth ? kPlugCategSynth : kPlugCategEffect;
    case effCanDo:
      // Just a probe with synth=1 says yes, and to this one question.
      return std::strcmp(static_cast<char*>(ptr), "receiveVstMidiEvent") == 0 && p->synth ? 1 : 0;
    case effGetVstVersion:
      return 2400;
    case effStartProcess:
      Log(p, "startProcess");
      return 0;
    case effStopProcess:
      Log(p, "stopProcess");
      return 0;
    case effVendorSpecific:
      // The caller passes the address of a ProbeRecord pointer, which stays untouched unless the
      // request matches.
      if (index != kRecordRequest || ptr == nullptr) return 0;
      *static_cast<ProbeRecord**>(ptr) = &p->record;
      return 1;
    default:
      return 0;
  }
}

void ProcessReplacing(AEffect* e, float** in, float** out, std::int32_t frames) {
  Probe* p = Of(e);
  // Thrown before anything is recorded, so a failed block changes neither ProcessCalls nor Inputs.
  if (p->fails) throw std::runtime_error("probe fault");
  ++p->record.ProcessCalls;
  // The inputs are copied before the outputs are written, so the record is right even if the host
  // passes the same buffers for both.
  p->record.Inputs.assign(static_cast<std::size_t>(e->numInputs), {});
  for (int k = 0; k < e->numInputs; ++k) p->record.Inputs[k].assign(in[k], in[k] + frames);
  // With one input and two outputs both outputs copy input 0, as 0 % 1 and 1 % 1 are 0. A synth
  // with value 0.25 writes 0.25 and 0.5. Without inputs an effect writes silence, which also
  // avoids a modulo by zero.
  for (int k = 0; k < e->numOutputs; ++k)
    for (int i = 0; i < frames; ++i)
      out[k][i] = p->synth           ? p->value * static_cast<float>(k + 1)
                  : e->numInputs > 0 ? in[k % e->numInputs][i]
                                     : 0.0f;
}

void SetParameter(AEffect* e, std::int32_t index, float value) {
  Probe* p = Of(e);
  // Recorded before the range check, so a test also sees indexes the probe does not have.
  p->record.Parameters.emplace_back(index, value);
  if (index >= 0 && index < static_cast<int>(p->params.size())) p->params[index] = value;
}

float GetParameter(AEffect* e, std::int32_t index) {
  Probe* p = Of(e);
  return index >= 0 && index < static_cast<int>(p->params.size()) ? p->params[index] : 0.0f;
}

// Splits the variable at white space and each item at its first '=', so a value cannot contain
// spaces. Items without '=' are skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> Shape() {
  std::map<std::string, std::string> shape;
  const char* text = std::getenv("SORV_PROBE");
  std::istringstream in(text != nullptr ? text : "");
  std::string item;
  while (in >> item) {
    const auto eq = item.find('=');
    if (eq != std::string::npos) shape[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return shape;
}

// The fallback applies to a missing key; text that is not a number counts as 0, as atoi returns.
int Int(const std::map<std::string, std::string>& shape, const char* key, int fallback) {
  const auto it = shape.find(key);
  return it != shape.end() ? std::atoi(it->second.c_str()) : fallback;
}

AEffect* CreateProbe(audioMasterCallback host) {
  // Asks the host for its version before allocating, so a refused load leaves nothing to free.
  if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  const auto shape = Shape();
  auto* p = new Probe;
  p->host = host;
  p->synth = Int(shape, "synth", 0) != 0;
  p->fails = Int(shape, "throw", 0) != 0;
  if (shape.count("name")) p->name = shape.at("name");
  if (shape.count("value")) p->value = std::strtof(shape.at("value").c_str(), nullptr);
  p->params.assign(static_cast<std::size_t>(Int(shape, "params", 4)), 0.0f);
  AEffect& e = p->effect;
  e.magic = kEffectMagic;
  e.dispatcher = Dispatch;
  e.setParameter = SetParameter;
  e.getParameter = GetParameter;
  e.processReplacing = ProcessReplacing;
  e.numPrograms = 1;
  // Taken from the vector, so the count the host sees matches the range SetParameter and
  // GetParameter accept.
  e.numParams = static_cast<std::int32_t>(p->params.size());
  e.numInputs = Int(shape, "in", 2);
  e.numOutputs = Int(shape, "out", 2);
  // No program-chunks flag is set, which is why the preset tests get the parameter forms for this
  // plug-in.
  e.flags = effFlagsCanReplacing | (p->synth ? effFlagsIsSynth : 0);
  // These four letters are the 0x53765062 that the preset file tests expect.
  e.uniqueID = vst2FourCC('S', 'v', 'P', 'b');
  e.version = 1;
  e.object = p;
  // The effect lies inside the new Probe; from here on the host keeps it alive until it sends
  // effClose.
  return &e;
}

}  // namespace

}  // namespace sorv_probe

SORV_VST2_PLUGIN_ENTRY(sorv_probe::CreateProbe)
