// A small stereo gain built on the layer, loaded by the tests. Gain = factor · parameter 0, so that the
// expected output of a test signal can be computed exactly. The same source builds a twin with another
// identity and factor; both define the same symbols, which must stay inside each library.

#include <cstdio>
#include <cstring>

#include "platform/vst2/audio_effect_x.h"
#include "platform/vst2/plugin_entry.h"
#include "platform/vst2/tests/test_gain_editor.h"
#include "platform/vst2/vst2_text.h"

namespace sorv_test_gain {

#ifdef SORV_TEST_GAIN_TWIN
constexpr const char* kEffectName = "Test Gain Twin";
constexpr const char* kProductName = "Sorvinaxel Test Gain Twin";
constexpr std::int32_t kUniqueId = vst2FourCC('S', 'v', 'G', 't');
constexpr float kFactor = 4.0f;
#else
constexpr const char* kEffectName = "Test Gain";
constexpr const char* kProductName = "Sorvinaxel Test Gain";
constexpr std::int32_t kUniqueId = vst2FourCC('S', 'v', 'G', 'n');
constexpr float kFactor = 2.0f;
#endif

constexpr std::int32_t kPrograms = 2;
// Four bytes without a terminating null, so it is copied and compared by length, never as a
// string.
constexpr char kChunkMagic[4] = {'S', 'G', 'C', 'k'};

// Not static on purpose: a twin linked without the symbol rules would call the other library's copy.
const char* productName() {
  return kProductName;
}
// Has the same external linkage as productName(). Bound to the other library's copy, it would
// change the sound: the twin would play at half its gain, 2 instead of 4.
float factor() {
  return kFactor;
}

struct Program {
  char name[kVstMaxProgNameLen];
  // The parameter value from 0 to 1, before factor() is applied.
  float gain;
};

class GainEffect : public AudioEffectX {
 public:
  explicit GainEffect(audioMasterCallback master) : AudioEffectX(master, kPrograms, 1) {
    std::strcpy(programs_[0].name, "Unity");
    // Dividing by the factor makes the programs sound alike in both builds: unity is stored as 0.5
    // here and as 0.25 in the twin, and factor() * value_ is 1 in either.
    programs_[0].gain = 1.0f / factor();
    std::strcpy(programs_[1].name, "Quiet");
    programs_[1].gain = 0.25f / factor();
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueId);
    canProcessReplacing();
    canMono();
    programsAreChunks();
    cEffect.version = 1000;
    // Must follow the filling of programs_, from which it loads value_.
    setProgram(0);
    setEditor(new GainEditor(this));
  }

  // An index out of range leaves the current program as it is. Nothing needs saving before the
  // switch, because setParameter() has already written the value into the program.
  void setProgram(std::int32_t program) override {
    if (program < 0 || program >= kPrograms) return;
    curProgram = program;
    value_ = programs_[program].gain;
  }
  void setProgramName(char* name) override {
    sorv::vst2::copyText(programs_[curProgram].name, name, kVstMaxProgNameLen);
  }
  void getProgramName(char* name) override { std::strcpy(name, programs_[curProgram].name); }
  bool getProgramNameIndexed(std::int32_t, std::int32_t index, char* text) override {
    if (index < 0 || index >= kPrograms) return false;
    std::strcpy(text, programs_[index].name);
    return true;
  }

  void setParameter(std::int32_t index, float value) override {
    if (index != 0) return;
    // Clamped, then stored twice: value_ is what the audio uses, and the program's copy brings the
    // value back when the program is selected again.
    value_ = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    programs_[curProgram].gain = value_;
  }
  float getParameter(std::int32_t index) override { return index == 0 ? value_ : 0.0f; }
  void getParameterName(std::int32_t index, char* text) override {
    if (index == 0) std::strcpy(text, "Gain");
  }
  void getParameterLabel(std::int32_t index, char* text) override {
    if (index == 0) std::strcpy(text, "dB");
  }
  void getParameterDisplay(std::int32_t index, char* text) override {
    // Passes the linear gain, not the parameter: 0.125 becomes 0.25 here, about -12 dB.
    if (index == 0) dB2string(factor() * value_, text);
  }

  void processReplacing(float** inputs, float** outputs, std::int32_t frames) override {
    // Read once per block, so a change made meanwhile applies from the next block and both
    // channels get the same gain.
    const float g = factor() * value_;
    for (int c = 0; c < 2; ++c)
      for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * g;
  }
  // Adds to what is already in the outputs, where processReplacing() overwrites it.
  void process(float** inputs, float** outputs, std::int32_t frames) override {
    const float g = factor() * value_;
    for (int c = 0; c < 2; ++c)
      for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] += inputs[c][i] * g;
  }

  // Program chunk: magic and the value; a bank chunk is the same for the current program.
  std::int32_t getChunk(void** data, bool) override {
    // The host receives a pointer into this object, not a copy. It stays valid after the return,
    // but the next getChunk() overwrites the contents.
    std::memcpy(chunk_, kChunkMagic, 4);
    std::memcpy(chunk_ + 4, &value_, 4);
    *data = chunk_;
    return sizeof chunk_;
  }
  std::int32_t setChunk(void* data, std::int32_t byteSize, bool) override {
    // The size is compared first, so memcmp and the copy below don't read past a shorter chunk.
    if (byteSize != static_cast<std::int32_t>(sizeof chunk_) || std::memcmp(data, kChunkMagic, 4) != 0)
      return 0;
    float v;
    std::memcpy(&v, static_cast<char*>(data) + 4, 4);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. A refused chunk leaves the gain unchanged.
    if (!(v >= 0.0f && v <= 1.0f)) return 0;
    // Goes through setParameter() so that the current program takes the value as well.
    setParameter(0, v);
    return 1;
  }

  bool getEffectName(char* name) override {
    std::strcpy(name, kEffectName);
    return true;
  }
  bool getVendorString(char* text) override {
    std::strcpy(text, "Sorvinaxel");
    return true;
  }
  bool getProductString(char* text) override {
    std::strcpy(text, productName());
    return true;
  }
  std::int32_t getVendorVersion() override { return 1000; }
  VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }
  std::int32_t canDo(char* text) override { return std::strcmp(text, "plugAsChannelInsert") == 0 ? 1 : -1; }
  bool getInputProperties(std::int32_t index, VstPinProperties* p) override { return pin(index, "In", p); }
  bool getOutputProperties(std::int32_t index, VstPinProperties* p) override { return pin(index, "Out", p); }

 private:
  // Serves inputs and outputs alike: index 0 with "In" gives "In L", index 1 gives "In R". Other
  // indexes return false and leave p untouched.
  static bool pin(std::int32_t index, const char* prefix, VstPinProperties* p) {
    if (index < 0 || index > 1) return false;
    std::snprintf(p->label, sizeof p->label, "%s %c", prefix, index == 0 ? 'L' : 'R');
    p->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
  }

  Program programs_[kPrograms];
  float value_ = 0.5f;
  char chunk_[8];
};

AEffect* createGain(audioMasterCallback audioMaster) {
  // Asks the host for its version before there is an effect, hence the null first argument. A
  // missing callback or the answer 0 means that no plug-in is created.
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  return (new GainEffect(audioMaster))->getAeffect();
}

}  // namespace sorv_test_gain

SORV_VST2_PLUGIN_ENTRY(sorv_test_gain::createGain)
