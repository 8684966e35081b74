/*
 * Joins a VST host to one rack engine. Both audio entries end in Run, which interleaves stereo
 * blocks for the engine, while the host's saved state is only a 32-bit context handle. Programs,
 * the parameter and chunks all go through ContextStore_Save and ContextStore_Load, and each load
 * puts the handle into both the current program and currentHandle_. The first instance opens the
 * bitmaps and context store that the instances share, and the last one closes them. Engine events
 * are queued under reportsLock_ until TakeReports collects them.
 */
#include "plugins/rack/rack_effect.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "plugins/rack/context_store.h"
#include "plugins/rack/rack_bitmaps.h"
#include "plugins/rack/rack_module.h"

namespace {

int gInstances = 0;
char gModuleFolder[1024];

// The folder of the library this code is in.
void InitModulePath() {
  Dl_info info{};
  gModuleFolder[0] = 0;
  // An address inside this library is enough for the lookup. If it fails, the folder stays an
  // empty string.
  if (dladdr(reinterpret_cast<const void*>(&InitModulePath), &info) && info.dli_fname) {
    const std::string folder = std::filesystem::path(info.dli_fname).parent_path().string();
    std::snprintf(gModuleFolder, sizeof gModuleFolder, "%s", folder.c_str());
  }
}

// Copies the bits and converts nothing, so 1.0f gives 0x3F800000 and a handle is not rounded on
// its way through a float parameter.
std::uint32_t BitsOf(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}

float FloatOf(std::uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

}  // namespace

int RackEffect::InstanceCount() { return gInstances; }

RackEffect::RackEffect(audioMasterCallback audioMaster) : AudioEffect(audioMaster, kPrograms, 1) {
  if (gInstances == 0) {
    InitModulePath();
    RackBitmaps_Load(nullptr);
    ContextStore_Open(gModuleFolder);
  }
  usesChunks_ = 0;
  chunkReceived_ = 0;
  ++gInstances;
  // The module has to be started first, because RackEngine_Create and RackEngine_SetFormat return
  // -1 while it is not.
  RackModule_Acquire();
  RackModule_SetFolder(gModuleFolder);
  RackEngine_Create(&engine_, 4, &RackEffect::OnEngineEvent, this, 0, "Rack Pandor4 (VST)");
  RackEngine_SetFormat(&engine_, static_cast<int>(sampleRate), 65536, 4, 2);
  buffer_.assign(kBufferFloats, 0.0f);
  for (int i = 0; i < kPrograms; ++i) {
    programs_[i].handle = 0;
    std::snprintf(programs_[i].name, sizeof programs_[i].name, "Program %i", i + 1);
  }
  // The handles must be set by now: setProgram saves into the outgoing program's handle before it
  // loads the new one.
  setProgram(0);
  setNumInputs(2);
  setNumOutputs(2);
  canProcessReplacing();
  programsAreChunks();
  curProgram = 0;
  setUniqueID(kUniqueId);
  suspend();
}

RackEffect::~RackEffect() {
  // The engine goes while the module is still held, and the shared services close only after the
  // last instance has given up both.
  RackEngine_Destroy(&engine_);
  RackModule_Release();
  --gInstances;
  if (gInstances == 0) {
    ContextStore_Close();
    RackBitmaps_Free();
  }
}

int RackEffect::OnEngineEvent(void* user, RackCallbackRecord* record) {
  auto* self = static_cast<RackEffect*>(user);
  if (!self || !record) return 1;
  // The editor shows a dropped filter's name after the slot has been emptied: keep its catalogue index.
  std::int32_t argument = record->argument;
  // The engine sends this code while it holds its own lock, so only calls that do not take that
  // lock may be made here.
  if (record->code == kRackFormatDrops) argument = RackEngine_SlotFilterIndex(&self->engine_, argument);
  std::lock_guard lock(self->reportsLock_);
  // At 256 waiting reports further ones are dropped, which bounds the list when no editor collects
  // them.
  if (self->reports_.size() < 256) self->reports_.push_back({record->code, argument});
  return 1;
}

std::vector<RackReport> RackEffect::TakeReports() {
  std::lock_guard lock(reportsLock_);
  std::vector<RackReport> out;
  out.swap(reports_);
  return out;
}

void RackEffect::setProgram(std::int32_t program) {
  if (program < 0 || program >= kPrograms) return;
  // The rack's present state is saved under the outgoing program before the load replaces it. The
  // store gets the handle by address, so the value is written back after each call.
  std::uint32_t h = programs_[curProgram].handle;
  ContextStore_Save(&engine_, &h);
  programs_[curProgram].handle = h;
  currentHandle_ = h;
  curProgram = program;
  h = programs_[program].handle;
  ContextStore_Load(&engine_, &h);
  programs_[program].handle = h;
  currentHandle_ = h;
  if (editor) editor->postUpdate();
}

void RackEffect::setProgramName(char* name) {
  if (!name) return;
  std::snprintf(programs_[curProgram].name, sizeof programs_[curProgram].name, "%s", name);
}

void RackEffect::getProgramName(char* name) {
  if (name) std::strcpy(name, programs_[curProgram].name);
}

// The editor asks its effect for the engine (engine()); the text buffer of index 20000 is left alone.
void RackEffect::getParameterName(std::int32_t index, char* text) {
  if (index == 0 && text) std::strcpy(text, "magic");
}

void RackEffect::getParameterDisplay(std::int32_t index, char* text) {
  if (index == 0 && text) std::strcpy(text, "number");
}

void RackEffect::getParameterLabel(std::int32_t index, char* label) {
  if (index == 0 && label) std::strcpy(label, "--");
}

float RackEffect::getParameter(std::int32_t index) {
  // Once the host has fetched a chunk the parameter reads 0; until then each read saves the rack
  // first.
  if (index != 0 || usesChunks_) return 0.0f;
  ContextStore_Save(&engine_, &currentHandle_);
  return FloatOf(currentHandle_);
}

void RackEffect::setParameter(std::int32_t index, float value) {
  if (chunkReceived_) return;
  if (index == 0) {
    std::uint32_t h = BitsOf(value);
    ContextStore_Load(&engine_, &h);
    programs_[curProgram].handle = h;
    currentHandle_ = h;
  }
  if (editor) editor->postUpdate();
}

std::int32_t RackEffect::getChunk(void** data, bool) {
  usesChunks_ = 1;
  chunkWord_ = programs_[curProgram].handle;
  ContextStore_Save(&engine_, &chunkWord_);
  // The host gets a pointer into this object: it is valid while the effect lives, and the next
  // getChunk overwrites the word.
  if (data) *data = &chunkWord_;
  return 4;
}

std::int32_t RackEffect::setChunk(void* data, std::int32_t byteSize, bool) {
  if (byteSize != 4 || !data) return 4;
  const auto* b = static_cast<const unsigned char*>(data);
  // The lowest byte comes first: 04 03 02 01 gives 0x01020304. The last byte is widened before its
  // shift, since 0x80 << 24 does not fit an int.
  std::uint32_t h = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  // From the first nonzero handle on, setParameter is ignored, so a parameter value sent later
  // can't replace the chunk's state.
  if (h != 0) chunkReceived_ = 1;
  ContextStore_Load(&engine_, &h);
  programs_[curProgram].handle = h;
  currentHandle_ = h;
  // The host may call this on any thread: the editor shows the change at its next idle call.
  if (editor) editor->postUpdate();
  return 4;
}

float RackEffect::getVu() { return 0.0f; }

void RackEffect::setSampleRate(float rate) {
  AudioEffect::setSampleRate(rate);
  RackEngine_SetFormat(&engine_, static_cast<int>(rate), 65536, 4, 2);
}

void RackEffect::suspend() {
  std::fill(buffer_.begin(), buffer_.end(), 0.0f);
  RackEngine_Stop(&engine_);
}

void RackEffect::resume() { RackEngine_Start(&engine_); }

void RackEffect::Run(float** inputs, float** outputs, std::int32_t frames, bool add) {
  if (!inputs || !outputs || frames <= 0) return;
  const float* inL = inputs[0];
  const float* inR = inputs[1];
  float* outL = outputs[0];
  float* outR = outputs[1];
  float* b = buffer_.data();
  while (frames > 0) {
    // The buffer holds 22050 stereo frames, so 50000 frames run as 22050, 22050 and 5900. Each
    // block is read in full before its output is written, so the host may pass the same buffers
    // for both.
    const std::int32_t n = frames < kBufferFloats / 2 ? frames : kBufferFloats / 2;
    for (std::int32_t i = 0; i < n; ++i) {
      b[2 * i] = inL[i];
      b[2 * i + 1] = inR[i];
    }
    // A frame is two 4-byte floats, hence 8 bytes. With no active filter the engine leaves the
    // block as it is and the input passes through.
    RackEngine_Process(&engine_, b, n * 8);
    if (add) {
      for (std::int32_t i = 0; i < n; ++i) {
        outL[i] += b[2 * i];
        outR[i] += b[2 * i + 1];
      }
    } else {
      for (std::int32_t i = 0; i < n; ++i) {
        outL[i] = b[2 * i];
        outR[i] = b[2 * i + 1];
      }
    }
    inL += n;
    inR += n;
    outL += n;
    outR += n;
    frames -= n;
  }
}

void RackEffect::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  Run(inputs, outputs, frames, false);
}

// The floating-point state is the entry's business (every entry runs with rounding to nearest and gives
// the host its state back), so nothing is reset here.
void RackEffect::process(float** inputs, float** outputs, std::int32_t frames) { Run(inputs, outputs, frames, true); }
