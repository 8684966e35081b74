// The test host's core: loads one VST 2 library, answers its host calls as a plain host does, reads its
// metadata, and renders audio and MIDI notes through it block by block.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/vst2/vst2_abi.h"
#include "tools/vst2host/host_identity.h"
#include "tools/vst2host/render_events.h"
#include "tools/vst2host/wav.h"

namespace sorv::vst2host {

// Answers audioMasterSizeWindow (width, height): true when the window was resized.
using SizeWindowHandler = std::function<bool(int width, int height)>;

struct HostOptions {
  std::int32_t hostVersion = 2400;  // answer to audioMasterVersion
  double tempo = 120.0;
  bool noTempo = false;      // time information without a valid tempo
  bool noTimeInfo = false;   // no time information at all
  std::vector<std::pair<std::int64_t, double>> tempoChanges = {};  // (frame, BPM), the tempo from that frame on
  std::FILE* log = nullptr;  // every host-callback call as one JSON line
  SizeWindowHandler sizeWindow = {};
  HostIdentity identity{};
};

struct Note {
  int key = 60;
  int velocity = 100;
  std::int64_t start = 0;   // frame of the note-on
  std::int64_t length = 0;  // frames until the note-off; 0: no note-off
  int channel = 0;
};

// A raw MIDI message sent in the block that holds its frame.
struct MidiMessage {
  std::int64_t frame = 0;
  unsigned char status = 0x90, data1 = 0, data2 = 0;
};

struct RenderSettings {
  std::int32_t blockSize = 512;
  std::size_t frames = 0;
  bool accumulate = false;
  std::vector<Note> notes;
  std::vector<MidiMessage> midi;
  RenderEvents events;  // automation and suspends between blocks
};

class PluginHost {
 public:
  explicit PluginHost(HostOptions options = {});
  ~PluginHost();  // closes the effect and unloads the library

  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // Opens the library and calls its entry (VSTPluginMain, else main). False with a message when the
  // library, the entry or the effect record is missing or the record is not a VST 2 effect.
  bool load(const std::string& path, std::string& error);
  AEffect* effect() const { return effect_; }

  std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f);
  // A text opcode into a 512-byte buffer that the host terminates itself.
  std::string text(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                   std::intptr_t* answer = nullptr);

  // effOpen with the rate and block size given before and after it, as hosts do.
  void open(float sampleRate, std::int32_t blockSize);
  void setMains(bool on);
  float sampleRate() const { return sampleRate_; }

  void setParameter(std::int32_t index, float value);
  float getParameter(std::int32_t index);
  std::int32_t vstVersion() const { return vstVersion_; }

  // The chunk the plug-in hands out (bank or program); empty when it has none.
  std::vector<unsigned char> getChunk(bool preset);
  bool setChunk(const std::vector<unsigned char>& bytes, bool preset);

  std::string metadataJson(const std::vector<std::string>& extraCanDo);
  // effGetParameterProperties as JSON (flags, integer range, labels), or null when the plug-in has none.
  std::string parameterPropertiesJson(std::int32_t index);

  // Renders settings.frames frames (the input's length when 0). Mono input feeds every plug-in input;
  // otherwise channel i feeds input i and missing inputs get silence.
  Audio render(const Audio& input, const RenderSettings& settings);

 private:
  static std::intptr_t hostCallback(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                    std::intptr_t value, void* ptr, float opt);
  std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt,
                       std::string& logText);
  VstTimeInfo* timeInfo();

  HostOptions options_;
  void* library_ = nullptr;
  AEffect* effect_ = nullptr;
  std::string directory_;
  float sampleRate_ = 44100.0f;
  std::int32_t blockSize_ = 512;
  std::int32_t vstVersion_ = 0;
  bool needIdle_ = false;
  bool mainsOn_ = false;
  bool inProcess_ = false;
  bool transportReported_ = false;
  std::int64_t samplePos_ = 0;
  VstTimeInfo timeInfo_{};
  std::mutex logMutex_;
};

// JSON text of a byte string from a plug-in: valid UTF-8 passes, other bytes are read as Latin-1.
std::string jsonString(const std::string& text);

}  // namespace sorv::vst2host
