#include "plugins/synth/synth_plugin.h"

#include <cstring>

namespace sorv::synth {

SynthPlugin::SynthPlugin(audioMasterCallback audioMaster, NoticeSink* notices)
    : SynthEngine(audioMaster, notices) {
  setUniqueID(kUniqueId);
  programModule_ = &program;
  channelInstrument_ = &shared;
  for (auto& v : voices) voiceSets_.push_back(&v);
  auto each = [&](auto member) {
    std::vector<SynthModule*> list;
    for (auto& v : voices) list.push_back(member(v));
    return list;
  };
  RegisterGroup({&program}, 0);
  RegisterGroup({&waves[0]}, 0);
  RegisterGroup({&waves[1]}, 1);
  RegisterGroup({&shared.chorus}, 0);
  for (int i = 0; i < 4; ++i) RegisterGroup({&shared.chorusLfos[i]}, 3 + i);
  for (int i = 0; i < 3; ++i) RegisterGroup(each([i](InstrumentModuleSet& v) { return &v.lfos[i]; }), i);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.ampEnvelope; }), 0);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.filterEnvelope; }), 1);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.glide; }), 0);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.tunes[0]; }), 0);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.tunes[1]; }), 1);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.distortion; }), 0);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.filter; }), 0);
  // The voice's signal path: oscillators -> distortion -> filter -> the channel's chorus.
  ModuleGroup* tune1 = FindGroup(Tag("GOD2"), 0);
  ModuleGroup* tune2 = FindGroup(Tag("GOD2"), 1);
  ModuleGroup* distortion = FindGroup(Tag("VD01"), 0);
  ModuleGroup* filter = FindGroup(Tag("VFS0"), 0);
  ModuleGroup* chorus = FindGroup(Tag("VCH0"), 0);
  Bus* oscillators = RegisterBus(distortion, 0, true);
  Bus* distorted = RegisterBus(filter, 0, true);
  Bus* voiceSum = RegisterBus(chorus, 0, false);
  RegisterRoutingPoint("Osc 0", tune1, 0, oscillators->buffer.data());
  RegisterRoutingPoint("Osc 1", tune2, 0, oscillators->buffer.data());
  RegisterRoutingPoint("Dist", distortion, 0, distorted->buffer.data());
  RegisterRoutingPoint("Fil 0", filter, 0, voiceSum->buffer.data());
  FillAutomation();
  global_.Param(0, param::kGloStereoOuts)->SetValue(1);
  global_.Param(0, param::kGloMonoOuts)->SetValue(0);
  setNumOutputs(2);
  BuildInstrumentChunk(0, 0);
  initialised_ = true;
  suspend();
}

void SynthPlugin::FillAutomation() {
  InstrumentModuleSet& v0 = voices[0];
  auto set = [&](int index, const char* name, SynthModule* module, int p, int row = -1, bool flag = false) {
    automation_[index] = {index, name, row, 0, module, p, flag};
  };
  for (int i = 0; i < kAutomationLength; ++i) set(i, "-", nullptr, -1);
  static const char* const kWaveNames[10] = {
      "Osc 1 Wave 1",  "Osc 2 Wave 1",  "Osc 1 Wave 2",  "Osc 2 Wave 2", "Osc 1 Range 1",
      "Osc 2 Range 1", "Osc 1 Range 2", "Osc 2 Range 2", "Osc 1 Mix",    "Osc 2 Mix"};
  static const int kWaveParams[5] = {1, 3, 2, 4, 5};
  for (int i = 0; i < 10; ++i) set(i, kWaveNames[i], &waves[i % 2], kWaveParams[i / 2]);
  set(10, "Filter Type", &program, 89);
  set(11, "Filter Cutoff", &v0.filter, 3);
  set(12, "Filter Resonance", &v0.filter, 4);
  set(13, "Filter Env-Depth", &program, 81);
  set(14, "Filter Env Mode", &program, 90);
  static const char* const kEnvNames[10] = {
      "Amp-Env Attack",  "Fil-Env Attack", "Amp-Env Decay", "Fil-Env Decay",   "Amp-Env Sustain",
      "Fil-Env Sustain", "Amp-Env Fade",   "Fil-Env Fade",  "Amp-Env Release", "Fil-Env Release"};
  for (int i = 0; i < 10; ++i)
    set(15 + i, kEnvNames[i], i % 2 ? &v0.filterEnvelope : &v0.ampEnvelope, 1 + i / 2);
  static const char* const kLfoNames[4] = {"LFO 1 Attack", "LFO 1 Wave", "LFO 1 Frequency", "LFO 1 Sync"};
  static const int kLfoParams[4] = {7, 2, 3, 5};
  static const int kLfoBase[4] = {25, 28, 31, 37};
  for (int k = 0; k < 4; ++k)
    for (int l = 0; l < 3; ++l)
      set(kLfoBase[k] + l, l ? "reserved" : kLfoNames[k], &v0.lfos[l], kLfoParams[k]);
  for (int l = 0; l < 3; ++l) set(34 + l, l ? "reserved" : "LFO 1 Mono", &program, 92 + l);
  static const char* const kAmountNames[4] = {"Mod Amount 1", "Mod Amount 2", "Mod Amount 3", "Mod Amount 4"};
  for (int i = 0; i < 4; ++i) set(40 + i, kAmountNames[i], &program, 28 + i);
  set(44, "Main Volume", &program, 2);
  set(45, "Glide Time", &v0.glide, 3);
  set(46, "Glide Mode", &v0.glide, 1);
  set(47, "Glide Bend", &v0.glide, 2);
  set(48, "Glide Time/Rate", &v0.glide, 4);
  set(49, "Detune", &program, 86);
  set(50, "Osc Balance", &program, 87);
  set(51, "Precision", &program, 88);
  set(52, "Voices", &program, 95);
  set(53, "Spread", &program, 91);
  set(54, "Chorus Wet", &shared.chorus, 6);
  set(55, "Chorus Time", &shared.chorus, 2);
  set(56, "Chorus Rate", &shared.chorus, 4);
  set(57, "Drive", &v0.distortion, 2);
  set(62, "-", &midi_, param::kMidiOnOff, 0);
  set(66, "-", &global_, param::kGloTune, 0);
  for (int i = 0; i < 3; ++i) set(69 + i, "-", &program, 76 + i);
  for (int i = 0; i < 4; ++i) set(72 + i, "-", &program, 4 + i);
  for (int i = 0; i < 4; ++i) set(76 + i, "-", &program, 52 + i);
  set(80, "-", &program, param::kPrgName);
  set(81, "-", &program, param::kLoadPath);
  set(82, "-", &program, param::kSavePath);
  set(87, "-", &system_, param::kSysKnobMode, 0);
  set(89, "-", &global_, param::kGloGenerationRange, 0);
  set(91, "-", &channel_, param::kChPitchBend);
  set(92, "-", &program, 91, -1, true);
  set(93, "-", &shared.chorus, 6, -1, true);
}

void SynthPlugin::setSampleRate(float rate) {
  SynthEngine::setSampleRate(rate);
  shared.SetSampleRate(rate);
}

void SynthPlugin::resume() {
  SynthEngine::resume();
  if (!bankLoaded_ && !startupPresetDone_)
    LoadPresetFolder("FreeBrenwickFx", nullptr, "FreeBrenwickLoadPresetPath");
}

void SynthPlugin::Command(int type, int a, int b) {
  if (type == 5 || type == 6) {
    std::string last;
    if (ReadSettingString("BrenwickLoadPresetPath", last)) StepPreset(81, type == 5 ? 1 : 0, last);
  } else if (type == 30) {
    Randomise();
  } else if (type == 42) {
    ClearLearnedAssignment();
  }
  (void)a;
  (void)b;
  Refresh();
}

void SynthPlugin::Randomise() {
  const float g = static_cast<float>(global_.GetParam(0, param::kGloGenerationRange)) / 100.0f;
  static const int kOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                               15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 31, 37,
                               26, 29, 32, 38, 27, 30, 33, 39, 40, 41, 42, 43, 49, 50};
  for (int index : kOrder) {
    const ParamRef ref = FindAutomationParam(index);
    if (!ref.module || ref.row != currentChannel_) break;
    SynthParam* p = ref.module->Param(ref.row, ref.param);
    if (random_.Unit() < 0.666f * g) {
      p->SetFromPosition(random_.Unit());
    } else {
      const float position = p->Position(), r = random_.Unit();
      p->SetFromPosition(r >= 0.5f ? position + (r - 0.5f) * 2 * g * (1 - position)
                                   : position - position * g * (0.5f - r) * 2);
    }
    ref.module->ParamChanged(ref.row, ref.param);
  }
}

void SynthPlugin::OnParamChanged(int row, SynthModule* module, int p) {
  SynthEngine::OnParamChanged(row, module, p);
  if (module != &program) return;
  if (p == param::kSavePath) {
    WriteFxp(program.Param(row, p)->Text());
  } else if (p == param::kLoadPath) {
    const std::string path = program.Param(row, p)->Text();
    if (!path.empty()) {
      WriteSettingString("BrenwickLoadPresetPath", path);
      if (!ReadFxp(path)) PostError("Load Error", "This fxp file seems to be not valid for this instrument!");
    }
  } else if (p == param::kFilType) {
    static const int kTypes[4] = {1, 2, 5, 3};
    const int type = kTypes[std::clamp(program.GetParam(row, p), 0, 3)];
    for (auto& v : voices) v.filter.Param(row, param::kFilterTypeParam)->SetValue(type);
  }
}

}  // namespace sorv::synth
